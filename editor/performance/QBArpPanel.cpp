/*
 * Shows and edits one layer's arpeggiator at a time, beside a row of tabs and on/off switches for
 * the layers. User input goes to the shown layer's engine or to the arps manager, and their
 * listener callbacks bring the controls up to date without notification, so a refresh does not
 * write back. The panel listens to each layer's engine, so callbacks for a single setting ignore
 * the value they are given and reread the shown engine. An animation tick polls the running step
 * and slides the lanes open or shut by laying the page out again.
 */
#include "editor/performance/QBArpPanel.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/qbr/Animator.h"
#include "library/QBLibraryManager.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 pageColour = 0xff373645;
    constexpr juce::uint8 tabFillAlpha = 0x4c;
    // JUCE applies a radio group among the children of one parent, so this number has to be unique
    // only within the panel.
    constexpr int arpTabRadioGroup = 33;
    constexpr float dimmedAlpha = 0.5f;
    constexpr int laneStepPercent = 4;          // of the page's height, per animation tick

    // One index picks the tab, its name, its lane and the QBArpSequencerType value, so this order
    // has to match the enum's.
    const char* const laneNames[] { "VOLUME", "OCTAVE", "PAN", "DENSITY" };

    // Cuts off the fraction, whereas nearest rounds: 9.13083 percent of 1070 is 97.7 and gives 97
    // here.
    int percentOf (int value, float percent)    { return (int) ((float) value * percent / 100.0f); }
    int nearest (float value)                   { return juce::roundToInt (value); }

    juce::Colour tabFill (juce::Colour colour)  { return colour.withAlpha (tabFillAlpha); }
}

// The order matters: refreshAll touches nearly every control, so it runs once they are built, and
// the listeners and the animation come last so that no callback meets a control that is still
// null.
QBArpPanel::QBArpPanel (QBManager& owner)
    : manager (owner), arps (owner.getArpsManager())
{
    setOpaque (true);
    // Clicks on the bare page fall through to whatever lies behind it, while the child controls
    // still get theirs.
    setInterceptsMouseClicks (false, true);

    typeAndRate = std::make_unique<QBArpTypeAndRateComponent> (manager);
    addAndMakeVisible (*typeAndRate);
    installTypeAndRateHandlers();

    buildTabs();
    buildLanes();
    buildCopyAndPaste();

    stepStrip = std::make_unique<QBArpStepsSequencer> (manager);
    addAndMakeVisible (*stepStrip);

    buildLengthSlider();

    patternController = std::make_unique<QBArpPatternController> (manager);
    addAndMakeVisible (*patternController);

    // Added after the other children, so it lies on top of them, and left hidden until
    // showSaveArpPanelChanged shows it.
    savePanel = std::make_unique<QBSaveArpPatternPanel> (manager);
    addChildComponent (*savePanel);

    activeChanged (shownEngine().isActive());
    refreshAll();
    // A pattern may have been copied before this panel existed, and patternCopied reports only
    // later changes.
    pasteButton->setEnabled (arps.getCopiedPattern() != nullptr);

    manager.addListener (this);
    arps.addListener (this);

    // Listening to each layer, not just the shown one, keeps the row of switches right for the
    // others and means that changing the tab needs no new registration.
    for (int layer = 0; layer < numLayers; ++layer)
    {
        manager.getLayer (layer).addListener (this);
        manager.getLayer (layer).getArpEngine().addListener (this);
    }

    animator = qbr::Animator::getShared();
    animator->animate (this, [this] { animationStep(); return true; });
}

QBArpPanel::~QBArpPanel()
{
    // The animation goes first because its callback uses the lanes and the strip. The listeners
    // follow, so that no callback can reach a control once it has been reset below.
    animator->stop (this);
    manager.removeListener (this);
    arps.removeListener (this);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        manager.getLayer (layer).removeListener (this);
        manager.getLayer (layer).getArpEngine().removeListener (this);
    }

    savePanel.reset();
    patternController.reset();
    stepStrip.reset();
    // The slider holds a plain pointer to lengthLAF, so it is destroyed here while that member
    // still exists.
    lengthSlider.reset();
    pasteButton.reset();
    copyButton.reset();

    for (auto& lanePointer : lanes)
        lanePointer.reset();

    for (auto& tab : laneTabs)
        tab.reset();

    sequencerSwitch.reset();

    for (auto& button : arpSwitches)
        button.reset();

    for (auto& tab : arpTabs)
        tab.reset();

    typeAndRate.reset();
}

// Looked up on every call and not stored, so handlers installed once in the constructor act on
// whichever layer is shown when they run.
QBArpEngine& QBArpPanel::shownEngine() const
{
    return manager.getLayer (shownLayer()).getArpEngine();
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int QBArpPanel::roundHalfToEven (double value)
{
    // The default rounding mode rounds ties to even.
    return (int) std::nearbyint (value);
}

//==============================================================================
void QBArpPanel::styleTab (QBTextButton& tab, float textHeightPercent)
{
    tab.setTriggeredOnMouseDown (true);
    tab.marginXPercent = tab.marginYPercent = 0.0f;
    tab.cornerPercent = 50.0f;
    tab.innerInsetPercent = 8.0f;
    tab.innerCornerPercent = 40.0f;
    tab.textHeightPercent = textHeightPercent;
}

void QBArpPanel::setUpSwitch (QBLayerSwitchButton& button)
{
    button.showIcon = false;
    button.trackMarginPercent = 5.5f;
    button.fontHeightPercent = 35.0f;
    button.onTextLeftPercent = 57.355f;
    button.addListener (this);
    addAndMakeVisible (button);
}

void QBArpPanel::buildTabs()
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        auto tab = std::make_unique<QBTextButton>();
        tab->setButtonText ("ARP " + juce::String (layer + 1));
        tab->setClickingTogglesState (true);
        // Choosing one tab turns the others off, and a tab turned off this way can report a click
        // too, which buttonClicked has to tell apart.
        tab->setRadioGroupId (arpTabRadioGroup);
        styleTab (*tab, 43.0f);
        tab->addListener (this);
        addAndMakeVisible (*tab);
        arpTabs[(size_t) layer] = std::move (tab);
    }

    for (auto& button : arpSwitches)
    {
        button = std::make_unique<QBLayerSwitchButton>();
        setUpSwitch (*button);
    }

    sequencerSwitch = std::make_unique<QBLayerSwitchButton>();
    setUpSwitch (*sequencerSwitch);
}

void QBArpPanel::buildLanes()
{
    const auto current = arps.getCurrentSequencerType();

    for (int index = 0; index < numLanes; ++index)
    {
        const auto type = (QBArpSequencerType) index;
        auto tab = std::make_unique<QBTextButton>();
        tab->setButtonText (laneNames[index]);
        tab->setToggleState (type == current, juce::dontSendNotification);
        styleTab (*tab, 41.0f);

        // A tab that is on stays on: only another tab moves the choice.
        tab->onClick = [this, index]
        {
            // These tabs are not set to toggle on a click, so the state read here is the one from
            // before it. currentSequencerTypeChanged is what lights the new tab.
            if (! laneTabs[(size_t) index]->getToggleState())
                arps.setCurrentSequencerType ((QBArpSequencerType) index);
        };

        addAndMakeVisible (*tab);
        laneTabs[(size_t) index] = std::move (tab);
    }

    for (int index = 0; index < numLanes; ++index)
    {
        const auto type = (QBArpSequencerType) index;
        lanes[(size_t) index] = std::make_unique<QBArpSequencer> (type, manager, type == current);
        addAndMakeVisible (*lanes[(size_t) index]);
    }
}

void QBArpPanel::buildCopyAndPaste()
{
    const auto makeButton = [this] (const char* text)
    {
        auto button = std::make_unique<QBTextButton>();
        button->setButtonText (text);
        button->drawBackground = false;
        button->textHeightPercent = 22.0f;
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    copyButton = makeButton ("COPY");
    pasteButton = makeButton ("PASTE");
}

void QBArpPanel::buildLengthSlider()
{
    lengthLAF.labelFontHeightPercent = 37.0f;
    lengthLAF.drawSquareCircle = true;
    lengthLAF.squareCircleInsetPercent = 18.0f;

    lengthSlider = std::make_unique<juce::Slider> (juce::Slider::LinearBarVertical, juce::Slider::TextBoxAbove);
    auto& slider = *lengthSlider;
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    // The step of 1 keeps the value whole, so the cast to int in onValueChange loses nothing.
    slider.setRange (QBArpEngine::minSequencerLength, QBArpEngine::numSteps, 1.0);
    // A drag moves the value on from where it stands; pressing on the slider does not make it jump
    // to the mouse.
    slider.setSliderSnapsToMousePosition (false);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    slider.setLookAndFeel (&lengthLAF);

    slider.onValueChange = [this]
    {
        const auto length = (int) lengthSlider->getValue();

        // A value the engine already holds is not sent again.
        if (length != shownEngine().getSequencerLength())
            shownEngine().setSequencerLength (length, true);
    };

    // The action stays open from the press to the release, so the length changes of one drag are
    // grouped together instead of each standing alone.
    slider.onDragStart = [this] { manager.getActionManager().beginAction(); };
    slider.onDragEnd = [this] { manager.getActionManager().commitAction(); };
    addAndMakeVisible (slider);
}

void QBArpPanel::installTypeAndRateHandlers()
{
    // A radio group's button turned off by another also calls back: only the chosen one acts.
    for (int mode = 0; mode < QBArpTypeAndRateComponent::numModes; ++mode)
        typeAndRate->modeButtons[(size_t) mode]->onClick = [this, mode]
        {
            if (typeAndRate->modeButtons[(size_t) mode]->getToggleState())
                setMode (mode);
        };

    typeAndRate->rateSlider->onValueChange = [this]
    {
        // The value is rounded and then limited before the cast, so a slider value outside the
        // range cannot become a note length beyond the largest: 3.6 gives 4, and -1 gives 0.
        const auto length = juce::jlimit (0, QBNoteLengths::largest, roundHalfToEven (typeAndRate->rateSlider->getValue()));
        shownEngine().setArpeggiatorNoteLength ((QBNoteLength) length, true);
    };

    typeAndRate->swingSlider->onValueChange = [this]
    {
        shownEngine().setSwing (roundHalfToEven (typeAndRate->swingSlider->getValue()), true);
    };
}

//==============================================================================
void QBArpPanel::setMode (int mode)
{
    auto& history = manager.getActionManager();
    history.beginAction();

    // Choosing the mode that is already set skips the setter, but the action is still opened and
    // committed.
    if ((QBArpeggiatorMode) mode != shownEngine().getArpeggiatorMode())
        shownEngine().setArpeggiatorMode ((QBArpeggiatorMode) mode, true);

    history.commitAction();
}

// Relies on a copied pattern being there: the constructor and patternCopied keep the button
// disabled while there is none.
void QBArpPanel::paste()
{
    auto& history = manager.getActionManager();
    history.beginAction();

    // A pattern never carries the on/off state.
    shownEngine().loadFromXml (arps.getCopiedPattern(), true);
    history.commitAction();
}

void QBArpPanel::buttonClicked (juce::Button* button)
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        if (button == arpTabs[(size_t) layer].get())
        {
            // Ignores the tab that the radio group has just turned off, and a click on the tab
            // already shown. The real change comes back through currentArpEnginePanelChanged,
            // which refreshes the page.
            if (button->getToggleState() && layer != shownLayer())
                arps.setCurrentArpEnginePanel ((QBArpEnginesPanels) layer);

            return;
        }

        if (button == arpSwitches[(size_t) layer].get())
        {
            // Each switch acts on its own layer's engine, whichever layer the page shows.
            manager.getLayer (layer).getArpEngine().setActive (button->getToggleState(), true);
            return;
        }
    }

    if (button == sequencerSwitch.get())
    {
        auto& history = manager.getActionManager();
        history.beginAction();
        shownEngine().setSequencerActive (button->getToggleState(), true);
        history.commitAction();
    }
    else if (button == copyButton.get())
    {
        arps.copyCurrentArpPattern();
    }
    else if (button == pasteButton.get())
    {
        paste();
    }
}

//==============================================================================
void QBArpPanel::activeChanged (bool)
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        auto& button = *arpSwitches[(size_t) layer];
        button.setToggleState (manager.getLayer (layer).getArpEngine().isActive(), juce::dontSendNotification);
        button.startTimer (QBLayerSwitchButton::animationIntervalMs);
    }

    typeAndRate->setArpActive (shownEngine().isActive());
}

// The call may come from a layer that is not shown, so the mode is taken from the shown engine. In
// that case the buttons are just set to what they already show.
void QBArpPanel::modeChanged (QBArpeggiatorMode)
{
    const auto mode = (int) shownEngine().getArpeggiatorMode();

    for (int index = 0; index < QBArpTypeAndRateComponent::numModes; ++index)
        typeAndRate->modeButtons[(size_t) index]->setToggleState (index == mode, juce::dontSendNotification);
}

void QBArpPanel::swingChanged (int)
{
    // Without dontSendNotification, onValueChange would send the value straight back to the
    // engine.
    typeAndRate->swingSlider->setValue (shownEngine().getSwing(), juce::dontSendNotification);
}

void QBArpPanel::noteLengthChanged (QBNoteLength)
{
    typeAndRate->rateSlider->setValue ((double) shownEngine().getArpeggiatorNoteLength(), juce::dontSendNotification);
}

// These callbacks carry at most a step number and no value, so a change in a layer that is not
// shown cannot put its value into a lane. The step versions refresh one step, the sequence
// versions the whole lane.
void QBArpPanel::stepVolumeChanged (int step)    { lane (QBArpSequencerType::volume).refreshStep (step); }
void QBArpPanel::stepPanChanged (int step)       { lane (QBArpSequencerType::pan).refreshStep (step); }
void QBArpPanel::stepOctaveChanged (int step)    { lane (QBArpSequencerType::octave).refreshStep (step); }
void QBArpPanel::stepDensityChanged (int step)   { lane (QBArpSequencerType::density).refreshStep (step); }
void QBArpPanel::volumeSequenceChanged()         { lane (QBArpSequencerType::volume).refreshFromEngine(); }
void QBArpPanel::panSequenceChanged()            { lane (QBArpSequencerType::pan).refreshFromEngine(); }
void QBArpPanel::octaveSequenceChanged()         { lane (QBArpSequencerType::octave).refreshFromEngine(); }
void QBArpPanel::densitySequenceChanged()        { lane (QBArpSequencerType::density).refreshFromEngine(); }

void QBArpPanel::sequencerActiveChanged (bool)
{
    const auto on = shownEngine().isSequencerActive();
    // Alpha only dims: the lane tabs and the length slider still take clicks while the sequencer
    // is off.
    const auto alpha = on ? 1.0f : dimmedAlpha;

    sequencerSwitch->setToggleState (on, juce::dontSendNotification);
    sequencerSwitch->startTimer (QBLayerSwitchButton::animationIntervalMs);

    for (int index = 0; index < numLanes; ++index)
    {
        lanes[(size_t) index]->setSequencerOn (on);
        laneTabs[(size_t) index]->setAlpha (alpha);
    }

    stepStrip->setSequencerOn (on);
    lengthSlider->setAlpha (alpha);

    // The length is shown again after setSequencerOn, so it has the last word while the sequencer
    // is on. While it is off, the lanes and the strip keep what setSequencerOn(false) gave them.
    if (on)
        sequencerLengthChanged (shownEngine().getSequencerLength());
}

void QBArpPanel::sequencerLengthChanged (int)
{
    const auto length = shownEngine().getSequencerLength();
    lengthSlider->setValue (length, juce::dontSendNotification);

    for (auto& lanePointer : lanes)
        lanePointer->showLength (length);

    stepStrip->setLength (length);
}

//==============================================================================
void QBArpPanel::patternCopied (bool copied)
{
    pasteButton->setEnabled (copied);
}

void QBArpPanel::showSaveArpPanelChanged (bool show)
{
    // The name is filled in on each opening from the pattern loaded in the shown layer, so text
    // typed earlier and not saved does not linger.
    if (show)
        savePanel->nameEditor->setText (arps.getLoadedPattern (shownLayer()), true);

    savePanel->setVisible (show);
}

void QBArpPanel::currentArpEnginePanelChanged (QBArpEnginesPanels)
{
    refreshAll();
}

void QBArpPanel::currentSequencerTypeChanged (QBArpSequencerType type)
{
    for (int index = 0; index < numLanes; ++index)
    {
        const auto chosen = index == (int) type;
        laneTabs[(size_t) index]->setToggleState (chosen, juce::dontSendNotification);

        auto& laneToMove = *lanes[(size_t) index];
        // Sets only the goal. animationStep then moves currentHeight towards it tick by tick, so
        // the chosen lane opens while the previous one closes.
        laneToMove.targetHeight = chosen ? QBArpSequencer::expandedHeightPercent : QBArpSequencer::collapsedHeightPercent;
        laneToMove.setExpanded (chosen);
    }
}

// Reads the shown layer, since the call may be about another one. The row of arp tabs and their
// switches is left visible, so that the user can still go to another layer when this one is off.
void QBArpPanel::layerActiveChanged (QBLayer*, bool)
{
    const auto active = manager.getLayer (shownLayer()).isActive();

    for (auto* child : std::initializer_list<juce::Component*> { typeAndRate.get(), patternController.get(), stepStrip.get(),
                                                                  copyButton.get(), pasteButton.get(), lengthSlider.get(),
                                                                  sequencerSwitch.get() })
        child->setVisible (active);

    for (int index = 0; index < numLanes; ++index)
    {
        lanes[(size_t) index]->setVisible (active);
        laneTabs[(size_t) index]->setVisible (active);
    }
}

void QBArpPanel::refreshAll()
{
    const auto layer = shownLayer();
    auto& arp = shownEngine();

    modeChanged (arp.getArpeggiatorMode());
    noteLengthChanged (arp.getArpeggiatorNoteLength());
    swingChanged (arp.getSwing());

    // The controller mappings know these sliders by these names.
    typeAndRate->rateSlider->setComponentID (QBIds::layerControlName (QBIds::arpRateLayer, layer + 1));
    typeAndRate->swingSlider->setComponentID (QBIds::layerControlName (QBIds::arpSwingLayer, layer + 1));

    for (int tab = 0; tab < numLayers; ++tab)
        arpTabs[(size_t) tab]->setToggleState (tab == layer, juce::dontSendNotification);

    for (auto& lanePointer : lanes)
        lanePointer->refreshFromEngine();

    activeChanged (arp.isActive());
    // The length comes before the on/off state, so that with the sequencer off its off look is
    // applied last.
    sequencerLengthChanged (arp.getSequencerLength());
    sequencerActiveChanged (arp.isSequencerActive());
    layerActiveChanged (&manager.getLayer (layer), manager.getLayer (layer).isActive());
    updatePackColours();
}

//==============================================================================
void QBArpPanel::updatePackColours()
{
    auto& library = manager.getLibraryManager();
    const auto shown = library.getPackColour ((juce::uint8) shownLayer());

    typeAndRate->updatePackColours();

    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto colour = library.getPackColour ((juce::uint8) layer);
        auto& tab = *arpTabs[(size_t) layer];
        tab.fillOnColour = tab.fillPressedColour = tabFill (colour);
        tab.textOnColour = colour;
        // The colours of tabs and switches are plain fields that trigger nothing when set, so each
        // needs a repaint. The step sliders use setColour, which tells the component itself.
        tab.repaint();

        arpSwitches[(size_t) layer]->onThumbColour = colour;
        arpSwitches[(size_t) layer]->repaint();
    }

    for (int index = 0; index < numLanes; ++index)
    {
        for (auto& step : lanes[(size_t) index]->steps)
            step->setColour (juce::Slider::thumbColourId, shown);

        auto& tab = *laneTabs[(size_t) index];
        tab.fillOnColour = tab.fillPressedColour = tabFill (shown);
        tab.textOnColour = shown;
        tab.repaint();
    }

    stepStrip->setRunningColour (shown);
    sequencerSwitch->onThumbColour = shown;
    sequencerSwitch->repaint();
}

//==============================================================================
void QBArpPanel::animationStep()
{
    auto& arp = shownEngine();
    // Polled on each tick. Unless the sequencer is on and emittedCount is not zero, -1 stands for
    // no running step.
    const auto running = arp.isSequencerActive() && arp.emittedCount.load() != 0 ? arp.currentStep.load() : -1;

    for (auto& lanePointer : lanes)
        lanePointer->setRunningStep (running);

    stepStrip->setRunningStep (running);

    auto moved = false;

    for (auto& lanePointer : lanes)
    {
        auto& moving = *lanePointer;

        // The test is for exact equality, so the distance to the target has to be a multiple of
        // laneStepPercent. From 10 to 30 takes five ticks; with a target of 29 the height would
        // swing between 26 and 30 without end, and lay the page out on each tick.
        if (moving.currentHeight != moving.targetHeight)
        {
            moving.currentHeight += moving.currentHeight < moving.targetHeight ? laneStepPercent : -laneStepPercent;
            moved = true;
        }
    }

    // One layout serves all the lanes moved in this tick, and an idle page is not laid out at all.
    if (moved)
        resized();
}

//==============================================================================
void QBArpPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (pageColour));
}

void QBArpPanel::resized()
{
    const auto width = getWidth(), height = getHeight();

    savePanel->setBounds (getLocalBounds());
    // This part runs the full height and lies under the first layer's tab and switch, which stay
    // on top because they were added later.
    typeAndRate->setBounds (percentOf (width, 0.5f), 0, juce::jmin (width, percentOf (width, 25.0f)), height);

    layOutTabRow();
    layOutRightColumn();
}

void QBArpPanel::layOutTabRow()
{
    const auto width = getWidth(), height = getHeight();
    const auto tabWidth = juce::jmax (0, percentOf (width, 9.13083f));
    const auto tabHeight = juce::jmax (0, percentOf (height, 5.39249f));
    const auto y = percentOf (height, 8.28972f);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        // The parts are cut to whole pixels before they are added, which keeps the columns evenly
        // spaced: at width 1070 the tabs start at 47, 314, 581 and so on.
        const auto x = percentOf (width, 4.45794f) + layer * percentOf (width, 25.0f);
        arpTabs[(size_t) layer]->setBounds (x, y, tabWidth, tabHeight);
        arpSwitches[(size_t) layer]->setBounds (x + percentOf (width, 9.65421f), y, tabWidth, tabHeight);
    }

    sequencerSwitch->setBounds (percentOf (width, 65.67f), percentOf (height, 20.28f), tabWidth, tabHeight);
}

void QBArpPanel::layOutRightColumn()
{
    const auto width = getWidth(), height = getHeight();
    const auto right = percentOf (width, 98.0f);
    const auto x = juce::jmin (right, percentOf (width, 26.5f));
    // The column runs from 26.5 to 98 percent of the width: at width 1000 it starts at 265 and is
    // 715 wide.
    const auto columnWidth = juce::jmax (0, right - percentOf (width, 26.5f));
    const auto pad = (int) ((float) columnWidth * 0.04f + (float) height * 0.002f);

    patternController->setBounds (x + pad, percentOf (height, 20.0f), juce::jmax (0, percentOf (width, 33.15f)),
                                  juce::jmax (0, percentOf (height, 5.67f)));

    const auto w = (float) width, h = (float) height;
    copyButton->setBounds (nearest (0.8685f * w), nearest (0.19f * h), nearest (0.0539f * w), nearest (0.0767f * h));
    // The two boxes overlap a little, as copy ends at 0.9224 of the width and paste starts at
    // 0.9139. Paste was added later and gets the clicks there.
    pasteButton->setBounds (nearest (0.9139f * w), nearest (0.19f * h), nearest (0.0539f * w), nearest (0.0767f * h));

    const auto rowY = percentOf (height, 31.0f);
    const auto rowHeight = juce::jmin (height, percentOf (height, 5.0f));
    const auto gap = juce::jmin (columnWidth, percentOf (columnWidth, 4.0f));
    const auto overhang = percentOf (columnWidth, 1.2f);
    // The slider sticks out to the left of the column and ends where the strip begins. With x at
    // 265 and a column of 715, the gap is 28 and the overhang 8, so the slider covers 257 to 293
    // and the strip starts at 293.
    lengthSlider->setBounds (x - overhang, rowY, juce::jmax (0, gap + overhang), rowHeight);
    stepStrip->setBounds (x + gap, rowY, juce::jmax (0, columnWidth - 2 * gap), rowHeight);

    layOutLanes (x, columnWidth, rowY + rowHeight);
}

void QBArpPanel::layOutLanes (int x, int columnWidth, int top)
{
    const auto width = getWidth(), height = getHeight();
    const auto rowHeight = juce::jmin (height, percentOf (height, 5.0f));
    const auto firstGap = juce::jmin (height - rowHeight, percentOf (height, 1.5f));
    // The same formula as in layOutRightColumn, so the lane tabs line up with the left edge of the
    // pattern controller; the two have to change together.
    const auto pad = (int) ((float) columnWidth * 0.04f + (float) height * 0.002f);

    auto y = top + firstGap;
    auto remaining = height - rowHeight - firstGap;

    for (int index = 0; index < numLanes; ++index)
    {
        // Each height and gap is capped by what is left of remaining before it is taken off, so
        // neither remaining nor a lane's height turns negative on a very small page.
        const auto tabHeight = juce::jmax (0, juce::jmin (remaining, percentOf (height, 5.0f)));
        laneTabs[(size_t) index]->setBounds (x + pad, y, juce::jmin (juce::jmax (0, columnWidth - 2 * pad), percentOf (width, 8.0f)),
                                             tabHeight);

        const auto tabGap = juce::jmin (remaining - tabHeight, percentOf (height, 0.5f));
        auto rest = remaining - tabHeight - tabGap;
        y += tabHeight + tabGap;

        auto& laneToPlace = *lanes[(size_t) index];
        // Uses the height of the moment and not the target, so a growing lane pushes those below
        // it down: at height 1000, going from 12 to 16 percent moves them by 40 pixels.
        const auto laneHeight = juce::jmin (rest, percentOf (height, (float) laneToPlace.currentHeight));
        laneToPlace.setBounds (x, y, columnWidth, laneHeight);
        rest -= laneHeight;

        const auto laneGap = juce::jmin (rest, percentOf (height, 1.5f));
        y += laneHeight + laneGap;
        remaining = rest - laneGap;
    }
}
