/*
 * Forwards the host's parameter calls to the functions the value's owner supplied, and falls back
 * to a fixed answer wherever a function was left empty.
 */
#include "core/QBExposedParameter.h"

QBExposedParameter::QBExposedParameter (Description&& description)
    : name (description.name),
      numSteps (description.numSteps),
      discrete (description.isDiscrete),
      defaultValue (description.defaultValue),
      metaParameter (description.isMetaParameter),
      setValueFunction (std::move (description.setValue)),
      getValueFunction (std::move (description.getValue)),
      getTextFunction (std::move (description.getText)),
      getValueForTextFunction (std::move (description.getValueForText))
{
}

QBExposedParameter::~QBExposedParameter() = default;

float QBExposedParameter::getValue() const
{
    // Without a getter the default is reported, whatever was passed to setValue before.
    return getValueFunction != nullptr ? getValueFunction() : defaultValue;
}

void QBExposedParameter::setValue (float newValue)
{
    if (setValueFunction != nullptr)
        setValueFunction (newValue);
}

juce::String QBExposedParameter::getText (float value, int maximumStringLength) const
{
    // The fallback prints the raw number and ignores maximumStringLength; a supplied function has
    // to honour the limit itself.
    return getTextFunction != nullptr ? getTextFunction (value, maximumStringLength) : juce::String (value);
}

float QBExposedParameter::getValueForText (const juce::String& text) const
{
    return getValueForTextFunction != nullptr ? getValueForTextFunction (text) : 0.0f;
}
