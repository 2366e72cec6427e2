/*
 * Creates WAV files of random noise on demand, so the benchmarks need no audio files of their own.
 * A request for one file looks in a shared folder first and writes the noise only when the name is
 * not there yet; a request for several goes through the same path once per index.
 */
#include "BenchSampleFiles.h"

#include <memory>

namespace bench
{

namespace
{
    juce::File getSampleFolder()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bench-samples");
        folder.createDirectory();
        return folder;
    }

    void writeNoise (const juce::File& file, int numFrames, int numChannels, int seed)
    {
        // The writer takes over the released stream, and its destruction at the end of the
        // function completes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), sampleRate,
                                                    (unsigned int) numChannels, 16, {}, 0));
        jassert (writer != nullptr);

        juce::Random random (seed);
        juce::AudioBuffer<float> chunk (numChannels, 65536);

        for (int done = 0; done < numFrames; done += chunk.getNumSamples())
        {
            // The last chunk may be short: 96000 frames are written as 65536, then 30464.
            const auto count = std::min (chunk.getNumSamples(), numFrames - done);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < count; ++i)
                    chunk.setSample (ch, i, random.nextFloat() * 1.6f - 0.8f);

            writer->writeFromAudioSampleBuffer (chunk, 0, count);
        }
    }
}

juce::File getNoiseSample (const juce::String& name, double seconds, int numChannels, int seed)
{
    const auto file = getSampleFolder().getChildFile (name + ".wav");

    // Only the name is compared, so an existing file comes back even if the length, channel count
    // or seed asked for differs.
    if (! file.existsAsFile())
        writeNoise (file, (int) (seconds * sampleRate), numChannels, seed);

    return file;
}

juce::Array<juce::File> getNoiseSamples (const juce::String& prefix, int count, double seconds, int numChannels)
{
    juce::Array<juce::File> files;

    // Seeds start at 1 and differ per index, so the files hold different noise.
    for (int i = 0; i < count; ++i)
        files.add (getNoiseSample (prefix + juce::String (i), seconds, numChannels, i + 1));

    return files;
}

} // namespace bench
