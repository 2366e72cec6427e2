#pragma once

#include "core/QBEffectType.h"
#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <map>
#include <optional>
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
    stored form on the message thread. `lock` (recursive) guards the four tables and the learn
    state. `applyControllerValue` takes it once for all its lookups and calls the targets'
    setters after letting it go, because the effect chain takes its own lock first and this one
    second when it removes a slot's assignments. Every name it looks up is built once in the
    constructor, so applying a value allocates nothing here (the setters it calls may).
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

    /** Every name that any table holds, once each, in name order (a copy). */
    juce::StringArray getMappedNames() const;

    juce::CriticalSection& getLock() noexcept                   { return lock; }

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

    struct EffectTarget
    {
        juce::String name;           // "DELAY FEEDBACK 1 (2)"
        juce::String parameterId;    // "FEEDBACK"
        Conversion convert;
    };

    /** Every name one chain answers to, built once. */
    struct ChainNames
    {
        std::array<juce::String, numLayerTargets> layerTargets;   // empty for the master
        std::array<std::array<std::vector<EffectTarget>, numEffectTypes>, numSlots> effectTargets;
    };

    void buildNames();

    /** The value m of a source's raw value for a name, or nothing when the name is not tied to
        the source. One lookup under the lock. */
    std::optional<float> mappedValue (const juce::String& name, int source, int value) const;
    bool isMappedTo (const juce::String& name, int source) const;

    /** A target found tied to a source, with its mapped value m, set once the lock is let go:
        the master volume (`chain` -1), a layer target (`effect` null) or an effect parameter. */
    struct Hit
    {
        int chain;                      // -1 the master volume, 0 the master chain, n layer n
        int slot;
        LayerTarget layerTarget;
        const EffectTarget* effect;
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

    /** Under the lock: every target tied to the source, in the order they are set. */
    void findTargets (int source, int value, Hits& hits) const;
    void findEffectTargets (int chainIndex, QBAudioProcessorGraph& chain, int source, int value, Hits& hits) const;
    void setTarget (const Hit& hit);
    QBAudioProcessorGraph& chainAt (int chainIndex) const;
    static void setLayerTarget (QBManager& manager, int layerIndex, LayerTarget target, float m);

    static void attachRange (std::map<juce::String, RangeAssignment>& table, const juce::String& name);
    static std::pair<float, float> rangeOf (const std::map<juce::String, RangeAssignment>& table, const juce::String& name);
    static void saveRanges (juce::XmlElement& parent, const juce::String& tag, const std::map<juce::String, RangeAssignment>& table);
    static void loadRanges (const juce::XmlElement* element, std::map<juce::String, RangeAssignment>& table);

    QBManager& manager;

    mutable juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    juce::String learnName;
    bool learning = false;
    std::map<juce::String, int> controllerAssignments;
    std::map<juce::String, WheelAssignment> wheelAssignments;
    std::map<juce::String, RangeAssignment> aftertouchAssignments;
    std::map<juce::String, RangeAssignment> slideAssignments;

    std::array<ChainNames, numChains> chainNames;

    JUCE_DECLARE_NON_COPYABLE (QBMidiMappingsManager)
};
