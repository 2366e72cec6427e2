// Deleting a pack: its presets, folders, pictures and the groups only it used, and the indexes
// that follow the packs moving up.

#include "LibraryTestSupport.h"

#include "core/QBIdentifiers.h"
#include "library/QBGroupManager.h"

namespace
{

using namespace librarytest;

/** A preset file naming its layers' groups. */
void writePresetWithGroups (const juce::File& file, std::vector<juce::String> groups)
{
    // The groups go into attributes numbered from zero, one per layer. An empty string still takes
    // its number, so { "", "", "", "GShared" } puts the only named group in g3.
    juce::XmlElement preset (QBIds::presetTag);

    for (size_t i = 0; i < groups.size(); ++i)
        preset.setAttribute ("g" + juce::String ((int) i), groups[i]);

    // The pack folder may not exist yet, so it is made before the file. A failed ASSERT returns
    // from this helper only; the caller goes on without the preset.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (preset.writeTo (file));
}

// Builds a library whose first pack, Deep House, mixes imported presets with a user's own. Its
// groups cover the cases a removal must tell apart: Shared is also used by pack Other, OnlyMine by
// Deep House and by a preset in no pack, UserGroup by the user preset, and Unrelated by none.
class QBPackRemovalTest : public LibraryTest
{
protected:
    QBPackRemovalTest()
    {
        // Group files are made for these four names only. GMissing, which the preset Bass names
        // further down, has none, so a removal also meets a reference without a file.
        for (const auto* group : { "Shared", "OnlyMine", "UserGroup", "Unrelated" })
            groupFile (group).replaceWithText ("<" + QBIds::groupTag + "/>");

        writePresetWithGroups (importedPreset ("Deep House/Warm Pad"), { "GShared", "GOnlyMine" });
        writePresetWithGroups (importedPreset ("Deep House/Bass"), { "", "GOnlyMine", "GMissing" });
        writePresetWithGroups (userPreset ("Mine"), { "GUserGroup" });
        writePresetWithGroups (importedPreset ("Other/Keys"), { "", "", "", "GShared" });
        writePresetWithGroups (userPreset ("Loose"), { "GOnlyMine" });     // in no pack

        // Loading comes after the preset and group files are on disk, so that the manager can find
        // them. The packs are then added by hand.
        library->loadContent();

        // UMine is a user preset inside the pack, so the second argument of removePack decides
        // whether it is deleted.
        auto deepHouse = makePack ("Deep House", { "IDeep House/Warm Pad", "IDeep House/Bass", "UMine" });
        deepHouse->sampleFolder = "Deep House";
        deepHouse->icon.fileName = "dh.png";
        // The cover and its blurred copy share one picture, so a removal comes across dh.jpg
        // twice.
        deepHouse->cover.fileName = deepHouse->blurredCover.fileName = "dh.jpg";
        library->getPacks().push_back (std::move (deepHouse));
        library->getPacks().push_back (makePack ("Other", { "IOther/Keys" }));
        library->getPacks().push_back (makePack ("Third"));

        for (const auto* picture : { "dh.png", "dh.jpg", "other.png" })
            library->getImageCacheFolder().getChildFile (picture).replaceWithText ("x");

        // EXPECT is needed here, as a fatal ASSERT returns from its function and does not compile
        // in a constructor.
        EXPECT_TRUE (samples ("Deep House").getChildFile ("a.wav").replaceWithText ("x"));
        library->setFavorite ("IDeep House/Bass", true);
    }

    ~QBPackRemovalTest() override
    {
        // The recorder belongs to this class and is destroyed before the inherited library, which
        // must not keep a pointer to it.
        library->removeListener (&recorder);
    }

    juce::File groupFile (const juce::String& name) const
    {
        // Makes the groups folder as a side effect, but not the file, so exists() on the result
        // still tells whether the group was deleted.
        const auto file = folders.groupsFolder.getChildFile (name + ".qvgrp");
        file.getParentDirectory().createDirectory();
        return file;
    }

    juce::File samples (const juce::String& folder) const
    {
        // Creates the folder it names. Checks made after a removal therefore spell out the path,
        // because calling this would bring a deleted folder back.
        const auto file = library->getSampleLibraryFolder().getChildFile ("Imported Samples/" + folder);
        file.createDirectory();
        return file;
    }

    // Takes the reference with its leading letter, "GOnlyMine", where groupFile takes the bare
    // name "OnlyMine".
    bool groupListed (const juce::String& reference) const  { return library->getGroupManager().isGroupListed (reference); }

    SlotRecorder recorder;
};

TEST_F (QBPackRemovalTest, NoRemovesThePacksOwnFilesAndKeepsTheUsersContent)
{
    // Index 0 is Deep House, and false keeps its user presets and its sample folder.
    library->removePack (0, false);

    EXPECT_FALSE (importedPreset ("Deep House/Warm Pad").exists());
    EXPECT_FALSE (presetsFolder().getChildFile ("Imported/Deep House").exists());
    EXPECT_FALSE (library->getImageCacheFolder().getChildFile ("dh.png").exists());
    EXPECT_FALSE (library->getImageCacheFolder().getChildFile ("dh.jpg").exists());
    EXPECT_TRUE (library->getImageCacheFolder().getChildFile ("other.png").exists());
    EXPECT_FALSE (library->isFavorite ("IDeep House/Bass"));

    EXPECT_TRUE (userPreset ("Mine").existsAsFile());
    EXPECT_EQ (library->getUserPresets().count ("UMine"), 1u);
    EXPECT_TRUE (library->getSampleLibraryFolder().getChildFile ("Imported Samples/Deep House/a.wav").existsAsFile());

    // Used only by deleted presets: gone. Used by another pack's preset, or by a kept one: stays.
    EXPECT_FALSE (groupFile ("OnlyMine").exists());
    // The preset Loose names this group too, but it is in no pack and does not keep the group
    // alive. The list entry has to go along with the file.
    EXPECT_FALSE (groupListed ("GOnlyMine"));
    EXPECT_TRUE (groupFile ("Shared").exists());
    EXPECT_TRUE (groupFile ("UserGroup").exists());
    // No preset names this group at all. A removal deletes groups the removed presets used, not
    // every unused one.
    EXPECT_TRUE (groupFile ("Unrelated").exists());

    ASSERT_EQ (library->getPacks().size(), 2u);
    EXPECT_EQ (library->getPacks()[0]->name, "Other");
    // A save job writes the library file, so the test waits for the new text instead of reading
    // the file at once.
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text)
    {
        return text.contains ("Other") && ! text.contains ("Deep House");
    }));
}

TEST_F (QBPackRemovalTest, YesAlsoRemovesTheUserPresetsAndTheSampleFolder)
{
    // With true, UMine is deleted as well, which leaves UserGroup without a user. Shared stays
    // because of Other/Keys.
    library->removePack (0, true);

    EXPECT_FALSE (userPreset ("Mine").exists());
    EXPECT_EQ (library->getUserPresets().count ("UMine"), 0u);
    EXPECT_FALSE (library->getSampleLibraryFolder().getChildFile ("Imported Samples/Deep House").exists());
    EXPECT_TRUE (library->getSampleLibraryFolder().getChildFile ("Imported Samples").isDirectory());
    EXPECT_FALSE (groupFile ("UserGroup").exists());
    EXPECT_TRUE (groupFile ("Shared").exists());
    EXPECT_TRUE (userPreset ("Loose").existsAsFile());
}

TEST_F (QBPackRemovalTest, NamesThatDesignateTheParentsOrAnotherPacksFolderDeleteNothing)
{
    struct Case { const char* name; const char* sampleFolder; };

    const auto importedRoot = presetsFolder().getChildFile ("Imported");
    const auto samplesRoot = library->getSampleLibraryFolder().getChildFile ("Imported Samples");
    ASSERT_TRUE (importedRoot.getChildFile ("Other/Keys.qvset").existsAsFile());
    ASSERT_TRUE (samples ("Kept").getChildFile ("k.wav").replaceWithText ("x"));

    // Empty names and ".." point at the parent folders or above, "../Imported" climbs out and
    // lands on the root again, "Other" is another pack's folder, and "Other/.." enters a real
    // folder and steps back to the root. Deleting any of these would take files the pack does not
    // own.
    for (const auto c : { Case { "", "" }, Case { "..", ".." }, Case { "../Imported", "../Imported Samples" },
                          Case { "Other", "" }, Case { "Other/..", "Kept/.." } })
    {
        SCOPED_TRACE (juce::String ("name '") + c.name + "', sample folder '" + c.sampleFolder + "'");
        auto pack = makePack (c.name);
        pack->sampleFolder = c.sampleFolder;
        library->getPacks().push_back (std::move (pack));

        library->removePack ((juce::int16) (library->getPacks().size() - 1), true);

        EXPECT_TRUE (importedRoot.getChildFile ("Other/Keys.qvset").existsAsFile());
        EXPECT_TRUE (samplesRoot.getChildFile ("Kept/k.wav").existsAsFile());
    }

    // The odd packs still leave the list although their names delete no folder, so the fixture's
    // three packs remain.
    EXPECT_EQ (library->getPacks().size(), 3u);
}

TEST_F (QBPackRemovalTest, IndexesBehindTheRemovedPackMoveUpAndTheListenersHearInOrder)
{
    // An index equal to the removed one becomes -1, a higher one drops by one and a lower one
    // stays. Removing 0 with 2 selected and 1 loaded gives 1 and 0. A changed selection raises
    // "selected", a changed loaded index "cached", and "packs" comes last in every case.
    struct Case { int removed, selected, loaded, selectedAfter, loadedAfter; Events heard; };

    const std::vector<Case> cases {
        { 0, 0, 0, -1, -1, { "selected", "cached", "packs" } },
        { 0, 2, 1, 1, 0, { "selected", "cached", "packs" } },      // both stay on their packs
        { 1, 0, -1, 0, -1, { "packs" } },
        { 2, 1, 2, 1, -1, { "cached", "packs" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("removing " + juce::String (c.removed) + " with " + juce::String (c.selected) + " selected");
        // The recorder leaves the old manager before makeLibrary runs, and is added again only
        // after the setup, so the setup's own events are not recorded.
        library->removeListener (&recorder);
        makeLibrary();
        library->getPacks().clear();

        for (int i = 0; i < 3; ++i)
            library->getPacks().push_back (makePack ("P" + juce::String (i), { addUserPreset ("In" + juce::String (i)) }));

        if (c.loaded >= 0)
            library->setLoadedPreset ("UIn" + juce::String (c.loaded));

        library->setSelectedPackIndex ((juce::int16) c.selected);
        // The name is read before the removal, because afterwards the same pack sits at another
        // index. It proves that the selection followed its pack and not just its number.
        const auto selectedName = c.selectedAfter >= 0 ? library->getPacks()[(size_t) c.selected]->name : juce::String();
        library->addListener (&recorder);

        library->removePack ((juce::int16) c.removed, false);

        EXPECT_EQ (recorder.take(), c.heard);
        EXPECT_EQ (library->getSelectedPackIndex(), c.selectedAfter);
        EXPECT_EQ (library->getLoadedPresetPackIndex(), c.loadedAfter);

        if (c.selectedAfter >= 0)
            EXPECT_EQ (library->getPacks()[(size_t) c.selectedAfter]->name, selectedName);
    }

    // The last case leaves two packs, so 5 lies past the end and -1 before the start.
    library->removePack (5, true);
    library->removePack (-1, true);
    EXPECT_TRUE (recorder.take().empty()) << "an index outside the list removes nothing";
}

} // namespace
