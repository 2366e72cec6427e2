#pragma once

#include "core/QBDataFolders.h"
#include "core/qbr/ListenerList.h"
#include "core/qbr/MessageThreadCaller.h"
#include "editor/framework/QBPopupType.h"
#include "library/QBLibraryJob.h"
#include "library/QBLibraryPack.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QBManager;
class QBGroupManager;
class QBPresetAudition;

/**
    The sound library of one instance: where presets, pack pictures and the library file live,
    the pack list, the user's presets and favourites, the browsing state, the loaded preset and
    the pack being edited. It tells the editor of every change through its listeners and runs its
    long work as jobs on the shared pool (pack pictures: QBCreatePackImageJob, QBPackCoverJob).
    Owns the group manager and the audition (QBPresetAudition).

    A preset is named by its reference: "U" + name for a user preset (Presets/User/name.qvset),
    "I" + pack folder + "/" + name for an imported one (Presets/Imported/folder/name.qvset).

    Threads: built, destroyed and used on the message thread. Jobs run on the shared pool; they
    reach the editor through the listeners, the popup controller and callOnMessageThread, all of
    which deliver on the message thread. `lock` (recursive) guards the pack list, the packs'
    preset sets, `userPresets` and `favorites` while they change; read-only walks on the message
    thread take no lock. The library file's job gets a finished document, so it touches nothing
    of the manager.

    Destruction cancels this manager's own jobs and waits for them (running jobs are asked to
    stop), then finishes a library-file write that had not run yet, so closing an instance never
    leaves a change unsaved or a job running on a manager that has gone.
*/
class QBLibraryManager
{
public:
    using Pack = QBLibraryPack;
    using PackImage = QBLibraryPackImage;

    /** The folder the library browser shows. */
    enum class FolderId : juce::uint8
    {
        soundsFolder = 0,       // the packs ("Sounds")
        userFolder = 1,         // the user's presets ("User")
        favoritesFolder = 2     // the favourites ("Favorites")
    };

    /** The preset whose groups the library browser shows. */
    struct PreloadedPreset
    {
        juce::String name;
        std::array<juce::String, 4> groupNames;
        std::array<juce::uint8, 4> layerGroupEdited {};
        std::array<std::unique_ptr<juce::XmlElement>, 4> layerSounds;
        std::array<juce::uint8, 3> tags {};
    };

    /** Every slot has an empty default; a listener overrides what it needs. Called on the
        message thread only. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** The loaded preset changed, or its reference did; passes the reference held when the
            listener is called. */
        virtual void loadedPresetChanged (juce::String /*loadedPresetName*/) {}
        virtual void preloadedPresetChanged (juce::String /*preloadedPresetName*/) {}
        virtual void browserFolderChanged() {}
        virtual void selectedPackChanged() {}
        virtual void presetFilterChanged() {}
        virtual void favoritesChanged() {}
        virtual void packImageChanged (juce::int16 /*packIndex*/) {}

        /** The current pack may have changed (see getCurrentPack). */
        virtual void cachedPackChanged() {}
        virtual void packListChanged() {}
        virtual void presetPreviewChanged() {}
        virtual void colourPickerClosed (bool /*accepted*/, juce::uint8 /*colourIndex*/) {}
    };

    static const juce::String saveContentJobName;   // "library-save-content"

    /** Builds the folder tree and reads the library; when the tree cannot be made the user is
        told once and the manager holds no library. The folders default to the user's. */
    explicit QBLibraryManager (QBManager& manager, const QBUserFolders& folders = getUserDocumentsFolders());
    ~QBLibraryManager();

    void addListener (Listener* listener)               { listeners.add (listener); }
    void removeListener (Listener* listener)            { listeners.remove (listener); }

    //==============================================================================
    // Notifications. Callable on any thread: off the message thread they are delivered later,
    // in order, on the message thread; names are read when a listener is called.

    void notifyLoadedPresetChanged();
    void notifyPreloadedPresetChanged();
    void notifyBrowserFolderChanged();
    void notifySelectedPackChanged();
    void notifyPresetFilterChanged();
    void notifyFavoritesChanged();
    void notifyPackImageChanged (juce::int16 packIndex);
    void notifyCachedPackChanged();
    void notifyPackListChanged();
    void notifyPresetPreviewChanged();
    void notifyColourPickerClosed (bool accepted);

    //==============================================================================
    // Folders and references. These read only what construction fixed; any thread.

    /** The file of a preset reference: "U" names Presets/User, any other first letter
        Presets/Imported; "/" inside the name descends into sub-folders. A reference that would
        lead out of its folder names no file. */
    juce::File getPresetFile (const juce::String& reference) const;

    /** The name shown for a reference: after the first "/" for an imported preset that has
        one, otherwise without the first letter. */
    static juce::String getPresetDisplayName (const juce::String& reference);

    const juce::File& getUserPresetsFolder() const noexcept     { return userPresetsFolder; }
    const juce::File& getImportedPresetsFolder() const noexcept { return importedPresetsFolder; }
    const juce::File& getImageCacheFolder() const noexcept      { return imageCacheFolder; }
    const juce::File& getLibraryFile() const noexcept           { return libraryFile; }
    const juce::File& getSampleLibraryFolder() const noexcept   { return libraryPath; }
    const juce::File& getDefaultSampleLibraryFolder() const noexcept    { return defaultLibraryPath; }

    /** False when the folder tree could not be made: then nothing is read or saved. */
    bool hasLibrary() const noexcept                            { return libraryLoaded; }

    //==============================================================================
    // The library file.

    /** Rescans the user presets and reads the library file: the sample library folder, the
        favourites and the packs. A missing, unreadable or foreign file keeps what is held. */
    void loadContent();

    /** Lists the preset files directly in Presets/User as "U" references. */
    void scanUserPresets();

    /** Writes the library file in the background from the state as it is now, replacing a
        write of this manager that has not run yet. Waits for one that is running. */
    void saveContent();

    //==============================================================================
    // The loaded preset and favourites.

    /** Applies a preset file; a file that holds no preset is reported and changes nothing. */
    void loadPreset (const juce::String& reference);

    /** Records which preset the instrument holds without applying it. */
    void setLoadedPreset (const juce::String& reference);

    const juce::String& getLoadedPresetName() const noexcept        { return loadedPresetName; }
    juce::int16 getLoadedPresetPackIndex() const noexcept           { return loadedPresetPackIndex; }
    const std::array<juce::uint8, 3>& getLoadedPresetTags() const noexcept  { return loadedPresetTags; }
    const PreloadedPreset& getPreloadedPreset() const noexcept      { return preloadedPreset; }

    /** Writes the instrument's present state with these tags as the preset and makes it the
        loaded one. The old file is replaced only by a complete new one: on false (an empty or
        unusable reference, a pack index past the list, a failed write) nothing has changed. A
        user preset moves into pack `packIndex` when that is 0 or more; -1 leaves the packs as
        they are. Failures are the caller's to report. */
    bool savePreset (const juce::String& reference, const std::array<juce::uint8, 3>& tags, juce::int16 packIndex);

    /** Moves a preset's file to the new reference and follows it in the lists, the favourites
        and the loaded and preloaded presets. A target that exists is refused with popup 9; a
        failed move is reported with popup 8. */
    bool renamePreset (const juce::String& oldReference, const juce::String& newReference);

    /** Deletes a preset's file, then drops it from the user presets, the favourites and (unless
        `keepPackLists`) its pack; a file that cannot be deleted changes nothing. Saves the
        library file when asked to and something changed. Tells no listener. */
    void deletePreset (const juce::String& reference, bool keepPackLists, bool saveWhenChanged);

    /** Rewrites a preset file's three tags; false when it holds no preset or the write fails. */
    bool setTagsForPreset (const juce::String& reference, const std::array<juce::uint8, 3>& tags);

    /** The root of a preset's file (only the root element with `rootOnly`), or null when the
        file holds no preset. */
    std::unique_ptr<juce::XmlElement> readPresetRoot (const juce::String& reference, bool rootOnly) const;

    /** The three tag bytes of a preset's root: a missing tag reads 0. */
    static std::array<juce::uint8, 3> readPresetTags (const juce::XmlElement& presetRoot);

    /** The four group references stored in a preset file ("g0" to "g3"), empty where it has
        none or is no preset. */
    std::array<juce::String, 4> getPresetGroupNames (const juce::String& reference) const;

    /** The first imported reference, packs in list order, that ends with the text (case
        counts); empty when none. */
    juce::String findImportedPresetEndingWith (const juce::String& ending) const;

    /** Makes a preset a favourite or not; a change is announced and saved. */
    void setFavorite (const juce::String& reference, bool favorite);
    bool isFavorite (const juce::String& reference) const           { return favorites.count (reference) > 0; }
    const std::set<juce::String>& getFavorites() const noexcept     { return favorites; }
    const std::set<juce::String>& getUserPresets() const noexcept   { return userPresets; }

    /** The first pack whose presets hold the reference, or -1. */
    juce::int16 findPackOfPreset (const juce::String& reference) const;

    //==============================================================================
    // Browsing state. Setters store and notify only a real change, and save nothing.

    void setBrowserFolder (FolderId folder);
    void setSelectedPackIndex (juce::int16 index);
    void setPresetFilterWildcard (const juce::String& wildcard);
    void setPresetFilterTags (const std::array<juce::uint8, 3>& tags);
    void setPresetFilterCategory (juce::uint8 category);
    FolderId getBrowserFolder() const noexcept                      { return browserFolder; }
    juce::int16 getSelectedPackIndex() const noexcept               { return selectedPackIndex; }
    const juce::String& getPresetFilterWildcard() const noexcept    { return presetFilterWildcard; }
    const std::array<juce::uint8, 3>& getPresetFilterTags() const noexcept  { return presetFilterTags; }
    juce::uint8 getPresetFilterCategory() const noexcept            { return presetFilterCategory; }

    /** The search text must occur in the reference (letter case aside, pack folder included);
        then the category, when set, must be one of the preset's tags, and any one of the set
        genre filters must be. Reads the preset's root only when a tag filter is set. */
    bool presetPassesFilter (const juce::String& reference) const;

    //==============================================================================
    // Packs and the theme.

    /** The pack list, in library-file order; change it under getLock(). */
    std::vector<std::unique_ptr<Pack>>& getPacks() noexcept         { return packs; }
    const std::vector<std::unique_ptr<Pack>>& getPacks() const noexcept { return packs; }
    juce::CriticalSection& getLock() noexcept                       { return lock; }

    /** Starts editing a working copy: a new pack for a negative index, else a copy of that
        pack (null, with nothing changed, for an index past the list). */
    Pack* createCachedPack (juce::int16 packIndex);
    void cachedPackUpdated()                                        { notifyCachedPackChanged(); }
    Pack* getCachedPack() const noexcept                            { return cachedPack.get(); }

    /** Ends editing. A negative index discards the copy (and, with `discardNewCover`, its
        cover file when no listed pack names it); an index in the list writes the copy over
        that pack (deleting the pack's replaced cover file); the index at or past the end adds
        it as a new pack, resets the instrument and selects the pack. Writes save the library. */
    void releaseCachedPack (bool discardNewCover, juce::int16 packIndex);

    /** Moves a user preset into the pack's list (out of any other pack's); imported presets
        and indexes outside the list change nothing. The caller saves once per drop. */
    void addPresetToPack (const juce::String& reference, juce::int16 packIndex);

    /** Tells the colour picker to close; `accepted` true applies the colour. */
    void closeColourPicker (bool accepted)                          { notifyColourPickerClosed (accepted); }
    juce::Colour getColourPickerColour() const noexcept             { return colourPickerColour; }
    void setColourPickerColour (juce::Colour colour) noexcept       { colourPickerColour = colour; }

    /** The current pack's cover at that size, or the built-in cover without one. */
    juce::Image getPackCoverImage (int width, int height) const;

    /** Sets a listed pack's icon from a file or a picture in the background (see
        QBCreatePackImageJob); with neither, removes the icon and its file. */
    void setPackIconImage (juce::int16 packIndex, const juce::File& file, const juce::Image& image);

    /** Sets the working copy's cover from a file or a picture in the background (see
        QBPackCoverJob); with neither, clears the cover (its file stays until the edit ends). */
    void setCachedPackCoverImage (const juce::File& file, const juce::Image& image);

    /** Deletes a pack: its imported presets and their folder, its picture files, the groups only
        its deleted presets used and, with `removeUserContent`, its user presets and its folder
        of imported samples. Selection and loaded-pack indexes follow the packs that move up. */
    void removePack (juce::int16 packIndex, bool removeUserContent);

    /** Called by the pack import once it has appended the pack at `packIndex`: the pack list
        is announced, and the packs folder and the new pack are shown. */
    void importPackFinished (juce::int16 packIndex);

    /** The pack that themes the editor: the working copy; else the selected pack, unless none
        is selected or a preset is loaded while the library is hidden, when it is the loaded
        preset's pack. Null when that names no pack. */
    Pack* getCurrentPack() const;

    /** Theme colour of the current pack (or of a new pack when there is none): 0 to 3 the layer
        colours, 4 and 5 the gradient, 6 the button background; any other index is white. */
    juce::Colour getPackColour (juce::uint8 index) const;

    juce::uint8 getColourPickerIndex() const noexcept               { return colourPickerIndex; }
    void setColourPickerIndex (juce::uint8 index) noexcept          { colourPickerIndex = index; }

    //==============================================================================
    // Background jobs.

    /** Runs a job of this manager on the shared pool, which deletes it when it has run. */
    void addJob (std::unique_ptr<QBLibraryJob> job);
    void addJob (const juce::String& name, QBLibraryJob::Task task);

    /** Drops this manager's waiting jobs of that name (of every name when it is empty), asks
        its running ones to stop and waits until they have returned. Jobs of other instances
        are left alone. */
    void removeJobs (const juce::String& name);

    /** The same for the jobs the selector picks; it should pick only this manager's. */
    void removeJobs (juce::ThreadPool::JobSelector& selector);

    /** Runs `call` on the message thread (at once when this is it); a call posted from a job
        does nothing when it arrives after the manager has gone. */
    void callOnMessageThread (std::function<void (QBLibraryManager&)> call);

    /** Opens and closes a job's progress popup on the message thread, through
        callOnMessageThread, so a popup is never opened for a manager that has gone. A progress
        popup still open when the manager goes is closed with it. */
    void showProgressPopup (QBPopupType type, std::atomic<double>& progress);
    void closeProgressPopup (QBPopupType type, int result);

    /** Progress of the long jobs, 0 to 1, read by their progress popups. */
    std::atomic<double> importProgress { 0.0 };
    std::atomic<double> transferProgress { 0.0 };
    std::atomic<double> exportProgress { 0.0 };
    std::atomic<double> archiveProgress { 0.0 };

    /** Opens a popup on the message thread, through callOnMessageThread. Any thread. */
    void postPopup (QBPopupType type, const juce::String& text = {});

    //==============================================================================
    // The sample library's location.

    /** Asks whether to move the sample library into `newLocation` and moves it on the shared
        pool when the answer is yes (see LibraryTransferJob). Nothing happens for an empty
        path, the current folder (compared exactly) or a folder that does not exist. Message
        thread. */
    void setLibraryPath (juce::File&& newLocation);

    /** Called on the message thread when the location has changed; may be empty. */
    std::function<void()> onLibraryPathChanged;

    /** Expires when the manager goes: answers to its popups check it first. */
    std::weak_ptr<bool> getAliveToken() const noexcept              { return aliveToken; }

    //==============================================================================
    // Sample archiving.

    /** The pack's sample folder directly holds "samples.qvsample"; false for a pack that
        names no folder, or none that exists. Message thread. */
    bool isPackUsingArchivedSamples (short packIndex) const;

    /** Compacts (true) or expands (false) the pack's samples on the shared pool. Does nothing
        when the pack is already in that state, or a job for its folder is queued or running.
        Message thread. */
    void setPackUsingArchivedSamples (short packIndex, bool archived);

    //==============================================================================
    // Pack archives (".qvpack").

    /** Starts importing a local pack archive on the shared pool, after dropping the pack being
        edited. Always true: the import reports its own progress and failures. */
    bool importPack (const juce::URL& archive);

    /** Starts writing a copy of pack `packIndex` to the archive file on the shared pool; its
        samples are re-encoded as FLAC when asked. `onFinished` is called on the message thread
        when the job is done. A folder at the target is reported with popup 4 and no job. */
    void exportPack (juce::int16 packIndex, const juce::File& target, std::function<void()> onFinished, bool flac);

    QBGroupManager& getGroupManager() noexcept                      { return *groupManager; }
    const QBGroupManager& getGroupManager() const noexcept          { return *groupManager; }
    QBManager& getManager() noexcept                                { return manager; }

    //==============================================================================
    // Audition, preloading and dice (see QBPresetAudition).

    void previewPreset (const juce::String& reference);
    void preloadPreset (const juce::String& reference);
    void previewGroupFromPreloadedPreset (juce::uint8 layer);
    void randomizeGroups (juce::uint8 layerSelector);
    QBPresetAudition& getAudition() noexcept                        { return *audition; }

    /** The preloaded preset, for the audition that fills it. */
    PreloadedPreset& getPreloadedPresetForChange() noexcept         { return preloadedPreset; }

private:
    class LibraryFileWrite;
    friend class LibraryTransferJob;

    /** Makes the folder the sample library and writes the library file at once; true when the
        file names it. Message thread. */
    bool commitLibraryPath (const juce::File& folder);

    bool createFolderTree();
    void readLibraryFile();
    std::unique_ptr<juce::XmlElement> createLibraryDocument() const;
    void deleteImageFile (const juce::String& fileName) const;
    void shiftIndexesAfterRemoval (juce::int16 packIndex);

    juce::uint8 colourPickerIndex = 0;
    QBManager& manager;
    juce::File defaultLibraryPath;
    juce::File libraryPath;
    std::unique_ptr<QBGroupManager> groupManager;
    FolderId browserFolder = FolderId::soundsFolder;
    juce::int16 selectedPackIndex = -1;
    juce::int16 loadedPresetPackIndex = -1;
    std::set<juce::String> userPresets;
    std::set<juce::String> favorites;
    std::vector<std::unique_ptr<Pack>> packs;
    std::unique_ptr<Pack> cachedPack;
    juce::uint8 presetFilterCategory = 0;
    juce::String presetFilterWildcard;
    std::array<juce::uint8, 3> presetFilterTags {};
    juce::Colour colourPickerColour;
    std::unique_ptr<QBPresetAudition> audition;
    const juce::File userPresetsFolder;
    const juce::File importedPresetsFolder;
    const juce::File imageCacheFolder;
    const juce::File libraryFile;
    juce::String loadedPresetName;
    PreloadedPreset preloadedPreset;
    std::array<juce::uint8, 3> loadedPresetTags {};
    bool libraryLoaded = false;
    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);

    // The newest library-file write; finished on destruction when its job never ran.
    std::shared_ptr<LibraryFileWrite> latestSave;

    // Posted calls do nothing once the manager has gone.
    qbr::MessageThreadCaller<QBLibraryManager> messageThreadCalls { *this };

    JUCE_DECLARE_NON_COPYABLE (QBLibraryManager)
};
