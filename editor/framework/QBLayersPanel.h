#pragma once

#include "editor/framework/QBControlBar.h"
#include "editor/layers/QBLayerComponent.h"
#include "editor/sounds/QBKeyboardMPEComponent.h"

#include <array>
#include <memory>

class QBManager;
class QBLibraryPanel;

/**
    The strip at the bottom of the editor: the control bar on top, the four layer views in the
    middle and the on-screen keyboard at the bottom, over the current pack's blurred cover and
    its colour gradient (the pack's panel opacity lets the cover show through), with thin
    dividers between the layers.

    Message thread only. The editor is its parent: the cover is asked for at the editor's size,
    so the strip shows the part of it that lies under the strip.
*/
class QBLayersPanel : public juce::Component
{
public:
    QBLayersPanel (QBManager& manager, QBLibraryPanel& libraryPanel);
    ~QBLayersPanel() override;

    /** Recolours the layer views, the control bar and the keyboard's wheels with the pack. */
    void updateColours();

    /** The gradient's alpha for a pack's panel opacity (255 without a pack). */
    static juce::uint8 gradientAlphaFor (const QBLibraryManager::Pack* pack);

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager* manager;
    juce::Image blurredCover;
    std::array<std::unique_ptr<QBLayerComponent>, 4> layerComponents;
    std::unique_ptr<QBKeyboardMPEComponent> keyboard;
    std::unique_ptr<QBControlBar> controlBar;

private:
    void paintCover (juce::Graphics& g, const QBLibraryManager::Pack* pack);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayersPanel)
};
