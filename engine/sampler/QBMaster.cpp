#include "engine/sampler/QBMaster.h"

#include "engine/effects/QBAudioProcessorGraph.h"

QBMaster::QBMaster (QBManager* owner)
    : manager (owner),
      effectChain (std::make_unique<QBAudioProcessorGraph> (owner, (juce::int8) -1))
{
}

QBMaster::~QBMaster() = default;

void QBMaster::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    effectChain->prepare (sampleRate, maximumBlockSize, numChannels);
}

void QBMaster::processBlock (juce::AudioBuffer<float>& mainBus, juce::MidiBuffer& midi)
{
    effectChain->applyModulations();
    effectChain->processBlock (mainBus, midi);
}

bool QBMaster::setVolume (float newVolume, bool)
{
    {
        const juce::ScopedLock sl (lock);

        if (volume == newVolume)
            return false;

        volume = newVolume;
    }

    listeners.call ([this] (Listener& l) { l.masterVolumeChanged (volume); });
    return true;
}

void QBMaster::saveToXml (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement ("Master");
    element->setAttribute ("volume", volume);
    effectChain->saveToXml (*element->createNewChildElement ("Effects"));
}

void QBMaster::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    setVolume ((float) juce::jlimit (0.0, 1.0, element->getDoubleAttribute ("volume", volume)), false);

    if (auto* effects = element->getChildByName ("Effects"))
        effectChain->loadFromXml (*effects);
}
