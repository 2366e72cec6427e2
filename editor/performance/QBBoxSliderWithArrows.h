#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBStepperSliderLAF.h"

/**
    A whole-number value box between a left and a right arrow, with an optional title at its
    left: the value is changed by dragging the box up and down, by typing into it, or one step at
    a time by the arrows, which stop at the slider's ends. With note names the value reads and is
    typed as a note ("C3" is 60, "C-2" is 0; outside 0 to 127 it reads empty) and the slider shows
    it; without them, and with a title, the box paints the number itself.

    The slider and the arrows are public: owners install the slider's callbacks, may change its
    range and its look's value-label settings, and set the proportions below (percentages of the
    box's width W or height H as their comments say) before the first layout. The look is
    declared first so that it outlives the slider. Message thread only.
*/
class QBBoxSliderWithArrows : public juce::Component,
                              private juce::Slider::Listener
{
public:
    explicit QBBoxSliderWithArrows (bool noteNames);
    ~QBBoxSliderWithArrows() override;

    bool drawBackground = false;
    juce::Colour backgroundColour { 0xff25252f };
    juce::Colour textColour { juce::Colours::white };     // the slider's own value text, at construction
    float cornerSizePercent = 13.6f;        // of H
    float leftArrowOffsetPercent = 0.0f;    // of W: the left arrow's x
    float rightArrowOffsetPercent = 100.0f; // of W: the right arrow ends its square here
    float fontHeightPercent = 27.0f;        // of H: the title and the painted value
    float sliderWidthPercent = 100.0f;      // of W
    float sliderOffsetPercent = 2.5f;       // of H: the slider's y
    float titleXPercent = 0.0f;             // of W
    juce::String title;
    const bool noteNames;

    static constexpr int initialMinimum = 1, initialMaximum = 32;

    QBStepperSliderLAF sliderLAF;
    juce::Slider slider;
    QBDrawableButton rightArrow, leftArrow;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The value's note name: "C3" for 60, "C-2" for 0, empty outside 0 to 127. */
    static juce::String getNoteName (double value);

    static constexpr juce::uint32 titleColour = 0xff9395aa;
    static constexpr juce::uint32 disabledColour = 0xff434153;

private:
    void step (int direction);
    void sliderValueChanged (juce::Slider*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBBoxSliderWithArrows)
};
