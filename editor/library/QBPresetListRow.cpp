/*
 * Builds, lays out and paints one preset's row and turns its clicks, key presses and pointer
 * gestures into calls on the list and the library. The constructor makes the child controls first,
 * then hooks into the item and the library, whose notifications later refresh the loaded colour
 * and the tag texts. A press selects and starts a timer; the drag begins when the pointer has
 * moved far enough or the timer runs out, and the release ends it. The list's dragging flag,
 * shared by its rows, ties these steps together. Since a rebuild can delete the row in the middle
 * of a call, references are passed as copies and late callbacks hold safe pointers.
 */
#include "editor/library/QBPresetListRow.h"

#include "core/qbr/ViewportDragScroller.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFileNameFilter.h"
#include "editor/library/QBPresetListGroupButton.h"

namespace
{
using Row = QBPresetList::PresetItem::PresetComponent;

// Text colour of the name while its preset is the loaded one; other names are white.
const juce::Colour loadedNameColour { 0xfff64c70 };
const juce::Colour dragImageColour { 0xff212129 };

constexpr float textKerning = 0.1f;
constexpr float nameTextPercent = 27.0f;           // of the closed row height h
constexpr float rowInsetPercentOfList = 1.5f;
constexpr float rowCornerPercent = 15.0f;
constexpr float selectionDotPercentOfEdit = 10.0f;
// In per cent of the list's width: on a list 400 pixels wide a press must move more than 40 pixels
// to become a drag.
constexpr int dragDistancePercentOfList = 10;
constexpr int longestDraggedReference = 31;        // longer ones show characters 2 to 30 and ".."
const juce::String packThumbnailName { "pT" };

// The layout mixes rounding and cutting off: 47.6 gives 48 here and 47 in truncated(). Changing
// one for the other shifts edges by a pixel.
int nearest (float value)                           { return juce::roundToInt (value); }
int truncated (float value)                         { return (int) value; }

/** A row button that shows a picture: no body, no pressed shading, no keyboard focus. */
std::unique_ptr<QBDrawableButton> makeIconButton (const char* normal, const char* down, const char* normalOn, int insetPercent)
{
    auto button = std::make_unique<QBDrawableButton>();
    button->drawBackground = false;
    button->disablePressedLook = true;
    button->imageInsetPercent = insetPercent;
    button->setWantsKeyboardFocus (false);

    // A null name stands for a state without a picture of its own, so the lookup is skipped for
    // it.
    const auto image = [] (const char* name) { return name != nullptr ? QBImages::getDrawable (name) : nullptr; };
    button->setImages (image (normal), nullptr, image (down), nullptr, image (normalOn));
    return button;
}
} // namespace

// The order matters: the callbacks installed further down reach into the buttons, so the children
// have to exist before the item and the library can call in.
QBPresetList::PresetItem::PresetComponent::PresetComponent (PresetItem& owner)
    : item (owner), list (owner.list), library (owner.library)
{
    // Scrolled out of view and back: the loaded preset may have changed meanwhile.
    item.loaded = library.getLoadedPresetName() == item.reference;

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    createButtons();
    createNameEditor();
    createTagButtons();

    for (int layer = 0; layer < (int) groupButtons.size(); ++layer)
    {
        groupButtons[(size_t) layer] = std::make_unique<GroupButton> (item, layer);
        addAndMakeVisible (*groupButtons[(size_t) layer]);
    }

    // The item outlives this row when the row scrolls out of view, and keeps the callback. The
    // safe pointer makes a leftover call do nothing, and the next row made for the item replaces
    // it. The button is set without notification, or its onClick would open or close the item
    // again.
    item.onOpennessChanged = [row = juce::Component::SafePointer<PresetComponent> (this)] (bool open)
    {
        if (row != nullptr)
            row->expandButton->setToggleState (open, juce::dontSendNotification);
    };

    library.addListener (this);

    // A row that scrolls back into view already open missed the preload notification, so it
    // fetches the tags itself. A closed row waits for preloadedPresetChanged().
    if (item.isOpen())
        showPreloadedPreset();
}

// Leaves the library's listeners before the children go, then empties the editor's handlers: an
// editor losing focus during the teardown would otherwise reach commitRename(), which reads the
// item.
QBPresetList::PresetItem::PresetComponent::~PresetComponent()
{
    library.removeListener (this);

    // The item may be gone already (a rebuild deletes items first): nothing here touches it.
    nameEditor->onFocusLost = nullptr;
    nameEditor->onReturnKey = nullptr;
    nameEditor->onEscapeKey = nullptr;
}

void QBPresetList::PresetItem::PresetComponent::createButtons()
{
    previewButton = makeIconButton ("play_inactive", "play_active", nullptr, 24);
    previewButton->setName ("PREVIEW");
    // The library's calls may rebuild the list, deleting this row: they get copies.
    previewButton->onMouseDown = [this] (const juce::MouseEvent&) { library.previewPreset (juce::String (item.reference)); };
    // Press and release are handled apart instead of as one click, so that the preview can last as
    // long as the button is held. The release passes an empty reference.
    previewButton->onMouseUp = [this] (const juce::MouseEvent&) { library.previewPreset ({}); };

    editButton = makeIconButton ("edit_inactive", "edit_active", nullptr, 35);
    editButton->onClick = [this]
    {
        selectOnly();
        beginRenaming();
    };

    favouriteButton = makeIconButton ("fav_off", nullptr, "fav_on", 36);
    // The button flips its own state before onClick runs, so the handler reads the new state, not
    // the old one. The starting state is set without notification, so making a row does not write
    // to the library.
    favouriteButton->setClickingTogglesState (true);
    favouriteButton->setToggleState (item.favourite, juce::dontSendNotification);
    favouriteButton->onClick = [this]
    {
        selectOnly();
        // Kept in the item too, so a row made later for the same item starts with the right star.
        item.favourite = favouriteButton->getToggleState();
        postFavourite();
    };

    expandButton = makeIconButton ("pointer_down_off", nullptr, "pointer_up_off", 40);
    expandButton->setClickingTogglesState (true);
    // Reacts to the press rather than the release. As with the favourite button, the state has
    // already flipped when onClick hands it to the item.
    expandButton->setTriggeredOnMouseDown (true);
    expandButton->setToggleState (item.isOpen(), juce::dontSendNotification);
    expandButton->onClick = [this]
    {
        selectOnly();
        item.setOpen (expandButton->getToggleState());
    };

    // The Delete key is the list's: one question for the first selected row.
    deleteButton = makeIconButton ("trash_off", "trash_on", nullptr, 36);
    // Acts on this row's preset whatever is selected. The second argument is the reference without
    // its leading letter: "UWarm Pad" is asked about as "Warm Pad".
    deleteButton->onClick = [this] { list.askToDeletePreset (item.reference, item.reference.substring (1)); };

    for (auto* button : { previewButton.get(), editButton.get(), favouriteButton.get(), expandButton.get(), deleteButton.get() })
        addAndMakeVisible (*button);
}

void QBPresetList::PresetItem::PresetComponent::createNameEditor()
{
    nameEditor = std::make_unique<juce::TextEditor>();
    nameEditor->setJustification (juce::Justification::centredLeft);
    nameEditor->setColour (juce::TextEditor::backgroundColourId, getOtherRowColour());
    nameEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor->setColour (juce::TextEditor::highlightColourId, QBUI::themeDisabledTextColour);
    nameEditor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    nameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // Passing true hands the filter to the editor, which deletes it.
    nameEditor->setInputFilter (new QBFileNameFilter (QBFileNameFilter::nameCharacters), true);
    nameEditor->onReturnKey = [this] { commitRename(); };
    nameEditor->onEscapeKey = [this] { cancelRename(); };
    // commitRename() and cancelRename() hide the editor before they do anything else, and hiding
    // takes its focus away. Without the visibility check that loss would commit a second time, or
    // commit a rename just cancelled.
    nameEditor->onFocusLost = [this]
    {
        if (nameEditor->isVisible())
            commitRename();
    };
    // Added hidden; beginRenaming() shows it.
    addChildComponent (*nameEditor);
}

void QBPresetList::PresetItem::PresetComponent::createTagButtons()
{
    for (int slot = 0; slot < (int) tagButtons.size(); ++slot)
    {
        auto button = std::make_unique<QBTextButton> (getRowColour());
        button->fillColour = getOtherRowColour();
        button->marginXPercent = button->marginYPercent = 0.0f;
        button->cornerPercent = 20.0f;
        button->setWantsKeyboardFocus (false);
        // The slot is captured by value, since the loop variable is gone by the time of the click.
        button->onClick = [this, slot] { chooseTag (slot); };
        addAndMakeVisible (*button);
        tagButtons[(size_t) slot] = std::move (button);
    }
}

juce::Colour QBPresetList::PresetItem::PresetComponent::getRowColour() const
{
    return item.alternate ? QBUI::themeDarkColour : QBUI::themeDeepColour;
}

// The row colour of the neighbouring shade. The name editor's background and the tag buttons' fill
// use it to stand out from the row they lie on.
juce::Colour QBPresetList::PresetItem::PresetComponent::getOtherRowColour() const
{
    return item.alternate ? QBUI::themeDeepColour : QBUI::themeDarkColour;
}

//==============================================================================
juce::String QBPresetList::PresetItem::PresetComponent::getShownName (const juce::String& displayName)
{
    // A name of 43 characters is shown whole; one of 50 shows its first 44 and "..", 46 characters
    // in all.
    return displayName.length() > longestWholeName ? displayName.substring (0, longestWholeName + 1) + ".." : displayName;
}

void QBPresetList::PresetItem::PresetComponent::selectOnly()
{
    // The second argument deselects the other items first.
    item.setSelected (true, true);
}

void QBPresetList::PresetItem::PresetComponent::postFavourite()
{
    // The favourites' notification rebuilds the list, which deletes this row: after the click.
    juce::MessageManager::callAsync ([row = juce::Component::SafePointer<PresetComponent> (this)]
    {
        // The state is read when the message arrives, so after two quick clicks both messages
        // carry the latest one. If the row has gone by then, nothing is written.
        if (row != nullptr)
            row->library.setFavorite (juce::String (row->item.reference), row->favouriteButton->getToggleState());
    });
}

void QBPresetList::PresetItem::PresetComponent::chooseTag (int slot)
{
    if (list.tagSelector == nullptr)
        return;

    const auto& preloaded = library.getPreloadedPreset();
    // Slot values are known here for the preloaded preset alone; for another preset the selector
    // starts at 0.
    const auto current = preloaded.name == item.reference ? preloaded.tags[(size_t) slot] : (juce::uint8) 0;

    // The selector belongs to the editor and the library outlives it; the row may not.
    list.tagSelector->showSingle (current, [&library = library, slot, current] (juce::uint8 chosen)
    {
        if (chosen == current)
            return;

        // Read again at the time of the choice and not captured, so the other two slots keep their
        // present values. With tags 3, 5, 0 and 7 chosen for slot 1, the library gets 3, 7, 0.
        auto tags = library.getPreloadedPreset().tags;
        tags[(size_t) slot] = chosen;
        library.setTagsForPreset (library.getPreloadedPreset().name, tags);
    });
}

void QBPresetList::PresetItem::PresetComponent::showPreloadedPreset()
{
    const auto& preloaded = library.getPreloadedPreset();

    // The library holds one preloaded preset at a time, so a row for another one leaves its texts
    // as they are.
    if (preloaded.name != item.reference)
        return;

    for (size_t slot = 0; slot < tagButtons.size(); ++slot)
        tagButtons[slot]->setButtonText (QBChoiceLists::tagName (preloaded.tags[slot]));

    for (auto& button : groupButtons)
        button->repaint();
}

//==============================================================================
void QBPresetList::PresetItem::PresetComponent::beginRenaming()
{
    nameEditor->setText (item.displayName, false);
    nameEditor->setVisible (true);
    // Comes after setVisible() because a hidden component cannot take the keyboard focus. With the
    // focus here and the whole text selected, the first key typed replaces the old name.
    nameEditor->toFront (true);
    nameEditor->selectAll();
}

juce::String QBPresetList::PresetItem::PresetComponent::getRenamedReference() const
{
    // A blank name would name the file ".qvset": it renames nothing.
    const auto name = nameEditor->getText().trim();

    if (name.isEmpty())
        return {};

    // A user preset's reference is "U" and the name, so renaming "UOld" to "New" gives "UNew".
    if (! item.reference.startsWithChar ('I'))
        return "U" + name;

    // "IKeys/Lead" renamed to "Pad" becomes "IKeys/Pad": everything up to and including the first
    // slash is kept. Without a slash, "ILead" becomes "IPad".
    return (item.reference.containsChar ('/') ? item.reference.upToFirstOccurrenceOf ("/", true, false) : juce::String ("I")) + name;
}

void QBPresetList::PresetItem::PresetComponent::commitRename()
{
    // Hidden first, so that the loss of focus this causes finds the editor invisible and does not
    // commit again. The text can still be read afterwards.
    nameEditor->setVisible (false);
    const auto renamed = getRenamedReference();

    // A blank or unchanged name ends here without a call to the library. If the library refuses
    // the rename below, no rebuild is posted and the row keeps its old name.
    if (renamed.isEmpty() || renamed == item.reference)
        return;

    // The rebuild deletes this row and its editor, whose key handling this is.
    if (library.renamePreset (juce::String (item.reference), renamed))
        list.postRebuild (true);
}

void QBPresetList::PresetItem::PresetComponent::cancelRename()
{
    // Hiding comes first here too, or the focus handler would commit the text that is being given
    // up.
    nameEditor->setVisible (false);
    nameEditor->setText (item.reference.substring (1), false);
}

//==============================================================================
void QBPresetList::PresetItem::PresetComponent::paint (juce::Graphics& g)
{
    const auto listWidth = list.getWidth();
    // The closed height, not the current one: the name, its font and the corners keep their size
    // while the row slides open.
    const auto h = item.getClosedHeight();
    const auto scrollBar = list.getViewport()->getScrollBarThickness();

    if (item.alternate)
    {
        // The shading leaves a gap of 1.5% of the list's width on the left and the scroll bar's
        // width on the right. With list and row 400 wide and a bar of 8, it starts at 6 and is 386
        // wide. The clamps keep a very narrow row from giving a negative width.
        const auto x = (float) listWidth * rowInsetPercentOfList / 100.0f;
        g.setColour (QBUI::themeDarkColour);
        g.fillRoundedRectangle (x, 0.0f, juce::jmax (0.0f, juce::jmax (0.0f, (float) getWidth() - x) - (float) scrollBar),
                                (float) getHeight(), (float) h * rowCornerPercent / 100.0f);
    }

    // The name stops where the name editor does, before the selection dot and the buttons.
    const auto nameRight = juce::jmin (2 * h + juce::jmax (0, juce::jmax (0, listWidth - 2 * h) - 2 * h),
                                       editButton->getX() - nearest (0.2f * (float) h));
    g.setColour (item.loaded ? loadedNameColour : juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont ((float) h * nameTextPercent / 100.0f, textKerning));
    g.drawText (getShownName (item.displayName), 2 * h, 0, juce::jmax (0, nameRight - 2 * h), h,
                juce::Justification::centredLeft, true);

    if (item.isSelected())
    {
        const auto edit = editButton->getBounds().toFloat();
        // The dot touches the left edge of the edit button; on a button 40 pixels high it measures
        // 4.
        const auto diameter = edit.getHeight() * selectionDotPercentOfEdit / 100.0f;
        g.setColour (juce::Colours::white);
        g.fillEllipse (edit.getX() - diameter, edit.getCentreY() - diameter / 2.0f, diameter, diameter);
    }
}

void QBPresetList::PresetItem::PresetComponent::resized()
{
    const auto width = getWidth();
    const auto reference = (float) list.getReferenceHeight();
    // h is the closed row and u the part that opening adds, the same 8% and 40% that make up the
    // item's 48% open height. With a reference height of 500 they are 40 and 200. Both come from
    // the list and not from the row's current height, so the slide uncovers the lower controls
    // instead of squeezing them.
    const auto h = nearest (0.08f * reference);
    const auto u = nearest (0.40f * reference);
    const auto band = juce::jmin (getHeight(), h);
    const auto scrollBar = list.getViewport()->getScrollBarThickness();
    const auto t = nearest (0.2f * (float) h);

    // With a width of 400, a scroll bar of 8 and h at 40, 387 pixels are usable: 80 go to the play
    // button's side and 307 remain for the name and the other buttons.
    const auto usable = juce::jmax (0, width - scrollBar - truncated (0.014f * (float) width));
    const auto left = juce::jmin (usable, 2 * h);
    auto rest = usable - left;

    previewButton->setBounds (t, 0, juce::jmax (0, left - t), band);

    // Placed from the right edge inwards, so the list reads right to left. Continuing the numbers,
    // expand lands at 347, favourite at 307, delete at 267 and edit, 48 wide, at 219. When the
    // space runs short, the later entries shrink first.
    for (auto [button, buttonWidth] : { std::pair { expandButton.get(), h }, std::pair { favouriteButton.get(), h },
                                        std::pair { deleteButton.get(), h }, std::pair { editButton.get(), nearest (1.2f * (float) h) } })
    {
        const auto taken = juce::jmin (rest, buttonWidth);
        rest -= taken;
        button->setBounds (left + rest, 0, taken, band);
    }

    const auto editorInset = nearest (0.3f * (float) h);
    const auto previewRight = previewButton->getRight();
    // The editor covers the span in which paint() draws the name: from 80, 131 wide, ending t = 8
    // pixels before the edit button.
    nameEditor->setBounds (previewRight, editorInset, juce::jmax (0, left + juce::jmax (0, rest) - previewRight - t),
                           juce::jmax (0, band - 2 * editorInset));
    nameEditor->applyFontToAllText (QBFonts::getSemiBoldFont (0.27f * (float) h, textKerning));

    // The open part: the three tags, then the four groups.
    const auto open = juce::jmax (0, h + u);
    const auto margin = truncated (0.075f * (float) width);
    const auto tagWidth = truncated (0.271f * (float) width);
    const auto tagHeight = truncated (0.105f * (float) open);
    const auto tagBand = juce::jmin (juce::jmax (u, 0), h);
    const auto tagY = h + (tagBand - tagHeight) / 2;
    // The distance between the left edges of the first and the third tag. At a width of 400 the
    // margin is 30, a tag 108 and the spread 232, so the tags start at 30, 146 and 262 and the
    // last one ends at 370, the right margin.
    const auto spread = (width - 2 * margin) - tagWidth;

    for (int slot = 0; slot < (int) tagButtons.size(); ++slot)
        tagButtons[(size_t) slot]->setBounds (margin + spread * slot / 2, tagY, tagWidth, tagHeight);

    auto groupY = h + tagBand + truncated (0.01f * (float) open);
    // With h at 40 and u at 200 the groups start at 82 and get 158 - 7 = 151 pixels. A quarter of
    // that, cut to 37, goes to each of the four, which leaves 3 pixels over at the bottom.
    const auto groupsHeight = juce::jmax (0, h + juce::jmax (u, 0) - groupY) - truncated (0.03f * (float) open);
    auto remaining = groupsHeight;

    for (auto& button : groupButtons)
    {
        const auto buttonHeight = juce::jmin (remaining, truncated (0.25f * (float) juce::jmax (0, groupsHeight)));
        button->setBounds (margin, groupY, juce::jmax (0, width - 2 * margin), buttonHeight);
        groupY += buttonHeight;
        remaining -= buttonHeight;
    }
}

//==============================================================================
void QBPresetList::PresetItem::PresetComponent::loadedPresetChanged (juce::String reference)
{
    // The comparison serves both sides of a change: the row that was loaded turns white again and
    // the new one takes the loaded colour.
    item.loaded = reference == item.reference;
    repaint();
}

void QBPresetList::PresetItem::PresetComponent::preloadedPresetChanged (juce::String reference)
{
    if (reference == item.reference)
        showPreloadedPreset();
}

//==============================================================================
void QBPresetList::PresetItem::PresetComponent::selectOnPress (const juce::MouseEvent& e)
{
    // A press on a selected row keeps the selection as it is, so that several presets can be
    // dragged together. If no drag follows, mouseUp() narrows it to this row.
    if (item.isSelected())
        return;

    const auto extend = e.mods.isShiftDown();
    const auto add = e.mods.isCtrlDown() || e.mods.isCommandDown();

    if (extend && list.getNumSelectedItems() > 0)
    {
        // The range runs from the first selected row to this one, in either direction: with row 3
        // selected, Shift and a press on row 7 selects rows 3 to 7.
        const auto first = list.getSelectedItem (0)->getRowNumberInTree();
        const auto mine = item.getRowNumberInTree();

        for (int row = juce::jmin (first, mine); row <= juce::jmax (first, mine); ++row)
            if (auto* other = list.getItemOnRow (row))
                other->setSelected (true, false);
    }

    // Without a modifier this replaces the selection. With one it adds, which also covers Shift
    // pressed while nothing is selected.
    item.setSelected (true, ! (extend || add));
}

int QBPresetList::PresetItem::PresetComponent::getDragDistance() const
{
    return list.getWidth() * dragDistancePercentOfList / 100;
}

void QBPresetList::PresetItem::PresetComponent::mouseDown (const juce::MouseEvent& e)
{
    // Further fingers are ignored, and so is a press while a preset drag is still under way.
    if (e.source.getIndex() != 0 || list.dragging)
        return;

    selectOnPress (e);

    // A moving touch scrolls the list, so the scroller follows it from the start, until the
    // release or until timerCallback() turns the press into a drag.
    if (e.source.isTouch())
        list.getDragScroller().beginTracking();

    // Kept in screen coordinates, since the row itself may move under the pointer while the list
    // scrolls.
    pressScreenPosition = e.source.getScreenPosition();
    startTimer (holdToDragMs);
}

void QBPresetList::PresetItem::PresetComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Touches are left out: their movement scrolls, and they start a drag by being held.
    if (e.source.getIndex() != 0 || list.dragging || e.source.isTouch())
        return;

    if (e.getDistanceFromDragStart() > getDragDistance())
        startPresetDrag();
}

void QBPresetList::PresetItem::PresetComponent::timerCallback()
{
    // The timer repeats by nature; stopped here, it fires once per press.
    stopTimer();
    const auto* pointer = juce::Desktop::getInstance().getMouseSource (0);

    // Held still for a while: a touch drags the presets instead of scrolling.
    if (pointer != nullptr && pointer->getCurrentModifiers().isAnyMouseButtonDown() && ! list.dragging
        && pointer->getScreenPosition().getDistanceFrom (pressScreenPosition) < (float) getDragDistance())
    {
        // Scrolling has to end before the drag starts, or the same finger would move the list as
        // well.
        list.getDragScroller().endTracking();
        startPresetDrag();
    }
}

void QBPresetList::PresetItem::PresetComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.source.getIndex() != 0)
        return;

    // A press shorter than the hold time must not start a drag after it has been released.
    stopTimer();

    if (list.dragging)
    {
        // Returning afterwards skips the narrowing below, so the presets just dragged stay
        // selected.
        finishPresetDrag (e.getScreenPosition());
        return;
    }

    if (list.getNumSelectedItems() > 1 && ! e.mods.isShiftDown() && ! (e.mods.isCtrlDown() || e.mods.isCommandDown()))
        selectOnly();
}

void QBPresetList::PresetItem::PresetComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.source.getIndex() == 0)
        library.loadPreset (juce::String (item.reference));
}

//==============================================================================
juce::Image QBPresetList::PresetItem::PresetComponent::createPresetDragImage() const
{
    const auto lineHeight = item.getClosedHeight();
    // One line of the closed row height per selected preset. With a list 400 wide and lines of 40,
    // the image is 400 - 48 - 80 = 272 wide, and three presets make it 120 high.
    const auto references = list.getSelectedReferences();
    const auto textX = nearest (1.2f * (float) lineHeight);
    const auto width = juce::jmax (0, juce::jmax (0, list.getWidth() - textX) - nearest (2.0f * (float) lineHeight));
    const auto height = references.size() * lineHeight;

    // With nothing selected, or on a list too narrow, the result is a null image, which
    // startPresetDrag() takes as a reason not to drag.
    if (width == 0 || height == 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (dragImageColour);
    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (0.27f * (float) lineHeight, textKerning));

    for (int line = 0; line < references.size(); ++line)
    {
        const auto& reference = references[line];
        const auto text = reference.length() > longestDraggedReference ? reference.substring (1, longestDraggedReference - 1) + ".."
                                                                       : reference.substring (1);
        g.drawText (text, textX, line * lineHeight, width, juce::jmin (lineHeight, height - line * lineHeight),
                    juce::Justification::centredLeft, true);
    }

    return image;
}

void QBPresetList::PresetItem::PresetComponent::startPresetDrag()
{
    // A drag started by movement can come before the hold time is up; the timer would then fire in
    // the middle of it.
    stopTimer();
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    const auto image = createPresetDragImage();

    // Leaving here keeps the dragging flag unset, so the release is handled as an ordinary click.
    if (container == nullptr || image.isNull())
        return;

    // Places the image's top left corner on the row's: gripped at (120, 15), the image hangs at
    // (-120, -15) from the pointer.
    const auto offset = -getMouseXYRelative();
    container->startDragging (list.createPresetDragDescription(), this, juce::ScaledImage (image, 1.0), false, &offset);
    list.dragging = true;
}

bool QBPresetList::PresetItem::PresetComponent::dropsOutsideList (juce::Point<int> screenPosition) const
{
    // A negative index means that no pack is selected, so there is nothing to take the presets out
    // of.
    if (list.getScreenBounds().contains (screenPosition) || library.getSelectedPackIndex() < 0)
        return false;

    // A pack thumbnail takes the drop itself.
    for (auto* under = juce::Desktop::getInstance().findComponentAt (screenPosition); under != nullptr;
         under = under->getParentComponent())
        if (under->getName() == packThumbnailName)
            return false;

    // Reached also when no component lies under the point: the search then gives null and the loop
    // does not run.
    return true;
}

void QBPresetList::PresetItem::PresetComponent::finishPresetDrag (juce::Point<int> screenPosition)
{
    // Cleared before the drop is judged, whatever its outcome; while it is set, the rows ignore
    // new presses.
    list.dragging = false;

    if (dropsOutsideList (screenPosition))
        list.takeOutOfSelectedPack (list.getSelectedReferences());
}
