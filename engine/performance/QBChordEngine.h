#pragma once

#include "core/qbr/ListenerList.h"
#include "core/qbr/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <span>
#include <vector>

class QBManager;

/** One note of a chord: sounding, waiting for its strum delay, or the target of a glide. */
struct QBChordNote
{
    int note = 0;               // MIDI note number 0..127
    int velocity = 0;           // 1..127
    int channel = 1;            // the channel its note-on went out on; until then the played note's
    bool triggered = false;     // the note-on has been sent
    int strumDelay = 0;         // samples still to wait before the note-on
};

/** A per-note pitch-bend ramp of a glide, on the 14-bit scale (8192 = centre). */
struct QBChordBendRamp
{
    float current = 8192.0f;    // the value last reached
    float target = 8192.0f;
    int samplesLeft = 0;
    float increment = 0.0f;     // change per sample
    int length = 0;             // ramp length in samples
};

/**
    A layer's chord generator: while enabled, every note that reaches the layer becomes a chord
    of the chosen type, snapped into the chosen scale and key, inverted, shifted by octaves, with
    spread velocities and an optional strum. Each chord note goes out on an MPE member channel of
    its own, taken from the MIDI manager's channel assigner. With bend on, a new key makes the
    sounding chord glide to the new one through per-channel pitch-bend ramps instead of
    retriggering.

    Threads: `processBlock` and `releaseChord` run on the audio thread and own the chord state
    (the note lists, the ramps, the root, the random source). The settings are relaxed atomics:
    the chord panel and the layer's reset write them on the message thread while the audio thread
    reads them; a chord uses the values read at its note-on. `noteOn` and `noteOff` (the editor's
    keyboards, message thread) append to `uiNoteQueue` under `uiNoteQueueLock`, which the audio
    thread only tries to take. The MIDI manager's channel assigner, shared by the four layers'
    generators, is used on the audio thread only (and in `prepare`, while no block runs). The
    MIDI manager's lock is taken only to read the MPE pitch-bend depth when a glide starts.
*/
class QBChordEngine
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void chordSettingsChanged() {}
    };

    static constexpr int noChord = 128;                 // `currentRoot` when no chord sounds
    static constexpr int bendUpdateInterval = 32;       // samples between two pitch-bend updates
    static constexpr int centreBend = 8192;
    static constexpr int maxBend = 16383;

    explicit QBChordEngine (QBManager* manager);

    /** Stores the sample rate and sets aside room for the largest chord; no block runs. */
    void prepare (float sampleRate);

    /** On-screen notes (message thread): queued for the next block, on channel 2. */
    void noteOn (int note, juce::uint8 velocity);
    void noteOff (int note);

    /** Turns the played MIDI of one block into chord notes in `midiOut` (empty on entry). The
        on-screen notes are added to `midiIn` first. Audio thread. */
    void processBlock (juce::MidiBuffer& midiIn, juce::MidiBuffer& midiOut, int numSamples);

    /** Sends note-offs at position 0 for every chord note that sounds (and a centre bend where a
        glide moved it), frees their channels and forgets the chord. The layer calls it at the
        first block after the generator was switched off. Audio thread. */
    void releaseChord (juce::MidiBuffer& midiOut);

    /** True while a chord sounds or waits for its strum. Audio thread. */
    bool isSounding() const noexcept        { return currentRoot != noChord || ! chordNotes.empty(); }

    /** Fills `bendTargets` with the chord for one played note. Audio thread. */
    void getChordNotes (int root, int velocity, int channel);

    /** Orders the values for a strum: mode 0 ascending, 1 descending, 2 shuffled; any other
        mode leaves them as they are. */
    void orderNotesForStrum (int mode, std::span<int> values);

    /** Puts every setting back to its construction value (no notification). */
    void resetSettings();

    void toXml (juce::XmlElement& element) const;
    void loadFromXml (const juce::XmlElement* element);
    void notifyChordSettingsChanged();

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

    /** Makes the shuffles repeat (the random source is otherwise seeded from the clock). */
    void setRandomSeed (juce::int64 seed)                           { random.setSeed (seed); }

    int getCurrentRoot() const noexcept                             { return currentRoot; }
    const std::vector<QBChordNote>& getSoundingNotes() const noexcept    { return chordNotes; }
    const std::vector<QBChordNote>& getBendTargets() const noexcept      { return bendTargets; }
    const std::vector<QBChordBendRamp>& getBendRamps() const noexcept    { return bendRamps; }

    // The settings. The chord panel and the layer's reset write them directly, then call
    // `notifyChordSettingsChanged`.
    qbr::RelaxedAtomic<bool> enabled { false };
    qbr::RelaxedAtomic<int> key { 0 };                  // 0..11, C to B
    qbr::RelaxedAtomic<int> scale { 2 };                // index into the scale table ("Minor")
    qbr::RelaxedAtomic<int> chordType { 4 };            // index into the chord-type table ("Minor Scale")
    qbr::RelaxedAtomic<int> octaveOffset { 2 };         // 0..4: (value - 2) octaves
    qbr::RelaxedAtomic<int> inversion { 2 };            // 0..4: inversion (value - 2)
    qbr::RelaxedAtomic<int> velocityOffset { 0 };       // 0..100: spread of the velocities, percent
    qbr::RelaxedAtomic<int> strumOffset { 0 };          // 0..100: percent of a quarter second per note
    qbr::RelaxedAtomic<int> strumOffsetMode { 0 };      // 0 up, 1 down, 2 random
    qbr::RelaxedAtomic<bool> bendEnabled { false };
    qbr::RelaxedAtomic<int> bendAmount { 0 };           // 0..100: glide time in units of 50 ms

private:
    struct ChordSettings;

    ChordSettings readChordSettings() const;
    void takeOnScreenNotes (juce::MidiBuffer& midiIn);
    void handleEvent (const juce::MidiMessageMetadata& event, int position, juce::MidiBuffer& midiOut);
    void startChord (int root, int velocity, int channel);
    void startGlide (int root, int velocity, int channel);
    void fillMissingTargets();
    void sendNoteOffs (int position, juce::MidiBuffer& midiOut);
    int nextStrumTime (int position, int numSamples) const noexcept;
    void sendDueStrumNotes (int position, juce::MidiBuffer& midiOut);
    void sendBendUpdate (int position, juce::MidiBuffer& midiOut);
    bool isAnyRampRunning() const noexcept;
    void shuffle (std::span<int> values);

    void reserveChannelStorage();
    int takeChannel (int note);
    void freeChannel (int note, int channel);
    int readMpePitchBendDepth() const;

    QBManager* manager;

    float sampleRate = 44100.0f;
    int currentRoot = noChord;
    std::vector<QBChordNote> chordNotes, bendTargets;
    std::vector<QBChordBendRamp> bendRamps;
    int samplesToNextBendUpdate = 0;
    juce::Random random;

    juce::CriticalSection uiNoteQueueLock;
    juce::MidiBuffer uiNoteQueue;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBChordEngine)
};
