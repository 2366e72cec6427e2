#pragma once

#include "editor/layers/QBLayerControlsComponent.h"

#include <array>
#include <memory>

class QBManager;

/**
    The controls page (page 1): the four layers' controls, side by side in four columns on the page colour. The page takes no clicks
    itself; its layer views do. Message thread only.
*/
class QBControlsPanel : public juce::Component
{
public:
    explicit QBControlsPanel (QBManager& manager);
    ~QBControlsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager* manager;
    std::array<std::unique_ptr<QBLayerControlsComponent>, 4> layerViews;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBControlsPanel)
};
