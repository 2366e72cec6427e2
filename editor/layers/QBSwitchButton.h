#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The animated on/off switch of the effect, master and XY pad pages: a pill track with a round
    thumb that sits at the track's right end while the switch is on. With a title (the button
    text) it shows the title on the left and the state text on the right; without one it shows
    `offText` on the left and `onText` on the right, the one in force in `textColour` and the
    other dimmed.

    Clicking toggles it. Owners write the public fields after construction, set the toggle state
    and then start the timer (`glideIntervalMs`) so that the thumb glides to its new end in
    `thumb.steps` ticks; the timer stops by itself once the thumb has arrived, and a resize puts
    the thumb at its end at once. Message thread only.
*/
class QBSwitchButton : public juce::Button,
                       public juce::Timer
{
public:
    QBSwitchButton();
    ~QBSwitchButton() override;

    /** The timer period the pages use: ten ticks make an 80 ms glide. */
    static constexpr int glideIntervalMs = 8;

    juce::String onText { "ON" };
    juce::String offText { "OFF" };
    juce::Colour onColour { 0xffffffff };       // the thumb while on
    juce::Colour offColour { 0xffffffff };      // the thumb while off
    juce::Colour textColour { 0xffffffff };
    juce::Colour dimTextColour { 0xff9395aa };
    float trackWidthPercent = 28.1f;            // of the width
    float rightTextXPercent = 36.98f;           // left edge of the right-aligned text box, % of the width
    float leftTextXPercent = 11.79f;            // left edge of the left-aligned text box, % of the width
    float textHeightPercent = 30.2f;            // of the height

    /** The thumb's glide: its left edge in pixels, where it is heading and the ticks left. */
    struct SwitchThumbAnimation
    {
        float current = 0.0f;
        float target = 0.0f;
        int stepsLeft = 0;
        float step = 0.0f;
        int steps = 10;
    };

    SwitchThumbAnimation thumb;

    /** The track: 55 % of the height high, `trackWidthPercent` of the width wide, centred. */
    juce::Rectangle<float> getTrackBounds() const;

    /** Where the thumb's left edge rests in the present toggle state. */
    float getRestingThumbX() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;
    void timerCallback() override;

private:
    void paintTexts (juce::Graphics& g, bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSwitchButton)
};
