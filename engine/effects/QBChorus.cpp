#include "engine/effects/QBChorus.h"

QBChorus::QBChorus()
    : QBProcessorBase (effectChorus)
{
    chorus.setMix (1.0f);
    setWetProportion (defaultWet);
}

QBChorus::~QBChorus() = default;

void QBChorus::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec = { sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock),
                    (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };
    chorus.prepare (processSpec);
    chorus.setCentreDelay (centreDelayMs);
    chorus.setFeedback (feedback);
    takeParameterChange();
    appliedRate = appliedDepth = -1.0f;
    takeNewSettings();

    // A prepared chorus starts at its settings instead of gliding from the framework's own.
    chorus.reset();
    settledDepth = appliedDepth;

    prepareDryWetMixer (sampleRate, maximumExpectedSamplesPerBlock);
}

void QBChorus::takeNewSettings()
{
    using Id = QBEffectParameterId;
    const auto& values = getParameterValues();

    // Held where the framework's chorus accepts them; only damaged state holds others.
    const auto rate = juce::jlimit (0.0f, 99.99f, (float) values.getNumber (Id::rate, defaultRate));
    const auto depth = juce::jlimit (0.0f, 1.0f, (float) values.getNumber (Id::depth, defaultDepth));
    setWetProportion ((float) values.getNumber (Id::dryWet, defaultWet));

    if (rate != appliedRate)
        chorus.setRate (appliedRate = rate);

    if (depth != appliedDepth)
        chorus.setDepth (appliedDepth = depth);
}

void QBChorus::settleDepth()
{
    // The framework's chorus glides its depth over 50 ms, and only its reset sets it there at
    // once (emptying its few milliseconds of delay, which a built or loaded slot has no use for).
    if (appliedDepth != settledDepth)
    {
        chorus.reset();
        settledDepth = appliedDepth;
    }
}

void QBChorus::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The chorus's feedback rings out into numbers too small to be normal, which cost the
    // processor dearly: they are taken as zero.
    const juce::ScopedNoDenormals noDenormals;
    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeNewSettings();

    if (jump)
        settleDepth();

    processWetAndDry (buffer, (int) processSpec.numChannels, [this] (juce::dsp::AudioBlock<float> piece)
    {
        chorus.process (juce::dsp::ProcessContextReplacing<float> (piece));
    });
}

void QBChorus::reset()
{
    chorus.reset();
}
