#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDefaultLAF.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QBProcessor;
class QBLayersPanel;
class QBSoundsEditorPanel;
class QBMainPanel;
class QBControlsPanel;
class QBModulationPanel;
class QBXYPadPanel;
class QBEffectsPanel;
class QBChordsPanel;
class QBArpPanel;
class QBMasterPanel;
class QBSettingsPanel;
class QBTagSelectorPanel;
class QBLibraryPanel;
class QBInfoPanel;
class QBGroupPopupMenu;
class QBArpPatternPopupMenu;

/**
    The instrument's editor: the one window component that holds every page (`QBEditorPanel`),
    the two overlays (`QBExtraPanel`), the popups and the layers strip. The framework creates it
    for the processor each time the window opens and deletes it first when the window closes;
    the processor and its manager outlive it, so everything it shows is read from them again.

    It switches pages when the manager says so, keeps its 4:3 size within limits taken from the
    display it lies on (checked once a second; the limits apply to the next resize), writes every
    new size back into the manager, and re-applies the current pack's colours. The instance's
    popup controller lies over everything; it belongs to the manager and is only lent to the
    editor while it is open.

    Message thread only. The only lock is the spin lock of the process-wide tooltip window.
*/
class QBEditor : public juce::AudioProcessorEditor,
                 public QBManager::Listener,
                 public QBLibraryManager::Listener,
                 public QBGroupManager::Listener,
                 public juce::DragAndDropContainer,
                 public juce::KeyListener,
                 public juce::ComponentListener,
                 public juce::Timer,
                 public juce::FileDragAndDropTarget
{
public:
    static constexpr double aspectRatio = 1.3333333333333333;
    static constexpr int sizeCheckIntervalMs = 1000;
    static constexpr juce::uint32 backgroundColour = 0xff25252f;

    /** The sizes the editor takes on a display: 4:3, from 30 % to 95 % of the height of the
        display's user area. */
    struct SizeLimits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;

        /** Each side of the size held within its limits. */
        juce::Point<int> hold (int width, int height) const;
    };

    /** The limits on a display whose user area is `displayHeight` pixels high. */
    static SizeLimits sizeLimitsFor (int displayHeight);

    /** Makes every editor see a display whose user area is this high while it lives (for tests
        and the snapshot tool; 0 means no display at all). */
    class ScopedDisplayHeight
    {
    public:
        explicit ScopedDisplayHeight (int height);
        ~ScopedDisplayHeight();

        ScopedDisplayHeight (const ScopedDisplayHeight&) = delete;
        ScopedDisplayHeight& operator= (const ScopedDisplayHeight&) = delete;

    private:
        int previous;
    };

    explicit QBEditor (QBProcessor& processor);
    ~QBEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Recomputes the size limits from the display the editor lies on; never resizes. */
    void timerCallback() override;

    // QBManager::Listener
    void setCurrentEditorPanel (QBEditorPanel page) override;
    void setCurrentExtraPanel (QBExtraPanel panel) override;
    void setEditorSize (int width, int height) override;
    void closeSoundEditor() override;

    // QBLibraryManager::Listener
    void selectedPackChanged() override;
    void cachedPackChanged() override;
    void presetPreviewChanged() override;

    // QBGroupManager::Listener
    void showGroupPopupChanged (bool show, juce::Component* anchor, signed char layer) override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    // Keys (standalone only) and the pack-file drop.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Recolours every hosted view with the current pack's colours. */
    void applyPackColours();

    /** The limits on the display the editor is on, or would open on; none without a display. */
    std::optional<SizeLimits> getSizeLimits() const;

    /** The limits last computed by the timer (0 before a display was found). */
    int getMaxWidth() const noexcept        { return maxWidth; }
    int getMaxHeight() const noexcept       { return maxHeight; }

    QBProcessor& processor;
    QBManager& manager;
    QBDefaultLAF defaultLAF;
    std::unique_ptr<QBLayersPanel> layersPanel;
    std::unique_ptr<QBSoundsEditorPanel> soundsEditorPanel;
    std::unique_ptr<QBMainPanel> mainPanel;
    std::unique_ptr<QBControlsPanel> controlsPanel;
    std::unique_ptr<QBModulationPanel> modulationPanel;
    std::unique_ptr<QBXYPadPanel> xyPadPanel;
    std::unique_ptr<QBEffectsPanel> effectsPanel;
    std::unique_ptr<QBChordsPanel> chordsPanel;
    std::unique_ptr<QBArpPanel> arpPanel;
    std::unique_ptr<QBMasterPanel> masterPanel;
    std::unique_ptr<QBSettingsPanel> settingsPanel;
    std::unique_ptr<QBTagSelectorPanel> tagSelectorPanel;
    std::unique_ptr<QBLibraryPanel> libraryPanel;
    std::unique_ptr<QBInfoPanel> infoPanel;
    QBComboBoxLAF menuLAF;
    std::unique_ptr<juce::PopupMenu> contextMenu;
    bool menuShowing = false;
    std::shared_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<QBGroupPopupMenu> groupPopupMenu;
    std::unique_ptr<QBArpPatternPopupMenu> arpPatternPopupMenu;
    int previousPage = 0;
    bool soundEditorShown = false;

private:
    void installLookAndFeel();
    void createPages();
    void resetOverlay();
    void prepareContextMenu();
    void createPopups();
    void lendPopupController();
    void setInitialSize();
    void showStartingPage();

    /** Brings each layer's effect strip up to date as the effects page opens. */
    void refreshEffectStrips();

    /** Runs the master page's chain callbacks as it opens. */
    void refreshMasterPage();

    /** The user-area height of the display the editor lies on; 0 without a display. */
    int findDisplayHeight() const;

    int maxWidth = 0;
    int maxHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEditor)
};
