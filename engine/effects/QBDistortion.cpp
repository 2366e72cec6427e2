#include "engine/effects/QBDistortion.h"

#include <cmath>

namespace
{
constexpr double halfPi = 1.57079633;

// Below this (the smallest normal float) a sample counts as silence.
constexpr double silence = 1.2e-38;

// 32767 x 7.737125245533627e25: a 15-bit value over this, times 2^(exponent + 62), is one
// 15-bit step below a float's precision at that exponent.
constexpr double ditherDivisor = 2.5352238292040035e30;

/** Squares in 32-bit integers, wrapping around on overflow as the counters always have. */
juce::int32 wrappingSquare (juce::int32 value) noexcept
{
    return (juce::int32) ((juce::uint32) value * (juce::uint32) value);
}

double signOf (double x) noexcept
{
    return x > 0.0 ? 1.0 : -1.0;
}
} // namespace

QBDistortion::QBDistortion()
    : QBProcessorBase (effectDistortion)
{
    setWetProportion (defaultWet);
}

QBDistortion::~QBDistortion() = default;

void QBDistortion::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A prepared distortion starts at its drive.
    drive.reset (glideLengthInSamples (sampleRate));
    takeParameterChange();
    takeNewSettings();
    drive.setCurrentAndTargetValue (drive.getTargetValue());

    prepareDryWetMixer (sampleRate, maximumExpectedSamplesPerBlock);
}

void QBDistortion::takeNewSettings() noexcept
{
    using Id = QBEffectParameterId;
    const auto& values = getParameterValues();
    drive.setTargetValue (juce::jlimit (0.0f, 1.0f, (float) values.getNumber (Id::drive, defaultDrive)));
    setWetProportion ((float) values.getNumber (Id::dryWet, defaultWet));
}

void QBDistortion::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeNewSettings();

    if (jump)
        drive.setCurrentAndTargetValue (drive.getTargetValue());

    const Shape blockShape (drive.getNextValue());

    processWetAndDry (buffer, (int) channels.size(), [&] (juce::dsp::AudioBlock<float> piece) { shape (piece, blockShape); });
}

void QBDistortion::reset()
{
    for (auto& channel : channels)
        channel.previousDither = 0.0;
}

void QBDistortion::shape (juce::dsp::AudioBlock<float> block, const Shape& blockShape)
{
    // Sample by sample across the channels: the one dither generator serves them in turn.
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            auto& sample = block.getChannelPointer (c)[i];
            sample = (float) shapeSample (sample, blockShape, channels[c]);
        }
    }
}

double QBDistortion::shapeSample (double x, const Shape& s, ChannelState& channel) noexcept
{
    if (std::abs (x) < silence)
        x = channel.silenceGuard.next();

    for (int fold = 0; fold < s.folds; ++fold)
        x = signOf (x) * std::sin (std::min (std::abs (x) * halfPi, halfPi));

    auto curve = std::min (std::abs (x) * halfPi, halfPi);
    curve = s.squaredDensity > 0.0 ? std::sin (curve) : 1.0 - std::cos (curve);
    x = x > 0.0 ? x * (1.0 - s.blend) + curve * s.blend
                : x * (1.0 - s.blend) - curve * s.blend;

    if (s.trim < 1.0f)
        x *= s.trim;

    int exponent = 0;
    std::frexp ((float) x, &exponent);
    const auto dither = (double) ditherGenerator.next() / ditherDivisor * std::ldexp (1.0, exponent + 62);

    // The difference of successive dithers: white dither shaped to rise with frequency.
    x += dither - channel.previousDither;
    channel.previousDither = dither;
    return x;
}

//==============================================================================
QBDistortion::Shape::Shape (float driveToUse)
    : density ((double) driveToUse * 5.0 - 1.0),
      squaredDensity (density * std::abs (density)),
      blend (std::abs (density)),
      folds (0),
      trim ((float) (1.0 - 0.65 * (double) driveToUse))
{
    while (blend > 1.0)
        blend -= 1.0;

    // One whole sine fold for every unit by which the squared density exceeds 1.
    for (auto remaining = squaredDensity; remaining > 1.0; remaining -= 1.0)
        ++folds;
}

int QBDistortion::DitherGenerator::next() noexcept
{
    state = state * 1103515245u + 12345u;
    return (int) ((state / 65536u) % 32768u);
}

double QBDistortion::SilenceGuard::next() noexcept
{
    const auto n = counter % 1700021 + 1;
    counter = n;

    auto r = wrappingSquare (n) % 170003;
    r = wrappingSquare (r) % 17011;
    r = wrappingSquare (r) % 1709;
    r = wrappingSquare (r) % 173;
    r = wrappingSquare (r) % 17;
    return (double) r * 1.0e-8 * 1.0e-8;
}
