#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    A host parameter whose value, setter and texts are functions supplied by the engine object
    that owns the value (a layer, a sampler engine, the master, a modulation engine, an effect
    slot). The processor owns every registered parameter; the owner keeps a plain pointer so that
    it can mirror its own changes to the host through `QBManager::setExposedParameterValue`.

    Threads: `setValue` arrives on whatever thread the host uses and `getValue`/`getText` at any
    time; the owner's functions take the owner's own locks. The object itself holds no lock.
*/
class QBExposedParameter : public juce::AudioProcessorParameter
{
public:
    struct Description
    {
        juce::String name;
        int numSteps = 101;
        bool isDiscrete = true;
        float defaultValue = 0.0f;
        bool isMetaParameter = true;
        std::function<void (float)> setValue;
        std::function<float()> getValue;
        std::function<juce::String (float, int)> getText;
        std::function<float (const juce::String&)> getValueForText;
    };

    explicit QBExposedParameter (Description&& description);
    ~QBExposedParameter() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override                  { return defaultValue; }
    juce::String getName (int) const override                { return name; }
    juce::String getLabel() const override                   { return {}; }
    int getNumSteps() const override                         { return numSteps; }
    bool isDiscrete() const override                         { return discrete; }
    bool isBoolean() const override                          { return false; }
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override              { return false; }
    bool isAutomatable() const override                      { return true; }
    bool isMetaParameter() const override                    { return metaParameter; }
    Category getCategory() const override                    { return genericParameter; }

private:
    juce::String name;
    int numSteps;
    bool discrete;
    float defaultValue;
    bool metaParameter;
    std::function<void (float)> setValueFunction;
    std::function<float()> getValueFunction;
    std::function<juce::String (float, int)> getTextFunction;
    std::function<float (const juce::String&)> getValueForTextFunction;

    JUCE_DECLARE_NON_COPYABLE (QBExposedParameter)
};
