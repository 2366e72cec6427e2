#include "editor/framework/QBControlsPanel.h"

QBControlsPanel::QBControlsPanel (QBManager& owner) : manager (&owner)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, true);

    for (size_t layer = 0; layer < layerViews.size(); ++layer)
    {
        layerViews[layer] = std::make_unique<QBLayerControlsComponent> (owner, (juce::uint8) layer);
        addAndMakeVisible (*layerViews[layer]);
    }
}

QBControlsPanel::~QBControlsPanel() = default;

void QBControlsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373645));
}

void QBControlsPanel::resized()
{
    auto area = getLocalBounds();
    const auto columnWidth = (int) ((double) ((float) getWidth() * 25.0f) / 100.0);

    for (auto& view : layerViews)
        view->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), columnWidth)));
}
