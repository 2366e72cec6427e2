#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class QBManager;
class QBSamplerSound;
class QBSamplerVoiceMPE;
class QBSoundsManager;

/** A layer engine's voice mode. */
enum class QBVoiceMode : juce::uint8
{
    Mono = 0,
    Legato = 1,
    Poly = 2
};

/**
    An MPE sampler engine: 32 voices playing the sounds of its sound list, chosen per note by key,
    velocity and round-robin position. `QBManager`'s preview engine is one of these; each layer's
    engine is a `QBSamplerEngineMPE`, which adds the voice modes.

    Real-time design: one lock, the engine's note lock (`noteLock`, taken around the framework's
    block rendering, which takes its own note-state lock inside), guards everything the note
    handling walks or changes: the sound array, the held-note lists, the voice mode and the
    voices' note bindings. The audio thread holds it for the whole block, and the note handlers
    run inside. The message thread takes it only for
    short, bounded, allocation-free steps: swapping in a sound array built beforehand (after
    hard-stopping the voices of the sounds it drops), emptying the held-note lists, switching the
    voice mode, starting or stopping the preview. Everything that allocates or frees (new sound
    arrays, the note scratch lists, old sounds) happens on the message thread outside the lock.
    The held-note lists and the scratch lists are sized once and never grow on the audio thread.
    So the audio thread never allocates in the note handling and waits at most for one such
    short step. Lock order: the note lock, then the engine lock, then the framework's voice lock.

    Threads: the note handlers run on the audio thread (or on the message thread when it
    releases a layer's notes, under the same lock); `updateEnvelope` and the setters on the
    message thread under `lock`.
*/
class QBSamplerEngineBase : public juce::MPESynthesiser
{
public:
    static constexpr int numVoices = 32;

    /** The framework's block rendering inside the note lock. */
    void renderNextBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int startSample, int numSamples);

    /** The lists the note handling fills on the audio thread, sized for the whole sound list. */
    struct NoteScratch
    {
        NoteScratch() = default;
        explicit NoteScratch (int capacity);

        std::vector<QBSamplerSound*> played;    // the sounds a note-on or note-off touches
        std::vector<QBSamplerSound*> started;   // the sounds `startNote` starts voices for
    };

    QBSamplerEngineBase (juce::MPEInstrument& instrument, QBManager* manager, juce::uint8 layerIndex);
    ~QBSamplerEngineBase() override;

    QBSoundsManager& getSounds() noexcept                       { return *sounds; }
    juce::uint8 getLayerIndex() const noexcept                  { return layerIndex; }
    juce::CriticalSection& getLock() noexcept                   { return lock; }
    juce::CriticalSection& getNoteLock() noexcept          { return noteLock; }
    juce::MPEInstrument& getInstrument() noexcept               { return instrument; }

    /** Starts one voice for every sound the note plays. */
    void startNote (const juce::MPENote& note);

    /** Plays a note that does not come through the engine's instrument (the sound editor's
        keyboard strip, the library's audition and preview), as a note-on of the instrument
        would, under the note lock. Message thread. */
    void startNoteDirectly (const juce::MPENote& note);

    /** Every active voice playing the note's identifier goes to its release. */
    void releaseVoicesForNote (const juce::MPENote& note);

    /** Every active voice goes to its release. */
    void releaseAllVoices();

    /** Every voice ends within 1 ms. */
    void fadeOutAllVoices();

    /** The envelope settings (0 to 1) converted to seconds and copied into every voice. */
    void updateEnvelope();
    const juce::ADSR::Parameters& getEnvelope() const noexcept  { return envelope; }

    /** Hard-stops every voice and empties the sound list. */
    virtual void resetToDefaults();
    virtual void startVoice (QBSamplerVoiceMPE* voice, QBSamplerSound* sound, const juce::MPENote& note);
    virtual void waitForLock() {}

    /** Here: makes sure the voices' back-ends can play the sounds (see `prepareBackends`). */
    virtual void applySettingsToSounds();

    /** Gives every voice a resampling and a repitching back-end for the playback rate, made
        here rather than at note start because they allocate. The repitching back-ends get their
        stretchers (several megabytes and tens of milliseconds each) only once the sound list
        holds a repitching sound; until then such a sound plays through the resampling back-end.
        Voices whose back-ends are replaced stop at once. Message thread. */
    void prepareBackends();

    /** The framework's rate change, then the back-ends for the new rate. */
    void setCurrentPlaybackSampleRate (double newRate) override;

    /** The next round-robin layer of a key or sample layer of a sound: `count` layers, current
        layer `current` (255 for none), mode 0 sequential, 1 random without repeat, 2 random. */
    static int nextRoundRobinLayer (int mode, int count, int current, juce::Random* random);
    static int nextSampleLayer (int mode, int count, int current, juce::Random* random);

    /** Draws from `random` instead of a fresh clock-seeded generator per draw (tests replay). */
    void setRandomSource (juce::Random* random) noexcept        { randomSource = random; }

    // Called by the sound list, inside the note lock.
    void stopVoicesPlayingSoundsOutside (const juce::ReferenceCountedArray<QBSamplerSound>& keptSounds);
    void swapNoteScratch (NoteScratch& other) noexcept          { std::swap (scratch, other); }

    // The envelope settings (0 to 1). Written under `lock` by the setters; the host's parameter
    // reads come from any thread, hence atomics.
    std::atomic<float> attack { 0.0f }, decay { 0.2f }, sustain { 1.0f }, release { 0.0f };

protected:
    void noteAdded (juce::MPENote newNote) override;
    void noteReleased (juce::MPENote finishedNote) override;

    /** The framework's stealing order (the oldest voice first, preferring released ones and
        sparing the lowest and highest held notes), over a list sized once so that a note-on
        with every voice busy allocates nothing. */
    juce::MPESynthesiserVoice* findVoiceToSteal (juce::MPENote noteToStealVoiceFor) const override;

    /** Moves the key's round-robin position one step. */
    void stepRoundRobin (int key);
    void stepSampleLayer (QBSamplerSound& sound);

    using juce::MPESynthesiser::startVoice;
    using juce::MPESynthesiser::stopVoice;

    QBManager* manager;
    const juce::uint8 layerIndex;
    std::unique_ptr<QBSoundsManager> sounds;
    juce::ADSR::Parameters envelope { 0.0f, 0.208f, 1.0f, 0.01f };
    juce::CriticalSection lock;
    juce::CriticalSection noteLock;
    NoteScratch scratch;
    juce::Random* randomSource = nullptr;

private:
    bool hasRepitchingSound() const;

    mutable std::vector<juce::MPESynthesiserVoice*> stealCandidates;
    double backendsRate = 0.0;
    bool backendsHaveStretchers = false;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerEngineBase)
};
