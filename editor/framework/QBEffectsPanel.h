#pragma once

#include "editor/layers/QBLayerEffectsComponent.h"

#include <array>
#include <memory>

class QBManager;

/**
    The effects page (page 2): the four layers' effect chains, side by side in four columns on the page colour. The page takes no clicks
    itself; its layer views do. Message thread only.
*/
class QBEffectsPanel : public juce::Component
{
public:
    explicit QBEffectsPanel (QBManager& manager);
    ~QBEffectsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager* manager;
    std::array<std::unique_ptr<QBLayerEffectsComponent>, 4> layerViews;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEffectsPanel)
};
