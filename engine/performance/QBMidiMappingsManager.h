#pragma once

#include "core/QBEffectType.h"
#include "core/qbr/ListenerList.h"
#include "core/qbr/PublishedSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QBManager;
class QBAudioProcessorGraph;

/**
    The controller mappings: ties target names ("VOLUME LAYER 2", "DELAY FEEDBACK 1 (3)") to
    sources and turns each source value into a value for every target tied to it. Sources are a
    controller number 0..127 (learned), the modulation wheel (1), channel aftertouch (-1) and
    MPE slide (-2); one name can be tied to several sources at once.

    The MIDI manager owns it and hands it every incoming message and the wheel and timbre
    changes. Threads: `processMidiMessage` and `applyControllerValue` on the audio thread
    (incoming MIDI) or the message thread (the on-screen wheel); the table operations and the
    stored form on the message thread (a state load also on the host's thread). `lock`
    (recursive) guards the four tables and the learn state.

    A value is applied through an index from each source to the targets tied to it, made from the
    tables on the message thread: at once by a table operation there, and by a timer after a
    change on another thread (a learn that incoming MIDI completes, a state load on the host's
    thread). It is published without a lock (`qbr::PublishedSnapshot`), so a value costs the
    targets tied to its source, takes no lock and allocates nothing here. An index older than the
    tables is never used: until the message thread has made the new one, a value looks every name
    up in the tables, under the lock held once. An effect parameter's target stays in the index
    whatever its slot holds, and a value reaches it while the slot holds that effect. The
    targets' setters run with no lock of this class held, because the effect chain takes its own
    lock first and this one second when it removes a slot's assignments. Every name is built
    once in the constructor.
*/
class QBMidiMappingsManager
{
public:
    // Sources besides the controller numbers 0 to 127.
    static constexpr int modulationWheelSource = 1;
    static constexpr int aftertouchSource = -1;
    static constexpr int slideSource = -2;

    struct WheelAssignment
    {
        bool attached = false;
        bool inverted = false;
    };

    /** An entry may keep its range while inactive: it then maps nothing. */
    struct RangeAssignment
    {
        bool active = false;
        float rangeMin = 0.0f;
        float rangeMax = 1.0f;
    };

    /** The settings page registers one; nothing sends it yet. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void midiMappingsChanged() {}
    };

    explicit QBMidiMappingsManager (QBManager& manager);
    ~QBMidiMappingsManager();

    /** Channel pressure and controllers of any channel become source values (completing a MIDI
        learn first); every other message is ignored. */
    void processMidiMessage (const juce::MidiMessage& message);

    /** A raw value 0..127 of a source, applied to every target tied to it. Unless it comes from
        the wheel, source 1 and a controller tied to "MODULATION WHEEL" move the wheel first,
        which applies its value to the wheel's targets. */
    void applyControllerValue (int source, int value, bool fromWheel);

    //==============================================================================
    // Learned controllers.

    /** The next controller that arrives is assigned to `name`. */
    void learnMidiAssignment (const juce::String& name);
    void cancelMidiLearn();
    bool isLearning() const;
    juce::String getLearnName() const;

    /** Removes the name's controller assignment and ends a learn in progress. */
    void clearMidiAssignment (const juce::String& name);
    bool isMapped (const juce::String& name) const;

    //==============================================================================
    // Modulation wheel, aftertouch and slide.

    void attachToModWheel (const juce::String& name, bool inverted);
    void detachFromModWheel (const juce::String& name);
    bool isAttachedToModWheel (const juce::String& name) const;
    bool isModWheelInverted (const juce::String& name) const;

    /** Activates the name's entry, created with the range 0..1 when it has none. */
    void attachToAftertouch (const juce::String& name);
    /** Removes the entry, its range included. */
    void detachFromAftertouch (const juce::String& name);
    bool isAttachedToAftertouch (const juce::String& name) const;
    /** (0, 1) without an entry. */
    std::pair<float, float> getAftertouchRange (const juce::String& name) const;
    /** Creates an inactive entry when the name has none. */
    void setAftertouchRange (const juce::String& name, float rangeMin, float rangeMax);

    void attachToSlide (const juce::String& name);
    void detachFromSlide (const juce::String& name);
    bool isAttachedToSlide (const juce::String& name) const;
    std::pair<float, float> getSlideRange (const juce::String& name) const;
    void setSlideRange (const juce::String& name, float rangeMin, float rangeMax);

    // The names the editor's context menu uses for the same operations.
    void removeMapping (const juce::String& name)               { clearMidiAssignment (name); }
    void removeModWheelMapping (const juce::String& name)       { detachFromModWheel (name); }
    void setAftertouchOn (const juce::String& name)             { attachToAftertouch (name); }
    void setAftertouchOff (const juce::String& name)            { detachFromAftertouch (name); }
    void setSlideOn (const juce::String& name)                  { attachToSlide (name); }
    void setSlideOff (const juce::String& name)                 { detachFromSlide (name); }

    /** Moves every entry of `from` (controller, wheel, aftertouch and slide, ranges included) to
        `to`, whose own entries are replaced: afterwards `to` has exactly what `from` had and
        `from` has nothing. Used when an effect moves to another slot and its names with it. */
    void renameAssignments (const juce::String& from, const juce::String& to);

    /** Every name that any table holds, once each, in name order (a copy). */
    juce::StringArray getMappedNames() const;

    juce::CriticalSection& getLock() noexcept                   { return lock; }

    //==============================================================================
    /** Makes the index from the tables when they changed since it was made, and frees the
        indexes no applier reads any more. Message thread; its timer calls it every 25 ms. */
    void refreshIndex();

    /** The targets a source's values reach through the published index, in the order they are
        set (an effect parameter's whatever its slot holds now). Message thread. */
    juce::StringArray getIndexedNames (int source) const;

    /** Whether the published index was made from the tables as they are now. */
    bool isIndexUpToDate() const;

    //==============================================================================
    /** Fills the "Midi" element; a preset leaves the learned controllers ("Map") out. */
    void saveToXml (juce::XmlElement* element, bool asPreset) const;
    /** Adds the stored controllers to the learned ones (not for a preset) and replaces the wheel,
        aftertouch and slide tables. */
    void loadFromXml (const juce::XmlElement* element, bool asPreset);

    void addListener (Listener* l)                              { listeners.add (l); }
    void removeListener (Listener* l)                           { listeners.remove (l); }

    //==============================================================================
    // The value conversions of the mapped targets, from a mapped value m (0..1 in normal use).

    /** Ties go to the even neighbour. */
    static int roundedTarget (float value);
    /** The skewed 50..15001 Hz range with 2000 Hz at 0.5. */
    static float filterFrequencyFor (float m);
    /** Linear gain from -24 dB to +6 dB. */
    static float equaliserGainFor (float m);

private:
    using Conversion = float (*) (float);

    enum class LayerTarget
    {
        volume, pan, transpose, fine, octave, attack, decay, sustain, release, arpRate, arpSwing
    };

    static constexpr int numLayerTargets = 11;
    static constexpr int numChains = 5;    // the master, then layers 1 to 4
    static constexpr int numSlots = 4;     // of every effect chain

    /** One target a value can reach: the master volume, a layer target or an effect parameter
        of one slot, with its place in the order a value's targets are set. */
    struct Target
    {
        juce::String name;               // "VOLUME MASTER", "PAN LAYER 2", "DELAY FEEDBACK 1 (2)"
        int order = 0;
        int chain = -1;                  // -1 the master volume, 0 the master chain, n layer n
        int slot = -1;                   // of an effect parameter
        int effectType = effectEmpty;    // the effect its slot must hold; empty for the others
        LayerTarget layerTarget = LayerTarget::volume;
        juce::String parameterId;        // of an effect parameter: "FEEDBACK"
        Conversion convert = nullptr;

        bool isEffectParameter() const noexcept     { return effectType != effectEmpty; }
    };

    /** Every target one chain answers to, built once. */
    struct ChainNames
    {
        std::array<Target, numLayerTargets> layerTargets;   // unused for the master
        std::array<std::array<std::vector<Target>, numEffectTypes>, numSlots> effectTargets;
    };

    void buildNames();
    void addEffectTargets (int chainIndex, int& order);

    /** The value m of a source's raw value for a name, or nothing when the name is not tied to
        the source. One lookup under the lock. */
    std::optional<float> mappedValue (const juce::String& name, int source, int value) const;
    bool isMappedTo (const juce::String& name, int source) const;

    /** A target found tied to a source, with its mapped value m, set once the lock is let go. */
    struct Hit
    {
        const Target* target;
        float m;
    };

    // The most names one value can reach: the master volume, every layer target and the
    // largest effect's eight parameters in every slot.
    static constexpr size_t maxHits = 1 + (numChains - 1) * numLayerTargets + numChains * numSlots * 8;

    struct Hits
    {
        std::array<Hit, maxHits> found;
        size_t count = 0;

        void add (const Hit& hit) noexcept      { if (count < found.size()) found[count++] = hit; }
    };

    //==============================================================================
    // The index: the sources a value can come from, each with the targets tied to it.
    static constexpr int lowestIndexedSource = slideSource;
    static constexpr int numIndexedSources = 128 - lowestIndexedSource;

    static bool isIndexed (int source) noexcept     { return source >= lowestIndexedSource && source < lowestIndexedSource + numIndexedSources; }
    static size_t indexOf (int source) noexcept     { return (size_t) (source - lowestIndexedSource); }

    /** A target tied to a source: a raw value r (0..1) gives it m = offset + r * scale, the
        same number the tables give (r, 1 - r for an inverted wheel, min + r * (max - min)). */
    struct IndexedTarget
    {
        const Target* target;
        float offset, scale;
    };

    /** Per source, the targets tied to it in the order they are set, and whether it moves the
        wheel; made from the tables of one generation and never changed after. */
    struct Index
    {
        std::array<std::vector<IndexedTarget>, numIndexedSources> targets;
        std::array<bool, numIndexedSources> movesWheel {};
        juce::uint64 generation = 0;
    };

    /** Runs `refreshIndex` on the message thread. */
    struct IndexTimer : public juce::Timer
    {
        explicit IndexTimer (QBMidiMappingsManager& m) : mappings (m) {}
        void timerCallback() override       { mappings.refreshIndex(); }
        QBMidiMappingsManager& mappings;
    };

    static constexpr int indexRefreshIntervalMs = 25;

    /** Under the lock, after every change of a table: the index is out of date, and a change
        on the message thread makes the new one at once. */
    void tablesChanged();
    std::unique_ptr<Index> makeIndex() const;
    void addToIndex (Index& index, const juce::String& name, int source, float offset, float scale) const;
    void applyThroughIndex (const Index& index, int source, int value, bool fromWheel);
    void applyThroughTables (int source, int value, bool fromWheel);

    /** Under the lock: every target tied to the source, in the order they are set. */
    void findTargets (int source, int value, Hits& hits) const;
    void findEffectTargets (int chainIndex, QBAudioProcessorGraph& chain, int source, int value, Hits& hits) const;
    void setTarget (const Target& target, float m);
    QBAudioProcessorGraph& chainAt (int chainIndex) const;
    static void setLayerTarget (QBManager& manager, int layerIndex, LayerTarget target, float m);

    template <typename Table>
    static bool renameIn (Table& table, const juce::String& from, const juce::String& to);

    static void attachRange (std::map<juce::String, RangeAssignment>& table, const juce::String& name);
    static std::pair<float, float> rangeOf (const std::map<juce::String, RangeAssignment>& table, const juce::String& name);
    static void saveRanges (juce::XmlElement& parent, const juce::String& tag, const std::map<juce::String, RangeAssignment>& table);
    static void loadRanges (const juce::XmlElement* element, std::map<juce::String, RangeAssignment>& table);

    QBManager& manager;

    mutable juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    juce::String learnName;
    std::atomic<bool> learning { false };   // changed under the lock; tested without it first
    std::map<juce::String, int> controllerAssignments;
    std::map<juce::String, WheelAssignment> wheelAssignments;
    std::map<juce::String, RangeAssignment> aftertouchAssignments;
    std::map<juce::String, RangeAssignment> slideAssignments;

    Target masterVolume;
    std::array<ChainNames, numChains> chainNames;
    std::unordered_map<juce::String, const Target*> targetsByName;

    std::atomic<juce::uint64> generation { 0 };   // counts the tables' changes, under the lock
    qbr::PublishedSnapshot<Index> index;
    juce::uint64 publishedGeneration = 0;          // of the published index; message thread
    IndexTimer indexTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (QBMidiMappingsManager)
};
