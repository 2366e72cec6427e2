#include "engine/sampler/QBGainPanStage.h"

QBGainPanStage::QBGainPanStage()
{
    // Until the owner is prepared both panners run at 44.1 kHz with 0.05 s ramps.
    preparePanner (panPanner, spec);
    preparePanner (modulationPanner, spec);
}

void QBGainPanStage::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (0, maximumBlockSize), (juce::uint32) juce::jmax (1, numChannels) };
    preparePanner (panPanner, spec);
    preparePanner (modulationPanner, spec);
}

void QBGainPanStage::preparePanner (juce::dsp::Panner<float>& panner, const juce::dsp::ProcessSpec& processSpec)
{
    // The framework's preparation resets both gain ramps to floor (rate x 0.05) samples and
    // jumps them to their targets. The sine 3 dB rule keeps the centre at unity on both sides.
    panner.prepare (processSpec);
    panner.setRule (juce::dsp::Panner<float>::Rule::sin3dB);
}

void QBGainPanStage::applyPanner (juce::dsp::Panner<float>& panner, float panValue, juce::AudioBuffer<float>& buffer)
{
    panner.setPan (juce::jlimit (-1.0f, 1.0f, panValue));

    juce::dsp::AudioBlock<float> block (buffer);
    panner.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void QBGainPanStage::applySmoothedGainAndPan (QBGainPanStage& stage, juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.applyGainRamp (c, 0, n, stage.lastGain, stage.gain);

    stage.lastGain = stage.gain;

    applyPanner (stage.modulationPanner, stage.modulationPan, buffer);
    applyPanner (stage.panPanner, stage.pan, buffer);
}
