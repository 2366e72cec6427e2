#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

class QBManager;

/**
    The controller mappings: incoming controllers, channel pressure, the modulation wheel and MPE
    slide turned into values for the controls mapped to them. The MIDI manager hands it every
    incoming message and the wheel and timbre changes.

    Until the mapping tables exist it maps nothing: it routes controller 1 to the modulation wheel
    and keeps a log of the values it was given, which tests read.

    Threads: `processMidiMessage` and `applyControllerValue` on the audio thread (incoming MIDI)
    or the message thread (the on-screen wheel); `lock` guards the log.
*/
class QBMidiMappingsManager
{
public:
    // Sources besides the controller numbers 0 to 127.
    static constexpr int modulationWheelSource = 1;
    static constexpr int aftertouchSource = -1;
    static constexpr int slideSource = -2;

    struct AppliedValue
    {
        int source = 0;
        int value = 0;
        bool fromWheel = false;

        bool operator== (const AppliedValue&) const = default;
    };

    static constexpr size_t logCapacity = 256;

    explicit QBMidiMappingsManager (QBManager& manager);

    /** Channel pressure and controllers of any channel become source values; every other
        message is ignored. */
    void processMidiMessage (const juce::MidiMessage& message);

    /** A raw value 0..127 of a source. Controller 1 (not from the wheel itself) moves the
        modulation wheel, which applies it again as the wheel's value. */
    void applyControllerValue (int source, int value, bool fromWheel);

    /** The values applied since the last clear, oldest first (at most `logCapacity`). */
    std::vector<AppliedValue> getAppliedValues() const;
    void clearAppliedValues();

    void saveToXml (juce::XmlElement& parent, bool asPreset) const;
    void loadFromXml (const juce::XmlElement* element, bool asPreset);

private:
    QBManager& manager;

    mutable juce::SpinLock lock;
    std::array<AppliedValue, logCapacity> appliedValues;
    size_t numApplied = 0;

    JUCE_DECLARE_NON_COPYABLE (QBMidiMappingsManager)
};
