#include "engine/sampler/QBTempoDetection.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
    /** The tempo whose beat length fits the sample best: the number of beats and its binary
        logarithm both close to whole numbers. None when no tempo comes closer than 1 (a sample
        without frames or sample rate). Single precision, as the stored tempos were found. */
    std::optional<int> estimateFromLength (juce::int64 lengthInFrames, double sampleRate)
    {
        const auto length = (float) (juce::int32) lengthInFrames;
        const auto rate = (float) sampleRate;
        auto smallest = 1.0f;
        std::optional<int> estimate;

        for (int tempo = QBTempoDetection::lowestTempo; tempo <= QBTempoDetection::highestTempo; ++tempo)
        {
            const auto beats = length / ((60.0f / (float) tempo) * rate);
            const auto octaves = std::log2 (beats);
            const auto offOctave = std::round (octaves) - octaves;
            const auto offBeat = std::round (beats) - beats;
            const auto distance = std::sqrt (offOctave * offOctave + offBeat * offBeat);

            if (distance < smallest)   // NaN never wins
            {
                smallest = distance;
                estimate = tempo;
            }
        }

        return estimate;
    }

    /** The estimate with its halves and doubles that stay within 60 to 240, ascending. */
    juce::Array<int> candidatesAround (int estimate)
    {
        juce::Array<int> candidates { estimate };

        for (auto half = estimate / 2; half >= QBTempoDetection::lowestTempo; half /= 2)
            candidates.addIfNotAlreadyThere (half);

        for (auto twice = estimate * 2; twice <= QBTempoDetection::highestTempo; twice *= 2)
            candidates.addIfNotAlreadyThere (twice);

        candidates.sort();
        return candidates;
    }

    int closestToMean (const juce::Array<int>& candidates)
    {
        auto sum = 0.0;

        for (auto c : candidates)
            sum += c;

        const auto mean = sum / candidates.size();
        auto best = candidates.getFirst();

        for (auto c : candidates)   // ascending: the lower one keeps a tie
            if (std::abs (c - mean) < std::abs (best - mean))
                best = c;

        return best;
    }
}

juce::Array<int> QBTempoDetection::findTempoNumbers (const juce::String& name)
{
    juce::Array<int> numbers;
    auto p = name.getCharPointer();

    while (! p.isEmpty())
    {
        if (! p.isDigit())
        {
            ++p;
            continue;
        }

        juce::int64 value = 0;
        auto overflowed = false;

        for (; p.isDigit(); ++p)
        {
            value = value * 10 + (*p - '0');
            overflowed = overflowed || value > std::numeric_limits<juce::int32>::max();

            if (overflowed)
                value = 0;
        }

        if (! overflowed && value >= lowestTempo && value <= highestTempo)
            numbers.addIfNotAlreadyThere ((int) value);
    }

    numbers.sort();
    return numbers;
}

int detectSampleTempo (const juce::File& file, juce::int64 lengthInFrames, double sampleRate)
{
    const auto numbers = QBTempoDetection::findTempoNumbers (file.getFileNameWithoutExtension());

    if (numbers.size() == 1)
        return numbers.getFirst();

    const auto estimate = estimateFromLength (lengthInFrames, sampleRate);

    if (! estimate.has_value())
        return QBTempoDetection::fallbackTempo;

    const auto candidates = candidatesAround (*estimate);

    for (auto number : numbers)
        for (auto candidate : candidates)
            if (std::abs (number - candidate) < 2)
                return number;

    return closestToMean (candidates);
}
