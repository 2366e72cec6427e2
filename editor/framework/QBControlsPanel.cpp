#include "editor/framework/QBControlsPanel.h"

#include "editor/framework/QBLayerColumns.h"
#include "editor/framework/QBUIConstants.h"

QBControlsPanel::QBControlsPanel (QBManager& owner)
    : manager (&owner)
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
    g.fillAll (QBUI::themeHighlightColour);
}

void QBControlsPanel::resized()
{
    QBLayerColumns::layOut (layerViews, getLocalBounds());
}
