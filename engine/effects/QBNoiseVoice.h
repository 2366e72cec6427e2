#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The noise generator's one voice: loops a `QBNoiseSound` under an ADSR envelope and adds it to
    the output. The loop position is never reset, so every note carries on where the last one
    left the recording. The envelope runs at the recording's own rate. The voice never gives its
    note back: it stays assigned (silent once its release ends) and each new note takes it over.

    Threads: the synthesiser (`QBNoiseSampler`) calls every operation under its own lock, on the
    audio thread, and on the thread that applies parameters for `setEnvelope`.
*/
class QBNoiseVoice : public juce::SynthesiserVoice
{
public:
    QBNoiseVoice();
    ~QBNoiseVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override         {}
    void controllerMoved (int, int) override    {}

    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;

    /** Keeps its copy of the envelope settings and applies them to the envelope at once. */
    void setEnvelope (const juce::ADSR::Parameters& parameters);
    const juce::ADSR::Parameters& getEnvelopeParameters() const noexcept    { return envelopeParameters; }

    /** Where the voice is in the recording (frames), and the step of its last block. */
    double getPosition() const noexcept         { return position; }
    double getPitchRatio() const noexcept       { return pitchRatio; }
    bool isEnvelopeActive() const noexcept      { return envelope.isActive(); }

private:
    double position = 0.0;
    double pitchRatio = 1.0;
    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeParameters { 0.1f, 0.1f, 1.0f, 0.1f };

    JUCE_DECLARE_NON_COPYABLE (QBNoiseVoice)
};
