#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace bench
{

/** The benchmarks' sample rate. */
constexpr double sampleRate = 48000.0;

/** A 16-bit WAV file of seeded noise, written on first use and kept for the rest of the run in
    a folder under the (temporary) home folder. The same name gives the same file. */
juce::File getNoiseSample (const juce::String& name, double seconds, int numChannels, int seed);

/** `count` such files of `seconds` each, named by a prefix and their index. */
juce::Array<juce::File> getNoiseSamples (const juce::String& prefix, int count, double seconds, int numChannels);

} // namespace bench
