// The browsing state, the preset filter, the pack editor's working copy, drops onto packs and
// the picture of the current pack.

#include "LibraryTestSupport.h"

#include "engine/sampler/QBMaster.h"

namespace
{

using namespace librarytest;

// Fixture for tests of browsing state. Cases act on `library` and read its notifications back from
// the recorder, where take() hands over the events in order of arrival and leaves it empty, so
// each check covers just what happened since the last one.
class QBLibraryBrowsingTest : public LibraryTest
{
protected:
    // The recorder is a member of this class and dies before the base class's members do, so it
    // has to be detached here, while it still exists. This runs as well after tests that never
    // attached it.
    ~QBLibraryBrowsingTest() override
    {
        library->removeListener (&recorder);
    }

    // Writes straight into the manager's list, bypassing its operations. Names carry the index:
    // addPacks (2) on an empty list gives "Pack 0" and "Pack 1".
    void addPacks (int count)
    {
        for (int i = 0; i < count; ++i)
            library->getPacks().push_back (makePack ("Pack " + juce::String (i)));
    }

    // There is no range check, and a negative index turns into a huge one through the cast. Use it
    // just for packs already in the list.
    QBLibraryManager::Pack& pack (int index)    { return *library->getPacks()[(size_t) index]; }
    juce::File imageFolder() const              { return library->getImageCacheFolder(); }

    SlotRecorder recorder;
};

TEST_F (QBLibraryBrowsingTest, TheFilterSearchesTheWholeReferenceAndTreatsGenresAsAlternatives)
{
    // The three numbers are the tags t0 to t2 of each file. The values sit in different slots on
    // purpose: 130 is second here but first in "Keys", and a category filter of 130 must find
    // both.
    writePresetFile (importedPreset ("Deep House/Warm Pad"), 5, 130, 0);
    writePresetFile (userPreset ("Bass"), 9, 0, 0);
    writePresetFile (userPreset ("Keys"), 130, 7, 0);
    writePresetFile (userPreset ("Lead"), 0, 0, 131);
    // A file with a foreign root element has no usable tags. It still passes a pure text search,
    // but drops out once a genre or category is asked for, just like "UMissing", which has no
    // file.
    ASSERT_TRUE (userPreset ("Broken").replaceWithText ("<Other/>"));

    using Tags = std::array<juce::uint8, 3>;
    struct Case { const char* wildcard; Tags genres; int category; std::set<juce::String> passing; };

    const std::set<juce::String> all { "IDeep House/Warm Pad", "UBass", "UKeys", "ULead", "UBroken", "UMissing" };
    // Zero means no demand: { 0, 0, 9 } finds Bass but not Keys, whose third tag is 0. Genres are
    // alternatives among themselves, while text, genre and category must hold together: with genre
    // 7 and category 131, Keys has the 7 and Lead the 131, so neither passes.
    const std::vector<Case> cases {
        { "house", {}, 0, { "IDeep House/Warm Pad" } },
        { "u", {}, 0, { "IDeep House/Warm Pad", "UBass", "UKeys", "ULead", "UBroken", "UMissing" } },  // no file read
        { "", {}, 130, { "IDeep House/Warm Pad", "UKeys" } },
        { "", { 5, 9, 0 }, 0, { "IDeep House/Warm Pad", "UBass" } },
        { "", { 0, 0, 9 }, 0, { "UBass" } },
        { "", { 5, 0, 0 }, 130, { "IDeep House/Warm Pad" } },
        { "", { 7, 0, 0 }, 131, {} },
        { "LEAD", {}, 131, { "ULead" } },
    };

    // All three parts of the filter are set in each round, so nothing carries over from the case
    // before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("wildcard ") + c.wildcard + ", category " + juce::String (c.category));
        library->setPresetFilterWildcard (c.wildcard);
        library->setPresetFilterTags (c.genres);
        library->setPresetFilterCategory ((juce::uint8) c.category);

        std::set<juce::String> passing;

        for (const auto& reference : all)
            if (library->presetPassesFilter (reference))
                passing.insert (reference);

        EXPECT_EQ (passing, c.passing);
    }
}

TEST_F (QBLibraryBrowsingTest, SettersNotifyOncePerRealChangeAndTheResetOnlyWhatChanged)
{
    library->addListener (&recorder);

    // Each filter setter called twice with the same value must notify once. Seven calls thus yield
    // five events, three of them "filter".
    library->setPresetFilterWildcard ("pad");
    library->setPresetFilterWildcard ("pad");
    library->setPresetFilterTags ({ 1, 2, 3 });
    library->setPresetFilterTags ({ 1, 2, 3 });
    library->setPresetFilterCategory (129);
    library->setSelectedPackIndex (1);
    library->setBrowserFolder (QBLibraryManager::FolderId::userFolder);
    EXPECT_EQ (recorder.take(), (Events { "filter", "filter", "filter", "selected", "folder" }));

    // The reset goes through the instance's own library; this one shows what a change notifies.
    auto& own = manager().getLibraryManager();
    own.addListener (&recorder);
    // Puts the selection at its reset value beforehand, leaving the folder as the one difference
    // the reset can report. The events of this preparation are thrown away by the take() below.
    own.setSelectedPackIndex (-1);
    own.setBrowserFolder (QBLibraryManager::FolderId::userFolder);
    recorder.take();

    manager().initState();
    EXPECT_EQ (recorder.take(), (Events { "folder" })) << "only the folder differed from the reset values";

    manager().initState();
    EXPECT_TRUE (recorder.take().empty());
    // The fixture's destructor detaches the recorder from `library` alone, so this second manager
    // would be left with a pointer to a destroyed listener.
    own.removeListener (&recorder);
}

TEST_F (QBLibraryBrowsingTest, AWorkingCopyWrittenBackOverItsPackSavesAndDeletesTheReplacedCover)
{
    addPacks (3);
    ASSERT_TRUE (imageFolder().getChildFile ("old.png").replaceWithText ("x"));
    ASSERT_TRUE (imageFolder().getChildFile ("new.png").replaceWithText ("x"));
    pack (2).cover.fileName = "old.png";
    // The address is kept for comparison: writing the copy back must change the pack's contents
    // but not its identity object.
    const auto identity = pack (2).identity.get();

    auto* copy = library->createCachedPack (2);
    ASSERT_NE (copy, nullptr);
    copy->layerColours[1] = 0xFF123456;
    copy->cover.fileName = "new.png";
    library->addListener (&recorder);

    // The second argument is the pack to write to, the first asks for deletion of the copy's own
    // cover. With false, new.png stays; old.png goes nevertheless, because the pack it belonged to
    // now names another file.
    library->releaseCachedPack (false, 2);

    EXPECT_EQ (recorder.take(), (Events { "packs", "cached" }));
    EXPECT_EQ (pack (2).layerColours[1], 0xFF123456u);
    EXPECT_EQ (pack (2).identity.get(), identity) << "the pack stays the same pack";
    EXPECT_EQ (library->getCachedPack(), nullptr);
    EXPECT_FALSE (imageFolder().getChildFile ("old.png").exists());
    EXPECT_TRUE (imageFolder().getChildFile ("new.png").exists());
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("ff123456"); }));

    // Without a working copy nothing happens; an index past the list makes none.
    library->releaseCachedPack (true, 0);
    // With three packs the valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ (library->createCachedPack (3), nullptr);
    EXPECT_TRUE (recorder.take().empty());
}

TEST_F (QBLibraryBrowsingTest, ANewPackResetsTheInstrumentIsAppendedSelectedAndSaved)
{
    addPacks (2);
    const auto lead = addUserPreset ("Lead");
    library->setLoadedPreset (lead);

    // Moves the instrument away from its default so that the reset can be seen at the end.
    manager().getMaster().setVolume (0.3f, false);

    // An index of -1 asks for a working copy of a new pack instead of a listed one.
    auto* copy = library->createCachedPack (-1);
    copy->name = "Fresh";
    library->addListener (&recorder);

    // Index 2 equals the number of packs, so the copy is appended. With three packs the same index
    // would overwrite the last one.
    library->releaseCachedPack (false, 2);

    ASSERT_EQ (library->getPacks().size(), 3u);
    EXPECT_EQ (pack (2).name, "Fresh");
    EXPECT_EQ (library->getSelectedPackIndex(), 2);
    EXPECT_EQ (library->getLoadedPresetPackIndex(), 2);
    EXPECT_EQ (library->getCachedPack(), nullptr);
    EXPECT_EQ (recorder.take(), (Events { "cached", "selected", "packs", "cached" }));
    EXPECT_FLOAT_EQ (manager().getMaster().getVolume(), QBMaster::defaultVolume) << "the instrument was reset";
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("name=\"Fresh\""); }));
}

TEST_F (QBLibraryBrowsingTest, DiscardingDeletesOnlyANewCoverNoPackNames)
{
    addPacks (1);
    ASSERT_TRUE (imageFolder().getChildFile ("listed.jpg").replaceWithText ("x"));
    ASSERT_TRUE (imageFolder().getChildFile ("fresh.jpg").replaceWithText ("x"));
    pack (0).cover.fileName = "listed.jpg";

    // A copy of a listed pack, dropped by an import (which passes true): its cover stays.
    library->createCachedPack (0);
    // A target of -1 writes the copy nowhere. Deletion is requested, but pack 0 still names the
    // file, which takes precedence.
    library->releaseCachedPack (true, -1);
    EXPECT_TRUE (imageFolder().getChildFile ("listed.jpg").exists());

    // A new pack that got a cover in the editor.
    library->createCachedPack (-1)->cover.fileName = "fresh.jpg";
    library->releaseCachedPack (false, -1);
    EXPECT_TRUE (imageFolder().getChildFile ("fresh.jpg").exists()) << "false keeps the file";

    // The release above ended the working copy, so another one is needed to try the same file with
    // deletion on.
    library->createCachedPack (-1)->cover.fileName = "fresh.jpg";
    library->addListener (&recorder);
    library->releaseCachedPack (true, -1);
    EXPECT_FALSE (imageFolder().getChildFile ("fresh.jpg").exists());
    EXPECT_EQ (recorder.take(), (Events { "cached" }));
    EXPECT_EQ (library->getPacks().size(), 1u);

    // A stored name that leads elsewhere never deletes anything.
    const auto outside = presetsFolder().getChildFile ("library-keep.txt");
    ASSERT_TRUE (outside.replaceWithText ("x"));
    // The name climbs out of the image folder, so it must be refused as a cover to delete even
    // though the file exists.
    library->createCachedPack (-1)->cover.fileName = "../library-keep.txt";
    library->releaseCachedPack (true, -1);
    EXPECT_TRUE (outside.exists());
}

TEST_F (QBLibraryBrowsingTest, DroppingAUserPresetMovesItBetweenPacks)
{
    addPacks (2);
    const auto lead = addUserPreset ("Lead");
    pack (0).presets.insert (lead);
    pack (0).presets.insert ("IPack 0/Imported");
    library->setSelectedPackIndex (0);
    library->setLoadedPreset (lead);
    library->addListener (&recorder);

    // A user preset belongs to one pack at a time: adding it to pack 1 takes it out of pack 0, and
    // the loaded preset's pack index follows to 1.
    library->addPresetToPack (lead, 1);
    EXPECT_EQ (pack (0).presets, std::set<juce::String> { "IPack 0/Imported" });
    EXPECT_EQ (pack (1).presets, std::set<juce::String> { lead });
    EXPECT_EQ (library->getLoadedPresetPackIndex(), 1);
    EXPECT_EQ (recorder.take(), (Events { "selected", "cached" }));

    // Three drops that must be ignored: an imported preset, which stays in its pack, and the
    // indices 2 and -1, which lie outside the two packs.
    library->addPresetToPack ("IPack 0/Imported", 1);
    library->addPresetToPack (lead, 2);
    library->addPresetToPack (lead, -1);
    EXPECT_TRUE (recorder.take().empty());
    EXPECT_EQ (pack (0).presets.count ("IPack 0/Imported"), 1u);
    EXPECT_EQ (pack (1).presets, std::set<juce::String> { lead });
}

TEST_F (QBLibraryBrowsingTest, TheColourPickerClosesWithItsIndexAndTheImportSelectsItsPack)
{
    addPacks (3);
    library->setColourPickerIndex (4);
    library->setColourPickerColour (juce::Colours::orange);
    // Starts from another folder so that the first finished import has a folder change to report.
    library->setBrowserFolder (QBLibraryManager::FolderId::favoritesFolder);
    library->addListener (&recorder);

    library->closeColourPicker (true);
    library->closeColourPicker (false);
    // The first call moves folder and selection and reports both after "packs". The second finds
    // them in place and reports "packs" alone.
    library->importPackFinished (2);
    library->importPackFinished (2);

    EXPECT_EQ (recorder.take(), (Events { "picker yes 4", "picker no 4", "packs", "folder", "selected", "packs" }));
    EXPECT_EQ (library->getColourPickerColour(), juce::Colours::orange);
    EXPECT_EQ (library->getSelectedPackIndex(), 2);
}

TEST_F (QBLibraryBrowsingTest, TheCoverOfNoPackIsTheBuiltInPicture)
{
    const auto builtIn = library->getPackCoverImage (400, 300);
    ASSERT_TRUE (builtIn.isValid());
    // The built-in picture comes in its own size whatever is asked for, so a width of 2048
    // identifies it in the checks below.
    EXPECT_EQ (builtIn.getWidth(), 2048);
    EXPECT_EQ (builtIn.getHeight(), 1536);

    // A pack without a cover falls back too; one with a cover serves its own.
    addPacks (1);
    library->setSelectedPackIndex (0);
    EXPECT_EQ (library->getPackCoverImage (400, 300).getWidth(), 2048);

    pack (0).cover.fileName = "c.png";
    // This loader returns the requested size, so a width of 400 proves that the pack's own cover
    // was served. The pack was selected before it had a cover, so the cover is looked up on each
    // call.
    pack (0).cover.loader = [] (int w, int h) { return juce::Image (juce::Image::RGB, w, h, true); };
    EXPECT_EQ (library->getPackCoverImage (400, 300).getWidth(), 400);
}

} // namespace
