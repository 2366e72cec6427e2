/*
 * Paints a linear slider as a thin rounded track with its title and value as text and an optional
 * modulation dot. Geometry is given in percent of the control's size, and both the layout given to
 * the framework and the painting start from `getTrackBounds`, so the slider position and the drawn
 * fill share one scale. Unit, effect type and modulation are read from the slider's property set.
 * The last unit and value text are kept between calls and serve as the fallback when a slider
 * supplies none.
 */
#include "editor/layers/QBHorizontalSliderLAF.h"

#include "core/QBNoteLength.h"
#include "editor/framework/QBFonts.h"
#include "editor/layers/QBSlider.h"

namespace
{
    constexpr float textKerning = 0.1f;
    constexpr float trackSideInsetPercent = 1.0f;          // of the width, left and right of the track
    constexpr float titleWidthPercent = 75.0f, valueWidthPercent = 25.0f;
    constexpr float minimumFillInTrackHeights = 2.5f;      // keeps the fill's rounded end whole
    constexpr double silentDecibels = -100.0;
}

//==============================================================================
juce::Rectangle<float> QBHorizontalSliderLAF::getTrackBounds (float width, float height) const
{
    // A control of 200 by 40 with a vertical inset of 45.56 percent gets a track at x 2, y 18.2,
    // which is 196 wide and about 3.6 high. Insets above 50 percent would turn the size negative,
    // so it stops at 0.
    const auto x = width * trackSideInsetPercent / 100.0f;
    const auto y = height * trackInsetYPercent / 100.0f;
    return { x, y, juce::jmax (width - 2.0f * x, 0.0f), juce::jmax (height - 2.0f * y, 0.0f) };
}

juce::Slider::SliderLayout QBHorizontalSliderLAF::getSliderLayout (juce::Slider& slider)
{
    const auto track = getTrackBounds ((float) slider.getWidth(), (float) slider.getHeight());
    // Both edges are rounded and the width taken from their difference, so the right edge cannot
    // be off by a second rounding.
    const auto left = juce::roundToInt (track.getX()), right = juce::roundToInt (track.getRight());

    juce::Slider::SliderLayout layout;
    // The text box bounds stay empty because the value is painted by `drawTitleAndValue`.
    layout.sliderBounds = { left, 0, juce::jmax (0, right - left), slider.getHeight() };
    return layout;
}

juce::Font QBHorizontalSliderLAF::getTextFont (float height) const
{
    return QBFonts::getMediumFont (height * titleFontHeightPercent / 100.0f, textKerning);
}

//==============================================================================
std::optional<juce::String> QBHorizontalSliderLAF::getUnitText (int unitType, double value, double minimum, double maximum)
{
    switch (unitType)
    {
        // Reads the place within the range, not the value itself: 70 in a range of 20 to 220 gives
        // "25%".
        case percentUnit:
        {
            // A range of no width has no place in it: such a slider reads its start.
            const auto span = juce::jmax (maximum, minimum) - minimum;
            return juce::String (span > 0.0 ? juce::roundToInt ((value - minimum) * 100.0 / span) : 0) + "%";
        }

        case millisecondsUnit:
            return juce::String (juce::roundToInt (value)) + "ms";

        case decibelsUnit:
            // The value is a linear gain: 1.0 reads "0.0db", 0.5 reads "-6.0db", and 0, which has
            // no logarithm, reads "-100.0db".
            return juce::String (juce::Decibels::gainToDecibels (value, silentDecibels), 1) + "db";

        case wholeHertzUnit:
            // Truncates where the other whole-number units round, so 999.9 reads "999hz".
            return juce::String ((juce::int64) value) + "hz";

        case hertzUnit:
            // Decimals drop as the rate rises: 0.25 reads "0.25hz", 2.5 reads "2.5hz" and 440.7
            // reads "440hz".
            if (value < 1.0)
                return juce::String (value, 2) + "hz";

            if (value < 10.0)
                return juce::String (value, 1) + "hz";

            return juce::String ((juce::int64) value) + "hz";

        case integerUnit:
            return juce::String (juce::roundToInt (value));

        case noteDivisionUnit:
            // Limited before the cast, since a negative number turned into `size_t` would be a
            // huge index.
            return juce::String (QBNoteLengths::names[(size_t) juce::jlimit (0, QBNoteLengths::largest, juce::roundToInt (value))]);

        case ratioUnit:
            return juce::String (juce::roundToInt (value)) + ":1";

        default:
            return std::nullopt;
    }
}

void QBHorizontalSliderLAF::readUnitType (const juce::Slider& slider)
{
    // A slider without the property leaves the unit as the last one read, which may come from
    // another slider drawn with the same object.
    if (const auto* unit = slider.getProperties().getVarPointer (QBSlider::unitTypeProperty))
        lastUnitType = (int) *unit;
}

juce::String QBHorizontalSliderLAF::makeValueText (juce::Slider& slider)
{
    readUnitType (slider);

    const auto value = slider.getValue();
    // Built the same way as in `getUnitText`, so a reversed range counts as one of no width at its
    // minimum.
    const auto maximum = juce::jmax (slider.getMaximum(), slider.getMinimum());

    // A unit with no text of its own keeps the text drawn last.
    if (const auto text = getUnitText (lastUnitType, value, slider.getMinimum(), slider.getMaximum()))
        valueText = *text;

    // Runs after the unit text so that it can replace it. The comparison is exact: one interval
    // below the maximum still shows the number.
    if (const auto* effect = slider.getProperties().getVarPointer (QBSlider::effectTypeProperty);
        effect != nullptr && (int) *effect == QBSlider::offAtMaximumEffectType && value == maximum)
        valueText = "OFF";

    return valueText;
}

//==============================================================================
void QBHorizontalSliderLAF::fillBackgroundWhenOpaque (juce::Graphics& g, juce::Slider& slider)
{
    // An opaque slider has to cover all its pixels; any other lets its parent show through.
    if (slider.isOpaque())
        g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
}

void QBHorizontalSliderLAF::clipToTrack (juce::Graphics& g, juce::Rectangle<float> track)
{
    juce::Path shape;
    shape.addRoundedRectangle (track, track.getHeight() / 2.0f);
    // The clip stays on the graphics context after the return, so the caller saves the state first
    // and restores it afterwards.
    g.reduceClipRegion (shape);
}

void QBHorizontalSliderLAF::drawTitleAndValue (juce::Graphics& g, const juce::String& title, const juce::String& value,
                                               float width, float height, juce::Rectangle<float> track) const
{
    const auto top = height * textTopPercent / 100.0f;
    // The value's box is measured back from the track's right end, so the right-aligned text
    // finishes flush with the track. At width 200 it runs from 148 to 198.
    const auto valueWidth = juce::jmax (width * valueWidthPercent / 100.0f, 0.0f);

    g.setColour (textColour);
    g.setFont (getTextFont (height));
    g.drawText (title, juce::Rectangle<float> (track.getX(), top, juce::jmax (width * titleWidthPercent / 100.0f, 0.0f), height),
                juce::Justification::topLeft, true);
    g.drawText (value, juce::Rectangle<float> (track.getRight() - valueWidth, top, valueWidth, height),
                juce::Justification::topRight, true);
}

void QBHorizontalSliderLAF::drawModulationDot (juce::Slider& slider, juce::Rectangle<float> track, juce::Graphics& g)
{
    // Height and properties are all the dot needs from the slider, so the work is done in the
    // overload that takes just those.
    drawModulationDot (slider.getProperties(), (float) slider.getHeight(), track, g);
}

void QBHorizontalSliderLAF::drawModulationDot (const juce::NamedValueSet& properties, float height,
                                               juce::Rectangle<float> track, juce::Graphics& g) const
{
    // A missing property counts as permission; only an explicit false hides the dot.
    if (const auto* canDraw = properties.getVarPointer (QBSlider::canDrawModulationProperty); canDraw != nullptr && ! (bool) *canDraw)
        return;

    const auto* modulation = properties.getVarPointer (QBSlider::modulationValueProperty);

    if (modulation == nullptr)
        return;

    // The modulated place in percent of the track, from -1 at its left to +1 at its right.
    const auto place = juce::jlimit (0.0f, 100.0f, ((float) (double) *modulation + 1.0f) * 50.0f);
    const auto diameter = juce::jmax (track.getHeight(), 0.0f);

    // Measured from the control's left edge, not the track's.
    g.setColour (juce::Colours::white);
    // The place sets the ellipse's left edge, not its centre. A modulation of 0.5 is place 75,
    // which on a track 196 wide adds 147 pixels to the left offset.
    g.fillEllipse (track.getWidth() * modulationDotLeftPercent / 100.0f + place * track.getWidth() / 100.0f,
                   height * modulationDotTopPercent / 100.0f, diameter, diameter);
}

void QBHorizontalSliderLAF::drawFilledTrack (juce::Graphics& g, juce::Rectangle<float> track, float fillEnd, juce::Colour fill) const
{
    const auto corner = track.getHeight() / 2.0f;
    const auto shortest = minimumFillInTrackHeights * track.getHeight();
    // `fillEnd` is an x position in the control, not a length. On a track 3.6 high starting at x
    // 2, anything below 9 is drawn as 9, which leaves a fill 7 wide even at the slider's minimum.
    const auto end = fillEnd < shortest ? shortest : juce::jmin (fillEnd, track.getRight());

    // Undoes the clip on leaving, so later drawing is not confined to the track.
    const juce::Graphics::ScopedSaveState saved (g);
    clipToTrack (g, track);

    g.setColour (trackBackgroundColour);
    g.fillRoundedRectangle (track, corner);

    g.setColour (fill);
    // The fill starts at the track's own left edge and has the same corners, so the two outlines
    // coincide there.
    g.fillRoundedRectangle (track.withWidth (juce::jmax (end - track.getX(), 0.0f)), corner);
}

//==============================================================================
void QBHorizontalSliderLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                              juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The rectangle passed in goes unused, because the title and value are placed by the size of
    // the whole control.
    const auto width = (float) slider.getWidth(), height = (float) slider.getHeight();
    const auto track = getTrackBounds (width, height);

    // Must come first, as it would paint over everything drawn before it.
    fillBackgroundWhenOpaque (g, slider);
    drawTitleAndValue (g, slider.getTitle(), makeValueText (slider), width, height, track);
    // Drawn before the track, so the track covers the dot wherever the two overlap.
    drawModulationDot (slider, track, g);
    // `sliderPos` already lies within the bounds that `getSliderLayout` returned, so it serves as
    // the fill's end without conversion.
    drawFilledTrack (g, track, sliderPos, slider.findColour (juce::Slider::thumbColourId));
}
