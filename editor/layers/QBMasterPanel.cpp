/*
 * Lays out the master page and keeps its controls in step with the master and its effect chain.
 * The constructor builds and wires the children, shows the present state once, and only then
 * registers for notifications and starts the timer. Later chain changes go through
 * effectsGraphChanged(), which updates the children before showState() and updateSlots() settle
 * what is visible and loaded. The timer is a separate path that only feeds modulation to the
 * volume slider.
 */
#include "editor/layers/QBMasterPanel.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "editor/framework/QBLayerColumns.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/layers/QBEffectChainView.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBMasterVolume.h"
#include "editor/layers/QBModulationSum.h"

namespace
{
    constexpr float fxOffInsetPercent = 41.0f;      // of the height, on every side
    constexpr float fxOffTopPercent = 30.25f;       // of the height
    constexpr float middleColumnPercent = 28.48f;   // of the width: the stack and the enable button
}

// The master and its graph are kept as references obtained from the manager, so the manager has to
// outlive the panel.
QBMasterPanel::QBMasterPanel (QBManager& owner)
    : manager (owner),
      master (owner.getMaster()),
      graph (owner.getMaster().getEffectChain()),
      meter (std::make_unique<QBMeterMaster> (owner)),
      volumeSlider (std::make_unique<QBSlider> ("", -1, false)),
      fxSwitch (std::make_unique<QBSwitchButton>()),
      effectParameters (std::make_unique<QBEffectParameters> (owner, (juce::int8) -1)),
      enableButton (std::make_unique<QBTextButton> (juce::Colours::transparentBlack)),
      slotStack (std::make_unique<QBAnimatedStack> (owner, (juce::int8) -1)),
      volumeTarget (QBModulationEngine::makeTargetKey (QBIds::volumeMaster))
{
    // Opaque tells JUCE that nothing behind the panel needs painting, so paint() must fill the
    // whole area.
    setOpaque (true);
    // The panel's own surface lets clicks through, while its children still receive them.
    setInterceptsMouseClicks (false, true);

    // dotLook is declared before the slider and is therefore destroyed after it; a look-and-feel
    // must outlive the components that use it.
    QBMasterVolume::setUp (*volumeSlider, manager, dotLook);
    volumeSlider->setTooltip ("Master Volume");
    addAndMakeVisible (*volumeSlider);
    // Added after the slider, so it is drawn in front where their bounds overlap.
    addAndMakeVisible (*meter);

    // The switch keeps its white thumb whatever the packs' colours.
    addAndMakeVisible (*fxSwitch);
    QBEffectChainView::setUpSwitch (*fxSwitch, "MASTER", 34.29f, graph, manager.getActionManager());
    addAndMakeVisible (*effectParameters);

    // Behind everything in the middle column: with the chain off, a click there turns it on.
    QBEffectChainView::addEnableButton (*this, *enableButton, *fxSwitch);

    addAndMakeVisible (*slotStack);
    slotStack->showChain();
    slotStack->wireRowCallbacks();

    // Until the first notification the parameters show, dimmed while the chain is off.
    QBEffectChainView::showSelectedSlot (*effectParameters, graph);

    if (! graph.isActive())
        effectParameters->setBypassedLook (true);

    slotStack->setVisible (graph.isActive());
    enableButton->setVisible (! graph.isActive());
    updateSlots();

    // Registered last, so that no callback can find a child that has not been set up.
    master.addListener (this);
    graph.addListener (this);
    startTimer (modulationIntervalMs);
}

QBMasterPanel::~QBMasterPanel()
{
    // The callbacks use the child components, so all three sources are cut off before the members
    // are destroyed.
    stopTimer();
    graph.removeListener (this);
    master.removeListener (this);
}

//==============================================================================
void QBMasterPanel::updateSlots()
{
    QBEffectChainView::loadSelectedSlot (*effectParameters, graph);
}

// The stack and the enable button are always shown in opposite states. The repaint is needed
// because paint() draws the off picture from the same flag.
void QBMasterPanel::showState()
{
    const auto on = graph.isActive();
    slotStack->setEnabled (on);
    slotStack->setVisible (on);
    effectParameters->setVisible (on);
    enableButton->setVisible (! on);
    repaint();
}

//==============================================================================
void QBMasterPanel::masterVolumeChanged (float volume)
{
    // Without a notification the slider's onValueChange does not run, so a value that came from
    // the master is not written back to it.
    volumeSlider->setValue (volume, juce::dontSendNotification);
}

void QBMasterPanel::selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot)
{
    // The notification carries the chain it concerns, and one about another graph must not move
    // this page's selection.
    if (chain == &graph)
        QBEffectChainView::followSelection (*slotStack, *effectParameters, graph, slot);
}

void QBMasterPanel::effectsGraphChanged (QBAudioProcessorGraph* chain)
{
    if (chain != &graph)
        return;

    QBEffectChainView::followChain (*slotStack, *fxSwitch, *effectParameters, graph);
    showState();
    updateSlots();
}

void QBMasterPanel::timerCallback()
{
    // The setters repaint only what changed; without a modulation the last value stays.
    const auto sum = QBModulationSum::of (manager, volumeTarget);
    // No sum and a sum of zero differ: engines at 0.5 and -0.5 cancel out but still count as
    // modulation, so the flag stays 1. A sum such as 0.8 + 0.7 is limited to 1 by
    // setModulationValue().
    volumeSlider->setCanDrawModulation (sum.has_value() ? 1.0f : 0.0f);

    if (sum)
        volumeSlider->setModulationValue (*sum);
}

//==============================================================================
void QBMasterPanel::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    g.fillAll (QBUI::themeHighlightColour);

    if (! graph.isActive())
    {
        // The page less 41 % of its height on every side, moved down to 30.25 % of the height.
        const auto inset = height * fxOffInsetPercent / 100.0f;
        // At 1000 x 600 the inset is 246, giving x 246, y 181.5, width 508 and height 108. The
        // lower limit matters for the width, which would turn negative on a panel narrower than 82
        // % of its height.
        QBLayerColumns::paintOffPicture (g, { inset, height * fxOffTopPercent / 100.0f, juce::jmax (0.0f, width - 2.0f * inset),
                                              juce::jmax (0.0f, height - 2.0f * inset) });
    }

    g.setColour (QBUI::themeDarkColour);
    g.drawRoundedRectangle (0.0f, 0.0f, width, height, width * 0.5f / 100.0f, 0.25f);
}

void QBMasterPanel::resized()
{
    const auto width = getWidth(), height = getHeight();

    fxSwitch->setBoundsRelative (0.4268f, 0.0258f, 0.1399f, 0.06f);
    meter->setBoundsRelative (0.853f, 0.0651f, 0.1165f, 0.0324f);
    volumeSlider->setBoundsRelative (0.857673f, 0.0716416f, 0.11369f, 0.0828673f);

    // Shares are cut to whole pixels, and the view's height is what remains below the cut top, so
    // it ends exactly at the bottom edge: a height of 600 gives top 202 and height 398.
    const auto parametersWidth = (int) (width * 31.3 / 100.0);
    const auto parametersTop = (int) (height * 33.7 / 100.0);
    effectParameters->setBounds ((width - parametersWidth) / 2, juce::jmin (height, parametersTop), parametersWidth,
                                 juce::jmax (0, height - parametersTop));

    // The stack's top is a share of the width, not of the height.
    const auto middleWidth = (int) (width * middleColumnPercent / 100.0);
    // At a width of 1000 the column is 284 wide and starts at 358, with the stack's top at 51. The
    // enable button shares the column's x and width, so the two stay aligned.
    slotStack->setBounds ((width - middleWidth) / 2, (int) (width * 5.17 / 100.0), middleWidth, (int) (height * 25.17 / 100.0));
    enableButton->setBounds ((width - middleWidth) / 2, 0, middleWidth, height);
}
