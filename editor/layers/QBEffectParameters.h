#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;
class QBAudioProcessorGraph;

/**
    The parameter view of one effect chain (a layer's, or the master's for index -1): the
    controls of the selected slot's effect type. Until its controls are built it shows a plate
    named after the effect shown. Message thread only.
*/
class QBEffectParameters : public juce::Component,
                           public juce::Timer
{
public:
    QBEffectParameters (QBManager& manager, juce::int8 index);
    ~QBEffectParameters() override;

    /** Dims the controls while the selected slot is switched off. */
    void setBypassedLook (bool slotActive);

    /** Shows the controls of this effect type (0 to 11) and hides the others. */
    void setEffectType (int effectType);

    /** Recolours the controls with the layer colour (the master's with colour 7). */
    void updateColours();

    void paint (juce::Graphics& g) override;
    void timerCallback() override {}

    QBManager& manager;
    QBAudioProcessorGraph* graph;
    const juce::int8 index;
    int currentType = 0;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEffectParameters)
};
