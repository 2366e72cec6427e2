/*
 * Shows one layer's effect chain and keeps the column in step with two flags, the layer's and the
 * chain's. Notifications from either one lead to showState, which derives the children's
 * visibility from the flags as they are now, and paint tests the same condition to decide on the
 * picture. A change of slot takes a shorter path that leaves visibility alone. Most of the work on
 * the chain's controls is handed to QBEffectChainView, and the constructor registers as a listener
 * only once all children are set up.
 */
#include "editor/layers/QBLayerEffectsComponent.h"

#include "core/QBManager.h"
#include "editor/framework/QBLayerColumns.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/layers/QBEffectChainView.h"
#include "editor/layers/QBEffectParameters.h"
#include "library/QBLibraryManager.h"

QBLayerEffectsComponent::QBLayerEffectsComponent (QBManager& owner, juce::uint8 index)
    : manager (owner), layerIndex (index), layer (owner.getLayer (index)), graph (layer.getEffectChain()),
      fxSwitch (std::make_unique<QBSwitchButton>()),
      enableButton (std::make_unique<QBTextButton> (juce::Colours::transparentBlack)),
      slotStack (std::make_unique<QBAnimatedStack> (owner, (juce::int8) index)),
      effectParameters (std::make_unique<QBEffectParameters> (owner, (juce::int8) index))
{
    setOpaque (true);

    addAndMakeVisible (*fxSwitch);
    QBEffectChainView::setUpSwitch (*fxSwitch, "LAYER " + juce::String (index + 1), 39.2f, graph, owner.getActionManager());
    // The layer's colour as the pack shows it (the built-in one without a themed pack), as
    // every other page takes it when built; the editor recolours it on pack changes.
    fxSwitch->onColour = owner.getLibraryManager().getPackColour (index);
    fxSwitch->offColour = juce::Colour (switchOffColour);

    // Covers the column: with the effects off, a click anywhere but on the switch turns them on.
    QBEffectChainView::addEnableButton (*this, *enableButton, *fxSwitch);

    addAndMakeVisible (*slotStack);
    slotStack->showChain();
    slotStack->wireRowCallbacks();

    addAndMakeVisible (*effectParameters);

    showState();
    QBEffectChainView::showSelectedSlot (*effectParameters, graph);
    updateSlots();
    // Runs the notification's own path once by hand, so the first display is produced by the same
    // code as later updates.
    effectsGraphChanged (&graph);

    layer.addListener (this);
    graph.addListener (this);
}

QBLayerEffectsComponent::~QBLayerEffectsComponent()
{
    // Both objects are only referenced here, so the column must leave their listener lists before
    // it goes.
    graph.removeListener (this);
    layer.removeListener (this);
}

void QBLayerEffectsComponent::updateSlots()
{
    QBEffectChainView::loadSelectedSlot (*effectParameters, graph);
}

void QBLayerEffectsComponent::showState()
{
    const auto layerOn = layer.isActive();
    fxSwitch->setVisible (layerOn);
    // Tied to the layer as well as the chain: with the layer off this button is hidden too, so a
    // click cannot turn on effects in a column that shows only the picture.
    enableButton->setVisible (layerOn && ! graph.isActive());
    slotStack->setVisible (chainShows());
    effectParameters->setVisible (chainShows());
    // The picture depends on the same flags but is drawn by the column itself, so changing the
    // children's visibility is not enough.
    repaint();
}

//==============================================================================
void QBLayerEffectsComponent::layerActiveChanged (QBLayer* changed, bool)
{
    // The flag passed in is ignored because showState asks the layer itself.
    if (changed == &layer)
        showState();
}

void QBLayerEffectsComponent::selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot)
{
    if (chain == &graph)
        QBEffectChainView::followSelection (*slotStack, *effectParameters, graph, slot);
}

void QBLayerEffectsComponent::effectsGraphChanged (QBAudioProcessorGraph* chain)
{
    if (chain != &graph)
        return;

    // The controls take over the chain's state first, then visibility is settled, and the selected
    // slot is loaded last.
    QBEffectChainView::followChain (*slotStack, *fxSwitch, *effectParameters, graph);
    showState();
    updateSlots();
}

//==============================================================================
void QBLayerEffectsComponent::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeHighlightColour);

    if (! chainShows())
        QBLayerColumns::paintOffPicture (g, QBLayerColumns::offPictureArea (getLocalBounds()));

    if (layerIndex != QBLayerColumns::lastColumn)
        QBLayerColumns::paintSeparator (g, getLocalBounds());
}

void QBLayerEffectsComponent::resized()
{
    const auto width = getWidth(), height = getHeight();

    fxSwitch->setBoundsRelative (0.2165f, 0.03f, 0.581f, 0.0557f);
    slotStack->setBounds (1, (int) (height * 11 / 100.0), juce::jmax (0, width - 2), juce::jmax (0, (int) (height * 25.2 / 100.0)));

    // Computed once and used for both top and height, so the view reaches exactly to the bottom
    // edge. At height 600 the stack covers 66 to 217 and the parameters 230 to 600.
    const auto parametersTop = (int) (height * 38.4 / 100.0);
    effectParameters->setBounds (1, parametersTop, juce::jmax (0, width - 2), juce::jmax (0, height - parametersTop));
    enableButton->setBounds (getLocalBounds());
}
