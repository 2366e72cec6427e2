#pragma once

#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/library/QBLibraryThumbnailBox.h"

#include <functional>

class QBManager;
class QBPackThumbnail;

/**
    The grid of pack thumbnails, newest pack first, mirroring the library's selected pack. Its
    pack menu ("...", or a right press) exports the pack (as it is or with FLAC samples), compacts
    or expands its imported samples and deletes it; the pencil asks the owner for a new icon.
    Thumbnails are rebuilt whenever the pack list changes.

    A menu, the export chooser and the delete question keep the pack's identity, not its place
    in the list: when an import or a removal moves the packs meanwhile, the answer acts on the
    same pack, or on none when it has gone. Message thread only.
*/
class QBPackThumbnailBox : public QBLibraryThumbnailBox
{
public:
    QBPackThumbnailBox (QBManager& manager, qbr::ViewportDragScroller* scroller);
    ~QBPackThumbnailBox() override;

    /** Called with a pack's index by its thumbnail's pencil; may be empty. */
    std::function<void (juce::int16 packIndex)> onPackIconRequest;

    /** Rebuilds the thumbnails from the pack list. */
    void packListChanged() override;

    /** Gives the pack's thumbnail the pack's current icon. */
    void packImageChanged (juce::int16 packIndex) override;

    void paint (juce::Graphics& g) override;

    /** Selects the pack of the thumbnail at `position` if it is not, then fills the menu for
        pack `packIndex` and opens it. */
    void openPackMenu (int position, juce::int16 packIndex);

    /** Carries out a menu choice for the pack of that identity (0: dismissed). */
    void handleMenuChoice (int itemId, juce::uint64 packIdentity);

    /** The thumbnail at a grid position. */
    QBPackThumbnail* getPackThumbnail (int position) const;

    /** Where a pack is now, -1 when it has gone. */
    juce::int16 findPack (juce::uint64 packIdentity) const;

    enum MenuItem { exportItem = 1, exportFlacItem = 2, samplesItem = 5, deleteItem = 6 };

    static const juce::String emptyText;   // "Create or import library packs"

    QBManager& manager;
    QBComboBoxLAF menuLookAndFeel;
    juce::PopupMenu menu;
    QBFileChooser exportChooser;
    juce::String exportFolder;      // where the next export chooser starts

    /** Opens the pack menu with these options and hands the chosen id (0: dismissed) to the
        callback. Tests replace it, as a menu needs a display. */
    std::function<void (juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)> openMenu
        = [] (juce::PopupMenu& m, const juce::PopupMenu::Options& options, std::function<void (int)> answer)
          { m.showMenuAsync (options, std::move (answer)); };

private:
    void packClicked (int position, juce::int16 packIndex);
    void fillMenu (juce::int16 packIndex);
    void exportPack (juce::uint64 packIdentity, bool flac);
    void askToDeletePack (juce::uint64 packIdentity);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPackThumbnailBox)
};
