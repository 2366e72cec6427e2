#include "engine/performance/QBArpEngine.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/effects/RaceOverlap.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 64;
constexpr int numLayers = QBManager::numLayers;

/**
    A host plays keys and the pedal into the four arpeggiators from its audio thread, and on the
    same thread moves swing and rate with propagation to the linked layers, as the controller
    mappings do; meanwhile the message thread plays the keyboards into the same engines, links
    and unlinks layers, and changes settings, steps, lanes and whole stored forms with
    propagation. Run under ThreadSanitizer to check the held-note lock and the engines' own
    locks; without it the test still checks that two threads propagating through the linked
    engines never wait for each other, and that every note the engines sent is ended once the
    keys are up.
*/
TEST (ArpEngineRaceTest, KeyboardsSettingsAndLinkedPropagationOverlapBlocks)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    for (int i = 0; i < numLayers; ++i)
    {
        auto& arp = manager.getLayer (i).getArpEngine();
        arp.setActive (true, false);
        arp.setArpeggiatorNoteLength (QBNoteLength::sixtyFourthTriplet, false);
        manager.getLayer (i).setLink (i != 3, false);
    }

    juce::XmlElement stored ("Arp");
    manager.getLayer (1).getArpEngine().toXml (stored, false);

    juce::Random audioRandom;
    juce::AudioBuffer<float> audio (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer events;

    overlap ([&] (juce::Random& random)
    {
        const auto layer = random.nextInt (numLayers);
        auto& arp = manager.getLayer (layer).getArpEngine();

        switch (random.nextInt (12))
        {
            case 0:  arp.noteOn (60 + random.nextInt (12), 100); break;
            case 1:  arp.noteOff (60 + random.nextInt (12)); break;
            case 2:  manager.getLayer (layer).setLink (random.nextBool(), false); break;
            case 3:  arp.setSwing (random.nextInt (101), true); break;
            case 4:  arp.setArpeggiatorMode ((QBArpeggiatorMode) random.nextInt (6), true); break;
            case 5:  arp.setSequencerActive (random.nextBool(), true); break;
            case 6:  arp.setActive (random.nextInt (4) != 0, true); break;
            case 7:  arp.setDensityForStep (random.nextInt (QBArpEngine::numSteps), random.nextInt (6)); break;
            case 8:  arp.randomDensitySequence(); break;
            case 9:  arp.setSequencerLength (2 + random.nextInt (31), true); break;
            case 10: arp.loadFromXml (&stored, random.nextBool()); break;
            default: stored = juce::XmlElement ("Arp"); arp.toXml (stored, false); break;
        }
    },
    [&]
    {
        events.clear();
        events.addEvent (juce::MidiMessage::noteOn (2, 48 + audioRandom.nextInt (24), (juce::uint8) (1 + audioRandom.nextInt (127))), 0);

        if (audioRandom.nextInt (4) == 0)
            events.addEvent (juce::MidiMessage::controllerEvent (2, 64, audioRandom.nextBool() ? 127 : 0), 20);

        events.addEvent (juce::MidiMessage::noteOff (2, 48 + audioRandom.nextInt (24), (juce::uint8) 0), 40);

        {
            const juce::ScopedLock sl (processor->getCallbackLock());
            audio.clear();
            processor->processBlock (audio, events);
        }

        // The controller mappings move these from the audio thread, to every linked layer.
        auto& mapped = manager.getLayer (audioRandom.nextInt (numLayers)).getArpEngine();

        if (audioRandom.nextBool())
            mapped.setSwing (audioRandom.nextInt (101), true);
        else
            mapped.setArpeggiatorNoteLength ((QBNoteLength) (14 + audioRandom.nextInt (8)), true);
    });

    // Every key up, the pedal too: after a few blocks no engine owes a note-off.
    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer pedalUp;
    pedalUp.addEvent (juce::MidiMessage::controllerEvent (2, 64, 0), 0);

    for (int i = 0; i < numLayers; ++i)
        manager.getLayer (i).getArpEngine().setActive (true, false);

    processor->processBlock (output, pedalUp);

    for (int i = 0; i < numLayers; ++i)
        for (int note = 0; note < QBArpEngine::numNoteNumbers; ++note)
            manager.getLayer (i).getArpEngine().noteOff (note);

    for (int block = 0; block < 400; ++block)
    {
        juce::MidiBuffer none;
        output.clear();
        processor->processBlock (output, none);
    }

    for (int i = 0; i < numLayers; ++i)
    {
        const auto& arp = manager.getLayer (i).getArpEngine();
        EXPECT_TRUE (arp.getHeldNotes().empty()) << "layer " << i;
        EXPECT_FALSE (arp.hasNotesOut()) << "layer " << i;

        for (int note = 0; note < QBArpEngine::numNoteNumbers; ++note)
            EXPECT_EQ (arp.noteOnCount[(size_t) note], 0) << "layer " << i << ", note " << note;
    }
}

} // namespace
