#pragma once

#include <juce_core/juce_core.h>

/**
    What the settings panel asks of the standalone program's device holder: whether a MIDI input
    plays the instrument, and switching one on or off. The holder implements it; the plug-ins
    have none. Message thread only.
*/
class QBMidiInputRouting
{
public:
    virtual ~QBMidiInputRouting() = default;

    /** Whether the device manager has the input with this identifier open and enabled. */
    virtual bool isMidiInputEnabled (const juce::String& identifier) const = 0;

    /** Enables the input and routes it into the instrument; one that cannot open stays off. */
    virtual void connectMidiInput (const juce::String& identifier) = 0;

    /** Stops routing the input and disables it. */
    virtual void disconnectMidiInput (const juce::String& identifier) = 0;
};
