#include "editor/framework/QBEffectsPanel.h"

#include "editor/framework/QBLayerColumns.h"
#include "editor/framework/QBUIConstants.h"

QBEffectsPanel::QBEffectsPanel (QBManager& owner)
    : manager (&owner)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, true);

    for (size_t layer = 0; layer < layerViews.size(); ++layer)
    {
        layerViews[layer] = std::make_unique<QBLayerEffectsComponent> (owner, (juce::uint8) layer);
        addAndMakeVisible (*layerViews[layer]);
    }
}

QBEffectsPanel::~QBEffectsPanel() = default;

void QBEffectsPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeHighlightColour);
}

void QBEffectsPanel::resized()
{
    QBLayerColumns::layOut (layerViews, getLocalBounds());
}
