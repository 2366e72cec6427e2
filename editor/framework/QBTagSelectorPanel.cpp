#include "editor/framework/QBTagSelectorPanel.h"

#include "editor/framework/QBUIConstants.h"

QBTagSelectorPanel::QBTagSelectorPanel() : juce::Button ({}), plate (nullptr, "TAGS")
{
}

QBTagSelectorPanel::~QBTagSelectorPanel() = default;

void QBTagSelectorPanel::paintButton (juce::Graphics& g, bool, bool)
{
    const auto corner = (float) getWidth() * 0.5f / 100.0f;
    g.setColour (juce::Colour (0xff373645));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    plate.paint (g, getLocalBounds().withSizeKeepingCentre (getWidth() / 3, getHeight() / 4));
}
