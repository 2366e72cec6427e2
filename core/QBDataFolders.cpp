/*
 * Resolves the program's folder paths. Function-local statics hold the results, so the language
 * guarantees a single initialisation even when several threads ask first.
 */
#include "core/QBDataFolders.h"

namespace
{
    juce::File productFolderIn (juce::File::SpecialLocationType location)
    {
        return juce::File::getSpecialLocation (location)
                   .getChildFile ("Quillbright")
                   .getChildFile ("Brindlex");
    }

    QBUserFolders makeUserFolders()
    {
        // Reading this through the getter initialises its static too, so presets, groups and
        // patterns share one parent folder.
        const auto appData = getApplicationDataFolder();

        return { productFolderIn (juce::File::userDocumentsDirectory),
                 appData.getChildFile ("Presets"),
                 appData.getChildFile ("Groups"),
                 appData.getChildFile ("Patterns") };
    }
}

juce::File getApplicationDataFolder()
{
    static const auto folder = productFolderIn (juce::File::userApplicationDataDirectory);
    return folder;
}

const QBUserFolders& getUserDocumentsFolders()
{
    static const auto folders = makeUserFolders();
    return folders;
}
