#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

class QBManager;

/**
    The four effect slots of a layer (layer index 0 to 3) or of the master (index -1), processed
    in series, slot 1 to slot 4. A chain whose slots are all empty passes the audio unchanged.

    Threads: `processBlock` and `applyModulations` run on the audio thread; the slot settings
    change on the message thread under `lock`.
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

    int getSlotType (int slot) const                { return slotTypes[(size_t) slot]; }
    int getSelectedSlot() const noexcept            { return slotSelected; }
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

    JUCE_DECLARE_NON_COPYABLE (QBAudioProcessorGraph)
};
