/*
 * Links an effect page's widgets to a QBAudioProcessorGraph in both directions. A click on the
 * enable button turns on the switch, whose handler sets the chain inside one undo step. Changes of
 * the chain come back through followChain and followSelection, which refresh the rows and the
 * parameter view. The functions keep no state of their own and work on the references they are
 * given.
 */
#include "editor/layers/QBEffectChainView.h"

#include "editor/framework/QBTextButton.h"
#include "editor/framework/QBUndoStep.h"
#include "editor/layers/QBAnimatedStack.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBSwitchButton.h"
#include "engine/effects/QBAudioProcessorGraph.h"

namespace
{
    int selectedSlotOf (const QBAudioProcessorGraph& chain)
    {
        // Clamps to a valid slot: a selection of -1 shows slot 0.
        return juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, chain.getSelectedSlot());
    }
}

void QBEffectChainView::setUpSwitch (QBSwitchButton& fxSwitch, const juce::String& title, float textHeightPercent,
                                     QBAudioProcessorGraph& chain, QBActionManager& history)
{
    fxSwitch.setButtonText (title);
    fxSwitch.offText = "FX OFF";
    fxSwitch.onText = "FX ON";
    fxSwitch.trackWidthPercent = 22.58f;
    fxSwitch.leftTextXPercent = 3.52f;
    fxSwitch.rightTextXPercent = 40.0f;
    fxSwitch.textHeightPercent = textHeightPercent;
    fxSwitch.setToggleState (chain.isActive(), juce::dontSendNotification);

    // The handler holds references, so the chain and the history must outlive the switch.
    fxSwitch.onClick = [&fxSwitch, &chain, &history]
    {
        QBUndoStep::record (history, [&] { chain.setActive (fxSwitch.getToggleState()); });
    };
}

void QBEffectChainView::addEnableButton (juce::Component& page, QBTextButton& enableButton, QBSwitchButton& fxSwitch)
{
    enableButton.drawBackground = false;
    enableButton.disablePressedLook = true;
    enableButton.onClick = [&fxSwitch] { fxSwitch.setToggleState (true, juce::sendNotification); };
    page.addAndMakeVisible (enableButton);
    enableButton.toBack();
}

void QBEffectChainView::showSelectedSlot (QBEffectParameters& parameters, const QBAudioProcessorGraph& chain)
{
    const auto slot = selectedSlotOf (chain);
    parameters.setEffectType (chain.getSlotType (slot));
    parameters.setBypassedLook (chain.isSlotBypassed (slot));
}

void QBEffectChainView::loadSelectedSlot (QBEffectParameters& parameters, const QBAudioProcessorGraph& chain)
{
    if (chain.isActive())
        if (const auto slot = chain.getSlotElement (chain.getSelectedSlot()))
            parameters.loadFromXml (slot.get());
}

void QBEffectChainView::followSelection (QBAnimatedStack& stack, QBEffectParameters& parameters,
                                         const QBAudioProcessorGraph& chain, int slot)
{
    // The rows take `slot`, but the parameter view reads the chain's own selection, so the chain
    // must have selected the slot before this runs.
    stack.showSelectedSlot (slot);
    showSelectedSlot (parameters, chain);
    loadSelectedSlot (parameters, chain);
}

void QBEffectChainView::followChain (QBAnimatedStack& stack, QBSwitchButton& fxSwitch, QBEffectParameters& parameters,
                                     const QBAudioProcessorGraph& chain)
{
    stack.showChain();
    // Without a notification the click handler stays quiet, so following the chain records no new
    // undo step.
    fxSwitch.setToggleState (chain.isActive(), juce::dontSendNotification);
    fxSwitch.startTimer (QBSwitchButton::glideIntervalMs);
    showSelectedSlot (parameters, chain);
}
