/*
 * Builds the grid's thumbnails from the library's pack list, in reverse order, and turns clicks on
 * them into selection changes, icon requests and a pack menu. packListChanged rebuilds the whole
 * set, and the click handlers it installs hold the position and index from that rebuild. The menu,
 * the export chooser and the delete question answer later, when the list may have changed, so they
 * carry the pack's identity and findPack turns it back into an index on arrival. Their callbacks
 * also check that the box still exists.
 */
#include "editor/library/QBPackThumbnailBox.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBPackThumbnail.h"

namespace
{
const juce::String packExtension { ".qvpack" };
constexpr float emptyTextHeightPercentOfWidth = 4.0f;
constexpr int menuMinimumWidthPercent = 80;     // of a thumbnail's width
constexpr float fontKerning = 0.1f;

// Walks up the parents to the outermost component, or returns the component itself when it has no
// parent. The menu is opened inside it, so it is not confined to the grid's own bounds.
juce::Component* getTopLevelAncestor (juce::Component& component)
{
    auto* top = &component;

    while (auto* parent = top->getParentComponent())
        top = parent;

    return top;
}
} // namespace

const juce::String QBPackThumbnailBox::emptyText { "Create or import library packs" };

QBPackThumbnailBox::QBPackThumbnailBox (QBManager& owner, qbr::ViewportDragScroller* dragScroller)
    : QBLibraryThumbnailBox (owner.getLibraryManager(), dragScroller), manager (owner),
      exportFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName())
{
    menuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
    menuLookAndFeel.menuTextColour = juce::Colours::white;
    menuLookAndFeel.menuTickedTextColour = juce::Colours::white;
    menu.setLookAndFeel (&menuLookAndFeel);
    // The box has no size yet, so this creates the thumbnails without laying them out.
    packListChanged();
}

QBPackThumbnailBox::~QBPackThumbnailBox()
{
    // The menu refers to menuLookAndFeel, a member of this box, so the link is cut before the
    // members are destroyed.
    menu.setLookAndFeel (nullptr);
}

QBPackThumbnail* QBPackThumbnailBox::getPackThumbnail (int position) const
{
    return dynamic_cast<QBPackThumbnail*> (getThumbnail (position));
}

// Returns -1 when no pack has this identity, for instance because it was removed while a menu or
// dialog was open. Callbacks test for that before using the result as an index.
juce::int16 QBPackThumbnailBox::findPack (juce::uint64 packIdentity) const
{
    const auto& packs = library.getPacks();

    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i]->identity.get() == packIdentity)
            return (juce::int16) i;

    return -1;
}

//==============================================================================
void QBPackThumbnailBox::packListChanged()
{
    thumbnails.clear();
    const auto numPacks = (int) (juce::uint16) library.getPacks().size();

    for (int position = 0; position < numPacks; ++position)
    {
        // Reverses the order: with three packs, position 0 shows pack 2 and position 2 shows pack
        // 0. packImageChanged uses the same formula to get from index to position, so the two must
        // change together.
        const auto packIndex = (juce::int16) (numPacks - 1 - position);
        auto thumbnail = std::make_unique<QBPackThumbnail> (scroller, &shadowImage, library, (juce::uint16) packIndex);
        thumbnail->onClick = [this, position, packIndex] { packClicked (position, packIndex); };
        // Set without notification, because a notified change would count as a click and run
        // packClicked during the rebuild.
        thumbnail->setToggleState (library.getSelectedPackIndex() == packIndex, juce::dontSendNotification);

        thumbnail->editButton.onClick = [this, packIndex]
        {
            // Tested at click time, since the constructor already builds thumbnails before an
            // owner can have set the callback.
            if (onPackIconRequest)
                onPackIconRequest (packIndex);
        };

        thumbnail->menuButton.onClick = [this, position, packIndex] { openPackMenu (position, packIndex); };
        addAndMakeVisible (*thumbnail);
        thumbnails.push_back (std::move (thumbnail));
    }

    // Setting bounds lays the box out by itself, but a rebuild at an unchanged size does not, so
    // the new thumbnails are placed here.
    if (getWidth() > 0 && getHeight() > 0)
        resized();

    repaint();
}

void QBPackThumbnailBox::packImageChanged (juce::int16 packIndex)
{
    const auto position = (int) library.getPacks().size() - 1 - (int) packIndex;

    // Rejects -1 and indices that have no thumbnail, before the list is read with packIndex.
    if (! juce::isPositiveAndBelow ((int) packIndex, getNumThumbnails()))
        return;

    if (auto* thumbnail = getPackThumbnail (position))
    {
        thumbnail->setIconSource (library.getPacks()[(size_t) packIndex]->icon.loader);
        thumbnail->repaint();
    }
}

void QBPackThumbnailBox::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeDeepColour);

    if (! thumbnails.empty())
        return;

    g.setColour (QBUI::themeTextColour);
    // The text scales with the box: a width of 600 gives a font height of 24.
    g.setFont (QBFonts::getSemiBoldFont ((float) getWidth() * emptyTextHeightPercentOfWidth / 100.0f, fontKerning));
    g.drawText (emptyText, getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void QBPackThumbnailBox::packClicked (int position, juce::int16 packIndex)
{
    auto* clicked = getThumbnail (position);

    if (clicked == nullptr)
        return;

    // The toggle state is read as the click left it. Off means the pack was deselected, so the
    // library's selection is cleared to -1 unless it is already.
    if (! clicked->getToggleState())
    {
        if (library.getSelectedPackIndex() != -1)
            library.setSelectedPackIndex (-1);

        return;
    }

    if (library.getSelectedPackIndex() != packIndex)
        library.setSelectedPackIndex (packIndex);

    // The others are switched off silently. With a notification, the previously selected thumbnail
    // would run packClicked, find itself off and clear the selection just made.
    for (auto& thumbnail : thumbnails)
        if (thumbnail.get() != clicked)
            thumbnail->setToggleState (false, juce::dontSendNotification);
}

void QBPackThumbnailBox::openPackMenu (int position, juce::int16 packIndex)
{
    auto* thumbnail = getThumbnail (position);

    if (thumbnail == nullptr || ! juce::isPositiveAndBelow ((int) packIndex, (int) library.getPacks().size()))
        return;

    // The menu acts on the selected pack: one that is not selected becomes so first.
    if (! thumbnail->getToggleState())
        thumbnail->triggerClick();

    // The entries are built from packIndex, not from the library's current selection.
    fillMenu (packIndex);

    const auto options = juce::PopupMenu::Options()
                             .withMousePosition()
                             .withParentComponent (getTopLevelAncestor (*this))
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                             .withMinimumWidth (thumbnail->getWidth() * menuMinimumWidthPercent / 100)
                             .withMaximumNumColumns (1);

    const juce::Component::SafePointer<QBPackThumbnailBox> box (this);
    // The identity is captured instead of the index because indices shift: if an earlier pack is
    // removed while the menu is open, pack 3 becomes pack 2 and a stored 3 would reach another
    // pack.
    const auto identity = library.getPacks()[(size_t) packIndex]->identity.get();

    openMenu (menu, options, [box, identity] (int itemId)
    {
        if (box != nullptr)
            box->handleMenuChoice (itemId, identity);
    });
}

void QBPackThumbnailBox::fillMenu (juce::int16 packIndex)
{
    const auto& pack = *library.getPacks()[(size_t) packIndex];
    // The same menu object is reused for each opening, so the previous pack's entries have to go
    // first.
    menu.clear();

    if (! pack.presets.empty())
    {
        menu.addItem (exportItem, "Export");
        menu.addItem (exportFlacItem, "Export (FLAC)");
    }

    // The text names what choosing the item will do, the opposite of the pack's present state;
    // handleMenuChoice flips that state.
    menu.addItem (samplesItem, library.isPackUsingArchivedSamples (packIndex) ? "Expand samples" : "Compact samples");
    menu.addItem (deleteItem, "Delete");
}

void QBPackThumbnailBox::handleMenuChoice (int itemId, juce::uint64 packIdentity)
{
    const auto packIndex = findPack (packIdentity);

    if (packIndex < 0)
        return;

    switch (itemId)
    {
        case exportItem:        exportPack (packIdentity, false); break;
        case exportFlacItem:    exportPack (packIdentity, true); break;
        case samplesItem:       library.setPackUsingArchivedSamples (packIndex, ! library.isPackUsingArchivedSamples (packIndex)); break;
        case deleteItem:        askToDeletePack (packIdentity); break;
        // Dismissing a JUCE menu reports 0, which ends here without effect.
        default:                break;
    }
}

void QBPackThumbnailBox::exportPack (juce::uint64 packIdentity, bool flac)
{
    // The pack must exist: -1 from findPack is not tested here, and handleMenuChoice has ruled it
    // out just before the call.
    const auto& name = library.getPacks()[(size_t) findPack (packIdentity)]->name;

    // The suggestion comes from the pack's name, which may hold characters no file name may.
    QBFileChooser::Request request;
    request.title = "Export pack " + name + "..";
    request.filePatterns = "*" + packExtension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting;

    // A pack named "Bass/Pads" is suggested as "BassPads.qvpack". With no folder known, the
    // starting place is left to the chooser.
    if (exportFolder.isNotEmpty())
        request.initialFileOrDirectory = juce::File (exportFolder).getChildFile (juce::File::createLegalFileName (name) + packExtension);

    const juce::Component::SafePointer<QBPackThumbnailBox> box (this);

    exportChooser.launch (request, [box, packIdentity, flac] (const juce::URL& result)
    {
        if (box == nullptr || ! result.isLocalFile())
            return;

        const auto file = result.getLocalFile();
        // Remembered before the pack is looked up again, so the next export starts in this folder
        // even if the pack has gone by now.
        box->exportFolder = file.getParentDirectory().getFullPathName();

        if (const auto packIndex = box->findPack (packIdentity); packIndex >= 0)
            box->library.exportPack (packIndex, file, {}, flac);
    });
}

void QBPackThumbnailBox::askToDeletePack (juce::uint64 packIdentity)
{
    // As in exportPack, the caller has already made sure that the pack exists.
    const auto& name = library.getPacks()[(size_t) findPack (packIdentity)]->name;
    const juce::Component::SafePointer<QBPackThumbnailBox> box (this);

    manager.getPopupController().addPopupMessage (QBPopupType::confirmDeletePack, name, [box, packIdentity] (int answer)
    {
        // Yes and no both remove the pack and differ only in the flag handed to removePack. Any
        // other answer leaves the pack in place.
        if (box == nullptr || (answer != QBPopupController::resultYes && answer != QBPopupController::resultNo))
            return;

        if (const auto packIndex = box->findPack (packIdentity); packIndex >= 0)
            box->library.removePack (packIndex, answer == QBPopupController::resultYes);
    });
}
