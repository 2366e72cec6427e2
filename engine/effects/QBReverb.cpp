/*
 * Runs a stereo reverb engine over an effect slot's audio and keeps the five numbers it is steered
 * by. Stored settings reach the engine by one route, `takeSettings`, entered either by the thread
 * that applies them or at the start of a block. Both ends meet under the recursive lock, so a
 * block never sees a half-written set.
 */
#include "engine/effects/QBReverb.h"

namespace
{
    // Parameters 1 to 4 of presets "A", "B", "C" and "Z".
    constexpr std::array<std::array<float, 4>, QBReverb::numPresets> presets { {
        { 0.303f, 0.2929f, 1.0f,    0.1313f },
        { 0.697f, 0.5051f, 0.3636f, 0.02022f },
        { 0.798f, 0.3636f, 0.8889f, 0.8081f },
        { 1.0f,   0.4444f, 0.3838f, 1.0f }
    } };
}

QBReverb::QBReverb()
    : QBProcessorBase (effectReverb)
{
}

QBReverb::~QBReverb() = default;

void QBReverb::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Made before the lock is taken: the engine's lines and the scratch channels allocate.
    auto newEngine = std::make_unique<QBReverbEngine> ((float) sampleRate);
    // At least one sample long, because `processBlock` advances by this length and a zero step
    // would never end.
    juce::AudioBuffer<float> newScratch (2, juce::jmax (1, maximumExpectedSamplesPerBlock));

    {
        const juce::ScopedLock sl (lock);
        // The swaps leave the old engine and scratch in the locals, which are freed only after the
        // lock is released.
        std::swap (engine, newEngine);
        std::swap (scratch, newScratch);
        selectPreset (0);
        parameters[0] = defaultDryWet;
        engine->setParameters (parameters.data());
    }
}

void QBReverb::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedNoDenormals noDenormals;

    if (engine == nullptr || buffer.getNumChannels() == 0)
        return;

    // Asked before the values are taken: a request follows its values, so values behind a request
    // seen here are picked up below.
    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeSettings();

    if (jump)
        engine->jumpToTargets();

    // A block longer than the host announced runs in pieces the scratch channels can hold.
    for (int start = 0; start < buffer.getNumSamples(); start += scratch.getNumSamples())
        processChunk (buffer, start, juce::jmin (scratch.getNumSamples(), buffer.getNumSamples() - start));
}

void QBReverb::processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    std::array<float*, 2> channels {};

    for (int c = 0; c < 2; ++c)
        channels[(size_t) c] = c < buffer.getNumChannels() ? buffer.getWritePointer (c, start)
                                                            : scratch.getWritePointer (c);

    const auto mono = buffer.getNumChannels() == 1;

    // A mono buffer feeds its one channel to both sides and gets back the average of the two,
    // so that the dry part keeps its level.
    if (mono)
        juce::FloatVectorOperations::copy (channels[1], channels[0], numSamples);

    engine->process (channels.data(), channels.data(), numSamples);

    if (mono)
    {
        // Dry 0.8 on both sides sums to 1.6 and halves to 0.8; the wet sides, mid + side and mid -
        // side, average to mid, so width has no effect in mono.
        juce::FloatVectorOperations::add (channels[0], channels[1], numSamples);
        juce::FloatVectorOperations::multiply (channels[0], 0.5f, numSamples);
    }
}

void QBReverb::reset()
{
    const juce::ScopedLock sl (lock);

    if (engine != nullptr)
        engine->clear();
}

void QBReverb::selectPreset (int preset)
{
    if (! juce::isPositiveAndBelow (preset, numPresets))
        return;

    // Skips index 0, the mix. Preset 1 puts 0.02022 in parameter 4, about 2 ms of pre-delay.
    std::copy (presets[(size_t) preset].begin(), presets[(size_t) preset].end(), parameters.begin() + 1);
}

void QBReverb::parameterValuesUpdated()
{
    takeSettings();
}

void QBReverb::takeSettings()
{
    const juce::ScopedLock sl (lock);

    if (engine == nullptr)
        return;

    const auto& values = getParameterValues();
    selectPreset (values.getWholeNumber (QBEffectParameterId::presetSelected, defaultPreset));
    // Stored unclamped: 1.5 is reported as 1.5 by `getEngineParameters`, while the engine mixes at
    // 1.
    parameters[0] = (float) values.getNumber (QBEffectParameterId::dryWet, defaultDryWet);
    engine->setParameters (parameters.data());
}

QBReverb::Parameters QBReverb::getEngineParameters() const
{
    const juce::ScopedLock sl (lock);
    return parameters;
}

bool QBReverb::hasEngine() const
{
    const juce::ScopedLock sl (lock);
    return engine != nullptr;
}
