#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The animated on/off switch of a layer strip (and of the arpeggiator page): a rounded track
    whose round thumb sits at the right end while the switch is on, the button's text (the layer
    number) on the left, "ON" on the right and the layer icon (or "OFF") at the far left.

    Clicking toggles it. Owners set the public fields, the text and the toggle state, then start
    the timer (10 ms) to let the thumb slide to its new end in `animationSteps` steps; the timer
    stops by itself once the thumb has arrived. A resize puts the thumb at its end at once.
    Message thread only.
*/
class QBLayerSwitchButton : public juce::Button,
                            public juce::Timer
{
public:
    QBLayerSwitchButton();
    ~QBLayerSwitchButton() override;

    static constexpr int animationIntervalMs = 10;

    juce::String onText { "ON" };
    juce::Colour trackColour { 0xff25252f };
    juce::Colour onThumbColour { 0xffff6370 };
    juce::Colour offThumbColour { 0xff434153 };
    juce::Colour offTextColour { 0xff25252f };      // "ON" while off, "OFF" while on
    juce::Colour textColour { 0xffffffff };         // the text, "ON" while on, "OFF" while off
    bool showIcon = true;                           // the layer icon instead of "OFF"
    float fontHeightPercent = 25.246f;              // of the height
    float trackMarginPercent = 0.0f;                // grows the track on every side, % of the height
    float onTextLeftPercent = 53.5f;                // of the width

    juce::Rectangle<float> trackBounds;
    juce::Rectangle<float> thumbBounds;             // its x is replaced by thumbX when painting
    float thumbX = 0.0f;
    float thumbTargetX = 0.0f;
    int stepsLeft = 0;
    float stepSize = 0.0f;
    int animationSteps = 8;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;
    void timerCallback() override;

    /** Where the thumb rests in the toggle state the switch has now. */
    float getRestingThumbX() const;

private:
    void paintTexts (juce::Graphics& g, bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerSwitchButton)
};
