#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <map>
#include <set>
#include <vector>

class QBManager;

/**
    The controller mappings: incoming controllers, channel pressure, the modulation wheel and MPE
    slide turned into values for the controls mapped to them. The MIDI manager hands it every
    incoming message and the wheel and timbre changes.

    For now it holds the four tables of names (learned controller, modulation wheel, aftertouch,
    MPE slide) without applying values to them: it routes controller 1 to the modulation wheel,
    completes a MIDI learn and keeps a log of the values it was given, which tests read.

    Threads: `processMidiMessage` and `applyControllerValue` on the audio thread (incoming MIDI)
    or the message thread (the on-screen wheel); the table operations on the message thread or
    a state load's thread. `lock` guards the log; `tableLock` (recursive) the tables and the
    learn state.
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

    //==============================================================================
    // The tables, by target name ("DELAY FEEDBACK 1 (3)", "VOLUME LAYER 2").

    /** The next controller that arrives is assigned to `name`. */
    void learnMidiAssignment (const juce::String& name);
    void cancelMidiLearn();

    /** Removes the name's controller assignment and ends a learn in progress. */
    void clearMidiAssignment (const juce::String& name);
    bool isMapped (const juce::String& name) const;

    void attachToModWheel (const juce::String& name, bool inverted);
    void detachFromModWheel (const juce::String& name);
    bool isAttachedToModWheel (const juce::String& name) const;
    bool isModWheelInverted (const juce::String& name) const;

    void attachToAftertouch (const juce::String& name);
    void detachFromAftertouch (const juce::String& name);
    bool isAttachedToAftertouch (const juce::String& name) const;

    /** A target's range, kept also while it is not attached; (0, 1) when it has none. */
    std::pair<float, float> getAftertouchRange (const juce::String& name) const;
    void setAftertouchRange (const juce::String& name, float rangeMin, float rangeMax);

    void attachToSlide (const juce::String& name);
    void detachFromSlide (const juce::String& name);
    bool isAttachedToSlide (const juce::String& name) const;
    std::pair<float, float> getSlideRange (const juce::String& name) const;
    void setSlideRange (const juce::String& name, float rangeMin, float rangeMax);

    /** Every name that any table holds, once each, in name order (a copy). */
    juce::StringArray getMappedNames() const;

    void saveToXml (juce::XmlElement& parent, bool asPreset) const;
    void loadFromXml (const juce::XmlElement* element, bool asPreset);

private:
    void attach (std::set<juce::String>& table, const juce::String& name);
    void detach (std::set<juce::String>& table, const juce::String& name);
    bool holds (const std::set<juce::String>& table, const juce::String& name) const;
    std::pair<float, float> rangeOf (const std::map<juce::String, std::pair<float, float>>& ranges, const juce::String& name) const;

    QBManager& manager;

    mutable juce::CriticalSection tableLock;
    std::map<juce::String, int> controllerAssignments;
    std::map<juce::String, bool> wheelAssignments;   // inverted
    std::set<juce::String> aftertouchAssignments, slideAssignments;
    std::map<juce::String, std::pair<float, float>> aftertouchRanges, slideRanges;
    juce::String learnName;
    bool learning = false;

    mutable juce::SpinLock lock;
    std::array<AppliedValue, logCapacity> appliedValues;
    size_t numApplied = 0;

    JUCE_DECLARE_NON_COPYABLE (QBMidiMappingsManager)
};
