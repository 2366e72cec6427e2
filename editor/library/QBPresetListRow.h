#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"
#include "editor/library/QBPresetListItem.h"

#include <array>
#include <memory>

/**
    The row of one preset while it is in view: its name, a play button that sounds the preset
    while held, rename, favourite, open and delete buttons, and in the open part the preset's
    three tags and its four layers' groups. Pressing selects (Shift and Ctrl extend); a drag, or
    a press held for half a second, drags the selected presets; a double click loads.

    Reads the library when it is made and follows its loaded and preloaded presets. Work that
    rebuilds the list (a rename, the end of a drag out of the list, a favourite) runs after the
    event that started it, since the rebuild deletes this row. Message thread only.
*/
class QBPresetList::PresetItem::PresetComponent : public juce::Component,
                                                  public QBLibraryManager::Listener,
                                                  private juce::Timer
{
public:
    class GroupButton;

    static constexpr int longestWholeName = 43;     // longer names are cut to 44 characters and ".."
    static constexpr int holdToDragMs = 500;

    explicit PresetComponent (PresetItem& item);
    ~PresetComponent() override;

    /** The name as the row shows it. */
    static juce::String getShownName (const juce::String& displayName);

    /** The name editor shown over the row, holding the name with all of it selected. */
    void beginRenaming();

    /** Hides the name editor and renames the preset to its text, when that is a new name. */
    void commitRename();

    /** Hides the name editor and keeps the name. */
    void cancelRename();

    /** The reference the editor's text names: the pack folder kept for an imported preset;
        empty for a blank name. */
    juce::String getRenamedReference() const;

    /** Starts dragging the selected presets through the editor. */
    void startPresetDrag();

    /** The end of this row's preset drag at that point: released outside the list, beside the
        pack thumbnails, with a pack selected, the presets leave the pack. */
    void finishPresetDrag (juce::Point<int> screenPosition);

    /** The image a preset drag shows: one line per selected preset. */
    juce::Image createPresetDragImage() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // QBLibraryManager::Listener
    void loadedPresetChanged (juce::String reference) override;
    void preloadedPresetChanged (juce::String reference) override;

    PresetItem& item;
    QBPresetList& list;
    QBLibraryManager& library;

    std::unique_ptr<QBDrawableButton> previewButton;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<QBDrawableButton> editButton, favouriteButton, expandButton;
    std::array<std::unique_ptr<QBTextButton>, 3> tagButtons;
    std::unique_ptr<QBDrawableButton> deleteButton;
    std::array<std::unique_ptr<GroupButton>, 4> groupButtons;

private:
    void createButtons();
    void createNameEditor();
    void createTagButtons();
    void selectOnly();
    void chooseTag (int slot);
    void showPreloadedPreset();
    void postFavourite();
    void selectOnPress (const juce::MouseEvent& e);
    bool dropsOutsideList (juce::Point<int> screenPosition) const;
    void timerCallback() override;

    int getDragDistance() const;
    juce::Colour getRowColour() const;
    juce::Colour getOtherRowColour() const;

    juce::Point<float> pressScreenPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
