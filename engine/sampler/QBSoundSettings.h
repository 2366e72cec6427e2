#pragma once

#include "engine/sampler/streaming/QBSampleLocation.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    The settings of one sound as a plain record: its sample files with their tempos and every
    setting field. Carries a sound's settings between the sound, the stored settings block and
    the sound list. A value type with no lock of its own; it lives on whichever thread builds it.
*/
struct QBSoundSettings
{
    /** One sample file of the sound and its tempo in beats per minute (0: detect it). */
    struct SampleEntry
    {
        QBSampleLocation location;
        int tempo = 0;
    };

    // The stored block: 75 bytes always, 12 more that older blocks lack.
    static constexpr int blockSize = 87;
    static constexpr int mandatoryBlockSize = 75;

    static constexpr int maxKey = 127;
    static constexpr int maxVelocity = 127;
    static constexpr int maxRepitchMode = 1;
    static constexpr int maxFormantMode = 1;

    /** The block as stored text ("87." then the encoded bytes). */
    juce::String toBase64() const;

    /** Reads a stored block. Text that does not decode changes nothing and returns false. Fields
        a short block lacks: the optional ones take their defaults, the mandatory ones keep their
        values. Keys, velocities and modes are held within their ranges here; a non-finite float
        reads as its default. */
    bool fromBase64 (const juce::String& text);

    /** A sound needs at least one sample file; a record without one is refused. */
    bool hasSamples() const noexcept                { return ! entries.empty(); }

    std::vector<SampleEntry> entries;

    float start = 0.0f, end = 1.0f, loopStart = 0.0f, loopEnd = 1.0f;
    float fadeIn = 0.0f, fadeOut = 0.0f, loopCrossfade = 0.0f;
    juce::uint8 loop = 0, pingPong = 0, reverse = 0;
    int volume = 100;
    float pan = 0.0f;
    int tune = 0;
    int rootNote = 60;
    int mappedNote = 60;
    int keyRangeLow = 0, keyRangeHigh = 127;
    int velocityRangeLow = 0, velocityRangeHigh = 127;
    float zoomLeft = 0.0f, zoomRight = 1.0f;
    juce::uint8 repitchMode = 1, formantMode = 0, tempoSync = 0;
    double speedFactor = 1.0;
    juce::uint8 loopPositionSync = 0;
};
