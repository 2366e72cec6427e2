#pragma once

#include "engine/sampler/streaming/QBSoundFileCursor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

class QBSamplerSound;
class QBSoundFileHandle;

/**
    What a voice asks of the machinery that turns a sound's sample data into audio at a pitch
    ratio, and the sample reader that every back-end puts behind its pitch machinery: the
    played region with its fades, the loop with crossfade or ping-pong, reverse playback and the
    100 ms declick when the position is moved out from under the head. As an AudioSource the
    back-end is the reader; `render` pulls the back-end's outermost stage.

    Threads: owned by one voice and called only by it: `prepare` and the ratio setters from
    `noteStarted` (audio thread, or message thread for the preview note, under the framework's
    voice lock), `render` and `setPitchRatio` from the voice's render under its `voiceLock`.
    `prepareResources` runs on the message thread while no note plays through the back-end;
    it makes everything that allocates, so that `prepare` and `render` allocate nothing. The
    reader reads the sound's fields without the sound's lock (atomics, read once per call) and
    works out its frames again whenever one of them has changed. The sound editor reads the
    positions without a lock; staleness only affects drawing.
*/
class QBSamplerVoiceMPEBackend : public juce::AudioSource
{
public:
    static constexpr int maxStepFrames = 256;       // one reader step; the crossfade tail's buffer
    static constexpr int minimumEdgeFrames = 32;    // shortest fade or crossfade that avoids a click
    static constexpr double declickSeconds = 0.1;
    static constexpr float declickRestartLevel = 0.1f;

    QBSamplerVoiceMPEBackend();
    ~QBSamplerVoiceMPEBackend() override = default;

    /** Makes the back-end's buffers (and stretcher) for notes at this output rate. Message thread. */
    virtual void prepareResources (double outputRate);

    // juce::AudioSource: `prepareToPlay` resets the reader (allocation-free once the work buffer
    // exists), `getNextAudioBlock` reads the next frames of the sound.
    void prepareToPlay (int blockSize, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    virtual void prepare (QBSamplerSound& sound, int sampleLayerIndex, int blockSize, double sampleRate) = 0;
    virtual void setPitchRatio (double ratio) = 0;

    /** Sample tempo / host tempo. */
    virtual void setTempoRatio (double ratio) = 0;

    /** 1 / the sound's speed factor. */
    virtual void setSpeedFactor (double factor) = 0;

    /** Whether the repitching stage corrects formants (sound's formant mode 1). */
    virtual void setFormantCorrection (bool) {}

    /** Whether the back-end can play a note now (the repitching one needs its stretcher). */
    virtual bool isReady() const noexcept           { return true; }

    /** Fills the given frames of the given buffer. */
    virtual void render (const juce::AudioSourceChannelInfo& info) = 0;

    /** False once the note has played past the end of the region. */
    virtual bool isPlaying() const noexcept         { return playing; }

    /** Frames the reader has given out since the note started, up to the region's end once it
        has passed it. */
    juce::int64 getFramesRead() const noexcept      { return framesRead; }

    /** Where the sound editor and the preview check see the note: the crossfade tail's position
        while the tail is shown, else the main head's (fractions of the sample layer). */
    float getReportedPosition() const noexcept      { return tailShown ? tailPosition : playPosition; }

    float getPlayPosition() const noexcept          { return playPosition; }
    float getTailPosition() const noexcept          { return tailPosition; }
    bool isTailShown() const noexcept               { return tailShown; }

protected:
    /** Pulls `source` into `info` in pieces of at most `maxFrames`, so that a resampler's buffer
        sized for that many frames never grows. */
    static void pullInPieces (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info, int maxFrames);

    /** Stores the sound and layer the next `prepareToPlay` and reads use. */
    void bindSound (QBSamplerSound& sound, int sampleLayerIndex) noexcept;
    double getFileSampleRate() const noexcept;

    QBSamplerSound* sound = nullptr;
    bool playing = false;
    juce::int64 framesRead = 0;
    float playPosition = 0.0f;
    float tailPosition = 0.0f;
    bool tailShown = false;

private:
    /** The sound's fields that place the region, the loop, the fades and the crossfade, as
        fractions. */
    struct LayoutInputs
    {
        float start, end, fadeIn, fadeOut, loopStart, loopEnd, crossfade;
        bool loop, pingPong;

        bool operator== (const LayoutInputs&) const noexcept = default;
    };

    /** Those places in frames. */
    struct Layout
    {
        int length, start, end, fadeIn, fadeOut;
        bool loop, pingPong, crossfades;
        int loopStart, loopEnd, crossfade;
    };

    LayoutInputs readLayoutInputs() const noexcept;
    Layout computeLayout (const LayoutInputs& inputs) const noexcept;

    /** The layout for the sound's present fields: worked out again only when one has changed
        since the last call, so that edits take effect at once. */
    const Layout& currentLayout() noexcept;

    /** Reads play frames [from, from + n) through a head's cursor into `destination` at
        `offset`, reversed when `backwards` (the frames then run from from + n - 1 down);
        outside the file is silence. */
    void readFrames (QBSoundFileCursor& cursor, juce::AudioBuffer<float>& destination, int offset, int from, int n,
                     bool backwards);

    QBSoundFileCursor& headCursor() noexcept    { return cursors[(size_t) headCursorIndex]; }
    QBSoundFileCursor& tailCursor() noexcept    { return cursors[(size_t) (1 - headCursorIndex)]; }

    /** Sums a crossfade tail of n frames read from the tail position onto the output. */
    void addTail (const juce::AudioSourceChannelInfo& info, int offset, int from, int n, bool tailRunsForward,
                  float fromGain, float toGain);

    void runDeclickPhase (const juce::AudioSourceChannelInfo& info, const Layout& layout, int& done);
    int nextStepLength (const Layout& layout, int framesLeft) const noexcept;
    float envelopeProduct (const Layout& layout, int from, int to) const noexcept;
    bool handleLoop (const Layout& layout);

    juce::AudioBuffer<float> workBuffer;
    int sampleLayerIndex = 0;

    // Fixed for a note: the sample layer's handle and length.
    QBSoundFileHandle* handle = nullptr;
    int length = 0;
    LayoutInputs cachedInputs {};
    Layout cachedLayout {};
    bool layoutKnown = false;

    // The main head and the crossfade tail read through cursors of their own; at a crossfaded
    // wrap the tail goes on where the head was, so the two swap.
    std::array<QBSoundFileCursor, 2> cursors;
    int headCursorIndex = 0;

    int position = 0;
    bool forward = true;
    bool inLoop = false;
    float mainGain = 0.0f;
    float tailGain = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> declick { 1.0f };
    int tailReadPosition = 0;
    bool tailForward = true;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerVoiceMPEBackend)
};
