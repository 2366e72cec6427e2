#pragma once

#include "core/QBNoteLength.h"
#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bitset>
#include <vector>

class QBManager;

/** The orders in which the arpeggiator plays the held notes. A stored value above 5 plays no
    notes (the note-offs owed are still sent). */
enum class QBArpeggiatorMode : juce::uint8
{
    up = 0,
    down,
    upDown,
    downUp,
    random,
    all
};

/** One step of the arpeggiator's sequencer. The audio thread reads each value without a lock. */
struct QBArpStep
{
    static constexpr float defaultVolume = 1.0f;

    std::atomic<float> volume { defaultVolume };   // 0..1: the step's velocity is volume x 127
    std::atomic<float> pan { 0.0f };               // -50 (left) .. 50 (right)
    std::atomic<int> octIndex { 0 };               // below 0 plays an octave down, above 0 one up
    std::atomic<int> density { 0 };                // 0..5: how often the step sounds (ratchets)
};

/**
    A layer's arpeggiator with its 32-step sequencer: turns the notes held on the layer into a
    stream of note-ons and note-offs, one step after another at a tempo-synced rate, with swing on
    every second step and, while the sequencer is on, each step's velocity, octave, pan and
    ratchets. The layer owns one and, while both are on, passes its block's MIDI through
    `processBlock`, whose output then is the layer's MIDI.

    Threads and locks:
    - The audio thread runs `processBlock` (and through it `processMidi`, `renderNextBlock` and
      `sendNoteOffs`) and owns the clock, the note counts, the notes of the last trigger and the
      note-offs that fall into later blocks.
    - The held notes, the pedal and the sequencer position change from the block's MIDI and, on
      the message thread, from the keyboards and the MIDI manager (`noteOn`, `noteOff`,
      `releaseHeldNotes`). `heldNotesLock` guards them: the block holds it while it plays, so it
      never sees a half-changed list, and the keyboards hold it only for the edit. It is a leaf:
      nothing else is taken or called while it is held.
    - The settings and the steps are atomics that the block reads without a lock. The setters,
      lane edits and loads run on the message thread or a state load's thread (the controller
      mappings also call `setSwing` and `setArpeggiatorNoteLength` from the audio thread) and
      take the engine's recursive `lock` to store a value and to notify. They release it before
      they call anything outside the engine (the linked layers' engines, the MIDI manager, the
      playhead, the pattern library), so no thread ever waits for one engine's lock while
      holding another's, and the order of stores and notifications stays that of a call made
      under the lock.
    Listener calls go through `listeners`: at once on the message thread, queued from others.
*/
class QBArpEngine
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void activeChanged (bool) {}
        virtual void modeChanged (QBArpeggiatorMode) {}
        virtual void swingChanged (int) {}
        virtual void noteLengthChanged (QBNoteLength) {}
        virtual void stepVolumeChanged (int /*step*/) {}
        virtual void stepPanChanged (int /*step*/) {}
        virtual void stepOctaveChanged (int /*step*/) {}
        virtual void stepDensityChanged (int /*step*/) {}
        virtual void volumeSequenceChanged() {}
        virtual void panSequenceChanged() {}
        virtual void octaveSequenceChanged() {}
        virtual void densitySequenceChanged() {}
        virtual void sequencerActiveChanged (bool) {}
        virtual void sequencerLengthChanged (int) {}
    };

    static constexpr int numSteps = 32;
    static constexpr int numNoteNumbers = 128;
    static constexpr int minSequencerLength = 2;
    static constexpr int defaultSequencerLength = 16;
    static constexpr int maxSwing = 100;
    static constexpr int maxDensity = 5;
    static constexpr float maxStepPan = 50.0f;
    static constexpr QBArpeggiatorMode defaultMode = QBArpeggiatorMode::upDown;
    static constexpr QBNoteLength defaultNoteLength = QBNoteLength::sixteenth;

    QBArpEngine (QBManager* manager, juce::uint8 layerIndex);

    //==============================================================================
    // The audio path. The layer calls `processBlock` while it and the engine are on.

    /** One block: follows the held notes from `input`, takes the step length of the rate from
        the playhead, then plays the block into `output` while notes are held, or otherwise
        stands the clock at 0 and ends the notes of the last trigger. Note-offs that fall beyond
        the block are kept and written into the block in which they fall. */
    void processBlock (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples);

    /** Note-ons, note-offs and the sustain pedal of `input`, in order; positions and channels are
        ignored. */
    void processMidi (const juce::MidiBuffer& input);

    /** Runs the step clock over the block and writes the triggers' notes into `output`. Part of
        `processBlock`, which holds the held notes while it runs. */
    void renderNextBlock (juce::MidiBuffer& output, int numSamples);

    /** Ends the notes of the most recent trigger at `samplePosition` (later by the gate offset
        when the layer plays Mono or Legato). Part of `processBlock`. */
    void sendNoteOffs (int samplePosition, juce::MidiBuffer& output);

    //==============================================================================
    // Held notes, also from the keyboards (message thread).

    /** Holds a note (a held note keeps its first velocity and place) and starts the sequencer
        again from its first step. */
    void noteOn (int noteNumber, int velocity);

    /** Releases a held note, or keeps it for the pedal while the pedal is down. Releasing the last
        one in Mono or Legato releases every note of the layer through the MIDI manager. */
    void noteOff (int noteNumber);

    /** `noteOff` for each note held now, in pressing order; the MIDI manager's release of the
        layer calls it (so the last one does not release the layer once more). */
    void releaseHeldNotes();

    /** The held notes in pressing order. Allocates: not for the audio thread. */
    std::vector<int> getHeldNotes() const;

    /** Whether a note the engine has sent may still sound: its note-ons are not all matched, or
        its note-off waits for a later block. The MIDI manager reads it, with `hasNotesOut`, under
        the processor's callback lock to end the notes on an output it leaves. */
    bool isNoteOut (int noteNumber) const;
    bool hasNotesOut() const;

    //==============================================================================
    // Settings. Each `propagate` copies the change to the engines of the other linked layers.

    /** On or off: empties the pedal's notes, releases the layer's notes, tells the playhead that
        playback runs and, when switched off, also switches off the sequencer here and on the
        linked layers. Every engine notifies. */
    void setActive (bool shouldBeActive, bool propagate);

    /** Switching the sequencer on switches the engine on, on the linked layers too. */
    void setSequencerActive (bool shouldBeActive, bool propagate);

    void setArpeggiatorMode (QBArpeggiatorMode newMode, bool propagate);

    /** 0..100; stores, notifies and propagates even an unchanged value. */
    void setSwing (int newSwing, bool propagate);

    /** The step rate; a value beyond the table plays its last entry. Runs for an unchanged
        value too. */
    void setArpeggiatorNoteLength (QBNoteLength newLength, bool propagate);

    /** 2..32 steps. */
    void setSequencerLength (int newLength, bool propagate);

    // One step's value, written into the same step of every linked engine as well.
    void setVolumeForStep (int step, float volume);
    void setPanForStep (int step, float pan);
    void setOctIndexForStep (int step, int octIndex);
    void setDensityForStep (int step, int density);

    // Whole lanes, copied to the linked engines; every engine notifies.
    void randomVolumeSequence();
    void randomPanSequence();
    void randomOctSequence();
    void randomDensitySequence();
    void resetVolumeSequence();
    void resetPanSequence();
    void resetOctSequence();
    void resetDensitySequence();

    /** The layer's clear: off, default settings and steps (on the linked layers too), and no
        pattern loaded. The held notes and the clock stay. */
    void resetToDefaults();

    /** The settings and steps as attributes and children of `element` ("active" left out with
        `excludeActive`). */
    void toXml (juce::XmlElement& element, bool excludeActive) const;

    /** Reads what `toXml` writes (and the older "noteLength"), through the setters. With
        `propagate` false nothing is copied to the linked layers, as an undo wants it: each of
        them is restored to its own recorded settings. A null element changes nothing. */
    void loadFromXml (const juce::XmlElement* element, bool excludeActive, bool propagate = true);

    //==============================================================================
    bool isActive() const noexcept                      { return active.load (std::memory_order_relaxed); }
    bool isSequencerActive() const noexcept             { return sequencerActive.load (std::memory_order_relaxed); }
    int getSwing() const noexcept                       { return swing.load (std::memory_order_relaxed); }
    QBArpeggiatorMode getArpeggiatorMode() const noexcept   { return mode.load (std::memory_order_relaxed); }
    QBNoteLength getArpeggiatorNoteLength() const noexcept  { return noteLength.load (std::memory_order_relaxed); }
    int getSequencerLength() const noexcept             { return sequencerLength.load (std::memory_order_relaxed); }
    const QBArpStep& getStep (int step) const           { return steps[(size_t) step]; }
    juce::uint8 getLayerIndex() const noexcept          { return layerIndex; }

    /** Seeds the random mode's and the randomise operations' generators (tests replay with it). */
    void setRandomSeed (juce::int64 seed);

    void addListener (Listener* l)                      { listeners.add (l); }
    void removeListener (Listener* l)                   { listeners.remove (l); }

    //==============================================================================
    // Read directly by other parts.

    /** The notes of the most recent trigger: the slot the next note takes in the trigger's list.
        The editor lights the played step while it is not 0; the MIDI manager reads it. */
    std::atomic<int> emittedCount { 0 };

    /** Per output note, the note-ons sent that no note-off has matched yet. Audio thread; the
        MIDI manager reads it under the processor's callback lock. */
    std::array<int, numNoteNumbers> noteOnCount {};

    /** The sequencer step whose data the engine plays; the editor lights it. */
    std::atomic<int> currentStep { 0 };

    /** The pan of the most recent note-on, -50..50; the layer pans its audio by it while the
        sequencer is on. Audio thread. */
    float currentPan = 0.0f;

    // The clock (audio thread): samples since the clock started, the step in progress counted
    // from there (both of a swing pair), and the step's length in samples.
    double clockPosition = 0.0;
    juce::int64 lastStepIndex = 0;
    double stepLength = 0.0;

    // Settings, written by the setters (the tests also write them directly).
    std::atomic<bool> active { false };
    std::atomic<bool> sequencerActive { false };
    std::atomic<int> swing { 0 };
    std::atomic<QBArpeggiatorMode> mode { defaultMode };
    std::atomic<QBNoteLength> noteLength { defaultNoteLength };
    std::atomic<int> sequencerLength { defaultSequencerLength };

private:
    /** A note-off that falls into a later block, at its position counted from the start of the
        block in which it was made (moved on at each block). */
    struct PendingNoteOff
    {
        juce::int64 position;
        juce::uint8 channel, note;
    };

    using StepLane = std::array<QBArpStep, numSteps>;

    // Held notes (under heldNotesLock).
    bool releaseNote (int noteNumber);
    void setSustainPedal (bool isDown);

    // The audio path (under heldNotesLock).
    void emitDueNoteOffs (juce::MidiBuffer& output, int numSamples);
    void trigger (int samplePosition, juce::MidiBuffer& output);
    void playNextNotes (int samplePosition, juce::MidiBuffer& output);
    void playHeldNote (int heldIndex, int samplePosition, juce::MidiBuffer& output);
    void addNoteOff (int channel, int note, juce::int64 position, juce::MidiBuffer& output);
    int gateOffset() const;
    int outputChannel() const;
    bool isLayerActive() const;

    // Settings.
    bool isCurrent() const;
    bool isLinked() const;
    template <typename Function> void forEachLinkedEngine (Function&& function);
    template <typename Value> void setStepValue (int step, std::atomic<Value> QBArpStep::* field, Value value,
                                                 void (Listener::* changed) (int));
    template <typename Value> void copyLaneTo (QBArpEngine& other, std::atomic<Value> QBArpStep::* field) const;
    template <typename Value> void finishLaneEdit (std::atomic<Value> QBArpStep::* field, void (Listener::* changed)(), bool toLinked);
    template <typename Value> void resetLane (std::atomic<Value> QBArpStep::* field, Value value, void (Listener::* changed)(), bool toLinked);
    void copyAllLanesTo (QBArpEngine& other) const;
    void readSteps (const juce::XmlElement& element);

    QBManager* manager;
    const juce::uint8 layerIndex;

    // Held notes and the sequencer position, under heldNotesLock.
    mutable juce::CriticalSection heldNotesLock;
    int heldCount = 0;
    std::vector<int> heldNotes;                 // pressing order, each note once
    std::vector<juce::uint8> heldVelocities;    // parallel to heldNotes
    bool sustainDown = false;
    std::bitset<numNoteNumbers> sustainedNotes; // released while the pedal was down
    juce::int64 stepCounter = 0;                // steps begun since the last note-on
    int ratchetIndex = 0;                       // sub-trigger within the step in progress

    // Audio thread.
    std::array<int, numNoteNumbers> soundingNotes {};   // the last trigger's output notes
    std::vector<PendingNoteOff> pendingNoteOffs;        // sized once
    int blockLength = 0;
    juce::Random playRandom;                    // the random mode

    StepLane steps;

    juce::CriticalSection lock;
    juce::Random random;                        // the randomise operations, under the lock
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBArpEngine)
};
