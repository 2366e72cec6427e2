#pragma once

#include "core/qbr/ListenerList.h"

#include <memory>
#include <set>
#include <vector>

class QBManager;
class QBGroupManager;

/**
    The sound library: packs, presets, favourites and the sample-library folder. Owns the group
    manager. Message thread, except the background jobs it runs on the shared pool.

    A preset is named by its reference: "U" + name for a user preset (Presets/User/name.qvset),
    "I" + pack folder + "/" + name for an imported one (Presets/Imported/folder/name.qvset).
*/
class QBLibraryManager
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void loadedPresetChanged() {}
        virtual void selectedPackChanged() {}
        virtual void browserFolderChanged() {}
        virtual void presetFilterCategoryChanged() {}
        virtual void libraryErrorShown (const juce::String&) {}
    };

    struct Pack
    {
        juce::String name;
        std::set<juce::String> presets;   // preset references, in the framework's string order
    };

    explicit QBLibraryManager (QBManager& manager);
    ~QBLibraryManager();

    /** Reads the preset file a reference names and applies it as a preset. Returns false and
        reports the error when the file holds no preset. */
    bool loadPreset (const juce::String& reference);

    juce::File getPresetFile (const juce::String& reference) const;

    void setLoadedPreset (const juce::String& reference);
    const juce::String& getLoadedPreset() const noexcept    { return loadedPreset; }

    void setSelectedPackIndex (juce::int16 index);
    void setBrowserFolder (juce::uint8 folder);
    void setPresetFilterCategory (juce::uint8 category);
    juce::int16 getSelectedPackIndex() const noexcept       { return selectedPackIndex; }
    juce::uint8 getBrowserFolder() const noexcept           { return browserFolder; }
    juce::uint8 getPresetFilterCategory() const noexcept    { return presetFilterCategory; }

    std::set<juce::String>& getFavorites() noexcept         { return favorites; }
    std::vector<Pack>& getPacks() noexcept                  { return packs; }

    const juce::File& getSampleLibraryFolder() const noexcept   { return sampleLibraryFolder; }

    /** Starts importing a ".qvpack" archive; always true, since the import reports its own
        failures. Stand-in until the import job exists: the request is only recorded. */
    bool importPack (const juce::URL& archive);
    const std::vector<juce::URL>& getRequestedImports() const noexcept  { return requestedImports; }

    QBGroupManager& getGroupManager() noexcept              { return *groupManager; }

    void addListener (Listener* l)                          { listeners.add (l); }
    void removeListener (Listener* l)                       { listeners.remove (l); }

private:
    QBManager& manager;

    juce::String loadedPreset;
    juce::int16 selectedPackIndex = -1;
    juce::uint8 browserFolder = 0;
    juce::uint8 presetFilterCategory = 0;
    std::set<juce::String> favorites;
    std::vector<Pack> packs;
    juce::File sampleLibraryFolder;
    std::vector<juce::URL> requestedImports;
    std::unique_ptr<QBGroupManager> groupManager;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBLibraryManager)
};
