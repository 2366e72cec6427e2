#pragma once

#include "core/qbr/Animator.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"
#include "editor/layers/QBLayerController.h"
#include "editor/layers/QBLayerSwitchButton.h"
#include "editor/layers/QBVolumePanController.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"

#include <memory>

class QBManager;

/**
    One layer's strip in the layers panel: the on/off switch, the sound-editor tool, the dice
    (a random group), "L" (link) and "S" (solo) on top; the layer header with the group's name,
    arrows and menu below; the volume, pan and level meter in the lower half.

    While the layer is off only the switch shows, and a click anywhere on the strip turns the
    layer on. Every control that edits the layer records one undo step; the strip follows the
    layer's notifications without recording one. A group dragged from this editor's preset list,
    or a group file dragged from the desktop, loads into the layer. A step on the shared 20 ms
    animator shows where the modulation engines drive the layer's volume and pan, and keeps the
    volume slider on the layer while the XY pad moves the volumes itself.

    Message thread only: the layer's notifications arrive there through its listener list.
*/
class QBLayerComponent : public juce::Component,
                         public QBLayer::Listener,
                         public juce::DragAndDropTarget,
                         public juce::FileDragAndDropTarget
{
public:
    static constexpr juce::uint8 buttonColourIndex = 6;     // the pack's button background
    static constexpr juce::uint32 offThumbColour = 0xff555369;
    static constexpr juce::uint32 soloOnColour = 0xffff707f;
    static constexpr juce::uint32 linkOnColour = 0xff5591ff;
    static constexpr juce::uint32 buttonTextColour = 0xff9fa1b7;

    /** The component ID of the preset list's group buttons, the only drag sources taken. */
    static const juce::String groupSourceID;

    QBLayerComponent (QBManager& manager, int layerIndex);
    ~QBLayerComponent() override;

    /** The pack's layer colour on the switch and the volume and pan, its button colour on the
        buttons, the switch's track and the meter. */
    void updateColours();

    /** Shows the strip of a layer that is on or off, sliding the switch to its end. */
    void updateActiveState (bool active);

    /** One tick of the modulation display (the animator calls it every 20 ms). */
    void showModulation();

    // QBLayer::Listener
    void layerActiveChanged (QBLayer* changed, bool active) override;
    void layerSoloChanged (QBLayer* changed, bool soloed) override;
    void layerLinkChanged (QBLayer* changed, bool linked) override;

    // Groups from the preset list.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // Group files from outside.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBLayer* layer;
    const juce::uint8 layerIndex;
    std::unique_ptr<QBVolumePanController> volumePanController;
    std::unique_ptr<QBLayerController> layerController;
    std::unique_ptr<QBLayerSwitchButton> switchButton;
    std::unique_ptr<QBTextButton> soloButton;
    std::unique_ptr<QBTextButton> linkButton;
    std::unique_ptr<QBDrawableButton> diceButton;
    std::unique_ptr<QBDrawableButton> editorToolButton;
    std::unique_ptr<QBTextButton> activateOverlay;
    bool dragHover = false;
    std::shared_ptr<qbr::Animator> animator;

private:
    /** The summed offset of the engines that modulate a target, if any does. */
    std::optional<float> modulationOf (const QBModulationEngine::TargetKey& target) const;

    void buildButtons();
    void wireClicks();
    void setDragHover (bool hover);

    /** Runs `change` on the layer as one undo step. */
    template <typename Change>
    void asOneStep (Change&& change);

    const QBModulationEngine::TargetKey volumeTarget, panTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerComponent)
};
