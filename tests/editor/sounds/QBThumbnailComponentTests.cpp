/*
 * Tests a waveform view by painting it into images and by feeding it hand-made mouse events and
 * timer ticks. Every test gets a fresh processor with one selected sound, whose waveform stays
 * empty until the test fills it. A test writes into the sound or into a voice's cursor, paints,
 * and then checks pixels, areas or the undo history. Marker areas and hit tests reflect the last
 * paint, so a changed sound has to be painted before one of its handles is pressed.
 */
#include "../framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/sounds/QBThumbnailComponent.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/HeadlessWindow.h"
#include "support/TemporaryHome.h"
#include "support/TestProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

const juce::Colour viewBackground { 0xff1c1c23 };
// The waveform, the message text, the filled part of the loading bar and, at a low alpha, the loop
// shading share this colour, so a count of it means something only within a chosen area.
const juce::Colour ink { 0xffcdd1e3 };

/** `over` drawn at this alpha over `under`, as the renderer blends it. */
juce::Colour blended (juce::Colour under, juce::Colour over, int alpha)
{
    // The cast selects the overload that takes 0 to 255; the float overload expects 0 to 1.
    // Example: red 28 under ink's 205 at alpha 38 gives 28 + 177 x 38 / 255, about 54.
    return under.overlaidWith (over.withAlpha ((juce::uint8) alpha));
}

// Compares channel by channel and ignores alpha. The tolerance absorbs the rounding of the
// renderer's blending, where an exact comparison could miss by one.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

class QBThumbnailComponentTest : public ::testing::Test
{
protected:
    QBThumbnailComponentTest()
    {
        window.setSize (500, 200);
        window.addAndMakeVisible (view);
        view.setBounds (0, 0, 500, 200);
        sound = addSound();
        list().setSelectSound (sound, false);
    }

    ~QBThumbnailComponentTest() override
    {
        // The thumbnails were made with the fixture's format manager and cache, so they are let go
        // here, while both members still exist.
        for (auto* s : list().getSounds())
            s->releaseThumbnail();
    }

    QBManager& manager()            { return processor->getManager(); }
    QBSamplerEngineMPE& engine()    { return manager().getLayer (0).getSamplerEngine(); }
    QBSoundsManager& list()         { return engine().getSounds(); }
    QBActionManager& history()      { return manager().getActionManager(); }

    /** A sound without sample data, with a waveform the test fills itself. */
    QBSamplerSound* addSound()
    {
        // The local pointer gives up its reference on return, so the raw pointer handed out is
        // valid only as long as the list keeps the sound.
        QBSamplerSound::Ptr made (new QBSamplerSound (0, 60, 60));
        made->makeThumbnail (formats, thumbnails);
        list().addSound (made);
        return made.get();
    }

    /** Reads `fraction` of a one-second waveform whose first half is loud and second half silent
        (in whole points of the waveform, 256 samples each, so that half is exactly half). */
    void readWaveform (QBSamplerSound& s, double fraction = 1.0)
    {
        // 44032 samples, just under a second at 44100 Hz. Half of it is 22016 samples or 86 whole
        // points, so no point mixes loud and silent samples.
        constexpr int length = 256 * 172;
        juce::AudioBuffer<float> samples (1, length);
        samples.clear();

        // The sign flips with each sample, so every loud point spans -0.9 to 0.9 and is drawn as a
        // tall column.
        for (int i = 0; i < length / 2; ++i)
            samples.setSample (0, i, (i % 2) == 0 ? 0.9f : -0.9f);

        auto& thumbnail = *s.getThumbnail();
        // The reset announces the full length even when only a fraction follows. That gap is what
        // makes the thumbnail report that it is not fully loaded.
        thumbnail.reset (1, 44100.0, length);
        thumbnail.addBlock (0, samples, 0, (int) (length * fraction));
    }

    juce::Image paintView()     { return snapshot (view); }

    void setSize (int width, int height)
    {
        window.setSize (width, height);
        view.setBounds (0, 0, width, height);
    }

    /** A press at `from`, a drag by `dx` and a release, in the view's coordinates. */
    void drag (juce::Point<float> from, float dx)
    {
        // The drag is purely horizontal. Both later events carry the press point along with the
        // new position, so the distance is measured from where the press began.
        const auto to = from.translated (dx, 0.0f);
        view.mouseDown (mouseEvent (view, from, leftButton, from));
        view.mouseDrag (mouseEvent (view, to, leftButton, from, true));
        view.mouseUp (mouseEvent (view, to, leftButton, from, true));
    }

    void doubleClick (juce::Point<float> at)
    {
        // JUCE delivers the double click after the release of the second click, so the press has
        // already been ended when the reset runs.
        view.mouseDown (mouseEvent (view, at, leftButton, at));
        view.mouseUp (mouseEvent (view, at, leftButton, at));
        view.mouseDoubleClick (mouseEvent (view, at, leftButton, at));
    }

    // The cast is dereferenced directly, so the index must be that of an existing voice of this
    // type.
    QBSamplerVoiceMPE& voice (int i)    { return *dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (i)); }

    // Members are built from top to bottom and destroyed in reverse: JUCE has to be running before
    // the processor and the components exist, and the view needs the processor's manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryHome home;
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache thumbnails { 4 };
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 500, 200 };
    QBThumbnailComponent view { &processor->getManager() };
    QBSamplerSound* sound = nullptr;
};

TEST_F (QBThumbnailComponentTest, WaveformAndMarkerBandFollowTheViewAndTheZoom)
{
    paintView();
    EXPECT_EQ (view.getWaveformArea(), juce::Rectangle<int> (17, 30, 466, 150));
    EXPECT_EQ (view.getMarkerBand().getY(), 18);
    EXPECT_EQ (view.getMarkerBand().getBottom(), 180);

    // Zooming stretches the waveform by ten view widths per unit: 0.9 to 1 shows 90.6 % to the end.
    sound->zoomLeft = 0.9f;
    paintView();
    // 0.9 x 10 x 500 = 4500 extra pixels, all to the left: 17 - 4500 = -4483 and 466 + 4500 =
    // 4966. The right end stays at 483.
    EXPECT_EQ (view.getWaveformArea().getX(), -4483);
    EXPECT_EQ (view.getWaveformArea().getWidth(), 4966);
    EXPECT_NEAR (view.xToFraction (17.0f), 4500.0f / 4966.0f, 1.0e-6f);

    sound->zoomLeft = 0.0f;
    sound->zoomRight = 0.5f;
    paintView();
    EXPECT_EQ (view.getWaveformArea().getX(), 17);
    // The right zoom adds (1 - 0.5) x 10 x 500 = 2500 pixels on the right, so the left edge does
    // not move.
    EXPECT_EQ (view.getWaveformArea().getWidth(), 466 + 2500);

    // The handles of the last paint: start at 0, end at 1, the loop over the whole sample.
    sound->zoomRight = 1.0f;
    paintView();
    // The height decides between handles that share an x: y 25 is inside the marker band but above
    // the waveform's top at 30, y 60 is beside the waveform, and y 5 is above the band.
    EXPECT_EQ (view.getDragModeAt (17, 25), QBThumbnailComponent::DragMode::sampleStart);
    EXPECT_EQ (view.getDragModeAt (482, 25), QBThumbnailComponent::DragMode::sampleEnd);
    EXPECT_EQ (view.getDragModeAt (14, 60), QBThumbnailComponent::DragMode::loopStart);
    EXPECT_EQ (view.getDragModeAt (482, 60), QBThumbnailComponent::DragMode::loopEnd);
    EXPECT_EQ (view.getDragModeAt (250, 100), QBThumbnailComponent::DragMode::loopRegion);
    EXPECT_EQ (view.getDragModeAt (250, 5), QBThumbnailComponent::DragMode::none);
}

TEST_F (QBThumbnailComponentTest, ShowsOnlyTheMessageWhileTwoSoundsAreSelected)
{
    readWaveform (*sound);
    const auto one = paintView();
    EXPECT_GT (countColour (one, { 17, 36, 20, 128 }, ink), 50) << "the start marker and the waveform";

    auto* second = addSound();
    list().setSelectSound (second, true);
    ASSERT_EQ (list().getNumSelectedSounds(), 2);

    const auto two = paintView();
    // The two areas leave out rows 80 to 119, where the message stands, so any waveform or marker
    // still drawn elsewhere would be counted.
    EXPECT_EQ (countColour (two, { 0, 0, 500, 80 }, ink), 0);
    EXPECT_EQ (countColour (two, { 0, 120, 500, 80 }, ink), 0);
    // Takes in every pixel that is not background, so a leftover of any colour would stretch the
    // bounds beyond the 30 rows allowed.
    const auto text = boundsOf (two, [] (juce::Colour c) { return c != viewBackground; });
    EXPECT_TRUE (juce::Rectangle<int> (0, 85, 500, 30).contains (text)) << "centred, 4 % of the height: " << text.toString();
    EXPECT_GT (text.getWidth(), 100);
}

TEST_F (QBThumbnailComponentTest, AHalfReadWaveformShowsLoadingAndAHalfFilledBar)
{
    readWaveform (*sound, 0.5);
    view.repaintPending = true;
    ASSERT_FALSE (sound->getThumbnail()->isFullyLoaded());

    const auto image = paintView();

    // Bar 127 wide (25.5 % of 500) and 2 high at (17 + (466 - 127) / 2, 36 + (128 - 2) / 2).
    const juce::Rectangle<int> bar (186, 99, 127, 2);
    // Only the top row is counted, which makes the number of pixels equal to the filled width.
    EXPECT_EQ (countColour (image, bar.withHeight (1), ink), 63) << "int (50 x 127 / 100)";
    // x 286 lies past the filled part, which ends at 186 + 63 = 249, and before the bar's end at
    // 313.
    EXPECT_EQ (pixel (image, 186 + 100, 99), juce::Colour (0xff25252f)) << "the outline beyond the filled part";

    // "LOADING..." sits 13 pixels above the middle, and no marker is drawn.
    const auto text = boundsOf (image.getClippedImage ({ 0, 0, 500, 98 }), [] (juce::Colour c) { return c == ink; });
    EXPECT_NEAR (text.getCentreY(), 87, 4);
    EXPECT_EQ (countColour (image, { 0, 0, 500, 80 }, ink), 0);
    EXPECT_TRUE (view.repaintPending) << "only a fully read waveform ends a pending reload";
}

TEST_F (QBThumbnailComponentTest, AReversedSoundTurnsItsWaveformRoundAndKeepsItsMarkers)
{
    readWaveform (*sound);
    sound->loopCrossfade = 0.0f;
    // The waveform's middle is at 17 + 233 = 250. Both areas stay 30 pixels away from it and cover
    // 14400 pixels each, so the same limits apply to either side.
    const juce::Rectangle<int> firstHalf (40, 60, 180, 80), secondHalf (280, 60, 180, 80);

    // Allows 6 per channel, so ink that is slightly tinted by something drawn over or under it
    // still counts.
    const auto inked = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += near (image.getPixelAt (x, y), ink, 6) ? 1 : 0;

        return count;
    };

    const auto forwards = paintView();
    EXPECT_GT (inked (forwards, firstHalf), 5000) << "the loud half on the left";
    EXPECT_LT (inked (forwards, secondHalf), 400);

    sound->reverse = true;
    const auto backwards = paintView();
    EXPECT_LT (inked (backwards, firstHalf), 400);
    EXPECT_GT (inked (backwards, secondHalf), 5000);

    // The markers stay where start and end put them.
    for (int y : { 30, 100, 170 })
        EXPECT_EQ (pixel (forwards, 19, y), pixel (backwards, 19, y)) << y;
}

TEST_F (QBThumbnailComponentTest, CursorsTakeTheEnvelopeAsAlphaAndTheLoopShadesByItsState)
{
    // The loop covers x 296 to 436, so the probe at 400 lies inside it and the cursor at 156
    // outside. No waveform is read here, which leaves plain background behind both.
    sound->setLoopStart (0.6f);
    sound->setLoopEnd (0.9f);
    // Any voice would do: the view has to find the cursor by the sound it points to.
    auto& cursor = voice (3).cursor;
    cursor.sound = sound;
    cursor.level = 0.5f;
    cursor.position = 0.3f;

    // Cursor at 17 + int (0.3 x 466) = 156, in white at alpha 128; the loop outside it.
    auto image = paintView();
    EXPECT_TRUE (near (pixel (image, 156, 100), blended (viewBackground, juce::Colours::white, 128))) << pixel (image, 156, 100).toDisplayString (true);
    EXPECT_EQ (pixel (image, 158, 100), viewBackground);
    // With the loop off the red channel is about 37, with it on about 54, far enough apart for a
    // tolerance of 2.
    EXPECT_TRUE (near (pixel (image, 400, 100), blended (viewBackground, ink, 13))) << "loop off";

    sound->loop = true;
    image = paintView();
    EXPECT_TRUE (near (pixel (image, 400, 100), blended (viewBackground, ink, 38))) << "loop on";

    // The crossfade's other head shows in blue only while the loop crossfades and it lies in the loop.
    sound->loopCrossfade = 0.1f;
    cursor.partner = 0.7f;
    image = paintView();
    // 326 + 17 = 343, inside the loop. Background and ink have only 7 and 22 more blue than red,
    // so a surplus above 40 has to come from the partner cursor.
    const auto partnerX = 17 + (int) (0.7 * 466);
    EXPECT_GT (pixel (image, partnerX, 100).getBlue(), pixel (image, partnerX, 100).getRed() + 40);

    // A voice that plays another sound, or none, draws nothing.
    cursor.sound = nullptr;
    image = paintView();
    EXPECT_EQ (pixel (image, 156, 100), viewBackground);
}

TEST_F (QBThumbnailComponentTest, DraggingAMarkerMovesItByTheFractionOfThePixelsAsOneUndoStep)
{
    // A waveform of 400 pixels: 10 pixels are 0.025 of the sample.
    setSize (430, 200);
    sound->setStartPosition (0.1f);
    paintView();
    ASSERT_EQ (view.getWaveformArea().getWidth(), 400);

    const auto steps = history().getWriteIndex();
    // The odd 0.4 shows that only whole pixels count: 10 / 400 gives 0.125, while 10.4 / 400 would
    // give 0.126 and miss the tolerance.
    drag (view.getStartMarkerArea().getCentre(), 10.4f);
    EXPECT_NEAR (sound->getStartPosition(), 0.125f, 1.0e-5f);
    EXPECT_EQ (history().getWriteIndex(), steps + 1);
    EXPECT_FALSE (history().isActionPending());

    // Beyond the waveform's left end asks for 0.
    paintView();
    // The marker is about 50 pixels into the waveform, so 200 to the left asks for a negative
    // position, which is held at 0.
    drag (view.getStartMarkerArea().getCentre(), -200.0f);
    EXPECT_EQ (sound->getStartPosition(), 0.0f);

    // The loop region moves both points by the same offset in one step.
    sound->setLoopStart (0.2f);
    sound->setLoopEnd (0.5f);
    paintView();
    const auto before = history().getWriteIndex();
    // 20 / 400 = 0.05 is added to both points, so the loop keeps its length of 0.3.
    drag (view.getLoopRegionArea().getCentre().toFloat(), 20.0f);
    EXPECT_NEAR (sound->getLoopStart(), 0.25f, 1.0e-5f);
    EXPECT_NEAR (sound->getLoopEnd(), 0.55f, 1.0e-5f);
    EXPECT_EQ (history().getWriteIndex(), before + 1);

    // A press beside every handle starts no step and moves nothing.
    drag ({ 200.0f, 5.0f }, 30.0f);
    EXPECT_EQ (history().getWriteIndex(), before + 1);
    EXPECT_NEAR (sound->getLoopStart(), 0.25f, 1.0e-5f);
}

TEST_F (QBThumbnailComponentTest, DoubleClicksResetTheMarkersAndTheLoop)
{
    sound->setStartPosition (0.2f);
    sound->setEndPosition (0.8f);
    sound->setLoopStart (0.3f);
    sound->setLoopEnd (0.4f);
    paintView();

    // The loop goes back to the sample's start and end, 0.2 and 0.8, and not to 0 and 1.
    doubleClick (view.getLoopRegionArea().getCentre().toFloat());
    EXPECT_NEAR (sound->getLoopStart(), 0.2f, 1.0e-6f);
    EXPECT_NEAR (sound->getLoopEnd(), 0.8f, 1.0e-6f);

    // The reset moved the loop, so the areas are laid out again before the next handle is looked
    // up.
    paintView();
    doubleClick (view.getEndMarkerArea().getCentre());
    EXPECT_EQ (sound->getEndPosition(), 1.0f);

    paintView();
    doubleClick (view.getStartMarkerArea().getCentre());
    EXPECT_EQ (sound->getStartPosition(), 0.0f);

    // Without a current sound nothing is pressed or changed.
    list().unSelectAllSounds();
    ASSERT_EQ (list().getSelectedSound(), nullptr);
    const auto steps = history().getWriteIndex();
    // With a sound selected, this drag would move the start by about 40 / 466 = 0.086.
    drag (view.getStartMarkerArea().getCentre(), 40.0f);
    EXPECT_EQ (sound->getStartPosition(), 0.0f);
    EXPECT_EQ (history().getWriteIndex(), steps);
}

TEST_F (QBThumbnailComponentTest, TheTimerRepaintsOnlyTheMarkerBandWhileACursorMovesOrAReloadIsPending)
{
    paintView();
    std::vector<juce::Rectangle<int>> repaints;
    view.setCachedComponentImage (new RepaintRecorder (repaints));
    // Installing a cached image makes JUCE repaint the component, and that entry must not count as
    // one of the timer's.
    repaints.clear();
    const auto band = view.getMarkerBand();

    view.timerCallback();
    EXPECT_TRUE (repaints.empty()) << "nothing moves";

    auto& cursor = voice (0).cursor;
    cursor.sound = sound;
    cursor.level = 1.0f;
    cursor.position = 0.2f;
    view.timerCallback();
    ASSERT_EQ (repaints.size(), 1u);
    EXPECT_EQ (repaints[0], band);
    EXPECT_TRUE (view.cursorsShown);

    // The total of three is one repaint for the cursor's appearance, one for this move and one to
    // clear it after it stopped. The last tick adds none, although the cursor still points to the
    // sound.
    cursor.position = 0.21f;
    view.timerCallback();
    view.timerCallback();   // stopped: one more repaint clears the cursors
    view.timerCallback();
    EXPECT_EQ (repaints.size(), 3u);
    EXPECT_FALSE (view.cursorsShown);

    // A pending reload repaints every tick until a fully read waveform is painted.
    view.repaintPending = true;
    view.timerCallback();
    view.timerCallback();
    EXPECT_EQ (repaints.size(), 5u);
    // The component owns the recorder and deletes it here. It has to go before the local vector
    // does, since the view outlives this function and the recorder writes into that vector.
    view.setCachedComponentImage (nullptr);
    readWaveform (*sound);
    paintView();
    EXPECT_FALSE (view.repaintPending);

    for (const auto& area : repaints)
        EXPECT_EQ (area, band);
}
} // namespace
