#pragma once

#include "editor/framework/QBCachedDropShadow.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"

#include <memory>

class QBManager;
class QBArpsManager;

/**
    The "SAVE NEW PATTERN" overlay of the arpeggiator page: a box centred on the page with the
    pattern's name, a dice for a random name, SAVE and a close button. It saves the shown
    arpeggiator's settings as a user pattern. The page shows it while the pattern manager's
    save-panel flag is set; only the box takes the mouse, so the page around it stays usable.
    Message thread only.
*/
class QBSaveArpPatternPanel : public juce::Component
{
public:
    explicit QBSaveArpPatternPanel (QBManager& manager);
    ~QBSaveArpPatternPanel() override;

    /** Saves under the typed name, trimmed; an empty name saves nothing and keeps the panel
        open. A name the pattern manager refuses is reported and the panel stays open. */
    void save();

    /** Clears the pattern manager's save-panel flag, which makes the page hide the panel. */
    void hide();

    /** The box, and the part of it that takes the mouse (the box without its lower margin). */
    juce::Rectangle<int> getBoxBounds() const;
    bool hitTest (int x, int y) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBArpsManager& arps;
    QBCachedDropShadow shadow;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<QBTextButton> saveButton;
    std::unique_ptr<QBDrawableButton> diceButton;
    std::unique_ptr<QBDrawableButton> closeButton;

private:
    void buildNameEditor();
    void buildButtons();
    void fitNameEditorText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSaveArpPatternPanel)
};
