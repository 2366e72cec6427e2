#include "editor/framework/QBPentaSelector.h"

#include "core/QBChoiceLists.h"

namespace
{
constexpr int radioGroup = 20;
constexpr float textHeightPercent = 36.4f;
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
    QBHighlightSlide::layOutRow (buttons, getWidth(), getHeight());

    // A resize ends a slide: the highlight stands on the chosen button at once.
    slide.jumpTo (centreOf (selectedIndex));
}

void QBPentaSelector::timerCallback()
{
    if (! slide.tick (centreOf (selectedIndex)))
        stopTimer();

    repaint();
}

void QBPentaSelector::paint (juce::Graphics& g)
{
    slide.paint (g, (float) getWidth(), (float) getHeight(), buttons.front()->getBounds(), highlightColour);
}
