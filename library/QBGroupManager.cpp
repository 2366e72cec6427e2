/*
 * Tracks which group files exist, which group each layer holds and whether it was touched since,
 * and carries out loading, saving, copying, removing, importing and exporting. A reference is "G"
 * plus the file's stem, and getGroupFile() is the one place that turns it into a path. Operations
 * that a pool job may call do their file work in place and post the change of state, with its
 * listener calls, through applyOnMessageThread(). stateLock guards the list and the per-layer
 * names and marks; it is released before listeners are called, so they can query the manager
 * freely.
 */
#include "library/QBGroupManager.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBStoredPath.h"
#include "editor/framework/QBPopupController.h"
#include "engine/performance/QBXmlFile.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "library/GroupExportJob.h"
#include "library/GroupImportJob.h"
#include "library/QBLibraryManager.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace
{
    const juce::String groupVersionAttribute   { "gv" };
    const juce::String groupFormatVersion      { "1" };
    const juce::String programVersionAttribute { "pv" };
    const juce::String nameAttribute           { "name" };
    // Already starts with the "G" of a reference: "GUser Group 1" is shown as "User Group 1" and
    // has that as its file's stem.
    const juce::String userGroupPrefix         { "GUser Group " };

    /** The group's root element, or null when the file holds no group. The tag must match
        exactly; the version attributes are not examined. */
    std::unique_ptr<juce::XmlElement> readGroupRoot (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        auto root = juce::XmlDocument::parse (file);
        return root != nullptr && root->getTagName() == QBIds::groupTag ? std::move (root) : nullptr;
    }

    /** A plain file, not a link, a folder or a device: the only kind an export may replace. */
    bool isRegularFile (const juce::File& file)
    {
        // symlink_status() looks at a link itself and not at its target. The overload with an
        // error code does not throw, and a missing path gives another type, hence false.
        std::error_code error;
        return std::filesystem::symlink_status (file.getFullPathName().toStdString(), error).type()
                   == std::filesystem::file_type::regular;
    }
}

//==============================================================================
QBGroupManager::QBGroupManager (QBManager& owner, QBLibraryManager& libraryManager, const juce::File& folder)
    : manager (owner),
      library (libraryManager),
      groupsFolder (folder)
{
    for (juce::uint8 layer = 0; layer < numLayers; ++layer)
        soundsOf (layer).addListener (this);

    // Remembers that the listeners are attached, so they are detached exactly once.
    listeningToSoundLists = true;
}

// Popup handlers hold the token weakly and test it before they use the manager, so an answer that
// arrives later finds it false or gone and does nothing.
QBGroupManager::~QBGroupManager()
{
    *aliveToken = false;
    stopListeningToSoundLists();
}

void QBGroupManager::stopListeningToSoundLists()
{
    // exchange() clears the flag while reading it, so a second call, such as the destructor's
    // after an earlier explicit one, returns without reaching for the layers.
    if (! std::exchange (listeningToSoundLists, false))
        return;

    for (juce::uint8 layer = 0; layer < numLayers; ++layer)
        soundsOf (layer).removeListener (this);
}

QBSoundsManager& QBGroupManager::soundsOf (juce::uint8 layer)
{
    return manager.getLayer (layer).getSamplerEngine().getSounds();
}

// Changes capture their values by copy and receive the manager as an argument, so they stay valid
// when they run after the caller has returned.
void QBGroupManager::applyOnMessageThread (std::function<void (QBGroupManager&)> change)
{
    messageThreadCalls.call (std::move (change));
}

//==============================================================================
void QBGroupManager::soundsRemoved (bool, juce::uint8 layer)
{
    setGroupTouched (layer);
}

// Like the other sound callbacks, marks the layer the sound belongs to as touched; a null sound
// names no layer and changes nothing.
void QBGroupManager::soundMappedAcrossKeyboard (QBSamplerSound* sound)
{
    if (sound != nullptr)
        setGroupTouched (sound->getLayerIndex());
}

void QBGroupManager::soundSettingsChanged (QBSamplerSound* sound)
{
    if (sound != nullptr)
        setGroupTouched (sound->getLayerIndex());
}

void QBGroupManager::soundRangeChanged (QBSamplerSound* sound)
{
    if (sound != nullptr)
        setGroupTouched (sound->getLayerIndex());
}

//==============================================================================
void QBGroupManager::notifyCurrentGroupChanged (const juce::String& reference)
{
    listeners.call ([reference] (Listener& l) { l.currentGroupChanged (reference); });
}

void QBGroupManager::notifyLayerGroupChanged (juce::uint8 layer)
{
    // The reference the layer holds when the listeners hear of it.
    listeners.call ([this, layer] (Listener& l) { l.currentGroupChanged (getGroupName (layer)); });
}

void QBGroupManager::notifyCreateGroupActiveChanged()
{
    listeners.call ([this] (Listener& l) { l.createGroupActiveChanged (createGroupActive); });
}

void QBGroupManager::notifyEditGroupNameActiveChanged()
{
    listeners.call ([this] (Listener& l) { l.editGroupNameActiveChanged (editGroupNameActive); });
}

//==============================================================================
void QBGroupManager::refreshGroupList()
{
    // Hidden files are left out: they are the temporaries of a save in progress or one that
    // never finished. A reference names its file with exactly ".qvgrp".
    const auto files = groupsFolder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                    false, "*" + QBIds::groupExtension);
    // Built aside and moved in under the lock, so the folder search does not hold up anyone
    // reading the list.
    GroupList found;

    for (const auto& file : files)
        if (file.getFileName().endsWith (QBIds::groupExtension))
            found.insert ("G" + file.getFileNameWithoutExtension());

    const juce::ScopedLock sl (stateLock);
    groupList = std::move (found);
}

// "GBass" gives "Bass.qvgrp" in the groups folder. "G" alone or an empty reference gives an empty
// File, which callers treat as a failure or as nothing to do.
juce::File QBGroupManager::getGroupFile (const juce::String& reference) const
{
    const auto name = reference.substring (1);

    if (name.isEmpty() || groupsFolder == juce::File())
        return {};

    const auto file = groupsFolder.getChildFile (name + QBIds::groupExtension);

    // Only a plain file name directly in the folder: nothing outside text holds may lead
    // elsewhere, and only such files are ever listed.
    return file.getParentDirectory() == groupsFolder && file.getFileName() == name + QBIds::groupExtension ? file : juce::File();
}

// Puts a group's sounds into a layer and tells whether that worked. An empty reference only stops
// the voices and clears the layer's group name, without a popup. A file that cannot be read does
// the same, and also takes the reference off the list and shows a message. In both cases the
// layer's sounds are not replaced.
bool QBGroupManager::loadGroupWithName (const juce::String& reference, juce::uint8 layer)
{
    if (layer >= numLayers)
        return false;

    // Read before the audio stops: only the change of the layer's sounds holds the callback lock.
    const auto root = reference.isEmpty() ? nullptr : readGroupRoot (getGroupFile (reference));

    {
        // No audio block is rendered while this lock is held, so the voices stop and the sounds
        // change between two blocks, and no voice plays on from a sound being replaced.
        const juce::ScopedLock callback (manager.getProcessor().getCallbackLock());
        manager.getLayer (layer).getSamplerEngine().turnOffAllVoices (false);

        if (root != nullptr)
            soundsOf (layer).loadFromXml (root.get(), {});
    }

    if (reference.isEmpty() || root == nullptr)
    {
        applyOnMessageThread ([layer, reference] (QBGroupManager& groups)
        {
            {
                const juce::ScopedLock sl (groups.stateLock);
                // Name and list entry change under one lock, so no reader sees the failed group
                // gone from one and still in the other.
                groups.layerGroupNames[layer] = {};

                if (reference.isNotEmpty())
                    groups.groupList.erase (reference);
            }

            groups.notifyCurrentGroupChanged ({});
        });

        if (reference.isNotEmpty())
            manager.getPopupController().addPopupMessage (QBPopupType::groupLoadFailed, reference.substring (1));

        return false;
    }

    applyOnMessageThread ([layer, reference] (QBGroupManager& groups)
    {
        // Stored after the load, so a touched mark set while the sounds were changing does not
        // stay on a freshly loaded group.
        groups.storeLayerGroup (layer, reference, false);
        groups.notifyCurrentGroupChanged (reference);
    });

    return true;
}

// Writes the layer's present sounds as a group file and makes that the layer's group. List and
// names change only after the write, so a failure leaves them as they were; it shows no popup, and
// only the result tells. Unlike a load, this changes the state and calls the listeners directly on
// the calling thread.
bool QBGroupManager::saveGroupWithName (const juce::String& reference, juce::uint8 layer)
{
    if (layer >= numLayers)
        return false;

    juce::XmlElement root (QBIds::groupTag);
    root.setAttribute (groupVersionAttribute, groupFormatVersion);
    root.setAttribute (programVersionAttribute, QBIds::programVersion);
    soundsOf (layer).saveToXml (&root);

    const auto file = getGroupFile (reference);

    if (file == juce::File() || ! writeXmlFile (file, root))
        return false;

    storeLayerGroup (layer, reference, false);

    {
        const juce::ScopedLock sl (stateLock);
        // Saving over a listed group leaves the set as it is, so no second entry appears.
        groupList.insert (reference);
    }

    notifyCurrentGroupChanged (reference);
    // A successful save also ends the creation of a group, whichever method started the save.
    createGroupActive = false;
    notifyCreateGroupActiveChanged();
    return true;
}

bool QBGroupManager::addGroupFromElement (juce::XmlElement* element)
{
    if (element == nullptr)
        return false;

    // The element carries its reference in "name" only for the way here. It is removed before
    // writing, since a group's name is its file's name, so a caller that passes the same element
    // again must set it anew.
    const auto reference = element->getStringAttribute (nameAttribute);
    element->removeAttribute (nameAttribute);

    // The new file replaces the old one in one step, so a failed write keeps the group as it was.
    const auto file = getGroupFile (reference);

    if (file == juce::File() || ! writeXmlFile (file, *element))
        return false;

    applyOnMessageThread ([reference] (QBGroupManager& groups)
    {
        // Layers that used the old group start afresh, as after a removal.
        if (groups.isGroupListed (reference))
            groups.forgetGroup (reference);

        // forgetGroup() took the reference off the list, so it goes back in here. The lock starts
        // only now because forgetGroup() calls listeners.
        const juce::ScopedLock sl (groups.stateLock);
        groups.groupList.insert (reference);
    });

    return true;
}

// A file that is already gone still leads to forgetGroup(), which clears a stale list entry; a
// file that cannot be deleted keeps its entry and its layers.
void QBGroupManager::removeGroup (const juce::String& reference)
{
    // Only a group's own file is ever deleted; a reference that names none has nothing to delete.
    if (const auto file = getGroupFile (reference); file.exists() && ! file.deleteFile())
        return;

    applyOnMessageThread ([reference] (QBGroupManager& groups) { groups.forgetGroup (reference); });
}

// Drops a reference from the list and empties each layer that holds it. However many layers were
// cleared, the listeners hear of the empty group once, after the loop; the list change is
// announced even when no layer was affected.
void QBGroupManager::forgetGroup (const juce::String& reference)
{
    {
        const juce::ScopedLock sl (stateLock);
        groupList.erase (reference);
    }

    auto anyLayerCleared = false;

    for (juce::uint8 layer = 0; layer < numLayers; ++layer)
    {
        if (getGroupName (layer) != reference)
            continue;

        // Reset before the lock is taken, so stateLock is not held while the engine works.
        manager.getLayer (layer).getSamplerEngine().resetToDefaults();

        const juce::ScopedLock sl (stateLock);
        layerGroupNames[layer] = {};
        anyLayerCleared = true;
    }

    if (anyLayerCleared)
        notifyCurrentGroupChanged ({});

    listeners.call ([] (Listener& l) { l.groupListChanged(); });
}

// The copy is made from the layer's sounds and not from the group's file, so unsaved edits go into
// it and the original file keeps its contents. saveGroupWithName() then makes the copy the layer's
// group.
void QBGroupManager::duplicateCurrentGroup (juce::uint8 layer)
{
    if (layer >= numLayers)
        return;

    const auto reference = getGroupName (layer);

    if (reference.isEmpty())
        return;

    saveGroupWithName (findFreeCopyReference (reference), layer);
    listeners.call ([] (Listener& l) { l.groupListChanged(); });
}

juce::String QBGroupManager::findFreeCopyReference (const juce::String& reference) const
{
    // An earlier copy may hold the user's later edits: it is never written over.
    const auto base = reference + " Copy";

    // "GBass" gives "GBass Copy", then "GBass Copy 2", "GBass Copy 3" and so on. List and disk are
    // both asked, because a file written since the last refresh is not in the list yet.
    for (int n = 1;; ++n)
    {
        const auto candidate = n == 1 ? base : base + " " + juce::String (n);

        if (! isGroupListed (candidate) && ! getGroupFile (candidate).exists())
            return candidate;
    }
}

// Steps through the list in its own order and loads the neighbour; only the sign of the direction
// matters.
void QBGroupManager::loadAdjacentGroup (juce::uint8 layer, signed char direction)
{
    if (layer >= numLayers || direction == 0)
        return;

    const auto list = getGroupList();

    if (list.empty())
        return;

    const auto current = getGroupName (layer);
    const auto found = std::find_if (list.begin(), list.end(), [&current] (const juce::String& entry) { return entry == current; });
    const auto isListed = current.isNotEmpty() && found != list.end();
    juce::String next;

    // Wraps round at both ends. With A, B and C, forward from C gives A and back from A gives C. A
    // layer whose group is not listed starts at the first entry going forward and at the last
    // going back. A single entry is its own neighbour and is loaded again.
    if (direction > 0)
        next = ! isListed || std::next (found) == list.end() ? *list.begin() : *std::next (found);
    else
        next = ! isListed || found == list.begin() ? *list.rbegin() : *std::prev (found);

    loadGroupWithName (next, layer);
}

// Saves the layer under the lowest free number: with 1 and 3 taken it becomes "User Group 2".
// False when every number up to maxUserGroups is taken, and also when the write fails, as no
// further number is tried then.
bool QBGroupManager::saveStatePart (juce::uint8 layer)
{
    for (int n = 1; n <= maxUserGroups; ++n)
    {
        const auto reference = userGroupPrefix + juce::String (n);

        // Another instance may have saved this number since the list was read: its file is kept.
        if (! isGroupListed (reference) && ! getGroupFile (reference).exists())
            return saveGroupWithName (reference, layer);
    }

    return false;
}

//==============================================================================
void QBGroupManager::storeLayerGroup (juce::uint8 layer, const juce::String& reference, bool touched)
{
    // The layer indexes the arrays unchecked; callers have compared it with numLayers before.
    const juce::ScopedLock sl (stateLock);
    layerGroupNames[layer] = reference;
    layerGroupTouched[layer] = touched;
}

// Names the layer's group without loading anything, for sounds that arrived another way. The list
// is asked when the change runs, not when it is requested, and a reference it does not hold
// becomes an empty name.
void QBGroupManager::setGroupName (const juce::String& reference, juce::uint8 layer, bool touched)
{
    if (layer >= numLayers)
        return;

    applyOnMessageThread ([reference, layer, touched] (QBGroupManager& groups)
    {
        groups.storeLayerGroup (layer, groups.isGroupListed (reference) ? reference : juce::String(), touched);
        groups.notifyLayerGroupChanged (layer);
    });
}

void QBGroupManager::setGroupTouched (juce::uint8 layer)
{
    if (layer >= numLayers)
        return;

    applyOnMessageThread ([layer] (QBGroupManager& groups)
    {
        {
            const juce::ScopedLock sl (groups.stateLock);
            // The mark stays until a load, a save or setGroupName() stores the layer's group
            // again.
            groups.layerGroupTouched[layer] = true;
        }

        groups.listeners.call ([] (Listener& l) { l.groupTouchedChanged(); });
    });
}

// Hands out a copy made under the lock, so callers can walk it while the manager's own list
// changes.
QBGroupManager::GroupList QBGroupManager::getGroupList() const
{
    const juce::ScopedLock sl (stateLock);
    return groupList;
}

bool QBGroupManager::isGroupListed (const juce::String& reference) const
{
    const juce::ScopedLock sl (stateLock);
    return groupList.count (reference) > 0;
}

juce::String QBGroupManager::getGroupName (int layer) const
{
    const juce::ScopedLock sl (stateLock);
    // The range is tested before the cast, so a negative layer gives an empty name and never
    // becomes a huge index.
    return juce::isPositiveAndBelow (layer, numLayers) ? layerGroupNames[(size_t) layer] : juce::String();
}

bool QBGroupManager::isGroupTouched (int layer) const
{
    const juce::ScopedLock sl (stateLock);
    return juce::isPositiveAndBelow (layer, numLayers) && layerGroupTouched[(size_t) layer];
}

//==============================================================================
void QBGroupManager::setCreateGroupActive (bool active, juce::uint8 layer, bool notify)
{
    createGroupActive = active;
    setShowGroupPopupForSoundEditor (false);

    // Starting a new group empties the layer at once and opens its sound editor; with a layer out
    // of range only the mode changes.
    if (active && layer < numLayers)
    {
        soundsOf (layer).clearSounds();
        manager.showSoundEditor (layer);
    }

    editGroupNameActive = false;

    // With `notify` false the mode changes without telling the listeners.
    if (notify)
        notifyCreateGroupActiveChanged();
}

void QBGroupManager::setEditGroupNameActive (bool active)
{
    // Setting the same state again stays silent, so listeners hear of real changes only.
    if (editGroupNameActive == active)
        return;

    editGroupNameActive = active;
    notifyEditGroupNameActiveChanged();
}

// The group itself is unchanged; its present reference is sent again so that a display can go back
// to it.
void QBGroupManager::cancelEditGroupName()
{
    saveAsPending = false;
    listeners.call ([this] (Listener& l) { l.currentGroupChanged (getGroupName (manager.getSoundEditorLayer())); });
}

void QBGroupManager::confirmSaveGroupAs (juce::String name)
{
    if (name.isEmpty())
    {
        // The answer comes after this method has returned and perhaps after the manager is gone,
        // so the token is tested before `this` is used. On OK the unchanged edit state is
        // announced again, and saveAsPending stays as it was.
        manager.getPopupController().addPopupMessage (QBPopupType::groupNameMissing, {},
            [this, alive = std::weak_ptr<bool> (aliveToken)] (int result)
            {
                if (const auto isAlive = alive.lock(); isAlive != nullptr && *isAlive && result == QBPopupController::resultOk)
                    notifyEditGroupNameActiveChanged();
            });
        return;
    }

    saveGroupWithName ("G" + name, (juce::uint8) manager.getSoundEditorLayer());
    saveAsPending = false;

    if (editGroupNameActive)
    {
        editGroupNameActive = false;
        notifyEditGroupNameActiveChanged();
    }
}

void QBGroupManager::setShowGroupPopup (bool show, juce::Component* anchor, signed char layer)
{
    // Read again on opening only, so files that appeared in the folder since are offered.
    if (show)
        refreshGroupList();

    showGroupPopup = show;
    listeners.call ([show, anchor, layer] (Listener& l) { l.showGroupPopupChanged (show, anchor, layer); });
}

void QBGroupManager::setShowGroupPopupForSoundEditor (bool show)
{
    refreshGroupList();
    showGroupPopupForSoundEditor = show;
    listeners.call ([this] (Listener& l) { l.showGroupPopupForSoundEditorChanged (showGroupPopupForSoundEditor); });
}

//==============================================================================
void QBGroupManager::exportGroup (const juce::File& target, std::function<void()> onDone)
{
    // The group exported is the one named for the sound editor's layer. The checks below run left
    // to right, with the making of the target's folder last, so a request refused earlier leaves
    // no new folder behind. A refusal shows the popup and does not call onDone, which is handed to
    // the job.
    const auto reference = getGroupName (manager.getSoundEditorLayer());

    // The archive replaces the target only once it is complete, so the target is not deleted
    // here: only a folder in its place, or one that cannot be made around it, fails now.
    if (reference.isEmpty() || ! isGroupListed (reference) || target == juce::File()
        || (target.exists() && ! isRegularFile (target)) || target.getParentDirectory().createDirectory().failed())
    {
        manager.getPopupController().addPopupMessage (QBPopupType::groupExportFailed);
        return;
    }

    library.addJob (std::make_unique<GroupExportJob> (library, reference, target, std::move (onDone)));
}

void QBGroupManager::importGroup (const juce::URL& source, juce::uint8 layer)
{
    if (layer < numLayers)
        library.addJob (std::make_unique<GroupImportJob> (library, source, layer));
}

// Takes a file of either kind: an archive goes to a background job, a plain group file is copied
// into the groups folder and loaded right here, and a file with another extension is ignored
// without a message.
void QBGroupManager::importGroupFile (const juce::File& file, juce::uint8 layer)
{
    if (layer >= numLayers)
        return;

    const auto fileName = file.getFileName();

    if (fileName.endsWith (QBIds::groupArchiveExtension))
    {
        importGroup (juce::URL (file), layer);
        return;
    }

    if (! fileName.endsWith (QBIds::groupExtension))
        return;

    const auto reference = "G" + file.getFileNameWithoutExtension();
    const auto target = getGroupFile (reference);

    // A group's own file, dragged out of the groups folder, is simply loaded.
    if (target != juce::File() && file == target)
    {
        loadGroupWithName (reference, layer);
        return;
    }

    // Shared, because the handler that may use it later has to be copyable and outlives this call.
    // The file is read once, so what gets written after the answer is what was checked here, even
    // if the source has changed meanwhile.
    std::shared_ptr<juce::XmlElement> root = readGroupRoot (file);

    if (target == juce::File() || root == nullptr)
    {
        manager.getPopupController().addPopupMessage (QBPopupType::groupImportFailed, reference.substring (1));
        return;
    }

    const auto copyAndLoad = [this, reference, layer, root]
    {
        // Set right before each use, since addGroupFromElement() removes the attribute again. The
        // load follows only a successful write, so a failed copy never loads the group that was
        // there before.
        root->setAttribute (nameAttribute, reference);

        if (addGroupFromElement (root.get()))
            loadGroupWithName (reference, layer);
        else
            manager.getPopupController().addPopupMessage (QBPopupType::groupImportFailed, reference.substring (1));
    };

    // Without a clash nothing needs asking. A name that is listed or has a file waits for the
    // user's answer, and anything but yes leaves the existing group alone.
    if (! target.exists() && ! isGroupListed (reference))
    {
        copyAndLoad();
        return;
    }

    manager.getPopupController().addPopupMessage (QBPopupType::confirmOverwriteGroup, reference.substring (1),
        [copyAndLoad, alive = std::weak_ptr<bool> (aliveToken)] (int result)
        {
            if (const auto isAlive = alive.lock(); isAlive != nullptr && *isAlive && result == QBPopupController::resultYes)
                copyAndLoad();
        });
}

// Called from the import job's thread at every ending: the popup is taken down at once, while the
// flag and the listener call go to the message thread.
void QBGroupManager::importGroupFinished()
{
    manager.getPopupController().removePopupMessage (QBPopupType::loadingProgress, 0);

    applyOnMessageThread ([] (QBGroupManager& groups)
    {
        groups.showGroupPopupForSoundEditor = false;
        groups.listeners.call ([] (Listener& l) { l.showGroupPopupForSoundEditorChanged (false); });
    });
}

//==============================================================================
QBSampleLocation QBGroupManager::resolveSamplePath (const juce::String& storedPath) const
{
    const auto path = QBStoredPath::toStored (storedPath);
    const auto& folder = library.getSampleLibraryFolder();

    // The archive ends at the first ".qvsample" followed by a separator; the rest is the entry.
    const juce::String archiveEnd = juce::String (QBSampleLocation::archiveMarker) + "/";

    // "Packs/Kit.qvsample/Drums/kick.wav" has its marker at 9. The archive is the first 18
    // characters, "Packs/Kit.qvsample", as the "- 1" leaves out the separator, and the entry
    // starts at 19: "Drums/kick.wav".
    if (const auto marker = path.indexOf (archiveEnd); marker >= 0)
    {
        const auto archive = QBStoredPath::toFileInFolder (path.substring (0, marker + archiveEnd.length() - 1), folder);
        const auto entry = path.substring (marker + archiveEnd.length());

        // An archive path that toFileInFolder() refuses, or one with nothing after the separator,
        // gives an empty location.
        return archive.has_value() && entry.isNotEmpty() ? QBSampleLocation::inArchive (*archive, entry) : QBSampleLocation {};
    }

    // Without a separator after it, a final ".qvsample" is no marker, so such a path means the
    // file itself.
    const auto file = QBStoredPath::toFileInFolder (path, folder);
    return file.has_value() ? QBSampleLocation::fromFile (*file) : QBSampleLocation {};
}
