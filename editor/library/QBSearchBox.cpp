/*
 * Ties a text editor to the library's preset search text. The constructor fills the editor from
 * the library without a notification; after that, edits go one way, from the editor through
 * textEdited() to the library. The clear button takes the same path by emptying the editor with a
 * notification, so the search text and the button's visibility are updated in one place. Sizes are
 * percentages of the box, worked out again in resized() and paint().
 */
#include "editor/library/QBSearchBox.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFileNameFilter.h"
#include "library/QBLibraryManager.h"

namespace
{
const juce::Colour fieldColour { 0xff1d1d26 };

// Proportions of the box (W wide, H high).
constexpr float fieldXPercentOfWidth = 2.4f, fieldYPercent = 16.0f, fieldCornerPercent = 10.0f;
constexpr float magnifierStartPercent = 35.0f, magnifierSidePercent = 30.0f;
constexpr float editorXPercent = 45.0f;
constexpr float textIndentPercentOfWidth = 8.1f;
constexpr float fontPercentOfEditor = 31.0f;
constexpr int clearImageInsetPercent = 40;
constexpr float textKerning = 0.1f;

float percent (float value, float p)    { return value * p / 100.0f; }
} // namespace

QBSearchBox::QBSearchBox (QBManager& manager)
    : library (manager.getLibraryManager()),
      editor (std::make_unique<juce::TextEditor>()),
      clearButton (std::make_unique<QBDrawableButton>())
{
    setOpaque (true);

    // Border, background and outlines are removed because paint() draws the field behind the
    // editor, over a wider area than the editor itself covers.
    editor->setJustification (juce::Justification::centredLeft);
    editor->setBorder ({});
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor->setColour (juce::TextEditor::highlightColourId, QBUI::themeTextColour);
    editor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    // The true hands the filter over to the editor, which deletes it.
    editor->setInputFilter (new QBFileNameFilter (QBFileNameFilter::nameCharacters), true);
    editor->setText (library.getPresetFilterWildcard(), false);
    editor->onTextChange = [this] { textEdited(); };
    addAndMakeVisible (*editor);

    clearButton->drawBackground = false;
    clearButton->disablePressedLook = true;
    clearButton->imageInsetPercent = clearImageInsetPercent;
    clearButton->setImages (QBImages::getDrawable ("close_panel"), nullptr, QBImages::getDrawable ("close_down"));
    // The true sends the change notification; without it textEdited() would not run, and the
    // library would go on filtering by the old text.
    clearButton->onClick = [this] { editor->setText ({}, true); };
    // Added hidden, then shown only if the library already holds a search text.
    addChildComponent (*clearButton);
    clearButton->setVisible (library.getPresetFilterWildcard().isNotEmpty());
}

QBSearchBox::~QBSearchBox() = default;

void QBSearchBox::textEdited()
{
    library.setPresetFilterWildcard (editor->getText());
    clearButton->setVisible (editor->getText().isNotEmpty());
}

void QBSearchBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The component is opaque, so its whole area has to be filled before the rounded field is
    // drawn.
    g.fillAll (QBUI::themeDarkColour);
    g.setColour (fieldColour);
    g.fillRoundedRectangle (percent (w, fieldXPercentOfWidth), percent (h, fieldYPercent),
                            juce::jmax (0.0f, w - 2.0f * percent (w, fieldXPercentOfWidth)),
                            juce::jmax (0.0f, h - 2.0f * percent (h, fieldYPercent)), percent (h, fieldCornerPercent));

    if (auto* magnifier = QBImages::getDrawable ("magnify"))
    {
        const auto start = percent (h, magnifierStartPercent), side = percent (h, magnifierSidePercent);
        magnifier->drawWithin (g, { start, start, side, side }, juce::RectanglePlacement::centred, 1.0f);
    }
}

void QBSearchBox::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto clearSide = juce::jmin (width, height);

    // The field begins where its text does, so that a long text scrolled to its end is cut
    // there instead of running under the magnifier.
    const auto textX = (int) percent ((float) height, editorXPercent) + (int) percent ((float) width, textIndentPercentOfWidth);

    // Example for 300 by 40: the clear button is 40 wide, textX is 18 + 24 = 42, and the editor
    // gets 300 - 40 - 42 = 218 pixels with a font height of 12.4.
    clearButton->setBounds (width - clearSide, 0, clearSide, height);
    editor->setBounds (textX, 0, juce::jmax (0, width - clearSide - textX), height);
    editor->applyFontToAllText (QBFonts::getSemiBoldFont (percent ((float) editor->getHeight(), fontPercentOfEditor), textKerning));

    // Setting the indents lays the text out again: only when they change.
    if (editor->getLeftIndent() != 0 || editor->getTopIndent() != 0)
        editor->setIndents (0, 0);
}
