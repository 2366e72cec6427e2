#pragma once

#include "core/qbr/ThreadPool.h"
#include "engine/effects/QBNoiseSound.h"
#include "engine/effects/QBProcessorBase.h"
#include "engine/performance/QBMidiManager.h"

#include <atomic>
#include <memory>

class QBManager;
class QBNoiseVoice;

/**
    The noise generator of an effect slot ("NOISE"): a one-voice synthesiser that loops one of
    fifteen embedded noise recordings under an envelope whenever notes play, and adds it to the
    chain's signal. Notes come from the followed layer's MPE instrument while that layer is on
    (the chain's own layer; layer 0 for the master chain), otherwise from the MIDI the block
    brings. "DRY_WET" is not read.

    Recordings are decoded on the shared pool, in jobs named "LoadNoiseJob0" to "LoadNoiseJob14",
    and swapped into the synthesiser under its lock; only the last one asked for lands. A sound
    the synthesiser lets go of is kept in `retiredSounds` and freed off the audio thread once no
    voice holds it.

    Threads and locks:
    - Audio thread: `processBlock`, and the note callbacks of the followed instrument (inside
      its lock, while its layer's engine renders). The synthesiser's lock serialises notes,
      rendering, the updater's writes into the sound and the voice, and the swap of a sound.
    - Its settings live in the effect's parameter values (`QBProcessorBase`). The updater runs on
      any thread under `lock` and applies an element's at once; the audio thread takes changed
      ones at the start of its next block. Both apply them under the synthesiser's lock. A new
      noise type is asked for on the message thread at once. Another thread (the audio thread
      taking an automated "NOISE") only raises a flag, which the generator's timer turns into
      the load on the message thread: posting a message from there would allocate.
    - Construction and destruction on the message thread. The destructor leaves the instrument
      and the MIDI manager and removes its own load jobs, waiting for a running one.
*/
class QBNoiseSampler : public QBProcessorBase,
                       private QBMidiManager::Listener,
                       private juce::MPEInstrument::Listener,
                       private juce::Timer
{
public:
    static constexpr int numRecordings = 15;

    // What the generator runs on when its element lacks a value (the envelope's are 0 to 1).
    static constexpr int defaultNoiseType = 0;
    static constexpr double defaultVolume = 0.5;
    static constexpr int defaultTune = 0;
    static constexpr double defaultAttack = 0.0, defaultDecay = 0.0, defaultSustain = 1.0, defaultRelease = 0.0;

    /** `layerIndex` is the chain's layer, 0 to 3, or 255 for the master chain. Without a
        `manager` (tests) it follows no instrument and plays the block's MIDI. */
    QBNoiseSampler (QBManager* manager, juce::uint8 layerIndex);
    ~QBNoiseSampler() override;

    /** Sets the synthesiser's output rate; nothing else. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Asks for recording `index` (0 to 14; others keep the present one). */
    void setNoiseType (int index);

    // Its values: "NOISE", "TUNE", "VOLUME" and the envelope ("ATTACK", "DECAY", "SUSTAIN",
    // "RELEASE", each 0 to 1).

    /** The last "NOISE" value applied (also one that named no recording). */
    int getNoiseType() const noexcept           { return noiseType.load(); }

    /** The recording the synthesiser plays (-1 until the first has been decoded). */
    int getLoadedRecording() const noexcept     { return loadedRecording.load(); }

    /** The sound the synthesiser holds, or null. */
    QBNoiseSound::Ptr getSound() const;

    QBNoiseVoice& getVoice() noexcept;
    juce::Synthesiser& getSynthesiser() noexcept;

    bool isMasterChain() const noexcept         { return master; }
    int getFollowedLayer() const noexcept       { return followedLayer; }

    /** "LoadNoiseJob" followed by the recording's index. */
    static juce::String getJobName (int index);

    /** The embedded FLAC stream of recording `index` (0 to 14): its data and size in bytes. */
    static std::pair<const void*, size_t> getRecording (int index);

private:
    class Engine;
    class LoadJob;

    // QBMidiManager::Listener
    void allNotesOffForLayer (juce::uint8 channel, juce::uint8 layer) override;

    // juce::MPEInstrument::Listener
    void noteAdded (juce::MPENote newNote) override;
    void noteReleased (juce::MPENote finishedNote) override;

    // juce::Timer: starts a load asked for on another thread.
    void timerCallback() override;
    static constexpr int loadRequestIntervalMs = 25;

    void parameterValuesUpdated() override;
    void takeSettings();

    void startLoad();
    void install (QBNoiseSound::Ptr sound, int index);
    void freeUnusedRetiredSounds();
    bool isFollowedLayerActive() const;

    /** The followed layer's instrument (null without a manager); the one place that knows
        where the layers' instruments live. */
    juce::MPEInstrument* getFollowedInstrument() const;
    void listenToFollowedInstrument (bool shouldListen);

    QBManager* manager;
    const juce::uint8 layerIndex;
    const bool master;
    const int followedLayer;
    std::shared_ptr<qbr::ThreadPool> pool;

    std::unique_ptr<Engine> synthesiser;
    QBNoiseVoice* voice = nullptr;

    std::atomic<float> volume { 0.5f };
    std::atomic<int> tune { 0 };
    std::atomic<int> noiseType { 0 };   // changed under the synthesiser's lock
    std::atomic<int> requestedRecording { -1 };
    std::atomic<bool> loadRequested { false };   // by another thread, for the timer
    std::atomic<int> loadedRecording { -1 };

    juce::CriticalSection retiredLock;   // guards retiredSounds; never taken by the audio thread
    juce::ReferenceCountedArray<juce::SynthesiserSound> retiredSounds;

    juce::MidiBuffer noMidi;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (QBNoiseSampler)
};
