#include "engine/sampler/QBLayer.h"

#include "core/QBManager.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

QBLayer::QBLayer (QBManager* owner, juce::uint8 layerIndex)
    : manager (owner),
      index (layerIndex),
      effectChain (std::make_unique<QBAudioProcessorGraph> (owner, (juce::int8) layerIndex)),
      samplerEngine (std::make_unique<QBSamplerEngineMPE> (owner->getMidiManager().getLayerInstrument (layerIndex), owner, this)),
      arpEngine (std::make_unique<QBArpEngine> (owner, layerIndex)),
      chordEngine (std::make_unique<QBChordEngine> (owner))
{
}

QBLayer::~QBLayer() = default;

void QBLayer::prepareToPlay (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    samplerEngine->setCurrentPlaybackSampleRate (newSampleRate);
    effectChain->prepare (newSampleRate, maximumBlockSize, numChannels);
    chordEngine->prepare ((float) newSampleRate);
}

void QBLayer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, juce::MidiBuffer&)
{
    // Until the layer's engine plays sounds, the buffer stays as the caller cleared it.
    juce::ignoreUnused (buffer);
}

void QBLayer::clear()
{
    {
        const juce::ScopedLock sl (lock);
        active = true;
        solo = false;
        link = false;
        pan = 0.0f;
        volume = defaultVolume;
    }

    chordEngine->resetSettings();
    arpEngine->resetToDefaults();

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        effectChain->rebuildSlots (slot, 0, true);
}

void QBLayer::setActive (bool shouldBeActive, bool)
{
    {
        const juce::ScopedLock sl (lock);

        if (active == shouldBeActive)
            return;

        active = shouldBeActive;
    }

    manager->getMidiManager().allNotesOffForLayer (index);
    listeners.call ([this] (Listener& l) { l.layerActiveChanged (this, active); });
}

void QBLayer::setSolo (bool shouldBeSoloed, bool)
{
    {
        const juce::ScopedLock sl (lock);

        if (solo == shouldBeSoloed)
            return;

        solo = shouldBeSoloed;
    }

    listeners.call ([this] (Listener& l) { l.layerSoloChanged (this, solo); });
}

void QBLayer::saveToXml (juce::XmlElement& element) const
{
    chordEngine->toXml (*element.createNewChildElement ("Chords"));
    arpEngine->toXml (*element.createNewChildElement ("Arp"), false);
    effectChain->saveToXml (*element.createNewChildElement ("Effects"));
}

void QBLayer::loadFromXml (const juce::XmlElement* element, const juce::String&)
{
    if (element == nullptr)
        return;

    chordEngine->loadFromXml (element->getChildByName ("Chords"));
    arpEngine->loadFromXml (element->getChildByName ("Arp"), false);

    if (auto* effects = element->getChildByName ("Effects"))
        effectChain->loadFromXml (*effects);
}
