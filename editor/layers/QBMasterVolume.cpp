/*
 * Configures a slider that belongs to the caller so that it edits the master's volume and groups
 * each drag into one history action. The callbacks hold references to the slider, the master and
 * the action manager, which must all stay alive while the slider can call them.
 */
#include "editor/layers/QBMasterVolume.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "engine/sampler/QBMaster.h"

void QBMasterVolume::setUp (QBSlider& slider, QBManager& manager, juce::LookAndFeel& look)
{
    auto& master = manager.getMaster();
    slider.setRange (0.0, 1.0, interval);
    // Set after the range so that it snaps to the interval, and silently so that set-up writes
    // nothing back.
    slider.setValue (master.getVolume(), juce::dontSendNotification);
    slider.setComponentID (QBIds::volumeMaster);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    slider.setLookAndFeel (&look);
    slider.setDoubleClickReturnValue (true, doubleClickValue);

    slider.onValueChange = [&slider, &master] { master.setVolume ((float) slider.getValue(), false); };

    // A double-click reset runs as a drag in the framework, so it is one step too.
    auto& history = manager.getActionManager();
    slider.onDragStart = [&history] { history.beginAction(); };
    slider.onDragEnd = [&history] { history.commitAction(); };
}
