#pragma once

#include "editor/framework/QBLayerColumns.h"
#include "editor/framework/QBUIConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QBManager;

/**
    A page of four layer views side by side in columns on the page colour: the controls and the
    effects pages. The page takes no clicks itself; its layer views do. Message thread only.
*/
template <typename LayerView>
class QBLayerPage : public juce::Component
{
public:
    explicit QBLayerPage (QBManager& owner)
        : manager (&owner)
    {
        setOpaque (true);
        setInterceptsMouseClicks (false, true);

        for (size_t layer = 0; layer < layerViews.size(); ++layer)
        {
            layerViews[layer] = std::make_unique<LayerView> (owner, (juce::uint8) layer);
            addAndMakeVisible (*layerViews[layer]);
        }
    }

    void paint (juce::Graphics& g) override     { g.fillAll (QBUI::themeHighlightColour); }
    void resized() override                     { QBLayerColumns::layOut (layerViews, getLocalBounds()); }

    QBManager* manager;
    std::array<std::unique_ptr<LayerView>, 4> layerViews;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerPage)
};
