#pragma once

#include "editor/framework/QBPlainButtonLAF.h"
#include "editor/library/QBColourSelectorLAF.h"

#include <juce_gui_extra/juce_gui_extra.h>

class QBColourSelectorComponent;

/**
    The call-out content of a pack colour row: the framework's colour selector (the colour, the
    sliders and the colour space, no alpha) above "OK" and "CANCEL". The buttons close the picker
    through the library (QBLibraryManager::closeColourPicker): "OK" keeps the colour picked,
    "CANCEL" has the row restore the one it had when the picker opened. The selector starts on
    the default button colour, not the row's. The call-out box owns it. Message thread only.
*/
class QBColourPicker : public juce::Component,
                       public juce::ChangeBroadcaster
{
public:
    explicit QBColourPicker (QBColourSelectorComponent& owner);
    ~QBColourPicker() override;

    void resized() override;

    /** The selector's option flags: colour at the top, sliders and colour space. */
    static constexpr int selectorFlags = juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                       | juce::ColourSelector::showColourspace;

    QBColourSelectorComponent& owner;
    QBColourSelectorLAF selectorLookAndFeel;
    QBPlainButtonLAF buttonLookAndFeel;
    juce::ColourSelector selector { selectorFlags };
    juce::TextButton cancelButton { "CANCEL" };
    juce::TextButton okButton { "OK" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBColourPicker)
};
