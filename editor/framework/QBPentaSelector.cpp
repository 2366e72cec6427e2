#include "editor/framework/QBPentaSelector.h"

#include "core/QBChoiceLists.h"

namespace
{
constexpr int radioGroup = 20;
constexpr float textHeightPercent = 36.4f;
constexpr float highlightMarginPercent = 8.33f;     // the highlight's inset inside a button, % of H
constexpr juce::uint8 highlightAlpha = 76;
} // namespace

QBPentaSelector::QBPentaSelector (int layerIndex, int initialIndex)
    : selectedIndex (juce::jlimit (0, numButtons - 1, initialIndex))
{
    const auto id = "OCTAVE LAYER " + juce::String (layerIndex + 1);

    for (int i = 0; i < numButtons; ++i)
    {
        auto& button = buttons[(size_t) i];
        button = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
        button->drawBackground = false;
        button->disablePressedLook = true;
        button->ignoreRightButton = true;
        button->textColour = QBUI::themeTextColour;
        button->textHeightPercent = textHeightPercent;
        button->setButtonText (QBChoiceLists::transposeStepNames[i]);
        button->setComponentID (id);
        button->setRadioGroupId (radioGroup);
        button->setClickingTogglesState (true);
        button->setTriggeredOnMouseDown (true);
        addAndMakeVisible (*button);
        button->onMouseDown = [this, i] (const juce::MouseEvent&) { buttonPressed (i); };
    }

    // The initial choice shows at once; its highlight is placed by the first layout.
    buttons[(size_t) selectedIndex]->setToggleState (true, juce::dontSendNotification);
}

QBPentaSelector::~QBPentaSelector()
{
    stopTimer();
}

void QBPentaSelector::buttonPressed (int index)
{
    // Only a mouse press is the user's choice: it comes here after the button has toggled, while
    // it is down. Clicks made by the keyboard or the program never pass through here.
    if (onChange && buttons[(size_t) index]->isDown())
        onChange (index);
}

void QBPentaSelector::setSelectedIndex (int index)
{
    jassert (juce::isPositiveAndBelow (index, numButtons));
    selectedIndex = juce::jlimit (0, numButtons - 1, index);
    buttons[(size_t) selectedIndex]->setToggleState (true, juce::dontSendNotification);
    startTimer (tickMilliseconds);
}

void QBPentaSelector::setHighlightColour (juce::Colour colour)
{
    highlightColour = colour;

    for (auto& button : buttons)
        button->textOnColour = colour;

    repaint();
}

int QBPentaSelector::centreOf (int index) const
{
    const auto& button = *buttons[(size_t) index];
    return button.getX() + button.getWidth() / 2;
}

void QBPentaSelector::resized()
{
    const auto width = (float) getWidth();
    const auto slot = width / (float) numButtons;
    float start = 0.0f, remaining = width;

    for (auto& button : buttons)
    {
        // Positions follow the unrounded slots, so the rounding never adds up along the row.
        const auto buttonWidth = juce::jmin (remaining, slot);
        button->setBounds (juce::roundToInt (start), 0, juce::roundToInt (buttonWidth), getHeight());
        start += buttonWidth;
        remaining -= buttonWidth;
    }

    // A resize ends a slide: the highlight stands on the selected button at once.
    highlightX = targetX = centreOf (selectedIndex);
    stepsLeft = 0;
}

void QBPentaSelector::timerCallback()
{
    const auto centre = centreOf (selectedIndex);

    if (centre != targetX)
    {
        targetX = centre;

        if (slideSteps > 0)
        {
            stepsLeft = slideSteps;
            stepSize = (centre - highlightX) / slideSteps;
        }
        else
        {
            highlightX = centre;
            stepsLeft = 0;
        }
    }

    if (stepsLeft > 0)
    {
        --stepsLeft;
        // The last step lands exactly, whatever the integer steps left over.
        highlightX = stepsLeft > 0 ? highlightX + stepSize : targetX;
    }

    if (stepsLeft <= 0)
        stopTimer();

    repaint();
}

void QBPentaSelector::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();

    g.fillAll (QBUI::themeHighlightColour);
    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, height * 0.5f);

    const auto& first = *buttons.front();
    const auto margin = height * highlightMarginPercent / 100.0f;
    const auto buttonWidth = (float) first.getWidth(), buttonHeight = (float) first.getHeight();
    const juce::Rectangle<float> highlight ((float) highlightX - buttonWidth * 0.5f + margin,
                                            height * 0.5f - buttonHeight * 0.5f + margin,
                                            juce::jmax (0.0f, buttonWidth - 2.0f * margin),
                                            juce::jmax (0.0f, buttonHeight - 2.0f * margin));

    g.setColour (highlightColour.withAlpha (highlightAlpha));
    g.fillRoundedRectangle (highlight, highlight.getHeight() * 0.5f);
}
