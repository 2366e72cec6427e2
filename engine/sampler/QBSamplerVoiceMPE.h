#pragma once

#include "engine/sampler/QBSamplerVoiceMPEBackend.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QBManager;
class QBSamplerSound;

/**
    One of an engine's 32 voices: plays one sound for one MPE note. Turns the note into a
    playback ratio (note, root, tune, octave, transpose, fine, pitch bend, glide, pitch
    modulation), has its back-end render the sample at that ratio in chunks of at most 32
    frames, shapes it with the envelope and applies the sound's pan and the note's velocity and
    volume gain. Owns its back-ends (one of each kind, prepared afresh at every note start so
    that starting a note allocates nothing) and its 2 x 32 work buffer.

    Threads: the engine starts, stops and fades voices under the framework's voice lock, inside
    its note lock (the preview note, `updatePitch` and `quickFadeOut` also come from the message
    thread under those locks); rendering runs on the audio thread under the framework's voice
    lock and `voiceLock`, which nothing else takes. The layer writes `monoGlidePitch` and
    `pitchOffsetCents` on the audio thread between renders. The sound editor reads only `cursor`,
    without a lock: atomics the voice publishes after every chunk.
*/
class QBSamplerVoiceMPE : public juce::MPESynthesiserVoice
{
public:
    static constexpr float quickFadeSeconds = 0.001f;
    static constexpr int chunkFrames = 32;          // glide, bend and modulation apply per chunk
    static constexpr int backendBlockSize = 512;    // one streaming block

    explicit QBSamplerVoiceMPE (QBManager* manager);
    ~QBSamplerVoiceMPE() override;

    using Backends = std::array<std::unique_ptr<QBSamplerVoiceMPEBackend>, 2>;

    /** Installs the back-ends: `resampling` plays repitch mode 0 (and any unknown mode),
        `repitching` mode 1 (when it is ready; otherwise the resampling one stands in). A null
        one keeps the present back-end of its kind; a note playing through a replaced one stops
        at once. Returns the replaced back-ends, for the caller to destroy outside the audio
        thread's locks. Message thread, under the engine's note and voice locks. */
    Backends setBackends (std::unique_ptr<QBSamplerVoiceMPEBackend> resampling,
                          std::unique_ptr<QBSamplerVoiceMPEBackend> repitching);

    /** The back-end of each kind (0 resampling, 1 repitching), or none. */
    QBSamplerVoiceMPEBackend* getBackend (int kind) const noexcept  { return backends[(size_t) kind].get(); }

    /** The back-end of the current note, or none. */
    QBSamplerVoiceMPEBackend* getBackend() const noexcept   { return backend; }

    /** Binds the sound the next `noteStarted` plays. */
    void setSound (QBSamplerSound* sound) noexcept      { currentSound = sound; }
    QBSamplerSound* getSound() const noexcept           { return currentSound; }

    /** The engine's envelope, copied for every following note. */
    void setEnvelope (const juce::ADSR::Parameters& parameters);
    const juce::ADSR::Parameters& getEnvelope() const noexcept  { return envelopeParameters; }

    /** The envelope the current note plays with (the preview's own, or after a quick fade). */
    juce::ADSR::Parameters getPlayingEnvelope() const noexcept  { return envelope.getParameters(); }

    /** Ends the voice within 1 ms: the live envelope becomes attack 0, decay 0, sustain 1,
        release 1 ms and goes to its release (an idle envelope stops at once). The copy of the
        engine's envelope stays for the next note. A previewed sound heard past its start
        reports the end of its preview. */
    virtual void quickFadeOut();

    /** Recomputes the Legato pitch state; the engine's glide setter calls it for every voice. */
    void updatePitch();

    /** The playback ratio of the current note now (Legato: without the glide). */
    double computeRatio (bool withModulation) const noexcept;

    float getVelocityGain() const noexcept              { return velocityGain; }
    double getCurrentRatio() const noexcept             { return currentRatio; }

    float monoGlidePitch = 0.0f;     // key number, written once per block by the layer in Mono
    float pitchOffsetCents = 0.0f;   // modulation pitch offset, written once per block by the layer

    float envelopeLevel = 0.0f;      // after the last chunk
    bool playing = false;            // from note start until the voice ends

    /** What the sound editor draws of the voice: the sound it plays (null once the note has
        ended; readers only compare it, never follow it), the envelope level and the two read
        heads as fractions of the sample layer (the head heard, and the other head while a loop
        crossfade runs; -1 without sample data). Written by the voice's thread, read anywhere. */
    struct Cursor
    {
        std::atomic<const QBSamplerSound*> sound { nullptr };
        std::atomic<float> level { 0.0f };
        std::atomic<float> position { -1.0f };
        std::atomic<float> partner { -1.0f };
    };

    Cursor cursor;

    /** Called when a previewed sound stops on its own or is faded out past its start. */
    std::function<void()> onPreviewEnded;

    juce::CriticalSection voiceLock;

    // juce::MPESynthesiserVoice
    void noteStarted() override;
    void noteStopped (bool allowTailOff) override;
    void notePressureChanged() override     {}
    void notePitchbendChanged() override    {}
    void noteTimbreChanged() override       {}
    void noteKeyStateChanged() override     {}
    void setCurrentSampleRate (double newRate) override;
    using juce::MPESynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;

protected:
    /** The voice's signal when no back-end plays (a sound without sample data): one call per
        frame, the same on both channels. Silence here; test voices play a known level. */
    virtual float nextSourceSample()        { return 0.0f; }

    QBManager* manager;
    float velocityGain = 0.0f;       // note-on velocity / 16383 x sound volume / 100

private:
    void endNote();
    void publishCursor() noexcept;
    void endOnItsOwn();
    double tempoRatioFor (const QBSamplerSound& sound) const;
    double computeCents (bool withModulation) const noexcept;
    double chunkRatio() noexcept;
    void renderSource (int numFrames, double ratio);

    Backends backends;
    QBSamplerVoiceMPEBackend* backend = nullptr;
    juce::AudioBuffer<float> voiceBuffer { 2, chunkFrames };
    double lastChunkCents = 0.0, lastChunkRatio = 1.0;     // render's pitch, under voiceLock

    QBSamplerSound* currentSound = nullptr;
    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeParameters { 0.1f, 0.1f, 1.0f, 0.1f };

    int sampleLayerIndex = 0;
    int note = 60;
    double currentRatio = 0.0;
    double targetRatio = 0.0;
    int glideFramesLeft = 0;
    double glideIncrement = 0.0;
    int glideLength = 0;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerVoiceMPE)
};
