#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class QBManager;
class QBLayer;

/**
    The MPE sampler engine: voices that play the sounds of its sound list. The preview engine is
    one of these; each layer's engine is a `QBSamplerEngineMPE`. Renders on the audio thread.
*/
class QBSamplerEngineBase : public juce::MPESynthesiser
{
public:
    QBSamplerEngineBase (juce::MPEInstrument& instrument, QBManager* manager, QBLayer* layer);
    ~QBSamplerEngineBase() override;

    void setPreviewEngine (bool isPreview) noexcept     { previewEngine = isPreview; }
    bool isPreviewEngine() const noexcept                { return previewEngine; }

protected:
    QBManager* manager;
    QBLayer* layer;

private:
    bool previewEngine = false;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerEngineBase)
};
