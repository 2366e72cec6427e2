#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <map>

class QBManager;
class QBExposedParameter;

/**
    The four effect slots of a layer (layer index 0 to 3) or of the master (index -1), processed
    in series, slot 1 to slot 4. A chain whose slots are all empty passes the audio unchanged.

    Threads: `processBlock` and `applyModulations` run on the audio thread; the slot settings
    change on the message thread under `lock`. The host parameters' values (one per slot and
    composite id, created once while the manager registers them) are atomics that any thread
    reads and writes; until the effects bring their own ranges they run 0 to 1.
*/
class QBAudioProcessorGraph
{
public:
    static constexpr int numSlots = 4;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void selectedSlotChanged (QBAudioProcessorGraph*) {}
    };

    QBAudioProcessorGraph (QBManager* manager, juce::int8 layerIndex);
    ~QBAudioProcessorGraph();

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** Processes the owner's buffer in place through the non-empty slots. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Sets the slots' parameters to the values the modulation engines give them. */
    void applyModulations();

    /** Stores a slot's effect type; with `rebuild` also selects the slot and rebuilds the
        processing nodes. */
    void rebuildSlots (int slot, int effectType, bool rebuild);

    void loadSlotsFromXml (const juce::XmlElement& effects);
    void saveToXml (juce::XmlElement& element) const;
    void loadFromXml (const juce::XmlElement& element);

    /** A new host parameter for one composite id of one slot (ownership passes to the caller,
        which registers it). Named "<id> Master (<slot>)" or "<id> <layer> (<slot>)"; its default
        is `plainDefault` mapped through the parameter's range and held within 0 to 1. */
    QBExposedParameter* createParameterGetter (const juce::String& compositeId, int slot, float plainDefault);

    /** The parameter registered under a name, or null. */
    QBExposedParameter* getParameter (const juce::String& name) const;

    /** The normalised value of a slot's parameter (its default until something sets it). */
    float getSlotParameterValue (int slot, const juce::String& compositeId) const;

    int getSlotType (int slot) const                { return slotTypes[(size_t) slot]; }
    int getSelectedSlot() const noexcept            { return slotSelected; }

    /** The chain's on flag: while it is off every slot is bypassed. */
    bool isActive() const noexcept                  { return active; }
    void setActive (bool shouldBeActive);

    bool isSlotBypassed (int slot) const            { return bypassed[(size_t) slot]; }
    void setSlotBypassed (int slot, bool shouldBeBypassed);

    /** Selects a slot and tells the listeners. */
    void setSelectedSlot (int slot);

    /** Replaces `destination` by a copy of the slot settings ("Effects"), under the lock. */
    void copyEffects (juce::XmlElement& destination) const;

    /** Guards the on flag, the selected slot, the bypass flags, the slot types and "Effects". */
    juce::CriticalSection& getLock() noexcept       { return lock; }
    bool isMasterChain() const noexcept             { return layerIndex < 0; }

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    QBManager* manager;
    const juce::int8 layerIndex;

    bool active = true;
    int slotSelected = 0;
    std::array<bool, numSlots> bypassed {};
    std::array<int, numSlots> slotTypes {};
    juce::XmlElement effects { "Effects" };
    juce::XmlElement modulationEffects { "ModulationEffects" };
    juce::CriticalSection lock;

    qbr::ListenerList<Listener> listeners;

    // Per slot, the value of each parameter id (the part of the composite id after its blank).
    std::array<std::map<juce::String, std::atomic<float>>, numSlots> parameterValues;
    std::map<juce::String, QBExposedParameter*> parameters;

    JUCE_DECLARE_NON_COPYABLE (QBAudioProcessorGraph)
};
