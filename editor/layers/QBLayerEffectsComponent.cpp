#include "editor/layers/QBLayerEffectsComponent.h"

#include "core/QBManager.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/framework/QBUndoStep.h"
#include "editor/layers/QBEffectParameters.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr float fxOffInsetPercent = 19.0f;          // of the column's height, on every side
    constexpr float separatorTopPercent = 8.14f;        // of the column's height
    constexpr float separatorBottomPercent = 91.76f;
}

QBLayerEffectsComponent::QBLayerEffectsComponent (QBManager& owner, juce::uint8 index)
    : manager (owner), layerIndex (index), layer (owner.getLayer (index)), graph (layer.getEffectChain()),
      fxSwitch (std::make_unique<QBSwitchButton>()),
      enableButton (std::make_unique<QBTextButton> (juce::Colours::transparentBlack)),
      slotStack (std::make_unique<QBAnimatedStack> (owner, (juce::int8) index)),
      effectParameters (std::make_unique<QBEffectParameters> (owner, (juce::int8) index))
{
    setOpaque (true);

    addAndMakeVisible (*fxSwitch);
    fxSwitch->setButtonText ("LAYER " + juce::String (index + 1));
    fxSwitch->offText = "FX OFF";
    fxSwitch->onText = "FX ON";
    fxSwitch->trackWidthPercent = 22.58f;
    fxSwitch->leftTextXPercent = 3.52f;
    fxSwitch->rightTextXPercent = 40.0f;
    fxSwitch->textHeightPercent = 39.2f;
    // The layer's colour as the pack shows it (the built-in one without a themed pack), as
    // every other page takes it when built; the editor recolours it on pack changes.
    fxSwitch->onColour = owner.getLibraryManager().getPackColour (index);
    fxSwitch->offColour = juce::Colour (switchOffColour);

    // Covers the column behind everything: with the effects off, a click anywhere but on the
    // switch turns them on, through the switch.
    enableButton->drawBackground = false;
    enableButton->disablePressedLook = true;
    enableButton->onClick = [this] { fxSwitch->setToggleState (true, juce::sendNotification); };
    addAndMakeVisible (*enableButton);
    enableButton->toBack();

    fxSwitch->onClick = [this]
    {
        QBUndoStep::record (manager.getActionManager(), [this] { graph.setActive (fxSwitch->getToggleState()); });
    };

    addAndMakeVisible (*slotStack);
    slotStack->showChain();
    slotStack->wireRowCallbacks();

    addAndMakeVisible (*effectParameters);

    showState();
    showSelectedSlot();
    updateSlots();
    effectsGraphChanged (&graph);

    layer.addListener (this);
    graph.addListener (this);
}

QBLayerEffectsComponent::~QBLayerEffectsComponent()
{
    graph.removeListener (this);
    layer.removeListener (this);
}

void QBLayerEffectsComponent::updateSlots()
{
    if (graph.isActive())
        if (const auto slot = graph.getSlotElement (graph.getSelectedSlot()))
            effectParameters->loadFromXml (slot.get());
}

void QBLayerEffectsComponent::showState()
{
    const auto layerOn = layer.isActive();
    fxSwitch->setVisible (layerOn);
    enableButton->setVisible (layerOn && ! graph.isActive());
    slotStack->setVisible (chainShows());
    effectParameters->setVisible (chainShows());
    repaint();
}

void QBLayerEffectsComponent::showSelectedSlot()
{
    const auto slot = juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, graph.getSelectedSlot());
    effectParameters->setEffectType (graph.getSlotType (slot));
    effectParameters->setBypassedLook (graph.isSlotBypassed (slot));
}

//==============================================================================
void QBLayerEffectsComponent::layerActiveChanged (QBLayer* changed, bool)
{
    if (changed == &layer)
        showState();
}

void QBLayerEffectsComponent::selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot)
{
    if (chain != &graph)
        return;

    slotStack->showSelectedSlot (slot);
    showSelectedSlot();

    // A selection may come without a graph change after it (an undo restores it last).
    updateSlots();
}

void QBLayerEffectsComponent::effectsGraphChanged (QBAudioProcessorGraph* chain)
{
    if (chain != &graph)
        return;

    slotStack->showChain();
    fxSwitch->setToggleState (graph.isActive(), juce::dontSendNotification);
    fxSwitch->startTimer (QBSwitchButton::glideIntervalMs);
    showSelectedSlot();
    showState();
    updateSlots();
}

//==============================================================================
void QBLayerEffectsComponent::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeHighlightColour);
    const auto width = (float) getWidth(), height = (float) getHeight();

    if (! chainShows())
        if (auto* picture = QBImages::getDrawable ("fx_off"))
            picture->drawWithin (g, getLocalBounds().toFloat().reduced (height * fxOffInsetPercent / 100.0f),
                                 juce::RectanglePlacement::centred, 1.0f);

    // The columns are parted by a dark line; the last one has none.
    if (layerIndex < 3)
    {
        g.setColour (QBUI::themeDarkColour.darker (0.5f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (width - 0.5f, height * separatorTopPercent / 100.0f,
                                                                width, height * separatorBottomPercent / 100.0f));
    }
}

void QBLayerEffectsComponent::resized()
{
    const auto width = getWidth(), height = getHeight();

    fxSwitch->setBoundsRelative (0.2165f, 0.03f, 0.581f, 0.0557f);
    slotStack->setBounds (1, (int) (height * 11 / 100.0), juce::jmax (0, width - 2), juce::jmax (0, (int) (height * 25.2 / 100.0)));

    const auto parametersTop = (int) (height * 38.4 / 100.0);
    effectParameters->setBounds (1, parametersTop, juce::jmax (0, width - 2), juce::jmax (0, height - parametersTop));
    enableButton->setBounds (getLocalBounds());
}
