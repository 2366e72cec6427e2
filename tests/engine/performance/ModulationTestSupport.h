/*
 * Lets tests drive modulation engines block by block and observe what they announce. The fixture
 * builds a processor, places its playhead, runs an engine over a scratch buffer and reads back
 * target values, while two listeners collect engine notifications as text and host parameter
 * values as numbers. A spy records only after a test has registered it, and its lists grow until
 * the test clears them.
 */
#pragma once

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/** Records every notification of an engine as text, with the value read at delivery. */
struct ModulationListenerSpy : QBModulationEngine::Listener
{
    /* The engine pointer is dropped in each callback, so a spy attached to two engines cannot tell
       them apart. Booleans are written as 0 or 1 and enums as their integer value, for example
       "sync 1". */
    void shapeTypeChanged (QBModulationEngine*, QBModulationShapeTypes s) override     { add ("shape " + std::to_string ((int) s)); }
    void syncActiveChanged (QBModulationEngine*, bool on) override                     { add ("sync " + std::to_string (on)); }
    void loopLengthRateChanged (QBModulationEngine*, QBLoopLength l) override          { add ("loop " + std::to_string ((int) l)); }
    void frequencyChanged (QBModulationEngine*, float hz) override                      { add ("rate " + juce::String (hz).toStdString()); }
    void retriggerActiveChanged (QBModulationEngine*, bool on) override                { add ("retrigger " + std::to_string (on)); }
    void motionChanged (QBModulationEngine*, QBModulationMotion m) override            { add ("motion " + std::to_string ((int) m)); }
    void sequenceChanged (QBModulationEngine*) override                                 { add ("sequence"); }
    void modulationParamsChanged (QBModulationEngine*) override                         { add ("targets"); }
    void bypassAllActiveChanged (QBModulationEngine*, bool on) override                { add ("bypass all " + std::to_string (on)); }
    void infinityActiveChanged (QBModulationEngine*, bool on) override                 { add ("infinity " + std::to_string (on)); }
    void infinityCounterChanged (QBModulationEngine*, juce::uint8 c) override          { add ("counter " + std::to_string ((int) c)); }

    void add (std::string call)     { calls.push_back (std::move (call)); }

    std::vector<std::string> calls;
};

/** The values a host parameter reports to its host. */
struct HostReportSpy : juce::AudioProcessorParameter::Listener
{
    /* The parameter index is ignored, so one spy per parameter keeps the values distinguishable. */
    void parameterValueChanged (int, float value) override  { values.push_back (value); }
    void parameterGestureChanged (int, bool) override       {}

    std::vector<float> values;
};

/** A plug-in processor (synced engines, host parameters) on the message thread. */
class ModulationTest : public ::testing::Test
{
protected:
    QBManager& manager()                            { return processor->getManager(); }
    QBModulationEngine& engine (int i = 0)          { return manager().getModulationEngine (i); }
    QBPlayhead& playhead()                          { return processor->getPlayhead(); }

    /** Runs one block of `numSamples` through an engine. */
    void process (QBModulationEngine& e, int numSamples)
    {
        /* The last argument lets the buffer keep its allocation when the new size fits. The
           samples are not cleared, so a block may still hold earlier content. */
        block.setSize (2, numSamples, false, false, true);
        e.process (block);
    }

    /** One synced block with the host at `position` samples. */
    void processAt (QBModulationEngine& e, juce::int64 position, int numSamples = 64)
    {
        /* The position must be set before the block runs. Nothing here advances it afterwards, so
           consecutive blocks need a new position from each call. */
        playhead().samplePosition = position;
        process (e, numSamples);
    }

    /** A voice of the layer's engine marked as playing a note, or not. */
    void setLayerSounding (int layer, bool sounding)
    {
        auto& samplerEngine = manager().getLayer (layer).getSamplerEngine();
        /* The flag is written directly on one fixed voice, without starting a note. The cast to a
           reference throws `std::bad_cast` if the voice is of another type. */
        dynamic_cast<QBSamplerVoiceMPE&> (*samplerEngine.getVoice (3)).playing = sounding;
    }

    /* `row` is not range checked, so it must be an existing index of the list. */
    float valueOf (QBModulationEngine& e, int row)  { return e.getModulationParamsList()[(size_t) row].second.getValue(); }

    /* Members are constructed in this order and destroyed in reverse, so the override and JUCE's
       initialiser are in place before the processor is created and remain until it is gone. */
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::AudioBuffer<float> block;
};
