/*
 * The tests put files with chosen contents on disk, pass them to QBSettings::loadFromFile, and
 * compare the four loaded values, the bytes that save writes and the folder around them with what
 * is expected. Most tests are tables: a row's set-up runs in its own ScratchFolder and
 * SCOPED_TRACE labels its failures, so rows don't depend on each other. FileWritesRefused changes
 * limits for the whole process and is therefore held only around one save. The last test differs
 * from the rest: it works on the shared record from getInstance and the real application data
 * folder, so it must put back what it found there.
 */
#include "core/QBSettings.h"

#include "core/QBDataFolders.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{

// The tables below fill this by position, so the field order is part of their meaning: { 10, 16,
// 256, 2 } is font height 10, 16 preload buffers, read cache size 256 and 2 threads. Reordering
// the fields would silently change the rows.
struct Values
{
    int extraFontHeight, preloadCacheBuffers, readCacheSize, readCacheThreads;
};

// These are the values expected when a file is absent, can't be parsed or lacks an attribute.
const Values defaults { 0, 8, 128, 1 };

// Uses EXPECT rather than ASSERT so that one wrong value doesn't hide the others. Failures are
// reported at the lines in here, so callers that loop over cases need a SCOPED_TRACE to show which
// case failed.
void expectValues (const QBSettings& settings, const Values& expected)
{
    EXPECT_EQ (settings.extraFontHeight.load(),     expected.extraFontHeight);
    EXPECT_EQ (settings.preloadCacheBuffers.load(), expected.preloadCacheBuffers);
    EXPECT_EQ (settings.readCacheSize.load(),       expected.readCacheSize);
    EXPECT_EQ (settings.readCacheThreads.load(),    expected.readCacheThreads);
}

/** A fresh empty folder for one test, removed with everything in it afterwards. */
class ScratchFolder
{
public:
    // The name is chosen first and the folder made afterwards, because getNonexistentChildFile
    // only returns a path that is free: if the plain name is taken, it adds a number to it.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getNonexistentChildFile ("brindlex-settings", {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder()    { folder.deleteRecursively(); }

    juce::File settingsFile() const   { return folder.getChildFile ("settings.kvx"); }

    // Everything in the folder other than the settings file: a leftover temporary file shows up here.
    juce::StringArray strayNames() const
    {
        // The search doesn't go into subfolders, but it does report folders and hidden files, so a
        // temporary file whose name starts with a dot is found too.
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (f != settingsFile())
                names.add (f.getFileName());

        return names;
    }

    const juce::File folder;
};

/** While it exists, every write by this process to a regular file fails (the file-size limit is
    zero), so a save fails the way it does on a full disk. */
class FileWritesRefused
{
public:
    FileWritesRefused()
    {
        // The old limit has to be read before anything changes, since both the new limit and the
        // destructor are built from it.
        getrlimit (RLIMIT_FSIZE, &previous);
        // Going over the file-size limit raises SIGXFSZ, whose default action ends the process.
        // With the signal ignored, the write call returns an error instead, and that is what the
        // save has to cope with.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);

        // Only the soft limit drops to zero. The hard limit keeps its old value because a process
        // without privileges can't raise a hard limit again, and the destructor could then not
        // restore the soft one.
        const rlimit none { 0, previous.rlim_max };
        setrlimit (RLIMIT_FSIZE, &none);
    }

    ~FileWritesRefused()
    {
        // The limit goes back before the signal handler. In the other order there would be a
        // moment when a write still exceeds the limit and the signal could end the process.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // A copy would restore the limit and handler when it is destroyed, while the original is still
    // meant to hold them.
    FileWritesRefused (const FileWritesRefused&) = delete;
    FileWritesRefused& operator= (const FileWritesRefused&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// What a save of the defaults puts on disk; other programs and older versions read this text.
const char* const savedDefaults =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "\r\n"
    "<BrindlexSettings extraFontHeight=\"0\" preloadCacheBuffers=\"8\" readCacheSize=\"128\"\r\n"
    "                  readCacheThreads=\"1\"/>\r\n";

TEST (QBSettings, NoFileGivesTheDefaultsAndSavingWritesTheFixedForm)
{
    const ScratchFolder scratch;
    // The parent folder doesn't exist either, so the save succeeds only if it creates the missing
    // folder as well as the file.
    const auto file = scratch.folder.getChildFile ("not yet made").getChildFile ("settings.kvx");

    const auto settings = QBSettings::loadFromFile (file);
    expectValues (settings, defaults);
    EXPECT_EQ (settings.settingsFile, file);

    ASSERT_TRUE (settings.save());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (savedDefaults));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}

TEST (QBSettings, SaveWritesAllFourValuesInOrderWhateverChanged)
{
    struct Case
    {
        const char* name;
        Values values;
        const char* previousFile;   // nullptr: no file before the save
    };

    // Font heights here stay within 0 to 20, since loading limits that value and the reload at the
    // end of the loop would otherwise differ. The cache values may be anything, such as -1 or 99,
    // because they are stored and loaded as they are.
    const std::vector<Case> cases {
        { "defaults over nothing",          defaults,            nullptr },
        { "one value changed",              { 0, 8, 128, 3 },    nullptr },
        { "every value changed",            { 20, 0, 4096, 4 },  nullptr },
        { "values the panel never offers",  { 10, -1, 0, 99 },   nullptr },
        { "over an older file",             { 10, 16, 256, 2 },  "<BrindlexSettings readCacheSize=\"64\" legacy=\"1\"/>" },
        { "over a damaged file",            { 20, 8, 512, 1 },   "\x01\x02 not xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScratchFolder scratch;
        const auto file = scratch.settingsFile();

        if (c.previousFile != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.previousFile));
        }

        auto settings = QBSettings::loadFromFile (file);
        // All four values are assigned after loading, so nothing read from the previous file
        // should show in the result, whatever that file held.
        settings.extraFontHeight     = c.values.extraFontHeight;
        settings.preloadCacheBuffers = c.values.preloadCacheBuffers;
        settings.readCacheSize       = c.values.readCacheSize;
        settings.readCacheThreads    = c.values.readCacheThreads;
        ASSERT_TRUE (settings.save());

        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        // Removing the CR LF pairs leaves only unpaired characters to find: "a\r\nb\n" becomes
        // "ab\n", and the remaining line feed fails the check.
        EXPECT_FALSE (text.replace ("\r\n", {}).containsAnyOf ("\r\n")) << "every line ends in CR LF";

        const auto root = juce::parseXML (text);
        // Has to stop the test on failure, because root is dereferenced from here on.
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "BrindlexSettings");
        EXPECT_EQ (root->getNumChildElements(), 0);

        const juce::StringArray expectedNames { "extraFontHeight", "preloadCacheBuffers", "readCacheSize", "readCacheThreads" };
        const int expectedValues[] { c.values.extraFontHeight, c.values.preloadCacheBuffers,
                                     c.values.readCacheSize, c.values.readCacheThreads };
        // The exact count also shows that an unknown attribute, such as legacy in the older file,
        // isn't carried over. It must hold before the loop reads attributes by index, and that
        // loop checks their order as well as their values.
        ASSERT_EQ (root->getNumAttributes(), expectedNames.size());

        for (int i = 0; i < expectedNames.size(); ++i)
        {
            EXPECT_EQ (root->getAttributeName (i), expectedNames[i]);
            EXPECT_EQ (root->getAttributeValue (i), juce::String (expectedValues[i]));
        }

        expectValues (QBSettings::loadFromFile (file), c.values);
        EXPECT_TRUE (scratch.strayNames().isEmpty()) << scratch.strayNames().joinIntoString (", ");
    }
}

TEST (QBSettings, LoadReadsEachValueLeniently)
{
    struct Case
    {
        const char* name;
        juce::String fileText;
        Values expected;
    };

    // Starting from a juce::String makes each + join text; two plain literals or pointers couldn't
    // be added.
    const auto fontHeight = [] (const char* value)
    {
        return juce::String ("<BrindlexSettings extraFontHeight=\"") + value + "\"/>";
    };

    const auto max = std::numeric_limits<int>::max();
    const auto min = std::numeric_limits<int>::min();

    // Numbers are read from the front and stop at the first character that doesn't fit: "12abc"
    // gives 12, "5.9" gives 5 and "- 7" gives 0. Font height is then limited to 0 to 20, so "35"
    // becomes 20, while cache values are only held to the range of int, so 99999999999 becomes its
    // maximum. The root's name isn't checked, and attributes of child elements don't count.
    const std::vector<Case> cases {
        { "font height below the range",             fontHeight ("-5"),     { 0, 8, 128, 1 } },
        { "font height above the range",             fontHeight ("35"),     { 20, 8, 128, 1 } },
        { "font height with a tail",                 fontHeight ("12abc"),  { 12, 8, 128, 1 } },
        { "font height without digits",              fontHeight ("abc"),    { 0, 8, 128, 1 } },
        { "font height empty",                       fontHeight (""),       { 0, 8, 128, 1 } },
        { "font height with blanks and a plus",      fontHeight (" \t+7"),  { 7, 8, 128, 1 } },
        { "font height with a blank after the sign", fontHeight ("- 7"),    { 0, 8, 128, 1 } },
        { "another root with extra attributes and a child",
          "<SomethingElse version=\"3\" extraFontHeight=\"10\" colour=\"red\" preloadCacheBuffers=\"16\""
          " readCacheSize=\"256\" readCacheThreads=\"2\"><child readCacheSize=\"1\"/></SomethingElse>",
          { 10, 16, 256, 2 } },
        { "only the read cache size",
          "<BrindlexSettings readCacheSize=\"256\"/>",
          { 0, 8, 256, 1 } },
        { "names in another case are other names",
          "<BrindlexSettings ReadCacheSize=\"256\" EXTRAFONTHEIGHT=\"10\"/>",
          defaults },
        { "cache values are taken as read",
          "<BrindlexSettings preloadCacheBuffers=\"-3\" readCacheSize=\"0\" readCacheThreads=\"99\"/>",
          { 0, -3, 0, 99 } },
        { "values beyond 32 bits saturate",
          "<BrindlexSettings preloadCacheBuffers=\"99999999999\" readCacheSize=\"-99999999999\" readCacheThreads=\"5.9\"/>",
          { 0, max, min, 5 } },
        { "the form a save writes",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<BrindlexSettings extraFontHeight=\"10\" preloadCacheBuffers=\"4\"\r\n"
          "  readCacheSize=\"64\" readCacheThreads=\"2\"/>\r\n",
          { 10, 4, 64, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScratchFolder scratch;
        const auto file = scratch.settingsFile();
        ASSERT_TRUE (file.replaceWithText (c.fileText));

        expectValues (QBSettings::loadFromFile (file), c.expected);
        EXPECT_EQ (file.loadFileAsString(), c.fileText) << "loading never rewrites the file";
    }
}

// Limits apply when the getters are called, not when the file is loaded: 0 to 256 buffers, a size
// of 32 to 4096 and 1 to 4 threads.
TEST (QBSettings, TheCachesUseTheStreamingValuesWithinBounds)
{
    struct Case
    {
        int preloadCacheBuffers, readCacheSize, readCacheThreads;
        int usedBuffers, usedSize, usedThreads;
    };

    const auto max = std::numeric_limits<int>::max();
    const auto min = std::numeric_limits<int>::min();

    // The first three numbers go into the file and the last three are what the getters must
    // return. For { -3, 0, 99 } the fields keep those numbers, while the getters give 0, 32 and 4.
    const Case cases[] = {
        { 8,   128,  1,   8,   128,  1 },
        { 256, 4096, 4,   256, 4096, 4 },
        { 0,   32,   2,   0,   32,   2 },
        { -3,  0,    99,  0,   32,   4 },
        { 257, 4097, 0,   256, 4096, 1 },
        { max, min,  min, 256, 32,   1 },
    };

    for (const auto& c : cases)
    {
        const ScratchFolder scratch;
        const auto file = scratch.settingsFile();
        ASSERT_TRUE (file.replaceWithText ("<BrindlexSettings preloadCacheBuffers=\"" + juce::String (c.preloadCacheBuffers)
                                           + "\" readCacheSize=\"" + juce::String (c.readCacheSize)
                                           + "\" readCacheThreads=\"" + juce::String (c.readCacheThreads) + "\"/>"));

        const auto settings = QBSettings::loadFromFile (file);
        // These cases have no name, so the file's text serves as the label.
        SCOPED_TRACE (file.loadFileAsString());

        // The record keeps what the file says, so a save writes it back unchanged.
        EXPECT_EQ (settings.preloadCacheBuffers.load(), c.preloadCacheBuffers);
        EXPECT_EQ (settings.getPreloadCacheBuffers(), c.usedBuffers);
        EXPECT_EQ (settings.getReadCacheSize(), c.usedSize);
        EXPECT_EQ (settings.getReadCacheThreads(), c.usedThreads);
    }
}

TEST (QBSettings, UnreadablePlacesKeepTheDefaultsAndStayAsTheyAre)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> prepare;
    };

    // The returned function keeps only the pointer, which is fine for string literals because they
    // live as long as the program.
    const auto writeText = [] (const char* text) { return [text] (const juce::File& f) { f.replaceWithText (text); }; };

    // Broken texts carry 256 rather than the default 128, so a value taken from a partly parsed
    // file would show up. In the folder case, creating keep.txt also creates its parent, which
    // turns the settings path itself into a folder.
    const std::vector<Case> cases {
        { "nothing there",                 [] (const juce::File&) {} },
        { "a folder in its place",         [] (const juce::File& f) { f.getChildFile ("keep.txt").create(); } },
        { "an empty file",                 [] (const juce::File& f) { f.create(); } },
        { "plain text",                    writeText ("readCacheSize=256") },
        { "a missing end tag",             writeText ("<BrindlexSettings readCacheSize=\"256\">") },
        { "two roots",                     writeText ("<a/><BrindlexSettings readCacheSize=\"256\"/>") },
        { "an unquoted attribute",         writeText ("<BrindlexSettings readCacheSize=256/>") },
        { "binary bytes",                  [] (const juce::File& f) { const char bytes[] { '\xff', '\xfe', '\0', '<', '\x80' };
                                                                      // The size comes from the array because the data
                                                                      // contains a zero byte, at which a text function
                                                                      // would stop.
                                                                      f.replaceWithData (bytes, sizeof (bytes)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScratchFolder scratch;
        const auto file = scratch.settingsFile();
        c.prepare (file);

        // Reading fails when the path is missing or is a folder, and the block then stays empty.
        // The comparison still catches a load that creates a file with content there.
        juce::MemoryBlock before;
        file.loadFileAsData (before);

        expectValues (QBSettings::loadFromFile (file), defaults);

        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (before, after);
        // Both sides are true only for the folder case with its content intact. A load that made a
        // folder at the path, or emptied the existing one, would make them differ.
        EXPECT_EQ (file.getChildFile ("keep.txt").existsAsFile(), file.isDirectory());
    }
}

TEST (QBSettings, AFailedSaveLeavesWhatWasThere)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (const ScratchFolder&)> prepare;   // returns the file to save to
        bool refuseWrites;
    };

    // Writes a valid file with a size of 512 through the normal save, before any write is refused,
    // so there is real earlier content that the failing save could damage.
    const auto earlierSave = [] (const ScratchFolder& s)
    {
        auto earlier = QBSettings::loadFromFile (s.settingsFile());
        earlier.readCacheSize = 512;
        earlier.save();
        return s.settingsFile();
    };

    const std::vector<Case> cases {
        { "the disk refuses the new file", earlierSave, true },
        { "a folder with content in its place",
          [] (const ScratchFolder& s) { s.settingsFile().createDirectory();
                                        s.settingsFile().getChildFile ("keep.txt").replaceWithText ("mine");
                                        return s.settingsFile(); },
          false },
        { "a file where its folder should be",
          [] (const ScratchFolder& s) { s.folder.getChildFile ("data").replaceWithText ("mine");
                                        return s.folder.getChildFile ("data").getChildFile ("settings.kvx"); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScratchFolder scratch;
        const auto file = c.prepare (scratch);

        // Everything in the folder, file by file, before the save.
        const auto snapshot = [&scratch]
        {
            juce::StringPairArray contents;

            // Searches subfolders too and uses relative paths as keys, so a leftover temporary
            // file adds an entry and an overwritten file changes one.
            for (const auto& f : scratch.folder.findChildFiles (juce::File::findFiles, true, "*"))
                contents.set (f.getRelativePathFrom (scratch.folder), f.loadFileAsString());

            return contents;
        };

        const auto before = snapshot();
        // If the preparation had failed, both snapshots would be empty and would match without
        // proving anything.
        ASSERT_GT (before.size(), 0);

        auto settings = QBSettings::loadFromFile (file);
        // These values differ from both the defaults and the earlier 512, so a save that got
        // through even in part would change the snapshot.
        settings.readCacheSize = 1024;
        settings.extraFontHeight = 20;

        bool saved = true;
        {
            // The optional lets one code path serve both kinds of case, and its block ends the
            // refusal straight after the save. The checks must come later, since test output sent
            // to a regular file would be refused as well.
            std::optional<FileWritesRefused> refused;

            if (c.refuseWrites)
                refused.emplace();

            saved = settings.save();
        }

        EXPECT_FALSE (saved);
        EXPECT_EQ (snapshot(), before);
        EXPECT_EQ (settings.readCacheSize.load(), 1024) << "the values stay in force in memory";
    }
}

TEST (QBSettings, TheProcessWideRecordIsLoadedOnce)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // All eight slots exist before the threads start and the vector isn't resized, so each thread
    // writes to its own element without a lock.
    std::vector<QBSettings*> seen (8, nullptr);
    {
        std::vector<std::thread> threads;

        for (auto& slot : seen)
            threads.emplace_back ([&slot] { slot = &QBSettings::getInstance(); });

        // Joining is required before the thread objects are destroyed, and it also makes the
        // pointers they stored visible to this thread.
        for (auto& t : threads)
            t.join();
    }

    auto& settings = QBSettings::getInstance();

    for (auto* s : seen)
        EXPECT_EQ (s, &settings);

    const auto file = getApplicationDataFolder().getChildFile ("settings.kvx");
    EXPECT_EQ (settings.settingsFile, file);

    // Copies what was actually loaded instead of assuming the defaults, because the real folder
    // may already hold a settings file.
    const Values loaded { settings.extraFontHeight, settings.preloadCacheBuffers,
                          settings.readCacheSize, settings.readCacheThreads };

    // Another process writes the file; this process keeps what it loaded at its start.
    const bool folderExisted = file.getParentDirectory().isDirectory();
    // The state is noted before the test writes its own file, so that the end can tell apart an
    // existing file, an existing folder without the file, and no folder at all.
    const bool fileExisted = file.existsAsFile();
    juce::MemoryBlock previous;
    file.loadFileAsData (previous);

    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<BrindlexSettings extraFontHeight=\"15\" preloadCacheBuffers=\"3\""
                                       " readCacheSize=\"333\" readCacheThreads=\"3\"/>"));

    // A second call must return the same object and must not read the file again, or 15, 3, 333
    // and 3 would replace the values copied above.
    EXPECT_EQ (&QBSettings::getInstance(), &settings);
    expectValues (QBSettings::getInstance(), loaded);

    // Undoes only what the test added: an earlier file gets its bytes back, a folder that was
    // there loses just the new file, and the whole folder is removed only if it was absent when
    // checked.
    if (fileExisted)
        file.replaceWithData (previous.getData(), previous.getSize());
    else if (folderExisted)
        file.deleteFile();
    else
        file.getParentDirectory().deleteRecursively();
}

} // namespace
