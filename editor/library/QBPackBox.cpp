/*
 * Edits a pack through a working copy held by the library, and shows the selected pack's texts
 * while no edit is open. setEditing() creates the copy and fills the controls from it. Colours,
 * opacity and cover go into the copy as they change, whereas name, author and description are
 * written in save(). Both save() and cancel() end in setEditing (false, false), which releases the
 * copy. Vertical measures come from referenceHeight rather than the component's own height, so the
 * layout stays the same whether the box is collapsed or open.
 */
#include "editor/library/QBPackBox.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBRandomPhrase.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFileNameFilter.h"
#include "library/QBLibraryManager.h"

namespace
{
constexpr float fontKerning = 0.1f;

const juce::Colour formFill { 0xff434153 };
const juce::Colour saveFill { 0xff195549 };
const juce::Colour saveText { 0xff00ffae };

const juce::String coverPatterns { "*.jpg;*.jpeg;*.gif;*.png" };

/** int (value * p / 100), as every proportion of the form is taken. */
int percentOf (int value, float p) noexcept     { return (int) ((float) value * p / 100.0f); }
} // namespace

const juce::String QBPackBox::namePlaceholder { "Enter pack name before saving" };

void QBPackBox::TextEditorLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) width * 1.5f / 100.0f);
}

//==============================================================================
QBPackBox::QBPackBox (QBManager& owner)
    : manager (owner), library (owner.getLibraryManager()),
      coverFolder (juce::File::getSpecialLocation (juce::File::userPicturesDirectory))
{
    setOpaque (true);

    styleFormButton (editButton, "EDIT");
    editButton.onClick = [this] { setEditing (true, false); };
    // Added hidden, because the button belongs on screen just while a pack is selected and no edit
    // is open; setEditing() applies the same rule later.
    addChildComponent (editButton);
    editButton.setVisible (isPackSelected());

    // The second argument hands the filter to the editor, which deletes it.
    nameEditor.setInputFilter (new QBFileNameFilter (QBFileNameFilter::nameCharacters), true);
    // A pack without a name cannot be saved. Text set without a notification does not come through
    // here, so showCachedPack() updates the button itself.
    nameEditor.onTextChange = [this] { saveButton.setEnabled (nameEditor.getText().isNotEmpty()); };

    diceButton.setImages (QBImages::getDrawable ("dice_off"), nullptr, QBImages::getDrawable ("dice_on"));
    diceButton.drawBackground = false;
    diceButton.imageInsetPercent = 29;
    diceButton.setWantsKeyboardFocus (false);
    diceButton.onClick = [this]
    {
        nameEditor.grabKeyboardFocus();
        // The text is set with a notification, so onTextChange runs and the Save button is enabled
        // for a rolled name too.
        nameEditor.setText (getRandomPhrase(), true);
    };

    authorEditor.setInputRestrictions (maxAuthorLength);
    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setInputRestrictions (maxDescriptionLength);

    // The editors start hidden; setEditing() shows them together with the dice.
    for (auto* editor : { &nameEditor, &authorEditor, &descriptionEditor })
    {
        editor->setLookAndFeel (&textEditorLookAndFeel);
        editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        addChildComponent (*editor);
    }

    addChildComponent (diceButton);

    styleCoverButton (coverButton, "Search...");
    coverButton.onClick = [this] { chooseCover(); };
    addAndMakeVisible (coverButton);

    styleCoverButton (removeCoverButton, "Remove");
    // Takes the same path into the library as chooseCover(), with an empty file in place of the
    // picture.
    removeCoverButton.onClick = [this] { library.setCachedPackCoverImage ({}, {}); };
    addAndMakeVisible (removeCoverButton);

    setUpColourRows();
    setUpOpacitySlider();

    styleFormButton (cancelButton, "CANCEL");
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);

    styleFormButton (saveButton, "SAVE");
    // These colours have to follow styleFormButton(), which sets the fill, pressed fill and text
    // colours and would overwrite them.
    saveButton.fillColour = saveFill;
    saveButton.fillPressedColour = formFill;
    saveButton.fillDisabledColour = QBUI::themeDarkColour;
    saveButton.textColour = saveText;
    saveButton.textOnColour = juce::Colours::white;
    saveButton.textDisabledColour = QBUI::themeTextColour;
    saveButton.onClick = [this] { save(); };
    addAndMakeVisible (saveButton);
}

QBPackBox::~QBPackBox()
{
    // Covers a box destroyed in the middle of an edit: the copy is released with the same
    // arguments setEditing() uses when an edit ends.
    library.releaseCachedPack (newPack, -1);

    // The look-and-feel objects are members of this box, and JUCE requires that no component still
    // refers to one when it is destroyed.
    for (auto* editor : { &nameEditor, &authorEditor, &descriptionEditor })
        editor->setLookAndFeel (nullptr);

    opacitySlider.setLookAndFeel (nullptr);
}

void QBPackBox::styleFormButton (QBTextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setClickingTogglesState (false);
    button.marginXPercent = 0.0f;
    button.marginYPercent = 10.0f;
    button.cornerPercent = 45.0f;
    button.textHeightPercent = 25.0f;
    button.fillColour = formFill;
    button.fillPressedColour = saveFill;
    button.textColour = juce::Colours::white;
}

void QBPackBox::styleCoverButton (QBTextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setClickingTogglesState (false);
    button.marginXPercent = button.marginYPercent = 0.0f;
    button.cornerPercent = 24.0f;
    button.textHeightPercent = 40.99f;
    button.fillColour = formFill;
    button.textColour = juce::Colours::white;
}

// Builds the seven colour rows. The index given to a row also decides which field of the working
// copy its callback writes: 0 to 3 are the layers, 4 the panel's top, 5 its bottom and 6 the
// button.
void QBPackBox::setUpColourRows()
{
    const auto makeRow = [this] (juce::uint8 index, const juce::String& title)
    {
        auto row = std::make_unique<QBColourSelectorComponent> (manager, index, title);
        row->onColourChange = [this, index] (juce::Colour colour)
        {
            // The copy is fetched anew on every change rather than captured, since it comes and
            // goes with each edit. With no copy the change is ignored.
            auto* pack = library.getCachedPack();

            if (pack == nullptr)
                return;

            const auto argb = colour.getARGB();

            switch (index)
            {
                case 4:  pack->gradientTop = argb; break;
                case 5:  pack->gradientBottom = argb; break;
                case 6:  pack->buttonBackground = argb; break;
                // Just the indices 0 to 3 get here, as the rows are made with 0 to 6 and the other
                // three have their own cases.
                default: pack->layerColours[index] = argb; break;
            }

            library.cachedPackUpdated();
        };

        addAndMakeVisible (*row);
        return row;
    };

    for (juce::uint8 i = 0; i < layerColourRows.size(); ++i)
        layerColourRows[i] = makeRow (i, "Layer " + juce::String (i + 1) + " Colour");

    panelTopRow = makeRow (4, "Panel Top");
    panelBottomRow = makeRow (5, "Panel Bottom");
    buttonColourRow = makeRow (6, "Button Colour");
}

void QBPackBox::setUpOpacitySlider()
{
    sliderLookAndFeel.boxColour = QBUI::themeDarkColour;
    sliderLookAndFeel.labelFontHeightPercent = 45.0f;

    // The value shows through the look's own drawing; the text box is there for typing.
    opacitySlider.setSliderStyle (juce::Slider::LinearBarVertical);
    // A press leaves the value alone; dragging moves it from where it stands instead of jumping to
    // the mouse.
    opacitySlider.setSliderSnapsToMousePosition (false);
    opacitySlider.setRange (0.0, 100.0, 1.0);
    opacitySlider.setTextValueSuffix ("%");
    opacitySlider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    opacitySlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    opacitySlider.setLookAndFeel (&sliderLookAndFeel);
    opacitySlider.onValueChange = [this]
    {
        if (auto* pack = library.getCachedPack())
        {
            // The slider counts in whole percent and the pack in fractions: 45 is stored as 0.45,
            // and showCachedPack() multiplies by 100 on the way back.
            pack->panelAlpha = (float) (opacitySlider.getValue() / 100.0);
            library.cachedPackUpdated();
        }
    };

    addAndMakeVisible (opacitySlider);
}

// The order matches the indices given in setUpColourRows(), so position 4 is the panel's top and
// position 6 the button colour.
std::array<QBColourSelectorComponent*, 7> QBPackBox::getColourRows() const
{
    return { layerColourRows[0].get(), layerColourRows[1].get(), layerColourRows[2].get(), layerColourRows[3].get(),
             panelTopRow.get(), panelBottomRow.get(), buttonColourRow.get() };
}

bool QBPackBox::isPackSelected() const
{
    // Both -1 and an index past the end of the list count as no selection. paintOverChildren()
    // relies on this before it indexes the packs.
    return juce::isPositiveAndBelow ((int) library.getSelectedPackIndex(), (int) library.getPacks().size());
}

// For example, 402 gives 100.5 and so 100, while 406 gives 101.5 and so 102.
int QBPackBox::getDisplayHeight (int reference)
{
    // A quarter, rounded to the nearest whole pixel, halves to even.
    return (int) std::nearbyint ((double) reference * 0.25);
}

//==============================================================================
void QBPackBox::setEditing (bool shouldEdit, bool makeNewPack)
{
    // Done before the early return, so that a call that does not change the editing state still
    // brings the button in line with the current selection.
    editButton.setVisible (! shouldEdit && isPackSelected());

    // Asking for an edit while one is open changes nothing more, so the working copy and the typed
    // texts survive.
    if (shouldEdit == editing)
        return;

    editing = shouldEdit;

    if (editing)
    {
        const auto fromSelected = ! makeNewPack && isPackSelected();
        // An index of -1 asks for a copy that is based on no existing pack. It is used for a new
        // pack and also when nothing is selected.
        library.createCachedPack (fromSelected ? library.getSelectedPackIndex() : (juce::int16) -1);
        showCachedPack();
    }
    else
    {
        // newPack still describes the edit that is ending here, because it takes its new value at
        // the bottom of this method.
        library.releaseCachedPack (newPack, -1);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &nameEditor, &diceButton, &authorEditor, &descriptionEditor })
        child->setVisible (editing);

    // With a reference height of 800 the box is 800 high while editing and 200 otherwise. A box
    // that is not showing keeps its size.
    if (isShowing())
        setSize (getWidth(), juce::jmax (0, editing ? referenceHeight : getDisplayHeight (referenceHeight)));

    newPack = makeNewPack;
    repaint();
}

void QBPackBox::showCachedPack()
{
    const auto* pack = library.getCachedPack();

    if (pack == nullptr)
        return;

    // The texts are set without notifications, so filling the form does not look like typing; the
    // Save button is brought up to date at the end instead.
    nameEditor.setText (pack->name, false);
    authorEditor.setText (pack->author, false);
    descriptionEditor.setText (pack->description, false);

    // The layer rows report their colours (storing the same values); the panel rows only show theirs.
    for (size_t i = 0; i < layerColourRows.size(); ++i)
        layerColourRows[i]->setCurrentColour (juce::Colour (pack->layerColours[i]), true);

    panelTopRow->setCurrentColour (juce::Colour (pack->gradientTop), false);
    panelBottomRow->setCurrentColour (juce::Colour (pack->gradientBottom), false);
    buttonColourRow->setCurrentColour (juce::Colour (pack->buttonBackground), false);

    // The notification is asynchronous: the slider's callback runs after this method has returned
    // and looks up the copy itself.
    if (const auto* reread = library.getCachedPack())
        opacitySlider.setValue (reread->panelAlpha * 100.0, juce::sendNotificationAsync);

    saveButton.setEnabled (nameEditor.getText().isNotEmpty());
}

void QBPackBox::save()
{
    // The three texts reach the copy here and nowhere else in the box, so leaving by cancel()
    // drops them.
    if (auto* pack = library.getCachedPack())
    {
        pack->name = nameEditor.getText();
        pack->author = authorEditor.getText();
        pack->description = descriptionEditor.getText();
    }

    const auto selected = library.getSelectedPackIndex();
    // With a pack selected its own index is the target; with none the index is one past the last,
    // so 5 when there are five packs. This must come before setEditing(), which releases with -1.
    library.releaseCachedPack (newPack, selected < 0 ? (juce::int16) library.getPacks().size() : selected);
    setEditing (false, false);
}

void QBPackBox::cancel()
{
    // A new pack made with no pack selected leaves nothing to show.
    if (library.getSelectedPackIndex() < 0)
    {
        // Hidden before the parent lays itself out, so the parent can see that the box is gone.
        // setEditing() below then finds the box not showing and leaves its size alone.
        setVisible (false);

        if (auto* parent = getParentComponent())
            parent->resized();
    }

    setEditing (false, false);
}

void QBPackBox::chooseCover()
{
    QBFileChooser::Request request;
    request.title = "Load cover image for pack [" + nameEditor.getText() + "]..";
    request.initialFileOrDirectory = QBFileChooser::existingFolderOrNone (coverFolder);
    request.filePatterns = coverPatterns;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The result may arrive after the box has been deleted, so the callback holds a safe pointer
    // and tests it before anything else.
    const juce::Component::SafePointer<QBPackBox> box (this);

    coverChooser.launch (request, [box] (const juce::URL& result)
    {
        // A result that is no local file, or names no existing one, leaves both the cover and the
        // remembered folder as they were.
        if (box == nullptr || ! result.isLocalFile())
            return;

        const auto file = result.getLocalFile();

        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return;

        box->library.setCachedPackCoverImage (file, {});
        box->coverFolder = file.getParentDirectory();
    });
}

//==============================================================================
void QBPackBox::resized()
{
    const auto w = getWidth();
    const auto margin = percentOf (w, 5.0f);
    const auto innerWidth = juce::jmax (0, w - 2 * margin);
    // Set before the blocks are laid out, because layOutTopBlock() reads it.
    displayHeight = getDisplayHeight (referenceHeight);

    const auto editWidth = juce::jmin (innerWidth, percentOf (innerWidth, 18.0f));
    const auto r = juce::jmax (0, referenceHeight);
    const auto g = percentOf (r, 2.0f);
    editButton.setBounds (margin + innerWidth - editWidth, 2 * g, editWidth, juce::jmax (0, percentOf (r, 7.0f)));

    layOutTopBlock (margin, innerWidth, editWidth);

    // The lower rows start 4 percent of the reference height below the collapsed height. With 800
    // that is 200 + 32 = 232, so a box collapsed to 200 cuts them off and shows just the top
    // block.
    const auto top = g + juce::jmax (0, juce::jmax (0, displayHeight) - g) + percentOf (r, 4.0f);
    const auto lowerX = margin + w / 100;
    layOutLowerRows (lowerX, juce::jmax (0, w - 2 * margin - w / 100), top, editWidth);

    const auto buttonHeight = editButton.getHeight();
    // The buttons end at 98 percent of the reference height: with 800 they are 56 high and start
    // at 784 - 56 = 728.
    const auto buttonY = percentOf (r, 98.0f) - buttonHeight;
    saveButton.setBounds (editButton.getX(), buttonY, editButton.getWidth(), buttonHeight);
    cancelButton.setBounds (percentOf (w, 60.0f), buttonY, editButton.getWidth(), buttonHeight);
}

// Splits the collapsed height into author, name and description. With a reference height of 800
// the block is 184 high: 40 for the author, 48 for the name and the remaining 96 for the
// description, each inset by a pad of 3 above and below. The fonts are applied again at every
// layout because they scale with the same height.
void QBPackBox::layOutTopBlock (int margin, int innerWidth, int editWidth)
{
    const auto r = juce::jmax (0, referenceHeight);
    const auto g = percentOf (r, 2.0f);
    const auto blockHeight = juce::jmax (0, juce::jmax (0, displayHeight) - g);
    const auto textWidth = juce::jmax (0, innerWidth - editWidth);
    const auto pad = (int) ((float) r * 0.4f / 100.0f);

    // The author's row lies above the name's.
    const auto authorRow = juce::jmin (blockHeight, percentOf (r, 5.0f));
    authorEditor.setBounds (margin, g + pad, textWidth, juce::jmax (0, authorRow - 2 * pad));
    authorEditor.applyFontToAllText (QBFonts::getSemiBoldFont ((float) percentOf (r, 2.6f), fontKerning));

    const auto nameRow = juce::jmin (blockHeight - authorRow, percentOf (r, 6.0f));
    nameEditor.setBounds (margin, g + authorRow + pad, textWidth, juce::jmax (0, nameRow - 2 * pad));
    nameEditor.applyFontToAllText (QBFonts::getSemiBoldFont ((float) percentOf (r, 3.3f), fontKerning));

    descriptionEditor.setBounds (margin, g + authorRow + nameRow + pad, textWidth,
                                 juce::jmax (0, blockHeight - authorRow - nameRow - 2 * pad));
    descriptionEditor.applyFontToAllText (QBFonts::getSemiBoldFont ((float) percentOf (r, 2.5f), fontKerning));

    const auto name = nameEditor.getBounds();
    // The dice sits over the right end of the name field, a fifth wider than the field is high.
    // The pad is added back on each side, so a field 42 high gets a button 56 wide and 48 high.
    const auto dice = juce::jmin (name.getWidth(), name.getHeight() * 120 / 100);
    diceButton.setBounds (name.getRight() - dice - pad, name.getY() - pad, juce::jmax (0, dice + 2 * pad),
                          juce::jmax (0, name.getHeight() + 2 * pad));
}

// Stacks the rows downwards from top. Rows and gaps are both taken out of the remaining height, so
// when space runs out they shrink to nothing instead of passing the reference height. With 800 and
// a top of 232, the rows are 36 high and the last layer row ends at 716, above the Save button at
// 728.
void QBPackBox::layOutLowerRows (int x, int width, int top, int editWidth)
{
    const auto r = juce::jmax (0, referenceHeight);
    auto remaining = juce::jmax (0, r - top);
    auto y = top;

    const auto nextRow = [&]
    {
        const auto row = juce::jmin (remaining, percentOf (r, 4.5f));
        const auto rowY = y;
        y += row;
        remaining -= row;
        return std::pair<int, int> (rowY, row);
    };

    const auto gap = [&] (float p)
    {
        const auto size = juce::jmin (remaining, percentOf (r, p));
        y += size;
        remaining -= size;
    };

    const auto boxX = x + percentOf (width, 23.0f), boxWidth = juce::jmax (0, percentOf (width, 16.0f));

    auto [coverY, coverHeight] = nextRow();
    coverButton.setBounds (boxX, coverY, boxWidth, coverHeight);
    const auto removeWidth = juce::jmin (width, editWidth);
    // Aligned with the row's right end, which is also the right edge of the Edit and Save buttons.
    removeCoverButton.setBounds (x + width - removeWidth, coverY, removeWidth, coverHeight);

    const auto placeRow = [&] (juce::Component& row, float gapPercent)
    {
        gap (gapPercent);
        const auto [rowY, rowHeight] = nextRow();
        row.setBounds (x, rowY, width, rowHeight);
    };

    placeRow (*panelTopRow, 7.0f);
    placeRow (*panelBottomRow, 1.0f);
    placeRow (opacitySlider, 1.0f);
    // placeRow() gave the slider the full width; it is narrowed to the cover button's column,
    // which leaves room on the left for the label drawn in paint().
    opacitySlider.setBounds (opacitySlider.getBounds().withX (boxX).withWidth (boxWidth));
    placeRow (*buttonColourRow, 4.0f);

    for (size_t i = 0; i < layerColourRows.size(); ++i)
        placeRow (*layerColourRows[i], i == 0 ? 4.0f : 1.0f);
}

//==============================================================================
void QBPackBox::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (QBUI::themeDeepColour);

    // The label fonts follow the height of a laid-out row: at 36 the labels are 18 high and the
    // note 16.2.
    const auto labelHeight = (float) panelTopRow->getHeight();
    const auto labelX = percentOf (w, 6.0f);
    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (labelHeight * 0.5f, fontKerning));
    // Moving just the left edge keeps the label level with its control.
    g.drawText ("Cover Image", coverButton.getBounds().withLeft (labelX), juce::Justification::centredLeft, false);
    g.drawText ("Panel Opactiy", opacitySlider.getBounds().withLeft (labelX), juce::Justification::centredLeft, false);

    g.setColour (QBUI::themeTextColour);

    if (const auto* pack = library.getCachedPack())
    {
        // The file name goes between the two cover buttons, a fifth of a button's width after the
        // first. If they leave no room, the width becomes zero rather than negative.
        const auto left = coverButton.getX() + coverButton.getWidth() * 120 / 100;
        const auto right = removeCoverButton.getX() - percentOf (w, 2.0f);
        g.drawText (pack->cover.fileName, juce::jmin (left, right), coverButton.getY(), juce::jmax (0, right - left),
                    coverButton.getHeight(), juce::Justification::centredLeft, true);
    }

    const auto noteX = juce::jmin (w, labelX);
    g.setFont (QBFonts::getLightFont (labelHeight * 0.45f, fontKerning));
    g.drawText ("*Minimum recommended size: 1024px X 768px. Aspect ratio: 4:3.", noteX,
                coverButton.getY() + coverButton.getHeight() * 105 / 100, juce::jmax (0, w - labelX), coverButton.getHeight(),
                juce::Justification::centredLeft, false);
}

// Draws above the children because the open editors would cover these texts. While editing, it
// fills empty fields with hints; otherwise the editors are hidden and their bounds, still set by
// resized(), serve as the places for the selected pack's texts.
void QBPackBox::paintOverChildren (juce::Graphics& g)
{
    const auto r = (float) juce::jmax (0, referenceHeight);
    const auto shift = getWidth() / 100;

    const auto drawLine = [&] (const juce::String& text, const juce::Component& field)
    {
        g.drawText (text, field.getBounds().translated (shift, 0), juce::Justification::centredLeft, true);
    };

    if (editing)
    {
        g.setFont (QBFonts::getSemiBoldFont (r * 2.5f / 100.0f, fontKerning));
        g.setColour (QBUI::themeTextColour);

        if (nameEditor.isEmpty())
            drawLine (namePlaceholder, nameEditor);

        if (authorEditor.isEmpty())
            drawLine ("Your name", authorEditor);

        if (descriptionEditor.isEmpty())
            g.drawText ("Short description goes here", descriptionEditor.getBounds().translated (shift, shift),
                        juce::Justification::topLeft, true);

        return;
    }

    if (! isPackSelected())
        return;

    const auto& pack = *library.getPacks()[(size_t) library.getSelectedPackIndex()];
    g.setColour (QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (r * 2.6f / 100.0f, fontKerning));
    drawLine (pack.author, authorEditor);
    // As many lines as fit: a field 90 high with a font height of 20 gets 4. The inner limit
    // avoids a division by zero at tiny sizes, and the outer one keeps at least one line.
    g.drawFittedText (pack.description, descriptionEditor.getBounds().translated (shift, shift), juce::Justification::topLeft,
                      juce::jmax (1, descriptionEditor.getHeight() / juce::jmax (1, (int) (r * 2.6f / 100.0f))), 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (r * 3.3f / 100.0f, fontKerning));
    drawLine (pack.name, nameEditor);
}
