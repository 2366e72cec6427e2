// Sheets of the popup controller: every popup type as the editor shows it, the pressed
// buttons, and a 1024 x 768 editor with popups stacked over it under their shadow.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"
#include "support/HeadlessWindow.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPopupController.h"

#include <atomic>

namespace
{
/** A 1024 x 768 editor on screen with its look, its background and a popup controller over it. */
struct EditorWithPopups : HeadlessWindow
{
    // The window is built at the fixed size of 1024 x 768, so the controller's bounds below match
    // it. A caller that resizes the window must set the controller's bounds again, because this
    // struct does not override resized().
    EditorWithPopups() : HeadlessWindow (1024, 768)
    {
        setOpaque (true);
        setLookAndFeel (&lookAndFeel);
        // addChildComponent leaves the visible flag as the controller has it, where
        // addAndMakeVisible would turn it on.
        addChildComponent (popups);
        popups.setBounds (getLocalBounds());
    }

    // The body runs before the members are destroyed, so the window lets go of the controller and
    // the look while both still exist. JUCE does not own a look it is given, and asserts in debug
    // builds when one is destroyed while still in use.
    ~EditorWithPopups() override
    {
        removeChildComponent (&popups);
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // A stand-in for the pages: the background, a page area and the layers strip.
        g.fillAll (QBUI::themeBackgroundColour);
        g.setColour (QBUI::themeDeepColour);
        g.fillRoundedRectangle (5.0f, 5.0f, 1014.0f, 482.0f, 8.0f);

        for (int layer = 0; layer < 4; ++layer)
        {
            g.setColour (QBUI::themeDeepColour);
            // The four panels share the width of the page area: 4 x 253.5 is 1014. Each is 247.5
            // wide and starts 3 pixels into its slot, which leaves 6 pixels between neighbours;
            // the first starts at 8 and the last ends at 1016.
            g.fillRoundedRectangle (5.0f + (float) layer * 253.5f + 3.0f, 492.0f, 247.5f, 271.0f, 8.0f);
            g.setColour (QBUI::defaultLayerColours[(size_t) layer]);
            // The colour bar sits 10 pixels inside its panel's left and top edges. Its radius of 3
            // is half its height, so the ends are round.
            g.fillRoundedRectangle (5.0f + (float) layer * 253.5f + 13.0f, 502.0f, 80.0f, 6.0f, 3.0f);
        }

        g.setColour (QBUI::themeTextColour);
        g.setFont (QBFonts::getSemiBoldFont (18.0f, 0.1f));
        g.drawText ("the editor's pages", getLocalBounds().withHeight (120), juce::Justification::centred);
    }

    // Members are destroyed in reverse order, so the images are released after the popups and the
    // look.
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    QBPopupController popups;
};

/** The text each caller passes for a type, as the program would. */
juce::String sampleText (QBPopupType type)
{
    switch (type)
    {
        case QBPopupType::packImportFailed:       return "pack.kvx is missing from the archive";
        case QBPopupType::packNameExists:         return "Analog Dreams";
        case QBPopupType::presetLoadFailed:
        case QBPopupType::presetSaveFailed:
        case QBPopupType::presetNameExists:
        case QBPopupType::confirmDeletePreset:
        case QBPopupType::confirmOverwritePreset: return "Glass Pad Evening";
        case QBPopupType::groupLoadFailed:
        case QBPopupType::groupNameExists:
        case QBPopupType::confirmDeleteGroup:
        case QBPopupType::confirmOverwriteGroup:  return "Felt Piano Layers";
        case QBPopupType::patternLoadFailed:
        case QBPopupType::patternSaveFailed:      return "Broken Stairs";
        // Types that name several items get one string with the items parted by "\r\n", here three
        // paths.
        case QBPopupType::samplesMissing:         return "/home/user/Brindlex/Imported Samples/kick_01.wav\r\n"
                                                         "/home/user/Brindlex/Imported Samples/snare_rim.wav\r\n"
                                                         "/home/user/Music/pads/warm_pad_C3.flac";
        case QBPopupType::libraryTransferFailed:  return "/home/user/Documents/Quillbright/Brindlex/Imported Samples/Analog Dreams/kick_01.wav";
        case QBPopupType::confirmDeletePack:      return "Analog Dreams";
        case QBPopupType::confirmDeleteSounds:    return "Warm Pad C3\r\nWarm Pad C4\r\nBell Layer";
        case QBPopupType::confirmLibraryTransfer: return "/home/user/Documents/Quillbright/Brindlex\r\n/media/samples/Brindlex";
        default:                                  return {};
    }
}

// The caption is the enum's number, the title in lower case, then ", list" and ", progress" for
// the types that have them.
juce::String describe (QBPopupType type)
{
    return juce::String ((int) type) + ": " + QBPopupContent::getTitle (type).toLowerCase()
         + (QBPopupContent::hasList (type) ? ", list" : "") + (QBPopupContent::hasProgressBar (type) ? ", progress" : "");
}

/** Every popup type from `first` to `last`, three to a row. */
juce::Image popupTypes (QBPopupType first, QBPopupType last)
{
    // One editor serves the whole loop, so each pass has to take its popup away again before the
    // next is added.
    EditorWithPopups editor;
    // The address matters as well as the value: it is handed over with each popup and is later the
    // key for removePopupsBoundTo.
    std::atomic<double> progress { 0.45 };
    SnapshotSheet sheet ({}, 540, 200);
    int column = 0;

    // The loop walks the enum's numeric values and includes both ends, so the sheet's contents
    // follow the order in which the enum declares its types.
    for (auto i = (int) first; i <= (int) last; ++i)
    {
        const auto type = (QBPopupType) i;

        // The post-increment makes cells 0, 3, 6 and so on open a row. With 20 as the last type,
        // the row that starts at type 10 is titled "10 to 12".
        if (column++ % 3 == 0)
            sheet.addRow (juce::String (i) + (i + 2 <= (int) last ? " to " + juce::String (juce::jmin (i + 2, (int) last)) : juce::String()));

        editor.popups.addPopupMessage (type, sampleText (type), {}, &progress);
        // The reference is good only until the popup is removed, so the picture is taken first.
        auto& popup = *editor.popups.getNewestPopup();
        sheet.addCell (popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f), describe (type));
        editor.popups.removePopupsBoundTo (&progress);

        // A popup that was not removed through its progress value is still the newest one here and
        // is removed by its type instead. The check compares addresses and reads nothing from the
        // popup.
        if (editor.popups.getNewestPopup() == &popup)
            editor.popups.removePopupMessage (type, QBPopupController::resultOk);
    }

    return sheet.render();
}

juce::Image errorPopups()       { return popupTypes (QBPopupType::presetSystemFailed, QBPopupType::libraryTransferFailed); }
juce::Image questionPopups()    { return popupTypes (QBPopupType::confirmDeletePack, QBPopupType::spare30); }
juce::Image progressPopups()    { return popupTypes (QBPopupType::libraryTransferProgress, QBPopupType::processingProgress); }

/** Each button of a three-button and a two-button question held down. */
juce::Image heldButtons()
{
    EditorWithPopups editor;
    SnapshotSheet sheet ({}, 540, 200);

    for (const auto type : { QBPopupType::confirmDeletePack, QBPopupType::confirmDeletePreset, QBPopupType::presetLoadFailed })
    {
        sheet.addRow (describe (type));
        editor.popups.addPopupMessage (type, sampleText (type));
        auto& popup = *editor.popups.getNewestPopup();

        // getButton gives null for a result the popup has no button for, so one list of four
        // results serves popups with different sets of buttons.
        for (const auto result : { QBPopupController::resultYes, QBPopupController::resultNo,
                                   QBPopupController::resultCancel, QBPopupController::resultOk })
        {
            if (auto* button = popup.getButton (result))
            {
                // Setting the state directly shows the button pressed without a click, so the
                // popup stays open. It goes back to normal after the picture, so that each cell
                // shows a single held button.
                button->setState (juce::Button::buttonDown);
                sheet.addCell (popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f), button->getButtonText() + " held");
                button->setState (juce::Button::buttonNormal);
            }
        }

        editor.popups.removePopupMessage (type, QBPopupController::resultCancel);
    }

    return sheet.render();
}

/** Three popups stacked over the editor: only the newest shows, under its shadow. */
juce::Image editorWithPopups()
{
    EditorWithPopups editor;
    editor.popups.addPopupMessage (QBPopupType::presetLoadFailed, sampleText (QBPopupType::presetLoadFailed));
    editor.popups.addPopupMessage (QBPopupType::confirmDeletePack, sampleText (QBPopupType::confirmDeletePack));
    editor.popups.addPopupMessage (QBPopupType::confirmDeletePreset, sampleText (QBPopupType::confirmDeletePreset));
    // The whole editor is drawn here, not just the popup, so the painted pages appear behind it.
    // The popup added last, confirmDeletePreset, is the newest.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

/** The same at the smallest and the largest editor sizes of a 1080-pixel display. */
juce::Image popupSizes()
{
    SnapshotSheet sheet ({ "388 x 291", "1368 x 1026" }, 720, 270);
    sheet.addRow ("confirm delete pack");

    // Both sizes keep the 4:3 shape of 1024 x 768.
    for (const auto [width, height] : { std::pair<int, int> { 388, 291 }, { 1368, 1026 } })
    {
        EditorWithPopups editor;
        // The constructor has already laid everything out at 1024 x 768, so the window and then
        // the controller are resized before the popup is added.
        editor.setSize (width, height);
        editor.popups.setBounds (editor.getLocalBounds());
        editor.popups.addPopupMessage (QBPopupType::confirmDeletePack, sampleText (QBPopupType::confirmDeletePack));
        auto& popup = *editor.popups.getNewestPopup();
        sheet.addCell (popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f));
    }

    return sheet.render();
}
} // namespace

// The name is also the path under the output folder: "popups/errors" is written to
// popups/errors.png, so the part before the slash becomes a subfolder.
BRINDLEX_SNAPSHOT ("popups/errors", errorPopups);
BRINDLEX_SNAPSHOT ("popups/questions", questionPopups);
BRINDLEX_SNAPSHOT ("popups/progress", progressPopups);
BRINDLEX_SNAPSHOT ("popups/held_buttons", heldButtons);
BRINDLEX_SNAPSHOT ("popups/editor", editorWithPopups);
BRINDLEX_SNAPSHOT ("popups/sizes", popupSizes);
