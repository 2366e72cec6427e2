/*
 * Turns a popup type and the caller's text into the finished content of a popup. forType asks one
 * static function for each part, and QBPopupController::Popup builds its label, list, progress bar
 * and buttons from the result. The functions share no state, but they must agree on each type: the
 * text belongs in the label or in the list, and the buttons decide how the popup can be closed.
 * Several of them test ranges of QBPopupType, so the order of its enumerators matters.
 */
#include "editor/framework/QBPopupContent.h"

#include "core/QBIdentifiers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // The last type titled as an error: 20 still gives "ERROR", 21 gives "WARNING".
    constexpr int lastErrorType = 20;
    // Ends the line and leaves one blank line. It is built during static initialisation, so
    // getLabelText must not be called from another file's static initialisers.
    const juce::String paragraph { "\r\n\r\n" };

    // Both ends are included. A type inserted between two others in the enum joins the ranges that
    // span it, and so takes on their buttons or progress bar.
    bool isBetween (QBPopupType type, QBPopupType first, QBPopupType last)
    {
        return type >= first && type <= last;
    }
}

QBPopupContent QBPopupContent::forType (QBPopupType type, const juce::String& text)
{
    QBPopupContent content;
    content.title = getTitle (type);
    content.labelText = getLabelText (type, text);
    content.showsList = hasList (type);
    content.showsProgressBar = hasProgressBar (type);
    content.buttons = getButtons (type);

    // For types without a list the text can appear only through the label, and a type whose label
    // ignores it too, such as groupExportFailed, drops it.
    if (content.showsList)
        content.listText = text;

    return content;
}

juce::String QBPopupContent::getTitle (QBPopupType type)
{
    return (int) type <= lastErrorType ? "ERROR" : "WARNING";
}

juce::String QBPopupContent::getLabelText (QBPopupType type, const juce::String& text)
{
    using T = QBPopupType;

    // There is no default case, so a compiler that checks enum switches can report a new type that
    // has no text here.
    switch (type)
    {
        case T::presetSystemFailed:      return "Failed to create preset system on your drive." + paragraph
                                                + "Please contact support if the problem persists.";
        case T::imageLoadFailed:         return "Failed to load image file.";
        // The only label that adapts to an empty text; the others that use the text simply leave
        // its place blank.
        case T::packImportFailed:        return text.isEmpty() ? "Failed to import pack." + paragraph + "The file may be damaged."
                                                               : "Failed to import pack:" + paragraph + text;
        case T::packExportFailed:        return "Failed to export pack.";
        case T::packNameExists:          return "Pack with the following name already exists:" + paragraph + text;
        case T::presetLoadFailed:        return "Failed to load preset with name:" + paragraph + text;
        case T::presetSaveFailed:        return "Failed to save preset with name:" + paragraph + text;
        case T::presetNameExists:        return "Preset with the following name already exists:" + paragraph + text;
        case T::newerVersion:            return "The preset or plugin state was saved with newer version of " + QBIds::productName;
        case T::groupLoadFailed:         return "Failed to load group with name:" + paragraph + text;
        case T::groupExportFailed:       return "Failed to export group.";
        case T::groupImportFailed:       return "Failed to import group." + paragraph + "The file may be damaged.";
        case T::groupNameExists:         return "Group with the following name already exists:" + paragraph + text;
        case T::groupSaveFailed:         return "Unable to save group.";
        case T::groupNameMissing:        return "Unable to save group without a name." + paragraph
                                                + " Please add a name before attempting to save.";
        case T::patternLoadFailed:       return "Failed to load pattern with name:" + paragraph + text;
        case T::patternSaveFailed:       return "Failed to save pattern with name:" + paragraph + text;
        // The names go into the list, not the label. The controller adds later ones to an open
        // popup of this type, so this sentence has to fit any number of them.
        case T::samplesMissing:          return "The following audio samples are missing or invalid:";
        case T::libraryTransferFailed:   return "Failed to move the sample library: this file could not be copied." + paragraph
                                                + "The library stays at its old location.";
        // The text sits inside the sentence: "Strings" gives "Are you sure you want to delete
        // Strings pack?".
        case T::confirmDeletePack:       return "Are you sure you want to delete " + text + " pack?" + paragraph
                                                + "Remove user presets and imported samples along with the pack?";
        case T::confirmDeletePreset:     return "Are you sure you want to delete this preset:" + paragraph + text;
        case T::confirmDeleteGroup:      return "Are you sure you want to Delete this Group ?" + paragraph + text + " " + paragraph
                                                + "The Group will be permanently deleted which may affect Presets that are using this Group.";
        case T::confirmDeleteSounds:     return "Are you sure you want to delete the following sounds?" + paragraph;
        case T::confirmOverwriteGroup:   return "Are you sure you want to Overwrite this Group ?" + paragraph + text;
        case T::confirmOverwritePreset:  return "Are you sure you want to Overwrite this Preset ?" + paragraph + text;
        case T::confirmLibraryTransfer:  return "Would you like to transfer content of the library folder to new location?\r\n"
                                                "This action is recommended";
        case T::libraryTransferProgress: return "Transfering library content to new location";
        case T::loadingProgress:         return "Loading..." + paragraph + "Please wait.";
        case T::exportingProgress:       return "Exporting..." + paragraph + "Please wait.";
        case T::processingProgress:      return "Processing..." + paragraph + "Please wait.";

        // These types get an empty label, as does a value that matches no case.
        case T::spare6: case T::libraryFolderInvalid:
        case T::spare23: case T::spare25: case T::spare30:
            break;
    }

    return {};
}

// The labels of these four types leave the passed text out. A type added here should do the same,
// or its text would show twice.
bool QBPopupContent::hasList (QBPopupType type)
{
    return type == QBPopupType::samplesMissing
        || type == QBPopupType::libraryTransferFailed
        || type == QBPopupType::confirmDeleteSounds
        || type == QBPopupType::confirmLibraryTransfer;
}

// Showing the bar does not depend on a job's value being passed: without one, the popup shows a
// bar that stays at its starting value.
bool QBPopupContent::hasProgressBar (QBPopupType type)
{
    return isBetween (type, QBPopupType::libraryTransferProgress, QBPopupType::processingProgress);
}

// Use each result once per popup, because Popup keeps one button per result and a second would
// replace the first. Keys should differ too, since Popup::keyPressed takes the first match. The
// order here does not set the positions, which Popup::layOutButtons chooses by result.
std::vector<QBPopupContent::Button> QBPopupContent::getButtons (QBPopupType type)
{
    const auto escape = juce::KeyPress::escapeKey;
    const auto enter = juce::KeyPress::returnKey;

    if (type == QBPopupType::confirmDeletePack)   // Escape cancels; "No" deletes the pack alone
        return { { "Cancel", resultCancel, escape }, { "Yes", resultYes, enter }, { "No", resultNo, 0 } };

    if (isBetween (type, QBPopupType::confirmDeletePreset, QBPopupType::confirmLibraryTransfer))
        return { { "Yes", resultYes, enter }, { "No", resultNo, escape } };

    // With no buttons, neither a key nor a click beside the popup closes it; the code that opened
    // it has to have it removed. This range starts at loadingProgress, later than the one in
    // hasProgressBar.
    if (isBetween (type, QBPopupType::loadingProgress, QBPopupType::processingProgress))
        return {};

    // Escape is the only shortcut here; Return is not bound to Ok.
    return { { "Ok", resultOk, escape } };
}

// The pointer leads into this object's own vector, so it lasts only while the content lives and
// its buttons stay unchanged. Null means the popup does not offer that result, which is how
// pressButton refuses it.
const QBPopupContent::Button* QBPopupContent::findButton (int result) const
{
    for (const auto& button : buttons)
        if (button.result == result)
            return &button;

    return nullptr;
}
