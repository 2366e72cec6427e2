/*
 * Keeps a layer's volume and pan controls in step with the layer in both directions. A user's move
 * passes from onValueChange to the layer's setter, inside an undo step that the drag callbacks
 * open and commit. Changes made elsewhere come back through the layer's listener callbacks, which
 * ignore other layers and move the control. The constructor builds the controls before it colours
 * them and registers as a listener, since both of those paths dereference them.
 */
#include "editor/layers/QBVolumePanController.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr float sideInsetPercent = 4.8f;       // of the width, left and right of the volume
    constexpr float panWideningPercent = 1.2f;     // of the width, the pan reaches out on each side
    constexpr float volumeHeightPercent = 50.0f;

    // Truncates towards zero: 4.8 % of 200 is 9.6 and gives 9.
    int percentOf (int side, float percent)    { return (int) ((float) side * percent / 100.0f); }
}

QBVolumePanController::QBVolumePanController (QBManager& owner, QBLayer* layerToShow)
    : manager (owner), layer (layerToShow)
{
    jassert (layer != nullptr);

    volumeLaf.modulationDotTopPercent = modulationDotTopPercent;
    panLaf.modulationDotTopPercent = modulationDotTopPercent;
    panLaf.modulationDotLeftPercent = panDotLeftPercent;

    buildVolumeControl();
    buildPanSlider();
    meter = std::make_unique<QBMeter> (&manager, (signed char) layer->getIndex(), false);

    // The meter lies over the lower edge of the volume control's area.
    addAndMakeVisible (*volumeControl);
    addAndMakeVisible (*panSlider);
    addAndMakeVisible (*meter);

    updateColours();
    layer->addListener (this);
}

QBVolumePanController::~QBVolumePanController()
{
    // The listener goes first, because a notification arriving after the resets would dereference
    // an empty pointer. The controls then go while the look and feels they draw with still exist.
    layer->removeListener (this);
    meter.reset();
    panSlider.reset();
    volumeControl.reset();
}

void QBVolumePanController::recordStepPerGesture (juce::Slider& slider)
{
    // A double-click runs as a drag in the framework, so it is one step too.
    slider.onDragStart = [this] { manager.getActionManager().beginAction(); };
    slider.onDragEnd = [this] { manager.getActionManager().commitAction(); };
}

void QBVolumePanController::buildVolumeControl()
{
    const auto number = juce::String (layer->getIndex() + 1);

    volumeControl = std::make_unique<QBSliderComponent> ("VOLUME", &volumeLaf);
    volumeControl->setComponentID ("VOLUME LAYER " + number);

    auto& slider = volumeControl->slider;
    slider.setRange (0.0, 1.0, valueInterval);
    // The skew is worked out from the range, so setRange has to come first. With 0.3 at half the
    // travel, a quarter of the travel gives about 0.09, which leaves more room for fine moves at
    // low volumes.
    slider.setSkewFactorFromMidPoint (volumeMidPoint);
    slider.setDoubleClickReturnValue (true, volumeDoubleClickValue);
    slider.setValue (layer->getVolume(), juce::dontSendNotification);

    recordStepPerGesture (slider);
    slider.onValueChange = [this]
    {
        // Narrowing to float before the comparison makes the double 0.3 and a float 0.3 count as
        // equal, so an unchanged value does not reach the setter.
        if (const auto volume = (float) volumeControl->slider.getValue(); volume != layer->getVolume())
            layer->setVolume (volume, true, false);
    };
}

void QBVolumePanController::buildPanSlider()
{
    panSlider = std::make_unique<QBSlider> ("PAN", (int) layer->getIndex(), true);
    panSlider->setComponentID ("PAN LAYER " + juce::String (layer->getIndex() + 1));
    // The range precedes the value because a slider clamps to its range: JUCE's default of 0 to 10
    // would turn a left pan of -0.4 into 0.
    panSlider->setRange (-1.0, 1.0, valueInterval);
    panSlider->setDoubleClickReturnValue (true, 0.0);
    panSlider->setValue (layer->getPan(), juce::dontSendNotification);
    panSlider->setLookAndFeel (&panLaf);

    recordStepPerGesture (*panSlider);
    panSlider->onValueChange = [this]
    {
        if (const auto pan = (float) panSlider->getValue(); pan != layer->getPan())
            layer->setPan (pan, true, false);
    };
}

void QBVolumePanController::updateColours()
{
    auto& library = manager.getLibraryManager();
    // The layer's index doubles as the index of its colour in the pack.
    const auto layerColour = library.getPackColour (layer->getIndex());
    const auto buttonColour = library.getPackColour (buttonColourIndex);

    volumeControl->slider.setColour (juce::Slider::thumbColourId, layerColour);
    panSlider->setColour (juce::Slider::thumbColourId, layerColour);

    meter->colour = buttonColour;
    volumeLaf.trackBackgroundColour = buttonColour;
    panLaf.trackBackgroundColour = buttonColour;

    meter->repaint();
    volumeControl->repaint();
    panSlider->repaint();
}

void QBVolumePanController::layerVolumeChanged (QBLayer* changed, float volume)
{
    if (changed == layer)
        volumeControl->setValue (volume);
}

void QBVolumePanController::layerPanChanged (QBLayer* changed, float pan)
{
    if (changed == layer)
        panSlider->setValue (pan, juce::dontSendNotification);
}

void QBVolumePanController::resized()
{
    // A size of 400 by 100 gives an inset of 19, a volume control 362 wide and 50 high, and a
    // widening of 4, so the pan slider starts at x 15 and is 370 wide. The pan slider takes the
    // height that is left, so rounding leaves no gap.
    const auto width = getWidth(), height = juce::jmax (getHeight(), 0);
    const auto inset = percentOf (width, sideInsetPercent);
    const auto volumeWidth = juce::jmax (0, width - 2 * inset);
    const auto volumeHeight = juce::jmin (height, percentOf (height, volumeHeightPercent));
    const auto widening = percentOf (width, panWideningPercent);

    volumeControl->setBounds (inset, 0, volumeWidth, volumeHeight);
    panSlider->setBounds (inset - widening, volumeHeight, juce::jmax (0, volumeWidth + 2 * widening),
                          juce::jmax (0, height - volumeHeight));
    // These are fractions of this whole component, not of the volume control: at a height of 100
    // the meter starts near 41 and ends near 46, above the split at 50.
    meter->setBoundsRelative (0.06f, 0.414f, 0.889f, 0.045f);
}
