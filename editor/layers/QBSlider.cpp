/*
 * Keeps display hints for the look-and-feel in the slider's component properties and filters its
 * mouse events. The three modulation setters share storeProperty(), whose result decides whether
 * to repaint; the index, unit and effect type are written directly and request no repaint. All
 * mouse handlers ask dropsEvent(), so a press, its drags and its release are judged by one rule.
 */
#include "editor/layers/QBSlider.h"

// The names are shared with the code that draws the slider, which would find nothing under a name
// changed only here.
const juce::Identifier QBSlider::indexProperty { "index" };
const juce::Identifier QBSlider::canDrawModulationProperty { "canDrawModulation" };
const juce::Identifier QBSlider::modulationValueProperty { "modulationValue" };
const juce::Identifier QBSlider::modulationAmountProperty { "modulationAmount" };
const juce::Identifier QBSlider::unitTypeProperty { "unitType" };
const juce::Identifier QBSlider::effectTypeProperty { "effectType" };

QBSlider::QBSlider (const juce::String& title, int index, bool horizontal)
    : juce::Slider (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearBar, juce::Slider::NoTextBox)
{
    setTitle (title);

    // A bar slider without a text box draws its outline in this colour.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setIndex (index);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool QBSlider::storeProperty (juce::NamedValueSet& properties, const juce::Identifier& name, const juce::var& value)
{
    // A property that is not there yet counts as a change, so a first value of 0 is stored and
    // reported too.
    if (const auto* stored = properties.getVarPointer (name); stored != nullptr && *stored == value)
        return false;

    properties.set (name, value);
    return true;
}

void QBSlider::setIndex (int index)
{
    if (index >= 0)
        getProperties().set (indexProperty, index);
}

void QBSlider::setCanDrawModulation (float flag)
{
    if (storeProperty (getProperties(), canDrawModulationProperty, flag))
        repaint();
}

void QBSlider::setModulationValue (float value)
{
    // Limited before the comparison, so going from 1.5 to 2.0 stores 1 both times and causes no
    // second repaint.
    if (storeProperty (getProperties(), modulationValueProperty, juce::jlimit (-1.0f, 1.0f, value)))
        repaint();
}

void QBSlider::setModulationAmount (float amount)
{
    if (storeProperty (getProperties(), modulationAmountProperty, amount))
        repaint();
}

void QBSlider::setUnitType (int unitType)
{
    getProperties().set (unitTypeProperty, unitType);
}

void QBSlider::setEffectType()
{
    getProperties().set (effectTypeProperty, offAtMaximumEffectType);
}

bool QBSlider::dropsEvent (const juce::MouseEvent& e) const noexcept
{
    return ignoreRightButton && e.mods.isRightButtonDown();
}

void QBSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! dropsEvent (e))
        juce::Slider::mouseDown (e);
}

void QBSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dropsEvent (e))
        juce::Slider::mouseDrag (e);
}

void QBSlider::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still lists the released button in the modifiers of a mouse-up, so the release is
    // dropped along with its press.
    if (! dropsEvent (e))
        juce::Slider::mouseUp (e);
}
