/*
 * Builds the bar's three children, lays them out from the right edge and turns a click on the dice
 * into a random load. The manager is kept as a plain pointer and read on each dice click and each
 * repaint, so it must outlive the bar. rollDice is static and needs only a manager, not a bar.
 */
#include "editor/framework/QBControlBar.h"

#include "core/QBManager.h"
#include "editor/framework/QBImages.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr double selectorPercent = 63.0, selectorGapPercent = 0.5, dicePercent = 4.0;
    constexpr int diceInsetPercent = 37;
    constexpr float lineThickness = 0.5f;
    constexpr juce::uint8 buttonColourIndex = 6;

    // Truncates, so a share is never rounded up; the pixels lost by the tabs and the dice go to
    // the preset bar, which takes what is left in resized.
    int percentOf (int length, double percent)    { return (int) ((double) length * percent / 100.0); }
}

QBControlBar::QBControlBar (QBManager& owner, QBLibraryPanel& libraryPanel)
    : presetController (std::make_unique<QBPresetController> (owner, libraryPanel)),
      manager (&owner),
      diceButton (std::make_unique<QBDrawableButton>()),
      editorSelector (std::make_unique<QBEditorSelector> (owner))
{
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);

    diceButton->setImages (QBImages::getDrawable ("dice3_off"), nullptr, QBImages::getDrawable ("dice3_on"));
    diceButton->drawBackground = false;
    diceButton->imageInsetPercent = diceInsetPercent;
    diceButton->setTriggeredOnMouseDown (true);
    diceButton->onClick = [this] { rollDice (*manager); };

    addAndMakeVisible (*diceButton);
    addAndMakeVisible (*presetController);
    addAndMakeVisible (*editorSelector);
}

QBControlBar::~QBControlBar() = default;

void QBControlBar::rollDice (QBManager& manager)
{
    auto& history = manager.getActionManager();
    history.beginAction();
    manager.getLibraryManager().randomizeGroups (0);
    history.commitAction();
}

void QBControlBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (manager->getLibraryManager().getPackColour (buttonColourIndex));
    g.fillRect (juce::Rectangle<float> (0.0f, h - lineThickness, w, lineThickness));
}

void QBControlBar::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto selectorWidth = juce::jmin (w, percentOf (w, selectorPercent));
    const auto selectorX = w - selectorWidth;
    const auto diceWidth = juce::jmin (selectorX, percentOf (w, dicePercent));

    // The tabs keep a small gap after the dice and end at the bar's right edge, so that the
    // last tab is whole.
    const auto gap = juce::jmin (selectorWidth, percentOf (w, selectorGapPercent));
    // At a width of 1000 the selector's share is 630, starting at 370. The tabs then take 375 to
    // 1000, the dice 330 to 370 and the preset bar 0 to 330.
    editorSelector->setBounds (selectorX + gap, 0, selectorWidth - gap, h);
    diceButton->setBounds (selectorX - diceWidth, 0, diceWidth, h);
    presetController->setBounds (0, 0, selectorX - diceWidth, h);
}
