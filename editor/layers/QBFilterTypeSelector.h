#pragma once

#include "editor/framework/QBTextButton.h"

#include <array>
#include <memory>

/**
    The filter effect's "LP", "BP", "HP" choice: three text buttons on a dark pill with a highlight
    that glides under the chosen one. It never writes the chain itself: the parameter panel wires
    the buttons' clicks to the slot's "TYPE" and, after the chain's reload, tells the selector
    what the slot holds (`setFilterType`), which starts the glide. The panel also sets the colours.
    Message thread only.
*/
class QBFilterTypeSelector : public juce::Component,
                             public juce::Timer
{
public:
    static constexpr int numTypes = 3;
    static constexpr int tickMilliseconds = 10;

    QBFilterTypeSelector();
    ~QBFilterTypeSelector() override;

    /** Switches on the button of `type` (0 "LP", 1 "BP", 2 "HP") and off the others, without
        notification, and lets the highlight glide there; any other number leaves all off. */
    void setFilterType (int type);

    /** The highlight under its button now, in this component's coordinates. */
    juce::Rectangle<float> getHighlightBounds() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** The highlight's glide: `steps` ticks of (target - current) / steps, the last one landing
        exactly on the target. */
    struct HighlightAnimation
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int stepsLeft = 0;
        int steps = 10;
    };

    std::array<std::unique_ptr<QBTextButton>, numTypes> typeButtons;
    juce::Colour highlightColour { 0xffffffff };
    bool solidHighlight = false;        // the master's highlight is opaque, a layer's translucent
    HighlightAnimation highlight;

private:
    /** The x of the first button that is on, or of the first button when none is. */
    float chosenButtonX() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBFilterTypeSelector)
};
