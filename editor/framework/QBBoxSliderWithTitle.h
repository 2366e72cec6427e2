#pragma once

#include "editor/framework/QBStepperSliderLAF.h"

/**
    A title and a value box on one rounded plate: the box is a vertical bar slider whose value
    is its editable text, changed by dragging up and down from where the press started. It owns
    the box's look-and-feel, declared first so that it outlives the slider. Owners set the
    slider's range, value texts and callbacks; a right press on the box goes to this component's
    parent (the editor's context menu listens there). Message thread only.
*/
class QBBoxSliderWithTitle : public juce::Component
{
public:
    /** Whole values while dragging; right presses go to the parent and never change the value. */
    class QBBoxSlider : public juce::Slider
    {
    public:
        QBBoxSlider();
        ~QBBoxSlider() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        double snapValue (double attemptedValue, DragMode dragMode) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBBoxSlider)
    };

    explicit QBBoxSliderWithTitle (const juce::String& title);
    ~QBBoxSliderWithTitle() override;

    QBStepperSliderLAF sliderLAF;
    juce::Label titleLabel;
    QBBoxSlider slider;
    juce::Colour plateBackgroundColour { QBUI::themeBoxColour };
    juce::Colour plateColour { QBUI::themeDeepColour };
    float plateCornerPercent = 18.6f;       // % of the height
    float titleFontHeightPercent = 40.0f;   // % of the height

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Makes a slider a value box: a vertical bar whose text is the value, dragged up and down
        from where the press started, in this look, with a range of 0 to `maximum` in whole steps. */
    static void setUpValueBox (juce::Slider& slider, juce::LookAndFeel& look, double maximum);

    /** The titled box's layout, shared with the boxes that look the same: the title label from
        20.6262 % of the height in, over 55 % of the width, in SemiBold at this % of the height
        (set only when it changes); the value box half the width, 20.5 % of the height clear of
        the right edge. */
    static void layOutTitleAndBox (juce::Label& title, juce::Component& box, int width, int height,
                                   float titleFontHeightPercent);

    /** The plate behind a titled box: the background, then the rounded plate over the whole area. */
    static void paintPlate (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background,
                            juce::Colour plate, float cornerPercent);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBBoxSliderWithTitle)
};
