/*
 * Holds one current colour and sends each change of it through setCurrentColour, which rewrites
 * the hex text, repaints and, if asked, reports the colour. Changes come from the sixth typed
 * digit, "Reset", the open picker's selector and a cancelled picker. Opening a picker first stores
 * this row's index and its pack colour in the library, and colourPickerClosed later relies on
 * both. The call-out box owns the picker, so the row keeps only safe pointers to them. The
 * constructor sets no colour: the hex field stays empty until the owner calls setCurrentColour.
 */
#include "editor/library/QBColourSelectorComponent.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBColourPicker.h"
#include "library/QBLibraryPack.h"

namespace
{
constexpr int hexDigits = 6;
const juce::String hexCharacters { "1234567890ABCDEFabcdef" };
constexpr float fontKerning = 0.1f;
constexpr float fontPercent = 50.0f;                // of the row's height

// Layout, % of the row's width unless noted.
constexpr float titleWidthPercent = 30.0f;
constexpr float swatchXPercent = 48.0f;
constexpr float pickerXPercent = 42.0f;
constexpr float resetWidthPercent = 18.0f;
constexpr float hexXPercent = 22.0f, hexWidthPercent = 18.0f;
constexpr float swatchInsetPercent = 9.0f;          // of the swatch's height
constexpr float hexBackgroundCornerPercent = 24.0f; // of the row's height
constexpr float pickerWidthPercent = 45.0f, pickerHeightPercent = 60.0f;

const juce::Colour buttonFill { 0xff434153 };

int percentOf (int value, float p) noexcept     { return (int) ((float) value * p / 100.0f); }
} // namespace

QBColourSelectorComponent::QBColourSelectorComponent (QBManager& owner, juce::uint8 index, const juce::String& rowTitle)
    : manager (owner), colourIndex (index), title (rowTitle)
{
    manager.getLibraryManager().addListener (this);

    resetButton.setButtonText ("Reset");
    resetButton.marginXPercent = resetButton.marginYPercent = 0.0f;
    resetButton.fillColour = buttonFill;
    resetButton.textColour = juce::Colours::white;
    resetButton.cornerPercent = 24.0f;
    resetButton.textHeightPercent = 43.149f;
    resetButton.setClickingTogglesState (false);
    resetButton.onClick = [this] { reset(); };
    addAndMakeVisible (resetButton);

    pickerButton.setImages (QBImages::getDrawable ("color_off"), nullptr, QBImages::getDrawable ("color_on"));
    pickerButton.fillColour = QBUI::themeDarkColour;
    pickerButton.cornerPercent = pickerButton.innerCornerPercent = 21.0f;
    pickerButton.imageInsetPercent = 30;
    pickerButton.setTriggeredOnMouseDown (true);
    pickerButton.onClick = [this] { showColourComponent(); };
    addAndMakeVisible (pickerButton);

    // Only the swatch the row paints shows: the button is there to be clicked.
    swatchButton.setAlpha (0.0f);
    swatchButton.setClickingTogglesState (false);
    swatchButton.setTriggeredOnMouseDown (true);
    swatchButton.onClick = [this] { showColourComponent(); };
    addAndMakeVisible (swatchButton);

    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
        hexEditor.setColour (id, juce::Colours::transparentBlack);

    hexEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    hexEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff4c4c4c));
    hexEditor.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    hexEditor.setInputRestrictions (hexDigits, hexCharacters);
    hexEditor.setJustification (juce::Justification::centred);
    hexEditor.onTextChange = [this] { hexTextChanged(); };
    // Return tidies up an unfinished entry: "ff8" has changed nothing yet and is replaced by the
    // digits of the current colour. A complete entry was already applied at its sixth digit.
    hexEditor.onReturnKey = [this]
    {
        hexEditor.giveAwayKeyboardFocus();
        showHexText();
    };
    // Six digits are already the current colour, so only a shorter text needs replacing.
    hexEditor.onEscapeKey = [this]
    {
        if (hexEditor.getText().length() < hexDigits)
            showHexText();
    };
    addAndMakeVisible (hexEditor);
}

QBColourSelectorComponent::~QBColourSelectorComponent()
{
    // Unregistering comes first so that no picker notification can reach a row that is being
    // destroyed.
    manager.getLibraryManager().removeListener (this);

    // A picker still open outlives the row for a moment: it must not call back into it.
    if (openPicker != nullptr)
    {
        openPicker->removeChangeListener (this);
        openPicker->selector.removeChangeListener (this);

        if (auto* box = openPicker->findParentComponentOfClass<juce::CallOutBox>())
        {
            // The box draws with a look and feel that is a member of this row, and dismiss only
            // posts a message, so the box lives on after the row. It has to let go of the look and
            // feel here.
            box->setLookAndFeel (nullptr);
            box->dismiss();
        }
    }
}

QBColourPicker* QBColourSelectorComponent::getOpenPicker() const noexcept
{
    // The safe pointer turns null by itself when the box deletes the picker.
    return openPicker.getComponent();
}

//==============================================================================
std::optional<juce::Colour> QBColourSelectorComponent::getDefaultColour (int index)
{
    switch (index)
    {
        case 0: case 1: case 2: case 3:     return juce::Colour (QBLibraryPack::defaultLayerColours[(size_t) index]);
        case 4:                             return juce::Colour (QBLibraryPack::defaultGradientTop);
        case 5:                             return juce::Colour (QBLibraryPack::defaultGradientBottom);
        case 6:                             return juce::Colour (QBLibraryPack::defaultButtonBackground);
        default:                            return std::nullopt;
    }
}

juce::String QBColourSelectorComponent::toHexText (juce::Colour colour)
{
    // Masking off the alpha leaves the colour digits, and the padding restores leading zeros:
    // 0xff00a0ff becomes "a0ff" and then "00a0ff".
    return juce::String::toHexString ((int) (colour.getARGB() & 0xffffffu)).paddedLeft ('0', hexDigits);
}

void QBColourSelectorComponent::setCurrentColour (juce::Colour colour, bool notify)
{
    currentColour = colour;
    showHexText();
    repaint();

    if (notify && onColourChange)
        onColourChange (currentColour);
}

void QBColourSelectorComponent::showHexText()
{
    // Without the change message the editor does not call hexTextChanged, which would otherwise
    // report the colour again and undo the choice made by `notify`.
    hexEditor.setText (toHexText (currentColour), false);
}

void QBColourSelectorComponent::hexTextChanged()
{
    const auto text = hexEditor.getText();

    // Shorter texts are ignored while the user types. "FF8040" becomes "ffFF8040", an opaque
    // 0xffff8040, which exceeds a signed 32-bit integer and so is parsed as 64 bits and then
    // narrowed. setCurrentColour then rewrites the field in lower case.
    if (text.length() == hexDigits)
        setCurrentColour (juce::Colour ((juce::uint32) ("ff" + text).getHexValue64()), true);
}

void QBColourSelectorComponent::reset()
{
    // An index above 6 has no default, and "Reset" then does nothing.
    if (const auto colour = getDefaultColour (colourIndex))
        setCurrentColour (*colour, true);
}

//==============================================================================
void QBColourSelectorComponent::showColourComponent()
{
    auto picker = std::make_unique<QBColourPicker> (*this);
    // Both sides derive from the row's width, as the row is much lower than the picker: a width of
    // 500 gives 225 by 300. The size is set before the launch because the box fits itself around
    // its content.
    picker->setSize (percentOf (getWidth(), pickerWidthPercent), percentOf (getWidth(), pickerHeightPercent));
    picker->addChangeListener (this);
    picker->selector.addChangeListener (this);

    auto& library = manager.getLibraryManager();
    // The index lets colourPickerClosed tell which row the closing picker belongs to. The colour
    // is what "CANCEL" brings back, so it is read before the selector can report a pick.
    library.setColourPickerIndex (colourIndex);
    library.setColourPickerColour (library.getPackColour (colourIndex));

    // The picker is a child of the row only until the box below takes it over as its content.
    addAndMakeVisible (*picker);
    // The pointer has to be taken before the move below, which leaves `picker` empty.
    openPicker = picker.get();

    // A call-out box expects its target area in its parent's coordinates, or in screen coordinates
    // when it has no parent.
    const auto area = callOutParent != nullptr ? callOutParent->getLocalArea (&swatchButton, swatchButton.getLocalBounds())
                                               : swatchButton.getScreenBounds();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (picker), area, callOutParent);
    box.setLookAndFeel (&callOutLookAndFeel);

    // The box deletes itself when it closes, so the safe pointer makes a later call do nothing.
    dismissCallOut = [safeBox = juce::Component::SafePointer<juce::CallOutBox> (&box)]
    {
        if (safeBox != nullptr && safeBox->isVisible())
            safeBox->dismiss();
    };
}

void QBColourSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the selector reports colours; the picker itself sends nothing.
    if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
    {
        auto colour = selector->getCurrentColour();

        // The flags contain no alpha channel, so this holds and the picked colour is made opaque.
        if ((QBColourPicker::selectorFlags & juce::ColourSelector::showAlphaChannel) == 0)
            colour = colour.withAlpha ((juce::uint8) 255);

        setCurrentColour (colour, true);
    }
}

void QBColourSelectorComponent::colourPickerClosed (bool accepted, juce::uint8 index)
{
    // The library notifies its listeners whichever row opened the picker, so the others drop out
    // here.
    if (index != colourIndex)
        return;

    // Picks were reported while the picker was open, so restoring the old colour has to be
    // reported too, or the owner would keep the last pick.
    if (! accepted)
        setCurrentColour (manager.getLibraryManager().getColourPickerColour(), true);

    // The function is empty until this row first opens a picker, and calling an empty
    // std::function throws.
    if (dismissCallOut)
        dismissCallOut();
}

//==============================================================================
juce::Rectangle<int> QBColourSelectorComponent::getSwatchArea() const
{
    const auto swatch = swatchButton.getBounds();
    // One inset, taken from the height, serves all four sides, so the square button gives a
    // circle: 40 by 40 has an inset of 3 and leaves 34 by 34.
    const auto inset = (int) ((float) swatch.getHeight() * swatchInsetPercent / 100.0f);
    return { swatch.getX() + inset, swatch.getY() + inset, juce::jmax (0, swatch.getWidth() - 2 * inset),
             juce::jmax (0, swatch.getHeight() - 2 * inset) };
}

void QBColourSelectorComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (QBUI::themeDeepColour);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont ((float) h * fontPercent / 100.0f, fontKerning));
    g.drawText (title, 0, 0, juce::jmax (0, percentOf (w, titleWidthPercent)), h, juce::Justification::centredLeft, false);

    g.setColour (currentColour);
    g.fillEllipse (getSwatchArea().toFloat());

    // The editor's own background is transparent, so this rounded box shows through behind its
    // text. It is 1 % of the row's width narrower on each side: in a row 500 wide, an editor 90
    // wide gets a box of 80.
    const auto hex = hexEditor.getBounds();
    const auto side = w / 100;
    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle ((float) (hex.getX() + side), (float) hex.getY(), (float) juce::jmax (0, hex.getWidth() - 2 * side),
                            (float) juce::jmax (0, hex.getHeight()), (float) h * hexBackgroundCornerPercent / 100.0f);
}

void QBColourSelectorComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    swatchButton.setBounds (percentOf (w, swatchXPercent), 0, juce::jmax (0, h), h);

    const auto e = w / 100;
    const auto swatch = swatchButton.getBounds();
    // The button takes the swatch's size plus a margin of 1 % of the width. In a row of 500 by 40
    // it is 50 by 50 at x 205, while the swatch spans 240 to 280; where they overlap, either one
    // opens the same picker.
    pickerButton.setBounds (percentOf (w, pickerXPercent) - e, swatch.getY() - e, juce::jmax (0, swatch.getWidth() + 2 * e),
                            juce::jmax (0, swatch.getHeight() + 2 * e));

    const auto resetWidth = juce::jmin (w, percentOf (w, resetWidthPercent));
    resetButton.setBounds (w - resetWidth, 0, resetWidth, h);

    hexEditor.setBounds (percentOf (w, hexXPercent), 0, juce::jmax (0, percentOf (w, hexWidthPercent)), h);
    // The font follows the row's height, and text already in the editor keeps its old font unless
    // it is applied to all of it.
    hexEditor.applyFontToAllText (QBFonts::getSemiBoldFont ((float) h * fontPercent / 100.0f, fontKerning));
}
