/*
 * Tests the master through a complete processor: its XML form, the notifications when values are
 * loaded, its modulated pan, and the point where the preview engine joins the output. The spy only
 * counts calls, as the values themselves are read back from the master. Audio tests have to
 * prepare the master or the processor before the first block.
 */
#include "engine/sampler/QBMaster.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBSamplerEngineBase.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/TestVoices.h"

#include <gtest/gtest.h>

namespace
{

struct MasterSpy : public QBMaster::Listener
{
    void masterVolumeChanged (float) override   { ++volumeCalls; }
    void masterPanChanged (float) override      { ++panCalls; }

    int volumeCalls = 0, panCalls = 0;
};

class MasterTest : public ::testing::Test
{
protected:
    MasterTest()            { master().addListener (&spy); }
    ~MasterTest() override  { master().removeListener (&spy); }

    QBMaster& master()      { return processor->getManager().getMaster(); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Created by the plug-in's own factory function, whose result the pointer owns. It is declared
    // after the JUCE initialiser and so is destroyed before it.
    std::unique_ptr<QBProcessor> processor { static_cast<QBProcessor*> (createPluginFilter()) };
    MasterSpy spy;
};

TEST_F (MasterTest, AnUnchangedMasterWritesItsDefaults)
{
    juce::XmlElement parent ("State");
    master().saveToXml (parent);

    auto* element = parent.getChildByName ("Master");
    ASSERT_NE (element, nullptr);
    // This is the float 0.85f written out as a double; the digits after 0.85 are the float's
    // rounding and belong to the expected text.
    EXPECT_EQ (element->getStringAttribute ("volume"), "0.8500000238418579");
    EXPECT_EQ (element->getStringAttribute ("pan"), "0.0");
    EXPECT_NE (element->getChildByName ("Effects"), nullptr);
}

TEST_F (MasterTest, AnElementWithoutValuesResetsAndNotifiesOnlyOnAChange)
{
    struct Case { const char* what; float volume, pan; int volumeCalls, panCalls; };

    const std::vector<Case> cases {
        { "already at the defaults",    0.85f, 0.0f,  0, 0 },
        { "volume moved",               0.5f,  0.0f,  1, 0 },
        { "both moved",                 0.2f,  -0.4f, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        master().setVolume (c.volume, false);
        master().setPan (c.pan, false);
        // Zeroes the counts left by the two setters. The spy stays at the same address, so it
        // remains registered as a listener.
        spy = {};

        const juce::XmlElement empty ("Master");
        master().loadFromXml (&empty);

        EXPECT_EQ (master().getVolume(), 0.85f);
        EXPECT_EQ (master().getPan(), 0.0f);
        EXPECT_EQ (spy.volumeCalls, c.volumeCalls);
        EXPECT_EQ (spy.panCalls, c.panCalls);
    }
}

TEST_F (MasterTest, ModulatedPanIsClampedAndUnmodulatedTargetsStayNeutral)
{
    juce::AudioBuffer<float> buffer (2, 64);
    master().prepareToPlay (48000.0, 64, 2);

    buffer.clear();
    master().processBlock (buffer);
    // Read before any modulation is added: without a source the pan offset is 0, and the gain is
    // just the default volume.
    EXPECT_EQ (master().getGainPanStage().modulationPan, 0.0f);
    EXPECT_FLOAT_EQ (master().getGainPanStage().gain, 0.85f);

    // A fresh target's signal value is 0.5: with the full amount around three quarters of the
    // range each engine gives 0.5 + 0.75, held at 1.
    for (int i = 0; i < 2; ++i)
        processor->getManager().getModulationEngine (i).addModulationToParamsList ("PAN MASTER", { 1.0f, 0.75f, false }, true);

    ASSERT_FLOAT_EQ (processor->getManager().getModulationEngine (0).getModulationValueForParameter ("PAN MASTER", false).value, 1.0f);

    // Both engines now give 1, a sum of 2 that has to be held at 1. Only the pan is a target, so
    // the gain must not move.
    master().processBlock (buffer);
    EXPECT_EQ (master().getGainPanStage().modulationPan, 1.0f);
    EXPECT_FLOAT_EQ (master().getGainPanStage().gain, 0.85f);
}

TEST_F (MasterTest, ThePreviewIsAddedAfterTheMastersStagesAtThreeQuartersOfItsVolume)
{
    constexpr float previewLevel = 0.4f;

    auto& preview = processor->getManager().getPreviewEngine();
    preview.clearVoices();
    preview.addVoice (new SpyVoice (nullptr, previewLevel));

    QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
    sound->setKeyRange (0, 128);
    preview.getSounds().addSound (sound);

    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    master().setVolume (0.5f, false);
    master().setPan (-1.0f, false);   // the master's pan would silence the right side

    processor->getManager().getPreviewInstrument().noteOn (2, 60, juce::MPEValue::from7BitInt (100));

    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer none;

    // Ten blocks are 5120 samples, well past the 2400 of the master's 50 ms pan ramp, so the last
    // sample is a settled one.
    for (int block = 0; block < 10; ++block)
        processor->processBlock (output, none);

    // 0.4 * 0.5 * 0.75 = 0.15 on both sides. Had the preview passed through the master's pan, the
    // right side would be silent.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (output.getSample (c, 511), previewLevel * 0.5f * 0.75f, 1e-6f) << "channel " << c;
}

} // namespace
