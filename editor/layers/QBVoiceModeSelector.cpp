/*
 * Shows the voice mode as one of three radio buttons with a sliding highlight behind them.
 * showMode switches a button on and starts the timer, and each tick moves the slide towards that
 * button's centre until it reports arrival. A click only toggles its button here, so the slide
 * waits for the showMode call that follows.
 */
#include "editor/layers/QBVoiceModeSelector.h"

QBVoiceModeSelector::QBVoiceModeSelector()
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    const char* const texts[numModes] { "MONO", "LEGATO", "POLY" };

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = buttons[i];
        button = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
        button->setButtonText (texts[i]);
        button->drawBackground = false;
        button->disablePressedLook = true;
        button->setClickingTogglesState (true);
        button->setRadioGroupId (radioGroup);
        button->setTriggeredOnMouseDown (true);
        button->textOnColour = colour;
        addAndMakeVisible (*button);
    }
}

QBVoiceModeSelector::~QBVoiceModeSelector()
{
    stopTimer();
}

void QBVoiceModeSelector::showMode (QBVoiceMode mode)
{
    getButton (mode).setToggleState (true, juce::dontSendNotification);
    startTimer (tickMilliseconds);
}

void QBVoiceModeSelector::setColour (juce::Colour newColour)
{
    colour = newColour;

    for (auto& button : buttons)
        button->textOnColour = colour;

    repaint();
}

int QBVoiceModeSelector::getChosenCentre() const
{
    const auto* chosen = buttons.front().get();

    for (const auto& button : buttons)
    {
        if (button->getToggleState())
        {
            chosen = button.get();
            break;
        }
    }

    // Integer division rounds the half down: a button at x 40 that is 41 wide has its centre at
    // 60.
    return chosen->getX() + chosen->getWidth() / 2;
}

void QBVoiceModeSelector::resized()
{
    // The buttons are laid out first because getChosenCentre reads their new bounds.
    QBHighlightSlide::layOutRow (buttons, getWidth(), getHeight());

    // A resize ends a slide: the highlight stands on the chosen button at once.
    slide.jumpTo (getChosenCentre());
}

void QBVoiceModeSelector::timerCallback()
{
    // The target is read afresh on each tick, so a choice made during a slide redirects it.
    if (! slide.tick (getChosenCentre()))
        stopTimer();

    repaint();
}

void QBVoiceModeSelector::paint (juce::Graphics& g)
{
    slide.paint (g, (float) getWidth(), (float) getHeight(), buttons.front()->getBounds(), colour);
}
