#pragma once

#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBScrollAndRangeBar.h"
#include "editor/framework/QBTextButton.h"
#include "editor/framework/QBTouchAndHold.h"
#include "editor/performance/QBBoxSliderWithArrows.h"
#include "editor/sounds/QBKeyboard.h"
#include "editor/sounds/QBSoundMappedComponent.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBGroupManager.h"

#include <memory>
#include <vector>

class QBManager;

/**
    The "MAPPINGS" area of the sound editor: the sounds of the edited layer's current round-robin
    layer as boxes on a grid whose columns are keys and whose height is velocity, the keyboard
    strip under it, a bar that zooms and scrolls the shown keys, and a row of buttons above
    (PREVIEW, MAP SAMPLE ACROSS KEYBOARD, SELECT SOUND FROM MIDI, ROOT NOTE, REMOVE SOUND).

    A lasso over the empty grid selects sounds, a right-click (or holding the right button) opens
    a menu to import samples or to duplicate and remove the selected sounds, and audio files
    dropped from the desktop become sounds from the key under the pointer: its height over the
    grid chooses how many keys each file takes, or stacks the files as velocity layers.

    It follows the engines and sound lists of all four layers and always shows the edited one
    (the manager's sound-editor layer). Every edit that changes a layer is one undo step; zoom,
    selection, preview and file loading are none. Named "MAPPINGS", which the editor's context
    menu leaves alone. Message thread only: engine reports arrive there through their lists.
*/
class QBSoundsMappingsEditor : public juce::Component,
                               public juce::FileDragAndDropTarget,
                               public juce::DragAndDropContainer,
                               public juce::DragAndDropTarget,
                               public QBSamplerEngineMPE::Listener,
                               public QBSoundsManager::Listener,
                               public QBScrollAndRangeBar::Listener,
                               public juce::LassoSource<QBSoundMappedComponent*>,
                               public QBGroupManager::Listener
{
public:
    explicit QBSoundsMappingsEditor (QBManager& manager);
    ~QBSoundsMappingsEditor() override;

    /** PREVIEW: the shared text button with a play or stop icon at its right. */
    class QBPreviewButton : public QBTextButton
    {
    public:
        QBPreviewButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        /** Where the icon is drawn. */
        juce::Rectangle<float> getIconArea() const;
    };

    /** One shown key: its column over the grid, in this editor's coordinates. */
    struct KeyColumn
    {
        int key;
        float x, y, width, height;

        juce::Rectangle<float> getBounds() const noexcept   { return { x, y, width, height }; }
    };

    /** A file of a drop or an import, as its URL and the local file. */
    struct FileToLoad
    {
        juce::URL url;
        juce::File file;
    };

    // Menu items.
    enum { importSamplesItem = 1, duplicateItem = 2, removeItem = 3 };

    static constexpr int numDropBands = 14;
    static constexpr float minimumBarSpan = 20.0f / 127.0f;
    static constexpr int smallestZoomSpan = 24;     // "+" stops above this many keys

    static constexpr juce::uint32 backgroundColour = 0xff1c1c23;
    static constexpr juce::uint32 whiteColumnColour = 0xff282931;
    static constexpr juce::uint32 blackColumnColour = 0xff21222a;
    static constexpr juce::uint32 dropPreviewColour = 0xff484ff3;
    static constexpr const char* emptyText = "DROP A SAMPLE HERE OR RIGHT-CLICK TO OPEN BROWSER.";

    /** Brings the bar, the keyboard and the boxes to the edited layer's keyboard range and
        sounds; then lays out unless `skipLayout`. */
    void updateKeyboardRange (bool skipLayout);

    /** Opens the right-click menu for a press on the grid or on a box. */
    void showSoundPopup (const juce::MouseEvent& e);

    /** Carries out a menu choice (0: dismissed). */
    void handlePopupResult (int result);

    /** The key of the column holding the point, or -1. */
    int findKeyAt (float x, float y) const;

    /** The velocity at a height over the grid: 0 on its bottom row, 127 on its top row. */
    int velocityAt (int y) const;

    /** Makes sounds of the files, from `targetKey` on, laid out as `dropSpread` says. */
    void loadFiles (const juce::Array<FileToLoad>& files);

    /** Opens the sample chooser; its answer goes to loadFiles. */
    void importSamples();

    void zoomIn();
    void zoomOut();

    // The edited layer.
    int getLayerIndex() const;
    QBSamplerEngineMPE& getEngine() const;
    QBSoundsManager& getSounds() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // juce::DragAndDropTarget: no drag of the editor lands here.
    bool isInterestedInDragSource (const SourceDetails&) override     { return false; }
    void itemDropped (const SourceDetails&) override                   {}

    // juce::LassoSource
    void findLassoItemsInArea (juce::Array<QBSoundMappedComponent*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<QBSoundMappedComponent*>& getLassoSelection() override;

    // QBSamplerEngineMPE::Listener
    void keyboardRangeChanged (QBSamplerEngineMPE* engine) override;
    void previewSelectedSoundChanged (bool previewing) override;

    // QBSoundsManager::Listener
    void soundsChanged() override;
    void allSoundsLoaded (QBSamplerSound*) override;
    void soundsRemoved (bool, juce::uint8) override;
    void selectedSoundChanged (QBSamplerSound*) override;
    void soundMappedAcrossKeyboard (QBSamplerSound*) override;
    void soundSettingsChanged (QBSamplerSound*) override;
    void soundRangeChanged (QBSamplerSound*) override;
    void soundLitUp() override;

    // QBScrollAndRangeBar::Listener
    void minChanged (QBScrollAndRangeBar* bar, float newStart) override;
    void maxChanged (QBScrollAndRangeBar* bar, float newEnd) override;
    void rangeChanged (QBScrollAndRangeBar* bar, float newStart, float newEnd) override;

    // QBGroupManager::Listener
    void currentGroupChanged (juce::String) override;

    QBManager& manager;
    juce::Rectangle<float> gridArea;
    std::vector<KeyColumn> keyColumns;
    juce::Rectangle<int> mappingArea;

    std::unique_ptr<QBKeyboard> keyboard;
    std::unique_ptr<QBScrollAndRangeBar> rangeBar;
    std::unique_ptr<QBTextButton> mapAcrossButton, removeSoundButton, selectFromMidiButton;
    std::unique_ptr<QBBoxSliderWithArrows> rootNoteBox;
    std::unique_ptr<QBPreviewButton> previewButton;
    std::unique_ptr<QBTextButton> zoomInButton, zoomOutButton;
    std::vector<std::unique_ptr<QBSoundMappedComponent>> mappedBoxes;

    juce::LassoComponent<QBSoundMappedComponent*> lasso;
    juce::SelectedItemSet<QBSoundMappedComponent*> lassoSelection;
    QBComboBoxLAF popupLAF;
    juce::PopupMenu popupMenu;
    bool popupShowing = false;
    QBTouchAndHold touchAndHold;
    juce::Image backgroundImage;

    // File drops and imports.
    int dropFileCount = 0;
    int dropKey = -1;
    int dropSpread = 1;
    int targetKey = -1;
    int nextLoadKey = -1;
    juce::Array<FileToLoad> filesToLoad;
    QBFileChooser fileChooser;

private:
    void buildButtons();
    void buildRootNoteBox();
    void buildZoomButtons();
    void registerListeners (bool add);

    /** The bar shows the engine's range over 126, when that lies strictly inside the track. */
    void showRangeOnBar();

    /** The keyboard shows keys min to max of the engine's range. */
    void showRangeOnKeyboard();

    void rebuildBoxes();
    void layOutBoxes();
    void layOutButtonRow();
    void renderBackground();
    void paintDropPreview (juce::Graphics& g) const;
    void setRootNote (int note);
    void showCurrentRootNote();
    void repaintBoxes();

    /** Runs an edit of the layer as one undo step. */
    void asUndoStep (const std::function<void()>& edit);

    static bool comesFromBox (const juce::MouseEvent& e);
    void finishSelection();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundsMappingsEditor)
};
