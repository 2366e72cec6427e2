#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class QBSamplerSound;

/**
    What a voice asks of the machinery that turns a sound's sample data into audio at a pitch
    ratio: prepare for a note, take the pitch, tempo and speed ratios, render a chunk, and say
    whether it still plays and where. The resampling and repitching back-ends implement it.

    Threads: owned by one voice and called only by it: `prepare` and the ratio setters from
    `noteStarted` (audio thread, or message thread for the preview note, under the framework's
    voice lock), `render` and `setPitchRatio` from the voice's render under its `voiceLock`.
    The sound editor reads the positions without a lock; they are plain values whose
    staleness only affects drawing.
*/
class QBSamplerVoiceMPEBackend
{
public:
    virtual ~QBSamplerVoiceMPEBackend() = default;

    virtual void prepare (QBSamplerSound& sound, int sampleLayerIndex, int blockSize, double sampleRate) = 0;
    virtual void setPitchRatio (double ratio) = 0;

    /** Sample tempo / host tempo. */
    virtual void setTempoRatio (double ratio) = 0;

    /** 1 / the sound's speed factor. */
    virtual void setSpeedFactor (double factor) = 0;

    /** Whether the repitching stage corrects formants (sound's formant mode 1). */
    virtual void setFormantCorrection (bool) {}

    /** Fills the given frames of the given buffer (at most the voice's chunk). */
    virtual void render (const juce::AudioSourceChannelInfo& info) = 0;

    /** False once the reader has passed the end of the region. */
    bool isPlaying() const noexcept                 { return playing; }

    /** Where the sound editor and the preview check see the note: the crossfade tail's position
        while the tail is shown, else the main head's (fractions of the sample layer). */
    float getReportedPosition() const noexcept      { return tailShown ? tailPosition : playPosition; }

protected:
    bool playing = false;
    float playPosition = 0.0f;
    float tailPosition = 0.0f;
    bool tailShown = false;
};
