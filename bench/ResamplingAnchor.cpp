/*
 * Runs buffers held in memory through JUCE's resampler and sums them into one stereo block, giving
 * a reference cost to time against. Voices are added first, then each call to process renders a
 * block of the size fixed at construction.
 */
#include "ResamplingAnchor.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace bench
{

ResamplingAnchor::ResamplingAnchor (int blockSize)
    : voiceBuffer (2, blockSize), mix (2, blockSize)
{
}

void ResamplingAnchor::addVoice (juce::AudioBuffer<float>& source, double ratio)
{
    Voice voice;
    voice.source = std::make_unique<juce::MemoryAudioSource> (source, false, true);
    // The resampler does not own its source; the voice keeps both, and moving it leaves the
    // pointed-to source in place.
    voice.resampler = std::make_unique<juce::ResamplingAudioSource> (voice.source.get(), false, 2);
    voice.resampler->setResamplingRatio (ratio);
    voice.resampler->prepareToPlay (mix.getNumSamples(), 48000.0);
    voices.push_back (std::move (voice));
}

void ResamplingAnchor::process()
{
    // Voices are added on top of each other, so the previous block must be cleared first.
    mix.clear();
    const auto n = mix.getNumSamples();

    for (auto& voice : voices)
    {
        voice.resampler->getNextAudioBlock (juce::AudioSourceChannelInfo (&voiceBuffer, 0, n));

        for (int c = 0; c < 2; ++c)
            mix.addFrom (c, 0, voiceBuffer, c, 0, n);
    }
}

juce::AudioBuffer<float> loadStereo (const juce::File& file, double seconds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> data;

    if (reader == nullptr)
        return data;

    // The smaller length is chosen in 64 bits before narrowing: asking 3 seconds of a 2-second
    // file at 48000 Hz gives 96000 frames.
    const auto numFrames = (int) std::min (reader->lengthInSamples, (juce::int64) (seconds * reader->sampleRate));
    data.setSize (2, numFrames);
    reader->read (&data, 0, numFrames, 0, true, true);
    return data;
}

} // namespace bench
