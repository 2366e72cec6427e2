#pragma once

#include <juce_core/juce_core.h>

/**
    The folders shared by every instance of every form of the program in a process: the
    application-data folder for the program's own files, and the user's Documents folder for the
    sample library. Both are worked out once, on first use, and never change afterwards; they are
    only paths, nothing here creates a directory. Safe to call from any thread.
*/

/** The user's application-data folder, then "Quillbright/Brindlex". */
juce::File getApplicationDataFolder();

struct QBUserFolders
{
    juce::File documentsFolder;   // default location of the sample library
    juce::File presetsFolder;
    juce::File groupsFolder;
    juce::File patternsFolder;    // arpeggiator pattern files
};

const QBUserFolders& getUserDocumentsFolders();
