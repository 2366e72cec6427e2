#pragma once

#include "editor/framework/QBStepperSliderLAF.h"

#include <functional>

/**
    The value box of one loop point ("START LOOP", "END LOOP"): a title and a draggable number
    on one rounded plate. In fraction mode the number is the point in percent of the sample; in
    sync mode it is a whole count of beats, shown as bar and beat ("2.3") or "MAX" above
    `maxBeats`. The button's toggle state is the mode flag (on: sync): a click on the plate
    beside the number flips it and runs `onClick`, whose owner answers with `setSyncMode`. The
    owner sets the number's range, value and callbacks and `maxBeats`. Message thread only.
*/
class QBLoopPositionBoxSlider : public juce::TextButton
{
public:
    /** A bar slider whose text conversions the box chooses per mode. */
    class QBBoxSlider : public juce::Slider
    {
    public:
        QBBoxSlider();
        ~QBBoxSlider() override;

        std::function<double (const juce::String&)> valueFromText;
        std::function<juce::String (double)> textFromValue;

        double getValueFromText (const juce::String& text) override;
        juce::String getTextFromValue (double value) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBBoxSlider)
    };

    explicit QBLoopPositionBoxSlider (const juce::String& title);
    ~QBLoopPositionBoxSlider() override;

    /** Sets the mode flag without notification and shows the number in that mode's unit. */
    void setSyncMode (bool sync);
    bool isSyncMode() const noexcept    { return getToggleState(); }

    /** The bar-and-beat text of a beat count: "1.1" for 0, "2.2" for 5, "MAX" above `maxBeats`. */
    static juce::String beatText (double value, int maxBeats);

    /** The leading whole number of a typed text ("2.3" reads 2); 0 without one. */
    static double leadingInteger (const juce::String& text);

    QBStepperSliderLAF stepperLook;
    juce::Label titleLabel;
    QBBoxSlider boxSlider;
    int maxBeats = 100;
    juce::Colour backgroundColour { 0xff25252f };
    juce::Colour boxColour { 0xff1c1c23 };
    float cornerPercent = 18.598f;
    float titleHeightPercent = 40.0f;

    static constexpr juce::uint32 titleColourOff = 0xff9395aa, titleColourOn = 0xff00ffae;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;
    void buttonStateChanged() override;

private:
    void updateTitleColour();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLoopPositionBoxSlider)
};
