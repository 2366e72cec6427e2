#pragma once

#include "editor/layers/QBLayerEffectsComponent.h"

#include <array>

class QBManager;

/**
    Holds and lays out the effects page (page 2): the four layers' effect chains side by side, one column per layer. Message thread only.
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
