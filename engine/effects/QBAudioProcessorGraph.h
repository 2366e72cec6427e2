#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>

class QBManager;
class QBExposedParameter;
class QBProcessorBase;

/**
    The effect chain of a layer (layer index 0 to 3) or of the master (index -1): four slots,
    each empty or holding one effect (`QBProcessorBase`, made by `QBEffectFactory`), processed in
    series in slot order as nodes of a `juce::AudioProcessorGraph`. A chain with no occupied slot
    passes its input straight to its output; a switched-off slot, or every slot while the chain
    is off, keeps its node and passes the audio through unchanged.

    Threads and locks:
    - Audio thread: `processBlock` runs the framework graph without `lock`. Structural changes
      never pull a processor from under it: each render sequence the framework builds holds a
      counted reference to every node it runs; the audio thread swaps the newest sequence in
      at the start of a block (under a try-lock, never waiting) and hands the one it ran back
      instead of deleting it; the message thread deletes retired sequences (at its next rebuild
      or on the framework's half-second timer), and with them the last reference to a removed
      node. A node therefore outlives every block that can still run it.
    - `lock` (recursive) guards the slot types, bypass flags, on flag, selected slot, slot XML
      and every structural change; `prepare`, `updateGraph`, the switches and the slot
      operations hold it throughout. The audio thread takes it only in `applyModulations`.
    - The framework graph rebuilds its render sequence at once only on the message thread, so
      the chain changes the graph's nodes and connections only there. `prepare` on another
      thread (some hosts prepare on their own threads) sets the graph's buses, rate and block
      size at once and leaves the nodes, wiring and stored values to the message thread;
      `updateGraph` on another thread applies the bypass flags at once and the rest likewise.
      Until the message thread has rebuilt after a prepare that changed the rate or block size,
      the framework graph clears the chain's audio.
    - Listener calls go through `listeners`: at once on the message thread, queued otherwise.
*/
class QBAudioProcessorGraph
{
public:
    static constexpr int numSlots = 4;

    using Node = juce::AudioProcessorGraph::Node;

    /** The framework graph's I/O nodes, in the order the first prepare adds them. */
    enum IONode { audioInputNode, audioOutputNode, midiInputNode, midiOutputNode, numIONodes };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void selectedSlotChanged (QBAudioProcessorGraph*, juce::uint8 /*slot*/) {}
        virtual void effectsGraphChanged (QBAudioProcessorGraph*) {}
    };

    QBAudioProcessorGraph (QBManager* manager, juce::int8 layerIndex);
    ~QBAudioProcessorGraph();

    /** Configures the framework graph for the host's rate, block size and the bus's channel
        count; the first call adds the I/O nodes wired input to output. Then brings the slots in
        line (`updateGraph`) and has every effect take its stored values again. */
    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Brings the framework graph in line with the slot types, bypass flags and on flag: keeps
        a slot's node while its effect matches the slot's type, makes and removes nodes, and
        rewires only when a node changed (or the channel count did); applies every bypass flag
        and tells the listeners `effectsGraphChanged` on every call. */
    void updateGraph();

    /** Runs the occupied slots on `buffer`, in place. A mono chain given more channels plays
        their mono sum and gives it to every channel. Audio thread; no lock. */
    void processBlock (juce::AudioBuffer<float>& buffer);

    /** Sets the slots' parameters to the values the modulation engines give them. */
    void applyModulations();

    /** Selects the slot whose parameters the editor shows (0 to 3; others are ignored) and tells
        the listeners `selectedSlotChanged`, then, when asked, `effectsGraphChanged`. */
    void setSelectedSlot (juce::uint8 slot, bool notifyGraphChanged);

    /** The chain's on/off switch: while it is off every slot is bypassed and the slots' own
        flags keep their values. */
    void setActive (bool shouldBeActive);

    /** Switches one slot (0 to 3) off (true) or on again; its node keeps its state. */
    void setSlotBypassed (int slot, bool shouldBeBypassed);

    /** Stores a slot's effect type; with `rebuild` also selects the slot, updates the graph and
        has every effect take its stored values again. A slot outside 0 to 3 is ignored. */
    void rebuildSlots (int slot, int effectType, bool rebuild);

    /** Has the effect in the slot that a slot element "S" names apply the element's values,
        when its class is the one of the element's "type"; with `notify` the listeners hear
        `effectsGraphChanged`. A null element, type 0 or an empty slot does nothing. */
    void updateParameterForEffectNode (const juce::XmlElement* slotElement, bool notify);

    /** Replaces the slot settings ("Effects") and the slot types they name, then updates the
        graph and has every effect take its stored values. */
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
    int getSelectedSlot() const noexcept            { return selectedSlot; }
    bool isActive() const noexcept                  { return active; }
    bool isSlotBypassed (int slot) const            { return slotBypassed[(size_t) slot]; }

    double getSampleRate() const noexcept           { return sampleRate; }
    int getBlockSize() const noexcept               { return blockSize; }
    int getNumChannels() const noexcept             { return numChannels; }

    /** The node of a slot (null when empty) and the I/O nodes (null until made). Message thread. */
    Node* getSlotNode (int slot) const              { return slotNodes[(size_t) slot].get(); }
    Node* getIONode (IONode which) const            { return ioNodes[(size_t) which].get(); }
    juce::AudioProcessorGraph& getFrameworkGraph() noexcept { return *graph; }

    /** Replaces `destination` by a copy of the slot settings ("Effects"), under the lock. */
    void copyEffects (juce::XmlElement& destination) const;

    juce::CriticalSection& getLock() noexcept       { return lock; }
    bool isMasterChain() const noexcept             { return layerIndex < 0; }

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    using NodeList = std::array<Node::Ptr, numSlots>;

    /** Finishes, on the message thread, what a prepare or an update on another thread left. */
    struct DeferredRebuild : public juce::AsyncUpdater
    {
        explicit DeferredRebuild (QBAudioProcessorGraph& c) : chain (c) {}
        void handleAsyncUpdate() override   { chain.finishDeferredRebuild(); }
        QBAudioProcessorGraph& chain;
    };

    static bool canChangeNodesHere();

    void finishPreparation();
    void finishDeferredRebuild();
    void addIONodesWiredStraight();
    bool placeEffect (int slot, Node::Ptr& node);
    void rewire (const NodeList& nodes);
    void configureProcessor (juce::AudioProcessor& processor) const;
    Node::Ptr& ensureIONode (IONode which);
    void connect (const Node& source, int sourceChannel, const Node& destination, int destinationChannel);
    void connectAudio (const Node& source, const Node& destination);
    void publishTopology();
    void applyBypassFlags (const NodeList& nodes) const;
    void reapplyStoredSlots();
    void notifyEffectsGraphChanged();
    void refreshModulatedCopy();

    juce::XmlElement effects { "Effects" };
    juce::XmlElement modulationEffects { "ModulationEffects" };
    QBManager* manager;
    const juce::int8 layerIndex;
    std::unique_ptr<juce::AudioProcessorGraph> graph;
    std::array<Node::Ptr, numIONodes> ioNodes;
    NodeList slotNodes;

    double sampleRate = 44100.0;
    int blockSize = 512;
    int numChannels = 2;
    int wiredChannels = 2;   // the channel count the present wiring was made for

    std::array<juce::uint8, numSlots> slotTypes {};
    std::array<bool, numSlots> slotBypassed {};
    juce::uint8 selectedSlot = 0;
    bool active = true;
    bool preparationPending = false;

    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    // Per slot, the value of each parameter id (the part of the composite id after its blank).
    std::array<std::map<juce::String, std::atomic<float>>, numSlots> parameterValues;
    std::map<juce::String, QBExposedParameter*> exposedParameters;

    juce::MidiBuffer graphMidi;   // MIDI never reaches the effects: the graph gets none
    DeferredRebuild deferredRebuild { *this };

    JUCE_DECLARE_NON_COPYABLE (QBAudioProcessorGraph)
};
