#include "engine/effects/QBNoiseSound.h"

#include "engine/effects/QBNoiseSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{

QBNoiseSound::Ptr decodeRecording (int index)
{
    const auto [data, size] = QBNoiseSampler::getRecording (index);
    return new QBNoiseSound (data, size);
}

/** The size of every step from one sample to the next, the step from the last back to the
    first (the seam) left out. */
std::vector<float> stepsInside (const float* x, int length)
{
    std::vector<float> steps;
    steps.reserve ((size_t) length);

    for (int i = 1; i < length; ++i)
        steps.push_back (std::abs (x[i] - x[i - 1]));

    return steps;
}

float quantile (std::vector<float> values, double q)
{
    const auto k = (size_t) (q * (double) (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) k, values.end());
    return values[k];
}

/** How bright a signal is: the level of its first difference against its own level. White
    noise gives the square root of 2; every octave of tilt moves it a long way. */
double brightness (const float* x, int length)
{
    double level = 0.0, change = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto step = (double) x[i] - x[(i + length - 1) % length];
        level += (double) x[i] * x[i];
        change += step * step;
    }

    return std::sqrt (change / level);
}

TEST (NoiseRecordingsTest, EveryRecordingDecodesAsDistinctStereoAt48kHz)
{
    std::vector<QBNoiseSound::Ptr> sounds;

    for (int index = 0; index < QBNoiseSampler::numRecordings; ++index)
    {
        SCOPED_TRACE ("recording " + std::to_string (index));
        auto sound = decodeRecording (index);
        EXPECT_EQ (sound->getSourceSampleRate(), 48000.0);
        EXPECT_EQ (sound->getSamples().getNumChannels(), 2);
        EXPECT_GE (sound->getLength(), 48000) << "at least a second, so the loop is not heard as one";
        EXPECT_EQ (sound->getSamples().getNumSamples(), sound->getLength() + 4);

        // Loud enough to be heard under the voice's half gain, never clipped.
        for (int c = 0; c < 2; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (sound->getSamples().getReadPointer (c), sound->getLength());
            EXPECT_LT (juce::jmax (-range.getStart(), range.getEnd()), 0.95f);
            EXPECT_GT (sound->getSamples().getRMSLevel (c, 0, sound->getLength()), 0.03f);
            EXPECT_EQ (sound->getSamples().getMagnitude (c, sound->getLength(), 4), 0.0f) << "the padding is silent";
        }

        for (const auto& other : sounds)
            EXPECT_FALSE (other->getLength() == sound->getLength()
                          && std::equal (other->getSamples().getReadPointer (0), other->getSamples().getReadPointer (0) + 4800,
                                         sound->getSamples().getReadPointer (0)));

        sounds.push_back (sound);
    }
}

TEST (NoiseRecordingsTest, EveryRecordingLoopsWithoutAClickAtTheSeam)
{
    // A click is a step far beyond what the recording's own texture makes: the step from the
    // last sample back to the first must be no larger than 999 in 1000 of the steps inside.
    for (int index = 0; index < QBNoiseSampler::numRecordings; ++index)
    {
        const auto sound = decodeRecording (index);
        const auto length = sound->getLength();

        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE ("recording " + std::to_string (index) + ", channel " + std::to_string (c));
            const auto* x = sound->getSamples().getReadPointer (c);
            EXPECT_LE (std::abs (x[0] - x[length - 1]), quantile (stepsInside (x, length), 0.999));
        }
    }
}

TEST (NoiseRecordingsTest, TheColouredNoisesRiseInBrightnessFromBrownToViolet)
{
    // Brown, pink, white, blue and violet (the editor's "NOISE 3", "2", "1", "4" and "5").
    const int order[] { 2, 1, 0, 3, 4 };
    double previous = 0.0;

    for (auto index : order)
    {
        const auto sound = decodeRecording (index);
        const auto value = brightness (sound->getSamples().getReadPointer (0), sound->getLength());
        EXPECT_GT (value, previous * 1.05) << "recording " << index;
        previous = value;
    }

    const auto white = decodeRecording (0);
    EXPECT_NEAR (brightness (white->getSamples().getReadPointer (0), white->getLength()), std::sqrt (2.0), 0.02);
}

TEST (NoiseSoundTest, AStreamThatDoesNotDecodeGivesASilentSoundOfLengthZero)
{
    const auto [data, size] = QBNoiseSampler::getRecording (0);
    juce::MemoryBlock damaged (data, size);

    damaged[0] = 'X';
    const std::vector<std::pair<const char*, QBNoiseSound::Ptr>> cases {
        { "no FLAC marker", new QBNoiseSound (damaged.getData(), damaged.getSize()) },
        { "nothing", new QBNoiseSound (nullptr, 0) },
        { "text", new QBNoiseSound ("not a recording", 15) },
    };

    for (const auto& [what, sound] : cases)
    {
        EXPECT_EQ (sound->getLength(), 0) << what;
        EXPECT_TRUE (sound->appliesToNote (60) && sound->appliesToChannel (16)) << what;
    }
}

} // namespace
