/*
 * Draws a highlight that slides between three toggle buttons, with the buttons' own toggle states
 * as the only record of the choice. `setFilterType` changes those states and starts the timer;
 * each tick reads the chosen button's position again, moves the highlight one step and stops the
 * timer on arrival. `resized` skips the glide and places the highlight directly.
 */
#include "editor/layers/QBFilterTypeSelector.h"

#include "editor/framework/QBUIConstants.h"

namespace
{
    constexpr float columnPercent = 33.3f;
    constexpr float highlightInsetPercent = 8.45795f;     // of the height
    constexpr float translucentAlpha = 0.3f;
    const char* const typeNames[] { "LP", "BP", "HP" };

    int percentOf (int side, float percent)    { return (int) ((float) side * percent / 100.0f); }
}

QBFilterTypeSelector::QBFilterTypeSelector()
{
    for (size_t i = 0; i < typeButtons.size(); ++i)
    {
        auto& button = typeButtons[i];
        button = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
        button->setButtonText (typeNames[i]);
        // The parent paints the highlight beneath its children, so a button that filled its own
        // background would hide it.
        button->drawBackground = false;
        button->disablePressedLook = true;
        // A click toggles just the button clicked, as no radio group is set here. `setFilterType`
        // is what switches the others off.
        button->setClickingTogglesState (true);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
    }
}

QBFilterTypeSelector::~QBFilterTypeSelector()
{
    // Ends the ticks before the buttons they read are destroyed.
    stopTimer();
}

void QBFilterTypeSelector::setFilterType (int type)
{
    for (size_t i = 0; i < typeButtons.size(); ++i)
        typeButtons[i]->setToggleState ((int) i == type, juce::dontSendNotification);

    // Started even when the choice is unchanged; the first tick then finds no steps left and stops
    // the timer again.
    startTimer (tickMilliseconds);
}

float QBFilterTypeSelector::chosenButtonX() const
{
    for (const auto& button : typeButtons)
        if (button->getToggleState())
            return (float) button->getX();

    return (float) typeButtons.front()->getX();
}

void QBFilterTypeSelector::resized()
{
    const auto width = getWidth(), height = getHeight();
    // Columns are truncated and the last takes the rest, so a width of 100 splits into 33, 33 and
    // 34 with no gap.
    const auto first = juce::jmin (width, percentOf (width, columnPercent));
    const auto second = juce::jmin (width - first, percentOf (width, columnPercent));

    typeButtons[0]->setBounds (0, 0, first, height);
    typeButtons[1]->setBounds (first, 0, second, height);
    typeButtons[2]->setBounds (first + second, 0, width - first - second, height);

    // A new layout puts the highlight in place at once.
    highlight.current = highlight.target = chosenButtonX();
    highlight.stepsLeft = 0;
}

void QBFilterTypeSelector::timerCallback()
{
    const auto target = chosenButtonX();

    // Compared with the last target, not the current place, so a glide under way is not restarted
    // on each tick. A new choice in mid-glide starts a full set of steps from wherever the
    // highlight is.
    if (! juce::approximatelyEqual (target, highlight.target))
    {
        highlight.target = target;
        highlight.stepsLeft = highlight.steps;
        // From 0 to 33 in 10 steps is 3.3 per tick, about 100 ms in all. The `jmax` keeps a step
        // count of 0 from dividing by zero.
        highlight.step = (target - highlight.current) / (float) juce::jmax (1, highlight.steps);
    }

    if (highlight.stepsLeft > 0)
    {
        --highlight.stepsLeft;
        // Adding up float steps can drift, so the last tick assigns the target itself.
        highlight.current = highlight.stepsLeft > 0 ? highlight.current + highlight.step : highlight.target;
    }

    if (highlight.stepsLeft <= 0)
        stopTimer();

    repaint();
}

juce::Rectangle<float> QBFilterTypeSelector::getHighlightBounds() const
{
    const auto& first = *typeButtons.front();
    // Taken from the height for both axes, so the margin is even all round. A button 33 wide and
    // 24 high has an inset of about 2.03 and a highlight of about 28.9 by 19.9.
    const auto inset = (float) getHeight() * highlightInsetPercent / 100.0f;

    return { highlight.current + inset, (float) first.getY() + inset,
             juce::jmax (0.0f, (float) first.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, (float) first.getHeight() - 2.0f * inset) };
}

void QBFilterTypeSelector::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle (bounds, bounds.getHeight() / 2.0f);

    const auto area = getHighlightBounds();
    g.setColour (highlightColour.withAlpha (solidHighlight ? 1.0f : translucentAlpha));
    g.fillRoundedRectangle (area, area.getHeight() / 2.0f);
}
