#pragma once

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBTextButton.h"
#include "editor/library/QBColourSelectorComponent.h"
#include "editor/library/QBSliderBoxLAF.h"

#include <array>

class QBManager;
class QBLibraryManager;

/**
    The pack panel of the library page. Showing, it is a strip with the selected pack's name,
    author and description and "EDIT". Editing, it is a full-height form on the library's working
    copy of a pack (the cached pack): name, author, description, cover, panel opacity, the two
    panel colours, the button colour and the four layer colours, with "CANCEL" and "SAVE". Each
    change goes into the working copy at once and is announced (cachedPackUpdated), so the editor
    recolours live; nothing reaches the engines, so no undo step is recorded. "SAVE" stores the
    copy as a new pack or over the selected one; "CANCEL", leaving the page or destruction drops
    it.

    Every size is a proportion of referenceHeight, the library page's height, which the page
    sets before each layout. Message thread only.
*/
class QBPackBox : public juce::Component
{
public:
    /** The text editors' look: a rounded dark field. */
    class TextEditorLAF : public QBDefaultLAF
    {
    public:
        void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    };

    explicit QBPackBox (QBManager& manager);
    ~QBPackBox() override;

    /** Enters or leaves editing (`newPack`: the working copy starts as a new pack). */
    void setEditing (bool editing, bool newPack);
    bool isEditing() const noexcept         { return editing; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The box's height while showing a pack: a quarter of the reference height. */
    static int getDisplayHeight (int referenceHeight);

    static const juce::String namePlaceholder;      // "Enter pack name before saving"
    static constexpr int maxAuthorLength = 30, maxDescriptionLength = 120;

    int referenceHeight = 0;
    TextEditorLAF textEditorLookAndFeel;
    QBManager& manager;
    QBLibraryManager& library;

    QBTextButton editButton;
    juce::TextEditor nameEditor, authorEditor, descriptionEditor;
    QBDrawableButton diceButton;
    QBTextButton coverButton, removeCoverButton;
    std::array<std::unique_ptr<QBColourSelectorComponent>, 4> layerColourRows;
    std::unique_ptr<QBColourSelectorComponent> panelTopRow, panelBottomRow, buttonColourRow;
    QBSliderBoxLAF sliderLookAndFeel;
    juce::Slider opacitySlider;
    QBTextButton cancelButton, saveButton;

    QBFileChooser coverChooser;
    juce::File coverFolder;             // where the next cover chooser starts

private:
    void styleFormButton (QBTextButton& button, const juce::String& text);
    void styleCoverButton (QBTextButton& button, const juce::String& text);
    void setUpColourRows();
    void setUpOpacitySlider();
    void showCachedPack();
    void save();
    void cancel();
    void chooseCover();
    bool isPackSelected() const;
    std::array<QBColourSelectorComponent*, 7> getColourRows() const;
    void layOutTopBlock (int margin, int innerWidth, int editWidth);
    void layOutLowerRows (int x, int width, int top, int editWidth);

    bool editing = false;
    bool newPack = false;
    int displayHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPackBox)
};
