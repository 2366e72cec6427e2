/*
 * Checks the file in which a QBLibraryManager keeps favourites, packs and the sample library path:
 * what is written, what is kept on reading and when it reaches the disk. Tests of reading put text
 * into libraryFile() and then call makeLibrary(), which builds a new manager, or loadContent(),
 * which reads into the present one. Tests of writing change the manager and compare the document
 * that saveAndRead() returns. The last tests are about timing: they hold the thread pool or close
 * the manager around a write, and a test that closes the shared library makes it again before it
 * ends.
 */
#include "library/LibraryTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{

using namespace librarytest;

class QBLibraryFileTest : public LibraryTest
{
protected:
    std::unique_ptr<juce::XmlElement> savedDocument()
    {
        // Gives null when the saved text is not XML.
        return juce::parseXML (saveAndRead());
    }

    // Turns each child into "tag=text", so that one comparison covers tags, contents and order. A
    // null element gives an empty list, so a missing section shows as a failed comparison and not
    // as a crash.
    static juce::StringArray childTexts (const juce::XmlElement* element)
    {
        juce::StringArray texts;

        if (element != nullptr)
            for (auto* child : element->getChildIterator())
                texts.add (child->getTagName() + "=" + child->getAllSubText());

        return texts;
    }

    int queuedSaveJobs()
    {
        // The argument false asks for waiting jobs as well as running ones; a write that waits
        // would not be counted otherwise.
        const auto names = pool().getNamesOfAllJobs (false);
        return (int) std::count (names.begin(), names.end(), juce::String ("library-save-content"));
    }
};

//==============================================================================
TEST_F (QBLibraryFileTest, TheFirstSaveWithoutAFileWritesBothSectionsInTheFrameworksFormat)
{
    // Compares the text exactly, line ends included. Both sections are written even when they are
    // empty.
    EXPECT_EQ (saveAndRead(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<Quillbright.Brindlex_PresetLibrary v=\"1\" pv=\"1.2.1\">\r\n"
               "  <Favorite/>\r\n"
               "  <Packs/>\r\n"
               "</Quillbright.Brindlex_PresetLibrary>\r\n");

    EXPECT_EQ (libraryFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1)
        << "no temporary file is left beside it";
}

TEST_F (QBLibraryFileTest, FavouritesAndPackPresetsAreWrittenInCodePointOrder)
{
    // Set out of order on purpose. By code point B (42 hex) comes before a (61), b (62) and Ä
    // (C4), where an alphabetical order would bring the letters together.
    for (const auto* reference : { "Ub", "UÄ", "UB", "Ua" })
        library->setFavorite (juce::CharPointer_UTF8 (reference), true);

    auto pack = std::make_unique<QBLibraryManager::Pack>();
    pack->name = "Drums";
    pack->sampleFolder = "Drums";
    pack->presets = { "IDrums/b", "IDrums/B", "UKick" };
    // Ownership of the pack goes to the library; the local pointer is empty from here on.
    library->getPacks().push_back (std::move (pack));

    const auto document = savedDocument();
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "Quillbright.Brindlex_PresetLibrary");
    // The path attribute is left out as long as the folder is the default one.
    EXPECT_FALSE (document->hasAttribute ("path")) << "the default sample library";

    ASSERT_EQ (document->getNumChildElements(), 2);
    EXPECT_EQ (document->getChildElement (0)->getTagName(), "Favorite");
    EXPECT_EQ (childTexts (document->getChildElement (0)).joinIntoString (" "),
               juce::String (juce::CharPointer_UTF8 ("F=UB F=Ua F=Ub F=U\xc3\x84")));

    auto* packs = document->getChildElement (1);
    ASSERT_EQ (packs->getTagName(), "Packs");
    ASSERT_EQ (packs->getNumChildElements(), 1);

    auto* packElement = packs->getChildElement (0);
    EXPECT_EQ (packElement->getTagName(), "Pack");
    EXPECT_EQ (packElement->getStringAttribute ("name"), "Drums");
    // The test set no colour, so this is the value a new pack starts with.
    EXPECT_EQ (packElement->getStringAttribute ("c0"), "ffff6370");
    EXPECT_EQ (childTexts (packElement).joinIntoString (" "), "P=IDrums/B P=IDrums/b P=UKick");
}

TEST_F (QBLibraryFileTest, ReadingKeepsOnlyPresetsWhoseFilesExistAndOneOfEachFavourite)
{
    // Kick and Mine get files and "IDrums/Gone" does not, which is why it is missing from the pack
    // below.
    writePresetFile (importedPreset ("Drums/Kick"));
    addUserPreset ("Mine");

    ASSERT_TRUE (libraryFile().replaceWithText (
        "<Quillbright.Brindlex_PresetLibrary v='1' pv='1.2.1'>"
        "<Favorite><F>UMine</F><F>UMine</F><Anything>IDrums/Kick</Anything></Favorite>"
        "<Packs>"
          "<Pack name='Drums' c0='ff00ff00'><P>IDrums/Kick</P><P>IDrums/Gone</P><P>UMine</P></Pack>"
          "<Other name='Second'/>"
        "</Packs>"
        "</Quillbright.Brindlex_PresetLibrary>"));

    makeLibrary();

    // The child with the tag "Anything" is read like any other: only its text counts, and the
    // repeated entry is kept once.
    EXPECT_EQ (library->getFavorites(), (std::set<juce::String> { "IDrums/Kick", "UMine" }));
    ASSERT_EQ (library->getPacks().size(), 2u);
    EXPECT_EQ (library->getPacks()[0]->name, "Drums");
    // The attribute is read as hexadecimal with alpha first: ff00ff00 is opaque green.
    EXPECT_EQ (library->getPacks()[0]->layerColours[0], 0xFF00FF00u);
    EXPECT_EQ (library->getPacks()[0]->presets, (std::set<juce::String> { "IDrums/Kick", "UMine" }));
    EXPECT_EQ (library->getPacks()[1]->name, "Second") << "any child of Packs is a pack";

    const auto document = savedDocument();
    ASSERT_NE (document, nullptr);
    // Written again under the proper tag F, whatever tag it was read from.
    EXPECT_EQ (childTexts (document->getChildByName ("Favorite")).joinIntoString (" "), "F=IDrums/Kick F=UMine");
    EXPECT_EQ (childTexts (document->getChildByName ("Packs")->getChildElement (0)).joinIntoString (" "),
               "P=IDrums/Kick P=UMine") << "a dropped preset is not written again";
}

TEST_F (QBLibraryFileTest, OnlyPresetFilesDirectlyInTheUserFolderAreUserPresets)
{
    addUserPreset ("Lead");
    addUserPreset ("Pad Two");
    writePresetFile (presetsFolder().getChildFile ("User/Sub/Deep.qvset"));
    writePresetFile (presetsFolder().getChildFile ("User/Upper.QVSET"));
    writePresetFile (presetsFolder().getChildFile ("User/.Lead_temp12ab.qvset"));
    // A folder whose name ends like a preset must not be taken for one.
    ASSERT_TRUE (presetsFolder().getChildFile ("User/Folder.qvset").createDirectory().wasOk());
    ASSERT_TRUE (presetsFolder().getChildFile ("User/notes.txt").replaceWithText ("x"));

    library->loadContent();

    // What is left out: a file in a subfolder, an extension in capitals, a hidden temporary, a
    // folder and a file of another kind.
    EXPECT_EQ (library->getUserPresets(), (std::set<juce::String> { "ULead", "UPad Two" }));
}

TEST_F (QBLibraryFileTest, AForeignOrDamagedFileKeepsWhatIsHeldWhileUserPresetsAreRescanned)
{
    ASSERT_TRUE (libraryFile().replaceWithText ("<Quillbright.Brindlex_PresetLibrary><Favorite><F>UFav</F></Favorite>"
                                                "<Packs><Pack name='Kept'/></Packs></Quillbright.Brindlex_PresetLibrary>"));
    library->loadContent();
    ASSERT_EQ (library->getPacks().size(), 1u);

    // Added after the good file was read, so finding it shows that the folder is scanned even when
    // the library file is refused.
    addUserPreset ("New");

    // XML with a foreign root, text that is not XML, and an empty file.
    for (const auto* text : { "<Quillbright.Brindlex_Pack name='Elsewhere'/>", "not xml at all", "" })
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (libraryFile().replaceWithText (text));
        library->loadContent();

        ASSERT_EQ (library->getPacks().size(), 1u);
        EXPECT_EQ (library->getPacks()[0]->name, "Kept");
        // No preset file was made for this favourite, yet it is held: favourites are not checked
        // against the disk as the presets of a pack are.
        EXPECT_EQ (library->getFavorites(), std::set<juce::String> { "UFav" });
        EXPECT_EQ (library->getUserPresets(), std::set<juce::String> { "UNew" });
    }

    // At construction the same file gives an empty library, with the user presets found.
    makeLibrary();
    EXPECT_TRUE (library->getPacks().empty());
    EXPECT_TRUE (library->getFavorites().empty());
    EXPECT_EQ (library->getUserPresets(), std::set<juce::String> { "UNew" });
}

TEST_F (QBLibraryFileTest, EveryPrefixOfALibraryFileReadsWithoutHarm)
{
    writePresetFile (importedPreset ("Drums/Kick"));
    const juce::String whole ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<Quillbright.Brindlex_PresetLibrary v=\"1\" pv=\"1.2.1\" path=\"/tmp\">"
                              "<Favorite><F>IDrums/Kick</F></Favorite>"
                              "<Packs><Pack name=\"Drums\" icon=\"i.png\" c0=\"ff00ff00\" panel_alpha=\"0.5\">"
                              "<P>IDrums/Kick</P></Pack></Packs></Quillbright.Brindlex_PresetLibrary>");

    // The upper bound is included, so the last round reads the whole text. The checks after the
    // loop then show that the damaged rounds left nothing behind that gets in its way.
    for (int length = 0; length <= whole.length(); ++length)
    {
        ASSERT_TRUE (libraryFile().replaceWithText (whole.substring (0, length)));
        library->loadContent();
    }

    ASSERT_EQ (library->getPacks().size(), 1u);
    EXPECT_EQ (library->getPacks()[0]->presets, std::set<juce::String> { "IDrums/Kick" });
    EXPECT_EQ (library->getSampleLibraryFolder(), juce::File ("/tmp"));
}

TEST_F (QBLibraryFileTest, TheSampleLibraryPathIsWrittenOnlyWhenItIsNotTheDefault)
{
    // Only named here, not created: the check for "Imported Samples" shows that the manager makes
    // the folders itself.
    const auto moved = root.folder.getChildFile ("Moved Library");
    auto file = juce::parseXML ("<Quillbright.Brindlex_PresetLibrary v='1' pv='1.2.1'><Favorite/><Packs/></Quillbright.Brindlex_PresetLibrary>");
    file->setAttribute ("path", moved.getFullPathName());
    ASSERT_TRUE (file->writeTo (libraryFile()));

    makeLibrary();
    EXPECT_EQ (library->getSampleLibraryFolder(), moved);
    EXPECT_TRUE (moved.getChildFile ("Imported Samples").isDirectory());
    EXPECT_EQ (savedDocument()->getStringAttribute ("path"), moved.getFullPathName());

    // A path that names no full folder (damage, or a Windows path on another system) leaves
    // the default, which is not written.
    for (const auto* stored : { "", "relative/folder", "C:\\Users\\me\\Library" })
    {
        SCOPED_TRACE (stored);
        file->setAttribute ("path", stored);
        ASSERT_TRUE (file->writeTo (libraryFile()));
        // In the first round the manager still holds the moved folder, so this also shows that an
        // unusable path brings back the default and does not keep the folder held before.
        library->loadContent();

        EXPECT_EQ (library->getSampleLibraryFolder(), folders.documentsFolder);
        EXPECT_FALSE (savedDocument()->hasAttribute ("path"));
    }
}

TEST_F (QBLibraryFileTest, LoadingTellsNoListener)
{
    struct Any : QBLibraryManager::Listener
    {
        void packListChanged() override     { ++calls; }
        void favoritesChanged() override    { ++calls; }
        void loadedPresetChanged (juce::String) override    { ++calls; }
        int calls = 0;
    } listener;

    // Holds a favourite and a pack, so that there would be something to tell.
    ASSERT_TRUE (libraryFile().replaceWithText ("<Quillbright.Brindlex_PresetLibrary><Favorite><F>UA</F></Favorite>"
                                                "<Packs><Pack name='P'/></Packs></Quillbright.Brindlex_PresetLibrary>"));
    library->addListener (&listener);
    library->loadContent();
    library->removeListener (&listener);

    EXPECT_EQ (listener.calls, 0);
    // Shows that the file really was read; the count of 0 would mean nothing otherwise.
    EXPECT_EQ (library->getPacks().size(), 1u);
}

//==============================================================================
TEST_F (QBLibraryFileTest, QuickTogglesReplaceTheWaitingWriteAndTheLastStateReachesTheFile)
{
    {
        // Keeps the pool busy until the end of the block, so that queued writes can be counted
        // while they wait.
        PoolBlocker blocker (*library, pool());

        for (int i = 0; i < 10; ++i)
        {
            // On for even i and off for odd, so the run ends with i = 9 and the favourite off.
            library->setFavorite ("UToggled", i % 2 == 0);
            EXPECT_EQ (queuedSaveJobs(), 1) << "one write waits, the newest";
        }

        library->setFavorite ("UStays", true);
        EXPECT_EQ (queuedSaveJobs(), 1);
        EXPECT_FALSE (libraryFile().exists()) << "the pool is held: nothing written yet";
    }

    // This favourite was set last, so a file that contains it also reflects all the toggles before
    // it.
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("UStays"); }));
    EXPECT_FALSE (libraryFile().loadFileAsString().contains ("UToggled")) << "the tenth toggle took it out";
}

TEST_F (QBLibraryFileTest, ClosingWhileAWriteWaitsStillWritesIt)
{
    {
        PoolBlocker blocker (*library, pool());
        library->setFavorite ("UBeforeClosing", true);
        ASSERT_EQ (queuedSaveJobs(), 1);

        // The manager cancels its own jobs (the blocker's too) and writes what was waiting.
        library.reset();
    }

    EXPECT_EQ (queuedSaveJobs(), 0);
    // Read without waiting: the file must be complete by the time the manager is gone.
    EXPECT_TRUE (libraryFile().loadFileAsString().contains ("<F>UBeforeClosing</F>"));
    makeLibrary();
    EXPECT_TRUE (library->isFavorite ("UBeforeClosing"));
}

TEST_F (QBLibraryFileTest, ClosingAnInstanceDuringItsWriteNeverLosesTheFile)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        makeLibrary();
        // Nothing waits between the change and the closing, so over the rounds the closing can
        // meet the write at different stages.
        library->setFavorite ("URound" + juce::String (i), true);
        // Takes out the favourite of the round before; in round 0 that is "URound-1", which was
        // never set.
        library->setFavorite ("URound" + juce::String (i - 1), false);
        library.reset();

        const auto document = juce::parseXML (libraryFile());
        ASSERT_NE (document, nullptr);
        // Just the favourite of this round: an older state or a half-written file would fail here.
        EXPECT_EQ (childTexts (document->getChildByName ("Favorite")).joinIntoString (" "), "F=URound" + juce::String (i));
    }

    // Leaves the fixture with a library again, as the loop ends with none.
    makeLibrary();
}

} // namespace
