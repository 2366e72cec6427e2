#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's parameter slider. It holds no drawing of its own: its look-and-feel
    (QBHorizontalSliderLAF or QBHorizontalWithCentredThumbSliderLAF) draws the title, the value
    text in the slider's unit and the modulation the slider carries, all read from the slider's
    component properties at every paint:

    - "index" (int): the owner's number for the slider; no look reads it.
    - "canDrawModulation" (a number or a bool; absent counts as true): whether the modulation
      dot may show.
    - "modulationValue" (-1 to 1): where a modulation currently drives the parameter.
    - "modulationAmount": the width of the modulation band around a centred thumb, as a share
      of the track's width (its sign is ignored).
    - "unitType" (int): the unit of the value text.
    - "effectType" (int): 8 (the lo-fi effect) makes the text at the maximum read "OFF".

    Owners set the title, range, colours and look once and may write the modulation properties
    on every tick of a timer: the setters repaint only when a value really changes. Right-button
    presses, drags and releases never reach the slider, so the editor's context menu never moves
    a value. Message thread only.
*/
class QBSlider : public juce::Slider
{
public:
    /** A horizontal slider (`juce::Slider::LinearHorizontal`) or, with `horizontal` false, a bar
        (`juce::Slider::LinearBar`); either way with no text box. A negative index is not stored. */
    QBSlider (const juce::String& title, int index, bool horizontal);

    static const juce::Identifier indexProperty;
    static const juce::Identifier canDrawModulationProperty;
    static const juce::Identifier modulationValueProperty;
    static const juce::Identifier modulationAmountProperty;
    static const juce::Identifier unitTypeProperty;
    static const juce::Identifier effectTypeProperty;

    /** The effect type whose slider reads "OFF" at its maximum (the lo-fi effect's bit depth). */
    static constexpr int offAtMaximumEffectType = 8;

    void setIndex (int index);
    void setCanDrawModulation (float flag);
    void setModulationValue (float value);
    void setModulationAmount (float amount);
    void setUnitType (int unitType);
    void setEffectType();

    /** Drops right-button events; true from construction. */
    bool ignoreRightButton = true;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Stores `value` under `name` in a component's properties; false, storing nothing, when
        the property already holds that value. */
    static bool storeProperty (juce::NamedValueSet& properties, const juce::Identifier& name, const juce::var& value);

private:
    bool dropsEvent (const juce::MouseEvent& e) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSlider)
};
