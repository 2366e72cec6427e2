/*
 * Draws a slider as a short thumb on an inset track and tells JUCE where along that track its
 * values lie. The layout and the drawing take their geometry from the same two helpers, the track
 * bounds and the thumb width, so the position JUCE passes to the paint is the thumb's centre. A
 * paint goes from the back to the front: background, texts and modulation dot first, then, clipped
 * to the track, the fill or band and the thumb on top. The value text goes through the inherited
 * unit and text fields, which every slider drawn with this look overwrites in turn.
 */
#include "editor/layers/QBHorizontalWithCentredThumbSliderLAF.h"

#include "editor/layers/QBSlider.h"

namespace
{
    constexpr double panTextScale = 50.0;      // a pan of 1 reads R50
}

juce::String QBHorizontalWithCentredThumbSliderLAF::getPanText (double value)
{
    // A value of 0.5 gives 25 and reads R25, and -0.5 reads L25. The rounded steps are tested
    // before the sign, so 0.004, which gives 0.2, reads C and not R0.
    const auto steps = juce::roundToInt (value * panTextScale);

    if (steps == 0)
        return "C";

    return (value > 0.0 ? "R" : "L") + juce::String (std::abs (steps));
}

juce::Rectangle<float> QBHorizontalWithCentredThumbSliderLAF::getTrackBounds (float width, float height) const
{
    // At 200 by 100 with the default insets, x is 5 and y is 47.3, which leaves a track 190 wide
    // and 5.4 high. Insets of more than half a side give a size of zero, not a negative one.
    const auto x = width * trackInsetXPercent / 100.0f;
    const auto y = height * trackInsetYPercent / 100.0f;
    return { x, y, juce::jmax (width - 2.0f * x, 0.0f), juce::jmax (height - 2.0f * y, 0.0f) };
}

float QBHorizontalWithCentredThumbSliderLAF::getThumbWidth (float width) const
{
    return juce::jmax (width * thumbWidthPercent / 100.0f, 0.0f);
}

juce::Slider::SliderLayout QBHorizontalWithCentredThumbSliderLAF::getSliderLayout (juce::Slider& slider)
{
    const auto width = (float) slider.getWidth();
    const auto track = getTrackBounds (width, (float) slider.getHeight());
    const auto halfThumb = getThumbWidth (width) / 2.0f;
    // At a width of 200 the track runs from 5 to 195 and the thumb is 10 wide, so the values run
    // from 10 to 190. The ends are rounded because the layout takes whole pixels.
    const auto left = juce::roundToInt (track.getX() + halfThumb), right = juce::roundToInt (track.getRight() - halfThumb);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { left, 0, juce::jmax (0, right - left), slider.getHeight() };
    return layout;
}

juce::String QBHorizontalWithCentredThumbSliderLAF::makeCentredValueText (juce::Slider& slider)
{
    readUnitType (slider);
    const auto value = slider.getValue();

    // The pan text wins over any unit. The dereference relies on getUnitText having a text for
    // these three units; a slider with another unit shows its plain number.
    if (showPanText)
        valueText = getPanText (value);
    else if (lastUnitType == percentUnit || lastUnitType == decibelsUnit || lastUnitType == wholeHertzUnit)
        valueText = *getUnitText (lastUnitType, value, slider.getMinimum(), slider.getMaximum());
    else
        valueText = juce::String (value);

    return valueText;
}

void QBHorizontalWithCentredThumbSliderLAF::drawCentreFill (juce::Graphics& g, juce::Rectangle<float> track, float sliderPos) const
{
    const auto centre = track.getCentreX();

    if (sliderPos == centre)
        return;

    g.setColour (juce::Colour (centreFillColour));
    // Works to either side: with the centre at 100, a position of 145 fills 100 to 145 and one of
    // 55 fills 55 to 100. The end at the value lies under the thumb, which is drawn later.
    g.fillRoundedRectangle (juce::jmin (centre, sliderPos), track.getY(), std::abs (sliderPos - centre), track.getHeight(),
                            track.getHeight() / 2.0f);
}

void QBHorizontalWithCentredThumbSliderLAF::drawThumb (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<float> track,
                                                       float sliderPos) const
{
    const auto thumbWidth = getThumbWidth ((float) slider.getWidth());
    const auto value = slider.getValue();

    // Flush with the track's ends at the range's ends, centred on the value between them.
    auto left = sliderPos - thumbWidth / 2.0f;

    // The layout's rounding can leave the thumb a fraction of a pixel off at the ends, so the
    // exact ends are placed from the track itself.
    if (value == slider.getMinimum())
        left = track.getX();
    else if (value == slider.getMaximum())
        left = track.getRight() - thumbWidth;

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (left, track.getY(), thumbWidth, track.getHeight(), track.getHeight() / 2.0f);
}

void QBHorizontalWithCentredThumbSliderLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos, float,
                                                              float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto width = (float) slider.getWidth(), height = (float) slider.getHeight();
    const auto track = getTrackBounds (width, height);

    fillBackgroundWhenOpaque (g, slider);

    if (showText)
        drawTitleAndValue (g, slider.getTitle(), makeCentredValueText (slider), width, height, track);

    // Drawn before the clip below, which would cut off what lies above the track.
    drawModulationDot (slider, track, g);

    // A band of |amount| track widths centred on the thumb.
    std::optional<juce::Rectangle<float>> band;

    if (const auto* amount = slider.getProperties().getVarPointer (QBSlider::modulationAmountProperty))
    {
        // The sign is dropped: an amount of -0.25 on a track 190 wide gives a band of 47.5. A band
        // that reaches past the track is cut by the clip.
        const auto bandWidth = std::abs ((float) (double) *amount) * track.getWidth();
        band = juce::Rectangle<float> (sliderPos - bandWidth / 2.0f, track.getY(), bandWidth, track.getHeight());
    }

    const juce::Graphics::ScopedSaveState saved (g);
    clipToTrack (g, track);
    g.setColour (trackBackgroundColour);
    g.fillRoundedRectangle (track, track.getHeight() / 2.0f);

    // The centre fill takes precedence, so a slider with both shows no band.
    if (fillFromCentre)
    {
        drawCentreFill (g, track, sliderPos);
    }
    else if (band)
    {
        g.setColour (juce::Colour (centreFillColour));
        g.fillRoundedRectangle (*band, track.getHeight() / 2.0f);
    }

    drawThumb (g, slider, track, sliderPos);
}
