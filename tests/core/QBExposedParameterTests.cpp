/*
 * Tests a parameter in isolation, then inside a processor whose manager reports values to the
 * host. A plain float stands for the engine's value and a listener for the host, so writes to the
 * engine and notifications can be told apart. Off the message thread a report is posted and waits
 * for the dispatch loop; on it, the write and the notifications happen within the call.
 */
#include "core/QBExposedParameter.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// The caller takes ownership: one test wraps the pointer, the other gives it to the processor. The
// callbacks capture store by reference, so it must be alive whenever the parameter is read or
// written.
QBExposedParameter* makeParameter (float& store)
{
    QBExposedParameter::Description description;
    description.name = "VOLUME LAYER 1";
    description.numSteps = 101;
    description.defaultValue = 0.75f;
    description.setValue = [&store] (float v) { store = v; };
    description.getValue = [&store] { return store; };
    description.getText = [] (float v, int) { return juce::String (juce::roundToInt (v * 100.0f)); };
    description.getValueForText = [] (const juce::String&) { return 0.0f; };
    return new QBExposedParameter (std::move (description));
}

TEST (QBExposedParameterTest, ForwardsToItsOwnersFunctionsAndKeepsItsWholeName)
{
    float store = 0.75f;
    std::unique_ptr<QBExposedParameter> parameter (makeParameter (store));

    // The name has 14 characters, so a limit of 8 would cut it if it were applied.
    EXPECT_EQ (parameter->getName (8), "VOLUME LAYER 1");
    EXPECT_EQ (parameter->getLabel(), "");
    EXPECT_EQ (parameter->getNumSteps(), 101);
    EXPECT_TRUE (parameter->isDiscrete());
    EXPECT_FALSE (parameter->isBoolean());
    EXPECT_TRUE (parameter->isMetaParameter());
    EXPECT_TRUE (parameter->isAutomatable());
    EXPECT_EQ (parameter->getDefaultValue(), 0.75f);

    parameter->setValue (0.3f);
    EXPECT_EQ (store, 0.3f);
    EXPECT_EQ (parameter->getValue(), 0.3f);
    EXPECT_EQ (parameter->getText (0.42f, 2), "42");
    EXPECT_EQ (parameter->getValueForText ("anything"), 0.0f);
}

/** What a host hears of one parameter, in order: "begin", "end" and the values. */
struct HostEar : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override          { heard.add (juce::String (value)); }
    void parameterGestureChanged (int, bool starting) override      { heard.add (starting ? "begin" : "end"); }

    juce::StringArray heard;
};

TEST (QBExposedParameterTest, AReportFromAnotherThreadTellsTheValueHeldWhenItRunsAndWritesNothing)
{
    // Makes this thread the message thread. Declared first, it is destroyed after the processor.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));

    float store = 0.75f;
    auto* parameter = makeParameter (store);
    processor->addParameter (parameter);
    HostEar host;
    parameter->addListener (&host);

    // An engine on another thread holds 0.2 and reports it; before the report runs, the engine
    // moves on to 0.4 without reporting (as a layer under the XY pad's movement does).
    std::thread ([&]
    {
        store = 0.2f;
        processor->getManager().setExposedParameterValue (parameter, 0.2f);
        store = 0.4f;
    }).join();

    // The report has been posted but the loop has not run, so the host has heard nothing yet.
    EXPECT_TRUE (host.heard.isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (store, 0.4f) << "the posted report never writes the engine";
    // 0.2 was reported, but the value is read again on delivery, when the store holds 0.4.
    EXPECT_EQ (host.heard, juce::StringArray ({ "begin", "0.4", "end" }));

    // On the message thread the editor's write goes through the parameter at once.
    host.heard.clear();
    processor->getManager().setExposedParameterValue (parameter, 0.6f);
    EXPECT_EQ (store, 0.6f);
    EXPECT_EQ (host.heard, juce::StringArray ({ "begin", "0.6", "end" }));

    // The listener is destroyed before the processor that owns the parameter, so it has to be
    // detached here.
    parameter->removeListener (&host);
}

} // namespace
