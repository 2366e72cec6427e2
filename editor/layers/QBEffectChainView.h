#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QBActionManager;
class QBAnimatedStack;
class QBAudioProcessorGraph;
class QBEffectParameters;
class QBSwitchButton;
class QBTextButton;

/**
    What a layer's effects column and the master page do alike with the effect chain they show:
    the title switch that turns the whole chain on and off, the invisible button that turns it
    on from a click beside the switch, and keeping the slot rows, the switch and the parameter
    view in step with the chain's notifications. Each page decides which of its children show
    in which state. Message thread only.
*/
namespace QBEffectChainView
{
    /** "FX ON" / "FX OFF" under `title`, on when the chain is; a click turns the chain on or off
        as one undo step. The track and text places are the ones both pages use. */
    void setUpSwitch (QBSwitchButton& fxSwitch, const juce::String& title, float textHeightPercent,
                      QBAudioProcessorGraph& chain, QBActionManager& history);

    /** Adds `enableButton` to `page` behind every other child: no look of its own, and a click
        turns `fxSwitch` on (turning the chain on through the switch's click; nothing when it is
        on already). */
    void addEnableButton (juce::Component& page, QBTextButton& enableButton, QBSwitchButton& fxSwitch);

    /** The parameter view shows the selected slot's type, dimmed while that slot is off. */
    void showSelectedSlot (QBEffectParameters& parameters, const QBAudioProcessorGraph& chain);

    /** While the chain is on, loads the selected slot's stored settings into the parameter view. */
    void loadSelectedSlot (QBEffectParameters& parameters, const QBAudioProcessorGraph& chain);

    /** After the chain selected `slot`: the rows mark it and the parameter view shows it (an undo
        restores the selection last, so no graph change may follow to load it). */
    void followSelection (QBAnimatedStack& stack, QBEffectParameters& parameters, const QBAudioProcessorGraph& chain, int slot);

    /** After the chain changed: the rows show its slots, the switch glides to its on/off flag
        and the parameter view shows the selected slot. The page then shows its children for
        the new state and loads the slot (`loadSelectedSlot`). */
    void followChain (QBAnimatedStack& stack, QBSwitchButton& fxSwitch, QBEffectParameters& parameters,
                      const QBAudioProcessorGraph& chain);
}
