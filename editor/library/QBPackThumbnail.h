#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"
#include "editor/library/QBLibraryThumbnail.h"

class QBLibraryManager;

/**
    The thumbnail of one pack (named "pT", which the editor's context menu skips): the pack's
    icon, or the grey product icon on a dark square when it has none, its name, a "..." button
    for the pack menu and a pencil button for choosing its icon (the pack grid sets what they
    do). Presets dragged from the preset list can be dropped on it to move them into the pack,
    unless it is the selected pack. A right press also opens the menu. Message thread only.
*/
class QBPackThumbnail : public QBLibraryThumbnail,
                        public juce::DragAndDropTarget
{
public:
    static const juce::String componentName;    // "pT"

    QBPackThumbnail (qbr::ViewportDragScroller* scroller, const juce::Image* shadowImage, QBLibraryManager& library,
                     juce::uint16 packIndex);
    ~QBPackThumbnail() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    juce::uint16 getPackIndex() const noexcept  { return packIndex; }

    /** The pack's icon at that size, from the icon source the grid gave it. */
    void setIconSource (QBLibraryThumbnail::PictureProvider iconSource);

    /** A name of more than 17 characters shows its first 16 and "..". */
    static juce::String getShownName (const juce::String& packName);

    static constexpr float textHeightPercent = 7.3f;

    QBTextButton menuButton;
    QBDrawableButton editButton;

private:
    bool isValidPack() const;
    void paintMissingIcon (juce::Graphics& g) const;

    QBLibraryManager& library;
    const juce::uint16 packIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPackThumbnail)
};
