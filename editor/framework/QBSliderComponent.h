#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QBHorizontalSliderLAF;

/**
    A horizontal bar slider with a title, a percentage read-out and a dot that shows where a
    modulation currently moves the value (the layer volume). The component draws the whole
    control; the public inner slider holds the value, range and skew that the owner sets, and
    receives every mouse event of the component, clamped onto the bar, so a press anywhere acts
    at the nearest point of the bar.

    The component is its inner slider's look-and-feel only for the layout (the value spans the
    whole bar); the slider itself draws nothing. The owner's QBHorizontalSliderLAF, which must
    outlive the component, draws the texts, the dot and the bar at the component's size. The
    modulation dot is driven by the inner slider's component properties "canDrawModulation"
    (absent counts as true) and "modulationValue" (-1 to 1; absent means no dot), as on every
    parameter slider. Message thread only.
*/
class QBSliderComponent : public juce::Component,
                          private juce::Slider::Listener,
                          private juce::LookAndFeel_V4
{
public:
    QBSliderComponent (const juce::String& title, QBHorizontalSliderLAF* owner);
    ~QBSliderComponent() override;

    /** Holds the value; its owner sets range, skew, double-click value and callbacks on it. */
    struct ValueSlider : juce::Slider
    {
        void paint (juce::Graphics&) override {}
    };

    ValueSlider slider;

    /** Sets the inner slider's value without a notification; repaints the percentage text only
        when it changes. */
    void setValue (double value);

    /** These two repaint only the modulation band, and only when the stored value changes. */
    void setCanDrawModulation (bool canDraw);

    /** The modulation's current offset, clamped to -1 to 1. */
    void setModulationValue (float value);

    /** The bar, the percentage text's area and the modulation dot's band, at the current size. */
    juce::Rectangle<float> getBarBounds() const;
    juce::Rectangle<int> getPercentageArea() const;
    juce::Rectangle<int> getModulationBand() const;

    /** "75%": the value's place in the slider's range (skew applied), in percent. */
    juce::String getPercentageText();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    int percentOf (double value);
    juce::MouseEvent onBar (const juce::MouseEvent& e) const;
    void repaintModulationBand();

    /** Passes an event on to the slider; one that comes back up from it goes to the parent. */
    template <typename Forward, typename PassUp>
    void forward (Forward&& toSlider, PassUp&& toParent);

    juce::String title;
    QBHorizontalSliderLAF* ownerLookAndFeel;
    bool forwarding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSliderComponent)
};
