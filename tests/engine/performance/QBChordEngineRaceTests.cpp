#include "engine/performance/QBChordEngine.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/effects/RaceOverlap.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

/**
    The host plays chords on every layer from its audio thread while the chord panel writes the
    settings, the undo history reads them back, and the on-screen keyboard queues notes. Run
    under ThreadSanitizer to check that the settings and the on-screen queue are the only state
    the two threads share and that both are guarded; without it the test still checks that
    nothing hangs and no chord is left sounding once the generators are off.
*/
TEST (ChordEngineRaceTest, PanelWritesAndOnScreenNotesOverlapChordBlocks)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::Random keys (0x5eed);       // the audio thread's own
    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    const auto playBlock = [&]
    {
        midi.clear();
        const auto key = 48 + keys.nextInt (24);

        if (keys.nextInt (3) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + keys.nextInt (127))), keys.nextInt (blockSize));
        else if (keys.nextInt (2) == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), keys.nextInt (blockSize));

        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (output, midi);
    };

    overlap ([&] (juce::Random& random)
    {
        auto& chords = manager.getLayer (random.nextInt (QBManager::numLayers)).getChordEngine();

        switch (random.nextInt (5))
        {
            case 0:
                chords.enabled = random.nextInt (4) != 0;
                chords.bendEnabled = random.nextBool();
                chords.notifyChordSettingsChanged();
                break;
            case 1:
                chords.chordType = random.nextInt (52);
                chords.scale = random.nextInt (42);
                chords.key = random.nextInt (12);
                chords.strumOffset = random.nextInt (20);
                chords.strumOffsetMode = random.nextInt (3);
                chords.notifyChordSettingsChanged();
                break;
            case 2:
            {
                juce::XmlElement stored ("Chord");
                chords.toXml (stored);
                stored.setAttribute ("inversion", random.nextInt (5));
                stored.setAttribute ("bendAmount", random.nextInt (5));
                chords.loadFromXml (&stored);
                break;
            }
            case 3:  chords.noteOn (48 + random.nextInt (24), 80); break;
            default: chords.noteOff (48 + random.nextInt (24)); break;
        }
    }, playBlock);

    // Switched off: the next block releases whatever the generators still hold.
    for (int i = 0; i < QBManager::numLayers; ++i)
        manager.getLayer (i).getChordEngine().enabled = false;

    playBlock();

    for (int i = 0; i < QBManager::numLayers; ++i)
        EXPECT_FALSE (manager.getLayer (i).getChordEngine().isSounding()) << "layer " << i + 1;
}

} // namespace
