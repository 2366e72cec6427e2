/*
 * Checks that an arpeggiator's output does not depend on how time is cut into blocks. One seed
 * fixes a whole performance, which is played in single-sample blocks for reference and then again
 * at larger block sizes, each time on a new processor. Random changes are drawn once per slot,
 * before its first block, and the last slots only release and drain. The resulting timelines are
 * compared layer by layer, and the engines' final state is inspected before the next performance
 * replaces them.
 */
#include "engine/performance/QBArpEngine.h"

#include "ArpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace
{

/**
    Seeded random performances on the four arpeggiators: keys, the pedal, the keyboards, orders,
    rates, links, the sequencer, voice modes, switching, releases and damaged stored forms, with
    changes only where every block size has a block boundary. Whatever the block size, each
    engine must send the same timeline, end every note it started and owe nothing at the end.
*/
class ArpRandomTest : public ArpTest
{
protected:
    // Changes fall on multiples of the least common multiple of the block sizes tried.
    static constexpr int slotLength = 17 * 512;
    // A slot is 8704 samples: 512 blocks of 17, 136 of 64 or 17 of 512. The 120 slots come to
    // 1,044,480 samples, about 24 seconds at 44.1 kHz.
    static constexpr int numSlots = 120;
    static constexpr int numClosingSlots = 3;   // longer than any gate of the rates used

    using Timelines = std::array<std::vector<ArpEvent>, QBManager::numLayers>;

    // The same seed must lead to the same draws whatever the block size, so nothing inside the
    // block loop may use `random`.
    Timelines perform (juce::int64 seed, int blockSize)
    {
        // A new processor keeps settings and held notes of the previous run out of this one. It
        // stays in place after the return, so the caller can inspect how the engines ended.
        processor = createProcessor();
        juce::Random random (seed);
        Timelines timelines;
        juce::int64 time = 0;

        for (int i = 0; i < QBManager::numLayers; ++i)
        {
            // Each engine gets its own seed, derived from the run's, so that its random choices
            // differ from its neighbours' and still repeat in the next run.
            arp (i).setRandomSeed (seed + i);
            arp (i).setActive (true, false);
        }

        for (int slot = 0; slot < numSlots + numClosingSlots; ++slot)
        {
            juce::MidiBuffer keys;

            // Slot 120 sends the releases; slots 121 and 122 get an empty buffer and only let time
            // pass, so that gates still open can close.
            if (slot < numSlots)
                makeChanges (random, keys);
            else if (slot == numSlots)
                releaseEverything (keys);

            // `time` runs on across slots and moves once per block, after all layers have played
            // it. An engine that is off therefore leaves a gap in its timeline without shifting
            // its later events.
            for (int done = 0; done < slotLength; done += blockSize, time += blockSize)
            {
                // As the layer does: the engine runs, and hears the keys, only while it is on.
                for (int i = 0; i < QBManager::numLayers; ++i)
                {
                    if (! arp (i).isActive())
                        continue;

                    input.clear();

                    // All layers receive the same keys, at the first sample of the slot, which is
                    // a block start for every block size.
                    if (done == 0)
                        input.addEvents (keys, 0, -1, 0);

                    output.clear();
                    arp (i).processBlock (input, output, blockSize);
                    collect (output, time, blockSize, timelines[(size_t) i]);
                }
            }
        }

        return timelines;
    }

    // Makes none to three changes. Keys and pedal are queued in `keys` and reach the engines with
    // the next block, while the other changes act on the engine at once, so they precede the
    // slot's keys whatever order they were drawn in.
    void makeChanges (juce::Random& random, juce::MidiBuffer& keys)
    {
        for (int change = random.nextInt (4); --change >= 0;)
        {
            const auto i = random.nextInt (QBManager::numLayers);
            auto& engine = arp (i);

            switch (random.nextInt (15))
            {
                // Four cases of fifteen press a key and one lifts a random key that may not be
                // down, so held notes pile up. Velocity starts at 1 because a MIDI note-on of
                // velocity 0 means a note-off.
                case 0: case 1: case 2: case 3:
                    keys.addEvent (keyDown (36 + random.nextInt (60), 1 + random.nextInt (127)), 0);
                    break;
                case 4:
                    keys.addEvent (keyUp (36 + random.nextInt (60)), 0);
                    break;
                case 5:
                    keys.addEvent (pedal (random.nextBool() ? 127 : 0), 0);
                    break;
                case 6:
                    engine.setArpeggiatorMode ((QBArpeggiatorMode) random.nextInt (7), random.nextBool());
                    break;
                case 7:
                    // "1/8" to "1/64T", so that much happens.
                    engine.setArpeggiatorNoteLength ((QBNoteLength) (10 + random.nextInt (11)), random.nextBool());
                    engine.setSwing (random.nextInt (101), random.nextBool());
                    break;
                case 8:
                    layer (i).setLink (random.nextBool(), false);
                    break;
                case 9:
                    engine.setSequencerActive (random.nextBool(), random.nextBool());
                    engine.setSequencerLength (2 + random.nextInt (31), random.nextBool());
                    engine.randomDensitySequence();
                    break;
                case 10:
                    // Octaves range from -2 to 2, volume from 0 up to 1 and pan from -50 up to 50,
                    // the upper ends of the last two excluded.
                    engine.setOctIndexForStep (random.nextInt (32), random.nextInt (5) - 2);
                    engine.setVolumeForStep (random.nextInt (32), random.nextFloat());
                    engine.setPanForStep (random.nextInt (32), random.nextFloat() * 100.0f - 50.0f);
                    break;
                case 11:
                    sampler (i).setVoiceMode ((QBVoiceMode) random.nextInt (3), false, false);
                    sampler (i).setGlide (random.nextFloat(), false, false);
                    break;
                case 12:
                    // Stays or turns on two times in three, so the engines play for most of the
                    // performance.
                    engine.setActive (random.nextInt (3) != 0, random.nextBool());
                    break;
                case 13:
                {
                    // The on-screen keyboard, and the MIDI manager's release of a layer.
                    const auto note = 36 + random.nextInt (60);

                    // These calls bypass the `isActive` check in `perform`, so they also reach an
                    // engine that is switched off.
                    switch (random.nextInt (3))
                    {
                        case 0:  engine.noteOn (note, 1 + random.nextInt (127)); break;
                        case 1:  engine.noteOff (note); break;
                        default: manager().getMidiManager().allNotesOffForLayer ((juce::uint8) i); break;
                    }
                    break;
                }
                default:
                    // The temporary form lives until this call has returned, then it is destroyed.
                    engine.loadFromXml (damagedStoredForm (random).get(), random.nextBool());
                    break;
            }
        }
    }

    /** A stored form with values beyond every range. */
    static std::unique_ptr<juce::XmlElement> damagedStoredForm (juce::Random& random)
    {
        auto element = std::make_unique<juce::XmlElement> ("Pattern");
        element->setAttribute ("sequencerActive", random.nextInt (3));
        element->setAttribute ("sequencerLength", random.nextBool() ? 0 : 99);
        // Gives -500 to 499, where the regular changes stay within 0 to 100.
        element->setAttribute ("swing", random.nextInt (1000) - 500);
        element->setAttribute ("mode", random.nextInt (12) - 2);
        element->setAttribute ("stepLength", random.nextBool() ? 40 : 21);
        element->createNewChildElement ("sequencerSteps");

        // Advancing by 1 to 3 leaves some steps out, so incomplete forms are loaded too.
        for (int s = 0; s < QBArpEngine::numSteps; s += 1 + random.nextInt (3))
        {
            auto* step = element->createNewChildElement ("step" + juce::String (s));
            step->setAttribute ("volume", random.nextFloat() * 4.0f - 2.0f);
            step->setAttribute ("pan", random.nextFloat() * 400.0f - 200.0f);
            step->setAttribute ("octaveIndex", random.nextInt (40) - 20);
            step->setAttribute ("density", random.nextBool() ? 9 : -3);
        }

        return element;
    }

    void releaseEverything (juce::MidiBuffer& keys)
    {
        // Events at the same sample keep the order they were added in, so the pedal is up before
        // the keys are lifted.
        keys.addEvent (pedal (0), 0);

        // Nothing records which keys are down, so every note number is released.
        for (int note = 0; note < QBArpEngine::numNoteNumbers; ++note)
            keys.addEvent (keyUp (note), 0);

        // Switched on again, each engine sends the note-offs it still owes.
        for (int i = 0; i < QBManager::numLayers; ++i)
            arp (i).setActive (true, false);
    }
};

/** Reports the first event where two timelines part, rather than all of both. */
void expectSameTimeline (const std::vector<ArpEvent>& actual, const std::vector<ArpEvent>& expected)
{
    EXPECT_EQ (actual.size(), expected.size());
    // Passing both ends stops the comparison at the shorter timeline. If one is merely the
    // beginning of the other, only the size check above reports it.
    const auto [a, e] = std::mismatch (actual.begin(), actual.end(), expected.begin(), expected.end());

    if (a != actual.end() && e != expected.end())
        ADD_FAILURE() << "event " << (a - actual.begin()) << ": " << *a << ", expected " << *e;
}

TEST_F (ArpRandomTest, EveryBlockSizeGivesTheSameTimelineAndEndsEveryNote)
{
    // Each run explores a new performance. The seed is printed and added to failure messages,
    // because passing it to `perform` replays the same one.
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    const auto reference = perform (seed, 1);

    size_t numEvents = 0;

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        SCOPED_TRACE ("layer " + std::to_string (i + 1));
        // Checking the reference is enough here: a timeline equal to it is balanced as well.
        EXPECT_TRUE (unmatchedNoteOns (reference[(size_t) i]).empty());
        numEvents += reference[(size_t) i].size();
    }

    // Guards against an empty success, since silent engines would match at every block size. The
    // count covers note-ons and note-offs of all layers.
    EXPECT_GT (numEvents, 1000u) << "the performance plays";

    for (int blockSize : { 17, 64, 512 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const auto timelines = perform (seed, blockSize);

        for (int i = 0; i < QBManager::numLayers; ++i)
        {
            SCOPED_TRACE ("layer " + std::to_string (i + 1));
            // Refers to the processor left by the `perform` call just made, so these checks must
            // come before the next block size is tried.
            const auto& engine = arp (i);
            expectSameTimeline (timelines[(size_t) i], reference[(size_t) i]);
            EXPECT_FALSE (engine.hasNotesOut());

            // The assertion leaves the whole test at the first note still counted, rather than
            // reporting up to one failure per note number.
            for (int note = 0; note < QBArpEngine::numNoteNumbers; ++note)
                ASSERT_EQ (engine.noteOnCount[(size_t) note], 0) << note;
        }
    }
}

} // namespace
