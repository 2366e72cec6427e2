// The group manager of an instance: group files, the group list, the layers' groups, group
// editing, and what the sampler engine and the state writer ask of it.

#include "library/QBGroupManager.h"

#include "engine/sampler/SoundsManagerTestSupport.h"
#include "library/QBLibraryManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace soundslisttest;

namespace
{

/** Every group notification as text, in the order heard. */
struct GroupEvents : QBGroupManager::Listener
{
    // The reference is appended as it is, so a layer that loses its group is heard as "current "
    // with a trailing space.
    void currentGroupChanged (juce::String reference) override  { add ("current " + reference); }
    void createGroupActiveChanged (bool on) override            { add ("create " + onOff (on)); }
    void groupListChanged() override                            { add ("list"); }
    void groupTouchedChanged() override                         { add ("touched"); }
    void editGroupNameActiveChanged (bool on) override          { add ("edit " + onOff (on)); }
    void showGroupPopupChanged (bool show, juce::Component*, signed char layer) override
    {
        // The cast to int prints the layer as a number; a popup closed for layer -1 is heard as
        // "popup off -1".
        add ("popup " + onOff (show) + " " + juce::String ((int) layer));

        // Runs after the event is recorded and while the manager is still notifying, so a test can
        // look at the manager's state at the very moment of opening. Calling an empty
        // std::function would throw, hence the check.
        if (onPopup)
            onPopup();
    }
    void showGroupPopupForSoundEditorChanged (bool show) override   { add ("editor popup " + onOff (show)); }

    static juce::String onOff (bool on)     { return on ? "on" : "off"; }
    void add (const juce::String& event)    { events.push_back (event.toStdString()); }
    // Hands the record over and leaves an empty one, so each call covers only what came since the
    // last. Tests also call it and drop the result, to forget the events of their own preparation.
    std::vector<std::string> take()         { return std::exchange (events, {}); }

    /** What was heard apart from the touched marks, which every change of a layer's sounds sends. */
    std::vector<std::string> takeWithoutTouches()
    {
        // The record is emptied here too, so the touched marks left out cannot be asked for
        // afterwards.
        std::vector<std::string> kept;

        for (auto& event : take())
            if (event != "touched")
                kept.push_back (std::move (event));

        return kept;
    }

    std::vector<std::string> events;
    std::function<void()> onPopup;
};

using Events = std::vector<std::string>;

/** Tries the processor's callback lock from another thread whenever a sound list reports a removal. */
struct CallbackLockProbe : QBSoundsManager::Listener
{
    explicit CallbackLockProbe (const juce::CriticalSection& lockToTry) : callbackLock (lockToTry) {}

    // A juce::CriticalSection can be entered again by the thread that holds it, so a try on the
    // calling thread would succeed even under the lock. Only a second thread can tell whether the
    // lock is held.
    void soundsRemoved (bool, juce::uint8) override
    {
        std::thread other ([this]
        {
            // A successful try has to be undone at once, or the thread would end while still
            // owning the lock.
            if (callbackLock.tryEnter())
                callbackLock.exit();
            else
                heldByAnother = true;
        });
        // Waiting here keeps the caller inside the notification during the try, so it cannot
        // release the lock meanwhile, and makes the flag readable without a race.
        other.join();
    }

    // Held by reference: the lock has to outlive the probe.
    const juce::CriticalSection& callbackLock;
    // Set once and never cleared, so it tells that at least one removal took place under the lock.
    bool heldByAnother = false;
};

// Gives each test an empty group list and no groups folder, so names such as "User Group 1" are
// free at the start, and clears the folder again at the end.
class GroupManagerTest : public SoundsListTest
{
protected:
    GroupManagerTest()
    {
        // The order matters: the files go first, then the list is read again to forget them, and
        // only then does the listener join, so no test hears this preparation.
        groupsFolder().deleteRecursively();
        groups().refreshGroupList();
        groups().addListener (&heard);
    }

    ~GroupManagerTest() override
    {
        // The listener is a member and is destroyed right after this body, before the base class
        // part, so it has to leave the manager here.
        groups().removeListener (&heard);
        groupsFolder().deleteRecursively();
    }

    QBGroupManager& groups()                { return manager().getLibraryManager().getGroupManager(); }
    juce::File groupsFolder()               { return groups().getGroupsFolder(); }
    // Takes the plain name, without the leading "G" that a reference carries: the reference
    // "GBass" belongs to the file "Bass.qvgrp".
    juce::File groupFile (const juce::String& name)         { return groupsFolder().getChildFile (name + ".qvgrp"); }
    QBSamplerEngineMPE& engineOf (int layer)                { return manager().getLayer (layer).getSamplerEngine(); }
    QBSoundsManager& soundsOf (int layer)                   { return engineOf (layer).getSounds(); }
    // Delivers what other threads have posted to the message thread. A test that works from a
    // second thread sees the posted part of the result only after this call.
    static void runMessageLoop()            { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    /** Gives a layer one more sound over a fresh sample file, as the user adds one. */
    QBSamplerSound* addSound (int layer, const juce::String& sampleName)
    {
        return soundsOf (layer).loadSoundFromFile (settingsFor ({ wav (sampleName) }), 0, 0, false, true, true);
    }

    /** A group file whose sounds play the given samples, written outside the manager. */
    void writeGroup (const juce::String& name, const juce::StringArray& sampleNames, const juce::String& rootTag = "Quillbright.Brindlex_Group")
    {
        // Writes the file only; the manager's list does not know of it until refreshGroupList() is
        // called.
        juce::XmlElement root (rootTag);
        root.setAttribute ("gv", 1);
        root.setAttribute ("pv", "1.2.1");
        root.setAttribute ("rrLayers", 1);
        root.setAttribute ("rrMode", 0);

        // One S child for each sample, with the full path in f0. No names give a root without
        // children, which is still a group that loads, with no sounds.
        for (const auto& sample : sampleNames)
            root.createNewChildElement ("S")->setAttribute ("f0", wav (sample).getFullPathName());

        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE (groupsFolder().createDirectory().wasOk());
        ASSERT_TRUE (root.writeTo (groupFile (name)));
    }

    /** Lists the files written so far. */
    void listGroups (const juce::StringArray& names)
    {
        // Adds to the folder and removes nothing, so groups from earlier calls are listed as well.
        for (const auto& name : names)
            writeGroup (name, {});

        groups().refreshGroupList();
    }

    std::vector<juce::String> listedGroups()
    {
        // Both iterators must come from the same list, so it is held in a variable rather than
        // asked for twice.
        const auto list = groups().getGroupList();
        return { list.begin(), list.end() };
    }

    /** The name of each sample the layer's sounds play, in list order. */
    juce::StringArray samplesOf (int layer)
    {
        // Looks at the first sample layer of each sound only, and at the file name without its
        // folder.
        juce::StringArray names;

        for (auto* sound : soundsOf (layer).getSounds())
            names.add (sound->getSampleLayer (0).getPath().getFileName());

        return names;
    }

    GroupEvents heard;
};

//==============================================================================
TEST_F (GroupManagerTest, ASavedGroupIsOneLayersSoundListUnderItsVersions)
{
    addSound (1, "bass.wav");
    // Drops what adding the sound sent, so that the comparison further down holds the save's
    // events alone.
    heard.take();

    ASSERT_TRUE (groups().saveGroupWithName ("GBassLine", 1));

    const auto file = groupFile ("BassLine");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Quillbright.Brindlex_Group");

    juce::StringArray attributes;

    for (int i = 0; i < root->getNumAttributes(); ++i)
        attributes.add (root->getAttributeName (i));

    // Compares the whole list of names in order, so an additional attribute or another order fails
    // as well.
    EXPECT_EQ (attributes, juce::StringArray ("gv", "pv", "rrLayers", "rrMode"));
    EXPECT_EQ (root->getStringAttribute ("gv"), "1");
    EXPECT_EQ (root->getStringAttribute ("pv"), "1.2.1");
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "S");

    EXPECT_EQ (groups().getGroupName (1), "GBassLine");
    // Adding the sound had changed the layer; the save is what brings it back in step with its
    // group.
    EXPECT_FALSE (groups().isGroupTouched (1));
    EXPECT_TRUE (groups().isGroupListed ("GBassLine"));
    // "create off" is sent although create mode was never on, and no "list" is sent although the
    // new group is listed by now.
    EXPECT_EQ (heard.take(), (Events { "current GBassLine", "create off" }));

    // An empty layer saves the root alone.
    ASSERT_TRUE (groups().saveGroupWithName ("GEmpty", 2));
    // The two ASSERTs on a parsed file matter: parseXML gives null for a file that is absent or
    // not XML, and the lines after it use the pointer.
    const auto empty = juce::parseXML (groupFile ("Empty"));
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getNumAttributes(), 4);
    EXPECT_EQ (empty->getNumChildElements(), 0);
}

TEST_F (GroupManagerTest, AGroupLoadsOnlyUnderItsExactRootTagWhateverItsVersion)
{
    writeGroup ("Later", { "later.wav" });
    // The helper writes version 1, so the file is read back and stored again as version 7. The
    // version must not keep a group from loading.
    auto later = juce::parseXML (groupFile ("Later"));
    later->setAttribute ("gv", 7);
    ASSERT_TRUE (later->writeTo (groupFile ("Later")));
    writeGroup ("Shouting", { "shouting.wav" }, "QUILLBRIGHT.BRINDLEX_GROUP");
    groups().refreshGroupList();

    EXPECT_TRUE (groups().loadGroupWithName ("GLater", 1));
    EXPECT_EQ (samplesOf (1), juce::StringArray ("later.wav"));

    // The tag differs from the right one only in letter case and is refused. The sounds of the
    // load before stay in place.
    EXPECT_FALSE (groups().loadGroupWithName ("GShouting", 1));
    EXPECT_EQ (samplesOf (1), juce::StringArray ("later.wav"));
    // Exactly one popup: the refused group is reported, and the group with the higher version
    // raised none. The size is asserted first because the next line indexes the list.
    ASSERT_EQ (popupMessages().size(), 1u);
    EXPECT_EQ (popupMessages()[0]->getType(), QBPopupType::groupLoadFailed);
}

TEST_F (GroupManagerTest, TheListSortsNaturallyWithoutCaseAndHoldsOnlyGroupFiles)
{
    // Five names but four entries. "bass" and "Bass" are one entry without case, and one file on a
    // disk that ignores case, so the count is the same on either kind of disk.
    listGroups ({ "User Group 10", "User Group 9", "bass", "Bass", "pad" });

    // Files that are not groups, and the hidden temporary of a save in progress.
    for (const auto* other : { "notes.txt", "Lead.qvgrp.bak", "Lead.QVGRP", ".Lead_temp1234.qvgrp" })
        ASSERT_TRUE (groupsFolder().getChildFile (other).replaceWithText ("<Quillbright.Brindlex_Group/>"));

    // None of the four files above may appear: other extensions, an extension in capitals, and a
    // name that begins with a dot.
    groups().refreshGroupList();
    const auto listed = listedGroups();

    ASSERT_EQ (listed.size(), 4u);
    // Either spelling may be the one that is kept, so both are accepted.
    EXPECT_TRUE (listed[0] == "GBass" || listed[0] == "Gbass") << listed[0];
    EXPECT_EQ (listed[1], "Gpad");
    // Numbers are compared by value: 9 comes before 10, while plain text order would put "10"
    // first because '1' sorts before '9'.
    EXPECT_EQ (listed[2], "GUser Group 9");
    EXPECT_EQ (listed[3], "GUser Group 10");
    EXPECT_TRUE (groups().isGroupListed ("GBASS")) << "letter case makes no other entry";

    // Only a plain name directly in the folder names a file.
    EXPECT_EQ (groups().getGroupFile ("GBass Line"), groupFile ("Bass Line"));

    // The first two leave no name at all. The others hold a separator; the last would be an
    // absolute path after its "G", which getChildFile would take as it stands, outside the folder.
    // Each must give an empty File.
    for (const auto* reference : { "G", "", "G../library", "GSub/Pad", "G/etc/passwd" })
        EXPECT_EQ (groups().getGroupFile (reference), juce::File()) << reference;
}

TEST_F (GroupManagerTest, UserGroupsTakeTheSmallestFreeNumberUpTo1023)
{
    addSound (0, "a.wav");
    listGroups ({ "User Group 1", "User Group 2", "User Group 3" });

    // Numbers 1 to 3 are taken, so the layer's sounds are saved under 4.
    ASSERT_TRUE (groups().saveStatePart (0));
    EXPECT_EQ (groups().getGroupName (0), "GUser Group 4");
    EXPECT_TRUE (groupFile ("User Group 4").existsAsFile());

    // Layer 0 uses number 4 by now, so this removal leaves its sounds alone and only opens a gap.
    // The next save fills the gap at 2 rather than going on to 5.
    groups().removeGroup ("GUser Group 2");
    addSound (0, "b.wav");
    ASSERT_TRUE (groups().saveStatePart (0));
    EXPECT_EQ (groups().getGroupName (0), "GUser Group 2");

    // A number another instance saved since the list was read keeps its file.
    ASSERT_TRUE (groupFile ("User Group 5").replaceWithText ("another instance's group"));
    // 1 to 4 are listed and 5 exists only on the disk, so 6 is taken. The layer already uses
    // "GUser Group 2" and has not changed since, yet the call makes a new group all the same.
    ASSERT_TRUE (groups().saveStatePart (0));
    EXPECT_EQ (groups().getGroupName (0), "GUser Group 6");
    EXPECT_EQ (groupFile ("User Group 5").loadFileAsString(), "another instance's group");

    // Plain writes: the framework's file streams wait for the disk on every file.
    for (int n = 1; n <= 1023; ++n)
        std::ofstream (groupFile ("User Group " + juce::String (n)).getFullPathName().toStdString()) << "<Quillbright.Brindlex_Group/>";

    // The files were written behind the manager's back; the list has to hold all 1023 before the
    // next save looks for a free number.
    groups().refreshGroupList();
    // Empties the reference without touching the sounds, so the empty name checked below shows
    // that the failed save gave the layer none.
    groups().setGroupName ({}, 0, false);
    // With 1 to 1023 in use the save reports failure instead of moving on to 1024 or overwriting a
    // group.
    EXPECT_FALSE (groups().saveStatePart (0));
    EXPECT_EQ (groups().getGroupName (0), "");
    EXPECT_FALSE (groupFile ("User Group 1024").exists());
}

TEST_F (GroupManagerTest, LoadingAGroupStopsTheLayerAtOnceUnderTheCallbackLock)
{
    writeGroup ("Bass", { "bass.wav" });
    groups().refreshGroupList();
    auto* playing = addSound (0, "playing.wav");
    playNote (60);
    // Without a voice that really plays, the check below that it has stopped would prove nothing.
    ASSERT_TRUE (voicePlays (playing));
    heard.take();

    // Listens only around the load, and is taken off before the checks because it is a local
    // object.
    CallbackLockProbe probe (processor->getCallbackLock());
    list().addListener (&probe);
    ASSERT_TRUE (groups().loadGroupWithName ("GBass", 0));
    list().removeListener (&probe);

    EXPECT_TRUE (probe.heldByAnother) << "the sounds changed while the audio thread was kept out";
    EXPECT_TRUE (voiceStopped (playing)) << "stopped without a tail";
    EXPECT_EQ (samplesOf (0), juce::StringArray ("bass.wav"));
    EXPECT_EQ (groups().getGroupName (0), "GBass");
    // Replacing the sounds marks the layer touched on the way, so the load must clear the mark
    // after the sounds are in place.
    EXPECT_FALSE (groups().isGroupTouched (0));
    // Touched marks are left out because their number depends on how the sounds are replaced; the
    // reference itself must be told exactly once.
    EXPECT_EQ (heard.takeWithoutTouches(), Events { "current GBass" });
}

TEST_F (GroupManagerTest, AnEmptyReferenceOrAGroupThatCannotBeReadLeavesTheSoundsAndNoGroup)
{
    writeGroup ("Bass", { "bass.wav" });
    writeGroup ("Broken", {});
    // The closing tag does not match the root, so the text does not parse as XML.
    ASSERT_TRUE (groupFile ("Broken").replaceWithText ("<Quillbright.Brindlex_Group><S></Group>"));
    groups().refreshGroupList();
    ASSERT_TRUE (groups().loadGroupWithName ("GBass", 0));
    heard.take();

    // An empty reference means "no group" and is no error: the call returns false, shows no popup
    // and keeps the sounds.
    EXPECT_FALSE (groups().loadGroupWithName ({}, 0));
    EXPECT_EQ (groups().getGroupName (0), "");
    EXPECT_EQ (samplesOf (0), juce::StringArray ("bass.wav"));
    EXPECT_TRUE (popupMessages().empty());
    // The full record is compared here, so it also shows that no touched mark was sent.
    EXPECT_EQ (heard.take(), Events { "current " });

    // Gives the layer a group again, so that the failing load below has one to take away.
    ASSERT_TRUE (groups().loadGroupWithName ("GBass", 0));
    // The list is not read again, so "GBass" is still listed and the load itself has to find out
    // that the file is gone.
    groupFile ("Bass").deleteFile();
    heard.take();

    // Two causes with one outcome: a file that is missing and a file that does not parse. In the
    // second round the layer already has no group, and "current " is sent all the same.
    for (const auto* reference : { "GBass", "GBroken" })
    {
        SCOPED_TRACE (reference);
        EXPECT_FALSE (groups().loadGroupWithName (reference, 0));
        EXPECT_EQ (groups().getGroupName (0), "");
        EXPECT_FALSE (groups().isGroupListed (reference)) << "dropped from the list";
        EXPECT_EQ (samplesOf (0), juce::StringArray ("bass.wav"));
        EXPECT_EQ (heard.take(), Events { "current " }) << "the layer has no group now";
    }

    // One popup for each failed file and none for the empty reference. The label shows the name
    // without its "G".
    ASSERT_EQ (popupMessages().size(), 2u);
    EXPECT_EQ (popupMessages()[0]->getContent().labelText, "Failed to load group with name:\r\n\r\nBass");
    EXPECT_EQ (popupMessages()[1]->getContent().labelText, "Failed to load group with name:\r\n\r\nBroken");
}

TEST_F (GroupManagerTest, RemovingAGroupResetsEveryLayerThatUsesItThenTellsOnce)
{
    writeGroup ("Bass", { "bass.wav" });
    writeGroup ("Pad", { "pad.wav" });
    groups().refreshGroupList();

    // Layers 1 and 3 share one group while layer 2, between them, uses another and must come
    // through unchanged.
    for (const auto layer : { 1, 3 })
    {
        ASSERT_TRUE (groups().loadGroupWithName ("GBass", (juce::uint8) layer));
        // Moves a setting away from its default of 0, so that the reset of the engine can be seen
        // and not just the loss of the sounds.
        engineOf (layer).setAttack (0.5f, false, false);
    }

    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 2));
    heard.take();

    groups().removeGroup ("GBass");

    EXPECT_FALSE (groupFile ("Bass").exists());
    EXPECT_FALSE (groups().isGroupListed ("GBass"));

    for (const auto layer : { 1, 3 })
    {
        EXPECT_EQ (groups().getGroupName (layer), "");
        EXPECT_EQ (soundsOf (layer).getNumSounds(), 0);
        EXPECT_EQ (engineOf (layer).attack.load(), 0.0f) << "the engine's settings are back to their defaults";
    }

    EXPECT_EQ (groups().getGroupName (2), "GPad");
    EXPECT_EQ (samplesOf (2), juce::StringArray ("pad.wav"));
    // Two layers are reset, but "current " is sent once, and "list" follows when the layers are
    // done.
    EXPECT_EQ (heard.takeWithoutTouches(), (Events { "current ", "list" }));

    // A group whose file cannot be deleted stays as it is.
    groupFile ("Pad").deleteFile();
    // A folder with a file in it now stands at the group's path. Deleting a folder that is not
    // empty fails, which makes the removal fail on any system.
    ASSERT_TRUE (groupFile ("Pad").getChildFile ("in the way").create().wasOk());
    groups().removeGroup ("GPad");

    EXPECT_TRUE (groups().isGroupListed ("GPad"));
    EXPECT_EQ (groups().getGroupName (2), "GPad");
    EXPECT_EQ (samplesOf (2), juce::StringArray ("pad.wav"));
    // Nothing at all is sent, not even a touched mark: the file is dealt with before any layer is
    // changed.
    EXPECT_TRUE (heard.take().empty());
}

TEST_F (GroupManagerTest, SteppingThroughTheListWrapsAtBothEnds)
{
    const juce::StringArray listed { "GA", "GB", "GC" };

    struct Step
    {
        const char* current;    // the layer's reference before the step
        int direction;
        const char* loaded;
    };

    // A reference that is not in the list counts as no position: forward gives the first entry and
    // back the last. With three entries, "GC" is the last, so +1 wraps to "GA", and "GA" with -1
    // wraps to "GC".
    const std::vector<Step> steps {
        { "",       +1, "GA" },
        { "",       -1, "GC" },
        { "GA",     +1, "GB" },
        { "GC",     +1, "GA" },
        { "GA",     -1, "GC" },
        { "GB",     -1, "GA" },
        { "Gb",     +1, "GA" },     // the list holds GB, not exactly this text
        { "Gb",     -1, "GC" },
        { "GGone",  +1, "GA" },
        { "GGone",  -1, "GC" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.current) + " " + juce::String (step.direction));
        const juce::String current (step.current);

        // The layer takes its reference from a group file; one that is not listed loses its
        // file afterwards, as when it is deleted outside the program.
        listGroups ({ "A", "B", "C" });
        // Takes away the reference left by the step before. Steps that begin with "" rely on this,
        // since the block below is skipped for them.
        groups().loadGroupWithName ({}, 1);

        if (current.isNotEmpty())
        {
            // Adds the file beside A, B and C; for a name that is one of these it only writes the
            // same group again.
            listGroups ({ current.substring (1) });
            ASSERT_TRUE (groups().loadGroupWithName (current, 1));

            // contains() compares with case here, so "Gb" counts as not listed and loses its file,
            // like "GGone".
            if (! listed.contains (current))
            {
                groupFile (current.substring (1)).deleteFile();
                groups().refreshGroupList();
            }
        }

        // Checks the starting point of the step: the list is back to its three names, while the
        // layer still holds its reference. Reading the folder again does not take a reference from
        // a layer.
        ASSERT_EQ (listedGroups(), (std::vector<juce::String> { "GA", "GB", "GC" }));
        ASSERT_EQ (groups().getGroupName (1), current);
        groups().loadAdjacentGroup (1, (signed char) step.direction);
        EXPECT_EQ (groups().getGroupName (1), step.loaded);
    }

    // An empty list does nothing.
    groupsFolder().deleteRecursively();
    groups().refreshGroupList();
    // The layer still has the reference of the last step; with an empty list even that is left
    // alone and nothing is told.
    heard.take();
    groups().loadAdjacentGroup (1, 1);
    EXPECT_TRUE (heard.take().empty());
}

TEST_F (GroupManagerTest, DuplicatingSavesThePresentSoundsAsTheCopyTheLayerThenUses)
{
    writeGroup ("Bass", { "bass.wav" });
    groups().refreshGroupList();
    ASSERT_TRUE (groups().loadGroupWithName ("GBass", 1));
    // Kept as text, so that any rewriting of the original's file would show, even one with the
    // same meaning.
    const auto stored = groupFile ("Bass").loadFileAsString();

    addSound (1, "extra.wav");
    ASSERT_TRUE (groups().isGroupTouched (1));
    heard.take();

    groups().duplicateCurrentGroup (1);

    // The added sound goes into the copy only; the group the layer had before stays as it was
    // saved.
    EXPECT_EQ (groupFile ("Bass").loadFileAsString(), stored);
    const auto copy = juce::parseXML (groupFile ("Bass Copy"));
    ASSERT_NE (copy, nullptr);
    // The sound loaded from the group and the one added afterwards.
    EXPECT_EQ (copy->getNumChildElements(), 2);
    EXPECT_EQ (groups().getGroupName (1), "GBass Copy");
    EXPECT_FALSE (groups().isGroupTouched (1));
    // The first two events are those of any save; duplicating adds "list" after them.
    EXPECT_EQ (heard.take(), (Events { "current GBass Copy", "create off", "list" }));

    // A layer without a group has nothing to duplicate.
    groups().duplicateCurrentGroup (2);
    EXPECT_TRUE (heard.take().empty());
}

TEST_F (GroupManagerTest, DuplicatingAgainTakesTheNextFreeCopyNameAndOverwritesNoEarlierCopy)
{
    writeGroup ("Pad", { "pad.wav" });
    groups().refreshGroupList();
    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));

    groups().duplicateCurrentGroup (0);
    ASSERT_EQ (groups().getGroupName (0), "GPad Copy");

    // The user edits the copy; duplicating the original again must leave those edits alone.
    addSound (0, "edit.wav");
    // Saving under a name that exists replaces that file, which is how the edit gets into the
    // copy.
    ASSERT_TRUE (groups().saveGroupWithName ("GPad Copy", 0));
    const auto editedCopy = groupFile ("Pad Copy").loadFileAsString();

    // Back to the original, because the name of the next copy is built from the group the layer
    // uses: "GPad" gives "GPad Copy", and as that is taken, "GPad Copy 2".
    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));
    groups().duplicateCurrentGroup (0);
    EXPECT_EQ (groups().getGroupName (0), "GPad Copy 2");
    EXPECT_EQ (groupFile ("Pad Copy").loadFileAsString(), editedCopy);
    EXPECT_TRUE (groupFile ("Pad Copy 2").existsAsFile());

    // A copy's file that is not listed yet (another instance saved it) is not taken either.
    ASSERT_TRUE (groupFile ("Pad Copy 3").replaceWithText ("kept"));
    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));
    groups().duplicateCurrentGroup (0);
    // "Copy" and "Copy 2" are listed and "Copy 3" exists only as a file, so the fourth name is the
    // first free one. Both the list and the disk count.
    EXPECT_EQ (groups().getGroupName (0), "GPad Copy 4");
    EXPECT_EQ (groupFile ("Pad Copy 3").loadFileAsString(), "kept");
}

TEST_F (GroupManagerTest, ALayersReferenceIsKeptOnlyWhenListedAndItsTouchedMarkAlways)
{
    listGroups ({ "Strings" });

    // Sets the reference and the mark directly, without asking for a load; the name is still
    // looked up in the list.
    groups().setGroupName ("GStrings", 2, true);
    EXPECT_EQ (groups().getGroupName (2), "GStrings");
    EXPECT_TRUE (groups().isGroupTouched (2));

    groups().setGroupName ("GStrings", 2, false);
    EXPECT_FALSE (groups().isGroupTouched (2));

    // The unknown name becomes an empty reference, but the mark given with it is stored.
    groups().setGroupName ("GUnknown", 2, true);
    EXPECT_EQ (groups().getGroupName (2), "");
    EXPECT_TRUE (groups().isGroupTouched (2));
    // Each call tells the reference, even when it is the same as before, and the change of the
    // mark sends no "touched" of its own.
    EXPECT_EQ (heard.take(), (Events { "current GStrings", "current GStrings", "current " }));
}

TEST_F (GroupManagerTest, EditingTheLayersSoundsMarksItsGroupTouched)
{
    struct Edit
    {
        const char* what;
        std::function<void (QBSoundsManager&)> apply;
    };

    // Each entry is one way to change a sound list, run on a freshly loaded group with one sound.
    // The last adds the sample of the sound already there a second time, so no other file is
    // needed.
    const std::vector<Edit> edits {
        { "sound removed",          [] (QBSoundsManager& s) { s.removeSound (0); } },
        { "key range changed",      [] (QBSoundsManager& s) { s.setSoundRangeMin (40); } },
        { "volume changed",         [] (QBSoundsManager& s) { s.setSoundVolume (50); } },
        { "spread over the keys",   [] (QBSoundsManager& s) { s.setSoundAcrossKeyboard(); } },
        { "sample added by the user", [] (QBSoundsManager& s) { s.loadSoundFromFile (settingsFor ({ s.getSound (0)->getSampleLayer (0).getPath() }), 0, 0, false, true, true); } },
    };

    writeGroup ("Keys", { "keys.wav" });
    groups().refreshGroupList();

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        // Loading the group again clears the mark and undoes the edit of the round before, so the
        // rounds do not depend on each other.
        ASSERT_TRUE (groups().loadGroupWithName ("GKeys", 0));
        // The range and volume setters name no sound, so one is selected for them to work on. The
        // next line shows that selecting is not an edit.
        soundsOf (0).setSelectSound (soundsOf (0).getSound (0), false);
        ASSERT_FALSE (groups().isGroupTouched (0));
        heard.take();

        edit.apply (soundsOf (0));

        EXPECT_TRUE (groups().isGroupTouched (0));
        // Asks only that something was told; how many events an edit sends is left open.
        EXPECT_FALSE (heard.take().empty());
    }
}

TEST_F (GroupManagerTest, SaveAsWithoutANameAsksForOneAndSavesNothing)
{
    addSound (2, "lead.wav");
    // confirmSaveGroupAs() is given no layer: it saves the layer the sound editor shows, which is
    // layer 2 here.
    manager().setSoundEditorLayer (2);
    groups().saveAsPending = true;
    groups().setEditGroupNameActive (true);
    heard.take();

    groups().confirmSaveGroupAs ({});

    ASSERT_EQ (popupMessages().size(), 1u);
    EXPECT_EQ (popupMessages()[0]->getType(), QBPopupType::groupNameMissing);
    EXPECT_EQ (popupMessages()[0]->getContent().labelText,
               "Unable to save group without a name.\r\n\r\n Please add a name before attempting to save.");
    // The fixture deleted the folder, and the refused save does not even create it.
    EXPECT_FALSE (groupsFolder().exists());
    // The save stays pending, so that it can be completed once a name is given.
    EXPECT_TRUE (groups().saveAsPending);
    EXPECT_TRUE (heard.take().empty());

    // Answering the popup sends "edit on", although no "edit off" was heard before it.
    answerPopup (QBPopupController::resultOk);
    EXPECT_EQ (heard.take(), Events { "edit on" }) << "the name box opens again";

    // Takes the plain name as typed; the layer's reference gets the "G" in front.
    groups().confirmSaveGroupAs ("Lead");
    EXPECT_TRUE (groupFile ("Lead").existsAsFile());
    EXPECT_EQ (groups().getGroupName (2), "GLead");
    EXPECT_FALSE (groups().saveAsPending);
    EXPECT_FALSE (groups().isEditGroupNameActive());
    // The save's own events come first, and name editing ends after them.
    EXPECT_EQ (heard.take(), (Events { "current GLead", "create off", "edit off" }));

    groups().saveAsPending = true;
    // Name editing is already off here, so no "edit off" follows; what is told is the layer's
    // present reference, once more.
    groups().cancelEditGroupName();
    EXPECT_FALSE (groups().saveAsPending);
    EXPECT_EQ (heard.take(), Events { "current GLead" });
}

TEST_F (GroupManagerTest, PopupsReadTheFolderAgainBeforeTheyOpen)
{
    listGroups ({ "Old" });
    // Written after the list was read, so only a fresh look at the folder can find it.
    writeGroup ("New", {});

    std::vector<juce::String> listedWhenOpened;
    // Runs on each change of this popup, closing included, so the list it stores has to be checked
    // before the popup is closed below.
    heard.onPopup = [&] { listedWhenOpened = listedGroups(); };

    groups().setShowGroupPopup (true, nullptr, 3);
    EXPECT_TRUE (groups().isShowingGroupPopup());
    EXPECT_EQ (listedWhenOpened, (std::vector<juce::String> { "GNew", "GOld" }));

    groups().setShowGroupPopup (false, nullptr, -1);
    groups().setShowGroupPopupForSoundEditor (true);
    EXPECT_TRUE (groups().isShowingGroupPopupForSoundEditor());
    EXPECT_EQ (heard.take(), (Events { "popup on 3", "popup off -1", "editor popup on" }));

    groups().setEditGroupNameActive (true);
    groups().setEditGroupNameActive (true);
    EXPECT_EQ (heard.take(), Events { "edit on" }) << "only a change is told";
}

TEST_F (GroupManagerTest, CreateModeEmptiesTheLayerAndOpensTheSoundEditorOnIt)
{
    addSound (1, "old.wav");
    groups().setEditGroupNameActive (true);
    heard.take();

    // Name editing was on; it ends here without an event of its own, as the comparison below
    // shows. "editor popup off" is sent although that popup was not open.
    groups().setCreateGroupActive (true, 1, true);

    EXPECT_TRUE (groups().isCreateGroupActive());
    EXPECT_FALSE (groups().isEditGroupNameActive());
    EXPECT_EQ (soundsOf (1).getNumSounds(), 0);
    EXPECT_TRUE (manager().isSoundEditorVisible());
    EXPECT_EQ (manager().getSoundEditorLayer(), 1);
    EXPECT_EQ (heard.takeWithoutTouches(), (Events { "editor popup off", "create on" }));

    // A save ends create mode.
    addSound (1, "new.wav");
    ASSERT_TRUE (groups().saveGroupWithName ("GNew", 1));
    EXPECT_FALSE (groups().isCreateGroupActive());

    groups().setCreateGroupActive (false, 0, false);
    // The first two events are from the save. Create mode was already off when it was switched off
    // again, so that call adds only "editor popup off".
    EXPECT_EQ (heard.takeWithoutTouches(), (Events { "current GNew", "create off", "editor popup off" }));
}

TEST_F (GroupManagerTest, AStoredElementReplacesItsGroupAndResetsTheLayersThatUsedIt)
{
    writeGroup ("Bass", { "bass.wav" });
    groups().refreshGroupList();
    ASSERT_TRUE (groups().loadGroupWithName ("GBass", 1));
    heard.take();

    // Starts from the stored group and changes rrMode, so that the new file can be told from the
    // old. The name attribute carries the reference under which it is to be stored.
    auto element = juce::parseXML (groupFile ("Bass"));
    element->setAttribute ("name", "GBass");
    element->setAttribute ("rrMode", 2);

    // Stored by an import job on a pool thread: the file at once, the list and the layers on
    // the message thread.
    std::thread job ([&] { groups().addGroupFromElement (element.get()); });
    job.join();

    // The attribute is taken off the caller's own element before it is written, so it does not end
    // up in the file.
    EXPECT_FALSE (element->hasAttribute ("name"));
    const auto stored = juce::parseXML (groupFile ("Bass"));
    ASSERT_NE (stored, nullptr);
    EXPECT_FALSE (stored->hasAttribute ("name"));
    EXPECT_EQ (stored->getIntAttribute ("rrMode"), 2);
    EXPECT_EQ (groups().getGroupName (1), "GBass") << "not yet changed on the job's thread";

    // Only now does the posted part run: the layer loses its group and its sounds, and the
    // listeners hear of it.
    runMessageLoop();
    EXPECT_EQ (groups().getGroupName (1), "");
    EXPECT_EQ (soundsOf (1).getNumSounds(), 0);
    EXPECT_TRUE (groups().isGroupListed ("GBass"));
    EXPECT_EQ (heard.takeWithoutTouches(), (Events { "current ", "list" }));

    // A new group is only listed; a write that fails keeps the group that was there.
    auto fresh = std::make_unique<juce::XmlElement> ("Quillbright.Brindlex_Group");
    fresh->setAttribute ("name", "GFresh");
    // Called on the message thread this time, so the group is listed on return without running the
    // loop.
    groups().addGroupFromElement (fresh.get());
    EXPECT_TRUE (groups().isGroupListed ("GFresh"));
    EXPECT_TRUE (heard.take().empty());

    // An element whose name names no group file stores nothing.
    fresh->setAttribute ("name", "G../Escaped");
    groups().addGroupFromElement (fresh.get());
    // "../Escaped" taken as a path would land beside the groups folder, so that is where the check
    // looks.
    EXPECT_FALSE (groupsFolder().getSiblingFile ("Escaped.qvgrp").exists());
    EXPECT_FALSE (groups().isGroupListed ("G../Escaped"));

    // A null element has to be accepted; that the call returns is the whole check.
    groups().addGroupFromElement (nullptr);
}

TEST_F (GroupManagerTest, AGroupLoadedOnAHostThreadEndsUntouchedOnTheMessageThread)
{
    writeGroup ("Bass", { "bass.wav" });
    groups().refreshGroupList();
    heard.take();

    // The thread is joined before the message loop runs, so what it posted is still waiting at the
    // first check below.
    std::thread host ([this] { EXPECT_TRUE (groups().loadGroupWithName ("GBass", 1)); });
    host.join();

    EXPECT_EQ (samplesOf (1), juce::StringArray ("bass.wav")) << "the sounds are in place at once";
    runMessageLoop();

    EXPECT_EQ (groups().getGroupName (1), "GBass");
    EXPECT_FALSE (groups().isGroupTouched (1)) << "the load's own removal of the old sounds came first";
    // Only the last event is compared, as the number of touched marks before it is left open. What
    // counts is the order: a mark arriving after the load's own event would leave the new group
    // touched.
    EXPECT_EQ (heard.take().back(), "current GBass");

    // A removal asked for by a job: the file at once, the rest on the message thread.
    std::thread job ([this] { groups().removeGroup ("GBass"); });
    job.join();
    EXPECT_FALSE (groupFile ("Bass").exists());
    // Between the two steps the layer still names a group whose file is gone.
    EXPECT_EQ (groups().getGroupName (1), "GBass");

    runMessageLoop();
    EXPECT_EQ (groups().getGroupName (1), "");
    EXPECT_FALSE (groups().isGroupListed ("GBass"));
}

TEST_F (GroupManagerTest, EveryPrefixOfAGroupFileLoadsOrIsReported)
{
    addSound (3, "whole.wav");
    ASSERT_TRUE (groups().saveGroupWithName ("GWhole", 3));
    // Held as a std::string so that the text can be cut at any byte.
    const auto whole = groupFile ("Whole").loadFileAsString().toStdString();
    auto refused = 0;

    // Starts with an empty file and stops one byte short of the whole, which is loaded on its own
    // at the end.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE (length);
        ASSERT_TRUE (groupFile ("Cut").replaceWithText (juce::String (whole.substr (0, length))));
        // Needed in each round: a load that fails drops the group from the list, and it would
        // otherwise stay out.
        groups().refreshGroupList();

        // A cut text may still load when what is missing is not needed, such as white space after
        // the root. Then it may give at most the one sound that was saved.
        if (groups().loadGroupWithName ("GCut", 1))
        {
            EXPECT_LE (soundsOf (1).getNumSounds(), 1);
            EXPECT_EQ (groups().getGroupName (1), "GCut");
        }
        else
        {
            ++refused;
            EXPECT_EQ (groups().getGroupName (1), "");
            ASSERT_NE (popups().getNewestPopup(), nullptr);
        }

        // Answers all popups of this round, so that the next round's check cannot be met by an old
        // one.
        while (popups().getNewestPopup() != nullptr)
            popups().removePopupMessage (popups().getNewestPopup()->getType(), QBPopupController::resultOk);
    }

    // Makes sure the loop did meet refusals; without any, the branch for them would have gone
    // unchecked.
    EXPECT_GT (refused, 0);
    EXPECT_TRUE (groups().loadGroupWithName ("GWhole", 1));
    EXPECT_EQ (samplesOf (1), juce::StringArray ("whole.wav"));
}

//==============================================================================
TEST_F (GroupManagerTest, ALayerWhoseGroupFailsFinishesLoadingAsAnEmptyList)
{
    auto& engine = engineOf (1);
    Recorder loads (engine.getSounds());
    addSound (1, "old.wav");
    // Adding the sound may be reported as a finished load too, so the record is cleared before the
    // loads under test.
    loads.allLoaded.clear();

    juce::XmlElement layerElement ("L");

    // A name that is not listed, and no name at all. By the second round the list is already
    // empty, and the end of loading must be reported all the same.
    for (const auto* groupName : { "GMissing", "" })
    {
        SCOPED_TRACE (groupName);
        engine.loadFromXml (layerElement, groupName);

        EXPECT_EQ (engine.getSounds().getNumSounds(), 0);
        // Exactly one report, with null in place of a sound, since there is no sound to name.
        EXPECT_EQ (loads.allLoaded, std::vector<QBSamplerSound*> { nullptr }) << "loading is reported finished";
        loads.allLoaded.clear();
    }

    // The preset audition counts layers through the preview callback.
    auto previewsFinished = 0;
    engine.getSounds().previewMode = true;
    engine.getSounds().onAllSoundsLoaded = [&previewsFinished] { ++previewsFinished; };
    engine.loadFromXml (layerElement, "GMissing");
    engine.getSounds().previewMode = false;
    // The callback refers to a local counter, so it must not stay in the sound list beyond this
    // test.
    engine.getSounds().onAllSoundsLoaded = {};

    // Once and only once, as a missing or doubled call would put a count of layers wrong.
    EXPECT_EQ (previewsFinished, 1);
}

TEST_F (GroupManagerTest, APresetKeepsLayersWithoutAGroupAsNewUserGroups)
{
    // Sets up three cases: layer 0 with a listed group, layer 1 with nothing, and layer 2 with a
    // sound but no group.
    listGroups ({ "Strings" });
    ASSERT_TRUE (groups().loadGroupWithName ("GStrings", 0));
    addSound (2, "loose.wav");

    juce::XmlElement hostState ("Quillbright.Brindlex_State");
    // The second argument decides: with false the state is only described, with true the loose
    // layer is first saved as a group of its own.
    manager().saveState (hostState, false);
    EXPECT_EQ (hostState.getStringAttribute ("g2"), "") << "the host's state makes no group";
    EXPECT_FALSE (groupFile ("User Group 1").exists());

    juce::XmlElement preset ("Quillbright.Brindlex_Preset");
    manager().saveState (preset, true);

    // The attribute is "g" followed by the layer's index.
    EXPECT_EQ (preset.getStringAttribute ("g0"), "GStrings");
    EXPECT_EQ (preset.getStringAttribute ("g1"), "") << "a layer without sounds gets none";
    EXPECT_EQ (preset.getStringAttribute ("g2"), "GUser Group 1");
    EXPECT_TRUE (groupFile ("User Group 1").existsAsFile());

    auto* layers = preset.getChildByName ("Layers");
    ASSERT_NE (layers, nullptr);
    EXPECT_EQ (layers->getChildElement (2)->getChildByName ("Sounds"), nullptr) << "the group stands for the sounds";

    // Loading the preset reloads the group by its name.
    soundsOf (2).clearSounds();
    manager().loadState (&preset, true);
    EXPECT_EQ (samplesOf (2), juce::StringArray ("loose.wav"));
    EXPECT_EQ (groups().getGroupName (2), "GUser Group 1");
}

} // namespace
