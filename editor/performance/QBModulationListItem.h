#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"
#include "editor/layers/QBHorizontalWithCentredThumbSliderLAF.h"
#include "editor/layers/QBSlider.h"
#include "editor/performance/QBModulationList.h"
#include "engine/performance/QBModulationParameter.h"

/**
    One row of the target list: the target's name, its range position (where the live modulation
    is drawn) and amount on centred sliders coloured after the target's layer, and "RESET",
    "BYPASS" and the remove button. A bypassed row dims its sliders and texts. The model sets it
    and installs its handlers. Message thread only.
*/
class QBModulationList::ModulationsListItem : public juce::Component
{
public:
    explicit ModulationsListItem (QBManager& manager);
    ~ModulationsListItem() override;

    /** Shows a target: its name, values and bypass, and the colours of its layer. */
    void showTarget (const juce::String& name, const QBModulationParameter& target);

    /** Takes the layer from the name ("... 3", or "... 3 (2)" for an effect slot) and colours both
        sliders' thumbs in its pack colour, white without one. */
    void updateColours();

    /** The layer a target name belongs to, 0 to 3, or -1 for none. */
    static int layerOfName (const juce::String& name);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr float bypassedSliderAlpha = 0.3f;
    static constexpr juce::uint8 bypassedTextAlpha = 76;
    static constexpr juce::uint32 bypassOnTextColour = 0xffff6370;

    QBManager& manager;
    QBHorizontalWithCentredThumbSliderLAF positionLAF, amountLAF;
    juce::Label nameLabel;
    QBSlider positionSlider { {}, 0, true }, amountSlider { {}, 0, true };
    QBTextButton resetButton, bypassButton;
    QBDrawableButton removeButton;
    int layerIndex = 0;
    bool bypassed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationsListItem)
};
