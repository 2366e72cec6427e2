#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QBProcessor;

/**
    The instrument's editor window content. The framework owns it and deletes it before the
    processor. It opens at the size stored in the instrument state (1024 x 768 by default).
*/
class QBEditor : public juce::AudioProcessorEditor
{
public:
    explicit QBEditor (QBProcessor& processor);
    ~QBEditor() override;

    void paint (juce::Graphics& g) override;

private:
    QBProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEditor)
};
