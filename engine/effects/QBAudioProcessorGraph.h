#pragma once

#include "core/QBEffectType.h"
#include "core/qbr/ListenerList.h"
#include "core/qbr/RealtimeAsyncUpdater.h"
#include "engine/effects/QBEffectSlotParameters.h"
#include "engine/performance/QBModulationEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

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
    - `lock` (recursive) guards the slot types, bypass flags, on flag, selected slot, the slot
      XML and every structural change; `prepare`, `updateGraph`, the switches, the slot
      operations and everything that reads or changes "Effects" hold it throughout. The audio
      thread never takes it.

    Slot state: "Effects" holds one "S" element per slot ("SlotNum", "type" and one attribute
    per parameter id, in its own units); it is what the state saves and the panels show. Each
    slot also has fixed storage for its values (`QBEffectSlotParameters`), made with the chain:
    the base values (what the host reads) and the values its effect runs on (the base with the
    modulated values over it, the "ModulationEffects" the editor reads through
    `getModulatedSlotElement`). Parameter writes of any thread change that storage at once,
    without a lock and without allocating; the effect takes its values at its next block. A
    base write made off the message thread waits there to be stored into "Effects" and
    reported to the host: a timer does both on the message thread and tells the listeners
    `effectsGraphChanged`, and everything that reads or
    changes "Effects" (the stored form, undo snapshots, slot operations) first stores what
    waits, in the order the attributes were first written. A base write on the message thread
    is stored and reported at once, as the editor expects.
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
        line (`updateGraph`) and has every effect take its stored values again, at once. */
    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Brings the framework graph in line with the slot types, bypass flags and on flag: keeps
        a slot's node while its effect matches the slot's type, makes and removes nodes, and
        rewires only when a node changed (or the channel count did); applies every bypass flag
        and tells the listeners `effectsGraphChanged` on every call. */
    void updateGraph();

    /** Runs the occupied slots on `buffer`, in place. A mono chain given more channels plays
        their mono sum and gives it to every channel. Audio thread; no lock. */
    void processBlock (juce::AudioBuffer<float>& buffer);

    /** Writes what the modulation engines give every modulatable parameter of every occupied
        slot into the values its effect runs on, engines 0 to 3 in turn (the last that applies
        wins); the effect takes them at its next block. The base values stay. Audio thread,
        just before `processBlock`; no lock, no allocation. */
    void applyModulations();

    /** Selects the slot whose parameters the editor shows (0 to 3; others are ignored) and tells
        the listeners `selectedSlotChanged`, then, when asked, `effectsGraphChanged`. */
    void setSelectedSlot (juce::uint8 slot, bool notifyGraphChanged);

    /** The chain's on/off switch: while it is off every slot is bypassed and the slots' own
        flags keep their values. */
    void setActive (bool shouldBeActive);

    /** Switches one slot (0 to 3) off (true) or on again; its node keeps its state. */
    void setSlotBypassed (int slot, bool shouldBeBypassed);

    /** Sets a slot's effect type. A new type removes the modulation targets and controller
        mappings that named the effect leaving the slot. With `rebuild` the slot also gets a
        new default element, is selected, the graph is updated and every effect takes its
        stored values again. A slot outside 0 to 3 is ignored. */
    void rebuildSlots (int slot, int effectType, bool rebuild);

    /** Puts a copy of a slot element (type and values) into `slot`, renumbered to it, and
        applies it; with `select` the slot is selected. Removes no target or mapping. */
    void setEffectInSlot (const juce::XmlElement* slotElement, int slot, bool select);

    /** Has the effect in the slot that a slot element "S" names apply the element's values,
        when its class is the one of the element's "type"; with `notify` the listeners hear
        `effectsGraphChanged`. A null element, type 0, a slot outside 0 to 3 or an empty slot
        does nothing. */
    void updateParameterForEffectNode (const juce::XmlElement* slotElement, bool notify);

    /** Replaces a slot's element by a new one holding only "SlotNum" and "type". */
    void createSlotXml (int effectType, int slot);

    /** Removes a slot's element (the first "S" whose "SlotNum" is the slot). */
    void removeSlotXml (int slot);

    /** The stored form: "active", "slotSelected", "s0", "s0fx" ... "s3fx", then a copy of every
        slot element in its order. A null element is ignored. */
    void saveToXml (juce::XmlElement* element) const;

    /** Reads the flags and types a stored form carries (missing ones stay), then `loadSlots`;
        the effects stand at the loaded values at once. */
    void loadFromXml (const juce::XmlElement* element);

    /** Takes a stored chain's slot elements: every slot is emptied, then each stored "S"
        (with "SlotNum" 0 to 3) is put into its slot with its type and values; "slotSelected"
        selects the slot a stored element names. The emptying removes no modulation target or
        controller mapping: the loaded effects' own would go with them. New effects stand at
        their values at once; effects that stay glide to theirs unless `valuesAtOnce` (a state
        load does not glide, an undo while playing does). */
    void loadSlots (const juce::XmlElement* element, bool valuesAtOnce = false);

    /** Writes one parameter of a slot (0 to 3) in its own units: a base value (`modulated`
        false), which the slot's effect runs on again with no modulated value over it, and which
        is stored into "Effects" and, in a plug-in unless the write came from the host
        (`fromHost`), reported to the host; or a modulated value (`modulated` true), which only
        the effect runs on. Any thread; the effect takes the value at its next block. Off the
        message thread nothing waits or allocates: storing and reporting follow on the message
        thread; on it they happen at once. A slot without an element, or a value that is not
        finite, changes nothing. */
    void setParameterValue (int slot, const juce::String& parameterId, float value, bool modulated, bool fromHost);

    /** A new host parameter for one composite id of one slot (ownership passes to the caller,
        which registers it). Named "<id> Master (<slot>)" or "<id> <layer> (<slot>)"; it reads
        and writes the slot's base element through the id's range. */
    QBExposedParameter* createParameterGetter (const juce::String& compositeId, int slot, float plainDefault);

    /** The parameter registered under a name, or null. */
    QBExposedParameter* getParameter (const juce::String& name) const;

    /** A copy of a slot's base element, or null when the slot has none. */
    std::unique_ptr<juce::XmlElement> getSlotElement (int slot) const;

    /** A copy of a slot's element with the modulated values its effect runs on over the base
        ones, or null when the slot has none. */
    std::unique_ptr<juce::XmlElement> getModulatedSlotElement (int slot) const;

    /** The fixed storage of a slot's values (base, what its effect runs on, writes waiting). */
    const QBEffectSlotParameters& getSlotParameters (int slot) const  { return slotParameters[(size_t) slot]; }

    /** Stores the base writes that wait into "Effects" and, on the message thread, reports them
        to the host. Everything that reads "Effects" does this first; the chain's timer does it
        on the message thread. */
    void storePendingWrites();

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

    /** Replaces `destination` by a copy of the base slot XML ("Effects"), under the lock, with
        every write stored. */
    void copyEffects (juce::XmlElement& destination) const;

    juce::CriticalSection& getLock() noexcept       { return lock; }
    bool isMasterChain() const noexcept             { return layerIndex < 0; }

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    using NodeList = std::array<Node::Ptr, numSlots>;

    /** Finishes, on the message thread, what a prepare or an update on another thread left. */
    struct DeferredRebuild : public qbr::RealtimeAsyncUpdater
    {
        explicit DeferredRebuild (QBAudioProcessorGraph& c) : chain (c) {}
        void handleAsyncUpdate() override   { chain.finishDeferredRebuild(); }
        QBAudioProcessorGraph& chain;
    };

    /** Stores and reports, on the message thread, the base writes made on other threads. */
    struct PendingWritesTimer : public juce::Timer
    {
        explicit PendingWritesTimer (QBAudioProcessorGraph& c) : chain (c) {}
        void timerCallback() override       { chain.handlePendingWrites(); }
        QBAudioProcessorGraph& chain;
    };

    static constexpr int pendingWritesIntervalMs = 25;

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
    void reapplyStoredSlots (bool atOnce);
    void applySlotElement (const juce::XmlElement* slotElement, bool notify, bool atOnce);
    void notifyEffectsGraphChanged();
    void refreshSlotValues();
    void handlePendingWrites();
    void storePendingWritesOfSlot (int slot);
    void reportPendingWritesOfSlot (int slot);
    void writeParameter (int slot, QBEffectParameterId id, float value, bool modulated, bool fromHost);
    void writeOtherAttribute (int slot, const juce::String& parameterId, float value, bool modulated);

    void emptySlotXml (int slot);
    juce::XmlElement* appendSlotElement (const juce::XmlElement& source, int slot);
    void removeNamesOfEffect (int effectType, int slot);
    bool belongsToSlot (const juce::String& name, int effectType, int slot) const;
    juce::String layerPart() const;
    void reportToHost (int slot, QBEffectParameterId id, float value);

    static juce::XmlElement* findSlotElement (const juce::XmlElement& xml, int slot) noexcept;

    /** One modulatable parameter of one slot's effect: the value it writes and its target
        name with the engines' lookup key, built once per chain. */
    struct ModulationTarget
    {
        QBEffectParameterId parameterId;
        QBModulationEngine::TargetKey key;
    };

    void buildModulationTargets();

    juce::XmlElement effects { "Effects" };
    QBManager* manager;
    const juce::int8 layerIndex;
    std::unique_ptr<juce::AudioProcessorGraph> graph;
    std::array<Node::Ptr, numIONodes> ioNodes;
    NodeList slotNodes;

    double sampleRate = 44100.0;
    int blockSize = 512;
    int numChannels = 2;
    int wiredChannels = 2;   // the channel count the present wiring was made for

    // Written under `lock`; the audio thread's modulation step reads them without it.
    std::array<std::atomic<juce::uint8>, numSlots> slotTypes {};
    std::array<bool, numSlots> slotBypassed {};
    std::array<bool, numSlots> freshNodes {};   // made, not yet given the slot's values
    juce::uint8 selectedSlot = 0;
    bool active = true;
    bool preparationPending = false;

    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    std::map<juce::String, QBExposedParameter*> exposedParameters;

    // Per slot and effect type, the parameters the modulation engines may move, in the order
    // they are asked.
    std::array<std::array<std::vector<ModulationTarget>, numEffectTypes>, numSlots> modulationTargets;

    std::array<QBEffectSlotParameters, numSlots> slotParameters;
    std::atomic<juce::uint64> writeStamps { 0 };      // orders the attributes writes add
    std::atomic<bool> writesPending { false };        // a base write waits for the timer

    juce::MidiBuffer graphMidi;   // MIDI never reaches the effects: the graph gets none
    DeferredRebuild deferredRebuild { *this };
    PendingWritesTimer pendingWritesTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (QBAudioProcessorGraph)
};
