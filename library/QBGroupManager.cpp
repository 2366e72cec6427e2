#include "library/QBGroupManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBStoredPath.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "library/QBLibraryManager.h"

QBGroupManager::QBGroupManager (QBManager& owner, QBLibraryManager& libraryManager)
    : manager (owner),
      library (libraryManager)
{
}

bool QBGroupManager::loadGroupWithName (const juce::String& name, juce::uint8 layerIndex)
{
    if (layerIndex >= numLayers)
        return false;

    {
        const juce::ScopedLock sl (manager.getProcessor().getCallbackLock());
        manager.getLayer (layerIndex).getSamplerEngine().turnOffAllVoices (false);
    }

    // No group files can be read yet, so every name ends with the layer holding no group.
    juce::ignoreUnused (name);
    groupNames[layerIndex] = {};
    listeners.call ([layerIndex] (Listener& l) { l.currentGroupChanged (layerIndex); });
    return false;
}

void QBGroupManager::setGroupName (const juce::String&, juce::uint8 layerIndex, bool isTouched)
{
    if (layerIndex >= numLayers)
        return;

    groupNames[layerIndex] = {};
    touched[layerIndex] = isTouched;
    listeners.call ([layerIndex] (Listener& l) { l.currentGroupChanged (layerIndex); });
}

void QBGroupManager::setGroupTouched (juce::uint8 layerIndex)
{
    if (layerIndex >= numLayers)
        return;

    touched[layerIndex] = true;
    listeners.call ([layerIndex] (Listener& l) { l.groupTouchedChanged (layerIndex); });
}

QBSampleLocation QBGroupManager::resolveSamplePath (const juce::String& storedPath) const
{
    const auto path = QBStoredPath::toStored (storedPath);
    const auto& folder = library.getSampleLibraryFolder();

    // The archive ends at the first ".qvsample" followed by a separator; the rest is the entry.
    const juce::String archiveEnd = juce::String (QBSampleLocation::archiveMarker) + "/";

    if (const auto marker = path.indexOf (archiveEnd); marker >= 0)
    {
        const auto archive = QBStoredPath::toFileInFolder (path.substring (0, marker + archiveEnd.length() - 1), folder);
        const auto entry = path.substring (marker + archiveEnd.length());

        return archive.has_value() && entry.isNotEmpty() ? QBSampleLocation::inArchive (*archive, entry) : QBSampleLocation {};
    }

    const auto file = QBStoredPath::toFileInFolder (path, folder);
    return file.has_value() ? QBSampleLocation::fromFile (*file) : QBSampleLocation {};
}
