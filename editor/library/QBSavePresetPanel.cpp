/*
 * Shows a form with a name, three tags and a save button, and stores a preset in the library under
 * the reference it works out from the name. save() chooses that reference and checks it against
 * existing presets; a clash leads to a question or a failure message, and otherwise saveAs()
 * writes the preset, rebuilds the list and reports through onSaved. Chosen tags stay in the panel
 * until then. Answers from the tag selector and the popups arrive later, perhaps after the panel
 * has gone, so their callbacks hold safe pointers.
 */
#include "editor/library/QBSavePresetPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBRandomPhrase.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFileNameFilter.h"
#include "editor/library/QBPresetList.h"
#include "library/QBLibraryManager.h"

namespace
{
constexpr float fontKerning = 0.1f;

// Proportions of the panel (w wide, h high).
constexpr float closeWidthPercentOfWidth = 10.0f, closeHeightPercent = 30.0f;
// The field size is shared: the name field and the save button use it whole, and the tags take its
// height.
constexpr float fieldWidthPercentOfWidth = 86.5f, fieldHeightPercent = 14.7f;
constexpr float nameTopPercent = 27.54f, tagsTopPercent = 49.3f, saveTopPercent = 70.15f;
// From one tag's left edge to the next. Two steps taken from the field width leave 86.5 - 59 =
// 27.5% of the panel for a tag, and so a gap of 2%.
constexpr float tagStepPercentOfWidth = 29.5f;
constexpr float nameTextPercentOfField = 51.77f, nameIndentPercentOfFieldWidth = 4.112f;
constexpr float cardXPercentOfWidth = 1.5f, cardYPercent = 2.8f, cardHeightLossPercent = 4.0f, cardCornerPercent = 3.0f;
constexpr float fieldCornerPercent = 3.5f;
constexpr float titleTopPercent = 11.0f, titleHeightPercent = 7.35f;

// Button corners and pictures, in per cent of the button's height.
constexpr float cardButtonCornerPercent = 20.0f;
constexpr int diceInsetPercent = 29, closeInsetPercent = 42;

const juce::Colour nameHighlightColour { 0xff9395aa };
const juce::Colour saveFill { 0xff434153 };
const juce::Colour savePressedFill { 0xff195549 };
const juce::Colour savePressedText { 0xff4df69b };

// Cuts off the fraction: 14.7% of 300 is 44.1 and gives 44.
int savePanelPercentOf (int value, float p) noexcept     { return (int) ((float) value * p / 100.0f); }

std::unique_ptr<QBDrawableButton> makePictureButton (const char* normal, const char* down, int insetPercent)
{
    auto button = std::make_unique<QBDrawableButton>();
    button->drawBackground = false;
    button->imageInsetPercent = insetPercent;
    button->setImages (QBImages::getDrawable (normal), nullptr, QBImages::getDrawable (down));
    return button;
}

std::unique_ptr<QBTextButton> makeCardButton (const juce::String& text, juce::Colour fill)
{
    auto button = std::make_unique<QBTextButton>();
    button->setButtonText (text);
    button->cornerPercent = cardButtonCornerPercent;
    button->fillColour = fill;
    return button;
}
} // namespace

const juce::String QBSavePresetPanel::title { "SAVE NEW PRESET" };

// The tag selector may be null; the tag buttons then do nothing when pressed.
QBSavePresetPanel::QBSavePresetPanel (QBManager& owner, QBPresetList& list, QBTagSelectorPanel* tags)
    : manager (owner), library (owner.getLibraryManager()), presetList (list), tagSelector (tags),
      saveButton (makeCardButton ("SAVE", saveFill)),
      diceButton (makePictureButton ("dice_off", "dice_on", diceInsetPercent)),
      closeButton (makePictureButton ("close_panel", "close", closeInsetPercent))
{
    // Promises that paint() covers the whole area, which its opening fillAll() does. Without that
    // fill, stale pixels could show around the card.
    setOpaque (true);

    nameField.setJustification (juce::Justification::centredLeft);
    // The field draws no body or outline of its own, because paint() puts a rounded one underneath
    // it.
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameField.setColour (juce::TextEditor::highlightColourId, nameHighlightColour);
    nameField.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    // The editor takes ownership of the filter and deletes it.
    nameField.setInputFilter (new QBFileNameFilter (QBFileNameFilter::nameCharacters), true);
    nameField.onReturnKey = [this] { save(); };
    addAndMakeVisible (nameField);

    for (size_t slot = 0; slot < tagButtons.size(); ++slot)
    {
        auto& button = tagButtons[slot];
        // The dash stands until updateTagButtons() puts in the tag's name.
        button = makeCardButton ("-", QBUI::themeDeepColour);
        button->setWantsKeyboardFocus (false);
        button->setTriggeredOnMouseDown (true);
        button->onClick = [this, slot] { chooseTag (slot); };
        addAndMakeVisible (*button);
    }

    saveButton->fillPressedColour = savePressedFill;
    saveButton->textColour = juce::Colours::white;
    saveButton->textOnColour = savePressedText;
    saveButton->onClick = [this] { save(); };
    addAndMakeVisible (*saveButton);

    diceButton->setWantsKeyboardFocus (false);
    // Replaces whatever was typed with a random phrase; nothing is saved until save() runs.
    diceButton->onClick = [this]
    {
        nameField.clear();
        nameField.setText (getRandomPhrase(), false);
    };
    addAndMakeVisible (*diceButton);

    addAndMakeVisible (*closeButton);
}

QBSavePresetPanel::~QBSavePresetPanel() = default;

//==============================================================================
void QBSavePresetPanel::updateTagButtons()
{
    for (size_t slot = 0; slot < tagButtons.size(); ++slot)
    {
        const auto text = QBChoiceLists::tagName (tags[slot]);

        // Setting changed texts alone leaves the other buttons untouched when one tag is chosen.
        if (tagButtons[slot]->getButtonText() != text)
            tagButtons[slot]->setButtonText (text);
    }
}

void QBSavePresetPanel::chooseTag (size_t slot)
{
    if (tagSelector == nullptr)
        return;

    // The selector belongs to the editor, which outlives this panel only by moments.
    tagSelector->showSingle (tags[slot], [safeThis = juce::Component::SafePointer<QBSavePresetPanel> (this), slot] (juce::uint8 chosen)
    {
        // Picking the tag already set changes nothing.
        if (safeThis == nullptr || chosen == safeThis->tags[slot])
            return;

        safeThis->tags[slot] = chosen;
        safeThis->updateTagButtons();
    });
}

void QBSavePresetPanel::save()
{
    // Spaces around the name are dropped, and a name that is blank after that leaves the panel
    // open with nothing saved or reported.
    const auto name = nameField.getText().trim();

    if (name.isEmpty())
        return;

    // User presets are filed under "U" and the name, so "Lead" is looked up as "ULead". This check
    // comes first: when a user preset and an imported one share the name, the question concerns
    // the user's.
    const auto userReference = "U" + name;

    if (library.getUserPresets().count (userReference) > 0)
    {
        askToOverwrite (userReference, name);
        return;
    }

    // Only an imported preset of exactly this name counts: "Lead" must not overwrite "Synth Lead".
    const auto imported = library.findImportedPresetEndingWith ("/" + name);

    // Without a match the preset is saved as a new user preset. A match that belongs to no pack (a
    // negative index) is refused with a message. A match inside a pack may be replaced after a
    // question, and the save then goes to the imported reference, not to a "U" one.
    if (imported.isEmpty())
        saveAs (userReference);
    else if (library.findPackOfPreset (imported) < 0)
        manager.getPopupController().addPopupMessage (QBPopupType::presetSaveFailed, name);
    else
        askToOverwrite (imported, name);
}

void QBSavePresetPanel::askToOverwrite (const juce::String& reference, const juce::String& name)
{
    manager.getPopupController().addPopupMessage (QBPopupType::confirmOverwritePreset, name,
        [safeThis = juce::Component::SafePointer<QBSavePresetPanel> (this), reference] (int result)
        {
            if (safeThis == nullptr)
                return;

            // An answer other than yes leaves the library alone and puts the keyboard back in the
            // name field, ready for another name.
            if (result == QBPopupController::resultYes)
                safeThis->saveAs (reference);
            else
                safeThis->nameField.grabKeyboardFocus();
        });
}

void QBSavePresetPanel::saveAs (const juce::String& reference)
{
    // The selected pack's index goes along with the preset. On failure the list is not rebuilt and
    // onSaved is not called, so the name and tags stay for another try.
    if (! library.savePreset (reference, tags, library.getSelectedPackIndex()))
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetSaveFailed, QBLibraryManager::getPresetDisplayName (reference));
        return;
    }

    presetList.rebuildTree (true);

    // Runs last, after the list has been rebuilt, so a handler that closes the panel interrupts
    // nothing here.
    if (onSaved)
        onSaved();
}

//==============================================================================
void QBSavePresetPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (QBUI::themeDeepColour);

    // A list without a viewport counts as having no scroll bar.
    const auto scrollBar = presetList.getViewport() != nullptr ? (float) presetList.getViewport()->getScrollBarThickness() : 0.0f;
    const auto cardX = w * cardXPercentOfWidth / 100.0f;
    g.setColour (QBUI::themeDarkColour);
    // At 400 by 300 with a scroll bar of 8, the card starts at x = 6, is 386 wide and 288 high.
    // The clamps hold its size at zero when the panel is smaller than its margins.
    g.fillRoundedRectangle (cardX, h * cardYPercent / 100.0f, juce::jmax (0.0f, w - cardX - scrollBar),
                            juce::jmax (0.0f, h - h * cardHeightLossPercent / 100.0f), h * cardCornerPercent / 100.0f);

    g.setColour (QBUI::themeDeepColour);
    // Drawn from the field's own bounds, so resized() alone decides where it lies.
    g.fillRoundedRectangle (nameField.getBounds().toFloat(), h * fieldCornerPercent / 100.0f);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (h * titleHeightPercent / 100.0f, fontKerning));
    g.drawText (title, juce::Rectangle<float> (0.0f, h * titleTopPercent / 100.0f, w, h * titleHeightPercent / 100.0f),
                juce::Justification::centred, true);
}

void QBSavePresetPanel::resized()
{
    const auto w = getWidth(), h = getHeight();

    const auto closeWidth = juce::jmin (w, savePanelPercentOf (w, closeWidthPercentOfWidth));
    closeButton->setBounds (w - closeWidth, 0, closeWidth, juce::jmin (h, savePanelPercentOf (h, closeHeightPercent)));

    const auto fieldWidth = savePanelPercentOf (w, fieldWidthPercentOfWidth);
    // Centres the field: at a width of 400 it is 346 wide and starts at 27. The save button and
    // the tags line up with the same edge.
    const auto x0 = (w - fieldWidth) / 2;
    const auto fieldHeight = savePanelPercentOf (h, fieldHeightPercent);
    const auto nameTop = savePanelPercentOf (h, nameTopPercent);

    saveButton->setBounds (x0, savePanelPercentOf (h, saveTopPercent), fieldWidth, fieldHeight);

    nameField.setBounds (x0, nameTop, fieldWidth, fieldHeight);
    nameField.setIndents (savePanelPercentOf (fieldWidth, nameIndentPercentOfFieldWidth), 0);
    // Applied to the text already typed as well, so it follows a change of the panel's size.
    nameField.applyFontToAllText (QBFonts::getSemiBoldFont ((float) fieldHeight * nameTextPercentOfField / 100.0f, fontKerning));

    const auto diceSide = juce::jmax (0, savePanelPercentOf (h, fieldHeightPercent));
    // The dice lies over the right end of the name field, which keeps its full width underneath.
    diceButton->setBounds (nameField.getRight() - diceSide, nameTop, diceSide, fieldHeight);

    const auto tagStep = savePanelPercentOf (w, tagStepPercentOfWidth);
    // With a field of 346 and a step of 118, a tag is 110 wide and the three start at 27, 145 and
    // 263. The last is placed from the field's right edge, so it ends flush with the name field
    // even when the width is clamped to zero.
    const auto tagWidth = juce::jmax (0, fieldWidth - 2 * tagStep);
    const auto tagTop = savePanelPercentOf (h, tagsTopPercent);
    const int tagX[] { x0, x0 + tagStep, x0 + fieldWidth - tagWidth };

    for (size_t slot = 0; slot < tagButtons.size(); ++slot)
        tagButtons[slot]->setBounds (tagX[slot], tagTop, tagWidth, fieldHeight);
}
