/*
 * Turns clicks, typed names and dropped files into calls on the group manager, whose listener
 * slots then open or close the name box through setNameEditable. The ways of saving end in
 * saveUnder, or in the manager's confirmSaveGroupAs when a save-as has no name. saveUnder ends the
 * pending save-as and the renaming after a successful write, so a failed one can be tried again
 * under another name. The manager's names carry a leading "G", which is added on the way out and
 * cut off for display. The pending save-as flag lives in the manager and steers save, saveAs and
 * cancel alike.
 */
#include "editor/sounds/QBSoundEditorTopComponent.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBRandomPhrase.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFileNameFilter.h"
#include "editor/library/QBGroupsPanel.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "library/QBLibraryManager.h"

namespace
{
constexpr float fontKerning = 0.1f;

// Proportions of the bar (W wide, H high), in per cent.
constexpr float nameBackgroundWidthPercentOfWidth = 38.58f;
// Taken off the right of the name box, but measured against the bar's width: in a bar 1000 wide
// the background is 385 wide and the name box 355, both with the same left edge.
constexpr float nameWidthLossPercentOfWidth = 3.0f;
constexpr float nameTopPercent = 36.79f, nameHeightPercent = 28.84f;
constexpr float nameTextPercentOfBox = 37.9f, nameIndentPercentOfBoxWidth = 4.112f;
constexpr float nameCornerPercent = 4.79f;
// Measured against the width, while the name and hover corners are measured against the height.
constexpr float barCornerPercentOfWidth = 0.439252f;
constexpr float hoverCornerPercent = 5.0f;

// Text buttons, as fractions of the bar.
constexpr float textButtonTop = 0.389f, textButtonWidth = 0.0688f, textButtonHeight = 0.2464f;
constexpr float saveX = 0.08f, saveAsX = 0.161f, cancelX = 0.79f, closeX = 0.8698f;

// Picture buttons: squares of the name box's height, at these fractions of the width.
constexpr float editX = 0.659f, menuX = 0.688f, undoX = 0.715f, redoX = 0.737f;
constexpr int editInsetPercent = 30, toolInsetPercent = 32;

constexpr float dimmedAlpha = 0.5f;

const juce::Colour nameFill { 0xff1c1d24 };
// The alpha 0x33 is a fifth, so the bar stays visible under the tint.
const juce::Colour hoverFill { 0x33484ff3 };
const juce::Colour buttonFill { 0xff1c1d24 };
const juce::Colour buttonPressedFill { 0xff195549 };
const juce::Colour buttonPressedText { 0xff4df69b };
constexpr juce::uint8 placeholderAlpha = 0x80;

const juce::String placeholder { "CREATE OR LOAD A NEW GROUP..." };
const juce::String nameBoxName { "groupTextEditor" };

int percentOf (int value, float percent) noexcept      { return (int) ((float) value * percent / 100.0f); }

void styleTextButton (QBTextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.marginXPercent = button.marginYPercent = 0.0f;
    button.cornerPercent = 50.0f;
    button.fillColour = buttonFill;
    button.fillPressedColour = button.fillOnColour = buttonPressedFill;
    button.textOnColour = buttonPressedText;
}

void stylePictureButton (QBDrawableButton& button, const char* normal, const char* down, int insetPercent)
{
    button.drawBackground = false;
    button.imageInsetPercent = insetPercent;
    button.setImages (QBImages::getDrawable (normal), nullptr, QBImages::getDrawable (down));
}

// Both the name and the component ID are set, so code that knows the panel's area by either one
// also accepts this component.
void markAsGroupArea (juce::Component& component)
{
    component.setName (QBGroupsPanel::areaID);
    component.setComponentID (QBGroupsPanel::areaID);
}
} // namespace

//==============================================================================
juce::String QBSoundEditorTopComponent::groupNameFromText (const juce::String& text)
{
    // Filtering comes before the cut, so rejected characters do not use up the length: 5 rejected
    // and 100 accepted ones still give a name of 100.
    const auto name = QBFileNameFilter (QBFileNameFilter::nameCharacters).filter (text).substring (0, maxNameLength);
    // In a path these two stand for the folder itself and its parent, so they count as no name.
    return name == "." || name == ".." ? juce::String() : name;
}

bool QBSoundEditorTopComponent::isGroupFile (const juce::String& path)
{
    return path.endsWith (QBIds::groupExtension) || path.endsWith (QBIds::groupArchiveExtension);
}

//==============================================================================
QBSoundEditorTopComponent::QBSoundEditorTopComponent (QBManager& owner)
    : manager (owner), groups (owner.getLibraryManager().getGroupManager())
{
    styleTextButton (closeButton, "CLOSE");
    styleTextButton (saveButton, "SAVE");
    styleTextButton (saveAsButton, "SAVE AS...");
    styleTextButton (cancelButton, "CANCEL");

    for (auto* button : { &closeButton, &saveButton, &saveAsButton, &cancelButton })
        addAndMakeVisible (*button);

    nameBox.setName (nameBoxName);
    nameBox.setComponentID (nameBoxName);
    nameBox.setJustification (juce::Justification::centredLeft);

    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
        nameBox.setColour (id, juce::Colours::transparentBlack);

    nameBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameBox.setColour (juce::TextEditor::highlightColourId, QBUI::themeTextColour);
    nameBox.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameBox.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    nameBox.setTextToShowWhenEmpty (placeholder, QBUI::themeTextColour.withAlpha (placeholderAlpha));
    // The box takes ownership of the filter. It is applied to typed and pasted text, not to text
    // put in with setText.
    nameBox.setInputFilter (new QBFileNameFilter (QBFileNameFilter::nameCharacters), true);
    // Return and Escape take the buttons' path. triggerClick queues the click, so saving or
    // cancelling starts after the key handler has returned.
    nameBox.onReturnKey = [this] { saveButton.triggerClick(); };
    nameBox.onEscapeKey = [this] { cancelButton.triggerClick(); };
    addAndMakeVisible (nameBox);

    stylePictureButton (diceButton, "dice_off", "dice_on", editInsetPercent);
    // A click on the dice must leave the caret in the name box, so the button takes no focus by
    // key or by mouse.
    diceButton.setWantsKeyboardFocus (false);
    diceButton.setMouseClickGrabsKeyboardFocus (false);
    addChildComponent (diceButton);

    stylePictureButton (editButton, "edit_inactive", "edit_active", editInsetPercent);
    stylePictureButton (undoButton, "undo_off", "undo_on", toolInsetPercent);
    stylePictureButton (redoButton, "redo_off", "redo_on", toolInsetPercent);

    for (auto* button : { &editButton, &undoButton, &redoButton })
        addAndMakeVisible (*button);

    menuButton.drawBackground = false;
    menuButton.imageInsetPercent = toolInsetPercent;
    // The second picture goes in the fifth place, not the third as for the other buttons, because
    // this button keeps a toggle state instead of just showing a press.
    menuButton.setImages (QBImages::getDrawable ("menu_off"), nullptr, nullptr, nullptr, QBImages::getDrawable ("menu_on"));
    menuButton.setClickingTogglesState (true);
    markAsGroupArea (menuButton);
    addAndMakeVisible (menuButton);

    // An invisible button over the read-only name: a click on the shown group opens the list.
    nameArea.drawBackground = false;
    markAsGroupArea (nameArea);
    // The area has the same bounds as the name box and must stay in front of it to get the click.
    nameArea.setAlwaysOnTop (true);
    addAndMakeVisible (nameArea);

    saveButton.onClick = [this] { save(); };
    saveAsButton.onClick = [this] { saveAs(); };
    cancelButton.onClick = [this] { cancel(); };
    closeButton.onClick = [this] { close(); };
    diceButton.onClick = [this] { rollName(); };
    // Only the manager's state is flipped here; the box opens when the manager calls
    // editGroupNameActiveChanged.
    editButton.onClick = [this] { groups.setEditGroupNameActive (! groups.isEditGroupNameActive()); };
    undoButton.onClick = [this] { manager.getActionManager().undo(); };
    redoButton.onClick = [this] { manager.getActionManager().redo(); };
    // The toggle has already flipped when onClick runs, so the state read here is the one the user
    // wants.
    menuButton.onClick = [this] { groups.setShowGroupPopupForSoundEditor (menuButton.getToggleState()); };
    nameArea.onClick = [this]
    {
        // The notification runs menuButton.onClick, so the panel opens by the same path as from
        // the menu button. With the toggle already on, the click does nothing.
        if (! menuButton.getToggleState())
            menuButton.setToggleState (true, juce::sendNotification);
    };

    // Brings the caret, buttons and name area into the read-only look before the first slot call
    // can arrive.
    setNameEditable (false);
    groups.addListener (this);
}

QBSoundEditorTopComponent::~QBSoundEditorTopComponent()
{
    // Without this the manager would go on calling a destroyed bar.
    groups.removeListener (this);
}

juce::uint8 QBSoundEditorTopComponent::getLayer() const
{
    // A layer number outside the range is clamped, so -1 gives layer 0 and the result can be used
    // as an index.
    return (juce::uint8) juce::jlimit (0, QBGroupManager::numLayers - 1, manager.getSoundEditorLayer());
}

//==============================================================================
// The group manager's slots.

void QBSoundEditorTopComponent::currentGroupChanged (juce::String reference)
{
    // The slot hears of every layer's group; the bar shows only its own layer's.
    if (reference != groups.getGroupName (getLayer()))
        return;

    // Ends any typing first, so the new name lands in a read-only box and replaces whatever was
    // half typed.
    createGroupActiveChanged (false);
    // Cuts off the leading "G": "GPad" shows as "Pad". An empty reference gives an empty text,
    // which leaves room for the placeholder.
    nameBox.setText (reference.substring (1), true);
}

void QBSoundEditorTopComponent::createGroupActiveChanged (bool on)
{
    setNameEditable (on);

    if (on)
    {
        nameBox.clear();

        // JUCE asserts when a component that is not on screen asks for the focus, and this slot
        // can be called while the page is hidden.
        if (nameBox.isShowing())
            nameBox.grabKeyboardFocus();
    }
    else
    {
        // Only the selection goes. The text stays as it is; putting the group's name back is the
        // work of currentGroupChanged.
        nameBox.setHighlightedRegion ({});
    }
}

void QBSoundEditorTopComponent::editGroupNameActiveChanged (bool on)
{
    setNameEditable (on);

    if (on)
    {
        // With the whole name selected, the first typed character replaces it.
        nameBox.setHighlightedRegion ({ 0, nameBox.getTotalNumChars() });

        if (nameBox.isShowing())
            nameBox.grabKeyboardFocus();
    }
    else
    {
        nameBox.setHighlightedRegion ({});
    }
}

void QBSoundEditorTopComponent::showGroupPopupForSoundEditorChanged (bool show)
{
    // Sent without notification, as menuButton.onClick would hand the state straight back to the
    // manager that has just announced it. updateNameArea reads this toggle, so it has to follow.
    menuButton.setToggleState (show, juce::dontSendNotification);
    updateNameArea();
}

void QBSoundEditorTopComponent::setNameEditable (bool editable)
{
    nameEditable = editable;

    nameBox.setReadOnly (! editable);
    nameBox.setCaretVisible (editable);
    // While read-only the box ignores the mouse too, so its text cannot be selected.
    nameBox.setInterceptsMouseClicks (editable, editable);

    // The two buttons share one place in resized, so exactly one of them may be visible.
    editButton.setVisible (! editable);
    diceButton.setVisible (editable);

    // CANCEL stays enabled; the fade and the ignored mouse alone mark it as unavailable.
    cancelButton.setAlpha (editable ? 1.0f : dimmedAlpha);
    cancelButton.setInterceptsMouseClicks (editable, editable);

    updateNameArea();
}

void QBSoundEditorTopComponent::updateNameArea()
{
    // In front of an open box the area would take the clicks meant for the text, so it shows only
    // while the name is read-only and the menu toggle is off.
    nameArea.setVisible (! nameEditable && ! menuButton.getToggleState());
}

//==============================================================================
// The buttons.

void QBSoundEditorTopComponent::save()
{
    const auto name = groupNameFromText (nameBox.getText());

    // The order of the tests matters. A listed name leads to the overwrite question in every mode,
    // even when it is the group's own unchanged name. A pending save-as comes next, so that its
    // empty name reaches confirmSaveGroupAs. What remains is renaming to nothing, a free name,
    // which is saved at once, and an empty box, which opens for a new name.
    if (name.isNotEmpty() && groups.isGroupListed ("G" + name))
        saveAskingBeforeOverwrite (name);
    else if (groups.saveAsPending)
        confirmSaveAs (name);
    else if (name.isEmpty() && groups.isEditGroupNameActive() && ! groups.isCreateGroupActive())
    {
        // Renaming to nothing: the name comes back.
        currentGroupChanged (groups.getGroupName (getLayer()));
        // The call above has reset only the bar; the renaming state belongs to the manager and
        // ends here.
        groups.setEditGroupNameActive (false);
    }
    else if (name.isNotEmpty())
        saveUnder (name);
    else
        createGroupActiveChanged (true);
}

void QBSoundEditorTopComponent::saveAs()
{
    // A save-as takes two steps: the first press marks it as pending and opens the box, and a
    // second press, or SAVE, stores the layer under what the box then holds.
    if (! groups.saveAsPending)
    {
        groups.saveAsPending = true;
        groups.setEditGroupNameActive (true);
        return;
    }

    confirmSaveAs (groupNameFromText (nameBox.getText()));
}

void QBSoundEditorTopComponent::confirmSaveAs (const juce::String& name)
{
    // Without a name the group manager asks for one; with one, the save is the bar's, so that a
    // group of that name is never replaced unasked and a failed save leaves the box open.
    if (name.isEmpty())
        groups.confirmSaveGroupAs (name);
    else
        saveAskingBeforeOverwrite (name);
}

void QBSoundEditorTopComponent::saveAskingBeforeOverwrite (const juce::String& name)
{
    // save may have looked this up already, but saveAs arrives here through confirmSaveAs without
    // having done so.
    if (! groups.isGroupListed ("G" + name))
    {
        saveUnder (name);
        return;
    }

    // The answer may come when the bar is gone, hence the safe pointer. The name is copied, so a
    // yes applies to the group named in the question even if the box has changed since. Any other
    // answer leaves the box and the pending save-as as they are.
    manager.getPopupController().addPopupMessage (QBPopupType::confirmOverwriteGroup, name,
        [safeThis = juce::Component::SafePointer<QBSoundEditorTopComponent> (this), name] (int result)
        {
            if (safeThis != nullptr && result == QBPopupController::resultYes)
                safeThis->saveUnder (name);
        });
}

void QBSoundEditorTopComponent::saveUnder (const juce::String& name)
{
    // A failed write changes nothing: the box stays as it is, open for another name.
    if (! groups.saveGroupWithName ("G" + name, getLayer()))
    {
        manager.getPopupController().addPopupMessage (QBPopupType::groupSaveFailed, name);
        return;
    }

    // Cleared before the renaming ends, so whatever setEditGroupNameActive runs no longer finds a
    // save-as pending.
    groups.saveAsPending = false;
    groups.setEditGroupNameActive (false);
}

void QBSoundEditorTopComponent::cancel()
{
    // The flag is down when cancelEditGroupName starts and is put down again after it, so the
    // cancel ends with no save-as pending whatever that call does.
    groups.saveAsPending = false;
    groups.cancelEditGroupName();
    groups.saveAsPending = false;
    groups.setEditGroupNameActive (false);
}

void QBSoundEditorTopComponent::close()
{
    manager.setSoundEditorVisible (false);
    // The preview setting lives in the layer's engine, not in the page, so it is switched off
    // along with it.
    manager.getLayer (getLayer()).getSamplerEngine().setPreviewSelectedSound (false);
    manager.closeSoundEditor();
}

// A rolled name is only a proposal: nothing is stored until it is saved, and the next roll
// replaces it.
void QBSoundEditorTopComponent::rollName()
{
    // The phrase arrives past the box's filter, so it is made a usable name here.
    nameBox.setText (groupNameFromText (getRandomPhrase()), false);
}

//==============================================================================
// Group files dropped from outside.

bool QBSoundEditorTopComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first file counts.
    return ! files.isEmpty() && isGroupFile (files[0]);
}

// JUCE sends these only to a target that has accepted the drag, so the tint appears just for files
// the bar takes.
void QBSoundEditorTopComponent::fileDragEnter (const juce::StringArray&, int, int)   { setFileHover (true); }
void QBSoundEditorTopComponent::fileDragExit (const juce::StringArray&)              { setFileHover (false); }

void QBSoundEditorTopComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // A juce::File has to be built from an absolute path, so a relative one is passed over without
    // a message.
    if (! files.isEmpty() && isGroupFile (files[0]) && juce::File::isAbsolutePath (files[0]))
    {
        const juce::File file (files[0]);
        // Only the last extension is cut: "Pad.v2.qvgrp" gives "Pad.v2".
        const auto name = file.getFileNameWithoutExtension();

        // The file's name becomes the group's: a name no name field would let through is refused.
        if (groupNameFromText (name) != name)
        {
            // A name of more than 100 characters ends here too, because the cut makes it differ
            // from the original.
            manager.getPopupController().addPopupMessage (QBPopupType::groupImportFailed, name);
        }
        else
        {
            // A saved group of that name is loaded as it is (under the list's own spelling).
            const auto list = groups.getGroupList();

            if (const auto saved = list.find ("G" + name); saved != list.end())
                groups.loadGroupWithName (*saved, getLayer());
            else
                groups.importGroupFile (file, getLayer());
        }
    }

    // JUCE sends no fileDragExit after a drop, so the tint is removed here whichever branch ran.
    setFileHover (false);
}

void QBSoundEditorTopComponent::setFileHover (bool hovering)
{
    fileHover = hovering;
    repaint();
}

//==============================================================================
juce::Rectangle<int> QBSoundEditorTopComponent::getNameBackgroundBounds() const
{
    // Products are cut to whole pixels: a bar of 1000 by 100 gives x 307, y 36, width 385 and
    // height 28.
    const auto width = percentOf (getWidth(), nameBackgroundWidthPercentOfWidth);
    return { (getWidth() - width) / 2, percentOf (getHeight(), nameTopPercent), width, percentOf (getHeight(), nameHeightPercent) };
}

void QBSoundEditorTopComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // Fills the whole area first, because the rounded bar leaves its two top corners uncovered.
    g.fillAll (QBUI::themeDeepColour);

    // Rounded at the top only, where the bar meets the page's edge.
    const auto corner = w * barCornerPercentOfWidth / 100.0f;
    juce::Path bar;
    bar.addRoundedRectangle (0.0f, 0.0f, w, h, juce::jmin (corner, w / 2.0f), juce::jmin (corner, h / 2.0f), true, true, false, false);
    g.setColour (QBUI::themeDarkColour);
    g.fillPath (bar);

    g.setColour (nameFill);
    g.fillRoundedRectangle (getNameBackgroundBounds().toFloat(), h * nameCornerPercent / 100.0f);

    if (fileHover)
    {
        g.setColour (hoverFill);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), h * hoverCornerPercent / 100.0f);
    }
}

void QBSoundEditorTopComponent::resized()
{
    const auto w = getWidth();
    const auto background = getNameBackgroundBounds();
    const auto nameBounds = background.withWidth (juce::jmax (0, background.getWidth() - percentOf (w, nameWidthLossPercentOfWidth)));

    nameBox.setBounds (nameBounds);
    nameArea.setBounds (nameBounds);
    // Changes the text already in the box as well as later input; setFont would reach only the
    // latter. A box 28 high gets a font of about 10.6.
    nameBox.applyFontToAllText (QBFonts::getRegularFont ((float) nameBounds.getHeight() * nameTextPercentOfBox / 100.0f, fontKerning));

    const auto leftIndent = percentOf (nameBounds.getWidth(), nameIndentPercentOfBoxWidth);

    // The indent follows the box's width, 14 for a box 355 wide, so the text is laid out again
    // only when that value has changed.
    if (nameBox.getLeftIndent() != leftIndent || nameBox.getTopIndent() != 0)
    {
        nameBox.setIndents (leftIndent, 0);
        nameBox.resized();
        nameBox.repaint();
    }

    const std::pair<QBTextButton*, float> textButtons[] { { &saveButton, saveX }, { &saveAsButton, saveAsX },
                                                          { &cancelButton, cancelX }, { &closeButton, closeX } };

    for (const auto& [button, x] : textButtons)
        button->setBoundsRelative (x, textButtonTop, textButtonWidth, textButtonHeight);

    const auto side = juce::jmax (0, nameBounds.getHeight());
    // The edit and dice buttons get the same x, as only one of them shows at a time.
    const std::pair<juce::Component*, float> pictureButtons[] { { &editButton, editX }, { &diceButton, editX }, { &menuButton, menuX },
                                                                { &undoButton, undoX }, { &redoButton, redoX } };

    for (const auto& [button, x] : pictureButtons)
        button->setBounds ((int) ((float) w * x), nameBounds.getY(), side, side);
}
