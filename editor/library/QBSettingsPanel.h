#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    Overlay 2, the settings: audio and MIDI devices, MIDI outputs, caching and the font size.
    Message thread only.
*/
class QBSettingsPanel : public juce::Component
{
public:
    explicit QBSettingsPanel (QBManager& manager);

    /** Rebuilds the MIDI device lists from the devices now available. */
    void refreshDeviceLists();

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSettingsPanel)
};
