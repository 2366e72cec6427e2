#pragma once

#include "core/QBProcessor.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A processor made through the plug-in factory, as hosts and the standalone program make it. */
inline std::unique_ptr<QBProcessor> createProcessor()
{
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    return std::unique_ptr<QBProcessor> (dynamic_cast<QBProcessor*> (created.release()));
}

/** A preview voice that adds a constant level while its note is held: a known sound. */
class ConstantVoice : public QBSamplerVoiceMPE
{
public:
    ConstantVoice() : QBSamplerVoiceMPE (nullptr) {}

    void noteStarted() override                 {}
    void noteStopped (bool) override            { clearCurrentNote(); }

    using QBSamplerVoiceMPE::renderNextBlock;

    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override
    {
        for (int c = 0; c < juce::jmin (2, output.getNumChannels()); ++c)
            juce::FloatVectorOperations::add (output.getWritePointer (c, startSample), 0.5f, numSamples);
    }
};
