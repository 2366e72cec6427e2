#pragma once

#include "editor/layers/QBHorizontalSliderLAF.h"

/**
    The look of the sliders whose value has a centre (pan, modulation amounts, offsets): a short
    pill-shaped thumb lying on the track instead of a fill from the left. It lies flush with the
    track's ends at the range's ends. Optionally the track is filled from its centre to the thumb,
    or a band of the slider's "modulationAmount" is drawn around the thumb.

    By default the value text is the pan text ("L50" .. "C" .. "R50"). Inherits the fields and
    the modulation dot of QBHorizontalSliderLAF. Message thread only.
*/
class QBHorizontalWithCentredThumbSliderLAF : public QBHorizontalSliderLAF
{
public:
    QBHorizontalWithCentredThumbSliderLAF() = default;

    /** The fill between the track's centre and the thumb, and the modulation band. */
    static constexpr juce::uint32 centreFillColour = 0xff26272f;

    bool showPanText = true;            // the value text is the pan text, not the unit text
    bool showText = true;               // the title and value text are drawn at all
    bool fillFromCentre = false;
    float trackInsetXPercent = 2.5f;    // of the width, left and right of the track
    float thumbWidthPercent = 5.0f;     // of the width

    /** "C" when the value x 50 rounds to 0, else "L" or "R" and the rounded magnitude. */
    static juce::String getPanText (double value);

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** The thumb's centre runs from half a thumb in from the track's left end to half a thumb in
        from its right end, so that a press on the thumb's place sets its value. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    juce::Rectangle<float> getTrackBounds (float width, float height) const override;

    /** The thumb's width in a control this wide. */
    float getThumbWidth (float width) const;

    /** The value text this look draws for the slider now (kept in `valueText`). */
    juce::String makeCentredValueText (juce::Slider& slider);

private:
    void drawCentreFill (juce::Graphics& g, juce::Rectangle<float> track, float sliderPos) const;
    void drawThumb (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<float> track, float sliderPos) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBHorizontalWithCentredThumbSliderLAF)
};
