#include "engine/performance/QBModulationEngine.h"

#include "core/QBExposedParameter.h"
#include "core/QBManager.h"
#include "core/QBParameterText.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"

namespace
{
    const juce::StringArray noteLengthNames { "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };
    const juce::StringArray motionNames { "Loop", "Ping-Pong", "Reverse" };
    const juce::StringArray shapeNames { "1", "2", "3", "4", "5", "6" };   // the shapes' names come with the modulation engines

    juce::String onOffText (float v)    { return v > 0.5f ? "On" : "Off"; }
}

QBModulationEngine::QBModulationEngine (QBManager& owner, int engineIndex)
    : manager (owner),
      index (engineIndex)
{
    sequence.fill (defaultStepValue);
    updatePhaseIncrement();
}

void QBModulationEngine::process (const juce::AudioBuffer<float>& buffer)
{
    phase += phaseIncrement.load (std::memory_order_relaxed) * buffer.getNumSamples();
    phase -= std::floor (phase);
}

void QBModulationEngine::updatePhaseIncrement()
{
    phaseIncrement.store (frequency.load() / manager.getPlayhead().sampleRate, std::memory_order_relaxed);
}

void QBModulationEngine::reset()
{
    {
        const juce::ScopedLock sl (lock);
        frequency = defaultFrequency;
        retriggerActive = false;
        syncActive = false;
        noteLength = defaultNoteLength;
        motion = 0;
        shape = 0;
        infinityActive = false;
        infinityCounter = defaultInfinityCounter;
        bypassAllActive = false;
        stepsNumber = numSequencerSteps;
        sequence.fill (defaultStepValue);
        phase = 0.0;
        assignments.clear();
        updatePhaseIncrement();
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

std::optional<QBModulationEngine::Range> QBModulationEngine::rangeFor (const juce::String& targetName)
{
    if (targetName.startsWith ("VOLUME LAYER") || targetName == "VOLUME MASTER")
        return Range { 0.0f, 1.0f, 1.0f };

    if (targetName.startsWith ("PAN LAYER") || targetName == "PAN MASTER")
        return Range { -1.0f, 1.0f, 0.0f };

    if (targetName.startsWith ("OCTAVE LAYER"))
        return Range { -2400.0f, 2400.0f, 0.0f };

    if (targetName.startsWith ("TRANSPOSE LAYER"))
        return Range { -1200.0f, 1200.0f, 0.0f };

    if (targetName.startsWith ("FINE LAYER"))
        return Range { -100.0f, 100.0f, 0.0f };

    return std::nullopt;
}

std::pair<bool, float> QBModulationEngine::getModulationValueForParameter (const juce::String& targetName, bool) const
{
    const auto range = rangeFor (targetName);
    const auto neutral = range.has_value() ? range->neutral : 0.0f;

    if (! range.has_value())
        return { true, neutral };

    const juce::ScopedLock sl (lock);

    for (const auto& assignment : assignments)
    {
        if (assignment.target != targetName)
            continue;

        if (assignment.bypassed)
            return { true, neutral };

        const auto v = juce::jlimit (-1.0f, 1.0f, assignment.amount * output);
        const auto span = range->maximum - range->minimum;
        const auto value = range->minimum + ((v + 1.0f) / 2.0f + assignment.position / 2.0f) * span;
        return { false, juce::jlimit (range->minimum, range->maximum, value) };
    }

    return { true, neutral };
}

void QBModulationEngine::addModulationToParamsList (const Assignment& assignment)
{
    {
        const juce::ScopedLock sl (lock);
        assignments.push_back (assignment);
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

void QBModulationEngine::removeAllModulations()
{
    {
        const juce::ScopedLock sl (lock);
        assignments.clear();
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

void QBModulationEngine::removeModulationWithName (const juce::String& name)
{
    {
        const juce::ScopedLock sl (lock);
        std::erase_if (assignments, [&name] (const Assignment& a) { return a.target == name; });
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

bool QBModulationEngine::hasAssignments() const
{
    const juce::ScopedLock sl (lock);
    return ! assignments.empty();
}

void QBModulationEngine::setRetriggerActive (bool shouldRetrigger, bool fromHost)
{
    storeSetting (retriggerActive, shouldRetrigger, fromHost, retriggerParameter, shouldRetrigger ? 1.0f : 0.0f);
}

void QBModulationEngine::retrigger()
{
    const juce::ScopedLock sl (lock);

    if (retriggerActive)
        phase = 0.0;
}

void QBModulationEngine::saveToXml (juce::XmlElement& parent) const
{
    parent.createNewChildElement ("E");
}

void QBModulationEngine::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

//==============================================================================
std::vector<QBModulationEngine::Assignment> QBModulationEngine::getAssignments() const
{
    const juce::ScopedLock sl (lock);
    return assignments;
}

void QBModulationEngine::setModulationParamsList (std::vector<Assignment> newAssignments)
{
    {
        const juce::ScopedLock sl (lock);
        assignments.swap (newAssignments);
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

void QBModulationEngine::setBypassAllActive (bool shouldBypassAll)
{
    {
        const juce::ScopedLock sl (lock);
        bypassAllActive.store (shouldBypassAll);
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

void QBModulationEngine::setSequencerLenghtStepsNumber (int numSteps)
{
    {
        const juce::ScopedLock sl (lock);
        stepsNumber.store (juce::jlimit (1, numSequencerSteps, numSteps));
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

void QBModulationEngine::setSequencerStepValue (int step, float value)
{
    if (! juce::isPositiveAndBelow (step, numSequencerSteps))
        return;

    {
        const juce::ScopedLock sl (lock);
        sequence[(size_t) step] = juce::jlimit (0.0f, 1.0f, value);
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

float QBModulationEngine::getSequencerStepValue (int step) const
{
    if (! juce::isPositiveAndBelow (step, numSequencerSteps))
        return 0.0f;

    const juce::ScopedLock sl (lock);
    return sequence[(size_t) step];
}

int QBModulationEngine::getTargetLayerNumber (const juce::String& targetName)
{
    // The name's trailing digits; an effect target ends in its slot's parenthesis and names none.
    return targetName.getTrailingIntValue();
}

void QBModulationEngine::removeModulationsInLayerIndex (int layerIndex)
{
    {
        const juce::ScopedLock sl (lock);

        if (assignments.empty())
            return;

        std::erase_if (assignments, [layerIndex] (const Assignment& a) { return getTargetLayerNumber (a.target) == layerIndex + 1; });
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

//==============================================================================
template <typename Value>
void QBModulationEngine::storeSetting (std::atomic<Value>& setting, Value value, bool fromHost,
                                       QBExposedParameter* parameter, float normalisedValue)
{
    {
        const juce::ScopedLock sl (lock);

        if (setting.load() == value)
            return;

        setting.store (value);
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });

    if (! fromHost && parameter != nullptr && ! QBProgramKind::isStandaloneProgram())
        manager.setExposedParameterValue (parameter, normalisedValue);
}

void QBModulationEngine::setSyncActive (bool shouldSync, bool fromHost)
{
    storeSetting (syncActive, shouldSync, fromHost, syncParameter, shouldSync ? 1.0f : 0.0f);
}

void QBModulationEngine::setFrequency (double newFrequency, bool fromHost)
{
    newFrequency = juce::jlimit (minimumFrequency, maximumFrequency, newFrequency);
    storeSetting (frequency, newFrequency, fromHost, frequencyParameter,
                  (float) ((newFrequency - minimumFrequency) / (maximumFrequency - minimumFrequency)));
    const juce::ScopedLock sl (lock);
    updatePhaseIncrement();
}

void QBModulationEngine::setLoopLengthRate (int choice, bool fromHost)
{
    choice = juce::jlimit (0, numNoteLengths - 1, choice);
    storeSetting (noteLength, choice, fromHost, noteLengthParameter, QBParameterText::choiceCentre (choice, 1.0f / numNoteLengths));
}

void QBModulationEngine::setMotion (int choice, bool fromHost)
{
    choice = juce::jlimit (0, numMotions - 1, choice);
    storeSetting (motion, choice, fromHost, motionParameter, QBParameterText::choiceCentre (choice, 1.0f / numMotions));
}

void QBModulationEngine::setSelectedShapeType (int choice, bool fromHost)
{
    choice = juce::jlimit (0, numShapes - 1, choice);
    storeSetting (shape, choice, fromHost, shapeParameter, QBParameterText::choiceCentre (choice, 1.0f / numShapes));
}

void QBModulationEngine::setInfinityActive (bool shouldBeActive, bool fromHost)
{
    storeSetting (infinityActive, shouldBeActive, fromHost, infinityActiveParameter, shouldBeActive ? 1.0f : 0.0f);
}

void QBModulationEngine::setInfinityCounter (int counter, bool fromHost)
{
    counter = juce::jlimit (0, maximumInfinityCounter, counter);
    storeSetting (infinityCounter, counter, fromHost, infinityCounterParameter, (float) counter / (float) maximumInfinityCounter);
}

//==============================================================================
namespace
{
    QBExposedParameter* makeSwitch (const juce::String& name, std::function<void (bool)> set, std::function<bool()> get)
    {
        QBExposedParameter::Description description;
        description.name = name;
        description.numSteps = 2;
        description.defaultValue = 0.0f;
        description.setValue = [set] (float v) { set (v > 0.5f); };
        description.getValue = [get] { return get() ? 1.0f : 0.0f; };
        description.getText = [] (float v, int) { return onOffText (v); };
        description.getValueForText = [get] (const juce::String& text)
        {
            return QBParameterText::readSwitch (text).value_or (get()) ? 1.0f : 0.0f;
        };
        return new QBExposedParameter (std::move (description));
    }
}

QBExposedParameter* QBModulationEngine::makeChoiceParameter (const juce::String& name, const juce::StringArray& choices, int defaultChoice,
                                                             std::function<void (int)> set, std::function<int()> get)
{
    const auto k = choices.size();
    const auto step = 1.0f / (float) k;

    QBExposedParameter::Description description;
    description.name = name;
    description.numSteps = k;
    description.defaultValue = QBParameterText::choiceCentre (defaultChoice, step);
    description.setValue = [set, step, k] (float v) { set (QBParameterText::choiceIndex (v, step, k)); };
    description.getValue = [get, step] { return QBParameterText::choiceCentre (get(), step); };
    description.getText = [choices, step, k] (float v, int) { return choices[QBParameterText::choiceIndex (v, step, k)]; };
    description.getValueForText = [choices, get, step] (const juce::String& text)
    {
        return QBParameterText::choiceCentre (QBParameterText::readChoice (text, choices).value_or (get()), step);
    };
    return new QBExposedParameter (std::move (description));
}

QBExposedParameter* QBModulationEngine::getSyncActiveParameter()
{
    syncParameter = makeSwitch ("SYNC MODULATION " + juce::String (index + 1),
                                [this] (bool on) { setSyncActive (on, true); }, [this] { return isSyncActive(); });
    return syncParameter;
}

QBExposedParameter* QBModulationEngine::getRetriggerActiveParameter()
{
    retriggerParameter = makeSwitch ("RETRIGGER MODULATION " + juce::String (index + 1),
                                     [this] (bool on) { setRetriggerActive (on, true); }, [this] { return isRetriggerActive(); });
    return retriggerParameter;
}

QBExposedParameter* QBModulationEngine::getFrequencyParameter()
{
    constexpr auto span = maximumFrequency - minimumFrequency;

    QBExposedParameter::Description description;
    description.name = "RATE MODULATION " + juce::String (index + 1);
    description.numSteps = 101;
    description.defaultValue = 1.0f;
    description.setValue = [this] (float v) { setFrequency (minimumFrequency + span * juce::jlimit (0.0, 1.0, (double) v), true); };
    description.getValue = [this] { return (float) ((getFrequency() - minimumFrequency) / span); };
    description.getText = [] (float v, int) { return juce::String (minimumFrequency + span * v, 2); };
    description.getValueForText = [this] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        const auto rate = number.has_value() ? juce::jlimit (minimumFrequency, maximumFrequency, *number) : getFrequency();
        return (float) ((rate - minimumFrequency) / span);
    };
    frequencyParameter = new QBExposedParameter (std::move (description));
    return frequencyParameter;
}

QBExposedParameter* QBModulationEngine::getNoteLengthRateSelectedParameter()
{
    noteLengthParameter = makeChoiceParameter ("NOTE LENGTH MODULATION " + juce::String (index + 1), noteLengthNames, defaultNoteLength,
                                               [this] (int i) { setLoopLengthRate (i, true); }, [this] { return getLoopLengthRate(); });
    return noteLengthParameter;
}

QBExposedParameter* QBModulationEngine::getMotionParameter()
{
    motionParameter = makeChoiceParameter ("MOTION MODULATION " + juce::String (index + 1), motionNames, 0,
                                           [this] (int i) { setMotion (i, true); }, [this] { return getMotion(); });
    return motionParameter;
}

QBExposedParameter* QBModulationEngine::getShapeTypeParameter()
{
    shapeParameter = makeChoiceParameter ("SHAPE MODULATION " + juce::String (index + 1), shapeNames, 0,
                                          [this] (int i) { setSelectedShapeType (i, true); }, [this] { return getSelectedShapeType(); });
    return shapeParameter;
}

QBExposedParameter* QBModulationEngine::getInfinityActiveParameter()
{
    infinityActiveParameter = makeSwitch ("INFINITY ACTIVE " + juce::String (index + 1),
                                          [this] (bool on) { setInfinityActive (on, true); }, [this] { return isInfinityActive(); });
    return infinityActiveParameter;
}

QBExposedParameter* QBModulationEngine::getInfinityCounterParameter()
{
    QBExposedParameter::Description description;
    description.name = "INFINITY COUNTER " + juce::String (index + 1);
    description.numSteps = maximumInfinityCounter + 1;
    description.defaultValue = (float) defaultInfinityCounter / (float) maximumInfinityCounter;
    description.setValue = [this] (float v) { setInfinityCounter (juce::roundToInt (juce::jlimit (0.0f, 1.0f, v) * maximumInfinityCounter), true); };
    description.getValue = [this] { return (float) getInfinityCounter() / (float) maximumInfinityCounter; };
    description.getText = [] (float v, int) { return juce::String (juce::roundToInt (v * maximumInfinityCounter)); };
    description.getValueForText = [this] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        const auto counter = number.has_value() ? juce::jlimit (0.0, (double) maximumInfinityCounter, *number) : (double) getInfinityCounter();
        return (float) (counter / maximumInfinityCounter);
    };
    infinityCounterParameter = new QBExposedParameter (std::move (description));
    return infinityCounterParameter;
}
