/*
 * Drives the arpeggiator pattern manager through a complete processor and checks the pattern list,
 * the files on disk, what the arpeggiators end up with and the notifications sent on the way. A
 * test usually puts files straight into the patterns folder, has the manager rebuild its list,
 * performs one action and compares the outcome with the calls a spy listener recorded. Files
 * placed by hand are not listed until that rebuild. The record also collects what the preparation
 * causes, so tests clear it just before the action they examine. Folder and processor are made
 * anew for each test, so no pattern or loaded name carries over.
 */
#include "engine/performance/QBArpsManager.h"

#include "QBPatternResources.h"
#include "core/QBDataFolders.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBPopupController.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

/** Records every notification as text: "copied", "save 0", "engine 2", "lane 1", "list 1",
    "loaded", "patterns". */
struct PatternsSpy : public QBArpsManager::Listener
{
    // Booleans and enums are written as numbers, so false reads "copied 0" and the third layer
    // reads "engine 2". Expected lists in the tests depend on this exact text, and on the order of
    // arrival.
    void patternCopied (bool b) override                            { add ("copied " + std::to_string (b)); }
    void showSaveArpPanelChanged (bool b) override                  { add ("save " + std::to_string (b)); }
    void currentArpEnginePanelChanged (QBArpEnginesPanels p) override { add ("engine " + std::to_string ((int) p)); }
    void currentSequencerTypeChanged (QBArpSequencerType t) override  { add ("lane " + std::to_string ((int) t)); }
    // Only the presence of an anchor is recorded, not which component it is: "list 1 anchored"
    // against a plain "list 0" for a null pointer.
    void showPatternsPopupChanged (bool b, juce::Component* c) override { add ("list " + std::to_string (b) + (c != nullptr ? " anchored" : "")); }
    void loadedPatternChanged() override                            { add ("loaded"); }
    void patternsListChanged() override                             { add ("patterns"); }

    void add (std::string call)     { calls.push_back (std::move (call)); }

    Strings calls;
};

/** The arpeggiator's stored form on one line, for comparing what it plays. */
juce::String describe (const QBArpEngine& arp)
{
    // The tag is the same for every arpeggiator, so two results differ only where the stored
    // settings differ, and can be compared as strings.
    juce::XmlElement element ("A");
    arp.toXml (element, true);
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

class ArpsManagerTest : public ::testing::Test
{
protected:
    ArpsManagerTest()
    {
        // The temporary home's Patterns folder, shared by the tests of one process.
        folder().deleteRecursively();
        // The folder has to be emptied before this: the manager lists the patterns while it is
        // constructed, so leftovers of an earlier test would appear among the user's patterns.
        processor = createProcessor();
        arps().addListener (&spy);
    }

    ~ArpsManagerTest() override
    {
        // The spy is taken off while both it and the manager still exist. The processor then goes
        // before the folder does, so nothing of it is left running when the files disappear.
        arps().removeListener (&spy);
        processor.reset();
        folder().deleteRecursively();
    }

    static juce::File folder()          { return getUserDocumentsFolders().patternsFolder; }

    QBManager& manager()                { return processor->getManager(); }
    QBArpsManager& arps()               { return manager().getArpsManager(); }
    QBArpEngine& arp (int layer = 0)    { return manager().getLayer (layer).getArpEngine(); }

    // The list in its own order, with "user:" before entries that are not the factory's. The
    // prefix separates two entries of one name: "Analog Clock" is the factory pattern,
    // "user:Analog Clock" a file in the folder.
    Strings names() const
    {
        Strings list;

        for (const auto& entry : processor->getManager().getArpsManager().getPatterns())
            list.push_back ((entry.isFactory ? "" : "user:") + entry.name.toStdString());

        return list;
    }

    Strings userNames() const
    {
        // Cuts off the factory block by count, which relies on the factory patterns standing first
        // and being complete. A factory entry out of place would show up here without its "user:"
        // prefix and fail the comparison.
        auto list = names();
        return Strings (list.begin() + QBArpsManager::numFactoryPatterns, list.end());
    }

    // Writes to disk behind the manager's back, so reloadList() has to follow before the pattern
    // can be loaded. A failed assertion leaves only this helper; the calling test carries on with
    // its next statement.
    static void writeUserFile (const juce::String& name, const juce::String& text)
    {
        // Tests start without the folder, so the first file has to create it.
        ASSERT_TRUE (folder().createDirectory().wasOk());
        ASSERT_TRUE (folder().getChildFile (name + ".qvpat").replaceWithText (text));
    }

    /** A small valid pattern file whose swing tells it apart. */
    static juce::String patternText (int swing)
    {
        // There are no step elements, only attributes, which is enough for the manager to load it.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillbright.Brindlex_Pattern v=\"1\" pv=\"1.2.1\" "
               "sequencerActive=\"1\" swing=\"" + juce::String (swing) + "\"/>";
    }

    /** Moves the current arpeggiator away from its defaults through its stored form. */
    void changeArp (int layer = 0)
    {
        // The layer is chosen by the argument, not by the engine the page shows. The values go to
        // the arpeggiator directly, so the manager's loaded name stays as it was.
        juce::XmlElement element ("Pattern");
        element.setAttribute ("sequencerActive", 1);
        element.setAttribute ("sequencerLength", 7);
        element.setAttribute ("swing", 37);
        element.setAttribute ("mode", 4);
        element.setAttribute ("stepLength", 10);
        element.setAttribute ("noteLength", 4);
        // The steps are siblings of this empty element, not its children. The factory files have
        // the same layout: "sequencerSteps" and "step31" are both looked up directly under the
        // root.
        element.createNewChildElement ("sequencerSteps");
        auto* step = element.createNewChildElement ("step3");
        step->setAttribute ("volume", 0.25);
        step->setAttribute ("pan", -20.0);
        step->setAttribute ("octaveIndex", 1);
        step->setAttribute ("density", 2);
        arp (layer).loadFromXml (&element, true);
    }

    // Rebuilds the list from the folder. It is needed after any file is added or deleted by hand,
    // and it also brings back entries that a failed load took out.
    void reloadList()   { arps().refreshPatternList(); }

    // The override and the JUCE initialiser are declared ahead of the processor so that both exist
    // before it is created and outlive it, as members are destroyed in reverse order.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor;
    PatternsSpy spy;
};

//==============================================================================
TEST_F (ArpsManagerTest, AFreshInstallationListsTheTwentyFactoryPatternsAndTheFirstSaveMakesTheFolder)
{
    ASSERT_FALSE (folder().exists());

    Strings expected;
    // The expected list is taken from the manager's own table, so this checks order and
    // completeness; the two fixed names below pin the ends.
    for (const auto& [name, resource] : QBArpsManager::getFactoryPatterns())
        expected.push_back (name);

    EXPECT_EQ (names(), expected);
    EXPECT_EQ (names().front(), "Analog Clock");
    EXPECT_EQ (names().back(), "Voltage Jump");

    // No reloadList() follows: a successful save has to create the missing folder and put the new
    // entry into the list by itself.
    EXPECT_TRUE (arps().savePattern ("First"));
    EXPECT_TRUE (folder().getChildFile ("First.qvpat").existsAsFile());
    EXPECT_EQ (userNames(), (Strings { "user:First" }));
}

TEST_F (ArpsManagerTest, EveryFactoryPatternIsACompletePatternFileFoundByItsNameHash)
{
    for (const auto& [name, resource] : QBArpsManager::getFactoryPatterns())
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* data = QBPatternResources::getNamedResource (resource, size);
        ASSERT_NE (data, nullptr);
        // The bounds catch a resource that is cut short or swapped for something else, before the
        // parser sees it.
        EXPECT_GE (size, 2000);
        EXPECT_LE (size, 3500);

        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "Quillbright.Brindlex_Pattern");
        EXPECT_EQ (xml->getStringAttribute ("v"), "1");
        EXPECT_EQ (xml->getStringAttribute ("pv"), "1.1.1");
        EXPECT_FALSE (xml->hasAttribute ("active"));
        EXPECT_NE (xml->getChildByName ("sequencerSteps"), nullptr);
        EXPECT_NE (xml->getChildByName ("step31"), nullptr);

        // Loading goes by the displayed name, while the lookup above uses the resource name. A new
        // processor shows layer 0, so that is where the pattern and its name arrive.
        EXPECT_TRUE (arps().loadPattern (name));
        EXPECT_EQ (arps().getLoadedPattern (0), juce::String (name));
        EXPECT_TRUE (arp().isSequencerActive()) << "a factory pattern plays its sequencer";
    }

    // Starts at a value other than 0 so that the check below proves a failed lookup resets it. The
    // last lookup fails because a displayed name is not a resource name.
    int size = 7;
    EXPECT_EQ (QBPatternResources::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (QBPatternResources::getNamedResource ("", size), nullptr);
    EXPECT_EQ (QBPatternResources::getNamedResource ("Analog Clock", size), nullptr);
}

TEST_F (ArpsManagerTest, AFactoryPatternLandsInTheArpeggiatorAsWritten)
{
    // Walks the stored attributes only, so anything the arpeggiator writes in addition is ignored.
    // The default of -1000 makes an attribute missing from the played form fail instead of passing
    // as 0. Both sides are compared as floats, so "0.5" and "0.50" count as equal. The two version
    // attributes belong to the file, not to the arpeggiator.
    const auto sameAttributes = [] (const juce::XmlElement& stored, const juce::XmlElement& played)
    {
        for (int i = 0; i < stored.getNumAttributes(); ++i)
        {
            const auto name = stored.getAttributeName (i);

            if (name != "v" && name != "pv")
                EXPECT_FLOAT_EQ ((float) played.getDoubleAttribute (name, -1000.0), (float) stored.getDoubleAttribute (name)) << name;
        }
    };

    for (const auto& [name, resource] : QBArpsManager::getFactoryPatterns())
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* data = QBPatternResources::getNamedResource (resource, size);
        const auto stored = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (stored, nullptr);

        ASSERT_TRUE (arps().loadPattern (name));
        juce::XmlElement played ("A");
        arp().toXml (played, true);

        sameAttributes (*stored, played);

        // Steps are compared one by one because the first comparison covers only the root's own
        // attributes, not those of its children.
        for (int s = 0; s < QBArpEngine::numSteps; ++s)
        {
            const auto tag = "step" + juce::String (s);
            ASSERT_NE (played.getChildByName (tag), nullptr);
            sameAttributes (*stored->getChildByName (tag), *played.getChildByName (tag));
        }
    }
}

TEST_F (ArpsManagerTest, ValuesOutsideTheArpeggiatorsRangesInAUserPatternAreHeldWithinThem)
{
    // Each step leaves its ranges on both sides: step 0 has volume 7 and density 42 above but pan
    // -900 below, step 1 has volume -3 and density -8 below but pan 900 above. Together they test
    // both ends of all three ranges.
    writeUserFile ("Wild", "<Quillbright.Brindlex_Pattern v=\"1\" pv=\"1.2.1\" sequencerActive=\"1\" "
                           "sequencerLength=\"99\" swing=\"500\" mode=\"2\" stepLength=\"40\">"
                           "<sequencerSteps/><step0 volume=\"7\" pan=\"-900\" octaveIndex=\"0\" density=\"42\"/>"
                           "<step1 volume=\"-3\" pan=\"900\" octaveIndex=\"0\" density=\"-8\"/>"
                           "</Quillbright.Brindlex_Pattern>");
    reloadList();

    ASSERT_TRUE (arps().loadPattern ("Wild"));
    // The three settings land exactly on their upper ends: a length of 99 becomes numSteps, a
    // swing of 500 becomes maxSwing and a step length of 40 becomes the last note length, the
    // sixty-fourth triplet.
    EXPECT_EQ (arp().getSequencerLength(), QBArpEngine::numSteps);
    EXPECT_EQ (arp().getSwing(), QBArpEngine::maxSwing);
    EXPECT_EQ (arp().getArpeggiatorNoteLength(), QBNoteLength::sixtyFourthTriplet);

    for (int s : { 0, 1 })
    {
        const auto& step = arp().getStep (s);
        EXPECT_GE (step.volume.load(), 0.0f);
        EXPECT_LE (step.volume.load(), 1.0f);
        EXPECT_GE (step.pan.load(), -QBArpEngine::maxStepPan);
        EXPECT_LE (step.pan.load(), QBArpEngine::maxStepPan);
        EXPECT_GE (step.density.load(), 0);
        EXPECT_LE (step.density.load(), QBArpEngine::maxDensity);
    }
}

TEST_F (ArpsManagerTest, UserPatternsFollowInNaturalOrderAndAFactoryNameStaysTheFactorysOwn)
{
    writeUserFile ("Pattern 10", patternText (10));
    writeUserFile ("pattern 2", patternText (2));
    writeUserFile ("Alpha", patternText (1));
    writeUserFile ("alpha", patternText (3));              // the same name to the list: once
    writeUserFile ("Analog Clock", "damaged");              // placed by hand
    // Two things the list must pass over: a directory that carries the pattern extension, and a
    // file with another extension.
    ASSERT_TRUE (folder().getChildFile ("Folder.qvpat").createDirectory().wasOk());
    ASSERT_TRUE (folder().getChildFile ("notes.txt").replaceWithText ("x"));
    reloadList();

    // Letter case does not count in the order and digits compare as numbers: "pattern 2" comes
    // before "Pattern 10", where plain text order would put the 10 first.
    EXPECT_EQ (userNames(), (Strings { "user:Alpha", "user:Analog Clock", "user:pattern 2", "user:Pattern 10" }));
    EXPECT_EQ (names().front(), "Analog Clock");

    // The factory one is found first: the damaged file is never read.
    EXPECT_TRUE (arps().loadPattern ("Analog Clock"));
    EXPECT_TRUE (manager().getPopupController().getPopupQueue().empty());

    spy.calls.clear();
    // A name shared with the factory counts as the factory's here too, so the user's file of that
    // name stays, the four user entries remain and no listener hears anything.
    arps().removePattern ("Analog Clock");
    EXPECT_TRUE (folder().getChildFile ("Analog Clock.qvpat").existsAsFile());
    EXPECT_EQ (names().size(), (size_t) QBArpsManager::numFactoryPatterns + 4);
    EXPECT_TRUE (spy.calls.empty());
    EXPECT_EQ (arps().getLoadedPattern (0), "Analog Clock");

    // Lookups are exact: "pattern 2" is not "Pattern 2".
    EXPECT_FALSE (arps().loadPattern ("Pattern 2"));
    EXPECT_TRUE (arps().loadPattern ("pattern 2"));
}

TEST_F (ArpsManagerTest, FactoryNamesAndNamesThatWouldLeaveTheFolderAreNotSaved)
{
    const auto outside = folder().getParentDirectory();
    // Counted recursively from the parent folder, so a file written through "../x" or a directory
    // made for "a/b" would change the number. The patterns folder does not exist yet either, so a
    // refused save must not even create it.
    const auto before = outside.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    for (const auto* name : { "Analog Clock", "../x", "a/b", "/abs/x", "", "a\\b", ".hidden", "..", "tab\there",
                              "line\nbreak", "colon:name", "Voltage Jump" })
    {
        SCOPED_TRACE (name);
        spy.calls.clear();
        EXPECT_FALSE (arps().savePattern (name));
        // A refused save is silent: it sends no notification and leaves the loaded name empty.
        EXPECT_TRUE (spy.calls.empty());
        EXPECT_EQ (arps().getLoadedPattern (0), "");
    }

    EXPECT_EQ (outside.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);
    EXPECT_EQ (names().size(), (size_t) QBArpsManager::numFactoryPatterns);

    // Only the exact factory name is taken.
    EXPECT_TRUE (arps().savePattern ("analog clock"));
    EXPECT_TRUE (folder().getChildFile ("analog clock.qvpat").existsAsFile());
    EXPECT_EQ (userNames(), (Strings { "user:analog clock" }));
}

TEST_F (ArpsManagerTest, ASavedPatternIsTheFileFormatAndLoadsBackIntoEveryLinkedLayer)
{
    // Layers 0 and 2 are linked, 1 and 3 are not. What is loaded on layer 0 should therefore reach
    // layer 2 and pass by the other two.
    manager().getLayer (0).setLink (true, false);
    manager().getLayer (2).setLink (true, false);
    changeArp();
    const auto saved = describe (arp());
    ASSERT_TRUE (arps().savePattern ("Mine"));
    EXPECT_EQ (arps().getLoadedPattern (0), "Mine");

    const auto file = folder().getChildFile ("Mine.qvpat");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Removing every CR LF pair must leave no line feed behind; one that remains had no carriage
    // return before it.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends with CR LF";

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quillbright.Brindlex_Pattern");
    // Checked by position as well as by name, because the order of the attributes is part of the
    // file format.
    EXPECT_EQ (xml->getAttributeName (0), "v");
    EXPECT_EQ (xml->getStringAttribute ("v"), "1");
    EXPECT_EQ (xml->getAttributeName (1), "pv");
    EXPECT_EQ (xml->getStringAttribute ("pv"), "1.2.1");
    EXPECT_FALSE (xml->hasAttribute ("active"));

    // Saving again replaces the file and keeps one entry.
    ASSERT_TRUE (arps().savePattern ("Mine"));
    EXPECT_EQ (userNames(), (Strings { "user:Mine" }));

    // Another pattern in between, then linked layers 1 and 3 take it from layer 1's page.
    ASSERT_TRUE (arps().loadPattern ("Grid Runner"));
    ASSERT_TRUE (arps().loadPattern ("Mine"));

    EXPECT_EQ (describe (arp (0)), saved);
    EXPECT_EQ (describe (arp (2)), saved) << "the arpeggiator passes a pattern on to its linked layers";
    // The unlinked layers were never changed, so they still equal each other.
    EXPECT_EQ (describe (arp (1)), describe (arp (3)));
    EXPECT_EQ (arps().getLoadedPattern (0), "Mine");
    EXPECT_EQ (arps().getLoadedPattern (1), "");
    EXPECT_EQ (arps().getLoadedPattern (2), "Mine");
    EXPECT_EQ (arps().getLoadedPattern (3), "");
}

TEST_F (ArpsManagerTest, SteppingWalksTheListAndWrapsAtBothEnds)
{
    // One step through the list from a given starting name. The direction is +1 or -1, and the
    // expected name follows from the list after "Gone" has been deleted.
    struct Case
    {
        const char* what;
        bool withUserPatterns;
        const char* loaded;     // empty: nothing loaded
        int direction;
        const char* expected;
    };

    const Case cases[] {
        { "last factory, no user pattern, +1",  false, "Voltage Jump",  1, "Analog Clock" },
        { "last factory, then the user's, +1",  true,  "Voltage Jump",  1, "Beta" },
        { "last entry wraps, +1",               true,  "Gamma",         1, "Analog Clock" },
        { "first entry wraps, -1",              true,  "Analog Clock", -1, "Gamma" },
        { "back into the factory ones, -1",     true,  "Beta",         -1, "Voltage Jump" },
        { "nothing loaded, +1",                 true,  "",              1, "Analog Clock" },
        { "nothing loaded, -1",                 true,  "",             -1, "Gamma" },
        { "nothing loaded, none of the user's", false, "",             -1, "Voltage Jump" },
        { "a name no longer listed, +1",        true,  "Gone",          1, "Analog Clock" },
        { "a name no longer listed, -1",        true,  "Gone",         -1, "Gamma" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the previous case left, both the files and the loaded name, so that an empty
        // starting name really means that nothing is loaded.
        folder().deleteRecursively();
        arps().resetLoadedPattern (0);

        if (c.withUserPatterns)
        {
            writeUserFile ("Gamma", patternText (3));
            writeUserFile ("Beta", patternText (2));
            // Written for every case with user patterns, because it must be listed while it is
            // loaded and vanish afterwards.
            writeUserFile ("Gone", patternText (1));
        }

        reloadList();

        if (juce::String (c.loaded).isNotEmpty())
            ASSERT_TRUE (arps().loadPattern (c.loaded));

        // After this the name can still be loaded but is no longer listed. Such a name steps like
        // no name at all: +1 goes to the first entry, -1 to the last. The cases without "Gone"
        // need the deletion too: the user entries are then Beta and Gamma, so +1 from "Gamma"
        // wraps to "Analog Clock" instead of reaching "Gone".
        folder().getChildFile ("Gone.qvpat").deleteFile();
        reloadList();

        arps().stepPattern ((juce::int8) c.direction);
        EXPECT_EQ (arps().getLoadedPattern (0), juce::String (c.expected));
    }
}

TEST_F (ArpsManagerTest, APatternThatCannotBeReadIsReportedAndLeavesTheListUntilItIsRebuilt)
{
    // Well-formed and with the right root tag, so only its size can get it refused: the padding
    // alone is as long as the limit, and the markup around it takes the file over.
    const juce::String oversized = "<?xml version=\"1.0\"?>\n<Quillbright.Brindlex_Pattern v=\"1\" padding=\""
                                   + juce::String::repeatedString ("x", (int) QBArpsManager::maxPatternFileSize) + "\"/>";
    struct Case { const char* name; juce::String text; };
    // "Wrong" has a different root tag, and "Prefix" has the right one with a letter added, which
    // a comparison of the beginning alone would accept.
    const Case cases[] {
        { "Broken",    "not a pattern at all" },
        { "Empty",     "" },
        { "Wrong",     "<Quillbright.Brindlex_Preset v=\"1\"/>" },
        { "Prefix",    "<Quillbright.Brindlex_PatternX/>" },
        { "Oversized", oversized },
    };

    for (const auto& c : cases)
        writeUserFile (c.name, c.text);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each failed load drops its entry from the list, so the rebuild brings all five back
        // before the next case.
        reloadList();
        ASSERT_TRUE (arps().loadPattern ("Grid Runner"));
        const auto before = describe (arp());
        spy.calls.clear();

        EXPECT_FALSE (arps().loadPattern (c.name));

        EXPECT_EQ (arps().getLoadedPattern (0), "");
        // Exactly one call: the loaded name changes from "Grid Runner" to none. The entry leaves
        // the list without a "patterns" call.
        EXPECT_EQ (spy.calls, (Strings { "loaded" }));
        EXPECT_EQ (describe (arp()), before) << "the arpeggiator is untouched";
        auto* popup = manager().getPopupController().getNewestPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getType(), QBPopupType::patternLoadFailed);
        EXPECT_EQ (popup->getContent().labelText, "Failed to load pattern with name:\r\n\r\n" + juce::String (c.name));
        EXPECT_EQ (popup->getContent().title, "ERROR");
        // Five files were listed and the one that failed is gone, which leaves four, although its
        // file is still in the folder.
        EXPECT_EQ (names().size(), (size_t) QBArpsManager::numFactoryPatterns + 4);
        EXPECT_TRUE (folder().getChildFile (c.name + juce::String (".qvpat")).existsAsFile()) << "nothing is deleted";
    }

    reloadList();
    EXPECT_EQ (names().size(), (size_t) QBArpsManager::numFactoryPatterns + 5);

    // A name that is not listed at all, and no name.
    EXPECT_FALSE (arps().loadPattern ("Nowhere"));
    EXPECT_EQ (manager().getPopupController().getNewestPopup()->getContent().labelText,
               "Failed to load pattern with name:\r\n\r\nNowhere");
    // Remembered to show that an empty name adds no popup, unlike the unlisted name before it. The
    // "loaded" call is still sent.
    const auto popups = manager().getPopupController().getPopupQueue().size();
    spy.calls.clear();
    EXPECT_FALSE (arps().loadPattern (""));
    EXPECT_EQ (spy.calls, (Strings { "loaded" }));
    EXPECT_EQ (manager().getPopupController().getPopupQueue().size(), popups);
}

TEST_F (ArpsManagerTest, RemovingDeletesOnlyTheUsersFileAndTellsTheCurrentLayerFirst)
{
    writeUserFile ("Keep", patternText (1));
    writeUserFile ("Shared", patternText (2));
    reloadList();

    // Layer 2 (not shown) has "Shared"; layer 1 (shown) has "Keep".
    arps().setCurrentArpEnginePanel (QBArpEnginesPanels::layer2);
    ASSERT_TRUE (arps().loadPattern ("Shared"));
    arps().setCurrentArpEnginePanel (QBArpEnginesPanels::layer1);
    ASSERT_TRUE (arps().loadPattern ("Keep"));

    spy.calls.clear();
    arps().removePattern ("Shared");
    // The layer that loses its name is not on the page, so "loaded" is not sent; only the shorter
    // list is announced.
    EXPECT_EQ (spy.calls, (Strings { "patterns" }));
    EXPECT_EQ (arps().getLoadedPattern (1), "");
    EXPECT_FALSE (folder().getChildFile ("Shared.qvpat").exists());
    EXPECT_EQ (userNames(), (Strings { "user:Keep" }));

    spy.calls.clear();
    arps().removePattern ("Keep");
    // Now the shown layer loses its name, and listeners hear that before they hear of the new
    // list.
    EXPECT_EQ (spy.calls, (Strings { "loaded", "patterns" }));
    EXPECT_EQ (arps().getLoadedPattern (0), "");
    EXPECT_TRUE (userNames().empty());

    // A folder of a pattern's name, names reaching outside, and factory names stay.
    const auto outsideFile = folder().getParentDirectory().getChildFile ("x.qvpat");
    ASSERT_TRUE (outsideFile.replaceWithText ("keep me"));
    ASSERT_TRUE (folder().getChildFile ("Folder.qvpat").createDirectory().wasOk());
    ASSERT_TRUE (folder().getChildFile ("Folder.qvpat/inside").replaceWithText ("keep me"));

    // "../x" would resolve to the file just written beside the patterns folder, and "Folder" to a
    // directory with the pattern extension. Each name has to be turned down without a
    // notification.
    for (const auto* name : { "Folder", "../x", "/abs/x", "Analog Clock", "" })
    {
        SCOPED_TRACE (name);
        spy.calls.clear();
        arps().removePattern (name);
        EXPECT_TRUE (spy.calls.empty());
    }

    EXPECT_TRUE (outsideFile.existsAsFile());
    EXPECT_TRUE (folder().getChildFile ("Folder.qvpat/inside").existsAsFile());
    EXPECT_EQ (names().front(), "Analog Clock");
    // The fixture deletes only the patterns folder, so this file beside it has to be removed here.
    outsideFile.deleteFile();
}

TEST_F (ArpsManagerTest, AFailedSaveKeepsTheListTheNamesAndWhatWasThere)
{
    // A directory in the place of the target file makes writing fail. It also creates the patterns
    // folder, so a missing folder plays no part in the failure.
    ASSERT_TRUE (folder().getChildFile ("Blocked.qvpat").createDirectory().wasOk());
    ASSERT_TRUE (arps().loadPattern ("Pixel Bounce"));
    spy.calls.clear();

    EXPECT_FALSE (arps().savePattern ("Blocked"));
    EXPECT_TRUE (folder().getChildFile ("Blocked.qvpat").isDirectory());
    // The loaded name changes only with a successful save; here the earlier pattern keeps its
    // place.
    EXPECT_EQ (arps().getLoadedPattern (0), "Pixel Bounce");
    EXPECT_TRUE (userNames().empty());
    EXPECT_TRUE (spy.calls.empty());
}

TEST_F (ArpsManagerTest, ThePageStateTellsItsListenersInOrder)
{
    // Each change runs from layer 1 with the save panel closed. Repeated calls inside a change
    // show that setting the present value again is silent: two calls for the pan lane give a
    // single "lane 2". A change of engine closes an open save panel first, then announces the
    // engine, then the loaded name that goes with it.
    struct Case
    {
        const char* what;
        std::function<void (QBArpsManager&)> change;
        Strings expected;
    };

    juce::Component anchor;
    const std::vector<Case> cases {
        { "engine change",              [] (QBArpsManager& a) { a.setCurrentArpEnginePanel (QBArpEnginesPanels::layer3); },
                                        { "engine 2", "loaded" } },
        { "the same engine",            [] (QBArpsManager& a) { a.setCurrentArpEnginePanel (QBArpEnginesPanels::layer1); }, {} },
        { "engine change, panel open",  [] (QBArpsManager& a) { a.setShowSaveArpPanel (true); a.setCurrentArpEnginePanel (QBArpEnginesPanels::layer2); },
                                        { "save 1", "save 0", "engine 1", "loaded" } },
        { "lane",                       [] (QBArpsManager& a) { a.setCurrentSequencerType (QBArpSequencerType::pan); a.setCurrentSequencerType (QBArpSequencerType::pan); },
                                        { "lane 2" } },
        { "save panel",                 [] (QBArpsManager& a) { a.setShowSaveArpPanel (true); a.setShowSaveArpPanel (true); a.setShowSaveArpPanel (false); },
                                        { "save 1", "save 0" } },
        { "pattern list",               [&anchor] (QBArpsManager& a) { a.setShowPatternsPopup (true, &anchor); a.setShowPatternsPopup (true, &anchor); a.setShowPatternsPopup (false, nullptr); },
                                        { "list 1 anchored", "list 0" } },
        { "copy",                       [] (QBArpsManager& a) { a.copyCurrentArpPattern(); }, { "copied 1" } },
        { "reset, current layer",       [] (QBArpsManager& a) { a.resetLoadedPattern (0); }, { "loaded" } },
        { "reset, another layer",       [] (QBArpsManager& a) { a.resetLoadedPattern (3); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Returning to the start can itself send notifications, so the record is cleared only
        // after it.
        arps().setCurrentArpEnginePanel (QBArpEnginesPanels::layer1);
        arps().setShowSaveArpPanel (false);
        spy.calls.clear();

        c.change (arps());
        EXPECT_EQ (spy.calls, c.expected);
    }
}

TEST_F (ArpsManagerTest, TheListOpensRebuiltAndTheClipboardHoldsThePatternWithoutItsSwitch)
{
    writeUserFile ("Later", patternText (5));
    EXPECT_TRUE (userNames().empty()) << "listed at construction only";
    // Opening the list rebuilds it, which is why "Later" appears without reloadList().
    arps().setShowPatternsPopup (true, nullptr);
    EXPECT_EQ (userNames(), (Strings { "user:Later" }));

    EXPECT_EQ (arps().getCopiedPattern(), nullptr);
    changeArp();
    arps().copyCurrentArpPattern();
    const auto* copied = arps().getCopiedPattern();
    ASSERT_NE (copied, nullptr);
    // The clipboard has its own tag, not the one of pattern files, and it is empty until the first
    // copy.
    EXPECT_EQ (copied->getTagName(), "Pattern");
    EXPECT_FALSE (copied->hasAttribute ("active"));

    // The page pastes it into another layer's arpeggiator.
    arp (3).loadFromXml (copied, true);
    EXPECT_EQ (describe (arp (3)), describe (arp (0)));
}

//==============================================================================
TEST_F (ArpsManagerTest, TheStateKeepsTheCurrentEngineOutOfPresetsAndEveryLoadedName)
{
    // The third layer is index 2, so its name is expected under "loadedPattern2" and the engine is
    // stored as 2.
    arps().setCurrentArpEnginePanel (QBArpEnginesPanels::layer3);
    ASSERT_TRUE (arps().loadPattern ("Razor Stabs"));

    for (const bool asPreset : { false, true })
    {
        SCOPED_TRACE (asPreset ? "preset" : "state");
        juce::XmlElement root ("root");
        manager().saveState (root, asPreset);
        const auto* element = root.getChildByName ("ArpsManager");
        ASSERT_NE (element, nullptr);

        EXPECT_EQ (element->hasAttribute ("e-currentArpEngine"), ! asPreset);
        EXPECT_EQ (element->getStringAttribute ("loadedPattern2"), "Razor Stabs");

        // Layers with nothing loaded are written too, so each layer has its attribute in a state
        // as well as in a preset.
        for (int layer : { 0, 1, 3 })
            EXPECT_TRUE (element->hasAttribute ("loadedPattern" + juce::String (layer)));

        if (! asPreset)
            EXPECT_EQ (element->getIntAttribute ("e-currentArpEngine"), 2);
    }

    // A preset takes the names but keeps the page on its engine.
    juce::XmlElement preset ("ArpsManager");
    // Engine 0 differs from the page's current 2, so the page would visibly move if a preset's
    // engine were taken. Only layer 0 is named, so layer 2 has to lose "Razor Stabs".
    preset.setAttribute ("e-currentArpEngine", 0);
    preset.setAttribute ("loadedPattern0", "Grid Runner");
    spy.calls.clear();
    arps().loadFromXml (&preset, true);
    EXPECT_EQ (arps().getCurrentArpEngine(), 2);
    EXPECT_EQ (arps().getLoadedPattern (0), "Grid Runner");
    EXPECT_EQ (arps().getLoadedPattern (2), "") << "a missing name is none";
    EXPECT_EQ (spy.calls, (Strings { "loaded" }));

    // A state moves the page, closing the save panel; a stored engine beyond the layers is held.
    struct Case { juce::var stored; int expected; Strings calls; };
    // The cases build on each other, as the page stays where the previous one left it: 2, then 1,
    // 3 and 0. A move gives "loaded" twice, once for the change of engine and once for the names.
    // The last case stores no engine and the page is already on 0, so there is no move, the save
    // panel stays open and "loaded" comes once.
    const Case cases[] {
        { 1,  1, { "save 0", "engine 1", "loaded", "loaded" } },
        { 7,  3, { "save 0", "engine 3", "loaded", "loaded" } },
        { -4, 0, { "save 0", "engine 0", "loaded", "loaded" } },
        { {}, 0, { "loaded" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        arps().setShowSaveArpPanel (true);
        juce::XmlElement state ("ArpsManager");

        // A void value stands for a state without the attribute, which is not the same as one that
        // stores 0.
        if (! c.stored.isVoid())
            state.setAttribute ("e-currentArpEngine", (int) c.stored);

        spy.calls.clear();
        arps().loadFromXml (&state, false);
        EXPECT_EQ (arps().getCurrentArpEngine(), c.expected);
        EXPECT_EQ (spy.calls, c.calls);
    }
}

} // namespace
