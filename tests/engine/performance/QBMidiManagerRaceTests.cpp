#include "engine/performance/QBMidiManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/sampler/QBLayer.h"
#include "support/FakeMidiDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    A host plays notes, wheels and MPE expression into the instrument from its audio thread, with
    layer MIDI going out to devices, while the message thread reroutes the layers' outputs,
    changes the depths, moves the wheels, releases layers, plays the keyboard strip and polls the
    devices. Run under ThreadSanitizer to check the MIDI manager's locks (callback lock, input
    instrument, note locks, its own leaf lock) and its device queues; without it the test still
    checks that nothing deadlocks.
*/
TEST (MidiManagerRaceTest, BlocksRoutingChangesAndWheelsOverlap)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();
    auto& midi = manager.getMidiManager();

    FakeMidiSystem devices;
    devices.setOutputs ({ FakeMidiSystem::device ("Synth A", "a"), FakeMidiSystem::device ("Synth B", "b") });
    midi.setDevices (devices.makeDevices());
    midi.setOutputDeviceForLayer (0, 1);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    manager.setSoundEditorVisible (true);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    // The arpeggiators play the host's notes, so routing changes find notes out to end.
    for (int layer = 0; layer < QBMidiManager::numLayers; ++layer)
        manager.getLayer (layer).getArpEngine().setActive (true, false);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer events;
        auto previousChannel = 2, previousKey = 40;

        while (running.load())
        {
            const auto channel = 2 + random.nextInt (4);
            const auto key = 40 + random.nextInt (40);

            // Each key is held into the next block, so the arpeggiators have notes to play.
            events.clear();
            events.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100), 0);
            events.addEvent (juce::MidiMessage::controllerEvent (channel, 74, random.nextInt (128)), 10);
            events.addEvent (juce::MidiMessage::channelPressureChange (channel, random.nextInt (128)), 20);
            events.addEvent (juce::MidiMessage::pitchWheel (1 + random.nextInt (2), random.nextInt (16384)), 30);
            events.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), 40);
            events.addEvent (juce::MidiMessage::noteOff (previousChannel, previousKey, (juce::uint8) 0), 100);
            previousChannel = channel;
            previousKey = key;

            {
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (output, events);
            }

            ++blocks;
        }
    });

    juce::Random random (seed);
    constexpr int numChanges = 400;

    for (int change = 0; change < numChanges; ++change)
    {
        const auto layer = (juce::uint8) random.nextInt (QBMidiManager::numLayers);

        switch (random.nextInt (9))
        {
            case 0:  midi.setOutputDeviceForLayer (layer, (juce::uint8) random.nextInt (3)); break;
            case 1:  midi.setOutputChannelForLayer (layer, (juce::uint8) (1 + random.nextInt (16))); break;
            case 2:  midi.setArpOutput ((juce::uint8) random.nextInt (5)); break;
            case 3:  midi.setMpePitchBendDepth (1 + random.nextInt (48)); break;
            case 4:  midi.setGlobalPitchBendDepth (1 + random.nextInt (48)); break;
            case 5:  midi.setPitchBend (random.nextInt (16384)); break;
            case 6:  midi.setModulationWheel (random.nextInt (128)); break;
            case 7:  midi.allNotesOffForLayer (layer); break;
            default:
                midi.getKeyboardState().noteOn (1, 60, 1.0f);
                midi.getKeyboardState().noteOff (1, 60, 0.0f);
                midi.timerCallback();
                break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // However slow the machine, the blocks ran alongside the changes.
    while (blocks.load() < 50)
        std::this_thread::yield();

    running.store (false);
    audioThread.join();

    EXPECT_LE ((int) midi.getArpOutput(), 4);
}

/**
    A host restores a state that names the layers' output devices on its own thread, again and
    again, while the message thread's device poll finds the system's outputs changing and the
    settings page lists them. Run under ThreadSanitizer: the load looks devices up in the list
    that the poll replaces.
*/
TEST (MidiManagerRaceTest, AStateLoadFindsItsOutputsWhileTheDeviceListChanges)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& midi = processor->getManager().getMidiManager();

    const juce::Array<juce::MidiDeviceInfo> all { FakeMidiSystem::device ("Synth A", "a"), FakeMidiSystem::device ("Synth B", "b"),
                                                  FakeMidiSystem::device ("Synth C", "c") };
    FakeMidiSystem devices;
    devices.setOutputs (all);
    midi.setDevices (devices.makeDevices());

    for (juce::uint8 layer = 0; layer < QBMidiManager::numLayers; ++layer)
        midi.setOutputDeviceForLayer (layer, (juce::uint8) (1 + layer % 3));

    juce::XmlElement stored ("MidiManager");
    midi.saveToXml (&stored);

    std::atomic<bool> loading { true };
    std::atomic<int> loads { 0 };

    std::thread host ([&]
    {
        while (loading.load() || loads.load() < 20)
        {
            midi.loadFromXml (&stored);
            ++loads;
        }
    });

    juce::Random random (juce::Random::getSystemRandom().nextInt64());

    for (int poll = 0; poll < 300 || loads.load() < 20; ++poll)
    {
        juce::Array<juce::MidiDeviceInfo> present;

        for (const auto& device : all)
            if (random.nextBool())
                present.insert (random.nextInt (present.size() + 1), device);

        devices.setOutputs (present);
        midi.timerCallback();
        EXPECT_LE (midi.getMidiOutputs().size(), all.size());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    loading.store (false);
    host.join();

    // Settled on the full list, a load opens every named device again.
    devices.setOutputs (all);
    midi.timerCallback();
    midi.loadFromXml (&stored);

    for (int layer = 0; layer < QBMidiManager::numLayers; ++layer)
        EXPECT_EQ (midi.getLayerOutput (layer).name, all[layer % 3].name) << "layer " << layer;
}

} // namespace
