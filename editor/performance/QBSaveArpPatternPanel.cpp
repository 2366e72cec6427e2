/*
 * Lays out and paints a name-entry box and turns its buttons into calls on the pattern manager.
 * The constructor builds the controls, resized places them from percentages, and paint draws the
 * box and field behind them, so paint relies on the bounds resized has set. SAVE trims the text
 * and passes it on; success clears the manager's save-panel flag through hide, as the close button
 * does, while a refusal opens a popup. Hit testing, painting and layout share one box rectangle,
 * so they stay aligned.
 */
#include "editor/performance/QBSaveArpPatternPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBRandomPhrase.h"
#include "editor/library/QBFileNameFilter.h"
#include "engine/performance/QBArpsManager.h"

namespace
{
    constexpr juce::uint32 boxColour = 0xff373645;
    constexpr juce::uint32 fieldColour = 0xff25252f;
    constexpr juce::uint32 highlightColour = 0xff9395aa;
    constexpr float textKerning = 0.1f;

    // The box, in % of the page.
    constexpr float boxWidthPercent = 40.0f, boxHeightPercent = 35.0f;

    // In % of the box's height: the margin below the visible body, the corners, the title.
    constexpr float lowerMarginPercent = 15.0f;
    constexpr float cornerPercent = 3.5f;
    // The tops of the title and the dice are percentages of the box's height but are measured from
    // the page's top, hence above 100. On a page 1000 high the box is 350 high and starts at 325;
    // the title's top is 350 * 1.02401, about 358.
    constexpr float titleTopPercent = 102.401f, titleHeightPercent = 7.35f;
    constexpr float fieldHeightPercent = 14.7f;
    constexpr float diceTopPercent = 122.99f;

    // The controls' places, in % of the page.
    constexpr float closeXPercent = 65.2989f, closeYPercent = 31.5608f, closeSidePercent = 10.9065f;
    constexpr float saveYPercent = 51.4585f, nameYPercent = 43.0538f;
    constexpr float saveWidthPercent = 86.5f;               // of the box's width

    constexpr float nameFontPercent = 51.77f;               // of the name field's height
    constexpr float nameIndentPercent = 4.112f;             // of its width

    // Truncates towards zero, so 14.7 % of 350 gives 51 from 51.45.
    int percentOf (int value, float percent)    { return (int) ((float) value * percent / 100.0f); }
}

QBSaveArpPatternPanel::QBSaveArpPatternPanel (QBManager& owner)
    : manager (owner),
      arps (owner.getArpsManager()),
      shadow (juce::Colours::black.withAlpha ((juce::uint8) 0x66), 8, {})
{
    buildNameEditor();
    buildButtons();
}

// Destroys the buttons before the editor: the dice and SAVE callbacks reach into the editor
// through this.
QBSaveArpPatternPanel::~QBSaveArpPatternPanel()
{
    closeButton.reset();
    diceButton.reset();
    saveButton.reset();
    nameEditor.reset();
}

void QBSaveArpPatternPanel::buildNameEditor()
{
    nameEditor = std::make_unique<juce::TextEditor>();
    nameEditor->setJustification (juce::Justification::centredLeft);
    // The editor's own background and outlines are transparent because paint draws the rounded
    // field behind it.
    nameEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (highlightColour));
    nameEditor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);

    // Separators and dots never reach a pattern's file name.
    nameEditor->setInputFilter (new QBFileNameFilter (QBFileNameFilter::nameCharacters), true);
    addAndMakeVisible (*nameEditor);
}

void QBSaveArpPatternPanel::buildButtons()
{
    saveButton = std::make_unique<QBTextButton>();
    saveButton->setButtonText ("SAVE");
    saveButton->marginXPercent = saveButton->marginYPercent = 0.0f;
    saveButton->cornerPercent = saveButton->innerCornerPercent = 20.0f;
    saveButton->fillColour = juce::Colour (0xff434153);
    saveButton->fillPressedColour = juce::Colour (0xff195549);
    saveButton->textColour = juce::Colours::white;
    saveButton->textOnColour = juce::Colour (0xff4df69b);
    saveButton->onClick = [this] { save(); };
    addAndMakeVisible (*saveButton);

    diceButton = std::make_unique<QBDrawableButton>();
    diceButton->drawBackground = false;
    diceButton->imageInsetPercent = 29;
    diceButton->setImages (QBImages::getDrawable ("dice_off"), nullptr, QBImages::getDrawable ("dice_on"));
    // Replaces the whole text without notifying listeners; nothing is saved until SAVE is clicked.
    diceButton->onClick = [this] { nameEditor->setText (getRandomPhrase(), false); };
    addAndMakeVisible (*diceButton);

    closeButton = std::make_unique<QBDrawableButton>();
    closeButton->drawBackground = false;
    closeButton->imageInsetPercent = 42;
    closeButton->setImages (QBImages::getDrawable ("close_panel"), nullptr, QBImages::getDrawable ("close"));
    closeButton->onClick = [this] { hide(); };
    addAndMakeVisible (*closeButton);
}

void QBSaveArpPatternPanel::save()
{
    // The pattern manager would take blanks for a name of their own.
    const auto name = nameEditor->getText().trim();

    // Input of blanks alone is empty after the trim and ends here too.
    if (name.isEmpty())
        return;

    if (arps.savePattern (name))
        hide();
    else
        manager.getPopupController().addPopupMessage (QBPopupType::patternSaveFailed, name);
}

void QBSaveArpPatternPanel::hide()
{
    if (arps.isSaveArpPanelShown())
        arps.setShowSaveArpPanel (false);
}

juce::Rectangle<int> QBSaveArpPatternPanel::getBoxBounds() const
{
    const auto width = percentOf (getWidth(), boxWidthPercent), height = percentOf (getHeight(), boxHeightPercent);
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
}

// JUCE asks a parent before its children, so a false result here also keeps the mouse from any
// part of a control that lies outside the body. A box 350 high loses 52 at the bottom, leaving
// 298.
bool QBSaveArpPatternPanel::hitTest (int x, int y)
{
    const auto box = getBoxBounds();
    const auto bodyHeight = juce::jmax (0, box.getHeight() - percentOf (box.getHeight(), lowerMarginPercent));
    return box.withHeight (bodyHeight).contains (x, y);
}

void QBSaveArpPatternPanel::paint (juce::Graphics& g)
{
    const auto box = getBoxBounds().toFloat();
    const auto boxHeight = box.getHeight();
    const auto body = box.withHeight (juce::jmax (0.0f, boxHeight - boxHeight * lowerMarginPercent / 100.0f));
    const auto corner = boxHeight * cornerPercent / 100.0f;

    juce::Path outline;
    // The radius is held to half the body's sides, so the corners cannot overlap on a very small
    // panel.
    outline.addRoundedRectangle (body, juce::jmin (corner, body.getWidth() / 2.0f, body.getHeight() / 2.0f));
    shadow.drawForPath (g, outline);

    g.setColour (juce::Colour (boxColour));
    g.fillRoundedRectangle (body, corner);

    g.setColour (juce::Colour (fieldColour));
    g.fillRoundedRectangle (nameEditor->getBounds().toFloat(), corner);

    const auto titleHeight = juce::jmax (0.0f, boxHeight * titleHeightPercent / 100.0f);
    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (titleHeight, textKerning));
    g.drawText ("SAVE NEW PATTERN", juce::Rectangle<float> (box.getX(), boxHeight * titleTopPercent / 100.0f, box.getWidth(), titleHeight),
                juce::Justification::centred, true);
}

void QBSaveArpPatternPanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto box = getBoxBounds();

    const auto closeSide = juce::jmax (0, percentOf (height, closeSidePercent));
    closeButton->setBounds (percentOf (width, closeXPercent), percentOf (height, closeYPercent), closeSide, closeSide);

    const auto fieldWidth = percentOf (box.getWidth(), saveWidthPercent);
    const auto fieldHeight = percentOf (box.getHeight(), fieldHeightPercent);
    // Centres the field in the box and the box in the page: with a page 1000 wide the box is 400,
    // the field 346, and x is 27 + 300 = 327.
    const auto fieldX = (box.getWidth() - fieldWidth) / 2 + (width - box.getWidth()) / 2;
    saveButton->setBounds (fieldX, percentOf (height, saveYPercent), fieldWidth, fieldHeight);
    nameEditor->setBounds (fieldX, percentOf (height, nameYPercent), fieldWidth, fieldHeight);
    // Must follow setBounds, since font and indent derive from the editor's new size.
    fitNameEditorText();

    const auto diceSide = juce::jmax (0, percentOf (box.getHeight(), fieldHeightPercent));
    // Right-aligned over the end of the name field. The two tops come from different bases yet
    // meet: on a page 1000 high, 122.99 % of the 350 high box and 43.0538 % of the page both give
    // 430.
    diceButton->setBounds (nameEditor->getRight() - diceSide, percentOf (box.getHeight(), diceTopPercent), diceSide, fieldHeight);
}

void QBSaveArpPatternPanel::fitNameEditorText()
{
    const auto fieldHeight = (float) nameEditor->getHeight();
    // Restyles text already typed as well, which setting the font alone would not do.
    nameEditor->applyFontToAllText (QBFonts::getSemiBoldFont (fieldHeight * nameFontPercent / 100.0f, textKerning));

    const auto indent = percentOf (nameEditor->getWidth(), nameIndentPercent);

    // Lays the text out again only when an indent has changed, as after a new width.
    if (nameEditor->getLeftIndent() != indent || nameEditor->getTopIndent() != 0)
    {
        nameEditor->setIndents (indent, 0);
        nameEditor->resized();
        nameEditor->repaint();
    }
}
