#include "core/QBPlayhead.h"

#include <cmath>

namespace
{
    // Fractions of a bar: dotted, straight and triplet values from the whole note to the 64th.
    constexpr std::array<double, 21> noteFactors {
        1.5,       1.0,      2.0 / 3.0,
        0.75,      0.5,      1.0 / 3.0,
        0.375,     0.25,     1.0 / 6.0,
        0.1875,    0.125,    1.0 / 12.0,
        0.09375,   0.0625,   1.0 / 24.0,
        0.046875,  0.03125,  1.0 / 48.0,
        0.0234375, 0.015625, 1.0 / 96.0
    };

    // The loop lengths offered as "1/16" to "16" bars.
    constexpr std::array<double, 9> barFactors { 1.0 / 16.0, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0 };

    template <size_t size>
    void fillScaled (std::array<double, size>& lengths, const std::array<double, size>& factors, double scale)
    {
        for (size_t i = 0; i < size; ++i)
            lengths[i] = scale * factors[i];
    }
}

QBPlayhead::QBPlayhead (juce::AudioProcessor& owner)
    : processor (owner)
{
    recomputeLengths();
}

void QBPlayhead::setPlaying (bool isPlaying)
{
    if (isPlaying == playing)
        return;

    const juce::ScopedLock sl (processor.getCallbackLock());

    playing = isPlaying;
    listeners.call (&Listener::playingChanged, isPlaying);
    recomputeLengths();
}

void QBPlayhead::setTempo (double bpm, bool notify)
{
    // A host without a tempo reports zero; the last tempo stays rather than dividing by it.
    if (bpm == tempo || ! (bpm > 0.0) || ! std::isfinite (bpm))
        return;

    const juce::ScopedLock sl (processor.getCallbackLock());

    const auto ratio = tempo / bpm;
    samplePosition = (juce::int64) std::floor ((double) samplePosition * ratio);
    tempo = bpm;
    recomputeLengths();

    if (notify)
        listeners.call ([this] (Listener& l) { l.tempoChanged (tempo); });
}

void QBPlayhead::recomputeLengths()
{
    samplesPerBar = 240.0 / tempo * sampleRate;
    samplesPerBeat = samplesPerBar * 0.25;
    fillScaled (noteLengths, noteFactors, samplesPerBar);
    fillScaled (barLengths, barFactors, samplesPerBar);
}
