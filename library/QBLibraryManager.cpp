#include "library/QBLibraryManager.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBStoredPath.h"
#include "core/qbr/FileReplacement.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPopupController.h"
#include "library/QBGroupManager.h"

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

    /** The three tag bytes of a preset's root: a missing tag reads 0, others keep their low
        eight bits. */
    std::array<juce::uint8, 3> readPresetTags (const juce::XmlElement& root)
    {
        std::array<juce::uint8, 3> tags {};

        for (size_t i = 0; i < tags.size(); ++i)
            tags[i] = (juce::uint8) (root.getIntAttribute ("t" + juce::String ((int) i)) & 0xff);

        return tags;
    }

    /** Sets "t0" to "t2", replacing attributes of those names where the state wrote them. */
    void writePresetTags (juce::XmlElement& root, const std::array<juce::uint8, 3>& tags)
    {
        for (size_t i = 0; i < tags.size(); ++i)
            root.setAttribute ("t" + juce::String ((int) i), (int) tags[i]);
    }

    /** The root of a preset file, or null when the file holds no preset. */
    std::unique_ptr<juce::XmlElement> readPresetRoot (const juce::File& file, bool rootOnly)
    {
        if (! file.existsAsFile())
            return {};

        juce::XmlDocument document (file);
        auto root = document.getDocumentElement (rootOnly);
        return root != nullptr && root->hasTagName (QBIds::presetTag) ? std::move (root) : nullptr;
    }

    /** The sample library folder a stored "path" names, or none when the text is no full path. */
    juce::File storedLibraryPath (const juce::String& text)
    {
        const auto path = QBStoredPath::toStored (text);
        return juce::File::isAbsolutePath (path) ? QBStoredPath::toFile (path) : juce::File();
    }
}

const juce::String QBLibraryManager::saveContentJobName { "library-save-content" };

//==============================================================================
/** One write of the library file: the document as it was when the change was saved. Runs once,
    on the job or, when the job was dropped before it ran, on the manager's destruction. */
class QBLibraryManager::LibraryFileWrite
{
public:
    LibraryFileWrite (juce::File target, std::unique_ptr<juce::XmlElement> content)
        : file (std::move (target)), document (std::move (content))
    {
    }

    void writeOnce()
    {
        if (! started.exchange (true))
            qbr::FileReplacement::writeXml (file, *document);
    }

private:
    const juce::File file;
    const std::unique_ptr<juce::XmlElement> document;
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
    if (! createFolderTree())
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetSystemFailed);
        return;
    }

    libraryLoaded = true;
    loadContent();

    const auto importedSamples = libraryPath.getChildFile (QBIds::importedSamplesFolderName);

    if (! importedSamples.isDirectory())
        importedSamples.createDirectory();   // imports that need it report its absence later
}

QBLibraryManager::~QBLibraryManager()
{
    removeJobs ({});

    for (const auto* progress : { &importProgress, &transferProgress, &exportProgress, &archiveProgress })
        manager.getPopupController().removePopupsBoundTo (progress);

    // A change whose write was still waiting goes to disk now rather than being lost.
    if (latestSave != nullptr)
        latestSave->writeOnce();
}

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
    listeners.call ([accepted, index = colourPickerIndex] (Listener& l) { l.colourPickerClosed (accepted, index); });
}

//==============================================================================
juce::File QBLibraryManager::getPresetFile (const juce::String& reference) const
{
    const auto& folder = reference.startsWithChar ('U') ? userPresetsFolder : importedPresetsFolder;
    const auto file = folder.getChildFile (reference.substring (1) + QBIds::presetExtension);

    return file.isAChildOf (folder) ? file : juce::File();
}

juce::String QBLibraryManager::getPresetDisplayName (const juce::String& reference)
{
    if (reference.startsWithChar ('I'))
        return reference.containsChar ('/') ? reference.fromFirstOccurrenceOf ("/", false, false) : reference;

    return reference.substring (1);
}

//==============================================================================
void QBLibraryManager::loadContent()
{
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

    for (const auto& file : files)
        if (file.getFileName().endsWith (QBIds::presetExtension))
            userPresets.insert ("U" + file.getFileNameWithoutExtension());
}

void QBLibraryManager::readLibraryFile()
{
    const auto document = juce::XmlDocument::parse (libraryFile);

    if (document == nullptr || ! document->hasTagName (QBIds::presetLibraryTag))
        return;

    const auto storedPath = document->hasAttribute (pathAttribute) ? storedLibraryPath (document->getStringAttribute (pathAttribute))
                                                                   : juce::File();
    libraryPath = storedPath != juce::File() ? storedPath : defaultLibraryPath;

    favorites.clear();

    if (auto* favoritesElement = document->getChildByName (favoritesTag))
        for (auto* favorite : favoritesElement->getChildIterator())
            favorites.insert (favorite->getAllSubText());

    packs.clear();

    if (auto* packsElement = document->getChildByName (packsTag))
    {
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
    const juce::ScopedLock sl (lock);

    auto root = std::make_unique<juce::XmlElement> (QBIds::presetLibraryTag);
    root->setAttribute (versionAttribute, QBIds::libraryFormatVersion);
    root->setAttribute (programVersionAttribute, QBIds::programVersion);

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

    removeJobs (saveContentJobName);
    latestSave = write;
    addJob (saveContentJobName, [write] (QBLibraryJob&) { write->writeOnce(); });
}

//==============================================================================
void QBLibraryManager::loadPreset (const juce::String& reference)
{
    const auto root = readPresetRoot (getPresetFile (reference), false);

    if (root == nullptr)
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetLoadFailed, getPresetDisplayName (reference));
        return;
    }

    manager.loadState (root.get(), true);
    loadedPresetName = reference;
    loadedPresetTags = readPresetTags (*root);
    notifyLoadedPresetChanged();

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
        callOnMessageThread ([reference] (QBLibraryManager& library) { library.setLoadedPreset (reference); });
        return;
    }

    if (reference == loadedPresetName)
        return;

    const auto root = reference.isEmpty() ? nullptr : readPresetRoot (getPresetFile (reference), true);

    loadedPresetTags = root != nullptr ? readPresetTags (*root) : std::array<juce::uint8, 3> {};
    loadedPresetPackIndex = root != nullptr ? findPackOfPreset (reference) : (juce::int16) -1;
    loadedPresetName = reference;

    notifyLoadedPresetChanged();
    notifyCachedPackChanged();
}

void QBLibraryManager::setFavorite (const juce::String& reference, bool favorite)
{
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

    if (reference.isEmpty() || file == juce::File() || packIndex >= (int) packs.size())
        return false;

    juce::XmlElement root (QBIds::presetTag);
    manager.saveState (root, true);
    writePresetTags (root, tags);

    if (! qbr::FileReplacement::writeXml (file, root))
        return false;

    loadedPresetName = reference;
    loadedPresetTags = tags;

    if (reference.startsWithChar ('U'))
    {
        const juce::ScopedLock sl (lock);
        userPresets.insert (reference);

        if (packIndex >= 0)
        {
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
        manager.getPopupController().addPopupMessage (QBPopupType::presetNameExists, getPresetDisplayName (newReference));
        return false;
    }

    if (source == juce::File() || target == juce::File() || ! source.existsAsFile() || ! source.moveFileTo (target))
    {
        manager.getPopupController().addPopupMessage (QBPopupType::presetSaveFailed, getPresetDisplayName (oldReference));
        return false;
    }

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

    if (listsChanged)
        saveContent();

    return true;
}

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
    const auto root = readPresetRoot (file, false);

    if (root == nullptr)
        return false;

    writePresetTags (*root, tags);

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

std::array<juce::String, 4> QBLibraryManager::getPresetGroupNames (const juce::String& reference) const
{
    std::array<juce::String, 4> names;

    if (const auto root = readPresetRoot (getPresetFile (reference), false))
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = root->getStringAttribute ("g" + juce::String ((int) i));

    return names;
}

juce::String QBLibraryManager::findImportedPresetEndingWith (const juce::String& ending) const
{
    for (const auto& pack : packs)
        for (const auto& reference : pack->presets)
            if (reference.startsWithChar ('I') && reference.endsWith (ending))
                return reference;

    return {};
}

juce::int16 QBLibraryManager::findPackOfPreset (const juce::String& reference) const
{
    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i]->presets.count (reference) > 0)
            return (juce::int16) i;

    return -1;
}

//==============================================================================
void QBLibraryManager::setBrowserFolder (FolderId folder)
{
    if (browserFolder == folder)
        return;

    browserFolder = folder;
    notifyBrowserFolderChanged();
}

void QBLibraryManager::setSelectedPackIndex (juce::int16 index)
{
    if (selectedPackIndex == index)
        return;

    selectedPackIndex = index;
    notifySelectedPackChanged();
}

void QBLibraryManager::setPresetFilterCategory (juce::uint8 category)
{
    if (presetFilterCategory == category)
        return;

    presetFilterCategory = category;
    notifyPresetFilterChanged();
}

//==============================================================================
QBLibraryManager::Pack* QBLibraryManager::createCachedPack (juce::int16 packIndex)
{
    cachedPack = packIndex < 0 ? std::make_unique<Pack>() : std::make_unique<Pack> (*packs[(size_t) packIndex]);
    notifyCachedPackChanged();
    return cachedPack.get();
}

QBLibraryManager::Pack* QBLibraryManager::getCurrentPack() const
{
    if (cachedPack != nullptr)
        return cachedPack.get();

    auto index = (int) selectedPackIndex;

    if (index < 0 || (loadedPresetName.isNotEmpty() && ! manager.isShowingLibraryPanel()))
        index = loadedPresetPackIndex;

    return index >= 0 && index < (int) packs.size() ? packs[(size_t) index].get() : nullptr;
}

juce::Colour QBLibraryManager::getPackColour (juce::uint8 index) const
{
    const auto* pack = getCurrentPack();

    const auto layerColours = pack != nullptr ? pack->layerColours : Pack::defaultLayerColours;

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

juce::Image QBLibraryManager::getPackCoverImage (int width, int height) const
{
    if (const auto* pack = getCurrentPack(); pack != nullptr && pack->cover.loader)
        return pack->cover.loader (width, height);

    if (auto* picture = dynamic_cast<juce::DrawableImage*> (QBImages::getDrawable ("Brindlex_INIT")))
        return picture->getImage();

    return {};
}

//==============================================================================
void QBLibraryManager::addJob (std::unique_ptr<QBLibraryJob> job)
{
    jassert (job != nullptr && &job->getOwner() == this);
    manager.getThreadPool().addJob (job.release(), true);
}

void QBLibraryManager::addJob (const juce::String& name, QBLibraryJob::Task task)
{
    addJob (std::make_unique<QBLibraryJob> (name, *this, std::move (task)));
}

void QBLibraryManager::removeJobs (const juce::String& name)
{
    QBLibraryJob::OwnerSelector ownJobsOfName (*this, name);

    while (! manager.getThreadPool().removeAllJobs (true, jobStopWaitMs, &ownJobsOfName))
    {
    }
}

void QBLibraryManager::callOnMessageThread (std::function<void (QBLibraryManager&)> call)
{
    messageThreadCalls.call (std::move (call));
}

void QBLibraryManager::showProgressPopup (QBPopupType type, std::atomic<double>& progress)
{
    callOnMessageThread ([type, &progress] (QBLibraryManager& library)
    {
        library.manager.getPopupController().addPopupMessage (type, {}, {}, &progress);
    });
}

void QBLibraryManager::closeProgressPopup (QBPopupType type, int result)
{
    callOnMessageThread ([type, result] (QBLibraryManager& library)
    {
        library.manager.getPopupController().removePopupMessage (type, result);
    });
}

//==============================================================================
bool QBLibraryManager::importPack (const juce::URL& archive)
{
    requestedImports.push_back (archive);
    return true;
}
