#include "editor/framework/QBInfoPanel.h"

#include "editor/framework/QBUIConstants.h"

QBInfoPanel::QBInfoPanel() : juce::Button ({}), plate (nullptr, "INFO")
{
}

QBInfoPanel::~QBInfoPanel() = default;

void QBInfoPanel::paintButton (juce::Graphics& g, bool, bool)
{
    const auto corner = (float) getWidth() * 0.5f / 100.0f;
    g.setColour (juce::Colour (0xff373645));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    plate.paint (g, getLocalBounds().withSizeKeepingCentre (getWidth() / 3, getHeight() / 4));
}
