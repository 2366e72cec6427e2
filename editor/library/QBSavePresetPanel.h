#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"

#include <array>
#include <functional>
#include <memory>

class QBManager;
class QBLibraryManager;
class QBPresetList;
class QBTagSelectorPanel;

/**
    The "SAVE NEW PRESET" overlay at the top of the library page's right column: a name (typed,
    or rolled with the dice), up to three tags and SAVE, which writes the instrument's present
    sound as a preset of the selected pack. A name that already names a user preset, or the whole
    name of a pack's imported preset, is overwritten only after the user says yes. Failures are
    reported through the popup controller and leave the panel open with its text.

    The close button's action is set by the preset bar; the library page sets onSaved. Saving
    changes no engine, so it records no undo step. Message thread only.
*/
class QBSavePresetPanel : public juce::Component
{
public:
    using Tags = std::array<juce::uint8, 3>;

    QBSavePresetPanel (QBManager& manager, QBPresetList& presetList, QBTagSelectorPanel* tagSelector);
    ~QBSavePresetPanel() override;

    /** Run after a successful save; may be empty. */
    std::function<void()> onSaved;

    /** Shows each tag slot's name on its button ("-" for none). */
    void updateTagButtons();

    /** SAVE: the trimmed name as a user preset, asking first before anything is overwritten. */
    void save();

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBLibraryManager& library;
    QBPresetList& presetList;
    QBTagSelectorPanel* tagSelector;
    juce::TextEditor nameField;
    std::array<std::unique_ptr<QBTextButton>, 3> tagButtons;
    std::unique_ptr<QBTextButton> saveButton;
    std::unique_ptr<QBDrawableButton> diceButton, closeButton;

    /** The preset's three tag bytes: 0 none, a genre below 128, 128 + a category. */
    Tags tags {};

    static const juce::String title;    // "SAVE NEW PRESET"

private:
    void chooseTag (size_t slot);
    void askToOverwrite (const juce::String& reference, const juce::String& name);
    void saveAs (const juce::String& reference);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSavePresetPanel)
};
