/*
 * Checks a slider and the two looks that draw it, partly through the texts the looks make and
 * partly by measuring pixels in a snapshot. The slider keeps its unit, index, effect type and
 * modulation in its component properties, and the looks read them from there when they draw. The
 * fixture therefore picks strong colours for the fill and the track and black for the texts, so
 * that a pixel's colour tells which part it belongs to. Positions assume a slider of 400 x 100; a
 * derived fixture swaps in the look with the centred thumb and a range of -1 to 1.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBHorizontalWithCentredThumbSliderLAF.h"
#include "editor/layers/QBSlider.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
using namespace WidgetTest;

// The fixture gives the first two to the slider and the looks; the band's colour is the look's own
// and is just compared with here.
const juce::Colour fillColour (0xff00ff00), trackColour (0xff0000ff), bandColour (0xff26272f);

// Accepts slightly off-white but fully opaque pixels, so the blended edges of the dot do not
// count.
bool isWhite (juce::Colour c)   { return c.getAlpha() == 255 && c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }

/** The x just past the last pixel of `colour` on row y, scanning from the left; 0 when none. */
int endOfColour (const juce::Image& image, int y, juce::Colour colour)
{
    // Scans the whole row without stopping at a gap, so the result belongs to the last match.
    // Colours must match exactly, which leaves out blended edge pixels.
    int end = 0;

    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y) == colour)
            end = x + 1;

    return end;
}

//==============================================================================
class QBSliderTest : public ::testing::Test
{
protected:
    QBSliderTest()
    {
        // White text would be taken for the dot: the texts are drawn in black.
        look.textColour = centredLook.textColour = juce::Colours::black;
        // Both looks get the same colours, so the helpers work whichever of them the slider uses.
        look.trackBackgroundColour = centredLook.trackBackgroundColour = trackColour;
        slider.setColour (juce::Slider::thumbColourId, fillColour);
        slider.setRange (0.0, 1.0);
        slider.setLookAndFeel (&look);
        page.show (slider, { 0, 0, 400, 100 });
    }

    // Clears whichever look is set, including the one the derived fixture puts in place.
    ~QBSliderTest() override    { slider.setLookAndFeel (nullptr); }

    /** The value text the look draws for the slider, after setting its unit and value. */
    juce::String textFor (std::optional<int> unitType, double minimum, double maximum, double value)
    {
        // Without this, a slider meant to have no unit would keep the one from the call before.
        slider.getProperties().remove (QBSlider::unitTypeProperty);

        if (unitType)
            slider.setUnitType (*unitType);

        // The range has to come before the value, as the slider limits a value to its range: 250
        // set while the range is still 0 to 1 would end up as 1.
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        return look.makeValueText (slider);
    }

    // The bounds of the white pixels in a fresh snapshot. They can be taken for the dot because
    // the texts are black; the result is empty when no dot is drawn.
    juce::Rectangle<int> dotArea()  { return boundsOf (snapshot (slider), isWhite); }

    // Declared first, so JUCE is started before the looks, the page and the slider are built and
    // shut down after they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    QBHorizontalSliderLAF look;
    QBHorizontalWithCentredThumbSliderLAF centredLook;
    Page page { lookAndFeel, 400, 100 };
    // Title, index and style: `true` gives the plain horizontal slider and `false`, as in the
    // first test, a bar. Being declared last, it goes before the looks and the page.
    QBSlider slider { "DEPTH", 2, true };
};

TEST_F (QBSliderTest, ConstructionSetsTheStyleTitleIndexAndCursor)
{
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (slider.getTitle(), "DEPTH");
    EXPECT_EQ ((int) slider.getProperties()[QBSlider::indexProperty], 2);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (slider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (slider.ignoreRightButton);

    QBSlider bar ("", -1, false);
    EXPECT_EQ (bar.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_FALSE (bar.getProperties().contains (QBSlider::indexProperty)) << "a negative index is not stored";
    // The setter must refuse a negative index just as the constructor does.
    bar.setIndex (-3);
    EXPECT_FALSE (bar.getProperties().contains (QBSlider::indexProperty));
}

TEST_F (QBSliderTest, TheValueTextFollowsTheUnitType)
{
    // The unit is optional like the parameter of `textFor`, but the failure message below reads it
    // directly, so each row here needs one.
    struct Case { std::optional<int> unit; double minimum, maximum, value; const char* text; };

    // Unit 0 is the share of the range, so 0 between -1 and 1 is 50%. Unit 1 rounds (249.6 gives
    // 250), while unit 3 cuts off (439.9 gives 439). Unit 2 turns a gain into decibels: 20 x log10
    // (0.5) is about -6.0, and 1e-7 would be -140 but is held at -100. Unit 7 picks a note length
    // by number and holds it within the list: -2 reads like 0 and 25 like 20.
    const Case cases[] {
        { 0, 0.0, 1.0, 0.85, "85%" },
        { 0, -1.0, 1.0, 0.0, "50%" },
        { 1, 0.0, 2000.0, 250.0, "250ms" },
        { 1, 0.0, 2000.0, 249.6, "250ms" },
        { 2, 0.0, 1.0, 0.0, "-100.0db" },
        { 2, 0.0, 1.0, 0.5, "-6.0db" },
        { 2, 0.0, 1.0, 1.0, "0.0db" },
        { 2, 0.0, 1.0, 1e-7, "-100.0db" },
        { 3, 0.0, 20000.0, 439.9, "439hz" },
        { 4, 0.0, 20.0, 0.25, "0.25hz" },
        { 4, 0.0, 20.0, 5.5, "5.5hz" },
        { 4, 0.0, 20.0, 12.7, "12hz" },
        { 5, 0.0, 100.0, 42.4, "42" },
        { 7, 0.0, 20.0, 13.0, "1/16" },
        { 7, 0.0, 30.0, 25.0, "1/64T" },
        { 7, -5.0, 20.0, -2.0, "1/1D" },
        { 7, 0.0, 20.0, 0.0, "1/1D" },
        { 7, 0.0, 20.0, 20.0, "1/64T" },
        { 8, 1.0, 20.0, 2.0, "2:1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.unit, c.minimum, c.maximum, c.value), c.text) << "unit " << *c.unit << " at " << c.value;
}

TEST_F (QBSliderTest, ASliderWithoutAUnitIsDrawnWithTheUnitReadLast)
{
    // The unit read last is kept in the look, not in the slider, so it carries over to whatever
    // the look draws next. This check has to come first, before a unit has been read.
    EXPECT_EQ (look.lastUnitType, 0);
    EXPECT_EQ (textFor (std::nullopt, 0.0, 1.0, 0.25), "25%") << "percent before any unit was read";

    textFor (1, 0.0, 1000.0, 300.0);
    // The slider has no unit of its own here, so 40 is written in the milliseconds of the call
    // before.
    EXPECT_EQ (textFor (std::nullopt, 0.0, 1000.0, 40.0), "40ms");

    textFor (3, 0.0, 1000.0, 12.0);
    // The 12 comes from the call before; the value 3 set here does not show up in the text at all.
    EXPECT_EQ (textFor (6, 0.0, 10.0, 3.0), "12hz") << "a unit with no text keeps the text drawn last";
}

TEST_F (QBSliderTest, TheLoFiSliderReadsOffAtItsMaximumOnly)
{
    // Takes no argument and stores the type 8. `textFor` removes just the unit, so the type stays
    // set for the texts below.
    slider.setEffectType();
    EXPECT_EQ ((int) slider.getProperties()[QBSlider::effectTypeProperty], 8);

    // Below the maximum the plain number is shown, even at 15, one step short of it.
    for (double value : { 1.0, 4.0, 15.0 })
        EXPECT_EQ (textFor (5, 1.0, 16.0, value), juce::String (juce::roundToInt (value)));

    EXPECT_EQ (textFor (5, 1.0, 16.0, 16.0), "OFF");
}

TEST_F (QBSliderTest, ThePanTextIsCentredWithinAHalfStep)
{
    // The text is the value times 50, rounded: -0.5 gives L25 and 0.02 gives R1, while 0.004 is
    // 0.2 of a step and rounds to 0, the centre.
    const std::pair<double, const char*> cases[] { { 0.004, "C" }, { -0.004, "C" }, { 0.0, "C" }, { -0.5, "L25" },
                                                   { 1.0, "R50" }, { -1.0, "L50" }, { 0.02, "R1" } };

    for (auto [value, text] : cases)
        EXPECT_EQ (QBHorizontalWithCentredThumbSliderLAF::getPanText (value), text) << value;

    slider.setRange (-1.0, 1.0);
    slider.setValue (-0.5, juce::dontSendNotification);
    // The pan text is what this look shows unless it is told otherwise.
    EXPECT_EQ (centredLook.makeCentredValueText (slider), "L25");

    // Without the pan text: percent, decibels and whole hertz as the other look; the rest plain.
    centredLook.showPanText = false;
    slider.setUnitType (0);
    // The value is still -0.5 in a range of -1 to 1, a quarter of the way along.
    EXPECT_EQ (centredLook.makeCentredValueText (slider), "25%");
    slider.setUnitType (2);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.0, juce::dontSendNotification);
    EXPECT_EQ (centredLook.makeCentredValueText (slider), "-100.0db");
    slider.setUnitType (5);
    slider.setRange (0.0, 10.0);
    slider.setValue (7.0, juce::dontSendNotification);
    EXPECT_EQ (centredLook.makeCentredValueText (slider), "7");
}

TEST_F (QBSliderTest, TheDotShowsWhereTheModulationDrivesTheValue)
{
    // The track: (4, 47.3, 392, 5.4); the dot is a track height wide, 12.7 % from the top.
    EXPECT_TRUE (dotArea().isEmpty()) << "no modulation value, no dot";

    // Each pair is a modulation value and the dot's left edge, (value + 1) / 2 x 392: 0.5 gives
    // 0.75 x 392 = 294. The centre lies 2.7 further right, half of the dot's 5.4.
    const std::pair<float, float> cases[] { { -1.0f, 0.0f }, { 0.0f, 196.0f }, { 1.0f, 392.0f }, { 0.5f, 294.0f } };

    for (auto [value, left] : cases)
    {
        slider.setModulationValue (value);
        const auto dot = dotArea();
        ASSERT_FALSE (dot.isEmpty()) << value;
        EXPECT_NEAR (dot.toFloat().getCentreX(), left + 2.7f, 1.0f) << value;
        EXPECT_NEAR (dot.toFloat().getCentreY(), 12.7f + 2.7f, 1.0f) << value;
    }

    // Written directly beyond the range, the dot stops at the ends.
    slider.getProperties().set (QBSlider::modulationValueProperty, 3.0);
    // Writing the property goes past the setter and its limit, so the look has to limit the value
    // itself: 3 is drawn like 1.
    EXPECT_NEAR (dotArea().toFloat().getCentreX(), 392.0f + 2.7f, 1.0f);
    slider.getProperties().set (QBSlider::modulationValueProperty, -3.0);
    EXPECT_NEAR (dotArea().toFloat().getCentreX(), 2.7f, 1.0f);

    // The value is still -3, so the dot starts from the left end: 10 % of 392 adds 39.2.
    look.modulationDotLeftPercent = 10.0f;
    EXPECT_NEAR (dotArea().toFloat().getCentreX(), 39.2f + 2.7f, 1.0f) << "offset by a share of the track's width";

    // The test had not written this flag before, and the dot was drawn all the same. A 0 hides it
    // without touching the modulation value, so a 1 brings it back.
    slider.setCanDrawModulation (0.0f);
    EXPECT_TRUE (dotArea().isEmpty());
    slider.setCanDrawModulation (1.0f);
    EXPECT_FALSE (dotArea().isEmpty());

    // An owner may also write the flag as a bool.
    slider.getProperties().set (QBSlider::canDrawModulationProperty, false);
    EXPECT_TRUE (dotArea().isEmpty());
    slider.getProperties().set (QBSlider::canDrawModulationProperty, true);
    EXPECT_FALSE (dotArea().isEmpty());
}

TEST_F (QBSliderTest, TheSettersClampAndRepaintOnlyOnChange)
{
    std::vector<juce::Rectangle<int>> areas;
    // The slider owns the recorder, which writes to the local `areas`. The list is cleared next,
    // so a repaint caused by putting the recorder in place is not counted.
    slider.setCachedComponentImage (new RepaintRecorder (areas));
    areas.clear();

    slider.setModulationValue (2.5f);
    EXPECT_DOUBLE_EQ ((double) slider.getProperties()[QBSlider::modulationValueProperty], 1.0);
    EXPECT_EQ (areas.size(), 1u);
    slider.setModulationValue (1.0f);
    // 7 is limited to 1 before it is compared, so it equals the stored value and causes no
    // repaint.
    slider.setModulationValue (7.0f);
    EXPECT_EQ (areas.size(), 1u) << "the stored value did not change";

    slider.setCanDrawModulation (1.0f);
    slider.setCanDrawModulation (1.0f);
    slider.setModulationAmount (-0.2f);
    slider.setModulationAmount (-0.2f);
    // One repaint for the modulation value, one for the flag and one for the amount; the repeated
    // calls add none.
    EXPECT_EQ (areas.size(), 3u);

    slider.setUnitType (2);
    slider.setIndex (4);
    slider.setEffectType();
    EXPECT_EQ (areas.size(), 3u) << "the unit, the index and the effect type repaint nothing";

    // Removes the recorder before the vector it refers to goes out of scope.
    slider.setCachedComponentImage (nullptr);
}

TEST_F (QBSliderTest, TheFillNeverEndsShortOfItsRoundEndAndReachesTheTrackEnd)
{
    look.trackInsetYPercent = 40.0f;        // a track 20 high: (4, 40, 392, 20)
    // The bounds did not change, so JUCE will not call this itself. The slider fetches its layout
    // from the look here, and without the call the press below would be measured against the old
    // one.
    slider.resized();

    // Row 50 is the middle of the track, which spans 40 to 60, so the fill's round end is measured
    // where it reaches furthest.
    const auto fillEnd = [this] (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        return endOfColour (snapshot (slider), 50, fillColour);
    };

    // 2.5 x 20 = 50, although the value 0 itself lies at x 4.
    EXPECT_NEAR (fillEnd (0.0), 50, 1) << "2.5 track heights from the slider's left edge";
    // Half of the track: 4 + 392 / 2 = 200.
    EXPECT_NEAR (fillEnd (0.5), 200, 1);
    EXPECT_NEAR (fillEnd (1.0), 396, 1) << "the track's right end";
    EXPECT_EQ (pixel (snapshot (slider), 397, 50).getAlpha(), 0) << "nothing right of the track";

    // A press on the track sets the value under it.
    const juce::Point<float> at (102.0f, 50.0f);
    // The track starts at 4 and is 392 wide, so x 102 is (102 - 4) / 392 = 0.25 of the way.
    slider.mouseDown (mouseEvent (slider, at, leftButton, at));
    slider.mouseUp (mouseEvent (slider, at, leftButton, at));
    EXPECT_NEAR (slider.getValue(), 0.25, 0.01);
}

TEST_F (QBSliderTest, RightButtonDragsNeverMoveTheValue)
{
    slider.setValue (0.5, juce::dontSendNotification);
    const juce::Point<float> from (200.0f, 50.0f), to (20.0f, 50.0f);

    slider.mouseDown (mouseEvent (slider, from, rightButton, from));
    slider.mouseDrag (mouseEvent (slider, to, rightButton, from, true));
    slider.mouseUp (mouseEvent (slider, to, rightButton, from, true));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

    // The same movement with the left button shows that the drag would have changed the value: x
    // 20 is (20 - 4) / 392, about 0.04.
    slider.mouseDown (mouseEvent (slider, from, leftButton, from));
    slider.mouseDrag (mouseEvent (slider, to, leftButton, from, true));
    slider.mouseUp (mouseEvent (slider, to, leftButton, from, true));
    EXPECT_LT (slider.getValue(), 0.1) << "the left button still drags";
}

//==============================================================================
class QBCentredThumbTest : public QBSliderTest
{
protected:
    QBCentredThumbTest()
    {
        // Replaces the look the base fixture set. The inset has to be changed before `resized`,
        // which takes the new track from the look.
        slider.setLookAndFeel (&centredLook);
        slider.setRange (-1.0, 1.0);
        centredLook.trackInsetYPercent = 40.0f;     // a track (10, 40, 380, 20); the thumb 20 wide
        slider.resized();
    }

    /** The thumb's left and right edge on the track's middle row. */
    std::pair<int, int> thumbAt (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        const auto image = snapshot (slider);
        // Cuts out two rows in the middle of the track. The strip starts at x 0, so the x
        // positions found in it are the slider's own; the right edge is the one just past the last
        // pixel.
        const auto thumb = boundsOf (image.getClippedImage ({ 0, 49, 400, 2 }), [] (juce::Colour c) { return c == fillColour; });
        return { thumb.getX(), thumb.getRight() };
    }
};

TEST_F (QBCentredThumbTest, TheThumbLiesFlushAtTheEndsAndCentredBetween)
{
    // The thumb's left edge moves over 380 - 20 = 360 pixels, so -1 puts it at 10, 0 at 190 and 1
    // at 370.
    const auto [minLeft, minRight] = thumbAt (-1.0);
    EXPECT_NEAR (minLeft, 10, 1) << "flush with the track's left end";
    EXPECT_NEAR (minRight, 30, 1);

    const auto [maxLeft, maxRight] = thumbAt (1.0);
    EXPECT_NEAR (maxRight, 390, 1) << "flush with the track's right end";
    EXPECT_NEAR (maxLeft, 370, 1);

    const auto [midLeft, midRight] = thumbAt (0.0);
    EXPECT_NEAR ((midLeft + midRight) / 2.0, 200.0, 1.0) << "centred on the track";

    // Nearly at an end, the thumb is nearly flush: no jump at the ends.
    const auto [nearLeft, nearRight] = thumbAt (-0.999);
    // A step of 0.001 from the end moves the thumb by 0.001 / 2 x 360 = 0.18 pixels, so it must
    // still be at 10.
    EXPECT_NEAR (nearLeft, 10, 1);
    juce::ignoreUnused (nearRight);
}

TEST_F (QBCentredThumbTest, TheBandIsTheAmountsMagnitudeAroundTheThumb)
{
    // What is not the empty track on the track's middle row (10 to 390), its soft edges included.
    const auto bandWidth = [this] (float amount)
    {
        slider.setModulationAmount (amount);
        // Counts whatever is not pure track colour in the 380 pixels, so the thumb and blended
        // edges are part of the width.
        return 380 - countColour (snapshot (slider), { 10, 50, 380, 1 }, trackColour);
    };

    slider.setValue (0.0, juce::dontSendNotification);
    // With an amount of 0 just the thumb is left, 20 pixels wide, which shows that the band adds
    // nothing of its own.
    const auto thumbOnly = bandWidth (0.0f);
    EXPECT_NEAR (thumbOnly, 20, 2) << "an amount of 0 draws an empty band";
    // 0.5 x 380 = 190, around the thumb in the middle. The thumb lies inside the band and adds
    // nothing to the width.
    EXPECT_NEAR (bandWidth (0.5f), 190, 3) << "half the track's width";
    EXPECT_EQ (bandWidth (-0.5f), bandWidth (0.5f)) << "a negative amount draws its magnitude";

    centredLook.fillFromCentre = true;
    // Puts the thumb at 10 + 0.75 x 360 = 280. So x 250 lies between the centre at 200 and the
    // thumb, and x 150 on the other side of the centre.
    slider.setValue (0.5, juce::dontSendNotification);
    const auto image = snapshot (slider);
    EXPECT_EQ (pixel (image, 250, 50), bandColour) << "filled from the centre to the thumb";
    EXPECT_EQ (pixel (image, 150, 50), trackColour) << "and not the other side, whatever the band";
}

TEST_F (QBCentredThumbTest, TextsAreDrawnOnlyWhenAskedAndTheDotAlways)
{
    slider.setModulationValue (0.0f);
    centredLook.textColour = juce::Colours::red;
    // Red is used for the texts alone here. The limit on green keeps the white dot out, whose red
    // is high as well.
    const auto redPixels = [this] { return boundsOf (snapshot (slider), [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; }); };

    // Both have to be there at first, or their absence after the switch would prove nothing.
    EXPECT_FALSE (redPixels().isEmpty());
    EXPECT_FALSE (dotArea().isEmpty());

    centredLook.showText = false;
    EXPECT_TRUE (redPixels().isEmpty());
    EXPECT_FALSE (dotArea().isEmpty()) << "the dot does not depend on the texts";
}
} // namespace
