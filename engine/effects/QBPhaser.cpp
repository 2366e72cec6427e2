#include "engine/effects/QBPhaser.h"

QBPhaser::QBPhaser()
    : QBProcessorBase (effectPhaser)
{
    setWetProportion (defaultWet);
}

QBPhaser::~QBPhaser() = default;

void QBPhaser::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec = { sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock),
                    (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };
    phaser.prepare (processSpec);

    // The centre's place on the phaser's scale depends on the rate: every setting again. A
    // prepared phaser starts at its settings instead of gliding from the framework's own.
    takeParameterChange();
    takeNewSettings (true);
    phaser.reset();
    settledSettings = appliedSettings;
    prepareDryWetMixer (sampleRate, maximumExpectedSamplesPerBlock);
}

void QBPhaser::takeNewSettings (bool force)
{
    using Id = QBEffectParameterId;
    const auto& values = getParameterValues();

    // Held where the framework's phaser accepts them; only damaged state holds others, and a
    // feedback beyond 1 would make it ring louder without end.
    Settings settings;
    settings.rate = juce::jlimit (0.0f, 99.99f, (float) values.getNumber (Id::rate, defaultRate));
    settings.depth = juce::jlimit (0.0f, 1.0f, (float) values.getNumber (Id::depth, defaultDepth));
    settings.frequency = juce::jlimit (1.0f, 20000.0f, (float) values.getNumber (Id::frequency, defaultFrequency));
    settings.feedback = juce::jlimit (-1.0f, 1.0f, (float) values.getNumber (Id::feedback, defaultFeedback));
    settings.mix = juce::jlimit (0.0f, 1.0f, (float) values.getNumber (Id::mix, defaultMix));
    setWetProportion ((float) values.getNumber (Id::dryWet, defaultWet));

    if (force || settings.rate != appliedSettings.rate)            phaser.setRate (settings.rate);
    if (force || settings.depth != appliedSettings.depth)          phaser.setDepth (settings.depth);
    if (force || settings.frequency != appliedSettings.frequency)  phaser.setCentreFrequency (settings.frequency);
    if (force || settings.feedback != appliedSettings.feedback)    phaser.setFeedback (settings.feedback);
    if (force || settings.mix != appliedSettings.mix)              phaser.setMix (settings.mix);

    appliedSettings = settings;
}

void QBPhaser::settleGlides()
{
    // The framework's phaser glides its depth, feedback and mix over 50 ms, and only its reset
    // sets them there at once (emptying its filters, which a built or loaded slot has no use for).
    const auto& a = appliedSettings;
    const auto& s = settledSettings;

    if (a.depth != s.depth || a.feedback != s.feedback || a.mix != s.mix)
        phaser.reset();

    settledSettings = appliedSettings;
}

void QBPhaser::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The phaser's feedback rings out into numbers too small to be normal, which cost the
    // processor dearly: they are taken as zero.
    const juce::ScopedNoDenormals noDenormals;
    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeNewSettings (false);

    if (jump)
        settleGlides();

    processWetAndDry (buffer, (int) processSpec.numChannels, [this] (juce::dsp::AudioBlock<float> piece)
    {
        phaser.process (juce::dsp::ProcessContextReplacing<float> (piece));
    });
}

void QBPhaser::reset()
{
    phaser.reset();
}
