#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBPresetController.h"
#include "editor/layers/QBEditorSelector.h"

#include <memory>

class QBManager;
class QBLibraryPanel;

/**
    The bar at the top of the layers strip: the preset bar, the dice that loads random groups
    into the active layers as one undo step, and the page tabs, over a thin line in the pack's
    button colour. It takes no clicks itself; its children do. Message thread only.
*/
class QBControlBar : public juce::Component
{
public:
    QBControlBar (QBManager& manager, QBLibraryPanel& libraryPanel);
    ~QBControlBar() override;

    /** Loads a random group into every active layer, as one undo step (recorded even when no
        layer changes). */
    static void rollDice (QBManager& manager);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<QBPresetController> presetController;
    QBManager* manager;
    std::unique_ptr<QBDrawableButton> diceButton;
    std::unique_ptr<QBEditorSelector> editorSelector;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBControlBar)
};
