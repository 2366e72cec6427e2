#pragma once

#include "editor/layers/QBFilterTypeSelector.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBHorizontalWithCentredThumbSliderLAF.h"
#include "editor/layers/QBNoiseTypeSelector.h"
#include "editor/layers/QBReverbCredit.h"
#include "editor/layers/QBSlider.h"
#include "engine/performance/QBModulationEngine.h"

#include "core/QBEffectType.h"

#include <array>
#include <memory>
#include <vector>

class QBManager;
class QBAudioProcessorGraph;
class QBDrawableButton;
class QBTextButton;
class QBMeter;

/**
    The parameters of the selected slot of one effect chain (a layer's, index 0 to 3, or the
    master's, index -1): the controls of all eleven effect types, built once, of which the group
    of the shown type is visible.

    Every control writes into the chain's selected slot, read at each write, by its bare
    parameter id: sliders one undo step per gesture (a drag, a double-click or an Alt-click reset),
    buttons and selectors one per click, the filter type none. The chain stores the value,
    applies it and, in a plug-in, reports it to the host; the owner hands the slot's element
    back through `loadFromXml`, which sets the controls without notification, so following the
    chain (host automation, undo, a state load) never records a step or writes the host.

    Each slider's component ID is the composite parameter id with the chain's suffix
    ("DELAY TIME_LEFT 2", "EQ FREQUENCY_1 Master"); the modulation engines know it with
    " (slot + 1)" after it. A 41 ms timer shows where they drive the visible group's sliders.

    Message thread only.
*/
class QBEffectParameters : public juce::Component,
                           public juce::Timer
{
public:
    using QBFilterTypeSelector = ::QBFilterTypeSelector;
    using QBNoiseTypeSelector = ::QBNoiseTypeSelector;

    static constexpr int timerIntervalMs = 41;
    static constexpr float dimmedAlpha = 0.3f;
    static constexpr int reverbRadioGroup = 20;
    static constexpr int numReverbPresets = 4;
    static constexpr juce::uint32 backgroundColour = 0xff373645;

    QBEffectParameters (QBManager& manager, juce::int8 index);
    ~QBEffectParameters() override;

    /** Shows the group of this effect type (1 to 11) and hides every other control; 0 and
        numbers above 11 hide everything. */
    void setEffectType (int type);

    /** Dims (alpha 0.3) or restores the controls of the type shown now; the others keep theirs. */
    void setBypassedLook (bool dimmed);

    /** Sets the controls of the slot element's "type" from its attributes (missing ones take
        their defaults), without notification. A null element, or one without a type 1 to 11,
        changes nothing. */
    void loadFromXml (const juce::XmlElement* slotXml);

    /** The layer's pack colour (white for the master) on every slider's thumb and the filter
        type highlight. */
    void updateColours();

    int getEffectType() const noexcept              { return currentType; }

    /** The slider of a type's parameter id, or null. */
    QBSlider* getSlider (int type, const juce::String& parameterId) const;

    /** Every control of a type's group, in the order they were built. */
    std::vector<juce::Component*> getGroup (int type) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    QBManager& manager;
    QBAudioProcessorGraph* const graph;
    const juce::int8 index;
    const juce::String nameSuffix;      // " 1" to " 4", or " Master"

    QBHorizontalSliderLAF baseLook, eqGainLook;
    QBHorizontalWithCentredThumbSliderLAF centredLook, dryWetLook;

    // The controls that are not sliders (owned with the others, below).
    std::array<QBDrawableButton*, numReverbPresets> reverbButtons {};
    QBReverbCredit* reverbCredit = nullptr;
    QBTextButton* syncButton = nullptr;
    QBTextButton* compensateGainButton = nullptr;
    QBFilterTypeSelector* filterTypeSelector = nullptr;
    QBNoiseTypeSelector* noiseTypeSelector = nullptr;
    QBMeter* compressorMeter = nullptr;

private:
    enum class Kind { slider, toggle, reverbPreset, filterType, noiseType, meter, credit };

    /** One control of one type's group. */
    struct Control
    {
        int type;
        Kind kind;
        juce::String parameterId;           // bare id; empty for the meter and the credit
        double loadValue = 0.0;             // taken when the slot element lacks the attribute
        int number = 0;                     // a reverb button's preset
        std::unique_ptr<juce::Component> component;
        std::array<QBModulationEngine::TargetKey, 4> targets {};    // sliders: per slot
    };

    /** What sets one slider apart: the rows of the per-type tables. */
    enum class Look { base, eqGain, centred, dryWet };

    struct SliderSpec
    {
        const juce::String& parameterId;
        bool bar;                   // a bar (LinearBar), else a line (LinearHorizontal)
        Look look;
        double minimum, maximum, interval;
        int unit;
        double midPoint;            // 0: linear travel
        double reset;               // also the value a missing attribute loads
        bool titled = true;
    };

    /** A running row position while one type's group is laid out. */
    struct Rows
    {
        int y, rest;
    };

    //==============================================================================
    // Builders, one per type, called by the constructor in this order.
    void eq();
    void reverb();
    void delay();
    void filter();
    void distortion();
    void chorus();
    void phaser();
    void lofi();
    void compressor();
    void limiter();
    void noise();

    /** Makes a slider in `slot` with the shared settings (range 0 to 1, percent, the base look,
        white thumb on the master) and adds it visible. */
    QBSlider& createSlider (std::unique_ptr<juce::Component>& slot, const juce::String& title, bool horizontal);

    /** Makes a pill-shaped text toggle (delay "SYNC", limiter "COMPENSATE GAIN") in `slot`. */
    QBTextButton& createToggleButton (std::unique_ptr<juce::Component>& slot, const juce::String& text);

    /** A type's DRY/WET slider, reset and loaded at `reset`. */
    QBSlider& addDryWetSlider (int type, double reset);

    /** A slider of a type's table, wired to the write path. */
    QBSlider& addSlider (int type, const SliderSpec& spec);

    Control& addControl (int type, Kind kind, const juce::String& parameterId, double loadValue);

    void wireSlider (QBSlider& slider, const juce::String& parameterId);

    //==============================================================================
    void writeParameter (const juce::String& parameterId, float value);
    void writeAsOneStep (const juce::String& parameterId, float value);

    void updateVisibility();
    bool isVisibleInGroup (const Control& control) const;
    bool takesDimming (const Control& control) const;
    void loadControl (Control& control, const juce::XmlElement& slot);
    void showModulation (Control& control, int slot);

    juce::Component* find (int type, const juce::String& parameterId) const;
    QBSlider* findSlider (int type, const juce::String& parameterId) const;

    //==============================================================================
    // Layout.
    int percentOfHeight (float percent) const;
    int rowHeight() const;
    juce::Rectangle<int> nextRow (Rows& rows, bool wide) const;
    juce::Rectangle<int> nextToggleRow (Rows& rows) const;
    void skipGap (Rows& rows) const;
    juce::Rectangle<int> widen (juce::Rectangle<int> row) const;
    juce::Rectangle<int> dryWetRow (const Rows& rows) const;
    Rows firstRows() const;

    void place (int type, const juce::String& parameterId, juce::Rectangle<int> bounds);
    void layOutSliderRows (int type, std::initializer_list<const juce::String*> ids, Rows& rows);
    void layOutEq();
    void layOutReverb();
    void layOutDelay();
    void layOutFilter();
    void layOutCompressor();
    void layOutLimiter();
    void layOutNoise();
    void layOutSimple (int type, std::initializer_list<const juce::String*> ids);

    //==============================================================================
    bool isMaster() const noexcept                  { return index < 0; }

    int currentType = 0;
    std::vector<Control> controls;
    int x0 = 0, columnWidth = 0, columnTop = 0, available = 0;    // the column, set by resized

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEffectParameters)
};
