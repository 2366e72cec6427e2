/*
 * Drives the layers of a real processor through their setters, stored state and audio, and checks
 * what the layer's getters, its listeners and a host then see. Two spies in the shared fixture
 * record listener calls and parameter values in order of arrival. Setup steps notify too, so tests
 * that count notifications clear the spies just before the step they measure. The meter tests
 * extend the fixture with a single constant-level voice and read the levels after each block
 * pushed through the layer.
 */
#include "engine/sampler/QBLayer.h"

#include "core/QBExposedParameter.h"
#include "core/QBStoredBlock.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/TestVoices.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Records every layer notification as "<layer number> <what>". */
struct LayerSpy : public QBLayer::Listener
{
    void layerActiveChanged (QBLayer* l, bool) override  { add (l, "active"); }
    void layerSoloChanged (QBLayer* l, bool) override    { add (l, "solo"); }
    void layerLinkChanged (QBLayer* l, bool) override    { add (l, "link"); }
    void layerPanChanged (QBLayer* l, float) override    { add (l, "pan"); }
    void layerVolumeChanged (QBLayer* l, float) override { add (l, "volume"); }

    // Layers are numbered from one here, so a pan change on layer (0) is recorded as "1 pan". The
    // expected lists in the tests count the same way.
    void add (QBLayer* l, const char* what)     { calls.push_back (std::to_string (l->getIndex() + 1) + " " + what); }

    std::vector<std::string> calls;
};

/** Records what a host would be told about a parameter. */
struct HostSpy : public juce::AudioProcessorParameter::Listener
{
    // The value arrives in the parameter's own 0 to 1 range, not the layer's: a pan of 0.5 is
    // recorded as 0.75.
    void parameterValueChanged (int, float value) override  { values.push_back (value); }
    void parameterGestureChanged (int, bool) override       {}

    std::vector<float> values;
};

// Gives each test its own processor and listens to all of its layers. Members are built in
// declaration order and destroyed in reverse, so the program kind override and the JUCE
// initialiser are in place before the processor exists and outlast it.
class LayerTest : public ::testing::Test
{
protected:
    LayerTest()
    {
        for (int i = 0; i < QBManager::numLayers; ++i)
            layer (i).addListener (&spy);
    }

    // The body runs before any member is destroyed, while the layers and the spy both still exist.
    ~LayerTest() override
    {
        for (int i = 0; i < QBManager::numLayers; ++i)
            layer (i).removeListener (&spy);
    }

    QBLayer& layer (int index)      { return processor->getManager().getLayer (index); }

    /** Registers a layer's parameter with the processor, as the plug-ins' registration does. */
    QBExposedParameter* registerParameter (QBExposedParameter* parameter)
    {
        // The processor owns the parameter from here on; the returned pointer is for the test to
        // read through and must not be deleted.
        processor->addParameter (parameter);
        parameter->addListener (&host);
        return parameter;
    }

    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    LayerSpy spy;
    HostSpy host;
};

//==============================================================================
TEST_F (LayerTest, TheDefaultStateBlockReadsBackAsTheDefaults)
{
    const juce::String defaultText ("11.A............8C");
    EXPECT_EQ (layer (0).getStateBlockText(), defaultText);

    // Active, link, pan and volume end up away from their defaults, so one that the block failed
    // to restore would keep the value set here and be noticed.
    auto& l = layer (1);
    l.setSolo (true, false);
    l.setPan (-0.25f, false, false);
    l.setVolume (0.1f, false, false);
    l.setActive (false, false);
    l.setLink (true, false);

    ASSERT_TRUE (l.applyStateBlockText (defaultText));
    EXPECT_TRUE (l.isActive());
    EXPECT_FALSE (l.isLinked());
    EXPECT_FALSE (l.isSoloed());
    EXPECT_EQ (l.getPan(), 0.0f);
    EXPECT_EQ (l.getVolume(), 0.75f);
}

TEST_F (LayerTest, AStateThatDoesNotDecodeChangesNothing)
{
    auto& l = layer (1);
    // Values other than the defaults and other than zero, so that both a reset and a partly
    // applied block would show.
    l.setPan (0.5f, false, false);
    l.setVolume (0.2f, false, false);
    spy.calls.clear();

    const juce::String full ("11.A............8C");
    std::vector<juce::String> damaged { "", "garbage", "-1.A", "11.A............8!" };

    // Adds every proper prefix of a good text. A text cut off at any point has to be refused as a
    // whole, before any field is written.
    for (int length = 0; length < full.length(); ++length)
        damaged.push_back (full.substring (0, length));

    for (const auto& text : damaged)
    {
        SCOPED_TRACE (text);
        juce::XmlElement element ("L");
        element.setAttribute ("state", text);
        l.loadFromXml (&element, {});

        EXPECT_EQ (l.getPan(), 0.5f);
        EXPECT_EQ (l.getVolume(), 0.2f);
        EXPECT_TRUE (l.isActive());
        EXPECT_TRUE (spy.calls.empty());
    }
}

TEST_F (LayerTest, AShortStateBlockSetsTheFieldsItDoesNotWhollyHoldToZero)
{
    // The link flag sits within the first two bytes, the pan is complete at 7 bytes and the volume
    // at 11. The lengths 6 and 10 each stop one byte short of a number, which must then read as 0
    // and not as a value made from its first three bytes.
    auto& source = layer (0);
    source.setLink (true, false);
    source.setPan (-0.5f, false, false);
    source.setVolume (0.25f, false, false);
    juce::MemoryBlock full;
    ASSERT_TRUE (QBStoredBlock::decode (source.getStateBlockText(), full));
    // Unlinked again once the block is captured, so that the source takes no part in linked
    // changes while the cases run.
    source.setLink (false, false);

    struct Expected { size_t length; bool linked; float pan, volume; };

    for (const auto& c : { Expected { 1, false, 0.0f, 0.0f }, Expected { 2, true, 0.0f, 0.0f }, Expected { 6, true, 0.0f, 0.0f },
                           Expected { 7, true, -0.5f, 0.0f }, Expected { 10, true, -0.5f, 0.0f }, Expected { 11, true, -0.5f, 0.25f } })
    {
        SCOPED_TRACE (c.length);
        auto& l = layer (3);
        // Sets the link flag and both numbers afresh for each case, since the previous one may
        // have left them at the very values expected next.
        l.setLink (false, false);
        l.setPan (0.9f, false, false);
        l.setVolume (0.9f, false, false);

        // The shortened bytes are encoded anew, so the text is well formed and states its own
        // smaller size. That is what separates it from a full text cut short, which does not
        // decode at all.
        ASSERT_TRUE (l.applyStateBlockText (QBStoredBlock::encode (juce::MemoryBlock (full.getData(), c.length))));
        EXPECT_EQ (l.isLinked(), c.linked);
        EXPECT_EQ (l.getPan(), c.pan);
        EXPECT_EQ (l.getVolume(), c.volume);
        l.setLink (false, false);
    }
}

TEST_F (LayerTest, AStateRoundTripsThroughTheLayerElement)
{
    auto& source = layer (0);
    source.setPan (-0.5f, false, false);
    source.setVolume (0.3f, false, false);
    source.setSolo (true, false);

    // Saved from one layer and loaded into another that still has its defaults, so the values can
    // only have come through the element.
    juce::XmlElement element ("L");
    source.saveToXml (element);
    layer (2).loadFromXml (&element, {});

    EXPECT_EQ (layer (2).getPan(), -0.5f);
    EXPECT_EQ (layer (2).getVolume(), 0.3f);
    EXPECT_TRUE (layer (2).isSoloed());
}

//==============================================================================
TEST_F (LayerTest, SettingTheCurrentValueNotifiesNobodyAndReportsNothing)
{
    auto& l = layer (0);
    // Registered with the host spy first; otherwise an empty list of host values would prove
    // nothing. The values set below are the ones a new layer already has.
    registerParameter (l.getPanParameter());
    registerParameter (l.getVolumeParameter());
    registerParameter (l.getActiveParameter());
    registerParameter (l.getSoloParameter());
    registerParameter (l.getLinkParameter());
    host.values.clear();

    l.setActive (true, false);
    l.setSolo (false, false);
    l.setLink (false, false);
    l.setPan (0.0f, true, false);
    l.setVolume (0.75f, true, false);

    EXPECT_TRUE (spy.calls.empty());
    EXPECT_TRUE (host.values.empty());
}

TEST_F (LayerTest, ALinkedPanMovesTheOtherLinkedLayersOnly)
{
    auto* pan3 = registerParameter (layer (2).getPanParameter());
    auto* pan1 = registerParameter (layer (0).getPanParameter());

    // Layers 1 and 3 are linked and layer 2 is left out, so the change has to skip over a layer
    // that lies between them.
    layer (0).setLink (true, false);
    layer (2).setLink (true, false);
    spy.calls.clear();
    host.values.clear();

    layer (0).setPan (0.5f, true, false);

    EXPECT_EQ (layer (0).getPan(), 0.5f);
    EXPECT_EQ (layer (2).getPan(), 0.5f);
    EXPECT_EQ (layer (1).getPan(), 0.0f);
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "1 pan", "3 pan" }));
    EXPECT_EQ (pan3->getName (8), "PAN LAYER3");
    // The parameter holds (pan + 1) / 2, so 0.5 becomes 0.75.
    EXPECT_FLOAT_EQ (pan3->getValue(), 0.75f);
    EXPECT_FLOAT_EQ (pan1->getValue(), 0.75f);
    EXPECT_EQ (host.values, (std::vector<float> { 0.75f, 0.75f })) << "layer 3's report, then layer 1's";
}

TEST_F (LayerTest, ASettersReportFromAnotherThreadReachesTheHostOnTheMessageThread)
{
    auto* volume = registerParameter (layer (3).getVolumeParameter());

    // The join ends the setter's thread before anything is checked. The layer has its new volume
    // by then, but the host's report is still waiting, because no message loop has run.
    std::thread ([this] { layer (3).setVolume (0.4f, false, false); }).join();
    EXPECT_TRUE (host.values.empty());

    // Runs the message loop for 50 ms so that the waiting report is delivered. Volume needs no
    // conversion: 0.4 reaches the host as 0.4.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (host.values, std::vector<float> { 0.4f });
    EXPECT_FLOAT_EQ (volume->getValue(), 0.4f);
    EXPECT_EQ (spy.calls, std::vector<std::string> { "4 volume" });
}

TEST_F (LayerTest, SwitchingASoloedLayerOffClearsSoloFirst)
{
    auto* solo = registerParameter (layer (1).getSoloParameter());
    layer (1).setSolo (true, false);
    spy.calls.clear();

    // One call produces two notifications, and their order matters: a listener told that the layer
    // is off already finds it no longer soloed.
    layer (1).setActive (false, true);

    EXPECT_EQ (spy.calls, (std::vector<std::string> { "2 solo", "2 active" }));
    EXPECT_FALSE (layer (1).isSoloed());
    EXPECT_EQ (solo->getValue(), 0.0f) << "also when the host switched the layer off";

    spy.calls.clear();
    layer (1).setActive (true, false);
    EXPECT_EQ (spy.calls, std::vector<std::string> { "2 active" }) << "switching on leaves solo alone";
}

TEST_F (LayerTest, WhileTheXYPadMovesSetVolumeOnlyStores)
{
    auto& l = layer (0);
    l.setLink (true, false);
    layer (1).setLink (true, false);
    registerParameter (l.getVolumeParameter());
    spy.calls.clear();
    host.values.clear();

    // The movement flag is up only around the setter. Without it the same call would move the
    // linked layer 2 and inform both the listeners and the host.
    processor->getManager().getXYPad().setMovementActive (true);
    l.setVolume (0.3f, true, false);
    processor->getManager().getXYPad().setMovementActive (false);

    EXPECT_EQ (l.getVolume(), 0.3f);
    EXPECT_EQ (layer (1).getVolume(), 0.75f);
    EXPECT_TRUE (spy.calls.empty());
    EXPECT_TRUE (host.values.empty());
}

TEST_F (LayerTest, PanTextNamesTheSideAndHalfPercent)
{
    struct Case { float pan; const char* text; };

    // The number is the pan times 50, so -0.5 gives L25. A pan of 0.004 gives 0.2, which is shown
    // as 0 but still names its side; C is for a pan of exactly 0.
    for (const auto& c : std::vector<Case> { { 0.0f, "C" }, { 1.0f, "R50" }, { -1.0f, "L50" }, { -0.5f, "L25" }, { 0.004f, "R0" } })
    {
        SCOPED_TRACE (c.pan);
        EXPECT_EQ (QBLayer::panToText (c.pan), c.text);
    }
}

//==============================================================================
TEST_F (LayerTest, ClearReturnsToTheDefaultSoundAndKeepsTheActiveFlag)
{
    auto& l = layer (2);
    auto& engine = l.getSamplerEngine();

    engine.setVoiceMode (QBVoiceMode::Mono, true, false);
    engine.getSounds().addSound (new QBSamplerSound (2, 60, 60));
    l.getEffectChain().rebuildSlots (1, 2, true);
    l.getChordEngine().enabled = true;
    l.getChordEngine().key = 5;
    l.getArpEngine().active = true;
    l.setSolo (true, false);
    l.setLink (true, false);
    l.setPan (0.3f, false, false);
    l.setVolume (0.2f, false, false);
    // Switched off, the opposite of a new layer's state, so a clear that also reset this flag
    // would fail the last check.
    l.setActive (false, false);

    l.clear();

    EXPECT_EQ (engine.getVoiceMode(), QBVoiceMode::Poly);
    EXPECT_EQ (engine.getSounds().getNumSounds(), 0);

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        EXPECT_EQ (l.getEffectChain().getSlotType (slot), 0) << "slot " << slot;

    EXPECT_FALSE (l.getChordEngine().enabled);
    EXPECT_EQ (l.getChordEngine().key, 0);
    EXPECT_EQ (l.getChordEngine().chordType, 4);
    EXPECT_FALSE (l.getArpEngine().active);
    EXPECT_FALSE (l.isSoloed());
    EXPECT_FALSE (l.isLinked());
    EXPECT_EQ (l.getPan(), 0.0f);
    EXPECT_EQ (l.getVolume(), 0.75f);
    EXPECT_FALSE (l.isActive());
}

//==============================================================================
/** A prepared layer playing a full-scale constant through one voice. */
class LayerMeterTest : public LayerTest
{
protected:
    LayerMeterTest()
    {
        auto& engine = l().getSamplerEngine();
        // The engine's own voices go first, so that a note can only be played by the constant one
        // added here.
        engine.clearVoices();
        engine.addVoice (new SpyVoice (nullptr, 1.0f));
        engine.getSounds().addSound (new QBSamplerSound (0, 60, 0));
        // Covers the whole keyboard, so any note the tests send finds this sound.
        engine.getSounds().getSound (0)->setKeyRange (0, 128);

        l().prepareToPlay (sampleRate, blockSize, 2);
        engine.updateEnvelope();
        // At full volume the voice's constant 1.0 leaves the layer unchanged, which puts the meter
        // at 0 dB.
        l().setVolume (1.0f, false, false);
        audio.setSize (2, blockSize);
    }

    QBLayer& l()    { return layer (0); }

    // Runs one block, with all given messages at its first sample. Every buffer is emptied
    // beforehand, so nothing from the previous block is played or measured again.
    void process (std::initializer_list<juce::MidiMessage> messages = {})
    {
        input.clear();

        for (const auto& m : messages)
            input.addEvent (m, 0);

        audio.clear();
        layerMidi.clear();
        l().processBlock (audio, input, layerMidi);
    }

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer input, layerMidi;
};

TEST_F (LayerMeterTest, APeakShowsAtOnceAndSilenceFallsLinearlyToTheFloor)
{
    EXPECT_EQ (l().getLeftLevel(), QBLayer::silentLevelDb);

    process ({ juce::MidiMessage::noteOn (2, 60, (juce::uint8) 127) });
    ASSERT_FLOAT_EQ (audio.getMagnitude (0, 0, blockSize), 1.0f);
    EXPECT_NEAR (l().getLeftLevel(), 0.0f, 1e-4f);
    EXPECT_NEAR (l().getRightLevel(), 0.0f, 1e-4f);

    l().getSamplerEngine().getSounds().clearSounds();   // stops the voice at once

    // The meter falls 100 dB in 0.2 s, which is 9600 samples at 48000 Hz, or about 2.67 dB for
    // each block of 256.
    const auto fallSamples = (int) std::floor (0.2 * sampleRate);
    const auto perBlock = 100.0f * (float) blockSize / (float) fallSamples;

    process();
    auto previous = l().getLeftLevel();
    EXPECT_NEAR (previous, 0.0f, 1e-4f) << "the fall starts with the first silent block";

    int samplesFallen = 0;

    while (l().getLeftLevel() > QBLayer::silentLevelDb)
    {
        process();
        samplesFallen += blockSize;
        const auto level = l().getLeftLevel();

        // The step that lands on the floor is cut short, so it is left out of the slope check.
        // 9600 samples are 37.5 blocks: 37 full steps, then a shorter one.
        if (level > QBLayer::silentLevelDb)
            ASSERT_NEAR (previous - level, perBlock, 1e-3f) << "after " << samplesFallen << " samples";

        previous = level;
        // Checks the length of the fall and also ends the loop, which would otherwise run forever
        // on a meter that never reaches the floor.
        ASSERT_LE (samplesFallen, fallSamples + blockSize);
    }

    EXPECT_GE (samplesFallen, fallSamples);
    EXPECT_EQ (l().getRightLevel(), QBLayer::silentLevelDb);
}

TEST_F (LayerMeterTest, AnInactiveLayersMetersStandStill)
{
    process ({ juce::MidiMessage::noteOn (2, 60, (juce::uint8) 127) });
    ASSERT_NEAR (l().getLeftLevel(), 0.0f, 1e-4f);

    l().setActive (false, false);

    // 50 blocks are 12800 samples, more than the 9600 of a complete fall, so a meter that was
    // still running would have reached the floor.
    for (int i = 0; i < 50; ++i)
        process();

    EXPECT_NEAR (l().getLeftLevel(), 0.0f, 1e-4f);
    EXPECT_NEAR (l().getRightLevel(), 0.0f, 1e-4f);
}

} // namespace
