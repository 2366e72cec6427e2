#pragma once

#include "editor/framework/QBControlBar.h"
#include "editor/layers/QBLayerComponent.h"
#include "editor/sounds/QBKeyboardMPEComponent.h"

#include <array>

class QBManager;
class QBLibraryPanel;

/**
    The strip at the bottom of the editor: the control bar on top, the four layer views in the
    middle and the on-screen keyboard at the bottom, over the pack's gradient. Hidden while the
    sound editor shows. Message thread only.
*/
class QBLayersPanel : public juce::Component
{
public:
    QBLayersPanel (QBManager& manager, QBLibraryPanel& libraryPanel);
    ~QBLayersPanel() override;

    /** Recolours the layer views, the control bar and the keyboard's wheels with the pack. */
    void updateColours();

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager* manager;
    std::array<std::unique_ptr<QBLayerComponent>, 4> layerComponents;
    std::unique_ptr<QBKeyboardMPEComponent> keyboard;
    std::unique_ptr<QBControlBar> controlBar;
    juce::StringArray calls;    // the editor's calls, in order

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayersPanel)
};
