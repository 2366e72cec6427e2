/*
 * Keeps a library of presets as XML files on disk, with packs that group them and a set of
 * favorites, and tells listeners about each change of selection, filter or list. A preset is known
 * by a reference, one letter for its folder plus its path without the extension, and nearly every
 * method turns it into a file through getPresetFile. Construction scans the user folder and reads
 * the library file; later changes alter the lists in memory and then pass through saveContent,
 * which snapshots them and writes on the thread pool. Pack edits happen on a cached copy that
 * createCachedPack makes and releaseCachedPack drops, writes back or appends. Long work runs as
 * jobs holding a reference to this manager, so destruction waits for them first.
 */
#include "library/QBLibraryManager.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBStoredPath.h"
#include "core/qbr/FileReplacement.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBImages.h"
#include "library/ArchiveSamplesJob.h"
#include "library/LibraryTransferJob.h"
#include "library/QBCreatePackImageJob.h"
#include "library/QBGroupManager.h"
#include "library/QBPackCoverJob.h"
#include "library/QBPackExportJob.h"
#include "library/QBPackImageCache.h"
#include "library/QBPackImportJob.h"
#include "library/QBPresetAudition.h"
#include "library/QBSampleArchive.h"

namespace
{
    // The library file's elements.
    const juce::String favoritesTag { "Favorite" };
    const juce::String favoriteTag  { "F" };
    const juce::String packsTag     { "Packs" };
    const juce::String packTag      { "Pack" };
    const juce::String presetTag    { "P" };
    const juce::String versionAttribute        { "v" };
    const juce::String programVersionAttribute { "pv" };
    const juce::String pathAttribute           { "path" };

    constexpr int jobStopWaitMs = 1000;     // one round of waiting for a job to return

    /** Sets "t0" to "t2", replacing attributes of those names where the state wrote them. */
    void writePresetTags (juce::XmlElement& root, const std::array<juce::uint8, 3>& tags)
    {
        // Zeros are written too: tags 3, 0, 7 become t0="3", t1="0", t2="7", so clearing a tag
        // overwrites the old value in the file.
        for (size_t i = 0; i < tags.size(); ++i)
            root.setAttribute ("t" + juce::String ((int) i), (int) tags[i]);
    }

    /** The root of a preset file, or null when the file holds no preset. */
    std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file, bool rootOnly)
    {
        // The empty File that getPresetFile returns for a refused reference ends here as well, so
        // callers need only test the result for null.
        if (! file.existsAsFile())
            return {};

        // With rootOnly the parser stops after the outer element and its attributes. That is
        // enough for the tags and spares parsing the whole state, but such a root must not be
        // written back or loaded as a state.
        juce::XmlDocument document (file);
        auto root = document.getDocumentElement (rootOnly);
        return root != nullptr && root->hasTagName (QBIds::presetTag) ? std::move (root) : nullptr;
    }

    /** A path of folder names only: not empty, no "." or ".." and no empty part, so it can only
        lead further down from where it starts (the file system keeps ".." in a joined path). */
    bool isPlainRelativePath (const juce::String& path)
    {
        // "Kits/Old" passes; "Kits//Old", "Kits/../.." and "Kits/" with its empty last part do
        // not.
        if (path.isEmpty() || juce::File::isAbsolutePath (path))
            return false;

        // Backslashes count as separators on every system, so "Kits\..\Old" is split and refused
        // even where a backslash is an ordinary file name character.
        for (const auto& part : juce::StringArray::fromTokens (path.replaceCharacter ('\\', '/'), "/", {}))
            if (part.isEmpty() || part == "." || part == "..")
                return false;

        return true;
    }

    /** The sample library folder a stored "path" names, or none when the text is no full path. */
    juce::File storedLibraryPath (const juce::String& text)
    {
        // The test comes before toFile because a juce::File is meant to be built from a full path
        // only. The caller reads the empty File as "use the default folder".
        const auto path = QBStoredPath::toStored (text);
        return juce::File::isAbsolutePath (path) ? QBStoredPath::toFile (path) : juce::File();
    }
}

// Shared by saveContent and commitLibraryPath, so that each can take a waiting or running write
// off the pool before its own goes ahead.
const juce::String QBLibraryManager::saveContentJobName { "library-save-content" };

//==============================================================================
/** One write of the library file: the document as it was when the change was saved. Runs once,
    on the job or, when the job was dropped before it ran, on the manager's destruction. */
class QBLibraryManager::LibraryFileWrite
{
public:
    // Takes over the document, which nothing else then refers to; later changes to the lists
    // cannot alter what this write puts on disk.
    LibraryFileWrite (juce::File target, std::unique_ptr<juce::XmlElement> content)
        : file (std::move (target)), document (std::move (content))
    {
    }

    /** True when this call wrote the file. */
    bool writeOnce()
    {
        // exchange returns the previous value, so the first caller gets false and writes, and
        // later callers stop there. False therefore means either "already started" or "the write
        // failed", and a failed write is not tried again by the same object.
        return ! started.exchange (true) && qbr::FileReplacement::writeXml (file, *document);
    }

private:
    const juce::File file;
    const std::unique_ptr<juce::XmlElement> document;
    // Atomic because a pool thread and the manager's own thread can both call writeOnce on the
    // same object.
    std::atomic<bool> started { false };
};

//==============================================================================
QBLibraryManager::QBLibraryManager (QBManager& owner, const QBUserFolders& folders)
    : manager (owner),
      defaultLibraryPath (folders.documentsFolder),
      libraryPath (folders.documentsFolder),
      groupManager (std::make_unique<QBGroupManager> (owner, *this, folders.groupsFolder)),
      userPresetsFolder (folders.presetsFolder.getChildFile (QBIds::userPresetsFolderName)),
      importedPresetsFolder (folders.presetsFolder.getChildFile (QBIds::importedPresetsFolderName)),
      imageCacheFolder (folders.presetsFolder.getChildFile (QBIds::imageCacheFolderName)),
      libraryFile (folders.presetsFolder.getChildFile (QBIds::libraryFileName))
{
    // Made before the folders are tried: the preview and preload methods forward to it without a
    // null test, also after the early return below.
    audition = std::make_unique<QBPresetAudition> (manager, *this);

    if (! createFolderTree())
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetSystemFailed);
        return;
    }

    // Set only once the folders exist; saveContent and commitLibraryPath write nothing while it is
    // false.
    libraryLoaded = true;
    loadContent();

    // Looked up after loadContent, because reading the library file can replace the default
    // libraryPath with a stored one.
    const auto importedSamples = libraryPath.getChildFile (QBIds::importedSamplesFolderName);

    if (! importedSamples.isDirectory())
        importedSamples.createDirectory();   // imports that need it report its absence later
}

QBLibraryManager::~QBLibraryManager()
{
    aliveToken.reset();
    // Waits until the jobs have left the pool. They refer to this manager, and the steps below
    // take apart what they use.
    removeJobs ({});

    // These popups hold pointers to progress values that are members of this object or of the
    // group manager, so they have to go before the members do.
    for (const auto* progress : { &importProgress, &transferProgress, &exportProgress, &archiveProgress, &groupManager->importProgress })
        manager.getPopupController().removePopupsBoundTo (progress);

    // A change whose write was still waiting goes to disk now rather than being lost.
    if (latestSave != nullptr)
        latestSave->writeOnce();
}

// A folder that already exists counts as success. The first failure ends the chain, and the
// constructor then leaves the library unloaded.
bool QBLibraryManager::createFolderTree()
{
    // Each folder only once the one before it exists.
    return userPresetsFolder.createDirectory().wasOk()
        && importedPresetsFolder.createDirectory().wasOk()
        && imageCacheFolder.createDirectory().wasOk();
}

//==============================================================================
void QBLibraryManager::notifyLoadedPresetChanged()
{
    listeners.call ([this] (Listener& l) { l.loadedPresetChanged (loadedPresetName); });
}

void QBLibraryManager::notifyPreloadedPresetChanged()
{
    listeners.call ([this] (Listener& l) { l.preloadedPresetChanged (preloadedPreset.name); });
}

// Listeners are called directly, inside the method that made the change. Some callers, such as
// addPresetToPack, still hold the lock at that moment, so a handler must not wait for another
// thread that needs it.
void QBLibraryManager::notifyBrowserFolderChanged()     { listeners.call ([] (Listener& l) { l.browserFolderChanged(); }); }
void QBLibraryManager::notifySelectedPackChanged()      { listeners.call ([] (Listener& l) { l.selectedPackChanged(); }); }
void QBLibraryManager::notifyPresetFilterChanged()      { listeners.call ([] (Listener& l) { l.presetFilterChanged(); }); }
void QBLibraryManager::notifyFavoritesChanged()         { listeners.call ([] (Listener& l) { l.favoritesChanged(); }); }
void QBLibraryManager::notifyCachedPackChanged()        { listeners.call ([] (Listener& l) { l.cachedPackChanged(); }); }
void QBLibraryManager::notifyPackListChanged()          { listeners.call ([] (Listener& l) { l.packListChanged(); }); }
void QBLibraryManager::notifyPresetPreviewChanged()     { listeners.call ([] (Listener& l) { l.presetPreviewChanged(); }); }

void QBLibraryManager::notifyPackImageChanged (juce::int16 packIndex)
{
    listeners.call ([packIndex] (Listener& l) { l.packImageChanged (packIndex); });
}

void QBLibraryManager::notifyColourPickerClosed (bool accepted)
{
    // The index is copied into the lambda, so every listener gets the same value even if one of
    // them opens another picker meanwhile.
    listeners.call ([accepted, index = colourPickerIndex] (Listener& l) { l.colourPickerClosed (accepted, index); });
}

//==============================================================================
juce::File QBLibraryManager::getPresetFile (const juce::String& reference) const
{
    // The first letter picks the folder and the rest is a path below it: "UBass" is Bass.qvset
    // among the user presets, "IPack/Lead" is Pack/Lead.qvset among the imported ones. Any letter
    // other than U leads to the imported folder.
    const auto& folder = reference.startsWithChar ('U') ? userPresetsFolder : importedPresetsFolder;
    const auto file = folder.getChildFile (reference.substring (1) + QBIds::presetExtension);

    // "U../Bass" resolves to a file beside the user folder, not in it, and comes back as the empty
    // File.
    return file.isAChildOf (folder) ? file : juce::File();
}

juce::String QBLibraryManager::getPresetDisplayName (const juce::String& reference)
{
    // "IPack/Lead" shows as "Lead" and "UBass" as "Bass". An imported reference without a slash is
    // shown whole, including its letter.
    if (reference.startsWithChar ('I'))
        return reference.containsChar ('/') ? reference.fromFirstOccurrenceOf ("/", false, false) : reference;

    return reference.substring (1);
}

//==============================================================================
void QBLibraryManager::loadContent()
{
    // Held over all the steps, so another thread that takes the lock sees the lists either before
    // or after the load. The lock is re-entrant, so methods called below may take it again.
    const juce::ScopedLock sl (lock);

    scanUserPresets();
    readLibraryFile();
    groupManager->refreshGroupList();
}

void QBLibraryManager::scanUserPresets()
{
    userPresets.clear();

    // Hidden files are left out: they are the temporaries of a save in progress or one that
    // never finished. The framework's wildcard ignores case, but a reference names its file
    // with exactly ".qvset", so on a case-sensitive system only those are found again.
    const auto files = userPresetsFolder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                         false, "*" + QBIds::presetExtension);

    // Only the last extension is cut: "Bass.v2.qvset" gives "UBass.v2", from which getPresetFile
    // builds the same file name again. The search does not descend into subfolders.
    for (const auto& file : files)
        if (file.getFileName().endsWith (QBIds::presetExtension))
            userPresets.insert ("U" + file.getFileNameWithoutExtension());
}

void QBLibraryManager::readLibraryFile()
{
    // A missing, unreadable or foreign file leaves the lists and the path as they are, so a first
    // start simply goes on with an empty library.
    const auto document = juce::XmlDocument::parse (libraryFile);

    if (document == nullptr || ! document->hasTagName (QBIds::presetLibraryTag))
        return;

    const auto storedPath = document->hasAttribute (pathAttribute) ? storedLibraryPath (document->getStringAttribute (pathAttribute))
                                                                   : juce::File();
    // Assigned in either case: with no stored path, or one that is not a full path, a reload
    // returns to the default folder instead of keeping the previous one.
    libraryPath = storedPath != juce::File() ? storedPath : defaultLibraryPath;

    favorites.clear();

    // Favorites are kept without looking for their files, unlike the presets of a pack below.
    if (auto* favoritesElement = document->getChildByName (favoritesTag))
        for (auto* favorite : favoritesElement->getChildIterator())
            favorites.insert (favorite->getAllSubText());

    packs.clear();

    if (auto* packsElement = document->getChildByName (packsTag))
    {
        // The order of the elements becomes the order of the packs, and so the pack index that the
        // other methods take.
        for (auto* packElement : packsElement->getChildIterator())
        {
            auto pack = std::make_unique<Pack>();
            pack->loadFromXml (packElement, imageCacheFolder);

            // A preset whose file has gone is dropped; the next save no longer lists it.
            for (auto* presetElement : packElement->getChildIterator())
                if (const auto reference = presetElement->getAllSubText(); getPresetFile (reference).existsAsFile())
                    pack->presets.insert (reference);

            packs.push_back (std::move (pack));
        }
    }
}

std::unique_ptr<juce::XmlElement> QBLibraryManager::createLibraryDocument() const
{
    // createLibraryDocument mirrors readLibraryFile, and the two must change together. Under the
    // lock it copies the lists as they stand at one moment.
    const juce::ScopedLock sl (lock);

    auto root = std::make_unique<juce::XmlElement> (QBIds::presetLibraryTag);
    root->setAttribute (versionAttribute, QBIds::libraryFormatVersion);
    root->setAttribute (programVersionAttribute, QBIds::programVersion);

    // The path is stored only when it differs from the default. Its absence makes readLibraryFile
    // fall back to the default folder of the running system.
    if (libraryPath.getFullPathName() != defaultLibraryPath.getFullPathName())
        root->setAttribute (pathAttribute, QBStoredPath::toStored (libraryPath.getFullPathName()));

    auto* favoritesElement = root->createNewChildElement (favoritesTag);

    for (const auto& favorite : favorites)
        favoritesElement->createNewChildElement (favoriteTag)->addTextElement (favorite);

    auto* packsElement = root->createNewChildElement (packsTag);

    for (const auto& pack : packs)
    {
        auto* packElement = packsElement->createNewChildElement (packTag);
        pack->saveToXml (*packElement);

        // Only references are stored here; the preset's tags and state stay in its own file.
        for (const auto& reference : pack->presets)
            packElement->createNewChildElement (presetTag)->addTextElement (reference);
    }

    return root;
}

void QBLibraryManager::saveContent()
{
    // Without its folders the manager holds no library: writing would replace the user's file
    // with an empty one.
    if (! libraryLoaded)
        return;

    // The document is made here, where the lists change, so the job reads nothing of them.
    auto write = std::make_shared<LibraryFileWrite> (libraryFile, createLibraryDocument());

    // A waiting write is dropped, as the new document already holds its changes, and a running one
    // is waited for. So an older document cannot land on top of a newer one. Callers such as
    // savePreset hold the lock here; the write task works on its own document and does not need
    // it.
    removeJobs (saveContentJobName);
    // Keeps the write within reach of the destructor, which completes it if the job is dropped
    // before it runs.
    latestSave = write;
    addJob (saveContentJobName, [write] (QBLibraryJob&) { write->writeOnce(); });
}

bool QBLibraryManager::commitLibraryPath (const juce::File& folder)
{
    // Set before the document is made, because createLibraryDocument takes the path from this
    // member.
    libraryPath = folder;

    // Written here rather than on the pool: the caller deletes the old copies only once the
    // file names the new place.
    auto write = std::make_shared<LibraryFileWrite> (libraryFile, createLibraryDocument());
    // Removing the queued write first keeps an older document, with the old path, from overwriting
    // this one afterwards.
    removeJobs (saveContentJobName);
    latestSave = write;
    // False when the library was never loaded or the write failed. The new path stays in use in
    // memory even then, so the result speaks only about the file.
    const auto saved = libraryLoaded && write->writeOnce();

    if (onLibraryPathChanged)
        onLibraryPathChanged();

    return saved;
}

void QBLibraryManager::setLibraryPath (juce::File&& newLocation)
{
    LibraryTransferJob::askToMove (*this, newLocation);
}

//==============================================================================
void QBLibraryManager::loadPreset (const juce::String& reference)
{
    // Read in full, since the whole state is loaded from it. On failure the record of the loaded
    // preset stays as it was.
    const auto root = readPresetFile (getPresetFile (reference), false);

    if (root == nullptr)
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetLoadFailed, getPresetDisplayName (reference));
        return;
    }

    manager.loadState (root.get(), true);
    // The name and tags are recorded after loadState, so they describe this preset whatever
    // loading the state has changed.
    loadedPresetName = reference;
    loadedPresetTags = readPresetTags (*root);
    notifyLoadedPresetChanged();

    // A selected pack wins over the one that lists the preset. With pack 2 selected the index is
    // 2; with none selected and the preset listed in pack 0 it is 0; with neither it is -1.
    const auto packIndex = selectedPackIndex >= 0 ? selectedPackIndex : findPackOfPreset (reference);

    if (packIndex != loadedPresetPackIndex)
    {
        loadedPresetPackIndex = packIndex;
        notifyCachedPackChanged();
    }
}

void QBLibraryManager::setLoadedPreset (const juce::String& reference)
{
    // A host may restore its state on another thread; the record belongs to the message thread.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->isThisTheMessageThread())
    {
        // The reference is captured by value, because the call may run after this method has
        // returned.
        callOnMessageThread ([reference] (QBLibraryManager& library) { library.setLoadedPreset (reference); });
        return;
    }

    // The same name again changes nothing, so the tags are not read anew and no listener is
    // called.
    if (reference == loadedPresetName)
        return;

    // Unlike loadPreset, this records which preset the current state belongs to and loads no
    // state, so the root element with its tags is enough.
    const auto root = reference.isEmpty() ? nullptr : readPresetFile (getPresetFile (reference), true);

    loadedPresetTags = root != nullptr ? readPresetTags (*root) : std::array<juce::uint8, 3> {};
    loadedPresetPackIndex = root != nullptr ? findPackOfPreset (reference) : (juce::int16) -1;
    // The name is kept even when its file cannot be read; the tags are then all zero and the pack
    // index is -1.
    loadedPresetName = reference;

    notifyLoadedPresetChanged();
    notifyCachedPackChanged();
}

void QBLibraryManager::setFavorite (const juce::String& reference, bool favorite)
{
    // Stops a repeated click or a redundant call from queuing another write of the library file.
    if (isFavorite (reference) == favorite)
        return;

    if (favorite)
        favorites.insert (reference);
    else
        favorites.erase (reference);

    notifyFavoritesChanged();
    saveContent();
}

bool QBLibraryManager::savePreset (const juce::String& reference, const std::array<juce::uint8, 3>& tags, juce::int16 packIndex)
{
    const auto file = getPresetFile (reference);

    // The empty reference needs its own test: getPresetFile would turn it into a file named by the
    // extension alone, which does lie inside the imported folder. A negative packIndex is allowed
    // and means no pack.
    if (reference.isEmpty() || file == juce::File() || packIndex >= (int) packs.size())
        return false;

    juce::XmlElement root (QBIds::presetTag);
    manager.saveState (root, true);
    writePresetTags (root, tags);

    // Nothing in memory changes until the file is on disk, so a failed save leaves the record and
    // the lists as they were.
    if (! qbr::FileReplacement::writeXml (file, root))
        return false;

    loadedPresetName = reference;
    loadedPresetTags = tags;

    // Saving over an imported preset replaces its file but moves it to no other pack; only user
    // presets are entered in the lists.
    if (reference.startsWithChar ('U'))
    {
        const juce::ScopedLock sl (lock);
        userPresets.insert (reference);

        // With no pack given, a preset that some pack already lists stays there, and the library
        // file needs no write.
        if (packIndex >= 0)
        {
            // A preset belongs to one pack at a time, so it leaves its old pack first. When old
            // and new are the same pack, it is taken out and put back.
            if (const auto previousPack = findPackOfPreset (reference); previousPack >= 0)
                packs[(size_t) previousPack]->presets.erase (reference);

            packs[(size_t) packIndex]->presets.insert (reference);
            saveContent();
        }
    }

    if (packIndex != loadedPresetPackIndex)
    {
        loadedPresetPackIndex = packIndex;
        notifyCachedPackChanged();
    }

    notifyLoadedPresetChanged();
    return true;
}

bool QBLibraryManager::renamePreset (const juce::String& oldReference, const juce::String& newReference)
{
    const auto source = getPresetFile (oldReference);
    const auto target = getPresetFile (newReference);

    // Never over another preset: a move would delete the file that is there.
    if (userPresets.count (newReference) > 0 || target.exists())
    {
        // The reference without its first letter: "Pack/Name" tells which pack's preset is meant.
        manager.getPopupController().addPopupMessage (QBPopupType::presetNameExists, newReference.substring (1));
        return false;
    }

    // The file is moved before any list is touched, so a failed move leaves every reference
    // pointing to a file under its old name.
    if (source == juce::File() || target == juce::File() || ! source.existsAsFile() || ! source.moveFileTo (target))
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetSaveFailed, getPresetDisplayName (oldReference));
        return false;
    }

    // The changes are noted under the lock and acted on after it is released, so this method's
    // listener call and save run without it.
    auto listsChanged = false;
    auto loadedRenamed = false;

    {
        const juce::ScopedLock sl (lock);

        if (oldReference.startsWithChar ('U'))
        {
            userPresets.erase (oldReference);
            userPresets.insert (newReference);
        }

        if (const auto pack = findPackOfPreset (oldReference); pack >= 0)
        {
            packs[(size_t) pack]->presets.erase (oldReference);
            packs[(size_t) pack]->presets.insert (newReference);
            listsChanged = true;
        }

        if (oldReference == loadedPresetName)
        {
            loadedPresetName = newReference;
            loadedRenamed = true;
        }

        // Keeps setTagsForPreset working for the preloaded preset, which it recognizes by this
        // name.
        if (oldReference == preloadedPreset.name)
            preloadedPreset.name = newReference;

        if (favorites.erase (oldReference) > 0)
        {
            favorites.insert (newReference);
            listsChanged = true;
        }
    }

    if (loadedRenamed)
        notifyLoadedPresetChanged();

    // A renamed user preset that is in no pack and no favorite needs no save: the library file
    // does not list it, and the next scan finds it under its new name.
    if (listsChanged)
        saveContent();

    return true;
}

// The lists are cleaned up even if the file is already gone, but stay untouched when deletion
// fails. removePack passes true and false: it drops the whole pack itself and saves once at the
// end, not once per preset.
void QBLibraryManager::deletePreset (const juce::String& reference, bool keepPackLists, bool saveWhenChanged)
{
    // Only a preset's own file: a reference that leads out of its folder names none.
    if (const auto file = getPresetFile (reference); file.exists() && ! file.deleteFile())
        return;

    auto changed = false;

    {
        const juce::ScopedLock sl (lock);

        if (reference.startsWithChar ('U'))
            userPresets.erase (reference);

        // Only favorites and pack lists count as changes worth saving, since the set of user
        // presets is rebuilt from the folder.
        changed = favorites.erase (reference) > 0;

        if (! keepPackLists)
        {
            if (const auto pack = findPackOfPreset (reference); pack >= 0)
            {
                packs[(size_t) pack]->presets.erase (reference);
                changed = true;
            }
        }
    }

    if (saveWhenChanged && changed)
        saveContent();
}

bool QBLibraryManager::setTagsForPreset (const juce::String& reference, const std::array<juce::uint8, 3>& tags)
{
    const auto file = getPresetFile (reference);
    // Read in full, because the document is written back: a root-only read would cost the file the
    // rest of its state.
    const auto root = readPresetFile (file, false);

    if (root == nullptr)
        return false;

    writePresetTags (*root, tags);

    // The copies of the tags in memory follow only after the file has been replaced, so they do
    // not run ahead of the disk.
    if (! qbr::FileReplacement::writeXml (file, *root))
        return false;

    if (reference == preloadedPreset.name)
    {
        preloadedPreset.tags = tags;
        notifyPreloadedPresetChanged();
    }

    if (reference == loadedPresetName)
        loadedPresetTags = tags;

    return true;
}

std::unique_ptr<juce::XmlElement> QBLibraryManager::readPresetRoot (const juce::String& reference, bool rootOnly) const
{
    return readPresetFile (getPresetFile (reference), rootOnly);
}

std::array<juce::uint8, 3> QBLibraryManager::readPresetTags (const juce::XmlElement& root)
{
    // Each tag keeps its low eight bits.
    std::array<juce::uint8, 3> tags {};

    // A missing attribute reads as 0, which presetPassesFilter treats as no tag. A stored 258
    // comes back as 2.
    for (size_t i = 0; i < tags.size(); ++i)
        tags[i] = (juce::uint8) (root.getIntAttribute ("t" + juce::String ((int) i)) & 0xff);

    return tags;
}

std::array<juce::String, 4> QBLibraryManager::getPresetGroupNames (const juce::String& reference) const
{
    std::array<juce::String, 4> names;

    // An unreadable preset gives four empty names, the same as a preset without these attributes,
    // so callers skip empty entries.
    if (const auto root = readPresetFile (getPresetFile (reference), false))
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = root->getStringAttribute ("g" + juce::String ((int) i));

    return names;
}

juce::String QBLibraryManager::findImportedPresetEndingWith (const juce::String& ending) const
{
    // Only presets listed in a pack are found, and the first match in pack order is returned. The
    // ending decides how strict the search is: "/Lead" matches only a preset of that exact name,
    // while "Lead" also matches "IPack/Bass Lead".
    for (const auto& pack : packs)
        for (const auto& reference : pack->presets)
            if (reference.startsWithChar ('I') && reference.endsWith (ending))
                return reference;

    return {};
}

juce::int16 QBLibraryManager::findPackOfPreset (const juce::String& reference) const
{
    // The first pack in list order wins, which matters only if a library file names the same
    // preset in two packs.
    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i]->presets.count (reference) > 0)
            return (juce::int16) i;

    return -1;
}

//==============================================================================
void QBLibraryManager::setBrowserFolder (FolderId folder)
{
    // As in the setters that follow, an unchanged value raises no notification, so a listener may
    // set the same value again without starting a loop.
    if (browserFolder == folder)
        return;

    browserFolder = folder;
    notifyBrowserFolderChanged();
}

void QBLibraryManager::setSelectedPackIndex (juce::int16 index)
{
    if (selectedPackIndex == index)
        return;

    // The index is stored unchecked; getCurrentPack tests its range when it is used.
    selectedPackIndex = index;
    notifySelectedPackChanged();
}

void QBLibraryManager::setPresetFilterWildcard (const juce::String& wildcard)
{
    if (presetFilterWildcard == wildcard)
        return;

    presetFilterWildcard = wildcard;
    notifyPresetFilterChanged();
}

void QBLibraryManager::setPresetFilterTags (const std::array<juce::uint8, 3>& tags)
{
    if (presetFilterTags == tags)
        return;

    presetFilterTags = tags;
    notifyPresetFilterChanged();
}

void QBLibraryManager::setPresetFilterCategory (juce::uint8 category)
{
    if (presetFilterCategory == category)
        return;

    presetFilterCategory = category;
    notifyPresetFilterChanged();
}

bool QBLibraryManager::presetPassesFilter (const juce::String& reference) const
{
    // The name is tested first because it costs no file access. The text is sought in the whole
    // reference, regardless of case, so the folder name of an imported preset can match too.
    if (presetFilterWildcard.isNotEmpty() && ! reference.toUpperCase().contains (presetFilterWildcard.toUpperCase()))
        return false;

    // Three zeros mean that no genre is chosen; with no category either, the answer is known
    // without opening the file.
    const auto noGenre = presetFilterTags == std::array<juce::uint8, 3> {};

    if (presetFilterCategory == 0 && noGenre)
        return true;

    // Tags are kept only in the preset files, so a tag filter opens one file for each preset whose
    // name passed. One that cannot be read fails the filter.
    const auto root = readPresetRoot (reference, true);

    if (root == nullptr)
        return false;

    const auto tags = readPresetTags (*root);
    const auto hasTag = [&tags] (juce::uint8 tag) { return std::find (tags.begin(), tags.end(), tag) != tags.end(); };

    // The category is a must. With category 5 and genres 2, 9, 0, a preset tagged 5, 9, 1 passes,
    // 5, 1, 1 lacks a genre and 2, 9, 0 lacks the category. Zeros in the genre filter are skipped,
    // or each preset with an unused tag would match.
    if (presetFilterCategory != 0 && ! hasTag (presetFilterCategory))
        return false;

    // The genre filters are alternatives: any one of them suffices.
    return noGenre || std::any_of (presetFilterTags.begin(), presetFilterTags.end(),
                                   [&hasTag] (juce::uint8 tag) { return tag != 0 && hasTag (tag); });
}

//==============================================================================
QBLibraryManager::Pack* QBLibraryManager::createCachedPack (juce::int16 packIndex)
{
    // An index past the end returns null and leaves a pack that is already cached in place.
    if (packIndex >= (int) packs.size())
        return nullptr;

    // A negative index starts a new pack with default values; otherwise a copy is edited, and the
    // listed pack stays as it is until releaseCachedPack writes the copy back.
    cachedPack = packIndex < 0 ? std::make_unique<Pack>() : std::make_unique<Pack> (*packs[(size_t) packIndex]);
    notifyCachedPackChanged();
    return cachedPack.get();
}

// The index decides what becomes of the edited copy: negative drops it, a listed index replaces
// that pack, and any index past the end appends the copy as a new pack.
void QBLibraryManager::releaseCachedPack (bool discardNewCover, juce::int16 packIndex)
{
    if (cachedPack == nullptr)
        return;

    juce::String coverToDelete;

    if (packIndex < 0)
    {
        const auto& cover = cachedPack->cover.fileName;
        // When a listed pack is edited without changing its cover, the copy names the same file as
        // the original. Deleting it on cancel would take the picture from the listed pack.
        const auto listed = std::any_of (packs.begin(), packs.end(), [&cover] (const auto& p) { return p->cover.fileName == cover; });

        if (discardNewCover && cover.isNotEmpty() && ! listed)
            coverToDelete = cover;
    }
    else if (packIndex < (int) packs.size())
    {
        const juce::ScopedLock sl (lock);
        auto& pack = *packs[(size_t) packIndex];

        // The old cover's name has to be taken before the assignment below overwrites it. An
        // unchanged cover is left on disk.
        if (pack.cover.fileName.isNotEmpty() && pack.cover.fileName != cachedPack->cover.fileName)
            coverToDelete = pack.cover.fileName;

        pack = *cachedPack;
        saveContent();
        notifyPackListChanged();
    }
    else
    {
        // The new pack themes a fresh instrument.
        manager.initState();

        const juce::ScopedLock sl (lock);
        // With three packs in the list the new one gets index 3, taken before push_back makes the
        // size 4.
        const auto newIndex = (juce::int16) packs.size();
        packs.push_back (std::move (cachedPack));

        // cachedPack is already empty after the move, so the index must point to the new pack
        // before listeners ask getCurrentPack for the theme.
        loadedPresetPackIndex = newIndex;
        notifyCachedPackChanged();
        setSelectedPackIndex (newIndex);
        saveContent();
        notifyPackListChanged();
    }

    deleteImageFile (coverToDelete);
    // Emptied before the notification, so that listeners get the listed pack from getCurrentPack
    // and not the finished copy.
    cachedPack.reset();
    notifyCachedPackChanged();
}

void QBLibraryManager::addPresetToPack (const juce::String& reference, juce::int16 packIndex)
{
    // Imported presets stay with the pack they came with; only user presets can be moved between
    // packs.
    if (reference.startsWithChar ('I') || packIndex < 0 || packIndex >= (int) packs.size())
        return;

    const juce::ScopedLock sl (lock);

    // The erase sits inside the condition on purpose: it has to run for every other pack, and the
    // test after it only decides whether the selected pack's listeners are told. Testing the
    // selection first would leave the preset in the unselected packs.
    for (size_t i = 0; i < packs.size(); ++i)
        if ((int) i != packIndex && packs[i]->presets.erase (reference) > 0 && (int) i == selectedPackIndex)
            notifySelectedPackChanged();

    packs[(size_t) packIndex]->presets.insert (reference);

    if (reference == loadedPresetName)
    {
        loadedPresetPackIndex = packIndex;
        notifyCachedPackChanged();
    }
}

juce::Image QBLibraryManager::getPackCoverImage (int width, int height) const
{
    // The current pack's loader comes first, then the built-in picture, then an empty image. A
    // drawable that is missing or of another kind makes the cast null and leads to the last case.
    if (const auto* pack = getCurrentPack(); pack != nullptr && pack->cover.loader)
        return pack->cover.loader (width, height);

    if (auto* picture = dynamic_cast<juce::DrawableImage*> (QBImages::getDrawable ("Brindlex_INIT")))
        return picture->getImage();

    return {};
}

void QBLibraryManager::deleteImageFile (const juce::String& fileName) const
{
    // Only a bare name of the image cache folder: a stored name never reaches another file.
    if (QBPackImageCache::isBareNameInside (imageCacheFolder, fileName))
        if (const auto file = imageCacheFolder.getChildFile (fileName); file.existsAsFile())
            file.deleteFile();
}

//==============================================================================
void QBLibraryManager::setPackIconImage (juce::int16 packIndex, const juce::File& file, const juce::Image& image)
{
    if (packIndex < 0 || packIndex >= (int) packs.size())
        return;

    auto& pack = *packs[(size_t) packIndex];

    // Either a file that exists or a valid image starts a job; with neither, the call means
    // "remove the icon".
    if ((file.getFullPathName().isNotEmpty() && file.existsAsFile()) || image.isValid())
    {
        // The job gets the pack's identity and not its index, because removing another pack could
        // shift the index before the job runs.
        addJob (std::make_unique<QBCreatePackImageJob> (*this, pack.identity.get(), file, image));
        return;
    }

    // The file goes first, since clearing the icon also clears the name needed to find it.
    deleteImageFile (pack.icon.fileName);
    pack.icon = {};
    notifyPackImageChanged (packIndex);
    saveContent();
}

void QBLibraryManager::setCachedPackCoverImage (const juce::File& file, const juce::Image& image)
{
    if (cachedPack == nullptr)
        return;

    if ((file.getFullPathName().isNotEmpty() && file.existsAsFile()) || image.isValid())
    {
        addJob (std::make_unique<QBPackCoverJob> (*this, cachedPack->identity.get(), file, image));
        return;
    }

    // The old cover file is not deleted here: the listed pack may still use it if the edit is
    // dropped. When the edit is kept, releaseCachedPack sees the changed name and deletes the
    // file.
    cachedPack->cover = {};
    cachedPack->blurredCover = {};
    cachedPackUpdated();
}

//==============================================================================
void QBLibraryManager::removePack (juce::int16 packIndex, bool removeUserContent)
{
    if (packIndex < 0 || packIndex >= (int) packs.size())
        return;

    const juce::ScopedLock sl (lock);
    const auto& pack = *packs[(size_t) packIndex];
    std::set<juce::String> candidateGroups;

    for (const auto& reference : std::set<juce::String> (pack.presets))
    {
        // Imported presets always go with their pack. User presets go only on request; otherwise
        // their files stay and they merely lose their pack.
        if (! (reference.startsWithChar ('I') || (reference.startsWithChar ('U') && removeUserContent)))
            continue;

        // The group names are stored in the preset file, so they are collected before that file is
        // deleted.
        for (const auto& group : getPresetGroupNames (reference))
            if (group.isNotEmpty())
                candidateGroups.insert (group);

        deletePreset (reference, true, false);
    }

    // A folder is deleted only when it is this pack's alone and lies strictly inside its
    // parent: an empty or climbing name would otherwise take the whole library with it.
    const auto importedFolder = importedPresetsFolder.getChildFile (pack.name);
    // Files are compared, not names, so two different spellings that lead to the same folder count
    // as shared.
    const auto sharedName = std::any_of (packs.begin(), packs.end(), [&] (const auto& other)
    {
        return other.get() != &pack && importedPresetsFolder.getChildFile (other->name) == importedFolder;
    });

    // A name such as "A/B" fails the parent test, because its parent is "A" and not the imported
    // presets folder itself.
    if (pack.name.isNotEmpty() && ! sharedName && importedFolder.getParentDirectory() == importedPresetsFolder)
        importedFolder.deleteRecursively();

    if (removeUserContent)
    {
        const auto samplesRoot = libraryPath.getChildFile (QBIds::importedSamplesFolderName);
        const auto samples = samplesRoot.getChildFile (pack.sampleFolder);

        // Unlike the preset folder, a sample folder may lie several levels down, so its path is
        // checked part by part.
        if (isPlainRelativePath (pack.sampleFolder) && samples.isAChildOf (samplesRoot))
            samples.deleteRecursively();
    }

    deleteImageFile (pack.icon.fileName);
    deleteImageFile (pack.cover.fileName);

    // From here on the reference "pack" is invalid; everything that needs its name, sample folder
    // or image files has to come before this line.
    packs.erase (packs.begin() + packIndex);

    // Groups that presets of the remaining packs name are struck from the candidates. If the
    // removed presets used A and B and another pack uses B, only A is removed.
    for (const auto& remaining : packs)
        for (const auto& reference : remaining->presets)
            for (const auto& group : getPresetGroupNames (reference))
                candidateGroups.erase (group);

    for (const auto& group : candidateGroups)
        groupManager->removeGroup (group);

    // The stored indexes are corrected before the list notification, so listeners that redraw find
    // them matching the shortened list.
    shiftIndexesAfterRemoval (packIndex);
    notifyPackListChanged();
    saveContent();
}

void QBLibraryManager::shiftIndexesAfterRemoval (juce::int16 packIndex)
{
    // The selection and the theme stay on their packs: those behind the removed one move up.
    const auto follow = [packIndex] (juce::int16& index)
    {
        // With pack 2 removed, 1 stays 1, 2 becomes -1 and 4 becomes 3. An index of -1 is below
        // any valid packIndex and stays as it is. True means the index changed and listeners must
        // be told.
        if (index < packIndex)
            return false;

        index = index == packIndex ? (juce::int16) -1 : (juce::int16) (index - 1);
        return true;
    };

    if (follow (selectedPackIndex))
        notifySelectedPackChanged();

    if (follow (loadedPresetPackIndex))
        notifyCachedPackChanged();
}

void QBLibraryManager::importPackFinished (juce::int16 packIndex)
{
    // The list is announced before the selection, so that the new index already refers to a known
    // pack when listeners receive it.
    notifyPackListChanged();
    setBrowserFolder (FolderId::soundsFolder);
    setSelectedPackIndex (packIndex);
}

//==============================================================================
void QBLibraryManager::previewPreset (const juce::String& reference)                { audition->previewPreset (reference); }
void QBLibraryManager::preloadPreset (const juce::String& reference)                { audition->preloadPreset (reference); }
void QBLibraryManager::previewGroupFromPreloadedPreset (juce::uint8 layer)          { audition->previewGroupFromPreloadedPreset (layer); }
void QBLibraryManager::randomizeGroups (juce::uint8 layerSelector)                  { audition->randomizeGroups (layerSelector); }

QBLibraryManager::Pack* QBLibraryManager::getCurrentPack() const
{
    // A pack being edited always wins, so its colours and cover show while they are changed.
    if (cachedPack != nullptr)
        return cachedPack.get();

    auto index = (int) selectedPackIndex;

    // Once a preset is loaded and the library panel is hidden, the loaded preset's pack counts,
    // not the selected one. With pack 3 selected and the preset from pack 1, the hidden panel
    // gives 1 and the open panel 3. With nothing loaded, the selection stays in force.
    if (index < 0 || (loadedPresetName.isNotEmpty() && ! manager.isShowingLibraryPanel()))
        index = loadedPresetPackIndex;

    // The range test turns -1 and any index past the end into null, which callers take as "use the
    // defaults".
    return index >= 0 && index < (int) packs.size() ? packs[(size_t) index].get() : nullptr;
}

juce::Colour QBLibraryManager::getPackColour (juce::uint8 index) const
{
    const auto* pack = getCurrentPack();

    const auto layerColours = pack != nullptr ? pack->layerColours : Pack::defaultLayerColours;

    // Indexes 0 to 3 go straight into the array of layer colours; an unknown index gives opaque
    // white.
    switch (index)
    {
        case 0: case 1: case 2: case 3:
            return juce::Colour (layerColours[index]);
        case 4:  return juce::Colour (pack != nullptr ? pack->gradientTop : Pack::defaultGradientTop);
        case 5:  return juce::Colour (pack != nullptr ? pack->gradientBottom : Pack::defaultGradientBottom);
        case 6:  return juce::Colour (pack != nullptr ? pack->buttonBackground : Pack::defaultButtonBackground);
        default: return juce::Colour (0xFFFFFFFF);
    }
}

//==============================================================================
void QBLibraryManager::addJob (std::unique_ptr<QBLibraryJob> job)
{
    // removeJobs picks jobs by their owner. A job made for another manager would not be waited for
    // when this one is destroyed.
    jassert (job != nullptr && &job->getOwner() == this);
    // release hands the job to the pool, and the true makes the pool delete it when it has
    // finished or been removed.
    manager.getThreadPool().addJob (job.release(), true);
}

void QBLibraryManager::addJob (const juce::String& name, QBLibraryJob::Task task)
{
    addJob (std::make_unique<QBLibraryJob> (name, *this, std::move (task)));
}

void QBLibraryManager::removeJobs (const juce::String& name)
{
    QBLibraryJob::OwnerSelector ownJobsOfName (*this, name);
    removeJobs (ownJobsOfName);
}

void QBLibraryManager::removeJobs (juce::ThreadPool::JobSelector& selector)
{
    // The pool signals running jobs to stop and returns false if one is still running after the
    // wait, so this loop has no upper limit. A job must therefore check for the stop signal, must
    // not call this for itself, and must not wait for the thread that is blocked here.
    while (! manager.getThreadPool().removeAllJobs (true, jobStopWaitMs, &selector))
    {
    }
}

void QBLibraryManager::callOnMessageThread (std::function<void (QBLibraryManager&)> call)
{
    messageThreadCalls.call (std::move (call));
}

void QBLibraryManager::showProgressPopup (QBPopupType type, std::atomic<double>& progress)
{
    // The popup keeps a pointer to the progress value, so that value must outlive both the queued
    // call and the popup. The text of postPopup, by contrast, is copied into its call.
    callOnMessageThread ([type, &progress] (QBLibraryManager& library)
    {
        library.manager.getPopupController().addPopupMessage (type, {}, {}, &progress);
    });
}

void QBLibraryManager::closeProgressPopup (QBPopupType type, int result)
{
    // The popup is found by its type alone, so it has to be the type that was given to
    // showProgressPopup.
    callOnMessageThread ([type, result] (QBLibraryManager& library)
    {
        library.manager.getPopupController().removePopupMessage (type, result);
    });
}

void QBLibraryManager::postPopup (QBPopupType type, const juce::String& text)
{
    callOnMessageThread ([type, text] (QBLibraryManager& library)
    {
        library.manager.getPopupController().addPopupMessage (type, text);
    });
}

//==============================================================================
bool QBLibraryManager::isPackUsingArchivedSamples (short packIndex) const
{
    if (! juce::isPositiveAndBelow ((int) packIndex, (int) packs.size()))
        return false;

    // The answer is worked out anew on each call from the library path and the sample folder; the
    // pack keeps no flag that could get out of step.
    return QBSampleArchive (libraryPath, packs[(size_t) packIndex]->sampleFolder).isArchived();
}

void QBLibraryManager::setPackUsingArchivedSamples (short packIndex, bool archived)
{
    // The range is tested here as well, since the query answers false for a bad index. With
    // archived set to true, that answer would let the call go on to index the list.
    if (! juce::isPositiveAndBelow ((int) packIndex, (int) packs.size()) || isPackUsingArchivedSamples (packIndex) == archived)
        return;

    // When create returns no job there is nothing to do here, and the progress value is left
    // alone.
    if (auto job = ArchiveSamplesJob::create (*this, *packs[(size_t) packIndex], archived))
    {
        // Reset before the job is queued, because a free pool thread may start it at once and its
        // progress would then be overwritten.
        archiveProgress = 0.0;
        addJob (std::move (job));
    }
}

//==============================================================================
bool QBLibraryManager::importPack (const juce::URL& archive)
{
    // The pack being edited is dropped unsaved: the import changes the pack list under it.
    if (cachedPack != nullptr)
        releaseCachedPack (true, -1);

    addJob (std::make_unique<QBPackImportJob> (*this, archive));
    // True means only that the import was queued; its outcome is not known yet.
    return true;
}

void QBLibraryManager::exportPack (juce::int16 packIndex, const juce::File& target, std::function<void()> onFinished, bool flac)
{
    // The early returns do not call onFinished, so a caller must not rely on it to learn that an
    // export was refused.
    if (packIndex < 0 || packIndex >= (int) packs.size())
        return;

    // A folder is never replaced by an archive.
    if (target.isDirectory())
    {
        manager.getPopupController().addPopupMessage (QBPopupType::packExportFailed);
        return;
    }

    addJob (std::make_unique<QBPackExportJob> (*this, *packs[(size_t) packIndex], target, std::move (onFinished), flac));
}
