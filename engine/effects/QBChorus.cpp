#include "engine/effects/QBChorus.h"

#include "core/QBIdentifiers.h"

QBChorus::QBChorus()
    : QBProcessorBase (effectChorus),
      rateId (QBIds::Chorus::rate),
      depthId (QBIds::Chorus::depth),
      dryWetId (QBIds::dryWet)
{
    chorus.setMix (1.0f);
    setWetProportion (defaultWet);
}

QBChorus::~QBChorus() = default;

void QBChorus::updateParameters (const juce::XmlElement& slot)
{
    if (! holdsThisEffect (slot))
        return;

    const juce::ScopedLock sl (lock);

    // Held where the framework's chorus accepts them; only damaged state holds others.
    newRate.store (juce::jlimit (0.0f, 99.99f, (float) readNumber (slot, rateId, defaultRate)));
    newDepth.store (juce::jlimit (0.0f, 1.0f, (float) readNumber (slot, depthId, defaultDepth)));
    setWetProportion ((float) readNumber (slot, dryWetId, defaultWet));
}

void QBChorus::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec = { sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock),
                    (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };
    chorus.prepare (processSpec);
    chorus.setCentreDelay (centreDelayMs);
    chorus.setFeedback (feedback);
    chorus.setRate (appliedRate = newRate.load());
    chorus.setDepth (appliedDepth = newDepth.load());

    // A prepared chorus starts at its settings instead of gliding from the framework's own.
    chorus.reset();
    settledDepth = appliedDepth;

    prepareDryWetMixer (sampleRate, maximumExpectedSamplesPerBlock);
}

void QBChorus::takeNewSettings()
{
    const auto jump = takeJumpRequest();
    const auto rate = newRate.load();
    const auto depth = newDepth.load();

    if (rate != appliedRate)
        chorus.setRate (appliedRate = rate);

    if (depth != appliedDepth)
        chorus.setDepth (appliedDepth = depth);

    // The framework's chorus glides its depth over 50 ms, and only its reset sets it there at
    // once (emptying its few milliseconds of delay, which a built or loaded slot has no use for).
    if (jump && appliedDepth != settledDepth)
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
    takeNewSettings();

    processWetAndDry (buffer, (int) processSpec.numChannels, [this] (juce::dsp::AudioBlock<float> piece)
    {
        chorus.process (juce::dsp::ProcessContextReplacing<float> (piece));
    });
}

void QBChorus::reset()
{
    chorus.reset();
}
