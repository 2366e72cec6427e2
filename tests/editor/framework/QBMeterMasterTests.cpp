/*
 * Checks the master level meter: how decibels become lit segments, where the segments lie and when
 * the meter sees a change. The fixture runs real audio blocks through the processor, with a note
 * of constant level in the preview engine, so the level that arrives at the meter is known. A
 * block has to be processed before updateLevels or the timer callback can find anything new. No
 * message loop runs in these tests, so the meter's timer doesn't interfere and the tests trigger
 * the updates themselves.
 */
#include "WidgetTestSupport.h"

#include "core/QBProcessor.h"
#include "editor/framework/QBMeterMaster.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineBase.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBMeterMasterTest : public ::testing::Test
{
protected:
    QBMeterMasterTest()
    {
        window.addAndMakeVisible (meter);
        meter.setBounds (0, 0, 480, 30);
    }

    /** One block with the preview engine holding a note of a constant 0.5 (0.375 on the main
        bus at full master volume: -8.5 dB), or silent. */
    void process (bool withSound)
    {
        auto& manager = processor->getManager();

        // The engine is set up once and the note then held, so a second call with sound yields the
        // same level again.
        if (withSound && ! soundStarted)
        {
            manager.getMaster().setVolume (1.0f, false);
            auto& engine = manager.getPreviewEngine();
            engine.clearVoices();
            engine.addVoice (new ConstantVoice());
            QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
            // Covers the whole keyboard, so key 60 below finds this sound.
            sound->setKeyRange (0, 128);
            engine.getSounds().addSound (sound);
            manager.getPreviewInstrument().noteOn (2, 60, juce::MPEValue::from7BitInt (100));
            soundStarted = true;
        }
        else if (! withSound && soundStarted)
        {
            // Uses the channel and key of the note-on, as the instrument matches a note by both.
            manager.getPreviewInstrument().noteOff (2, 60, juce::MPEValue::from7BitInt (0));
            soundStarted = false;
        }

        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    static constexpr int blockSize = 512;
    juce::ScopedJuceInitialiser_GUI juce;
    // Prepared inside the initialiser, so the processor is ready for blocks of this size before
    // the meter is built from its manager.
    std::unique_ptr<QBProcessor> processor = [] {
        auto p = createProcessor();
        p->prepareToPlay (44100.0, blockSize);
        return p;
    }();
    HeadlessWindow window { 300, 200 };
    QBMeterMaster meter { processor->getManager() };
    bool soundStarted = false;
};

TEST_F (QBMeterMasterTest, LitSegmentsFollowTheScaleFromMinusSixtyToPlusSixDecibels)
{
    struct Case { float levelDb; int lit; };

    // The numbers fit (level + 60) / 2.75 rounded to nearest, as 66 dB are spread over 24
    // segments: -57 gives 1.09, so 1, and 0 gives 21.8, so 22. The result isn't held at 0: -100
    // gives -14.5, so -15.
    for (const auto& c : { Case { -100.0f, -15 }, Case { -61.0f, 0 }, Case { -60.0f, 0 }, Case { -57.0f, 1 },
                           Case { 0.0f, 22 }, Case { 6.0f, 24 } })
        EXPECT_EQ (meter.getLitCount (c.levelDb), c.lit) << c.levelDb;

    const auto colourAt = [this] (float levelDb, int segment) { return meter.getSegmentColour (segment, meter.getLitCount (levelDb)); };

    for (int i = 0; i < 24; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (colourAt (-100.0f, i), juce::Colour (0x40ffffff)) << "nothing lit";
        // Segments 0 to 19 are white, 20 to 22 orange and 23 red.
        EXPECT_EQ (colourAt (6.0f, i), i < 20 ? juce::Colour (0xffffffff)
                                                : i < 23 ? juce::Colour (0xffffb46b) : juce::Colour (0xffff6370));
    }

    // The count acts as the index of the last lit segment: 0 lights segment 0, and a negative
    // count is needed to light none.
    EXPECT_EQ (colourAt (-60.0f, 0), juce::Colour (0xffffffff)) << "the floor lights the first segment";
    EXPECT_EQ (colourAt (-60.0f, 1), juce::Colour (0x40ffffff));
}

TEST_F (QBMeterMasterTest, SegmentsAreSmallSquaresInTwoRows)
{
    // Side 0.14 H, x = 0.43 H + i W / 24, y = 0.25 H (left) and 0.64 H (right).
    const auto expectNear = [] (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f);
    };

    expectNear (meter.getSegmentBounds (0, 0), { 12.9f, 7.5f, 4.2f, 4.2f });
    // With W 480 and H 30 the last segment starts at 12.9 + 23 x 20 = 472.9 and ends at 477.1,
    // inside the meter.
    expectNear (meter.getSegmentBounds (1, 23), { 12.9f + 460.0f, 19.2f, 4.2f, 4.2f });

    // Narrower, as on the main panel (118 x 16), the last segment still ends inside the meter.
    meter.setSize (118, 16);
    expectNear (meter.getSegmentBounds (0, 0), { 6.88f, 4.0f, 2.24f, 2.24f });
    // With a step of 118 / 24 the last segment would start at 6.88 + 113.08 = 119.96, past the
    // edge. The step is narrowed instead, so that it ends exactly at 118.
    EXPECT_NEAR (meter.getSegmentBounds (0, 23).getRight(), 118.0f, 1e-3f);
}

TEST_F (QBMeterMasterTest, ReadsTheOutputLevelsAndRepaintsOnlyWhenTheyChange)
{
    // Also shows that the meter started its timer when it was built, since a stopped JUCE timer
    // reports an interval of 0.
    EXPECT_EQ (meter.getTimerInterval(), QBMeterMaster::timerIntervalMs);
    EXPECT_EQ (QBMeterMaster::timerIntervalMs, 41);
    // The return value says whether a level changed, which is what decides on a repaint.
    EXPECT_FALSE (meter.updateLevels()) << "silence stays at the floor";

    process (true);
    EXPECT_TRUE (meter.updateLevels());
    // 20 x log10 (0.375) is about -8.52 dB.
    EXPECT_NEAR (meter.getLeftLevel(), 20.0f * std::log10 (0.375f), 1e-3f);
    EXPECT_NEAR (meter.getRightLevel(), meter.getLeftLevel(), 1e-6f);

    process (true);
    EXPECT_FALSE (meter.updateLevels()) << "the same level again";

    // -8.5 dB lights segments 0 to 19 (nearest of 18.7) in white, the rest are unlit.
    const auto image = snapshot (meter);
    const auto centreOf = [this] (int channel, int segment) { return meter.getSegmentBounds (channel, segment).getCentre().toInt(); };

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (image.getPixelAt (centreOf (channel, 19).x, centreOf (channel, 19).y), juce::Colour (0xffffffff));
        // An unlit segment is white at alpha 0x40, so the alpha of the picture is enough to tell
        // it from a lit one.
        EXPECT_EQ (image.getPixelAt (centreOf (channel, 20).x, centreOf (channel, 20).y).getAlpha(), 0x40);
    }

    process (false);
    // Called through juce::Timer, where the callback is public, to do what the timer would do on
    // its next tick.
    static_cast<juce::Timer&> (meter).timerCallback();
    EXPECT_EQ (meter.getLeftLevel(), QBProcessor::silentLevelDb) << "the output meters fall at once";
}
} // namespace
