/*
 * Checks the editor as a whole: its size and layout, the switching and refreshing of its pages,
 * the colours it passes on, and what it leaves behind when closed. Lasting state sits in the
 * manager, which outlives the editor, so many tests change the manager first and then look at the
 * views. A page change goes through the manager, which notifies the editor; the editor shows that
 * page, hides the others and brings the page up to date. Because choosing the current page again
 * returns to the main page, tests go to the main page before they reopen one. Closing must detach
 * what the manager owns, such as the popup controller, so that nothing calls into the dead editor.
 */
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBArpPatternPopupMenu.h"
#include "editor/framework/QBControlsPanel.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBEffectsPanel.h"
#include "editor/framework/QBGroupPopupMenu.h"
#include "editor/framework/QBInfoPanel.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/framework/QBMainPanel.h"
#include "editor/framework/QBPentaSelector.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBMasterPanel.h"
#include "editor/library/QBGroupsPanel.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBSettingsPanel.h"
#include "editor/performance/QBArpPanel.h"
#include "editor/performance/QBChordsPanel.h"
#include "editor/performance/QBModulationPanel.h"
#include "editor/performance/QBXYPadPanel.h"
#include "editor/sounds/QBSoundsEditorPanel.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryJob.h"
#include "library/QBLibraryManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace
{
/** A processor with its editor open on a display of a known height. */
struct OpenEditor
{
    // The editor is not opened here, so a test can first prepare the stored size, flags or program
    // kind that the opening should meet.
    explicit OpenEditor (int displayHeight = 1080) : display (displayHeight) {}

    ~OpenEditor()
    {
        close();
    }

    // Hands out a reference to an editor that this object owns; it is valid until close(), after
    // which another editor can be opened on the same processor.
    QBEditor& open()
    {
        editor.reset (dynamic_cast<QBEditor*> (processor.createEditorIfNeeded()));
        return *editor;
    }

    void close()
    {
        // Makes a second call harmless, as when a test has closed the editor and the destructor
        // closes again.
        if (editor == nullptr)
            return;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    QBManager& manager()    { return processor.getManager(); }

    const juce::ScopedJuceInitialiser_GUI juce;
    // The display height is in place before the processor and editor are made, and stays until
    // both are gone.
    QBEditor::ScopedDisplayHeight display;
    QBProcessor processor;
    std::unique_ptr<QBEditor> editor;
};

using Rect = juce::Rectangle<int>;

/** The OCTAVE selector of a column of the chords page. */
QBPentaSelector& chordOctaveSelector (QBEditor& editor, int layer)
{
    // Finds the selector by type and name among the column's direct children. The function returns
    // a reference and so cannot signal a miss with null; it throws instead, which fails the test.
    for (auto* child : editor.chordsPanel->getColumn (layer).getChildren())
        if (auto* selector = dynamic_cast<QBPentaSelector*> (child); selector != nullptr && selector->getName() == "OCTAVE")
            return *selector;

    throw std::logic_error ("no OCTAVE selector");
}
} // namespace

TEST (QBEditorTests, OpensAtTheStoredEditorSizeWithoutADisplay)
{
    // A height of 0 stands for no display, so no limits apply and the stored size is used as it
    // is.
    OpenEditor open (0);
    open.manager().setEditorSize (1200, 900);

    auto& editor = open.open();
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 900);

    // Painting the whole editor into an image shows that it can also draw itself at this size.
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), 1200);
}

TEST (QBEditorTests, SizeLimitsAreFourByThreeFromThirtyToNinetyFivePercentOfTheDisplayHeight)
{
    struct Case { int displayHeight, minWidth, minHeight, maxWidth, maxHeight; };

    // Widths come from the display height before rounding. For 768, 30 % is 230.4, cut to 230, but
    // the width is 230.4 x 4 / 3 = 307.2, cut to 307; starting from 230 would give 306. The
    // largest size is 729.6, cut to 729, by 972.8, cut to 972.
    for (const auto& c : { Case { 1000, 400, 300, 1266, 950 },
                           Case { 1200, 480, 360, 1520, 1140 },
                           Case { 768, 307, 230, 972, 729 } })
    {
        const auto limits = QBEditor::sizeLimitsFor (c.displayHeight);
        EXPECT_EQ (limits.minWidth, c.minWidth) << c.displayHeight;
        EXPECT_EQ (limits.minHeight, c.minHeight) << c.displayHeight;
        EXPECT_EQ (limits.maxWidth, c.maxWidth) << c.displayHeight;
        EXPECT_EQ (limits.maxHeight, c.maxHeight) << c.displayHeight;
    }

    const auto limits = QBEditor::sizeLimitsFor (1000);
    // Holding clamps a size to the limits: too small gives the minimum in both directions, too
    // large the maximum.
    EXPECT_EQ (limits.hold (12, 9), juce::Point<int> (400, 300));
    EXPECT_EQ (limits.hold (100000, 100000), juce::Point<int> (1266, 950));
}

TEST (QBEditorTests, TheFirstSizeIsTheStoredSizeHeldWithinTheDisplaysLimits)
{
    struct Case { int width, height, expectedWidth, expectedHeight; };

    for (const auto& c : { Case { 1024, 768, 1024, 768 }, Case { 1600, 1200, 1266, 950 }, Case { 12, 9, 400, 300 } })
    {
        OpenEditor open (1000);
        // Stored before the editor opens, since the first size is read at that moment.
        open.manager().setEditorSize (c.width, c.height);
        auto& editor = open.open();
        EXPECT_EQ (editor.getWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ (editor.getHeight(), c.expectedHeight) << c.width;
    }
}

TEST (QBEditorTests, TheDisplaySetsTheConstrainerAndCapsTheFirstSizeButTheTimerNeverResizes)
{
    OpenEditor open (1000);
    open.manager().setEditorSize (1600, 1200);

    auto& editor = open.open();
    EXPECT_EQ (editor.getWidth(), 1266);
    EXPECT_EQ (editor.getHeight(), 950);

    auto* constrainer = editor.getConstrainer();
    // Ends the test if there is no constrainer, as the lines below use the pointer.
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 400);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1266);
    EXPECT_EQ (constrainer->getMaximumHeight(), 950);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 4.0 / 3.0);

    // A smaller display later: new limits, same size until the next resize.
    {
        const QBEditor::ScopedDisplayHeight smaller (768);
        // Called by hand in place of waiting for the timer, while the smaller display is in force.
        editor.timerCallback();
    }

    // The override has ended, but the editor keeps the limits of its last timer call. Its width of
    // 1266 now exceeds the maximum of 972 and still stays.
    EXPECT_EQ (editor.getMaxWidth(), 972);
    EXPECT_EQ (constrainer->getMaximumHeight(), 729);
    EXPECT_EQ (editor.getWidth(), 1266);
    EXPECT_EQ (editor.getHeight(), 950);
}

TEST (QBEditorTests, AResizeReachesTheStoredSizeAtOnce)
{
    OpenEditor open;
    auto& editor = open.open();

    editor.setSize (800, 600);
    // Read without running the message loop, so the size must have been stored during setSize
    // itself.
    EXPECT_EQ (open.manager().getEditorWidth(), 800);
    EXPECT_EQ (open.manager().getEditorHeight(), 600);

    // The standalone program's stored size arrives through the manager's notification.
    open.manager().setEditorSize (1100, 825, true);
    // The true on the call above asks the manager to notify, and that notification resizes the
    // open editor.
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 825);
}

TEST (QBEditorTests, LayoutPlacesTheStripThePagesAndTheOverlaysByTheWidthAndHeight)
{
    struct Case { int width, height; Rect strip, pages, overlays; };

    // The margin is half a percent of the width, cut to whole pixels: 5 for 1024 and 6 for 1266.
    // At 1024 x 768 the strip ends at 492 + 271 = 763, one margin above the bottom. The pages end
    // at 5 + 482 = 487, one margin above the strip, and the overlays end there too, at 77 + 410,
    // but start lower.
    for (const auto& c : { Case { 1024, 768, { 5, 492, 1014, 271 }, { 5, 5, 1014, 482 }, { 5, 77, 1014, 410 } },
                           Case { 1266, 950, { 6, 609, 1254, 335 }, { 6, 6, 1254, 597 }, { 6, 95, 1254, 508 } } })
    {
        OpenEditor open (1200);
        auto& editor = open.open();
        editor.setSize (c.width, c.height);
        const auto whole = editor.getLocalBounds();

        EXPECT_EQ (editor.layersPanel->getBounds(), c.strip) << c.width;

        for (auto* page : std::initializer_list<juce::Component*> { editor.mainPanel.get(), editor.controlsPanel.get(),
                                                                     editor.effectsPanel.get(), editor.modulationPanel.get(),
                                                                     editor.xyPadPanel.get(), editor.chordsPanel.get(),
                                                                     editor.arpPanel.get(), editor.masterPanel.get(),
                                                                     editor.libraryPanel.get() })
            EXPECT_EQ (page->getBounds(), c.pages) << c.width;

        EXPECT_EQ (editor.infoPanel->getBounds(), c.overlays) << c.width;
        EXPECT_EQ (editor.settingsPanel->getBounds(), c.overlays) << c.width;

        // These lie over the whole editor, strip and margins included. The popup controller comes
        // from the manager, not from the editor, yet is laid out with the rest.
        for (auto* cover : std::initializer_list<juce::Component*> { &open.manager().getPopupController(),
                                                                      editor.tagSelectorPanel.get(), editor.groupPopupMenu.get(),
                                                                      editor.arpPatternPopupMenu.get(), editor.soundsEditorPanel.get() })
            EXPECT_EQ (cover->getBounds(), whole) << c.width;
    }
}

TEST (QBEditorTests, EachPageShowsAloneAndTheCurrentPageAgainGoesBackToTheMainPage)
{
    OpenEditor open;
    auto& editor = open.open();

    // The order must follow the numbers of QBEditorPanel, because the loops below use an index
    // both as a page number and as a position in this array.
    const std::array<juce::Component*, 10> pages { editor.mainPanel.get(), editor.controlsPanel.get(), editor.effectsPanel.get(),
                                                   editor.modulationPanel.get(), editor.masterPanel.get(),
                                                   editor.soundsEditorPanel.get(), editor.arpPanel.get(),
                                                   editor.libraryPanel.get(), editor.xyPadPanel.get(), editor.chordsPanel.get() };

    // Starts at 1, since the main page is the one that the repeated choice returns to.
    for (int page = 1; page < 10; ++page)
    {
        open.manager().setCurrentEditorPanel ((QBEditorPanel) page);

        for (int other = 0; other < 10; ++other)
            EXPECT_EQ (pages[(size_t) other]->isVisible(), other == page) << "page " << page << ", page " << other;

        // Page 5, the sound editor, is the one page that also takes the place of the layers strip.
        EXPECT_EQ (editor.layersPanel->isVisible(), page != 5) << page;

        // The same page again returns to the main page.
        open.manager().setCurrentEditorPanel ((QBEditorPanel) page);
        EXPECT_EQ (open.manager().getCurrentEditorPanel(), 0);
        EXPECT_TRUE (editor.mainPanel->isVisible()) << page;
        EXPECT_TRUE (editor.layersPanel->isVisible()) << page;
    }
}

TEST (QBEditorTests, PagesAreRefreshedAsTheyOpen)
{
    OpenEditor open;
    auto& editor = open.open();
    auto& library = *editor.libraryPanel;

    // The sound editor page opens with its groups panel closed and ends a renaming left open
    // when it was last shown.
    auto& groups = open.manager().getLibraryManager().getGroupManager();
    // Leaves any other page first, so that choosing the sound editor below is a real change and
    // not a return to the main page.
    open.manager().setCurrentEditorPanel (QBEditorPanel::main);
    groups.setShowGroupPopupForSoundEditor (true);
    // Plants a renaming that was left open; entering the page has to end it.
    groups.setEditGroupNameActive (true);
    open.manager().setCurrentEditorPanel (QBEditorPanel::soundEditor);
    EXPECT_FALSE (editor.soundsEditorPanel->groupsPanel->isVisible());
    EXPECT_FALSE (groups.isEditGroupNameActive());

    // The library page shows the library's folder in its tree as it opens.
    const auto folderShown = [&]
    {
        return library.getFolderItem ((int) open.manager().getLibraryManager().getBrowserFolder())->isSelected();
    };

    open.manager().setCurrentEditorPanel (QBEditorPanel::main);
    // Cleared while the page is hidden, so a selected folder afterwards can only come from the
    // opening.
    library.folderTree->clearSelectedItems();
    open.manager().setCurrentEditorPanel (QBEditorPanel::library);
    EXPECT_TRUE (folderShown());

    // The modulation page sets its controls from the engine again: a toggle knocked out of
    // step comes back.
    auto& modulation = *editor.modulationPanel;
    open.manager().setCurrentEditorPanel (QBEditorPanel::main);
    // Sets the button opposite to the engine without a notification. With one, the button's
    // handler could change the engine too and the two would agree again.
    modulation.bypassButton->setToggleState (! open.manager().getModulationEngine (0).isBypassAllActive(), juce::dontSendNotification);
    open.manager().setCurrentEditorPanel (QBEditorPanel::modulation);
    EXPECT_EQ (modulation.bypassButton->getToggleState(), open.manager().getModulationEngine (0).isBypassAllActive());

    // The XY pad page shows its engine again as it opens: a plug-in's sync switch is enabled.
    {
        const QBProgramKind::ScopedOverride plugIn (false);
        // Disabled by hand, so that an enabled switch afterwards proves the page was set up anew.
        editor.xyPadPanel->syncSwitch->setEnabled (false);
        open.manager().setCurrentEditorPanel (QBEditorPanel::main);
        open.manager().setCurrentEditorPanel (QBEditorPanel::xyPad);
        EXPECT_TRUE (editor.xyPadPanel->syncSwitch->isEnabled());
    }

    // Every page but the library closes the pack editor, dropping its working copy.
    library.packEditor->setEditing (true, true);
    // Editing works on a cached copy of the pack. Its presence is confirmed first, or the later
    // check for null would prove nothing.
    ASSERT_NE (open.manager().getLibraryManager().getCachedPack(), nullptr);
    library.folderTree->clearSelectedItems();
    open.manager().setCurrentEditorPanel (QBEditorPanel::chords);
    EXPECT_FALSE (library.packEditor->isEditing());
    EXPECT_EQ (open.manager().getLibraryManager().getCachedPack(), nullptr);
    // The selection cleared above stays cleared, because the chords page does not refresh the
    // library's tree.
    EXPECT_FALSE (folderShown());
}

TEST (QBEditorTests, TheMasterPageIsRefreshedFromTheMasterChainBeforeItShows)
{
    OpenEditor open;
    auto& editor = open.open();
    auto& master = *editor.masterPanel;
    auto& chain = open.manager().getMaster().getEffectChain();
    // Puts a delay into slot 3 and leaves that slot selected, which is the state the page must
    // show again below.
    chain.rebuildSlots (3, effectDelay, true);

    // The page drifted from the chain while hidden: the switching brings it back into line.
    master.slotStack->showSelectedSlot (0);
    // Changed silently so that the chain keeps its delay and only the page is out of step.
    master.slotStack->rows[3]->typeMenu.setSelectedId (1, juce::dontSendNotification);
    master.effectParameters->setEffectType (effectEmpty);
    auto& filterType = *master.effectParameters->filterTypeSelector;
    filterType.solidHighlight = false;
    filterType.highlightColour = juce::Colours::black;

    open.manager().setCurrentEditorPanel (QBEditorPanel::master);

    EXPECT_TRUE (master.slotStack->rows[3]->isSelected);
    // Menu IDs are the effect type plus one, as a JUCE combo box reserves 0 for no selection.
    EXPECT_EQ (master.slotStack->rows[3]->typeMenu.getSelectedId(), 1 + effectDelay);
    EXPECT_EQ (master.effectParameters->getEffectType(), effectDelay);
    EXPECT_TRUE (filterType.solidHighlight) << "the master's parameters were recoloured";
    EXPECT_EQ (filterType.highlightColour, juce::Colours::white);
}

TEST (QBEditorTests, TheEffectsPageShowsALayersSwitchOnlyWhileTheLayerIsActive)
{
    OpenEditor open;
    auto& editor = open.open();
    auto& layer = open.manager().getLayer (1);

    for (const bool active : { false, true })
    {
        layer.setActive (active, false);
        // Passes through the main page because the second round would otherwise choose the effects
        // page while it is showing and so leave it.
        open.manager().setCurrentEditorPanel (QBEditorPanel::main);
        open.manager().setCurrentEditorPanel (QBEditorPanel::effects);

        auto& strip = *editor.effectsPanel->layerViews[1];
        EXPECT_EQ (strip.fxSwitch->isVisible(), active);
        // The switch depends on the layer alone; the slots and parameters also need the layer's
        // effect chain to be active.
        EXPECT_EQ (strip.slotStack->isVisible(), active && strip.graph.isActive());
        EXPECT_EQ (strip.effectParameters->isVisible(), active && strip.graph.isActive());
        EXPECT_FALSE (strip.enableButton->isVisible()) << "the chain is on";
    }
}

TEST (QBEditorTests, AnEditorOpensWithoutAnOverlayAndOnTheLibraryWhenItsFlagIsSet)
{
    OpenEditor open;
    // The panel and library flags are set while no editor exists, so the checks below show what
    // the opening makes of them: the overlay is dropped and the library flag is followed.
    open.manager().setCurrentExtraPanel (QBExtraPanel::settings);
    open.manager().setShowLibraryPanel (true);
    open.manager().setCurrentExtraPanel (QBExtraPanel::info);

    auto& editor = open.open();
    EXPECT_EQ (open.manager().getCurrentExtraPanel(), QBExtraPanel::none);
    EXPECT_FALSE (editor.infoPanel->isVisible());
    EXPECT_FALSE (editor.settingsPanel->isVisible());
    EXPECT_TRUE (editor.libraryPanel->isVisible());
    EXPECT_FALSE (editor.mainPanel->isVisible());

    // The info overlay closes with a click on it.
    open.manager().setCurrentExtraPanel (QBExtraPanel::info);
    EXPECT_TRUE (editor.infoPanel->isVisible());
    editor.infoPanel->triggerClick();
    // triggerClick posts its click as a message, so nothing has happened until the message loop
    // runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (open.manager().getCurrentExtraPanel(), QBExtraPanel::none);
    EXPECT_FALSE (editor.infoPanel->isVisible());
}

TEST (QBEditorTests, PackChangesRecolourEveryHostedView)
{
    OpenEditor open;
    auto& editor = open.open();
    auto& library = open.manager().getLibraryManager();

    // Blackens the colours that are compared below, so that one left from the editor's opening
    // cannot pass for a recoloured one.
    const auto clearAll = [&]
    {
        for (auto& layer : editor.layersPanel->layerComponents)
            layer->switchButton->onThumbColour = juce::Colours::black;

        for (int layer = 0; layer < 4; ++layer)
            chordOctaveSelector (editor, layer).setHighlightColour (juce::Colours::black);

        for (auto& arpSwitch : editor.arpPanel->arpSwitches)
            arpSwitch->onThumbColour = juce::Colours::black;

        for (auto& controls : editor.controlsPanel->layerViews)
        {
            controls->voiceModeSelector->setColour (juce::Colours::black);
            controls->envelopeController->attackSlider->setColour (juce::Slider::thumbColourId, juce::Colours::black);
        }

        for (auto& strip : editor.effectsPanel->layerViews)
        {
            strip->effectParameters->filterTypeSelector->highlightColour = juce::Colours::black;
            strip->fxSwitch->onColour = juce::Colours::black;
        }
    };

    // Both notifications are called directly on the editor and must reach the same views. Clearing
    // before each keeps the second from passing on the work of the first.
    for (const auto& notify : { std::function<void()> ([&] { editor.selectedPackChanged(); }),
                                std::function<void()> ([&] { editor.cachedPackChanged(); }) })
    {
        clearAll();
        notify();

        for (auto& layer : editor.layersPanel->layerComponents)
            EXPECT_EQ (layer->switchButton->onThumbColour, library.getPackColour (layer->layerIndex)) << "through the layers strip";

        // Reads the first button's colour, though the selector's highlight was blackened, so the
        // selector must hand its highlight colour on to its buttons.
        for (int layer = 0; layer < 4; ++layer)
            EXPECT_EQ (chordOctaveSelector (editor, layer).getButton (0).textOnColour, library.getPackColour ((juce::uint8) layer))
                << "chords column " << layer;

        for (juce::uint8 layer = 0; layer < 4; ++layer)
            EXPECT_EQ (editor.arpPanel->arpSwitches[layer]->onThumbColour, library.getPackColour (layer)) << "through the arpeggiator page";

        for (juce::uint8 layer = 0; layer < 4; ++layer)
        {
            auto& controls = *editor.controlsPanel->layerViews[layer];
            EXPECT_EQ (controls.voiceModeSelector->colour, library.getPackColour (layer)) << "through the controls page";
            // A slider keeps its colour under JUCE's thumb colour ID, so it is looked up here and
            // not read from a field.
            EXPECT_EQ (controls.envelopeController->attackSlider->findColour (juce::Slider::thumbColourId), library.getPackColour (layer));
            auto& strip = *editor.effectsPanel->layerViews[layer];
            EXPECT_EQ (strip.fxSwitch->onColour, library.getPackColour (layer));
            EXPECT_EQ (strip.effectParameters->filterTypeSelector->highlightColour, library.getPackColour (layer));
        }
    }
}

TEST (QBEditorTests, LeavingTheSoundEditorMovesTheTabHighlightAtOnce)
{
    OpenEditor open;
    auto& editor = open.open();
    auto& selector = *editor.layersPanel->controlBar->editorSelector;

    // The sound editor is entered from the arpeggiator page, which is where closing it must lead
    // back.
    open.manager().setCurrentEditorPanel (QBEditorPanel::arpeggiator);
    open.manager().showSoundEditor (2);
    EXPECT_FALSE (editor.layersPanel->isVisible());

    // Pretends that the highlight is at the far left in the middle of an animation with five steps
    // to go.
    selector.highlightX = selector.highlightTargetX = 0;
    selector.stepsLeft = 5;
    open.manager().closeSoundEditor();

    EXPECT_TRUE (editor.layersPanel->isVisible());
    // Tab 6 is the arpeggiator, by its page number. Its position must differ from the planted 0,
    // or the next two checks could pass without any move.
    EXPECT_GT (selector.getTabX (6), 0);
    EXPECT_EQ (selector.highlightX, selector.getTabX (6));
    EXPECT_EQ (selector.highlightTargetX, selector.getTabX (6));
    // No steps left means that the highlight was placed directly, not sent on an animation.
    EXPECT_EQ (selector.stepsLeft, 0);
}

TEST (QBEditorTests, TheGroupPopupFollowsTheGroupManager)
{
    OpenEditor open;
    auto& editor = open.open();
    auto& groups = open.manager().getLibraryManager().getGroupManager();
    auto& anchor = *editor.layersPanel->layerComponents[2];

    groups.setShowGroupPopup (true, &anchor, 2);
    EXPECT_TRUE (editor.groupPopupMenu->isVisible());
    // The popup needs both the layer, for its rows, and the anchor component; both arrive through
    // the group manager.
    EXPECT_EQ (editor.groupPopupMenu->layer, 2);
    EXPECT_EQ (editor.groupPopupMenu->anchor, &anchor);
    EXPECT_EQ (editor.groupPopupMenu->selectedIndex, 0) << "the rows were built for the layer";

    groups.setShowGroupPopup (false, nullptr, -1);
    EXPECT_FALSE (editor.groupPopupMenu->isVisible());
}

TEST (QBEditorTests, ClosingThePlugInEditorLeavesThePopupControllerAndItsQueue)
{
    OpenEditor open;
    const QBProgramKind::ScopedOverride plugIn (false);
    // The manager owns the controller, so this reference stays good across the closing and
    // reopening of the editor.
    auto& popups = open.manager().getPopupController();

    open.open();
    EXPECT_EQ (popups.getParentComponent(), open.editor.get());
    popups.addPopupMessage (QBPopupType::presetLoadFailed, "Glass Pad", {}, nullptr);
    open.close();

    // The controller must be taken out of the editor's children before the editor dies, while the
    // queued message stays for the next one.
    EXPECT_EQ (popups.getParentComponent(), nullptr);
    EXPECT_NE (popups.getNewestPopup(), nullptr);

    // The next editor shows the queue.
    auto& again = open.open();
    EXPECT_EQ (popups.getParentComponent(), &again);
    EXPECT_NE (popups.getNewestPopup(), nullptr);
}

TEST (QBEditorTests, APopupFromALibraryJobClosedAfterTheEditorWentCallsNothingOfIt)
{
    for (const auto standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        const QBProgramKind::ScopedOverride kind (standalone);
        OpenEditor open;
        auto& popups = open.manager().getPopupController();

        open.open();
        // Opening an editor installs this callback in the controller. It belongs to the editor, so
        // closing has to remove it.
        EXPECT_TRUE (popups.onLastPopupClosed != nullptr);
        open.close();
        EXPECT_TRUE (popups.onLastPopupClosed == nullptr) << "the controller outlives the editor";

        // A job raises a popup, which the user closes before an editor opens again.
        std::atomic<bool> raised { false };
        open.manager().getLibraryManager().addJob ("test-popup", [&raised] (QBLibraryJob& job)
        {
            // Raised from inside the job, with no editor open, by way of the manager that owns the
            // library.
            job.getOwner().getManager().getPopupController().addPopupMessage (QBPopupType::imageLoadFailed);
            raised = true;
        });

        // Waits for both signs: the flag tells that the job is done with the local variable it
        // captured by reference, and the popup may need the message loop to reach the queue.
        while (! raised || popups.getNewestPopup() == nullptr)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        // Closing the last popup is the moment at which a callback left behind would run on the
        // deleted editor.
        EXPECT_TRUE (popups.pressButton (*popups.getNewestPopup(), QBPopupController::resultOk));
        EXPECT_EQ (popups.getNewestPopup(), nullptr);
    }
}

TEST (QBEditorTests, EditorsShareOneTooltipWindowThatGoesWithTheLast)
{
    // Two processors, each with its own editor, as when a host loads the plug-in twice.
    OpenEditor first, second;
    auto& a = first.open();
    auto& b = second.open();

    ASSERT_NE (a.tooltipWindow, nullptr);
    EXPECT_EQ (a.tooltipWindow, b.tooltipWindow);
    // A weak pointer watches the window without keeping it alive; a shared one here would stop it
    // from going with the second editor.
    const std::weak_ptr<juce::TooltipWindow> shared = a.tooltipWindow;

    first.close();
    EXPECT_FALSE (shared.expired());
    second.close();
    EXPECT_TRUE (shared.expired());
}

TEST (QBEditorTests, ClosingTheEditorCancelsAWaitingMidiLearn)
{
    OpenEditor open;
    auto& mappings = open.manager().getMidiManager().getMappingsManager();
    open.open();

    mappings.learnMidiAssignment ("VOLUME LAYER 1");
    open.close();
    // With learning still waiting, this controller message would complete the mapping. After the
    // close it must pass without effect.
    mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 30, 64));
    EXPECT_FALSE (mappings.isMapped ("VOLUME LAYER 1"));
}
