/*
 * Runs the complete processor on voices of known constant level and checks what arrives on the
 * main bus and on the layer buses. Each test first calls build, which chooses the bus layout,
 * installs the voices and starts one held note. The test then changes layer settings, calls settle
 * to let the gains come to rest, and reads the last sample of a channel. The output buffer holds
 * the main bus first and the layer buses after it, so channel numbers depend on the layout.
 */
#include "core/QBProcessor.h"

#include "core/QBManager.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/TestVoices.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Each level is twice the one before, so every combination of layers has its own sum and a wrong
// mix can't match by chance: layers 0 and 1 give 0.3, all four give 1.5.
constexpr std::array<float, 4> layerLevels { 0.1f, 0.2f, 0.4f, 0.8f };

/** Every layer holds a note through one voice of its own constant level; layer and master
    gains are 1, so the buses carry the levels themselves. */
class ProcessorMixingTest : public ::testing::Test
{
protected:
    // Creates the processor, so nothing may use it before this call. The layout has to be set
    // before preparing, and the output buffer is sized from it afterwards.
    void build (const juce::AudioChannelSet& main, const juce::AudioChannelSet& layerBuses)
    {
        processor.reset (static_cast<QBProcessor*> (createPluginFilter()));

        auto layout = processor->getBusesLayout();
        layout.getChannelSet (false, 0) = main;

        // Bus 0 is the main bus, so layer i sits on bus i + 1.
        for (int bus = 1; bus <= QBManager::numLayers; ++bus)
            layout.getChannelSet (false, bus) = layerBuses;

        ASSERT_TRUE (processor->setBusesLayout (layout));

        auto& manager = processor->getManager();
        manager.getMaster().setVolume (1.0f, false);

        for (int i = 0; i < QBManager::numLayers; ++i)
        {
            auto& layer = manager.getLayer (i);
            auto& engine = layer.getSamplerEngine();
            // Removes the engine's own voices, leaving the constant one as the layer's only source
            // of sound.
            engine.clearVoices();
            engine.addVoice (new SpyVoice (nullptr, layerLevels[(size_t) i]));

            QBSamplerSound::Ptr sound (new QBSamplerSound ((juce::uint8) i, 60, 0));
            sound->setKeyRange (0, 128);
            engine.getSounds().addSound (sound);
            layer.setVolume (1.0f, false, false);
        }

        // prepareToPlay doesn't store the rate and block size in a JUCE processor; a host sets
        // them separately, as done here.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        for (int i = 0; i < QBManager::numLayers; ++i)
            manager.getLayer (i).getSamplerEngine().updateEnvelope();

        output.setSize (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        // No note-off ever follows, so the note still sounds through the empty MIDI blocks of
        // settle.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        processor->processBlock (output, midi);
    }

    /** Runs until every ramp (0.05 s pans) has settled; returns the last sample of a channel. */
    void settle()
    {
        // Ten blocks of 512 are 5120 samples, about 0.107 s at 48 kHz, or twice the longest ramp.
        for (int block = 0; block < 10; ++block)
        {
            juce::MidiBuffer none;
            processor->processBlock (output, none);
        }
    }

    float last (int channel) const      { return output.getSample (channel, blockSize - 1); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor;
    juce::AudioBuffer<float> output;
};

TEST_F (ProcessorMixingTest, SoloedLayersAloneReachTheMainBusWhileEveryLayerBusCarriesItsOwn)
{
    build (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    auto& manager = processor->getManager();
    manager.getLayer (0).setSolo (true, false);
    manager.getLayer (1).setSolo (true, false);
    settle();

    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (last (c), layerLevels[0] + layerLevels[1], 1e-5f) << "main channel " << c;

    // With stereo buses layer i starts at channel 2 + 2i, so layer 3 uses channels 8 and 9. Solo
    // must not silence these buses, only the layers' share of the main mix.
    for (int i = 0; i < QBManager::numLayers; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (last (2 + 2 * i + c), layerLevels[(size_t) i], 1e-5f) << "layer bus " << i + 1 << " channel " << c;

    manager.getLayer (0).setSolo (false, false);
    manager.getLayer (1).setSolo (false, false);
    settle();

    const auto sum = layerLevels[0] + layerLevels[1] + layerLevels[2] + layerLevels[3];
    EXPECT_NEAR (last (0), sum, 1e-5f) << "without solo every layer plays";
}

TEST_F (ProcessorMixingTest, AMonoMainBusGetsHalfOfLeftPlusRight)
{
    build (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());

    // A layer panned hard right: left 0, right sqrt (2) x level under the sine 3 dB rule.
    auto& manager = processor->getManager();

    // Silences the other layers so the main bus carries layer 0 alone.
    for (int i = 1; i < QBManager::numLayers; ++i)
        manager.getLayer (i).setActive (false, false);

    manager.getLayer (0).setPan (1.0f, false, false);
    settle();

    // For level 0.1 the right side is about 0.1414, and the mono main bus gets half of that, about
    // 0.0707. The main bus takes one channel here, so the layer's own bus is at channels 1 and 2.
    const auto right = std::sqrt (2.0f) * layerLevels[0];
    EXPECT_NEAR (last (0), 0.5f * (0.0f + right), 1e-5f);
    EXPECT_NEAR (last (1), 0.0f, 1e-6f) << "layer 1's own bus, left";
    EXPECT_NEAR (last (2), right, 1e-5f) << "layer 1's own bus, right";
}

TEST_F (ProcessorMixingTest, LayersOnMonoBusesReachBothChannelsOfAStereoMainBus)
{
    // Each layer's chain runs mono, on the mono sum of the layer's stereo sound.
    build (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono());
    auto& manager = processor->getManager();

    for (int i = 1; i < QBManager::numLayers; ++i)
        manager.getLayer (i).setActive (false, false);

    // A reverb at no wet passes a mono chain's signal at its level.
    const auto reverb = juce::parseXML (R"(<Effects><S SlotNum="0" type="1" DRY_WET="0"/></Effects>)");
    // Puts an effect in the chain, so the test covers a chain that really processes mono instead
    // of an empty one.
    manager.getLayer (0).getEffectChain().loadSlots (reverb.get());
    settle();

    // Two main channels plus one for each layer; this confirms that channel 2 is the first layer's
    // bus before it is read.
    ASSERT_EQ (output.getNumChannels(), 2 + QBManager::numLayers);
    EXPECT_NEAR (last (0), layerLevels[0], 1e-5f) << "main left";
    EXPECT_NEAR (last (1), layerLevels[0], 1e-5f) << "main right";
    EXPECT_NEAR (last (2), layerLevels[0], 1e-5f) << "layer 1's own bus";
}

TEST_F (ProcessorMixingTest, DisabledLayerBusesGetNothingAndTheMainBusStillMixes)
{
    build (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());
    settle();

    // Disabled buses add no channels, so only the stereo main bus remains, and it must still carry
    // the full sum of 1.5 on both sides.
    ASSERT_EQ (output.getNumChannels(), 2);
    const auto sum = layerLevels[0] + layerLevels[1] + layerLevels[2] + layerLevels[3];
    EXPECT_NEAR (last (0), sum, 1e-5f);
    EXPECT_NEAR (last (1), sum, 1e-5f);
}

} // namespace
