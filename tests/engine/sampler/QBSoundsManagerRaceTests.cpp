/*
 * Stress-tests a layer's sound list by changing it on the message thread while a second thread
 * renders audio from it. Both threads reach the list through one processor; the test itself shares
 * only an atomic stop flag between them and leaves other locking to the engine. Temporary WAV
 * files supply the samples, and both random sequences derive from one printed seed. The audio
 * thread is joined before the processor is destroyed, and the files are deleted last.
 */
#include "engine/sampler/QBSoundsManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

juce::File writeWav (const juce::File& file, int numFrames)
{
    juce::WavAudioFormat format;
    // The writer owns the released stream and is destroyed on return, so the file is finished
    // before anything loads it.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> data (1, numFrames);
    juce::FloatVectorOperations::fill (data.getWritePointer (0), 0.25f, numFrames);
    writer->writeFromAudioSampleBuffer (data, 0, numFrames);
    return file;
}

/**
    The message thread loads, edits and rearranges a layer's sounds (sample layers, round-robin
    layers, XML reloads, key and velocity moves) while an audio thread plays dense MIDI through
    the processor over real sample files. Run under ThreadSanitizer to check that every
    structural change reaches the audio thread only inside the engine's note lock.
*/
TEST (SoundsManagerRaceTest, TheListChangesWhileNotesPlayItsSounds)
{
    // Makes this thread the message thread. It is declared before the processor so that it
    // outlives it.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();
    auto& list = manager.getLayer (0).getSamplerEngine().getSounds();

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("sounds-race", {}, false);
    folder.createDirectory();
    juce::Array<juce::File> files;

    for (int i = 0; i < 4; ++i)
        files.add (writeWav (folder.getChildFile ("s" + juce::String (i) + ".wav"), 4096 * (i + 1)));

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    // The seed repeats the drawn operations and notes, but the interleaving of the two threads
    // still differs between runs.
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    std::atomic<bool> running { true };

    std::thread audioThread ([&]
    {
        // juce::Random is not thread-safe, so the audio thread has its own, started from a
        // different value to get another sequence.
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        std::array<bool, 128> held {};

        while (running.load())
        {
            midi.clear();

            for (int e = 0; e < 4; ++e)
            {
                const auto key = 48 + random.nextInt (24);
                // With 128 samples and four events, the times are 0, 32, 64 and 96.
                const auto time = e * (blockSize / 4);

                // A held key gets its note-off, so no second note-on is sent for it. Velocities
                // start at 1 because MIDI treats a note-on with velocity 0 as a note-off.
                if (held[(size_t) key])
                    midi.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), time);
                else
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + random.nextInt (127))), time);

                // Updated for each event, not once per block, since the same key can be drawn
                // twice among the four.
                held[(size_t) key] = ! held[(size_t) key];
            }

            processor->processBlock (output, midi);
        }
    });

    const auto settingsFor = [&files] (juce::Random& random)
    {
        QBSoundSettings settings;

        // The bound is drawn again at each check. The first check always passes and the fourth
        // never does, so a sound gets one to three entries.
        for (int i = 0; i < 1 + random.nextInt (3); ++i)
            settings.entries.push_back ({ QBSampleLocation::fromFile (files[random.nextInt (files.size())]), 0 });

        // Low keys fall between 40 and 69 and high keys at most at 89, so the sounds cover the
        // played keys 48 to 71 only in part.
        settings.keyRangeLow = 40 + random.nextInt (30);
        settings.keyRangeHigh = settings.keyRangeLow + 1 + random.nextInt (20);
        return settings;
    };

    juce::Random random (seed);
    // At least three seconds and at least 100 changes, however slow the machine renders; the
    // outer bound only stops a hang from running forever.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    int operations = 0;

    while ((elapsed() < std::chrono::seconds (3) || operations < 100) && elapsed() < std::chrono::seconds (120))
    {
        // Loading takes two of the nine numbers. Several indices come from nextInt (3) without a
        // look at the count, so the list is also asked for layers and sounds it does not have.
        switch (random.nextInt (9))
        {
            case 0:
            case 1:
                list.loadSoundFromFile (settingsFor (random), random.nextInt (3), random.nextInt (list.getRoundRobinLayerCount()),
                                        false, false, random.nextBool());
                break;

            case 2:
                list.addSampleLayer (QBSampleLocation::fromFile (files[random.nextInt (files.size())]));
                list.setCurrentSampleLayer (random.nextInt (3));
                break;

            case 3:
                list.removeSampleLayer (random.nextInt (3));
                break;

            case 4:
                // Three round-robin layers are the ceiling; from there on a layer is removed
                // instead.
                if (list.getRoundRobinLayerCount() < 3)
                    list.addRoundRobinLayer();
                else
                    list.removeRoundRobinLayer (random.nextInt (3));
                break;

            case 5:
            {
                juce::XmlElement element ("Sounds");
                list.saveToXml (&element);
                list.loadFromXml (&element, {});
                break;
            }

            case 6:
                // nextInt needs a positive bound, so an empty list skips the selection; the move
                // and the loop edit still run.
                if (list.getNumSounds() > 0)
                    list.setSelectSound (list.getSound (random.nextInt (list.getNumSounds())), random.nextBool());

                list.moveSounds (random.nextInt (5) - 2, random.nextInt (5) - 2);
                list.setLoopActive (random.nextBool());
                break;

            case 7:
                // Clearing above 12 sounds bounds the growth that loading and duplicating would
                // cause.
                if (list.getNumSounds() > 12)
                    list.clearSounds();
                else
                    list.duplicateSelectedSounds();
                break;

            case 8:
                list.removeSound (random.nextInt (3));
                break;
        }

        ++operations;
        // Dispatching for a millisecond lets messages posted by the changes run between
        // operations, as they would in a host.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // The thread finishes its current block and then leaves. It has to be joined before the
    // processor goes, because it renders through a reference to it.
    running.store (false);
    audioThread.join();
    // Falls short only when the 120-second bound ended the loop early.
    EXPECT_GE (operations, 100);

    processor.reset();
    folder.deleteRecursively();
}

} // namespace
