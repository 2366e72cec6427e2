#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    The look of the editor's parameter sliders (QBSlider) and of the titled bar slider
    (QBSliderComponent): a thin rounded track across the middle, filled from the left in the
    slider's thumb colour up to its value, the title at the top left, the value text in the
    slider's unit at the top right, and a small white dot where a modulation drives the value.

    The public fields tune the drawing; owners may change them after construction and they take
    effect at the next paint. Percentages are of the control's height unless their name says
    width. `lastUnitType` and `valueText` belong to this look, not to one slider: every paint
    overwrites them, and a slider with no "unitType" of its own is drawn with the unit read last.
    The look must outlive every slider drawn with it. Message thread only.
*/
class QBHorizontalSliderLAF : public juce::LookAndFeel_V4
{
public:
    QBHorizontalSliderLAF() = default;

    /** The units of the value text, as stored in a slider's "unitType". */
    enum UnitType
    {
        percentUnit = 0,
        millisecondsUnit = 1,
        decibelsUnit = 2,
        wholeHertzUnit = 3,
        hertzUnit = 4,
        integerUnit = 5,
        noteDivisionUnit = 7,
        ratioUnit = 8
    };

    float trackInsetYPercent = 47.3f;           // removed above and below the track
    float titleFontHeightPercent = 18.8f;       // the title and value text
    juce::Colour textColour { 0xffffffff };
    juce::Colour trackBackgroundColour { 0xff25252f };
    float textTopPercent = 16.14f;
    float modulationDotTopPercent = 12.7f;
    float modulationDotLeftPercent = 0.0f;      // extra offset of the dot, % of the track's width
    int lastUnitType = percentUnit;
    juce::String valueText;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** The slider's value runs along its track, so that the fill ends at the track's right end
        at the maximum and a press on the track sets the value under it. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    /** The white dot at the slider's "modulationValue", unless its "canDrawModulation" is false. */
    void drawModulationDot (juce::Slider& slider, juce::Rectangle<float> track, juce::Graphics& g);

    //==============================================================================
    // The pieces of the drawing, also used by controls that hold their slider inside them.

    /** The track of a control of this size. */
    virtual juce::Rectangle<float> getTrackBounds (float width, float height) const;

    /** The modulation dot of a control `height` high whose modulation lies in `properties`. */
    void drawModulationDot (const juce::NamedValueSet& properties, float height, juce::Rectangle<float> track,
                            juce::Graphics& g) const;

    /** The title at the top left and the value at the top right of a control of this size. */
    void drawTitleAndValue (juce::Graphics& g, const juce::String& title, const juce::String& value, float width,
                            float height, juce::Rectangle<float> track) const;

    /** The track, clipped to its rounded shape, filled in `fill` from its left end to `fillEnd`,
        which is held between 2.5 track heights from the control's left edge and the track's
        right end. */
    void drawFilledTrack (juce::Graphics& g, juce::Rectangle<float> track, float fillEnd, juce::Colour fill) const;

    /** The font of the title and the value text in a control `height` high. */
    juce::Font getTextFont (float height) const;

    //==============================================================================
    /** The value text of one unit, or nothing for a unit with no text of its own. */
    static std::optional<juce::String> getUnitText (int unitType, double value, double minimum, double maximum);

    /** The value text this look draws for the slider now; reads its "unitType" into
        `lastUnitType` and keeps the text in `valueText`. */
    juce::String makeValueText (juce::Slider& slider);

protected:
    /** Copies the slider's "unitType", when it has one, into `lastUnitType`. */
    void readUnitType (const juce::Slider& slider);

    static void fillBackgroundWhenOpaque (juce::Graphics& g, juce::Slider& slider);

    /** The track's rounded shape, as the clip region. */
    static void clipToTrack (juce::Graphics& g, juce::Rectangle<float> track);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBHorizontalSliderLAF)
};
