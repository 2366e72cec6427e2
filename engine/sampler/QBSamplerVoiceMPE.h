#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class QBManager;
class QBSamplerSound;

/**
    One of an engine's 32 voices: the sound it plays, its envelope and the per-block pitch state
    (mono glide note, pitch offset) that the layer writes. This is the part the engine's note
    logic drives; reading sample data through the back-ends comes with the sample read path, and
    until then a voice renders what `nextSourceSample` gives (silence here, a known signal in the
    tests) through its envelope.

    Threads: the engine starts, stops and fades voices under the framework's voice lock, inside
    its note lock; rendering runs on the audio thread under the voice lock. The layer writes
    the glide note and pitch offset on the audio thread between renders. `onPreviewEnded` is set
    on the message thread under the engine's note lock and called on the audio thread.
*/
class QBSamplerVoiceMPE : public juce::MPESynthesiserVoice
{
public:
    static constexpr float quickFadeSeconds = 0.001f;

    explicit QBSamplerVoiceMPE (QBManager* manager);
    ~QBSamplerVoiceMPE() override;

    /** Binds the sound the next `noteStarted` plays. */
    void setSound (QBSamplerSound* sound) noexcept      { currentSound = sound; }
    QBSamplerSound* getSound() const noexcept           { return currentSound; }

    /** The engine's envelope, copied for every following note. */
    void setEnvelope (const juce::ADSR::Parameters& parameters);
    const juce::ADSR::Parameters& getEnvelope() const noexcept  { return envelopeCopy; }

    /** Ends the voice within 1 ms: the live envelope becomes attack 0, decay 0, sustain 1,
        release 1 ms and goes to its release (an idle envelope stops at once). The copy of the
        engine's envelope stays for the next note. */
    virtual void quickFadeOut();

    float monoGlidePitch = 0.0f;     // key number, written once per block by the layer in Mono
    float pitchOffsetCents = 0.0f;   // modulation pitch offset, written once per block by the layer

    /** Called when a previewed sound stops on its own. */
    std::function<void()> onPreviewEnded;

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
    /** The voice's signal before the envelope; one call per rendered sample. */
    virtual float nextSourceSample()        { return 0.0f; }

    QBManager* manager;

private:
    void endNote();
    void endOnItsOwn();

    QBSamplerSound* currentSound = nullptr;
    juce::ADSR::Parameters envelopeCopy;
    juce::ADSR envelope;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerVoiceMPE)
};
