#include "engine/performance/QBMidiManager.h"

#include "core/QBManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

namespace
{
    constexpr int memberChannels = 15;

    juce::MPEZoneLayout lowerZoneLayout()
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone (memberChannels);
        return layout;
    }
}

QBMidiManager::QBMidiManager (QBManager& owner)
    : manager (owner),
      channelRemapper (std::make_unique<juce::MPEChannelRemapper> (lowerZoneLayout().getLowerZone())),
      mappingsManager (std::make_unique<QBMidiMappingsManager> (owner))
{
    for (auto& instrument : layerInstruments)
        instrument = std::make_unique<juce::MPEInstrument> (lowerZoneLayout());

    applyPitchBendDepths();
}

QBMidiManager::~QBMidiManager() = default;

void QBMidiManager::processMidi (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        mappingsManager->handleMessage (message);

        // The layers' instruments are not fed here: each layer hands the notes it plays (after
        // its chord generator and arpeggiator) to its engine, whose block rendering feeds the
        // instrument. Feeding them here as well would play every note twice.
    }
}

void QBMidiManager::allNotesOffForLayer (juce::uint8 layerIndex)
{
    if (layerIndex >= numLayers)
        return;

    // Under the engine's note-state lock: the release runs the engine's note handlers.
    manager.getLayer (layerIndex).getSamplerEngine().releaseInstrumentNotes();
    listeners.call ([layerIndex] (Listener& l) { l.allNotesOffForLayer ((juce::int8) layerIndex); });
}

void QBMidiManager::setInputChannel (int channel)
{
    inputChannel = juce::jlimit (0, 16, channel);
}

void QBMidiManager::setArpOutput (int layerOrAll)
{
    arpOutput = juce::jlimit (0, allLayersArpOutput, layerOrAll);
}

void QBMidiManager::setSampleRate (double newRate)
{
    const juce::ScopedLock sl (lock);

    sampleRate = newRate;
}

int QBMidiManager::getMpePitchBendDepth() const
{
    const juce::ScopedLock sl (lock);
    return mpePitchBendDepth;
}

int QBMidiManager::getGlobalPitchBendDepth() const
{
    const juce::ScopedLock sl (lock);
    return globalPitchBendDepth;
}

void QBMidiManager::setMpePitchBendDepth (int semitones)
{
    const juce::ScopedLock sl (lock);
    mpePitchBendDepth = semitones;
    applyPitchBendDepths();
}

void QBMidiManager::setGlobalPitchBendDepth (int semitones)
{
    const juce::ScopedLock sl (lock);
    globalPitchBendDepth = semitones;
    applyPitchBendDepths();
}

void QBMidiManager::applyPitchBendDepths()
{
    auto layout = lowerZoneLayout();
    layout.setLowerZone (memberChannels, mpePitchBendDepth, globalPitchBendDepth);

    for (auto& instrument : layerInstruments)
        instrument->setZoneLayout (layout);
}

void QBMidiManager::saveToXml (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement ("MidiManager");
    element->setAttribute ("input-channel", inputChannel);
    element->setAttribute ("keyMappingOctave", keyMappingOctave);

    auto* outputs = element->createNewChildElement ("Outputs");
    outputs->setAttribute ("output-arp", arpOutput);

    const juce::ScopedLock sl (lock);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto& device = outputDevices[(size_t) layer];
        outputs->setAttribute ("output-device" + juce::String (layer), device != nullptr ? device->getName() : juce::String());
        outputs->setAttribute ("output-channel" + juce::String (layer), outputChannels[(size_t) layer]);
    }
}

void QBMidiManager::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    setInputChannel (element->getIntAttribute ("input-channel", inputChannel));
    keyMappingOctave = element->getIntAttribute ("keyMappingOctave", keyMappingOctave);

    if (auto* outputs = element->getChildByName ("Outputs"))
    {
        setArpOutput (outputs->getIntAttribute ("output-arp", arpOutput));

        for (int layer = 0; layer < numLayers; ++layer)
            outputChannels[(size_t) layer] = outputs->getIntAttribute ("output-channel" + juce::String (layer));
    }
}
