#include "library/QBLibraryManager.h"

#include "core/QBDataFolders.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "library/QBGroupManager.h"

QBLibraryManager::QBLibraryManager (QBManager& owner)
    : manager (owner),
      sampleLibraryFolder (getUserDocumentsFolders().documentsFolder),
      groupManager (std::make_unique<QBGroupManager> (owner, *this))
{
}

QBLibraryManager::~QBLibraryManager() = default;

juce::File QBLibraryManager::getPresetFile (const juce::String& reference) const
{
    const auto presets = getUserDocumentsFolders().presetsFolder;
    const auto relative = reference.substring (1) + QBIds::presetExtension;

    if (reference.startsWithChar ('U'))
        return presets.getChildFile ("User").getChildFile (relative);

    if (reference.startsWithChar ('I'))
        return presets.getChildFile ("Imported").getChildFile (relative);

    return {};
}

bool QBLibraryManager::loadPreset (const juce::String& reference)
{
    const auto file = getPresetFile (reference);
    auto xml = file.existsAsFile() ? juce::XmlDocument::parse (file) : nullptr;

    if (xml == nullptr || ! xml->hasTagName (QBIds::presetTag))
    {
        listeners.call ([reference] (Listener& l) { l.libraryErrorShown (reference); });
        return false;
    }

    manager.loadState (xml.get(), true);
    setLoadedPreset (reference);
    return true;
}

void QBLibraryManager::setLoadedPreset (const juce::String& reference)
{
    if (loadedPreset == reference)
        return;

    loadedPreset = reference;
    listeners.call ([] (Listener& l) { l.loadedPresetChanged(); });
}

bool QBLibraryManager::importPack (const juce::URL& archive)
{
    requestedImports.push_back (archive);
    return true;
}

void QBLibraryManager::setSelectedPackIndex (juce::int16 index)
{
    if (selectedPackIndex == index)
        return;

    selectedPackIndex = index;
    listeners.call ([] (Listener& l) { l.selectedPackChanged(); });
}

void QBLibraryManager::setBrowserFolder (juce::uint8 folder)
{
    if (browserFolder == folder)
        return;

    browserFolder = folder;
    listeners.call ([] (Listener& l) { l.browserFolderChanged(); });
}

void QBLibraryManager::setPresetFilterCategory (juce::uint8 category)
{
    if (presetFilterCategory == category)
        return;

    presetFilterCategory = category;
    listeners.call ([] (Listener& l) { l.presetFilterCategoryChanged(); });
}
