/*
 * Builds the top bar's controls and keeps them in step with the manager and the master. Clicks and
 * drags go out to the manager, its action manager or the playhead, and changes come back through
 * the two listener callbacks, which set the controls without notification so that no change is
 * echoed. The controls are built first and the listeners registered last, because the callbacks
 * use the controls without a null check.
 */
#include "editor/framework/QBMainPanel.h"

#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBImages.h"
#include "editor/layers/QBMasterVolume.h"

namespace
{
    constexpr int settingsInsetPercent = 35;
    constexpr float tempoFontHeightPercent = 65.0f;
    constexpr double minimumTempo = 60.0, maximumTempo = 240.0;

    // The product icon: centred, 18.938 % of the width, 11 % of the height from 1.85 % down.
    constexpr float iconWidthPercent = 18.938f, iconTopPercent = 1.85f, iconHeightPercent = 11.0f;

    // Makes a button that shows one picture whether it is on or off, so any visible difference
    // between the states has to come from elsewhere, as the settings button's alpha does.
    std::unique_ptr<QBDrawableButton> makeToggleImageButton (const char* imageName, int insetPercent)
    {
        auto button = std::make_unique<QBDrawableButton>();
        auto* image = QBImages::getDrawable (imageName);
        button->setImages (image, nullptr, nullptr, nullptr, image);
        button->imageInsetPercent = insetPercent;
        button->drawBackground = false;
        button->setClickingTogglesState (true);
        return button;
    }
}

QBMainPanel::QBMainPanel (QBManager& owner)
    : manager (owner)
{
    setInterceptsMouseClicks (false, true);

    buildOverlayButtons();
    buildMasterVolume();
    buildUndoButtons();

    // Added after the volume slider and therefore in front of it where their bounds overlap. The
    // meter lets clicks through, so the slider can still be dragged there.
    masterMeter = std::make_unique<QBMeterMaster> (manager);
    addAndMakeVisible (*masterMeter);

    // In a plug-in tempoSlider stays null, which resized() has to allow for.
    if (QBProgramKind::isStandaloneProgram())
        buildTempoSlider();

    manager.addListener (this);
    manager.getMaster().addListener (this);
}

QBMainPanel::~QBMainPanel()
{
    // Unregisters before the members are destroyed, so no callback can reach a control that is
    // gone. The manager and its master must outlive the panel.
    manager.getMaster().removeListener (this);
    manager.removeListener (this);
}

void QBMainPanel::buildOverlayButtons()
{
    productIcon = makeToggleImageButton ("BRINDLEX_ICON", 0);
    productIcon->onClick = [this]
    {
        // JUCE flips the toggle before it calls onClick, so this reads the new state: the first
        // click opens the overlay and a second one closes it.
        manager.setCurrentExtraPanel (productIcon->getToggleState() ? QBExtraPanel::info : QBExtraPanel::none);
    };

    settingsButton = makeToggleImageButton ("settings_on", settingsInsetPercent);
    settingsButton->onClick = [this]
    {
        manager.setCurrentExtraPanel (settingsButton->getToggleState() ? QBExtraPanel::settings : QBExtraPanel::none);
    };

    // Takes over the overlay that is already open, since no callback reports it. Both buttons must
    // exist by now.
    setCurrentExtraPanel (manager.getCurrentExtraPanel());
    addAndMakeVisible (*productIcon);
    addAndMakeVisible (*settingsButton);
}

void QBMainPanel::buildMasterVolume()
{
    masterVolumeSlider = std::make_unique<QBSlider> ("", -1, false);
    QBMasterVolume::setUp (*masterVolumeSlider, manager, sliderLAF);
    addAndMakeVisible (*masterVolumeSlider);
}

void QBMainPanel::buildUndoButtons()
{
    undoButton = std::make_unique<QBDrawableButtonWithAlpha> (QBImages::getDrawable ("undo_on"));
    // Shortcuts match their modifiers exactly, so Ctrl+Shift+Z reaches redo and not undo. A text
    // character of 0 leaves the typed character out of the comparison.
    undoButton->addShortcut (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    undoButton->onClick = [this] { manager.getActionManager().undo(); };

    redoButton = std::make_unique<QBDrawableButtonWithAlpha> (QBImages::getDrawable ("redo_on"));
    redoButton->addShortcut (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    redoButton->onClick = [this] { manager.getActionManager().redo(); };

    addAndMakeVisible (*undoButton);
    addAndMakeVisible (*redoButton);
}

void QBMainPanel::buildTempoSlider()
{
    stepperLAF.labelFontHeightPercent = tempoFontHeightPercent;

    tempoSlider = std::make_unique<juce::Slider>();
    auto& slider = *tempoSlider;
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // A press on the bar does not make the tempo jump to the mouse position; it changes by
    // dragging from its present value.
    slider.setSliderSnapsToMousePosition (false);
    slider.setRange (minimumTempo, maximumTempo, 1.0);
    // stepperLAF is declared before tempoSlider and so destroyed after it, as a look-and-feel must
    // outlive its component.
    slider.setLookAndFeel (&stepperLAF);
    // The slider fits the value to its range and whole steps, so a tempo of 120.4 shows as 120;
    // without notification the playhead is not changed.
    slider.setValue (manager.getPlayhead().tempo, juce::dontSendNotification);
    slider.onValueChange = [this] { manager.getPlayhead().setTempo (tempoSlider->getValue(), true); };

    addAndMakeVisible (slider);
}

void QBMainPanel::resized()
{
    settingsButton->setBoundsRelative (0.018f, 0.023f, 0.037f, 0.099f);
    undoButton->setBoundsRelative (0.0539252f, 0.023f, 0.037f, 0.099f);
    redoButton->setBoundsRelative (0.0875696f, 0.023f, 0.037f, 0.099f);
    masterMeter->setBoundsRelative (0.853f, 0.0651f, 0.1165f, 0.0324f);
    masterVolumeSlider->setBoundsRelative (0.857673f, 0.0716416f, 0.11369f, 0.0828673f);

    if (tempoSlider != nullptr)
        tempoSlider->setBoundsRelative (0.8f, 0.06f, 0.05f, 0.04f);

    const auto w = getWidth(), h = getHeight();
    // Whole pixels, truncated: a panel of 1000 by 600 gives an icon 189 wide and 66 high at x =
    // 405, y = 11.
    const auto iconWidth = (int) ((float) w * iconWidthPercent / 100.0f);
    productIcon->setBounds ((w - iconWidth) / 2, (int) ((float) h * iconTopPercent / 100.0f), iconWidth,
                            (int) ((float) h * iconHeightPercent / 100.0f));
}

// Shows at most one button as on, so opening one overlay also switches the other's button off.
void QBMainPanel::setCurrentExtraPanel (QBExtraPanel panel)
{
    productIcon->setToggleState (panel == QBExtraPanel::info, juce::dontSendNotification);
    settingsButton->setToggleState (panel == QBExtraPanel::settings, juce::dontSendNotification);
    settingsButton->setAlpha (settingsButton->getToggleState() ? 1.0f : settingsOffAlpha);
}

void QBMainPanel::masterVolumeChanged (float volume)
{
    masterVolumeSlider->setValue (volume, juce::dontSendNotification);
}
