/*
 * Builds the editor window, lays out its pages and shows, refreshes and recolours them as the
 * manager and the library report changes. The current page, overlay and size are kept in the
 * manager, and the editor follows them as a listener. Construction has a fixed order: every child
 * must exist before the first sizing, because resized() uses them all without checks. A timer
 * keeps the resize limits in step with the display. Mouse events from nested controls arrive here
 * too and open a context menu that names its target by component ID, and in the standalone program
 * the computer keyboard plays notes.
 */
#include "editor/framework/QBEditor.h"

#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBArpPatternPopupMenu.h"
#include "editor/framework/QBControlsPanel.h"
#include "editor/framework/QBEffectsPanel.h"
#include "editor/framework/QBExterior.h"
#include "editor/framework/QBGroupPopupMenu.h"
#include "editor/framework/QBInfoPanel.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/framework/QBMainPanel.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBMasterPanel.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBSettingsPanel.h"
#include "editor/performance/QBArpPanel.h"
#include "editor/performance/QBChordsPanel.h"
#include "editor/performance/QBModulationPanel.h"
#include "editor/performance/QBXYPadPanel.h"
#include "editor/sounds/QBSoundsEditorPanel.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"

#include <atomic>
#include <thread>

namespace
{
    constexpr float smallestShare = 30.0f;      // percent of the display's height
    constexpr float largestShare = 95.0f;       // leaves room for the title bar and the task bars
    constexpr float marginPercent = 0.5f;       // of the width, around and between the areas
    constexpr float stripHeightPercent = 35.31f;
    constexpr float overlayDropPercent = 9.4f;  // the overlays start below the main page's top bar

    /** A percentage of a side: the product in single precision, the division in double, then
        truncated, so that sizes come out the same on every machine. */
    int percentOf (float side, float percent)
    {
        // The cast cuts towards zero: 0.5 percent of 1999 is 9.995 and gives 9.
        return (int) ((double) (side * percent) / 100.0);
    }

    // -1: ask the desktop; 0: no display; above 0: a display of that user-area height.
    std::atomic<int> displayHeightOverride { -1 };

    /** One tooltip window for every editor in the process, gone with the last editor. The
        holder is touched only on the message thread, yet several plug-in instances may share a
        process with a host that opens editors from its own threads, so it keeps a spin lock. */
    class SharedTooltipWindow
    {
    public:
        // The holder keeps a weak pointer, so the window lives as long as some editor holds the
        // shared one; after that lock() gives null and the next caller makes a new window. The
        // lock spans both the check and the creation, so two callers cannot each find the holder
        // empty and make a window of their own.
        static std::shared_ptr<juce::TooltipWindow> take()
        {
            const ScopedSpin spin;
            auto window = holder().lock();

            if (window == nullptr)
            {
                window = std::make_shared<juce::TooltipWindow>();
                holder() = window;
            }

            return window;
        }

    private:
        static constexpr int quickAttempts = 20;

        struct ScopedSpin
        {
            ScopedSpin()
            {
                // The first 20 failed attempts retry at once; each later one gives up the thread's
                // time slice before trying again.
                for (int attempt = 0; ! tryTake(); ++attempt)
                    if (attempt >= quickAttempts)
                        std::this_thread::yield();
            }

            ~ScopedSpin()       { flag().store (0, std::memory_order_release); }

            static bool tryTake()
            {
                // A failed exchange writes the value it found into expected, so expected has to
                // start at 0 on each call. The weak form may also fail without cause, which costs
                // one more turn of the caller's loop. Acquire here pairs with the release store in
                // the destructor, so the new holder sees what the last one wrote.
                int expected = 0;
                return flag().compare_exchange_weak (expected, 1, std::memory_order_acquire);
            }
        };

        static std::atomic<int>& flag()
        {
            static std::atomic<int> taken { 0 };
            return taken;
        }

        static std::weak_ptr<juce::TooltipWindow>& holder()
        {
            static std::weak_ptr<juce::TooltipWindow> window;
            return window;
        }
    };
}

//==============================================================================
juce::Point<int> QBEditor::SizeLimits::hold (int width, int height) const
{
    // Each side is held on its own, so the result can leave the aspect ratio. On a display 1080
    // high the height limits are 324 and 1026: a stored height of 2000 becomes 1026, and 0 becomes
    // 324.
    return { juce::jlimit (minWidth, maxWidth, width), juce::jlimit (minHeight, maxHeight, height) };
}

QBEditor::SizeLimits QBEditor::sizeLimitsFor (int displayHeight)
{
    // Both sides derive from the display's height, so the smallest and the largest size share the
    // editor's aspect ratio, apart from the truncation in percentOf.
    const auto height = (float) displayHeight;
    const auto width = (float) (height * aspectRatio);

    return { percentOf (width, smallestShare), percentOf (height, smallestShare),
             percentOf (width, largestShare), percentOf (height, largestShare) };
}

QBEditor::ScopedDisplayHeight::ScopedDisplayHeight (int height)
    : previous (displayHeightOverride.exchange (juce::jmax (0, height)))
{
}

QBEditor::ScopedDisplayHeight::~ScopedDisplayHeight()
{
    displayHeightOverride.store (previous);
}

//==============================================================================
QBEditor::QBEditor (QBProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      manager (owner.getManager())
{
    tooltipWindow = SharedTooltipWindow::take();

    // The look is installed before the pages are built, so they already find it while they are
    // being made.
    installLookAndFeel();
    createPages();
    resetOverlay();

    // A child added later normally lies above its older siblings. Being always on top keeps these
    // three above the exterior and the sound editor, which are added next.
    mainPanel->setAlwaysOnTop (true);
    infoPanel->setAlwaysOnTop (true);
    settingsPanel->setAlwaysOnTop (true);

    exterior = std::make_unique<QBExterior> (manager);
    addAndMakeVisible (*exterior);

    soundsEditorPanel = std::make_unique<QBSoundsEditorPanel> (manager);
    addChildComponent (*soundsEditorPanel);

    prepareContextMenu();
    createPopups();
    lendPopupController();
    setInitialSize();

    if (QBProgramKind::isStandaloneProgram())
    {
        registerNoteKeys();
        addKeyListener (this);
    }

    showStartingPage();

    // Holding the right button opens the menu before the button is released. While that menu is
    // open, menuShowing keeps mouseUp from opening a second one.
    touchAndHold.callback = [this] (const juce::MouseEvent* event)
    {
        if (event->mods.isRightButtonDown())
            showPopUpForComponent (*event);
    };

    // With true the editor also hears the events of all nested children, and eventComponent then
    // names the control that was hit. The context menu depends on this.
    addMouseListener (this, true);
    // Registered after the first sizing, which therefore does not come back through
    // componentMovedOrResized; setInitialSize stores that size itself.
    addComponentListener (this);

    manager.addListener (this);
    manager.getLibraryManager().addListener (this);
    manager.getLibraryManager().getGroupManager().addListener (this);
}

QBEditor::~QBEditor()
{
    stopTimer();

    // The controller outlives this editor: a popup closed later must not call back into it.
    manager.getPopupController().onLastPopupClosed = nullptr;

    if (! QBProgramKind::isStandaloneProgram())
    {
        // The controller lives on with its queue for the next editor.
        removeChildComponent (&manager.getPopupController());
        // The look-and-feel goes away with the editor, so the component has to let go of it first.
        setLookAndFeel (nullptr);
    }

    // Learning is started from this editor's context menu, so a learn that is still waiting ends
    // with the editor.
    manager.getMidiManager().getMappingsManager().cancelMidiLearn();

    // The listeners go before the panels: callbacks such as applyPackColours use the panels
    // without checks and would reach ones already reset below.
    manager.getLibraryManager().getGroupManager().removeListener (this);
    manager.getLibraryManager().removeListener (this);
    manager.removeListener (this);
    removeComponentListener (this);
    removeMouseListener (this);
    removeKeyListener (this);

    arpPatternPopupMenu.reset();
    groupPopupMenu.reset();
    exterior.reset();
    tooltipWindow.reset();
    touchAndHold.stopTimer();
    // The menu refers to the two slider items without owning them, so it is released before they
    // are.
    contextMenu.reset();
    slideRangeItem.reset();
    aftertouchRangeItem.reset();
    infoPanel.reset();
    // The library panel was given a raw pointer to the tag selector, so it goes first.
    libraryPanel.reset();
    tagSelectorPanel.reset();
    settingsPanel.reset();
    masterPanel.reset();
    arpPanel.reset();
    chordsPanel.reset();
    effectsPanel.reset();
    xyPadPanel.reset();
    modulationPanel.reset();
    controlsPanel.reset();
    mainPanel.reset();
    soundsEditorPanel.reset();
    layersPanel.reset();

    // The default look is reset only while it is still this editor's own, so a look that someone
    // else has set since then stays in place.
    if (QBProgramKind::isStandaloneProgram())
    {
        // The desktop-wide look is this editor's, which is about to go.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &defaultLAF)
            juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);

        removeChildComponent (&manager.getPopupController());
    }
}

void QBEditor::installLookAndFeel()
{
    // A plug-in shares its process with the host, so the look is set on this editor alone and its
    // children inherit it through their parents. The standalone program owns its desktop and sets
    // the look for all of its windows.
    if (! QBProgramKind::isStandaloneProgram())
    {
        setLookAndFeel (&defaultLAF);
        return;
    }

    juce::Desktop::getInstance().setDefaultLookAndFeel (&defaultLAF);
    auto& desktop = juce::Desktop::getInstance();

    // Windows that are already open have to be told about the new default look. Counting down
    // keeps the index valid if a window leaves the list during the call.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            window->sendLookAndFeelChange();
}

void QBEditor::createPages()
{
    // The order matters for two of the pages: the library panel takes a pointer to the tag
    // selector, and the layers panel takes a reference to the library panel.
    tagSelectorPanel = std::make_unique<QBTagSelectorPanel>();
    addChildComponent (*tagSelectorPanel);

    libraryPanel = std::make_unique<QBLibraryPanel> (manager, tagSelectorPanel.get());
    libraryPanel->presetList->rebuildTree (false);
    addAndMakeVisible (*libraryPanel);

    masterPanel = std::make_unique<QBMasterPanel> (manager);
    addChildComponent (*masterPanel);
    chordsPanel = std::make_unique<QBChordsPanel> (manager);
    addChildComponent (*chordsPanel);
    arpPanel = std::make_unique<QBArpPanel> (manager);
    addChildComponent (*arpPanel);
    modulationPanel = std::make_unique<QBModulationPanel> (manager);
    addChildComponent (*modulationPanel);
    xyPadPanel = std::make_unique<QBXYPadPanel> (manager);
    addChildComponent (*xyPadPanel);
    effectsPanel = std::make_unique<QBEffectsPanel> (manager);
    addChildComponent (*effectsPanel);
    controlsPanel = std::make_unique<QBControlsPanel> (manager);
    addChildComponent (*controlsPanel);
    mainPanel = std::make_unique<QBMainPanel> (manager);
    addChildComponent (*mainPanel);
    layersPanel = std::make_unique<QBLayersPanel> (manager, *libraryPanel);
    addChildComponent (*layersPanel);

    infoPanel = std::make_unique<QBInfoPanel>();
    // The click changes the manager's state instead of hiding the panel directly, so the manager
    // does not go on reporting an overlay that is no longer shown.
    infoPanel->onClick = [this] { manager.setCurrentExtraPanel (QBExtraPanel::none); };
    addChildComponent (*infoPanel);

    settingsPanel = std::make_unique<QBSettingsPanel> (manager);
    addChildComponent (*settingsPanel);
}

void QBEditor::resetOverlay()
{
    // An editor always opens without an overlay.
    if (manager.getCurrentExtraPanel() != QBExtraPanel::none)
        manager.setCurrentExtraPanel (QBExtraPanel::none);

    // The editor is not yet a listener of the manager at this point, so the change above does not
    // reach it and the visibility is set by hand.
    infoPanel->setVisible (manager.getCurrentExtraPanel() == QBExtraPanel::info);
    settingsPanel->setVisible (manager.getCurrentExtraPanel() == QBExtraPanel::settings);
}

void QBEditor::prepareContextMenu()
{
    menuLAF.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
    menuLAF.fitMenuWidthToText = true;
    // The menu object is made once. buildContextMenu clears its items and refills it, which leaves
    // the look-and-feel set here in place.
    contextMenu = std::make_unique<juce::PopupMenu>();
    contextMenu->setLookAndFeel (&menuLAF);
}

void QBEditor::createPopups()
{
    groupPopupMenu = std::make_unique<QBGroupPopupMenu> (manager);
    addChildComponent (*groupPopupMenu);
    groupPopupMenu->setAlwaysOnTop (true);

    arpPatternPopupMenu = std::make_unique<QBArpPatternPopupMenu> (manager);
    addChildComponent (*arpPatternPopupMenu);
    arpPatternPopupMenu->setAlwaysOnTop (true);
}

void QBEditor::lendPopupController()
{
    // Hidden until it has a popup to show; popups raised while no editor was open show now.
    auto& popups = manager.getPopupController();
    addChildComponent (popups);
    popups.layoutPopups();

    popups.onLastPopupClosed = [this]
    {
        // isShowing also takes the parents into account, unlike isVisible. The framework expects a
        // component to be on screen before it can take the keyboard focus.
        if (soundsEditorPanel->isShowing())
            soundsEditorPanel->mappingsEditor->grabKeyboardFocus();
    };
}

void QBEditor::setInitialSize()
{
    setResizable (true, true);

    // The limits only act through the constrainer, on the next resize by the user or the host;
    // the editor's own first size below is held within them by hand.
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    // Called by hand so that the constrainer has its limits at once, not after the first timer
    // interval.
    timerCallback();

    // A stored size from a larger display, or a damaged one, would give a window that cannot be
    // seen whole or closed: the first size is held within the limits on both sides.
    auto size = juce::Point<int> (manager.getEditorWidth(), manager.getEditorHeight());

    if (const auto limits = getSizeLimits())
        size = limits->hold (size.x, size.y);

    setSize (size.x, size.y);

    // What is stored is always a size the editor has shown.
    manager.setEditorSize (getWidth(), getHeight());
    startTimer (sizeCheckIntervalMs);
}

void QBEditor::showStartingPage()
{
    setCurrentEditorPanel (manager.isShowingLibraryPanel() ? QBEditorPanel::library
                                                           : (QBEditorPanel) manager.getCurrentEditorPanel());
}

//==============================================================================
int QBEditor::findDisplayHeight() const
{
    // A forced height of 0 is returned as it is, so the callers see "no display"; a negative value
    // leads on to the desktop.
    if (const auto height = displayHeightOverride.load(); height >= 0)
        return height;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // During construction the editor has no window and no parent, so its screen position means
    // nothing and the primary display stands in. Later the display under the editor counts, so the
    // limits follow it to another screen.
    const auto* display = isOnDesktop() || getParentComponent() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                                                            : displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea.getHeight() : 0;
}

std::optional<QBEditor::SizeLimits> QBEditor::getSizeLimits() const
{
    const auto displayHeight = findDisplayHeight();

    // Without a display there are no limits at all. Limits worked out from a height of 0 would
    // make hold() shrink any size to nothing.
    if (displayHeight <= 0)
        return std::nullopt;

    return sizeLimitsFor (displayHeight);
}

void QBEditor::timerCallback()
{
    const auto displayHeight = findDisplayHeight();

    // With no display the last limits stay in force.
    if (displayHeight <= 0)
        return;

    const auto limits = sizeLimitsFor (displayHeight);

    // Most ticks end here: the constrainer is touched only when the display's height has moved one
    // of the largest sizes.
    if (limits.maxWidth == maxWidth && limits.maxHeight == maxHeight)
        return;

    maxWidth = limits.maxWidth;
    maxHeight = limits.maxHeight;

    if (auto* constrainer = getConstrainer())
        constrainer->setSizeLimits (limits.minWidth, limits.minHeight, maxWidth, maxHeight);
}

//==============================================================================
void QBEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void QBEditor::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto whole = getLocalBounds();

    // These four cover the whole editor, whatever the page layout below comes to.
    manager.getPopupController().setBounds (whole);
    tagSelectorPanel->setBounds (whole);
    groupPopupMenu->setBounds (whole);
    arpPatternPopupMenu->setBounds (whole);

    // An editor of 1000 by 600 has a margin of 5 and an inner area of 990 by 590. The layers strip
    // is 211 high (35.31 percent of 600 is 211.86) and starts at 5 + 590 - 211 = 384. After a gap
    // of 5 the page area is 374 high and ends at 379.
    const auto margin = percentOf ((float) width, marginPercent);
    const auto innerWidth = juce::jmax (0, width - 2 * margin);
    const auto innerHeight = juce::jmax (0, height - 2 * margin);

    // Here and in the gap below, the limits by the remaining height keep a very small editor from
    // producing negative heights.
    const auto stripHeight = juce::jmin (innerHeight, percentOf ((float) height, stripHeightPercent));
    layersPanel->setBounds (margin, margin + innerHeight - stripHeight, innerWidth, stripHeight);

    const auto gap = juce::jmin (innerHeight - stripHeight, percentOf ((float) width, marginPercent));
    const auto pageArea = juce::Rectangle<int> (margin, margin, innerWidth, innerHeight - stripHeight - gap);

    for (auto* page : std::initializer_list<juce::Component*> { mainPanel.get(), controlsPanel.get(), effectsPanel.get(),
                                                                 modulationPanel.get(), xyPadPanel.get(), chordsPanel.get(),
                                                                 arpPanel.get(), masterPanel.get(), libraryPanel.get() })
        page->setBounds (pageArea);

    // The drop is taken off the height as well, so an overlay ends level with the page. In an
    // editor 600 high the drop is 56, and a page area of 374 leaves an overlay 318 high.
    const auto drop = percentOf ((float) height, overlayDropPercent);
    const auto overlayArea = juce::Rectangle<int> (margin, margin + drop, innerWidth, juce::jmax (0, pageArea.getHeight() - drop));
    infoPanel->setBounds (overlayArea);
    settingsPanel->setBounds (overlayArea);

    soundsEditorPanel->setBounds (whole);

    cachedPackChanged();

    exterior->pageArea = pageArea;
    exterior->layersArea = layersPanel->getBounds();
    // setBounds does nothing when the bounds are unchanged, so the new areas need a repaint of
    // their own.
    exterior->repaint();
    exterior->setBounds (whole);
}

//==============================================================================
void QBEditor::setCurrentEditorPanel (QBEditorPanel panel)
{
    // The numbers used below are 0 main, 1 controls, 2 effects, 3 modulation, 4 master, 5 sound
    // editor, 6 arpeggiator, 7 library, 8 XY pad and 9 chords. They have to match the values of
    // QBEditorPanel.
    const auto page = (int) panel;

    mainPanel->setVisible (page == 0);

    // This tests the state left by the previous call, so it has to stay above the two assignments
    // below. Going from page 0 to 2 or back repaints the exterior; going from 0 to 5 or from 5 to
    // 0 does not.
    if ((page == 0 && ! soundEditorShown) || (previousPage == 0 && page != 5 && ! soundEditorShown))
        exterior->repaint();

    previousPage = page;
    soundEditorShown = page == 5;

    controlsPanel->setVisible (page == 1);
    effectsPanel->setVisible (page == 2);

    if (page == 2)
        refreshEffectStrips();

    // Updated while still hidden, so the page does not first appear with old values.
    if (page == 3)
        modulationPanel->updateFromEngine();

    modulationPanel->setVisible (page == 3);

    xyPadPanel->setVisible (page == 8);

    if (page == 8)
        xyPadPanel->updateFromEngine();

    chordsPanel->setVisible (page == 9);
    arpPanel->setVisible (page == 6);

    if (page == 4)
        refreshMasterPage();

    masterPanel->setVisible (page == 4);

    // The panel's visibility is not changed until further down, so isVisible() still gives the old
    // state here. The colours are thus applied both on entering and on leaving the library.
    if (page == 7 || libraryPanel->isVisible())
        applyPackColours();

    libraryPanel->setVisible (page == 7);

    // On any page but the library the pack editor is told to stop editing, even if the library was
    // not showing before.
    if (page == 7)
        libraryPanel->selectCurrentFolderItem();
    else
        libraryPanel->packEditor->setEditing (false, false);

    // The sound editor covers the whole window, so the layers strip gives way to it.
    layersPanel->setVisible (page != 5);
    soundsEditorPanel->setVisible (page == 5);

    if (page == 5)
        soundsEditorPanel->refreshOnShow();
}

void QBEditor::refreshEffectStrips()
{
    for (auto& strip : effectsPanel->layerViews)
    {
        const auto layerActive = strip->layer.isActive();
        // The slots and parameters need both the layer and its effect chain to be active. The
        // switch needs the layer alone, so it stays in reach while the chain is off.
        const auto chainShows = layerActive && strip->graph.isActive();
        // The selection is held within the slots because it is used as a slot number in the calls
        // below.
        const auto slot = juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, strip->graph.getSelectedSlot());

        strip->fxSwitch->setVisible (layerActive);
        strip->slotStack->setVisible (chainShows);
        strip->effectParameters->setVisible (chainShows);
        strip->effectParameters->setBypassedLook (strip->graph.isSlotBypassed (slot));
        strip->effectParameters->setEffectType (strip->graph.getSlotType (slot));
        strip->updateSlots();
    }
}

void QBEditor::refreshMasterPage()
{
    auto& chain = manager.getMaster().getEffectChain();
    // The panel's listener callbacks are called by hand, so opening the page takes the same path
    // as a real change in the chain.
    masterPanel->effectsGraphChanged (&chain);
    // The limit has to come before the cast: a selection of -1 would turn into 255 as an unsigned
    // byte.
    masterPanel->selectedSlotChanged (&chain, (juce::uint8) juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, chain.getSelectedSlot()));
    masterPanel->effectParameters->updateColours();
}

void QBEditor::setCurrentExtraPanel (QBExtraPanel panel)
{
    infoPanel->setVisible (panel == QBExtraPanel::info);
    settingsPanel->setVisible (panel == QBExtraPanel::settings);

    // The device lists are read again on each showing, as devices come and go. A plug-in leaves
    // the audio devices to its host.
    if (panel == QBExtraPanel::settings && QBProgramKind::isStandaloneProgram())
        settingsPanel->refreshDeviceLists();
}

void QBEditor::setEditorSize (int width, int height)
{
    // A changed size comes back through componentMovedOrResized, which stores it in the manager.
    // Setting the size already shown sends no resize, so that round trip ends by itself.
    setBounds (getX(), getY(), width, height);
}

void QBEditor::closeSoundEditor()
{
    layersPanel->controlBar->editorSelector->moveHighlight (manager.getCurrentEditorPanel(), true);
}

//==============================================================================
void QBEditor::selectedPackChanged()     { applyPackColours(); }
void QBEditor::cachedPackChanged()       { applyPackColours(); }

void QBEditor::presetPreviewChanged()
{
    layersPanel->updateColours();
    layersPanel->repaint();
    exterior->repaint();
}

void QBEditor::applyPackColours()
{
    // This also runs on each resize and around the library page, so it has to bear being repeated
    // without any change of pack.
    auto& library = manager.getLibraryManager();

    layersPanel->updateColours();

    for (auto& controls : controlsPanel->layerViews)
        controls->updateColours();

    // The index serves both as the position in layerViews and as the layer number, so the views
    // have to stay in layer order.
    for (size_t layer = 0; layer < effectsPanel->layerViews.size(); ++layer)
    {
        auto& strip = *effectsPanel->layerViews[layer];
        strip.fxSwitch->onColour = library.getPackColour ((juce::uint8) layer);
        strip.fxSwitch->repaint();
        strip.effectParameters->updateColours();
    }

    chordsPanel->updatePackColours();
    arpPanel->updatePackColours();
    modulationPanel->modulationList->updateContent();

    exterior->repaint();
    layersPanel->repaint();
}

void QBEditor::showGroupPopupChanged (bool show, juce::Component* anchor, signed char layer)
{
    groupPopupMenu->setVisible (show);

    // Without an anchor, as when mouseDown closes the popup, the last layer and anchor are left as
    // they were.
    if (anchor != nullptr)
    {
        groupPopupMenu->layer = layer;
        groupPopupMenu->anchor = anchor;
        groupPopupMenu->selectedIndex = -1;
        groupPopupMenu->list->prepareToShow();
        // The popup's bounds are the whole editor and do not change when it opens, so the
        // framework would not lay it out again by itself.
        groupPopupMenu->resized();
    }

    groupPopupMenu->toFront (true);
    groupPopupMenu->repaint();
}

void QBEditor::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves are ignored, since the size is the one thing stored.
    if (&component == this && wasResized)
        manager.setEditorSize (getWidth(), getHeight());
}

//==============================================================================
// Computer-keyboard playing (standalone only).

void QBEditor::registerNoteKeys()
{
    // A character's place in noteKeys is its distance in semitones from the start of the octave:
    // the first key gives 0 and the thirteenth gives 12.
    const juce::String keys (noteKeys);

    for (int offset = 0; offset < keys.length(); ++offset)
    {
        // The two arrays are parallel, entry i of one belonging to entry i of the other, so
        // entries are added and removed in pairs. Dropping an existing offset first keeps each
        // offset listed once.
        if (const auto existing = keyPressNotes.indexOf (offset); existing >= 0)
        {
            keyPresses.remove (existing);
            keyPressNotes.remove (existing);
        }

        keyPresses.add (juce::KeyPress (keys[offset]));
        keyPressNotes.add (offset);
    }
}

bool QBEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! QBProgramKind::isStandaloneProgram())
        return false;

    // This only claims the keys, so that they do not travel on to other handlers. The notes are
    // played from keyStateChanged, which also hears releases.
    return keyPresses.contains (key) || key == juce::KeyPress ('z') || key == juce::KeyPress ('x');
}

bool QBEditor::keyStateChanged (bool, juce::Component*)
{
    if (! QBProgramKind::isStandaloneProgram())
        return false;

    // The octave keys come first, so the octave read below is already the new one.
    octaveKey (isKeyDown (juce::KeyPress ('z')), zKeyDown, -1);
    octaveKey (isKeyDown (juce::KeyPress ('x')), xKeyDown, +1);

    const auto octave = manager.getMidiManager().getKeyMappingOctave();
    bool used = false;

    // noteKey stands to the left of the || so that it runs for each key; the other way round, the
    // first key used would hide the rest of a chord. In octave 5 a key with offset 4 plays note 12
    // * 5 + 4 = 64.
    for (int i = keyPresses.size(); --i >= 0;)
        used = noteKey (isKeyDown (keyPresses.getReference (i)), 12 * octave + keyPressNotes[i]) || used;

    return used;
}

bool QBEditor::isKeyDown (const juce::KeyPress& key) const
{
    // The keyboard modifiers have to match exactly, so with Ctrl held 'z' does not count as down
    // and a shortcut does not shift the octave. The mask drops the mouse-button flags, so a
    // pressed mouse button makes no difference.
    const auto keyboardModifiers = juce::ModifierKeys::allKeyboardModifiers;

    return isKeyCodeDown (key.getKeyCode())
        && (getKeyboardModifiers().getRawFlags() & keyboardModifiers) == (key.getModifiers().getRawFlags() & keyboardModifiers);
}

void QBEditor::octaveKey (bool isDown, bool& wasDown, int step)
{
    // keyStateChanged arrives for changes of any key, so this acts only when the state differs
    // from the last one seen: one step per press, however long the key is held.
    if (isDown == wasDown)
        return;

    wasDown = isDown;

    if (! isDown)
        return;

    auto& midi = manager.getMidiManager();

    for (int layer = 0; layer < QBManager::numLayers; ++layer)
    {
        midi.allNotesOffForLayer ((juce::uint8) layer);

        // Every note an arpeggiator may hold, as the octave change leaves them without a key.
        for (int note = 0; note < 127; ++note)
            manager.getLayer (layer).getArpEngine().noteOff (note);
    }

    const auto octave = midi.getKeyMappingOctave() + step;

    // Outside 1 to 8 the octave stays as it is, though the notes above have been stopped all the
    // same. The lowest key therefore plays from note 12 up to note 96.
    if (octave >= 1 && octave <= 8)
        midi.setKeyMappingOctave (octave);
}

int QBEditor::remappedChannel (juce::MidiMessage message)
{
    // The message is a copy that the remapper may rewrite, and only its channel is read back. The
    // velocity and note that the callers put in it are not what gets played.
    manager.getMidiManager().getChannelRemapper().remapMidiChannelIfNeeded (message, 0);
    return message.getChannel();
}

bool QBEditor::noteKey (bool isDown, int note)
{
    static constexpr int keyVelocity = 80;
    // In MPE's lower zone channel 1 is the master channel and the notes use member channels, which
    // begin at 2.
    static constexpr int memberChannel = 2;
    const auto noteNumber = note & 0x7f;
    auto& midi = manager.getMidiManager();

    if (isDown)
    {
        // A held key is reported as down again whenever another key changes. The bit set here
        // turns that into a single note-on, and the return value is true only when the note really
        // starts or stops.
        if (keysPressed[note])
            return false;

        keysPressed.setBit (note);
        const auto channel = remappedChannel (juce::MidiMessage::noteOn (memberChannel, noteNumber, (juce::uint8) 127));
        const auto velocity = juce::MPEValue::from7BitInt (keyVelocity);
        // The input instrument gets the note whatever the layers do with it below.
        midi.getInputInstrument().noteOn (channel, note, velocity);

        for (int i = 0; i < QBManager::numLayers; ++i)
        {
            auto& layer = manager.getLayer (i);

            // A press takes exactly one path per layer: the chord engine if it is enabled,
            // otherwise the arpeggiator if it is active, otherwise the layer's instrument.
            if (layer.getChordEngine().enabled.load())
                layer.getChordEngine().noteOn (note, (juce::uint8) keyVelocity);
            else if (layer.getArpEngine().isActive())
                layer.getArpEngine().noteOn (note, keyVelocity);
            else
                midi.getLayerInstrument (i).noteOn (channel, note, velocity);
        }

        return true;
    }

    if (! keysPressed[note])
        return false;

    keysPressed.clearBit (note);
    const auto channel = remappedChannel (juce::MidiMessage::noteOff (memberChannel, noteNumber, (juce::uint8) 0));
    midi.getInputInstrument().noteOff (channel, note, juce::MPEValue::minValue());

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        auto& layer = manager.getLayer (i);

        // Unlike the press, the release does not stop at the chord engine but also goes to the
        // arpeggiator or the instrument. A note that began on the instrument thus still ends there
        // if the chord engine was enabled while the key was held and the arpeggiator is inactive.
        if (layer.getChordEngine().enabled.load())
            layer.getChordEngine().noteOff (note);

        if (layer.getArpEngine().isActive())
            layer.getArpEngine().noteOff (note);
        else
            midi.getLayerInstrument (i).noteOff (channel, note, juce::MPEValue::minValue());
    }

    return true;
}

//==============================================================================
// The pack-file drop.

bool QBEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The framework delivers a drop only to a target that has shown interest, so filesDropped can
    // count on exactly one file with this ending. The comparison is case-sensitive.
    return files.size() == 1 && files[0].endsWith (".qvpack");
}

void QBEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    exterior->fileDropHighlight = true;
    exterior->repaint();
    repaint();
}

void QBEditor::fileDragExit (const juce::StringArray&)
{
    exterior->fileDropHighlight = false;
    exterior->repaint();
    repaint();
}

void QBEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag without a call to fileDragExit, so the highlight has to be cleared here
    // as well.
    exterior->fileDropHighlight = false;
    exterior->repaint();
    repaint();

    manager.getLibraryManager().importPack (juce::URL (juce::File (files[0])));

    // The import shows its progress over the library, where the new pack appears.
    manager.setShowLibraryPanel (true);
}

//==============================================================================
// The mouse: group popups, group creation and the context menu.

void QBEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto pressedId = e.originalComponent != nullptr ? e.originalComponent->getComponentID() : juce::String();

    // A press outside the group popup closes it and does nothing else; returning here also keeps a
    // right press from starting the hold.
    if (pressedId != "GroupPopMenuArea" && groupPopupMenu->isVisible())
    {
        manager.getLibraryManager().getGroupManager().setShowGroupPopup (false, nullptr, -1);
        return;
    }

    if (e.mods.isRightButtonDown())
        touchAndHold.start (e);
}

void QBEditor::mouseDrag (const juce::MouseEvent& e)
{
    static constexpr int holdDriftPixels = 8;

    // Small movements do not break the hold: a drift of 8.4 pixels rounds to 8 and lets it run on,
    // while 8.6 rounds to 9 and stops it.
    if (e.mods.isRightButtonDown() && juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > holdDriftPixels
        && touchAndHold.isTimerRunning())
        touchAndHold.stopTimer();
}

void QBEditor::mouseUp (const juce::MouseEvent& e)
{
    // In a mouse-up the framework still lists the released button among the modifiers, which is
    // why the right button can be tested here.
    const auto rightButton = e.mods.isRightButtonDown();

    if (rightButton)
        touchAndHold.stopTimer();

    const auto releasedId = e.eventComponent != nullptr ? e.eventComponent->getComponentID() : juce::String();
    const auto pressedId = e.originalComponent != nullptr ? e.originalComponent->getComponentID() : juce::String();
    auto& groups = manager.getLibraryManager().getGroupManager();

    // Releasing the mouse elsewhere gives up the creation of a group, as long as the popup belongs
    // to the sound editor. A release over the name's text editor, or a press that began inside the
    // popup, leaves it running.
    if (releasedId != "groupTextEditor" && groups.isCreateGroupActive() && pressedId != "GroupPopMenuArea"
        && groups.isShowingGroupPopupForSoundEditor())
        groups.setCreateGroupActive (false, 0, soundsEditorPanel->isVisible());

    if (pressedId != "GroupPopMenuArea" && rightButton && pressedId != "MAPPINGS" && ! menuShowing)
        showPopUpForComponent (e);
}

//==============================================================================
// The context menu.

QBEditor::SliderMenuItem::SliderMenuItem() : slider (std::make_unique<QBCustomTripleSlider>())
{
    addAndMakeVisible (*slider);
}

QBEditor::SliderMenuItem::~SliderMenuItem() = default;

void QBEditor::SliderMenuItem::resized()
{
    // An item of 200 by 40 gives margins of 20 and 2, and so a slider of 160 by 36.
    const auto x = percentOf ((float) getWidth(), 10.0f);
    const auto y = percentOf ((float) getHeight(), 5.0f);
    slider->setBounds (x, y, juce::jmax (0, getWidth() - 2 * x), juce::jmax (0, getHeight() - 2 * y));
}

bool QBEditor::hasContextMenu (const juce::String& componentID)
{
    if (componentID.isEmpty())
        return false;

    // The fragments are matched anywhere in the ID, with regard to case, so an ID such as "STAGE"
    // would lose its menu because it contains "TAG".
    for (const auto* part : { "pT", "PREVIEW", "Group", "TAG", "MAPPINGS", "SoundMappedBox" })
        if (componentID.contains (part))
            return false;

    return true;
}

juce::String QBEditor::getTargetName (const juce::Component& control)
{
    auto name = control.getComponentID();
    const auto* parent = control.getParentComponent();

    if (parent != nullptr && parent->getComponentID() == "FxParameters")
    {
        // The number at the end of an ID is the layer counted from 1, so "DELAY TIME_LEFT 2"
        // belongs to layer index 1. An ID without a number gives 0, hence -1, and is held at layer
        // 0.
        auto& chain = name.endsWith ("Master") ? manager.getMaster().getEffectChain()
                                               : manager.getLayer (juce::jlimit (0, QBManager::numLayers - 1, name.getTrailingIntValue() - 1))
                                                     .getEffectChain();
        // The selected slot becomes part of the name, so the same control stands for a different
        // target in each slot.
        name << " (" << (chain.getSelectedSlot() + 1) << ")";

        // The chain, the modulation engines and the mappings know an effect parameter by its
        // id as it stands ("DELAY TIME_LEFT 2 (1)").
        return name;
    }

    return name.replace ("_", " ");
}

QBEditor::MenuTarget QBEditor::buildContextMenu (const juce::String& targetName)
{
    MenuTarget target { targetName, {} };
    auto& mappings = manager.getMidiManager().getMappingsManager();

    // Cleared before anything else, because the old items refer to the slider components that are
    // replaced further down.
    contextMenu->clear();
    contextMenu->addSectionHeader (targetName);

    const bool modulatable = ! (targetName.contains ("ARP") || targetName.contains ("ATTACK LAYER") || targetName.contains ("DECAY LAYER")
                                || targetName.contains ("SUSTAIN LAYER") || targetName.contains ("RELEASE LAYER")
                                || targetName.contains ("MODULATION WHEEL"));

    if (modulatable)
    {
        for (int engine = 0; engine < QBManager::numModulationEngines; ++engine)
        {
            const auto list = manager.getModulationEngine (engine).getModulationParamsList();
            const auto found = std::any_of (list.begin(), list.end(), [&] (const auto& entry) { return entry.first == targetName; });
            // What the menu showed is remembered per engine, so the answer does what the chosen
            // text said even if the list has changed while the menu was open.
            target.modulated[(size_t) engine] = found;
            // Engines are counted from 0 in the code and from 1 in the text: modulationItem1 + 1
            // reads "MODULATION 2".
            contextMenu->addItem (modulationItem1 + engine, juce::String (found ? "REMOVE FROM MODULATION " : "ADD TO MODULATION ") + juce::String (engine + 1),
                                  true, found);
        }
    }

    // The wheel is not offered as a controller of itself.
    if (targetName != "MODULATION WHEEL")
    {
        const auto attached = mappings.isAttachedToModWheel (targetName);
        const auto inverted = mappings.isModWheelInverted (targetName);
        // At most one of the two is on. For a target attached inverted, the normal row offers to
        // attach and the inverted row offers to detach.
        const auto normalOn = attached && ! inverted, invertedOn = attached && inverted;
        contextMenu->addItem (modWheelNormalItem, juce::String (normalOn ? "DETACH FROM" : "ATTACH TO") + " MOD WHEEL (NORMAL)", true, normalOn);
        contextMenu->addItem (modWheelInvertedItem, juce::String (invertedOn ? "DETACH FROM" : "ATTACH TO") + " MOD WHEEL (INVERTED)", true, invertedOn);
    }

    const auto mapped = mappings.isMapped (targetName);
    contextMenu->addItem (learnItem, "LEARN MIDI ASSIGNMENT", true, mapped);

    if (mapped)
        contextMenu->addItem (clearLearnItem, "CLEAR MIDI ASSIGNMENT", true, true);

    if (mappings.isAttachedToAftertouch (targetName))
        contextMenu->addItem (detachAftertouchItem, "DETACH FROM AFTERTOUCH");
    else
        contextMenu->addItem (attachAftertouchItem, "ATTACH TO AFTERTOUCH");

    // Ranges are kept by name, also for a target not attached yet, so that attaching keeps them.
    const auto aftertouchRange = mappings.getAftertouchRange (targetName);
    aftertouchRangeItem = std::make_unique<SliderMenuItem>();
    aftertouchRangeItem->slider->setStart (aftertouchRange.first);
    aftertouchRangeItem->slider->setEnd (aftertouchRange.second, false);
    // Set after the stored range has been loaded, so loading does not write back into the
    // mappings. The name is captured by value because the callback outlives this call.
    aftertouchRangeItem->slider->onRangeChange = [&mappings, targetName] (juce::Range<float> range)
    {
        mappings.setAftertouchRange (targetName, range.getStart(), range.getEnd());
    };
    // The last argument keeps a click on the slider from choosing the item, so the menu stays open
    // while the range is dragged.
    contextMenu->addCustomItem (aftertouchRangeItemId, *aftertouchRangeItem, SliderMenuItem::idealWidth, SliderMenuItem::idealHeight, false);

    if (mappings.isAttachedToSlide (targetName))
        contextMenu->addItem (detachSlideItem, "DETACH FROM SLIDE");
    else
        contextMenu->addItem (attachSlideItem, "ATTACH TO SLIDE");

    const auto slideRange = mappings.getSlideRange (targetName);
    slideRangeItem = std::make_unique<SliderMenuItem>();
    slideRangeItem->slider->setStart (juce::jlimit (0.0f, 1.0f, slideRange.first));
    slideRangeItem->slider->setEnd (juce::jlimit (0.0f, 1.0f, slideRange.second), false);
    slideRangeItem->slider->repaint();
    slideRangeItem->slider->onRangeChange = [&mappings, targetName] (juce::Range<float> range)
    {
        mappings.setSlideRange (targetName, range.getStart(), range.getEnd());
    };
    contextMenu->addCustomItem (slideRangeItemId, *slideRangeItem, SliderMenuItem::idealWidth, SliderMenuItem::idealHeight, false);

    return target;
}

void QBEditor::showPopUpForComponent (const juce::MouseEvent& e)
{
    if (e.eventComponent == nullptr || ! hasContextMenu (e.eventComponent->getComponentID()))
        return;

    const auto target = buildContextMenu (getTargetName (*e.eventComponent));

    menuShowing = true;
    // withTargetComponent also sets the target area to the component's bounds, so the one-pixel
    // area at the mouse has to be set after it.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (e.eventComponent)
                             .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition()))
                             .withParentComponent (getTopLevelComponent())
                             .withStandardItemHeight (getContextMenuItemHeight());

    // The answer comes later, and the editor may be deleted while the menu is open; the pointer is
    // then null and the answer is dropped. The target is copied into the callback for the same
    // reason.
    openContextMenu (*contextMenu, options, [editor = juce::Component::SafePointer<QBEditor> (this), target] (int result)
    {
        if (editor != nullptr)
            editor->handleContextMenuResult (result, target);
    });
}

int QBEditor::getContextMenuItemHeight() const
{
    // An editor 600 high gives rows of 30 pixels.
    return percentOf ((float) getHeight(), 5.0f);
}

void QBEditor::handleContextMenuResult (int result, const MenuTarget& target)
{
    auto& mappings = manager.getMidiManager().getMappingsManager();
    const auto& name = target.name;

    switch (result)
    {
        // One case per modulation engine, with consecutive ids as in buildContextMenu; a further
        // engine needs a further case here.
        case modulationItem1: case modulationItem1 + 1: case modulationItem1 + 2: case modulationItem1 + 3:
        {
            const auto index = result - modulationItem1;
            auto& engine = manager.getModulationEngine (index);

            // A target is listed once, even when two menus both asked for it.
            if (target.modulated[(size_t) index])
                engine.removeModulationWithName (name);
            else
                engine.addModulationToParamsList (name, {}, true);

            break;
        }

        case modWheelNormalItem:
            // The mappings are asked again here. Choosing the normal row for a target attached
            // inverted does not detach it but attaches it in the other direction.
            if (mappings.isAttachedToModWheel (name) && ! mappings.isModWheelInverted (name))
                mappings.detachFromModWheel (name);
            else
                mappings.attachToModWheel (name, false);
            break;

        case modWheelInvertedItem:
            if (mappings.isAttachedToModWheel (name) && mappings.isModWheelInverted (name))
                mappings.detachFromModWheel (name);
            else
                mappings.attachToModWheel (name, true);
            break;

        case learnItem:             mappings.learnMidiAssignment (name); break;
        case clearLearnItem:        mappings.clearMidiAssignment (name); break;
        case attachAftertouchItem:  mappings.attachToAftertouch (name); break;
        case detachAftertouchItem:  mappings.detachFromAftertouch (name); break;
        case detachSlideItem:       mappings.detachFromSlide (name); break;
        case attachSlideItem:       mappings.attachToSlide (name); break;
        default:                    break;
    }

    // This has to be reached for every result, including the 0 of a dismissed menu, which takes
    // the default case. A return inside the switch would leave the flag set, and mouseUp would
    // open no more menus.
    menuShowing = false;
}

//==============================================================================
// The processor hands out its editor from here, so the engine library needs no editor headers.
juce::AudioProcessorEditor* QBProcessor::createEditor()
{
    // The framework takes ownership of the returned editor and deletes it.
    return new QBEditor (*this);
}
