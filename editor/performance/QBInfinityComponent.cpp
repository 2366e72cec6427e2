/*
 * Sets up a toggle button and a counter box once, at construction, and divides the width between
 * them on each resize. It keeps no value and installs no callbacks.
 */
#include "editor/performance/QBInfinityComponent.h"

#include "editor/framework/QBImages.h"

namespace
{
constexpr int buttonImageInsetPercent = 6;
constexpr int counterArrowInsetPercent = 38;
constexpr float buttonWidthFraction = 0.4333f;
} // namespace

QBInfinityComponent::QBInfinityComponent()
{
    button.setClickingTogglesState (true);
    button.setImages (QBImages::getDrawable ("infinity_off"), nullptr, nullptr, QBImages::getDrawable ("infinity_disable"),
                      QBImages::getDrawable ("infinity_on"));
    button.drawBackground = false;
    button.imageInsetPercent = buttonImageInsetPercent;
    addAndMakeVisible (button);

    counter.backgroundColour = juce::Colours::transparentBlack;
    // Copies the colour assigned just above, so the order of these two lines matters.
    counter.sliderLAF.editorBackgroundColour = counter.backgroundColour;
    counter.slider.setRange (counterMinimum, counterMaximum, 1.0);
    // Percentages of the counter's width: the left arrow starts beyond its left edge and the right
    // one ends beyond its right edge.
    counter.leftArrowOffsetPercent = -20.86f;
    counter.rightArrowOffsetPercent = 106.79f;
    counter.sliderWidthPercent = 86.1f;
    counter.leftArrow.imageInsetPercent = counter.rightArrow.imageInsetPercent = counterArrowInsetPercent;
    addAndMakeVisible (counter);
}

QBInfinityComponent::~QBInfinityComponent() = default;

void QBInfinityComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    // Truncated, with the counter taking the remainder: a width of 100 splits into 43 and 57.
    const auto buttonWidth = juce::jmin (width, (int) ((float) width * buttonWidthFraction));

    button.setBounds (0, 0, buttonWidth, height);
    counter.setBounds (buttonWidth, 0, width - buttonWidth, height);
}
