#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBCustomTripleSlider.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBTouchAndHold.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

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
class QBExterior;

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

    /** A context-menu item holding a range slider (the aftertouch and slide ranges). */
    class SliderMenuItem : public juce::Component
    {
    public:
        static constexpr int idealWidth = 100;
        static constexpr int idealHeight = 30;

        SliderMenuItem();
        ~SliderMenuItem() override;

        void resized() override;

        std::unique_ptr<QBCustomTripleSlider> slider;
    };

    /** What a context menu is about: the parameter's target name and, per modulation engine,
        whether it modulated the target when the menu opened. */
    struct MenuTarget
    {
        juce::String name;
        std::array<bool, 4> modulated {};
    };

    /** The context menu's item ids. */
    enum MenuItem
    {
        modulationItem1 = 1,            // to 4
        modWheelNormalItem = 5,
        modWheelInvertedItem = 6,
        learnItem = 7,
        clearLearnItem = 8,
        attachAftertouchItem = 9,
        detachAftertouchItem = 10,
        aftertouchRangeItemId = 11,
        detachSlideItem = 12,
        attachSlideItem = 13,
        slideRangeItemId = 14
    };

    /** The note keys of the computer keyboard, a semitone apart from C of the octave. */
    static constexpr const char* noteKeys = "awsedftgyhujkolp;";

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
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The editor's own and every nested child's mouse events.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Builds and opens the context menu for the event's component; nothing for the controls
        that have none. */
    void showPopUpForComponent (const juce::MouseEvent& e);

    /** Whether a control with this component ID has a context menu. */
    static bool hasContextMenu (const juce::String& componentID);

    /** The name under which the modulation engines and the mappings know a control's parameter. */
    juce::String getTargetName (const juce::Component& control);

    /** Fills `contextMenu` for a target and records what the answer needs. */
    MenuTarget buildContextMenu (const juce::String& targetName);

    /** Carries out the chosen item (0 when the menu was dismissed). */
    void handleContextMenuResult (int result, const MenuTarget& target);

    /** Opens a menu of the editor (the context menu, a layer's menu) with these options and
        hands the chosen item's id, 0 when dismissed, to the callback; tests replace it, as a
        menu needs a display. */
    std::function<void (juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)> openContextMenu
        = [] (juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> answer)
          { menu.showMenuAsync (options, std::move (answer)); };

    /** The height of one context-menu item: 5 % of the editor's height. */
    int getContextMenuItemHeight() const;

    /** The keyboard as the key playing sees it: whether a key code is physically down, and the
        modifier keys held. Tests replace them. */
    std::function<bool (int keyCode)> isKeyCodeDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
    std::function<juce::ModifierKeys()> getKeyboardModifiers = [] { return juce::ModifierKeys::currentModifiers; };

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
    std::unique_ptr<SliderMenuItem> aftertouchRangeItem;
    std::unique_ptr<SliderMenuItem> slideRangeItem;
    QBComboBoxLAF menuLAF;
    std::unique_ptr<juce::PopupMenu> contextMenu;
    bool menuShowing = false;
    QBTouchAndHold touchAndHold;
    std::shared_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    juce::BigInteger keysPressed;
    bool zKeyDown = false;
    bool xKeyDown = false;
    std::unique_ptr<QBExterior> exterior;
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
    void registerNoteKeys();

    /** An octave key's change of state: releases every note, then steps the octave. */
    void octaveKey (bool isDown, bool& wasDown, int step);

    /** A note key's change of state; true when it started or ended a note. */
    bool noteKey (bool isDown, int note);

    /** `juce::KeyPress::isCurrentlyDown` through the two functions above: the key is down and
        exactly its own shift, control and alt keys are held. */
    bool isKeyDown (const juce::KeyPress& key) const;

    /** The channel a note message of the computer keyboard gets through the MPE remapper. */
    int remappedChannel (juce::MidiMessage message);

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
