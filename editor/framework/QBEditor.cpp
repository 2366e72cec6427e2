#include "editor/framework/QBEditor.h"

#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBArpPatternPopupMenu.h"
#include "editor/framework/QBControlsPanel.h"
#include "editor/framework/QBEffectsPanel.h"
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
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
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
                for (int attempt = 0; ! tryTake(); ++attempt)
                    if (attempt >= quickAttempts)
                        std::this_thread::yield();
            }

            ~ScopedSpin()       { flag().store (0, std::memory_order_release); }

            static bool tryTake()
            {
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
    return { juce::jlimit (minWidth, maxWidth, width), juce::jlimit (minHeight, maxHeight, height) };
}

QBEditor::SizeLimits QBEditor::sizeLimitsFor (int displayHeight)
{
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

    installLookAndFeel();
    createPages();
    resetOverlay();

    mainPanel->setAlwaysOnTop (true);
    infoPanel->setAlwaysOnTop (true);
    settingsPanel->setAlwaysOnTop (true);

    soundsEditorPanel = std::make_unique<QBSoundsEditorPanel> (manager);
    addChildComponent (*soundsEditorPanel);

    prepareContextMenu();
    createPopups();
    lendPopupController();
    setInitialSize();
    showStartingPage();

    addComponentListener (this);

    manager.addListener (this);
    manager.getLibraryManager().addListener (this);
    manager.getLibraryManager().getGroupManager().addListener (this);
}

QBEditor::~QBEditor()
{
    stopTimer();

    if (! QBProgramKind::isStandaloneProgram())
    {
        // The controller lives on with its queue for the next editor.
        removeChildComponent (&manager.getPopupController());
        setLookAndFeel (nullptr);
    }

    manager.getMidiManager().getMappingsManager().cancelMidiLearn();

    manager.getLibraryManager().getGroupManager().removeListener (this);
    manager.getLibraryManager().removeListener (this);
    manager.removeListener (this);
    removeComponentListener (this);

    arpPatternPopupMenu.reset();
    groupPopupMenu.reset();
    tooltipWindow.reset();
    contextMenu.reset();
    infoPanel.reset();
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
    if (! QBProgramKind::isStandaloneProgram())
    {
        setLookAndFeel (&defaultLAF);
        return;
    }

    juce::Desktop::getInstance().setDefaultLookAndFeel (&defaultLAF);
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            window->sendLookAndFeelChange();
}

void QBEditor::createPages()
{
    tagSelectorPanel = std::make_unique<QBTagSelectorPanel>();
    addChildComponent (*tagSelectorPanel);

    libraryPanel = std::make_unique<QBLibraryPanel> (manager, tagSelectorPanel.get());
    libraryPanel->presetList->rebuildTree (0);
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

    infoPanel->setVisible (manager.getCurrentExtraPanel() == QBExtraPanel::info);
    settingsPanel->setVisible (manager.getCurrentExtraPanel() == QBExtraPanel::settings);
}

void QBEditor::prepareContextMenu()
{
    menuLAF.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
    menuLAF.fitMenuWidthToText = true;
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
    if (const auto height = displayHeightOverride.load(); height >= 0)
        return height;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isOnDesktop() || getParentComponent() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                                                            : displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea.getHeight() : 0;
}

std::optional<QBEditor::SizeLimits> QBEditor::getSizeLimits() const
{
    const auto displayHeight = findDisplayHeight();

    if (displayHeight <= 0)
        return std::nullopt;

    return sizeLimitsFor (displayHeight);
}

void QBEditor::timerCallback()
{
    const auto displayHeight = findDisplayHeight();

    if (displayHeight <= 0)
        return;

    const auto limits = sizeLimitsFor (displayHeight);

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

    manager.getPopupController().setBounds (whole);
    tagSelectorPanel->setBounds (whole);
    groupPopupMenu->setBounds (whole);
    arpPatternPopupMenu->setBounds (whole);

    const auto margin = percentOf ((float) width, marginPercent);
    const auto innerWidth = juce::jmax (0, width - 2 * margin);
    const auto innerHeight = juce::jmax (0, height - 2 * margin);

    const auto stripHeight = juce::jmin (innerHeight, percentOf ((float) height, stripHeightPercent));
    layersPanel->setBounds (margin, margin + innerHeight - stripHeight, innerWidth, stripHeight);

    const auto gap = juce::jmin (innerHeight - stripHeight, percentOf ((float) width, marginPercent));
    const auto pageArea = juce::Rectangle<int> (margin, margin, innerWidth, innerHeight - stripHeight - gap);

    for (auto* page : std::initializer_list<juce::Component*> { mainPanel.get(), controlsPanel.get(), effectsPanel.get(),
                                                                 modulationPanel.get(), xyPadPanel.get(), chordsPanel.get(),
                                                                 arpPanel.get(), masterPanel.get(), libraryPanel.get() })
        page->setBounds (pageArea);

    const auto drop = percentOf ((float) height, overlayDropPercent);
    const auto overlayArea = juce::Rectangle<int> (margin, margin + drop, innerWidth, juce::jmax (0, pageArea.getHeight() - drop));
    infoPanel->setBounds (overlayArea);
    settingsPanel->setBounds (overlayArea);

    soundsEditorPanel->setBounds (whole);

    cachedPackChanged();
}

//==============================================================================
void QBEditor::setCurrentEditorPanel (QBEditorPanel panel)
{
    const auto page = (int) panel;

    mainPanel->setVisible (page == 0);

    if ((page == 0 && ! soundEditorShown) || (previousPage == 0 && page != 5 && ! soundEditorShown))
        repaint();

    previousPage = page;
    soundEditorShown = page == 5;

    controlsPanel->setVisible (page == 1);
    effectsPanel->setVisible (page == 2);

    if (page == 2)
        refreshEffectStrips();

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

    if (page == 7 || libraryPanel->isVisible())
        applyPackColours();

    libraryPanel->setVisible (page == 7);

    if (page == 7)
        libraryPanel->selectCurrentFolderItem();
    else
        libraryPanel->packEditor->setEditing (false, false);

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
        const auto chainShows = layerActive && strip->graph.isActive();
        const auto slot = juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, strip->graph.getSelectedSlot());

        strip->fxSwitch->setVisible (layerActive);
        strip->slotStack->setVisible (chainShows);
        strip->effectParameters->setVisible (chainShows);
        strip->effectParameters->setBypassedLook (! strip->graph.isSlotBypassed (slot));
        strip->effectParameters->setEffectType (strip->graph.getSlotType (slot));
        strip->updateSlots();
    }
}

void QBEditor::refreshMasterPage()
{
    auto& chain = manager.getMaster().getEffectChain();
    masterPanel->effectsGraphChanged (&chain);
    masterPanel->selectedSlotChanged (&chain, (juce::uint8) juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, chain.getSelectedSlot()));
    masterPanel->effectParameters->updateColours();
}

void QBEditor::setCurrentExtraPanel (QBExtraPanel panel)
{
    infoPanel->setVisible (panel == QBExtraPanel::info);
    settingsPanel->setVisible (panel == QBExtraPanel::settings);

    if (panel == QBExtraPanel::settings && QBProgramKind::isStandaloneProgram())
        settingsPanel->refreshDeviceLists();
}

void QBEditor::setEditorSize (int width, int height)
{
    setBounds (getX(), getY(), width, height);
}

void QBEditor::closeSoundEditor()
{
    const auto page = manager.getCurrentEditorPanel();

    if (page == (int) QBEditorPanel::library)
        return;

    auto& selector = *layersPanel->controlBar->editorSelector;
    const auto x = selector.getTabX (page);
    selector.highlightX = x;
    selector.highlightTargetX = x;
    selector.stepsLeft = 0;
    selector.repaint();
}

//==============================================================================
void QBEditor::selectedPackChanged()     { applyPackColours(); }
void QBEditor::cachedPackChanged()       { applyPackColours(); }

void QBEditor::presetPreviewChanged()
{
    layersPanel->updateColours();
    layersPanel->repaint();
    repaint();
}

void QBEditor::applyPackColours()
{
    auto& library = manager.getLibraryManager();

    layersPanel->updateColours();

    for (auto& controls : controlsPanel->layerViews)
        controls->updateColours();

    for (size_t layer = 0; layer < effectsPanel->layerViews.size(); ++layer)
    {
        auto& strip = *effectsPanel->layerViews[layer];
        strip.fxSwitch->fillOnColour = library.getPackColour ((juce::uint8) layer);
        strip.fxSwitch->repaint();
        strip.effectParameters->updateColours();
    }

    chordsPanel->updatePackColours();
    arpPanel->updatePackColours();
    modulationPanel->modulationList->updateContent();

    repaint();
    layersPanel->repaint();
}

void QBEditor::showGroupPopupChanged (bool show, juce::Component* anchor, signed char layer)
{
    groupPopupMenu->setVisible (show);

    if (anchor != nullptr)
    {
        groupPopupMenu->layer = layer;
        groupPopupMenu->anchor = anchor;
        groupPopupMenu->selectedIndex = -1;
        groupPopupMenu->list->prepareToShow();
        groupPopupMenu->resized();
    }

    groupPopupMenu->toFront (true);
    groupPopupMenu->repaint();
}

void QBEditor::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component == this && wasResized)
        manager.setEditorSize (getWidth(), getHeight());
}

//==============================================================================
bool QBEditor::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

bool QBEditor::keyStateChanged (bool, juce::Component*)
{
    return false;
}

bool QBEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && files[0].endsWith (".qvpack");
}

void QBEditor::filesDropped (const juce::StringArray&, int, int)
{
}

//==============================================================================
// The processor hands out its editor from here, so the engine library needs no editor headers.
juce::AudioProcessorEditor* QBProcessor::createEditor()
{
    return new QBEditor (*this);
}
