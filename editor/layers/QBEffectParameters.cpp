/*
 * Builds the controls of every effect type once, in the constructor, into one flat list, and shows
 * only those of the current type. A user's change goes from a control through writeParameter into
 * the graph's selected slot; stored settings come back through loadFromXml, which sets sliders and
 * toggles without notifications so that a load writes nothing. A timer adds up the modulation
 * aimed at the visible type's sliders. The layout computes one column in resized and hands its
 * rows out from top to bottom, for hidden groups too.
 */
#include "editor/layers/QBEffectParameters.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBMeter.h"
#include "editor/framework/QBTextButton.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "library/QBLibraryManager.h"

namespace
{
    // The builders add 53 controls, so the reserve made from this number leaves room for one more.
    // Raise it with every control added beyond that, or the assertion in addControl fires.
    constexpr int numControls = 54;
    constexpr juce::uint8 masterColourIndex = 7;    // the pack colour that is white

    // The column and its rows, in percent of the panel's width (W) or height (H).
    constexpr double columnLeftPercentW = 8.57, columnWidthPercentW = 82.9, columnTopPercentH = -5.0;
    // Added on both sides of a wide row: at a panel width of 600 the column runs from x 51 for 497
    // pixels, and a wide row from 45 for 509.
    constexpr double wideningPercentW = 1.0;
    constexpr double gapPercentH = 1.84;
    constexpr double dryWetBottomPercentH = 4.4;
    // A toggle row's share of a slider row: at a height of 400 a layer's slider row is 40 pixels,
    // a toggle row 28.
    constexpr double toggleRowShare = 0.7;

    // The toggle buttons' colours.
    constexpr juce::uint32 toggleOffColour = 0xff25252f, toggleOnColour = 0xff195549, toggleOnTextColour = 0xff4df69b;

    // The reverb's mode buttons.
    constexpr juce::uint32 reverbOnColour = 0xff555369;
    // The position in this array is the value stored for the preset (C is 2), and the name also
    // picks the images, "C_Off" and "C_On". Reordering the names would change what stored presets
    // mean.
    const char* const reverbPresetNames[] { "A", "B", "C", "Z" };

    // The filter type text of the master, where the highlight is white.
    constexpr juce::uint32 masterFilterTextColour = 0xff25252f;

    const juce::ModifierKeys resetModifier { juce::ModifierKeys::altModifier };

    bool isStandalone()     { return QBProgramKind::isStandaloneProgram(); }

    QBAudioProcessorGraph* chainOf (QBManager& manager, juce::int8 index)
    {
        // The graph belongs to the master or the layer, and the panel keeps only the pointer, so
        // the manager must outlive the panel.
        return index < 0 ? &manager.getMaster().getEffectChain() : &manager.getLayer (index).getEffectChain();
    }

    juce::String suffixOf (juce::int8 index)
    {
        // The suffix counts layers from 1: index 0 gives " 1". Adding 1 also promotes the int8 to
        // an int, so the String is built from a number.
        return index < 0 ? juce::String (" Master") : " " + juce::String (index + 1);
    }

    /** A parameter id as a title: "TIME_LEFT" reads "TIME LEFT". */
    juce::String titleOf (const juce::String& parameterId)
    {
        return parameterId.replace ("_", " ");
    }

    bool isDelayTime (const juce::String& id)   { return id == QBIds::Delay::timeLeft || id == QBIds::Delay::timeRight; }
    bool isDelayRate (const juce::String& id)   { return id == QBIds::Delay::rateLeft || id == QBIds::Delay::rateRight; }

    /** A look's settings as a panel of this kind writes them. */
    void setTextPlaces (QBHorizontalSliderLAF& look, float trackInset, float titleHeight, float textTop, float dotTop)
    {
        look.trackInsetYPercent = trackInset;
        look.titleFontHeightPercent = titleHeight;
        look.textTopPercent = textTop;
        look.modulationDotTopPercent = dotTop;
    }
}

//==============================================================================
QBEffectParameters::QBEffectParameters (QBManager& owner, juce::int8 chainIndex)
    : manager (owner), graph (chainOf (owner, chainIndex)), index (chainIndex), nameSuffix (suffixOf (chainIndex))
{
    // -1 stands for the master, 0 and up for a layer.
    jassert (index >= -1 && index < QBManager::numLayers);

    setOpaque (true);
    setComponentID ("FxParameters");

    const auto master = isMaster();
    // Only these two looks get their text places here. The EQ gain look is set up in eq() and the
    // DRY/WET look in addDryWetSlider.
    for (auto* look : std::initializer_list<QBHorizontalSliderLAF*> { &baseLook, &centredLook })
        setTextPlaces (*look, master ? 45.7f : 45.8f, master ? 34.0f : 33.65f, master ? -6.7f : -3.29f, 66.0f);

    centredLook.showPanText = false;

    // Comes before the first builder, because addControl hands out references into the vector and
    // growth would leave them dangling.
    controls.reserve (numControls);
    // The builders decide the order of `controls`, which is the order getGroup returns and the
    // reverse of the order of destruction.
    eq();
    reverb();
    delay();
    filter();
    distortion();
    chorus();
    phaser();
    lofi();
    compressor();
    limiter();
    noise();

    startTimer (timerIntervalMs);
}

QBEffectParameters::~QBEffectParameters()
{
    // Stopped first, so that no tick can reach a control that is already gone.
    stopTimer();

    // The controls go before the looks they are drawn with, the last built first.
    for (auto control = controls.rbegin(); control != controls.rend(); ++control)
        control->component.reset();
}

//==============================================================================
// Factories.

QBEffectParameters::Control& QBEffectParameters::addControl (int type, Kind kind, const juce::String& parameterId, double loadValue)
{
    // Checked in debug builds only; a release build would reallocate without a word.
    jassert (controls.size() < controls.capacity());     // references to earlier controls stay valid
    // The component starts out null and the caller must fill it before returning:
    // updateVisibility, setBypassedLook and the others use it without a null check.
    controls.push_back ({ type, kind, parameterId, loadValue, 0, nullptr, {} });
    return controls.back();
}

// Makes a slider with common defaults, gives its ownership to `slot` and returns a reference for
// further setting up. The range, unit and look set here are starting values that addSlider
// overrides from its spec.
QBSlider& QBEffectParameters::createSlider (std::unique_ptr<juce::Component>& slot, const juce::String& title, bool horizontal)
{
    auto slider = std::make_unique<QBSlider> (title, index, horizontal);

    if (isMaster())
        slider->setColour (juce::Slider::thumbColourId, juce::Colours::white);

    slider->setLookAndFeel (&baseLook);
    slider->setRange (0.0, 1.0, 0.001);
    slider->setUnitType (QBHorizontalSliderLAF::percentUnit);

    // Taken before the move, which leaves `slider` null. The object itself stays at its address,
    // so the reference remains good while the slot owns it.
    auto& made = *slider;
    slot = std::move (slider);
    addAndMakeVisible (made);
    return made;
}

// The caller attaches the click handler and stores the returned reference's address; the control's
// slot stays the owner.
QBTextButton& QBEffectParameters::createToggleButton (std::unique_ptr<juce::Component>& slot, const juce::String& text)
{
    auto button = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
    button->setButtonText (text);
    button->marginXPercent = 0.0f;
    button->marginYPercent = 0.0f;
    button->cornerPercent = 50.0f;
    button->fillColour = juce::Colour (toggleOffColour);
    button->fillOnColour = juce::Colour (toggleOnColour);
    button->fillPressedColour = juce::Colour (toggleOnColour);
    button->textOnColour = juce::Colour (toggleOnTextColour);
    button->setClickingTogglesState (true);

    auto& made = *button;
    slot = std::move (button);
    addAndMakeVisible (made);
    return made;
}

// A drag opens an undo action at its start and commits it at its end, and the value changes
// between them write straight into the slot. A whole drag is therefore one step, however many
// values it passes through. The id is captured by copy because the caller's string need not live
// as long as the slider.
void QBEffectParameters::wireSlider (QBSlider& slider, const juce::String& parameterId)
{
    // A double-click or Alt-click reset runs inside the slider's own drag notifications, so it
    // too is one step.
    slider.onDragStart = [this] { manager.getActionManager().beginAction(); };
    slider.onDragEnd = [this] { manager.getActionManager().commitAction(); };
    slider.onValueChange = [this, &slider, parameterId] { writeParameter (parameterId, (float) slider.getValue()); };
}

// Turns one SliderSpec into a wired control. The spec's reset value serves three times: as the
// starting value, as the target of a double-click or Alt-click, and as the value loaded when a
// slot's XML lacks the attribute.
QBSlider& QBEffectParameters::addSlider (int type, const SliderSpec& spec)
{
    auto& control = addControl (type, Kind::slider, spec.parameterId, spec.reset);
    auto& slider = createSlider (control.component, spec.titled ? titleOf (spec.parameterId) : juce::String(), ! spec.bar);

    slider.setRange (spec.minimum, spec.maximum, spec.interval);

    // A midPoint of 0 means a linear slider. Otherwise the skew is derived from the range, so the
    // range must be set first. The filter's frequency, from 50 to 15001 with midPoint 2000, reads
    // 2000 at half travel, where a linear slider would read about 7525.
    if (spec.midPoint > 0.0)
        slider.setSkewFactorFromMidPoint (spec.midPoint);

    slider.setUnitType (spec.unit);
    slider.setDoubleClickReturnValue (true, spec.reset, resetModifier);
    // Silent, and ahead of wireSlider, so building the panel writes nothing to the graph.
    slider.setValue (spec.reset, juce::dontSendNotification);

    switch (spec.look)
    {
        case Look::eqGain:  slider.setLookAndFeel (&eqGainLook); break;
        case Look::centred: slider.setLookAndFeel (&centredLook); break;
        case Look::dryWet:  slider.setLookAndFeel (&dryWetLook); break;
        case Look::base:    break;
    }

    // The modulation target keys below are made from this ID, so it has to be set first. Changing
    // any of its parts, the suffix included, changes the keys that the modulation engines are
    // asked about.
    slider.setComponentID (QBIds::effectIds[(size_t) type] + " " + spec.parameterId + nameSuffix);

    // One key per slot, worked out once so that the timer builds no strings. The number in
    // brackets counts from 1: targets[0] ends in "(1)".
    for (size_t slot = 0; slot < control.targets.size(); ++slot)
        control.targets[slot] = QBModulationEngine::makeTargetKey (slider.getComponentID() + " (" + juce::String (slot + 1) + ")");

    wireSlider (slider, spec.parameterId);
    return slider;
}

// The DRY/WET sliders share one look, and each call sets it up again with the same values, so it
// does not matter which builder runs first. The slider has no drawn title from its spec; the title
// set at the end names the component.
QBSlider& QBEffectParameters::addDryWetSlider (int type, double reset)
{
    setTextPlaces (dryWetLook, 45.79f, 35.0f, -4.85f, 72.0f);
    dryWetLook.modulationDotLeftPercent = 1.8f;
    dryWetLook.showPanText = false;
    dryWetLook.showText = true;

    auto& slider = addSlider (type, { QBIds::dryWet, false, Look::dryWet, 0.0, 1.0, 0.001, QBHorizontalSliderLAF::percentUnit, 0.0, reset });
    slider.setTitle ("DRY/WET");
    return slider;
}

//==============================================================================
// Builders: each type's controls, in the order the constructor calls them.

void QBEffectParameters::eq()
{
    setTextPlaces (eqGainLook, 46.32f, 34.6449f, -2.4f, 77.35f);

    using namespace QBIds::EQ;
    const auto lowest = QBIds::eqGainRange.getStart(), highest = QBIds::eqGainRange.getEnd();
    // About 0.501 as a gain. Used as the midPoint below, it puts -6 dB at half travel, while the
    // reset value 1.0 is 0 dB.
    const auto sixDecibelsDown = juce::Decibels::decibelsToGain (-6.0);
    constexpr auto db = QBHorizontalSliderLAF::decibelsUnit, hz = QBHorizontalSliderLAF::wholeHertzUnit;

    const SliderSpec specs[] {
        { highGain,   true,  Look::eqGain,  lowest, highest, 0.001, db, sixDecibelsDown, 1.0 },
        { frequency1, false, Look::centred, 6000.0, 20000.0, 1.0,   hz, 0.0,             20000.0, false },
        { midGain,    true,  Look::eqGain,  lowest, highest, 0.001, db, sixDecibelsDown, 1.0 },
        { frequency2, false, Look::centred, 600.0,  6000.0,  1.0,   hz, 0.0,             2000.0,  false },
        { lowGain,    true,  Look::eqGain,  lowest, highest, 0.001, db, sixDecibelsDown, 1.0 },
        { frequency3, false, Look::centred, 20.0,   600.0,   1.0,   hz, 0.0,             200.0,   false },
    };

    for (const auto& spec : specs)
        addSlider (effectEQ, spec);
}

void QBEffectParameters::reverb()
{
    for (int preset = 0; preset < numReverbPresets; ++preset)
    {
        // The four buttons share one parameter id, so `number` is what tells them apart when a
        // slot is loaded. find() with this id returns just the first of them.
        auto& control = addControl (effectReverb, Kind::reverbPreset, QBIds::Reverb::presetSelected, 0.0);
        control.number = preset;

        const juce::String name (reverbPresetNames[preset]);
        auto button = std::make_unique<QBDrawableButton> (juce::Colour (backgroundColour));
        button->text = name;
        button->setImages (QBImages::getDrawable (name + "_Off"), nullptr, nullptr, nullptr, QBImages::getDrawable (name + "_On"));
        button->drawBackground = true;
        button->disablePressedLook = true;
        button->marginXPercent = 0.0f;
        button->marginYPercent = 0.0f;
        button->fillColour = juce::Colours::transparentBlack;
        button->fillOnColour = juce::Colour (reverbOnColour);
        button->imageInsetPercent = 18;
        button->textHeightPercent = 10.2f;
        button->textYOffsetPercent = -37;
        button->textXOffsetPercent = -35;
        button->setOpaque (false);
        button->setRadioGroupId (reverbRadioGroup);
        button->setClickingTogglesState (true);
        // The click has to come on the press: the handler below tests for buttonDown, a state that
        // is already over when a click comes on release.
        button->setTriggeredOnMouseDown (true);

        auto& made = *button;
        reverbButtons[(size_t) preset] = &made;

        // Only a press of the mouse chooses: a reload switching the radio group writes nothing.
        made.onClick = [this, &made, preset]
        {
            // Pressing B while A is lit also calls A's handler, as the radio group turns A off. A
            // is not held down at that moment, so only B writes, with the value 1.
            if (made.getState() == juce::Button::buttonDown)
                writeAsOneStep (QBIds::Reverb::presetSelected, (float) preset);
        };

        control.component = std::move (button);
        addAndMakeVisible (made);
    }

    // Matches the preset 0 that loadControl assumes when a slot stores none.
    reverbButtons.front()->setToggleState (true, juce::dontSendNotification);
    addDryWetSlider (effectReverb, 0.1f);

    // The credit stores nothing, hence the empty id. It is in the list so that it is shown, hidden
    // and destroyed with its group.
    auto& credit = addControl (effectReverb, Kind::credit, {}, 0.0);
    auto component = std::make_unique<QBReverbCredit>();
    reverbCredit = component.get();
    credit.component = std::move (component);
    addAndMakeVisible (*reverbCredit);
}

void QBEffectParameters::delay()
{
    using namespace QBIds::Delay;
    constexpr auto ms = QBHorizontalSliderLAF::millisecondsUnit, note = QBHorizontalSliderLAF::noteDivisionUnit;
    constexpr auto percent = QBHorizontalSliderLAF::percentUnit;
    // The float 0.1 widened to double, slightly above 0.1, is the lowest time.
    const auto shortest = (double) 0.1f;

    const SliderSpec times[] {
        { timeLeft,  true, Look::base, shortest, 1000.0, 0.001, ms,   0.0, 500.0 },
        { timeRight, true, Look::base, shortest, 1000.0, 0.001, ms,   0.0, 500.0 },
        { rateLeft,  true, Look::base, 0.0,      20.0,   1.0,   note, 0.0, 7.0 },
        { rateRight, true, Look::base, 0.0,      20.0,   1.0,   note, 0.0, 4.0 },
    };

    for (const auto& spec : times)
        addSlider (effectDelay, spec);

    // The standalone program has no tempo to follow: its delay runs on times alone.
    auto& toggle = addControl (effectDelay, Kind::toggle, QBIds::Delay::sync, 1.0);
    // The button starts off, but the control's load value is 1.0, so a delay slot with no stored
    // SYNC loads as synced.
    syncButton = &createToggleButton (toggle.component, "SYNC");
    syncButton->onClick = [this]
    {
        // The click only writes. Times and rates change places in updateVisibility, which
        // loadFromXml calls when it loads a delay slot.
        if (! isStandalone())
            writeAsOneStep (QBIds::Delay::sync, syncButton->getToggleState() ? 1.0f : 0.0f);
    };

    addSlider (effectDelay, { feedback, true, Look::base, 0.0, 1.0, 0.001, percent, 0.0, 0.5 });
    addSlider (effectDelay, { spread, true, Look::base, 0.0, 1.0, 0.001, percent, 0.0, 0.75 });
    addDryWetSlider (effectDelay, 0.1f);
}

void QBEffectParameters::filter()
{
    using namespace QBIds::Filter;
    addSlider (effectFilter, { frequency, true, Look::base, 50.0, 15001.0, 0.001, QBHorizontalSliderLAF::wholeHertzUnit, 2000.0, 15001.0 });
    addSlider (effectFilter, { resonance, true, Look::base, 1.0, 15.0, 0.001, QBHorizontalSliderLAF::percentUnit, 0.0, 1.0 });

    // `type` here is the parameter id from QBIds::Filter, not an effect type.
    auto& control = addControl (effectFilter, Kind::filterType, type, 0.0);
    auto selector = std::make_unique<QBFilterTypeSelector>();
    filterTypeSelector = selector.get();

    // The type is no undoable edit: a click only writes it.
    for (size_t i = 0; i < selector->typeButtons.size(); ++i)
        selector->typeButtons[i]->onClick = [this, i] { writeParameter (type, (float) i); };

    control.component = std::move (selector);
    addAndMakeVisible (*filterTypeSelector);
}

void QBEffectParameters::distortion()
{
    addSlider (effectDistortion, { QBIds::Distortion::drive, true, Look::base, 0.0, 1.0, 0.001, QBHorizontalSliderLAF::percentUnit, 0.0, 0.7f });
    addDryWetSlider (effectDistortion, 0.15f);
}

void QBEffectParameters::chorus()
{
    using namespace QBIds::Chorus;
    addSlider (effectChorus, { rate, true, Look::base, 0.1, 99.0, 0.001, QBHorizontalSliderLAF::hertzUnit, 25.0, 2.0 });
    addSlider (effectChorus, { depth, true, Look::base, 0.0, 1.0, 0.001, QBHorizontalSliderLAF::percentUnit, 0.0, 0.02f });
    addDryWetSlider (effectChorus, 0.75);
}

void QBEffectParameters::phaser()
{
    using namespace QBIds::Phaser;
    constexpr auto hz = QBHorizontalSliderLAF::hertzUnit, percent = QBHorizontalSliderLAF::percentUnit;

    // The effect's MIX has no control of its own.
    addSlider (effectPhaser, { rate, true, Look::base, 0.1, 99.0, 0.01, hz, 25.0, 2.0 });
    addSlider (effectPhaser, { depth, true, Look::base, 0.0, 1.0, 0.001, percent, 0.0, 0.5 });
    addSlider (effectPhaser, { frequency, true, Look::base, 1.0, 99.0, 0.001, hz, 25.0, 25.0 });
    addSlider (effectPhaser, { feedback, true, Look::base, -1.0, 1.0, 0.001, percent, 0.0, 0.5 });
    addDryWetSlider (effectPhaser, 0.75);
}

void QBEffectParameters::lofi()
{
    using namespace QBIds::LoFi;

    // The effect's RATE has no control of its own; the bit depth reads "OFF" at its top.
    addSlider (effectLoFi, { QBIds::LoFi::noise, true, Look::base, 0.0, 1.0, 0.001, QBHorizontalSliderLAF::percentUnit, 0.0, 0.0 });
    // The top of the range, 33, is one step above the reset value of 32, so a reset does not land
    // on "OFF".
    addSlider (effectLoFi, { bit, true, Look::base, 1.0, 33.0, 1.0, QBHorizontalSliderLAF::integerUnit, 0.0, 32.0 }).setEffectType();
    addDryWetSlider (effectLoFi, 0.5);
}

void QBEffectParameters::compressor()
{
    using namespace QBIds::Compressor;
    constexpr auto ms = QBHorizontalSliderLAF::millisecondsUnit;

    addSlider (effectCompressor, { threshold, true, Look::base, 0.0, 1.0, 0.001, QBHorizontalSliderLAF::decibelsUnit, 0.0,
                                   (double) QBIds::compressorThresholdDefault });
    addSlider (effectCompressor, { ratio, true, Look::base, 1.0, 20.0, 1.0, QBHorizontalSliderLAF::ratioUnit, 0.0, 2.0 });
    addSlider (effectCompressor, { attack, true, Look::base, 0.1, 1000.0, 1.0, ms, 0.0, 2.0 });
    addSlider (effectCompressor, { release, true, Look::base, 0.1, 1000.0, 1.0, ms, 0.0, 300.0 });

    auto& control = addControl (effectCompressor, Kind::meter, {}, 0.0);
    auto meter = std::make_unique<QBMeter> (&manager, (signed char) index, true);
    // loadControl moves it to the selected slot whenever a compressor's settings are loaded.
    meter->slotIndex = 0;       // until a compressor slot is loaded
    compressorMeter = meter.get();
    control.component = std::move (meter);
    addAndMakeVisible (*compressorMeter);

    addDryWetSlider (effectCompressor, 1.0);
}

void QBEffectParameters::limiter()
{
    using namespace QBIds::Limiter;
    addSlider (effectLimiter, { threshold, true, Look::base, 0.0, 1.0, 0.001, QBHorizontalSliderLAF::decibelsUnit, 0.0, 1.0 });
    addSlider (effectLimiter, { release, true, Look::base, 0.1, 1000.0, 1.0, QBHorizontalSliderLAF::millisecondsUnit, 0.0, 100.0 });

    auto& toggle = addControl (effectLimiter, Kind::toggle, compensateGain, 1.0);
    // The caption comes from the id with its underscores turned into spaces.
    compensateGainButton = &createToggleButton (toggle.component, titleOf (compensateGain));
    compensateGainButton->onClick = [this]
    {
        writeAsOneStep (compensateGain, compensateGainButton->getToggleState() ? 1.0f : 0.0f);
    };

    addDryWetSlider (effectLimiter, 1.0);
}

void QBEffectParameters::noise()
{
    using namespace QBIds::Noise;
    constexpr auto percent = QBHorizontalSliderLAF::percentUnit;
    // The EQ's frequency sliders are drawn with the same look, so this moves their modulation dots
    // as well.
    centredLook.modulationDotLeftPercent = 1.8f;

    addSlider (effectNoise, { volume, true, Look::base, 0.0, 1.0, 0.001, percent, 0.0, 0.5 });
    addSlider (effectNoise, { tune, false, Look::centred, -24.0, 24.0, 1.0, QBHorizontalSliderLAF::integerUnit, 0.0, 0.0 });

    // `noise` needs its full name: inside this class the plain name finds the member function
    // noise() before the names brought in by the using directive.
    auto& control = addControl (effectNoise, Kind::noiseType, QBIds::Noise::noise, 0.0);
    auto selector = std::make_unique<QBNoiseTypeSelector>();
    noiseTypeSelector = selector.get();
    selector->onNoiseTypeChosen = [this] (int recording) { writeAsOneStep (QBIds::Noise::noise, (float) recording); };
    control.component = std::move (selector);
    addAndMakeVisible (*noiseTypeSelector);

    // A midPoint of 0.2 gives the lower fifth of the range half of the travel, for finer control
    // of short times. Sustain is linear.
    addSlider (effectNoise, { attack, true, Look::base, 0.0, 1.0, 0.001, percent, 0.2, 0.0 });
    addSlider (effectNoise, { decay, true, Look::base, 0.0, 1.0, 0.001, percent, 0.2, 0.0 });
    addSlider (effectNoise, { sustain, true, Look::base, 0.0, 1.0, 0.001, percent, 0.0, 1.0 });
    addSlider (effectNoise, { release, true, Look::base, 0.0, 1.0, 0.001, percent, 0.2, 0.0 });
}

//==============================================================================
// Writing.

void QBEffectParameters::writeParameter (const juce::String& parameterId, float value)
{
    // The selected slot is read at each write: the panel follows the selection, not a copy of it.
    graph->setParameterValue (graph->getSelectedSlot(), parameterId, value, false, false);
}

// For controls that change in a single click and have no drag to bracket the write: the action is
// opened, written and committed here, so one undo takes the click back.
void QBEffectParameters::writeAsOneStep (const juce::String& parameterId, float value)
{
    auto& history = manager.getActionManager();
    history.beginAction();
    writeParameter (parameterId, value);
    history.commitAction();
}

//==============================================================================
// Showing, dimming, loading.

bool QBEffectParameters::isVisibleInGroup (const Control& control) const
{
    if (control.type != currentType)
        return false;

    // Outside the delay the type alone decides. Within it, a plug-in shows the rates with SYNC on
    // and the times with SYNC off, while the standalone program shows the times and no SYNC
    // button; feedback, spread and DRY/WET fall through to the last line and always show.
    if (control.type != effectDelay)
        return true;

    // The delay follows the tempo only in a plug-in: its rates take the times' places while
    // SYNC is on.
    const auto plugIn = ! isStandalone();

    if (control.parameterId == QBIds::Delay::sync)
        return plugIn;

    // Reads the button, not the stored parameter, so a load must set the button before the
    // visibility is updated.
    const auto synced = plugIn && syncButton->getToggleState();

    if (isDelayTime (control.parameterId))
        return ! synced;

    if (isDelayRate (control.parameterId))
        return synced;

    return true;
}

// Must run again whenever currentType or the SYNC button's state changes, as both feed
// isVisibleInGroup.
void QBEffectParameters::updateVisibility()
{
    for (auto& control : controls)
        control.component->setVisible (isVisibleInGroup (control));
}

// currentType is set first because updateVisibility compares every control with it. An empty
// slot's type matches no control, so the panel is left blank. Stored values are not touched here;
// they come with loadFromXml.
void QBEffectParameters::setEffectType (int type)
{
    currentType = type;
    updateVisibility();
    resized();
}

bool QBEffectParameters::takesDimming (const Control& control) const
{
    // The credit keeps its full strength even while the slot is off.
    if (control.kind == Kind::credit)
        return false;

    // In the standalone program these controls are never shown, so their look is left alone.
    if (control.type == effectDelay && (isDelayRate (control.parameterId) || control.parameterId == QBIds::Delay::sync))
        return ! isStandalone();

    return true;
}

// Works on the current type only, so setEffectType has to come first. The other groups keep the
// alpha they last had until they are shown and this is called again, which is why full strength is
// set explicitly as well.
void QBEffectParameters::setBypassedLook (bool dimmed)
{
    for (auto& control : controls)
    {
        if (control.type != currentType || ! takesDimming (control))
            continue;

        control.component->setAlpha (dimmed ? dimmedAlpha : 1.0f);

        // An opaque background would show through the dimmed button as a grey box.
        if (control.kind == Kind::reverbPreset)
        {
            auto& button = static_cast<QBDrawableButton&> (*control.component);
            button.backgroundColour = dimmed ? juce::Colours::transparentBlack : juce::Colour (backgroundColour);
            button.repaint();
        }
    }
}

// Puts one stored setting into its control. An attribute missing from the XML falls back to the
// control's load value, or to 0 for the presets and the two type selectors. Each cast relies on
// `kind` having been given to the matching component class by the builder.
void QBEffectParameters::loadControl (Control& control, const juce::XmlElement& slot)
{
    const auto& id = control.parameterId;
    const auto skippedInStandalone = control.type == effectDelay && (isDelayRate (id) || id == QBIds::Delay::sync);

    // Leaves the SYNC button and the rates as built, whatever a plug-in stored in the slot.
    if (skippedInStandalone && isStandalone())
        return;

    switch (control.kind)
    {
        case Kind::slider:
            static_cast<QBSlider&> (*control.component).setValue (slot.getDoubleAttribute (id, control.loadValue), juce::dontSendNotification);
            break;

        case Kind::toggle:
            static_cast<juce::Button&> (*control.component).setToggleState (slot.getBoolAttribute (id, control.loadValue != 0.0), juce::dontSendNotification);
            break;

        case Kind::reverbPreset:
            // A stored preset outside A to Z lights no button.
            static_cast<juce::Button&> (*control.component).setToggleState (slot.getIntAttribute (id, 0) == control.number, juce::dontSendNotification);
            break;

        case Kind::filterType:
            filterTypeSelector->setFilterType (slot.getIntAttribute (id, 0));
            break;

        case Kind::noiseType:
            noiseTypeSelector->setNoiseType (slot.getIntAttribute (id, 0));
            break;

        case Kind::meter:
            // The meter has no stored value; it only needs to know which slot to read. The index
            // comes from the graph, not from the XML, so the XML passed in should be the selected
            // slot's.
            compressorMeter->slotIndex = (juce::uint8) graph->getSelectedSlot();
            break;

        case Kind::credit:
            break;
    }
}

// Loads the group named by the XML's own type, even when another group is showing, and does not
// change currentType. To show the loaded group, setEffectType must be called with the same type.
void QBEffectParameters::loadFromXml (const juce::XmlElement* slotXml)
{
    if (slotXml == nullptr)
        return;

    // XML without a type counts as empty, and the check below then leaves every control unchanged,
    // as it does for a number outside the known types.
    const auto type = slotXml->getIntAttribute ("type", effectEmpty);

    if (type <= effectEmpty || type >= numEffectTypes)
        return;

    for (auto& control : controls)
        if (control.type == type)
            loadControl (control, *slotXml);

    // SYNC decides which of the delay's times and rates show.
    if (type == effectDelay)
        updateVisibility();
}

// Recolours the sliders of all groups, not just the visible one, so a later change of type needs
// no new call. The toggle buttons keep their fixed colours.
void QBEffectParameters::updateColours()
{
    const auto colour = manager.getLibraryManager().getPackColour (isMaster() ? masterColourIndex : (juce::uint8) index);

    for (auto& control : controls)
    {
        if (control.kind == Kind::slider)
        {
            control.component->setColour (juce::Slider::thumbColourId, colour);
            control.component->repaint();
        }
    }

    // The master marks the chosen filter type with a solid block, on which the text has to be
    // dark; a layer's text takes the pack colour itself.
    filterTypeSelector->solidHighlight = isMaster();
    filterTypeSelector->highlightColour = colour;

    for (auto& button : filterTypeSelector->typeButtons)
        button->textOnColour = isMaster() ? juce::Colour (masterFilterTextColour) : colour;

    filterTypeSelector->repaint();
}

//==============================================================================
// The modulation display.

void QBEffectParameters::showModulation (Control& control, int slot)
{
    // Kept apart from the sum, because two engines adding 0.3 and -0.3 give 0 and the modulation
    // must still be drawn.
    auto drawn = false;
    auto sum = 0.0f;

    for (int engineIndex = 0; engineIndex < QBManager::numModulationEngines; ++engineIndex)
    {
        const auto& engine = manager.getModulationEngine (engineIndex);

        // A fully bypassed engine is left out before it is asked for a value.
        if (engine.isBypassAllActive())
            continue;

        // A bypassed target, like none, is not applied and adds nothing.
        const auto value = engine.getModulationValueForParameter (control.targets[(size_t) slot], true);

        if (! value.notApplied)
        {
            drawn = true;
            sum += value.value;
        }
    }

    // The setters repaint only what changed.
    auto& slider = static_cast<QBSlider&> (*control.component);
    slider.setCanDrawModulation (drawn ? 1.0f : 0.0f);
    slider.setModulationValue (sum);
}

void QBEffectParameters::timerCallback()
{
    const auto slot = graph->getSelectedSlot();

    // `slot` indexes each control's targets, so a selection outside the slots ends the tick here.
    if (! juce::isPositiveAndBelow (slot, QBAudioProcessorGraph::numSlots))
        return;

    // The check for a slider matters: showModulation casts without testing, and only sliders have
    // target keys.
    for (auto& control : controls)
        if (control.type == currentType && control.kind == Kind::slider)
            showModulation (control, slot);
}

//==============================================================================
// Finding controls.

juce::Component* QBEffectParameters::find (int type, const juce::String& parameterId) const
{
    for (const auto& control : controls)
        if (control.type == type && control.parameterId == parameterId)
            return control.component.get();

    return nullptr;
}

// Tests the kind before casting, so an id that belongs to a toggle or a selector gives null.
QBSlider* QBEffectParameters::findSlider (int type, const juce::String& parameterId) const
{
    for (const auto& control : controls)
        if (control.type == type && control.kind == Kind::slider && control.parameterId == parameterId)
            return static_cast<QBSlider*> (control.component.get());

    return nullptr;
}

QBSlider* QBEffectParameters::getSlider (int type, const juce::String& parameterId) const
{
    return findSlider (type, parameterId);
}

// The pointers are borrowed: the panel owns the components, and hidden ones are included.
std::vector<juce::Component*> QBEffectParameters::getGroup (int type) const
{
    std::vector<juce::Component*> group;

    for (const auto& control : controls)
        if (control.type == type)
            group.push_back (control.component.get());

    return group;
}

//==============================================================================
// Layout.

void QBEffectParameters::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

int QBEffectParameters::percentOfHeight (float percent) const
{
    // Cuts towards zero, for negative percentages too: at a height of 400, 4.4 gives 17 and -11.8
    // gives -47.
    return (int) (getHeight() * (double) percent / 100.0);
}

int QBEffectParameters::rowHeight() const
{
    // At a height of 400 a row is 40 pixels in a layer and 38 on the master.
    return (int) (getHeight() * (isMaster() ? 9.5 : 10.0) / 100.0);
}

// The rows below the header gap. At a height of 400 a layer's column starts at -20 with 420
// available; the gap of 42 puts the first row at y 22 and leaves 378. On the master the gap is 58,
// so the rows start at 38.
QBEffectParameters::Rows QBEffectParameters::firstRows() const
{
    const auto gap = juce::jmin (available, (int) (getHeight() * (isMaster() ? 14.5 : 10.66) / 100.0));
    return { columnTop + gap, available - gap };
}

juce::Rectangle<int> QBEffectParameters::widen (juce::Rectangle<int> row) const
{
    const auto widening = (int) (getWidth() * wideningPercentW / 100.0);
    return { x0 - widening, row.getY(), juce::jmax (0, columnWidth + 2 * widening), row.getHeight() };
}

// Takes a row off the top of what is left and moves `rows` on. Once the rest is used up the rows
// come out with height 0 instead of running past the column. Widening changes x and width only, so
// wide and plain rows stack alike.
juce::Rectangle<int> QBEffectParameters::nextRow (Rows& rows, bool wide) const
{
    const auto height = juce::jmin (rows.rest, rowHeight());
    const juce::Rectangle<int> row (x0, rows.y, columnWidth, height);
    rows.y += height;
    rows.rest -= height;
    return wide ? widen (row) : row;
}

juce::Rectangle<int> QBEffectParameters::nextToggleRow (Rows& rows) const
{
    // Repeats rowHeight's percentages without cutting to whole pixels, so the toggle share is
    // rounded only once.
    const auto r = getHeight() * (isMaster() ? 9.5 : 10.0) / 100.0;
    const auto height = juce::jmin (rows.rest, juce::roundToInt (r * toggleRowShare));
    const juce::Rectangle<int> row (x0, rows.y, columnWidth, height);
    rows.y += height;
    rows.rest -= height;
    return row;
}

void QBEffectParameters::skipGap (Rows& rows) const
{
    const auto gap = juce::jmin (rows.rest, percentOfHeight ((float) gapPercentH));
    rows.y += gap;
    rows.rest -= gap;
}

juce::Rectangle<int> QBEffectParameters::dryWetRow (const Rows& rows) const
{
    // The DRY/WET row sits at the column's foot, 4.4 % of the height above the panel's bottom.
    const auto lift = juce::jmin (rows.rest, percentOfHeight ((float) dryWetBottomPercentH));
    const auto height = juce::jmax (0, juce::jmin (rows.rest - lift, rowHeight()));
    // Measured from the bottom, whatever rows came before: at a height of 400 in a layer the row
    // runs from 343 to 383. Only the height depends on `rows`, shrinking when too little is left.
    return widen ({ x0, columnTop + available - lift - height, columnWidth, height });
}

void QBEffectParameters::place (int type, const juce::String& parameterId, juce::Rectangle<int> bounds)
{
    // An id that the group does not have is ignored.
    if (auto* component = find (type, parameterId))
        component->setBounds (bounds);
}

// The list's order is the order on screen, independent of the order in which the controls were
// built. It holds pointers so that no strings are copied.
void QBEffectParameters::layOutSliderRows (int type, std::initializer_list<const juce::String*> ids, Rows& rows)
{
    for (const auto* id : ids)
        place (type, *id, nextRow (rows, false));
}

void QBEffectParameters::layOutSimple (int type, std::initializer_list<const juce::String*> ids)
{
    auto rows = firstRows();
    layOutSliderRows (type, ids, rows);
    place (type, QBIds::dryWet, dryWetRow (rows));
}

void QBEffectParameters::resized()
{
    const auto width = getWidth(), height = getHeight();
    // These four values are read by every layout method below, so they must be set before the
    // first of them is called.
    x0 = (int) (width * columnLeftPercentW / 100.0);
    columnWidth = juce::jmax (0, (int) (width * columnWidthPercentW / 100.0));
    columnTop = (int) (height * columnTopPercentH / 100.0);
    // The column starts above the panel's top edge, which makes this larger than the height: 420
    // for a height of 400. columnTop + available is therefore the panel's bottom edge.
    available = juce::jmax (0, height - columnTop);

    layOutEq();
    layOutReverb();
    layOutDelay();
    layOutFilter();
    layOutSimple (effectDistortion, { &QBIds::Distortion::drive });
    layOutSimple (effectChorus, { &QBIds::Chorus::rate, &QBIds::Chorus::depth });
    layOutSimple (effectPhaser, { &QBIds::Phaser::rate, &QBIds::Phaser::depth, &QBIds::Phaser::frequency, &QBIds::Phaser::feedback });
    layOutSimple (effectLoFi, { &QBIds::LoFi::noise, &QBIds::LoFi::bit });
    layOutCompressor();
    layOutLimiter();
    layOutNoise();
}

void QBEffectParameters::layOutEq()
{
    using namespace QBIds::EQ;

    // The bands start lower than other groups' rows, each frequency over its gain, a blank row
    // between the bands.
    Rows rows { columnTop + percentOfHeight (11.0f), available };
    // At a height of 400 in a layer the first row starts at -20 + 44 = 24 and rows are 40 high, so
    // the bands begin at 24, 144 and 264.
    place (effectEQ, frequency1, nextRow (rows, true));
    place (effectEQ, highGain, nextRow (rows, false));
    nextRow (rows, false);
    place (effectEQ, frequency2, nextRow (rows, true));
    place (effectEQ, midGain, nextRow (rows, false));
    nextRow (rows, false);
    place (effectEQ, frequency3, nextRow (rows, true));
    place (effectEQ, lowGain, nextRow (rows, false));
}

void QBEffectParameters::layOutReverb()
{
    const auto master = isMaster();
    const auto headerGap = juce::jmin (available, percentOfHeight (master ? 14.5f : 3.55f));
    const auto inset = (int) (columnWidth * (master ? 10.0 : 4.8) / 100.0);

    // The four mode buttons, two by two, from the top of the column.
    const juce::Rectangle<int> buttonArea (x0 + inset, columnTop + headerGap + inset + (master ? percentOfHeight (-11.8f) : 0),
                                           juce::jmax (0, columnWidth - 2 * inset),
                                           juce::jmax (0, available - headerGap - 2 * inset));
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::wrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::center;

    // Two buttons of half the width fill a line exactly, so the third wraps to the next. Using the
    // same figure as the minimum height keeps them at least as tall as they are wide at that size.
    const auto half = (float) buttonArea.getWidth() / 2.0f;

    for (auto* button : reverbButtons)
        box.items.add (juce::FlexItem (*button).withMinWidth (half).withMinHeight (half).withMaxWidth ((float) buttonArea.getWidth()));

    box.performLayout (buttonArea);

    // The credit at the foot, DRY/WET just above it.
    const auto creditHeight = juce::jmin (available - headerGap, percentOfHeight (master ? 11.3f : 12.2f));
    // In a layer 400 high the credit is 48 tall and ends 24 above the bottom, so it runs from 328
    // to 376.
    reverbCredit->setBounds (x0, columnTop + available + percentOfHeight (master ? -3.21f : -6.0f) - creditHeight,
                             columnWidth, creditHeight);

    const auto lift = juce::jmin (available - headerGap - creditHeight, percentOfHeight (master ? 2.67f : 7.16f));
    // What remains between the header gap and the lifted credit. With the same 400 it is 420 - 14
    // - 48 - 28 = 330, and the DRY/WET row, set against its lower end, runs from 284 to 324.
    const auto space = available - headerGap - creditHeight - lift;
    const auto height = juce::jmax (0, juce::jmin (space, rowHeight()));
    place (effectReverb, QBIds::dryWet, widen ({ x0, columnTop + headerGap + space - height, columnWidth, height }));
}

void QBEffectParameters::layOutDelay()
{
    using namespace QBIds::Delay;
    auto rows = firstRows();

    // A rate takes its time's place.
    const auto left = nextRow (rows, false), right = nextRow (rows, false);
    // Both get the same bounds, which works because isVisibleInGroup never shows a time and its
    // rate together.
    place (effectDelay, timeLeft, left);
    place (effectDelay, rateLeft, left);
    place (effectDelay, timeRight, right);
    place (effectDelay, rateRight, right);
    layOutSliderRows (effectDelay, { &spread, &feedback }, rows);

    skipGap (rows);
    place (effectDelay, QBIds::Delay::sync, nextToggleRow (rows));
    place (effectDelay, QBIds::dryWet, dryWetRow (rows));
}

void QBEffectParameters::layOutFilter()
{
    using namespace QBIds::Filter;
    auto rows = firstRows();
    layOutSliderRows (effectFilter, { &frequency, &resonance }, rows);
    skipGap (rows);
    place (effectFilter, type, nextToggleRow (rows));
}

void QBEffectParameters::layOutCompressor()
{
    using namespace QBIds::Compressor;
    auto rows = firstRows();
    // At a height of 400 in a layer these rows end at 182, so the meter starts 14 lower, at 196,
    // and is 5 high. It takes nothing from `rows`.
    layOutSliderRows (effectCompressor, { &threshold, &ratio, &attack, &release }, rows);

    // The gain-reduction meter lies under the last slider.
    compressorMeter->setBounds (x0 + (int) (getWidth() * 0.45 / 100.0), rows.y + percentOfHeight (3.71f),
                                columnWidth, juce::jmin (rows.rest, percentOfHeight (1.3f)));
    place (effectCompressor, QBIds::dryWet, dryWetRow (rows));
}

void QBEffectParameters::layOutLimiter()
{
    using namespace QBIds::Limiter;
    auto rows = firstRows();
    layOutSliderRows (effectLimiter, { &threshold, &release }, rows);
    // In a layer 400 high the sliders end at 102; the gap of 7 puts the toggle at 109, 28 high.
    skipGap (rows);
    place (effectLimiter, compensateGain, nextToggleRow (rows));
    place (effectLimiter, QBIds::dryWet, dryWetRow (rows));
}

void QBEffectParameters::layOutNoise()
{
    using namespace QBIds::Noise;
    auto rows = firstRows();
    layOutSliderRows (effectNoise, { &volume }, rows);
    place (effectNoise, tune, nextRow (rows, true));

    // The selector sits inside its row, inset on every side.
    const auto row = nextRow (rows, false);
    const auto sideInset = (int) (getWidth() * 0.4392 / 100.0);
    // Taken off the row's top and bottom. A row of 40 at y 102 gives a selector 26 high at 104,
    // since it is also lifted by 5.
    const auto rowInset = percentOfHeight ((float) gapPercentH);
    noiseTypeSelector->setBounds (x0 + sideInset, row.getY() + rowInset - percentOfHeight (1.42f),
                                  juce::jmax (0, columnWidth - 2 * sideInset), juce::jmax (0, row.getHeight() - 2 * rowInset));

    // Continues below the selector's full row, not its inset bounds. The noise has no DRY/WET row
    // at the foot.
    layOutSliderRows (effectNoise, { &attack, &decay, &sustain, &release }, rows);
}
