#pragma once

#include <juce_core/juce_core.h>

/**
    The kinds of popup message. The number is part of the program's vocabulary: 0 to 20 are
    errors, 21 and above warnings, questions and progress. A message's text, title and buttons
    follow from its type (QBPopupContent).
*/
enum class QBPopupType : juce::uint8
{
    presetSystemFailed = 0,
    groupSaveFailed = 1,
    imageLoadFailed = 2,
    packImportFailed = 3,
    packExportFailed = 4,
    packNameExists = 5,
    spare6 = 6,
    presetLoadFailed = 7,
    presetSaveFailed = 8,
    presetNameExists = 9,
    newerVersion = 10,
    groupLoadFailed = 11,
    groupExportFailed = 12,
    groupImportFailed = 13,
    groupNameExists = 14,
    groupNameMissing = 15,
    patternLoadFailed = 16,
    patternSaveFailed = 17,
    libraryFolderInvalid = 18,
    samplesMissing = 19,
    libraryTransferFailed = 20,
    confirmDeletePack = 21,
    confirmDeletePreset = 22,
    spare23 = 23,
    confirmDeleteGroup = 24,
    spare25 = 25,
    confirmDeleteSounds = 26,
    confirmOverwriteGroup = 27,
    confirmOverwritePreset = 28,
    confirmLibraryTransfer = 29,
    spare30 = 30,
    libraryTransferProgress = 31,
    loadingProgress = 32,
    exportingProgress = 33,
    processingProgress = 34
};

constexpr int numPopupTypes = 35;
