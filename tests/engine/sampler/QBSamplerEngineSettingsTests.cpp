/*
 * Checks nine playing settings and the keyboard range of a layer's sampler engine from three
 * sides: setters called as the editor calls them, values written through host parameters, and
 * stored blocks. The fixture builds a whole processor and hangs one recorder on the engines and
 * another on the host parameters, so a test can tell who was told what, and in which order. The
 * setter tests share one table of cases and clear both recorders before each case. Several storage
 * tests first move the settings off their defaults, then compare whole blocks. The last test
 * writes parameters while another thread holds the sound list's lock.
 */
#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBExposedParameter.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "core/QBStoredBlock.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <limits>
#include <string>
#include <vector>

namespace
{

/** Records the engines' notifications as "<layer number> <what>". */
struct EngineSpy : public QBSamplerEngineMPE::Listener
{
    // The layer index counts from 0 and the text from 1, so a change on engine (0) is recorded as
    // "1 attack".
    void add (QBSamplerEngineMPE* e, const char* what)  { calls.push_back (std::to_string (e->getLayerIndex() + 1) + " " + what); }

    void voiceModeChanged (QBSamplerEngineMPE* e, QBVoiceMode) override   { add (e, "voice mode"); }
    void glideChanged (QBSamplerEngineMPE* e, float) override             { add (e, "glide"); }
    void transposeChanged (QBSamplerEngineMPE* e, int) override           { add (e, "transpose"); }
    void fineChanged (QBSamplerEngineMPE* e, float) override              { add (e, "fine"); }
    void octaveChanged (QBSamplerEngineMPE* e, int) override              { add (e, "octave"); }
    void attackChanged (QBSamplerEngineMPE* e, float) override            { add (e, "attack"); }
    void decayChanged (QBSamplerEngineMPE* e, float) override             { add (e, "decay"); }
    void sustainChanged (QBSamplerEngineMPE* e, float) override           { add (e, "sustain"); }
    void releaseChanged (QBSamplerEngineMPE* e, float) override           { add (e, "release"); }
    void keyboardRangeChanged (QBSamplerEngineMPE* e) override            { add (e, "keyboard range"); }

    std::vector<std::string> calls;
};

/** What the host is told, as (parameter index, value). */
struct HostSpy : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float value) override  { reports.emplace_back (index, value); }
    // The listener base declares this pure virtual, so it has to be here; gestures are not
    // recorded.
    void parameterGestureChanged (int, bool) override              {}

    std::vector<std::pair<int, float>> reports;
};

// Registers the recorders on every layer and parameter, not just the one under test, so a
// notification that strays to another layer makes an exact comparison fail.
class SamplerEngineSettingsTest : public ::testing::Test
{
protected:
    // Indices of the first layer's parameters. The settings lie four apart and a layer adds its
    // own index from 0, so the attack of layer 3 is 40 + 2 = 42.
    static constexpr int voiceModeIndex = 20, glideIndex = 24, transposeIndex = 28, fineIndex = 32, octaveIndex = 36,
                         attackIndex = 40, decayIndex = 44, sustainIndex = 48, releaseIndex = 52;

    SamplerEngineSettingsTest()
    {
        for (int i = 0; i < QBManager::numLayers; ++i)
            engine (i).addListener (&spy);

        for (auto* p : processor->getParameters())
            p->addListener (&host);
    }

    // The recorders are declared after the processor and so are destroyed before it; without this
    // removal the engines and parameters would be left holding pointers to dead listeners.
    ~SamplerEngineSettingsTest() override
    {
        for (int i = 0; i < QBManager::numLayers; ++i)
            engine (i).removeListener (&spy);

        for (auto* p : processor->getParameters())
            p->removeListener (&host);
    }

    QBSamplerEngineMPE& engine (int layerIndex)     { return processor->getManager().getLayer (layerIndex).getSamplerEngine(); }
    juce::AudioProcessorParameter& parameter (int index)    { return *processor->getParameters()[index]; }

    // Declared first so that the override is already in force when the processor is built, and
    // ends only after the processor is gone. The same order keeps JUCE initialised for the
    // processor's whole life.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    EngineSpy spy;
    HostSpy host;
};

/** One setter as the editor calls it, its notification, its parameter and what it reports. */
struct SetterCase
{
    // Must match the text EngineSpy records, without the layer number.
    const char* notification;
    // Index for the first layer; the linked-layer test adds 1 or 2 to reach the others.
    int parameterIndex;
    std::function<void (QBSamplerEngineMPE&)> set;
    // The normalised value, 0 to 1, that the host should be told, not the value passed to the
    // setter.
    float reported;
};

// Each value differs from the setting's default, because setting an unchanged value is expected to
// stay silent. Ranges are mapped onto 0 to 1: transpose -6 gives (-6 + 12) / 24 = 0.25 and fine 50
// gives (50 + 100) / 200 = 0.75. Octave 3 is reported as 0.7, the middle of the fourth of five
// equal slices, (3 + 0.5) / 5, which leaves room for rounding on either side when the host writes
// it back.
const std::vector<SetterCase> setterCases {
    { "voice mode", 20, [] (QBSamplerEngineMPE& e) { e.setVoiceMode (QBVoiceMode::Legato, true, false); }, 0.5f },
    { "glide",      24, [] (QBSamplerEngineMPE& e) { e.setGlide (0.3f, true, false); }, 0.3f },
    { "transpose",  28, [] (QBSamplerEngineMPE& e) { e.setTranspose (-6, true, false); }, 0.25f },
    { "fine",       32, [] (QBSamplerEngineMPE& e) { e.setFine (50.0f, true, false); }, 0.75f },
    { "octave",     36, [] (QBSamplerEngineMPE& e) { e.setOctave (3, true, false); }, 0.7f },
    { "attack",     40, [] (QBSamplerEngineMPE& e) { e.setAttack (0.6f, true, false); }, 0.6f },
    { "decay",      44, [] (QBSamplerEngineMPE& e) { e.setDecay (0.9f, true, false); }, 0.9f },
    { "sustain",    48, [] (QBSamplerEngineMPE& e) { e.setSustain (0.1f, true, false); }, 0.1f },
    { "release",    52, [] (QBSamplerEngineMPE& e) { e.setRelease (0.05f, true, false); }, 0.05f },
};

//==============================================================================
TEST_F (SamplerEngineSettingsTest, TheSameValueTwiceNotifiesAndReportsOnce)
{
    for (const auto& c : setterCases)
    {
        SCOPED_TRACE (c.notification);
        spy.calls.clear();
        host.reports.clear();

        c.set (engine (0));
        // The second call brings no change, so it must add nothing to either recorder.
        c.set (engine (0));

        EXPECT_EQ (spy.calls, std::vector<std::string> { std::string ("1 ") + c.notification });
        // Stops the test here when the count is wrong, since the next lines read element 0.
        ASSERT_EQ (host.reports.size(), 1u);
        EXPECT_EQ (host.reports[0].first, c.parameterIndex);
        EXPECT_NEAR (host.reports[0].second, c.reported, 1.0e-6f);
    }
}

TEST_F (SamplerEngineSettingsTest, AChangeOnALinkedLayerReachesTheOtherLinkedLayersAndTheirParameters)
{
    auto& layers = processor->getManager();
    // Layer 2 stays unlinked on purpose, as the one that must not follow.
    layers.getLayer (0).setLink (true, false);
    layers.getLayer (2).setLink (true, false);

    for (const auto& c : setterCases)
    {
        SCOPED_TRACE (c.notification);
        spy.calls.clear();
        host.reports.clear();

        c.set (engine (0));

        // Engine listeners hear the changed layer first and the linked one second, while the host
        // reports below come the other way round. The setter therefore has to notify, pass the
        // change on, and only then report its own parameter.
        const auto expectedCalls = std::vector<std::string> { std::string ("1 ") + c.notification, std::string ("3 ") + c.notification };
        EXPECT_EQ (spy.calls, expectedCalls);

        ASSERT_EQ (host.reports.size(), 2u);
        EXPECT_EQ (host.reports[0].first, c.parameterIndex + 2);   // the linked layer reports from inside the first setter
        EXPECT_EQ (host.reports[1].first, c.parameterIndex);
        EXPECT_FLOAT_EQ (parameter (c.parameterIndex).getValue(), parameter (c.parameterIndex + 2).getValue());
        // Layer 2 still holds its default, which differs from each value in the table.
        EXPECT_NE (parameter (c.parameterIndex).getValue(), parameter (c.parameterIndex + 1).getValue());
    }
}

TEST_F (SamplerEngineSettingsTest, AChangeFromTheHostIsNotReportedBack)
{
    // setValue is the call made on the host's behalf and does not itself inform the parameter's
    // listeners, so an entry in the host's recorder could only come from the engine reporting
    // back.
    parameter (attackIndex).setValue (0.4f);
    EXPECT_FLOAT_EQ (engine (0).attack.load(), 0.4f);
    EXPECT_EQ (spy.calls, std::vector<std::string> { "1 attack" });
    EXPECT_TRUE (host.reports.empty());
}

TEST_F (SamplerEngineSettingsTest, EveryChoiceSurvivesTheRoundTripThroughItsParameter)
{
    // The editor sets an index; the host reads the reported value back and writes it again.
    for (int mode = 0; mode < 3; ++mode)
    {
        engine (1).setVoiceMode ((QBVoiceMode) mode, true, false);
        const auto reported = parameter (voiceModeIndex + 1).getValue();
        // Moves to a different mode first; otherwise a parameter write that did nothing would pass
        // as well.
        engine (1).setVoiceMode ((QBVoiceMode) ((mode + 1) % 3), true, false);
        parameter (voiceModeIndex + 1).setValue (reported);
        EXPECT_EQ ((int) engine (1).getVoiceMode(), mode);
    }

    for (int octave = 0; octave < QBSamplerEngineMPE::numOctaves; ++octave)
    {
        engine (1).setOctave (octave, true, false);
        const auto reported = parameter (octaveIndex + 1).getValue();
        engine (1).setOctave ((octave + 1) % QBSamplerEngineMPE::numOctaves, true, false);
        parameter (octaveIndex + 1).setValue (reported);
        EXPECT_EQ (engine (1).getOctave(), octave);
    }

    // Written back without moving away first: each of the 25 steps must come out as itself. Step
    // -11 is reported as 1 / 24, which a float cannot hold exactly, so a conversion that cut off
    // the fraction could land on -12.
    for (int semitones = -12; semitones <= 12; ++semitones)
    {
        engine (1).setTranspose (semitones, true, false);
        parameter (transposeIndex + 1).setValue (parameter (transposeIndex + 1).getValue());
        EXPECT_EQ (engine (1).getTranspose(), semitones);
    }
}

TEST_F (SamplerEngineSettingsTest, WritingBackTheReportedFineValueChangesNothing)
{
    processor->getManager().getLayer (0).setLink (true, false);
    processor->getManager().getLayer (1).setLink (true, false);

    // Cents that do not survive the trip to 0 to 1 and back exactly in float arithmetic are the
    // point here. 12.345 becomes about 0.5617, and the value computed back may differ in its last
    // bits.
    for (const auto cents : { -99.3f, -33.33f, 0.1f, 12.345f, 77.7f })
    {
        engine (0).setFine (cents, true, false);
        spy.calls.clear();
        parameter (fineIndex).setValue (parameter (fineIndex).getValue());
        // Compared exactly: a write of the value already reported must keep the stored cents, on
        // the linked layer too, rather than replace them with the recomputed ones.
        EXPECT_EQ (engine (0).getFine(), cents);
        EXPECT_EQ (engine (1).getFine(), cents);
        EXPECT_TRUE (spy.calls.empty());
    }
}

TEST_F (SamplerEngineSettingsTest, TheKeyboardRangeStartsAt39And86AndKeepsItsEndsInOrder)
{
    auto& e = engine (0);
    EXPECT_EQ (e.getKeyboardRangeMin(), 39);
    EXPECT_EQ (e.getKeyboardRangeMax(), 86);

    // 90 lies above the upper end of 86, so the upper end is dragged up with it; below, an upper
    // end of 20 pulls the lower end down the same way.
    e.setKeyboardRangeMin (90);
    EXPECT_EQ (e.getKeyboardRangeMin(), 90);
    EXPECT_EQ (e.getKeyboardRangeMax(), 90);

    e.setKeyboardRangeMax (20);
    EXPECT_EQ (e.getKeyboardRangeMin(), 20);
    EXPECT_EQ (e.getKeyboardRangeMax(), 20);

    // One notification for each call, although both ends moved each time.
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "1 keyboard range", "1 keyboard range" }));
    EXPECT_TRUE (host.reports.empty());
    EXPECT_EQ (engine (1).getKeyboardRangeMin(), 39);
}

TEST_F (SamplerEngineSettingsTest, ResetRestoresTheDefaults)
{
    for (const auto& c : setterCases)
        c.set (engine (0));

    // The table has just moved the nine settings off their defaults, so each expectation below
    // depends on the reset.
    engine (0).resetToDefaults();

    EXPECT_EQ (engine (0).getVoiceMode(), QBVoiceMode::Poly);
    EXPECT_EQ (engine (0).getGlideAmount(), 0.0f);
    EXPECT_EQ (engine (0).getTranspose(), 0);
    EXPECT_EQ (engine (0).getFine(), 0.0f);
    EXPECT_EQ (engine (0).getOctave(), 2);
    EXPECT_EQ (engine (0).attack.load(), 0.0f);
    EXPECT_EQ (engine (0).decay.load(), 0.2f);
    EXPECT_EQ (engine (0).sustain.load(), 1.0f);
    EXPECT_EQ (engine (0).release.load(), 0.0f);
}

//==============================================================================
void setEverything (QBSamplerEngineMPE& e)
{
    // Values differ from the defaults, and the eight numeric ones are not zero, so a field that
    // was skipped, or one that was cleared, shows up when blocks are compared.
    e.setVoiceMode (QBVoiceMode::Mono, false, false);
    e.setGlide (0.123f, false, false);
    e.setTranspose (-7, false, false);
    e.setFine (-33.3f, false, false);
    e.setOctave (4, false, false);
    e.setAttack (0.01f, false, false);
    e.setDecay (0.777f, false, false);
    e.setSustain (0.5f, false, false);
    e.setRelease (1.0f, false, false);
}

TEST_F (SamplerEngineSettingsTest, TheSettingsBlockIs33LittleEndianBytesAndReadsBackExactly)
{
    setEverything (engine (0));
    const auto block = engine (0).getSettingsBlock();
    // One byte for the voice mode and eight fields of four bytes: glide at 1, transpose at 5, fine
    // at 9, octave at 13, attack at 17, decay at 21, sustain at 25 and release at 29.
    ASSERT_EQ (block.getSize(), 33u);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (bytes[0], 0);   // Mono
    EXPECT_EQ ((juce::int32) juce::ByteOrder::littleEndianInt (bytes + 5), -7);
    EXPECT_EQ ((juce::int32) juce::ByteOrder::littleEndianInt (bytes + 13), 4);
    EXPECT_EQ (std::bit_cast<float> (juce::ByteOrder::littleEndianInt (bytes + 21)), 0.777f);

    engine (3).applySettingsBlock (block);
    EXPECT_EQ (engine (3).getSettingsBlock(), block);

    // Stored as the framework's base-64 text and read back through the layer's element.
    juce::XmlElement element ("L");
    engine (0).saveToXml (element);
    juce::MemoryBlock decoded;
    ASSERT_TRUE (QBStoredBlock::decode (element.getStringAttribute ("settings"), decoded));
    EXPECT_EQ (decoded, block);

    engine (2).loadFromXml (element, {});
    EXPECT_EQ (engine (2).getSettingsBlock(), block);
}

TEST_F (SamplerEngineSettingsTest, AShortBlockSetsTheFieldsItDoesNotWhollyHoldToZero)
{
    setEverything (engine (0));
    auto full = engine (0).getSettingsBlock();

    for (size_t length = 0; length < 33; ++length)
    {
        SCOPED_TRACE (length);
        // Set again on every pass, since the previous pass left zeros behind and these would mask
        // a field that the block failed to clear.
        setEverything (engine (1));
        engine (1).applySettingsBlock (juce::MemoryBlock (full.getData(), length));

        // Fields: the voice mode's byte, then eight 4-byte fields; a cut field reads as 0 whole.
        const auto kept = length == 0 ? (size_t) 0 : 1 + (length - 1) / 4 * 4;
        auto expected = full;
        std::memset (static_cast<char*> (expected.getData()) + kept, 0, 33 - kept);
        EXPECT_EQ (engine (1).getSettingsBlock(), expected);
    }
}

TEST_F (SamplerEngineSettingsTest, StoredValuesOutsideTheirRangesAreHeldWithinThem)
{
    juce::uint8 bytes[33] {};
    // Writes four bytes in little-endian order on any machine. The copy goes through memcpy
    // because the offsets, such as 1 and 5, are not aligned for a 32-bit access.
    const auto put = [&bytes] (int offset, juce::uint32 bits) { bits = juce::ByteOrder::swapIfBigEndian (bits); std::memcpy (bytes + offset, &bits, 4); };

    bytes[0] = 200;
    // Comparisons with NaN are false, so limiting by comparison alone can let it through; glide
    // and release must both come out as 0.
    put (1, std::bit_cast<juce::uint32> (std::numeric_limits<float>::quiet_NaN()));
    put (5, (juce::uint32) 99);
    put (9, std::bit_cast<juce::uint32> (-1.0e9f));
    // Wraps to the bit pattern of a signed -3, which is then held at the lowest octave, 0.
    put (13, (juce::uint32) -3);
    put (17, std::bit_cast<juce::uint32> (std::numeric_limits<float>::infinity()));
    put (21, std::bit_cast<juce::uint32> (-0.5f));
    put (25, std::bit_cast<juce::uint32> (2.0f));
    put (29, std::bit_cast<juce::uint32> (std::numeric_limits<float>::quiet_NaN()));

    auto& e = engine (0);
    e.applySettingsBlock (juce::MemoryBlock (bytes, sizeof (bytes)));

    EXPECT_EQ (e.getVoiceMode(), QBVoiceMode::Poly);
    EXPECT_EQ (e.getGlideAmount(), 0.0f);
    EXPECT_EQ (e.getTranspose(), 12);
    EXPECT_EQ (e.getFine(), -100.0f);
    EXPECT_EQ (e.getOctave(), 0);
    EXPECT_EQ (e.attack.load(), 1.0f);
    EXPECT_EQ (e.decay.load(), 0.0f);
    EXPECT_EQ (e.sustain.load(), 1.0f);
    EXPECT_EQ (e.release.load(), 0.0f);
}

TEST_F (SamplerEngineSettingsTest, SettingsTextThatDoesNotDecodeChangesNothing)
{
    setEverything (engine (0));
    const auto before = engine (0).getSettingsBlock();

    // The stored text is a byte count, a dot and then the encoded characters. The cases include a
    // negative and a huge count, a missing dot, nothing after the dot, characters outside the
    // alphabet and a count that is not a plain integer. The engine must keep its current settings,
    // not fall back to defaults.
    for (const auto* text : { "", "-1.A", "99999999999.A", "33", "33.", "4.!!!!!!", "1e3.AAAA" })
    {
        juce::XmlElement element ("L");
        element.setAttribute ("settings", text);
        engine (0).loadFromXml (element, {});
        EXPECT_EQ (engine (0).getSettingsBlock(), before) << text;
    }
}

}

// Host automation arrives on the audio thread; the message thread holds the sound list's lock
// while it opens sample files, so the settings copied into the sounds must not wait for it.
TEST_F (SamplerEngineSettingsTest, HostAutomationNeverWaitsForTheSoundListsLock)
{
    std::atomic<bool> release { false };
    juce::WaitableEvent listLocked;

    std::thread loader ([&]
    {
        const juce::ScopedLock sl (engine (0).getSounds().getLock());
        listLocked.signal();

        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    // Writing may start only once the other thread really holds the lock; otherwise the test could
    // pass without any contention.
    listLocked.wait();

    auto automation = std::async (std::launch::async, [this]
    {
        for (auto index : { voiceModeIndex, glideIndex, transposeIndex, fineIndex, octaveIndex })
            parameter (index).setValue (0.8f);
    });

    // The time limit turns a blocked parameter write into a failed expectation instead of a hang.
    const auto finished = automation.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    // Let go before joining and waiting: if the writes are blocked on the lock, they can finish
    // only after the loader thread gives it up. The expectation comes last so that both threads
    // have ended by then.
    release.store (true);
    loader.join();
    automation.wait();

    EXPECT_TRUE (finished);
}
