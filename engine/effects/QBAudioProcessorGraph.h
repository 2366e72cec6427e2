#pragma once

#include "core/QBEffectType.h"
#include "core/qbr/ListenerList.h"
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
    - `lock` (recursive) guards the slot types, bypass flags, on flag, selected slot, both slot
      XMLs and every structural change; `prepare`, `updateGraph`, the switches, the slot
      operations, every parameter write and every host read hold it throughout. The audio
      thread tries it once for the whole of `applyModulations` (a block that finds it taken
      skips that pass) and takes it for the parameter writes of controller mappings.

    Slot state: "Effects" holds one "S" element per slot ("SlotNum", "type" and one attribute
    per parameter id, in its own units); it is what the host reads, the state saves and the
    panels show. "ModulationEffects" is a working copy, made equal to "Effects" after every slot
    operation and every base write, into which the modulation engines write their values block
    by block; it is never saved. Modulated writes change its attribute texts in place, in
    buffers reserved off the audio thread when the copy is made, so steady blocks allocate
    nothing.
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
        slot into the modulated copy, engines 0 to 3 in turn, and has each slot's effect take
        it. The base values stay. Audio thread, just before `processBlock`. */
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

    /** Writes one parameter of a slot (0 to 3) in its own units: into "Effects" (`modulated`
        false), telling the host in a plug-in unless the write came from it (`fromHost`), and
        making the modulated copy equal to it again; or into "ModulationEffects" only
        (`modulated` true). Either way the slot's effect takes the element at once. A slot
        without an element, or a value that is not finite, changes nothing. */
    void setParameterValue (int slot, const juce::String& parameterId, float value, bool modulated, bool fromHost);

    /** A new host parameter for one composite id of one slot (ownership passes to the caller,
        which registers it). Named "<id> Master (<slot>)" or "<id> <layer> (<slot>)"; it reads
        and writes the slot's base element through the id's range. */
    QBExposedParameter* createParameterGetter (const juce::String& compositeId, int slot, float plainDefault);

    /** The parameter registered under a name, or null. */
    QBExposedParameter* getParameter (const juce::String& name) const;

    /** A copy of a slot's base element, or null when the slot has none. */
    std::unique_ptr<juce::XmlElement> getSlotElement (int slot) const;

    /** A copy of a slot's element in the modulated copy, or null when the slot has none. */
    std::unique_ptr<juce::XmlElement> getModulatedSlotElement (int slot) const;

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

    /** Replaces `destination` by a copy of the base slot XML ("Effects"), under the lock. */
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
    void reapplyStoredSlots (bool atOnce);
    void applySlotElement (const juce::XmlElement* slotElement, bool notify, bool atOnce);
    void notifyEffectsGraphChanged();
    void refreshModulatedCopy();

    void emptySlotXml (int slot);
    juce::XmlElement* appendSlotElement (const juce::XmlElement& source, int slot);
    void removeNamesOfEffect (int effectType, int slot);
    bool belongsToSlot (const juce::String& name, int effectType, int slot) const;
    juce::String layerPart() const;
    void reportToHost (const juce::XmlElement& slotElement, int slot, const juce::String& parameterId, float value);
    void writeModulatedValue (int slot, const juce::Identifier& parameterId, float value);

    static juce::XmlElement* findSlotElement (const juce::XmlElement& xml, int slot) noexcept;

    /** One modulatable parameter of one slot's effect: the attribute it lives in and its
        target name with the engines' lookup key, built once per chain. */
    struct ModulationTarget
    {
        juce::Identifier parameterId;
        QBModulationEngine::TargetKey key;
    };

    void buildModulationTargets();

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
    // they are asked; and per slot, its element in the modulated copy (null when it has none).
    std::array<std::array<std::vector<ModulationTarget>, numEffectTypes>, numSlots> modulationTargets;
    std::array<juce::XmlElement*, numSlots> modulatedSlotElements {};

    juce::MidiBuffer graphMidi;   // MIDI never reaches the effects: the graph gets none
    DeferredRebuild deferredRebuild { *this };

    JUCE_DECLARE_NON_COPYABLE (QBAudioProcessorGraph)
};
