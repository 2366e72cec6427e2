/*
 * Links one layer's controls to that layer's sampler engine in both directions. An edit runs from
 * a control's callback through an engine setter, between beginAction and commitAction. Changes
 * come back through the listener methods, which set the sliders without notification, so the loop
 * ends there. Separately, the timer polls the modulation sums and keeps the octave's last value in
 * two members that the paint code reads. The build methods must run before the listeners and the
 * timer are attached, because those callbacks dereference the controls, and resized supplies the
 * row used for both painting and repainting the octave dot.
 */
#include "editor/layers/QBLayerControlsComponent.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "editor/framework/QBLayerColumns.h"
#include "editor/layers/QBModulationSum.h"
#include "library/QBLibraryManager.h"

namespace
{
    const juce::Colour pageColour { 0xff373645 };
    const juce::Colour lineColour { 0xff25252f };
    const juce::Colour dotColour { 0xffffffff };
    constexpr float titleFontHeightPercent = 17.86f;
    constexpr float dotTopPercent = 63.36f;         // fine tune's and transpose's dots run below the track
    constexpr float dotLeftPercent = 1.8f;

    // Truncates towards zero, so positions land on whole pixels: 9.36 % of a width of 200 is 18.72
    // and gives 18.
    int percentOf (int side, double percent)    { return (int) (side * percent / 100.0); }
}

// The target names count layers from 1 while the index counts from 0, hence index + 1: layer index
// 0 looks up the names made for layer 1. The layer and engine pointers are borrowed from the
// manager, not owned.
QBLayerControlsComponent::QBLayerControlsComponent (QBManager& owner, juce::uint8 index)
    : manager (owner),
      layerIndex (index),
      layer (&owner.getLayer (index)),
      samplerEngine (&layer->getSamplerEngine()),
      fineTuneTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::fineLayer, index + 1))),
      transposeTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::transposeLayer, index + 1))),
      octaveTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::octaveLayer, index + 1)))
{
    // Opaque means nothing behind the column is drawn, so paint has to fill the whole area in both
    // the on and the off state.
    setOpaque (true);
    sliderLAF.titleFontHeightPercent = titleFontHeightPercent;
    centredSliderLAF.titleFontHeightPercent = titleFontHeightPercent;
    centredSliderLAF.showPanText = false;

    envelopeController = std::make_unique<QBEnvelopeController> (manager, *samplerEngine);
    addAndMakeVisible (*envelopeController);

    buildFineTuneSlider();
    buildOctaveSelector();
    buildGlideSlider();
    buildTransposeSlider();
    buildActivateButton();
    buildVoiceModeSelector();

    // Attached only after every control exists, because the callbacks use the controls without
    // null checks.
    layer->addListener (this);
    samplerEngine->addListener (this);
    // Called directly to bring the column to its starting state: the build methods made everything
    // visible, and this hides either the controls or the activate button and applies the pack
    // colour if the layer is on.
    layerActiveChanged (layer, layer->isActive());
    startTimer (modulationIntervalMs);
}

QBLayerControlsComponent::~QBLayerControlsComponent()
{
    // The timer and both registrations end before the members are destroyed, so no callback can
    // reach a control that is already gone.
    stopTimer();
    samplerEngine->removeListener (this);
    layer->removeListener (this);
}

//==============================================================================
void QBLayerControlsComponent::setUpSlider (QBSlider& slider, double minimum, double maximum, double interval,
                                            double value, juce::LookAndFeel& look)
{
    // The range comes first because setting a value clamps it to the range in force at that
    // moment. The build methods assign onValueChange after this call, and the value is set
    // silently, so the starting value is not written back to the engine.
    slider.setRange (minimum, maximum, interval);
    slider.setValue (value, juce::dontSendNotification);
    slider.setOpaque (true);
    slider.setColour (juce::Slider::backgroundColourId, pageColour);
    // The slider only refers to the look. Both looks are members declared before the sliders, so
    // they are destroyed after them.
    slider.setLookAndFeel (&look);

    // Centred values return to 0, glide to none; a double-click runs as a drag, so one step.
    slider.setDoubleClickReturnValue (true, 0.0);
    // Every value change between drag start and drag end falls into the same action: a drag from 0
    // to 5 may call the engine setter several times but commits once.
    slider.onDragStart = [this] { manager.getActionManager().beginAction(); };
    slider.onDragEnd = [this] { manager.getActionManager().commitAction(); };
}

void QBLayerControlsComponent::buildFineTuneSlider()
{
    fineTuneSlider = std::make_unique<QBSlider> ("FINE TUNE", layerIndex, true);
    fineTuneSlider->setUnitType (QBHorizontalSliderLAF::integerUnit);
    // Transpose uses this same look object, so these two positions also place its dot.
    centredSliderLAF.modulationDotTopPercent = dotTopPercent;
    centredSliderLAF.modulationDotLeftPercent = dotLeftPercent;
    setUpSlider (*fineTuneSlider, -100.0, 100.0, 1.0, samplerEngine->getFine(), centredSliderLAF);
    fineTuneSlider->setComponentID (fineTuneTarget.name);
    fineTuneSlider->onValueChange = [this] { samplerEngine->setFine ((float) fineTuneSlider->getValue(), true, false); };
    addAndMakeVisible (*fineTuneSlider);
}

void QBLayerControlsComponent::buildOctaveSelector()
{
    octaveSelector = std::make_unique<QBPentaSelector> (layerIndex, samplerEngine->getOctave());
    octaveSelector->setComponentID (octaveTarget.name);
    octaveSelector->onChange = [this] (int octaveIndex)
    {
        // A press has no drag to bracket it, so the action is opened and committed around the
        // single setter call.
        auto& history = manager.getActionManager();
        history.beginAction();
        samplerEngine->setOctave (octaveIndex, true, false);
        history.commitAction();
    };
    addAndMakeVisible (*octaveSelector);
}

void QBLayerControlsComponent::buildGlideSlider()
{
    // A bar with no unit of its own: its look serves only it, so it reads as a percentage.
    glideSlider = std::make_unique<QBSlider> ("GLIDE", layerIndex, false);
    setUpSlider (*glideSlider, 0.0, 1.0, 0.01, samplerEngine->getGlideAmount(), sliderLAF);
    glideSlider->onValueChange = [this] { samplerEngine->setGlide ((float) glideSlider->getValue(), true, false); };
    addAndMakeVisible (*glideSlider);
}

void QBLayerControlsComponent::buildTransposeSlider()
{
    transposeSlider = std::make_unique<QBSlider> ("TRANSPOSE", layerIndex, true);
    transposeSlider->setUnitType (QBHorizontalSliderLAF::integerUnit);
    setUpSlider (*transposeSlider, -12.0, 12.0, 1.0, samplerEngine->getTranspose(), centredSliderLAF);
    transposeSlider->setComponentID (transposeTarget.name);
    // The slider's step is 1, so the cast to int loses nothing.
    transposeSlider->onValueChange = [this] { samplerEngine->setTranspose ((int) transposeSlider->getValue(), true, false); };
    addAndMakeVisible (*transposeSlider);
}

void QBLayerControlsComponent::buildActivateButton()
{
    // Covers the column while the layer is off; switching a layer on is no undo step.
    activateButton = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
    activateButton->drawBackground = false;
    activateButton->disablePressedLook = true;
    activateButton->onClick = [this] { layer->setActive (true, false); };
    addAndMakeVisible (*activateButton);
    // Kept behind the controls although it covers the whole column. They are hidden while it is
    // visible, so it then receives the clicks, and its undrawn background lets the column's
    // picture show through.
    activateButton->toBack();
}

void QBLayerControlsComponent::buildVoiceModeSelector()
{
    voiceModeSelector = std::make_unique<QBVoiceModeSelector>();
    addAndMakeVisible (*voiceModeSelector);

    // The button's position is cast to QBVoiceMode below, so the order of the buttons has to match
    // the values of that enum.
    for (int mode = 0; mode < QBVoiceModeSelector::numModes; ++mode)
    {
        auto& button = *voiceModeSelector->buttons[(size_t) mode];

        // The radio group clicks the buttons it switches off: only the pressed one is a choice.
        button.onClick = [this, &button, mode]
        {
            if (! button.isDown())
                return;

            auto& history = manager.getActionManager();
            history.beginAction();
            samplerEngine->setVoiceMode ((QBVoiceMode) mode, true, false);
            history.commitAction();
        };
    }

    // Shows the engine's mode silently, so building the column does not choose a mode.
    voiceModeSelector->getButton (samplerEngine->getVoiceMode()).setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void QBLayerControlsComponent::updateColours()
{
    // Read from the library manager on each call rather than stored, so a call after a pack change
    // picks up the new colour.
    const auto colour = manager.getLibraryManager().getPackColour (layerIndex);

    for (auto* slider : { fineTuneSlider.get(), transposeSlider.get(), glideSlider.get() })
    {
        slider->setColour (juce::Slider::thumbColourId, colour);
        slider->repaint();
    }

    octaveSelector->setHighlightColour (colour);
    envelopeController->updateColours();
    voiceModeSelector->setColour (colour);
}

//==============================================================================
void QBLayerControlsComponent::layerActiveChanged (QBLayer* changed, bool active)
{
    if (changed != layer)
        return;

    for (auto* control : std::initializer_list<juce::Component*> { glideSlider.get(), fineTuneSlider.get(), transposeSlider.get(),
                                                                    envelopeController.get(), voiceModeSelector.get(),
                                                                    octaveSelector.get() })
        control->setVisible (active);

    // The exact opposite of the controls' visibility, so a click on the column either reaches a
    // control or switches the layer on.
    activateButton->setVisible (! active);
    repaint();

    // Colours are refreshed when the layer comes on, after the controls have been shown.
    if (active)
        updateColours();
}

void QBLayerControlsComponent::voiceModeChanged (QBSamplerEngineMPE* changed, QBVoiceMode mode)
{
    if (changed == samplerEngine)
        voiceModeSelector->showMode (mode);
}

void QBLayerControlsComponent::glideChanged (QBSamplerEngineMPE* changed, float glide)
{
    if (changed == samplerEngine)
        glideSlider->setValue (glide, juce::dontSendNotification);
}

void QBLayerControlsComponent::transposeChanged (QBSamplerEngineMPE* changed, int semitones)
{
    if (changed == samplerEngine)
        transposeSlider->setValue (semitones, juce::dontSendNotification);
}

void QBLayerControlsComponent::fineChanged (QBSamplerEngineMPE* changed, float cents)
{
    // The slider snaps to its step of 1, so a fine value of 12.4 shows as 12; without a
    // notification the rounded value is not written back to the engine.
    if (changed == samplerEngine)
        fineTuneSlider->setValue (cents, juce::dontSendNotification);
}

void QBLayerControlsComponent::octaveChanged (QBSamplerEngineMPE* changed, int octaveIndex)
{
    // Clamped so that an index outside the row still selects a button: a negative one gives the
    // first, one past the end the last.
    if (changed == samplerEngine)
        octaveSelector->setSelectedIndex (juce::jlimit (0, QBPentaSelector::numButtons - 1, octaveIndex));
}

//==============================================================================
void QBLayerControlsComponent::showModulation (QBSlider& slider, const QBModulationEngine::TargetKey& target)
{
    // The setters repaint only what changed.
    const auto sum = QBModulationSum::of (manager, target);
    // An empty sum means that nothing drives the target, which differs from a sum of 0: that still
    // shows a dot. The old value is left in place when the dot is switched off.
    slider.setCanDrawModulation (sum.has_value() ? 1.0f : 0.0f);

    if (sum)
        slider.setModulationValue (*sum);
}

void QBLayerControlsComponent::timerCallback()
{
    showModulation (*fineTuneSlider, fineTuneTarget);
    showModulation (*transposeSlider, transposeTarget);

    const auto octave = QBModulationSum::of (manager, octaveTarget);
    // The previous state must be read before the members are overwritten, or the comparison below
    // would find no change.
    const auto wasModulated = octaveModulated;
    const auto previousValue = octaveModulationValue;
    octaveModulated = octave.has_value();
    octaveModulationValue = octave.value_or (0.0f);

    // The dot's row alone; the tick after the modulation stops clears the dot.
    if (octaveModulated != wasModulated || (octaveModulated && octaveModulationValue != previousValue))
        repaint (getOctaveDotRepaintArea());
}

juce::Rectangle<int> QBLayerControlsComponent::getOctaveDotRepaintArea() const
{
    // The growth is needed because the dot can leave its row. In a column 200 wide and 600 high
    // the row starts at x = 19, but a dot at -1 starts at about 16; growing by 18 pixels covers
    // it.
    return octaveDotArea.getSmallestIntegerContainer()
        .expanded (percentOf (getHeight(), 3.0))
        .getIntersection (getLocalBounds());
}

//==============================================================================
void QBLayerControlsComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    g.fillAll (pageColour);

    if (layer->isActive())
    {
        g.setColour (lineColour);
        const auto lineX = percentOf (width, 9.36), lineWidth = juce::jmax (percentOf (width, 81.16), 0);
        g.fillRect (lineX, percentOf (height, 27.52), lineWidth, 1);
        g.fillRect (lineX, percentOf (height, 63.1), lineWidth, 1);
        paintOctaveModulation (g);
    }
    else
        QBLayerColumns::paintOffPicture (g, QBLayerColumns::offPictureArea (getLocalBounds()));

    if (layerIndex != QBLayerColumns::lastColumn)
        QBLayerColumns::paintSeparator (g, getLocalBounds());
}

void QBLayerControlsComponent::paintOctaveModulation (juce::Graphics& g)
{
    if (! octaveModulated)
        return;

    // Measured from the column's left edge: -1 puts the dot at 10 % of the selector's width,
    // +1 at 110 %.
    const auto area = octaveDotArea;
    // Values beyond -1 to +1 stop at the ends. 0 gives position 50, which puts the dot's left edge
    // at 60 % of the selector's width.
    const auto position = juce::jlimit (0.0f, 100.0f, (octaveModulationValue + 1.0f) * 50.0f);
    const auto diameter = juce::jmax (area.getHeight() * 50.0f / 100.0f, 0.0f);

    g.setColour (dotColour);
    g.fillEllipse (area.getWidth() * 10.0f / 100.0f + position * area.getWidth() / 100.0f, area.getY(), diameter, diameter);
}

void QBLayerControlsComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto x = percentOf (width, 8.27);
    const auto sliderWidth = juce::jmax (percentOf (width, 83.0), 0);
    const auto sliderHeight = juce::jmax (percentOf (height, 10.5), 0);
    // Transpose and fine tune are wider than glide by this much on each side, so they stay centred
    // on it: at width 200 glide spans 16 to 182 and they span 14 to 184.
    const auto widening = percentOf (width, 1.43);

    glideSlider->setBounds (x, percentOf (height, 15.2), sliderWidth, sliderHeight);
    transposeSlider->setBounds (x - widening, percentOf (height, 32.3), juce::jmax (sliderWidth + 2 * widening, 0), sliderHeight);
    fineTuneSlider->setBounds (x - widening, percentOf (height, 51.0), juce::jmax (sliderWidth + 2 * widening, 0), sliderHeight);
    envelopeController->setBounds (x, percentOf (height, 69.29), sliderWidth, juce::jmax (percentOf (height, 25.34), 0));
    voiceModeSelector->setBoundsRelative (0.1328f, 0.0799f, 0.7369f, 0.0537f);
    octaveSelector->setBoundsRelative (0.0946f, 0.432f, 0.8163f, 0.0537f);
    activateButton->setBounds (getLocalBounds());

    // Has to follow the selector's setBoundsRelative, since it reads the new x and width. The row
    // fills the gap between the selector, which ends at about 48.6 % of the height, and fine tune,
    // which starts at 51 %.
    octaveDotArea = { (float) octaveSelector->getX(), (float) height * 49.6f / 100.0f, (float) octaveSelector->getWidth(),
                      juce::jmax ((float) height / 100.0f, 0.0f) };

    // The highlight follows the buttons' new places.
    voiceModeSelector->startTimer (QBVoiceModeSelector::tickMilliseconds);
}
