#pragma once

#include "core/qbr/ListenerList.h"
#include "core/qbr/MessageThreadCaller.h"
#include "engine/sampler/QBSoundsManager.h"
#include "engine/sampler/streaming/QBSampleLocation.h"

#include <array>
#include <functional>
#include <atomic>
#include <memory>
#include <set>

class QBManager;
class QBLibraryManager;

namespace juce
{
    class Component;
}

/**
    The groups of sounds: saved sound lists (".qvgrp" files in the groups folder) that a layer
    can load by name, and each layer's current group with its touched mark (the layer's sounds
    changed since the group was loaded or saved). Also the group-editing state the editor shows:
    create mode, name editing, save-as and the two group pop-ups.

    A group is named by its reference, "G" + the group name; the group BassLine is the file
    Groups/BassLine.qvgrp and the reference GBassLine.

    Threads and locks:
    - The editing operations and the pop-up flags belong to the message thread.
    - `stateLock` guards the group list and the layers' references and touched marks; any
      thread may read them through the getters. They only change on the message thread: an
      operation called elsewhere (a host restoring its state, a pack or group import job) does
      its file and sound work on its own thread and posts the change of the list and the layers
      to the message thread, so that it lands after the sound lists' own notifications of the
      same work. Nothing here ever waits for the message thread.
    - `loadGroupWithName` holds the processor's callback lock while the layer's sounds change.
    - Notifications reach the listeners on the message thread (qbr::ListenerList).
*/
class QBGroupManager : private QBSoundsManager::Listener
{
public:
    static constexpr int numLayers = 4;
    static constexpr int maxUserGroups = 1023;     // "User Group 1" to "User Group 1023"

    /** Natural order without regard to case: GUser Group 9 before GUser Group 10; GBass and
        Gbass are one entry. */
    struct NaturalOrder
    {
        bool operator() (const juce::String& a, const juce::String& b) const    { return a.compareNatural (b, false) < 0; }
    };

    using GroupList = std::set<juce::String, NaturalOrder>;

    /** Every slot has an empty default; called on the message thread only. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** A layer's reference was set or cleared; empty when the layer has no group now. */
        virtual void currentGroupChanged (juce::String /*reference*/) {}
        virtual void createGroupActiveChanged (bool) {}
        virtual void groupListChanged() {}
        virtual void groupTouchedChanged() {}
        virtual void editGroupNameActiveChanged (bool) {}
        virtual void showGroupPopupChanged (bool /*show*/, juce::Component* /*anchor*/, signed char /*layer*/) {}
        virtual void showGroupPopupForSoundEditorChanged (bool) {}
    };

    /** Starts listening to the four layers' sound lists. */
    QBGroupManager (QBManager& manager, QBLibraryManager& library, const juce::File& groupsFolder);
    ~QBGroupManager() override;

    /** Leaves the four layers' sound lists. The instance calls it before its layers go, since
        the library manager that owns this outlives them. */
    void stopListeningToSoundLists();

    void addListener (Listener* l)                      { listeners.add (l); }
    void removeListener (Listener* l)                   { listeners.remove (l); }

    //==============================================================================
    // The group list and the group files.

    /** Rebuilds the list from the ".qvgrp" files directly in the groups folder. */
    void refreshGroupList();

    /** Groups/<name>.qvgrp for "G" + name; no file for a name that is not a plain file name in
        the groups folder (empty, or one that would lead into another folder). */
    juce::File getGroupFile (const juce::String& reference) const;
    const juce::File& getGroupsFolder() const noexcept  { return groupsFolder; }

    /** Loads the group into the layer, replacing its sounds. An empty reference only leaves the
        layer without a group (its sounds stay). A group that cannot be read is reported, taken
        off the list, and leaves the layer without a group but with its sounds. Any thread. */
    bool loadGroupWithName (const juce::String& reference, juce::uint8 layer);

    /** Writes the layer's sounds as the group and gives the layer that group, untouched. An
        existing group of that name is replaced; a failed write keeps it. Message thread. */
    bool saveGroupWithName (const juce::String& reference, juce::uint8 layer);

    /** Stores a group that arrives as an element with a "name" attribute (pack and group
        imports), replacing a group of that reference; the attribute is taken off the element.
        False when nothing was written (no element, no usable name, a failed write). Any thread. */
    bool addGroupFromElement (juce::XmlElement* element);

    /** Deletes the group's file and forgets the group; layers that use it are reset. A file
        that cannot be deleted changes nothing. Any thread. */
    void removeGroup (const juce::String& reference);

    /** Saves the layer's present sounds as the first free one of "<group> Copy", "<group> Copy 2",
        "<group> Copy 3", ..., which the layer then uses; no group is written over. */
    void duplicateCurrentGroup (juce::uint8 layer);

    /** The first of "<reference> Copy", "<reference> Copy 2", ... that is neither listed nor a
        file in the groups folder. */
    juce::String findFreeCopyReference (const juce::String& reference) const;

    /** Loads the next (+1) or previous (-1) group of the list, wrapping at both ends. */
    void loadAdjacentGroup (juce::uint8 layer, signed char direction);

    /** Saves the layer as the first free "GUser Group <n>" (1 to 1023); false when none is
        free. A preset save calls it for layers with sounds but no group. */
    bool saveStatePart (juce::uint8 layer);

    //==============================================================================
    // The layers' groups.

    /** The layer's reference becomes the given one when it is listed, else empty; its touched
        mark becomes `touched` either way. Any thread. */
    void setGroupName (const juce::String& reference, juce::uint8 layer, bool touched);
    void setGroupTouched (juce::uint8 layer);

    GroupList getGroupList() const;
    bool isGroupListed (const juce::String& reference) const;
    juce::String getGroupName (int layer) const;
    bool isGroupTouched (int layer) const;

    //==============================================================================
    // Group editing in the editor (message thread).

    /** Create mode: empties the layer and opens the sound editor on it when it starts. */
    void setCreateGroupActive (bool active, juce::uint8 layer, bool notify);
    void setEditGroupNameActive (bool active);
    void cancelEditGroupName();

    /** The sound editor's second press of save-as, with the typed name (no reference letter). */
    void confirmSaveGroupAs (juce::String name);

    void setShowGroupPopup (bool show, juce::Component* anchor, signed char layer);
    void setShowGroupPopupForSoundEditor (bool show);

    bool isCreateGroupActive() const noexcept           { return createGroupActive; }
    bool isEditGroupNameActive() const noexcept         { return editGroupNameActive; }
    bool isShowingGroupPopup() const noexcept           { return showGroupPopup; }
    bool isShowingGroupPopupForSoundEditor() const noexcept    { return showGroupPopupForSoundEditor; }

    /** The sound editor's save-as waits for a name; the sound editor sets it on the first press. */
    bool saveAsPending = false;

    //==============================================================================
    // Group archives (".qvgroup").

    /** Exports the sound-editor layer's group into the archive file `target` on the shared
        pool; onDone runs there once the archive has been written or failed. A layer without a
        listed group, or a target that cannot be written or is something other than a regular
        file (a folder, a link, a device), is reported with popup 12 and onDone is dropped.
        Message thread. */
    void exportGroup (const juce::File& target, std::function<void()> onDone);

    /** Imports the group archive at `source` (a local file) on the shared pool and loads the
        group into the layer; failures are reported by popups. Message thread. */
    void importGroup (const juce::URL& source, juce::uint8 layer);

    /** A group file dropped from outside on a layer: a ".qvgroup" archive is imported; a
        ".qvgrp" group file is copied into the groups folder under its own name (asking first
        when a group of that name exists) and loaded into the layer. A file that holds no group
        is reported with the import failure popup; other files are ignored. The extensions are
        compared as written. Message thread. */
    void importGroupFile (const juce::File& file, juce::uint8 layer);

    /** Progress of a running group import, 0 to 1, read by its progress popup. */
    std::atomic<double> importProgress { 0.0 };

    //==============================================================================
    /** The sample a stored path names (either separator), resolved against the library's
        sample-library folder; an archived sample's path holds the archive's path, "/" and the
        entry name. An empty path, or a relative one that leads out of the folder, gives an
        empty location. Whether the file exists is the pool's to find out. */
    QBSampleLocation resolveSamplePath (const juce::String& storedPath) const;

private:
    friend class GroupImportJob;

    /** Closes the import's progress popup and the sound editor's group popup. Any thread. */
    void importGroupFinished();

    // Sound-list changes by the user mark the layer touched.
    void soundsRemoved (bool, juce::uint8 layer) override;
    void soundMappedAcrossKeyboard (QBSamplerSound* sound) override;
    void soundSettingsChanged (QBSamplerSound* sound) override;
    void soundRangeChanged (QBSamplerSound* sound) override;

    QBSoundsManager& soundsOf (juce::uint8 layer);

    /** Runs a change of the list or the layers on the message thread: at once there, posted
        from anywhere else. */
    void applyOnMessageThread (std::function<void (QBGroupManager&)> change);

    /** Sets a layer's reference and touched mark under the lock. */
    void storeLayerGroup (juce::uint8 layer, const juce::String& reference, bool touched);

    /** Takes a group off the list, resets the layers that use it and tells the listeners.
        Message thread. */
    void forgetGroup (const juce::String& reference);

    void notifyCurrentGroupChanged (const juce::String& reference);
    void notifyLayerGroupChanged (juce::uint8 layer);
    void notifyCreateGroupActiveChanged();
    void notifyEditGroupNameActiveChanged();

    bool showGroupPopup = false;
    bool showGroupPopupForSoundEditor = false;
    QBManager& manager;
    QBLibraryManager& library;
    const juce::File groupsFolder;
    bool createGroupActive = false;
    bool editGroupNameActive = false;
    bool listeningToSoundLists = false;

    mutable juce::CriticalSection stateLock;
    GroupList groupList;
    std::array<juce::String, numLayers> layerGroupNames;
    std::array<bool, numLayers> layerGroupTouched {};

    qbr::ListenerList<Listener> listeners;

    // Answers to popups check it before they touch a manager that has gone.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);

    // Posted changes do nothing once the manager has gone.
    qbr::MessageThreadCaller<QBGroupManager> messageThreadCalls { *this };

    JUCE_DECLARE_NON_COPYABLE (QBGroupManager)
};
