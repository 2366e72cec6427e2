#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The built Brindlex VST3 bundle, loaded through JUCE's own VST3 hosting as a host would load
    it. Tests create instances from it, play them and inspect what comes out.
*/
class HostedPlugin
{
public:
    /** The bundle folder the build produced (Brindlex.vst3). */
    static juce::File getBundle();

    /** Scans the bundle; fails the calling test when it holds no plug-in. */
    static juce::PluginDescription describe();

    /** A new instance, or null with the host's error message in `error`. */
    static std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& error);

    /** The names of the threads of this process (as the kernel keeps them: 15 characters). */
    static juce::StringArray getThreadNames();
};
