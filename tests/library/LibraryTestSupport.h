#pragma once

// A library manager over a folder tree of its own, beside the instance's own library, with
// helpers to write presets and library files and to wait for the library file's job.

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/qbr/ZipTestSupport.h"
#include "editor/framework/QBPopupController.h"
#include "library/QBLibraryManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace librarytest
{

using ziptest::ScratchFolder;

/** The user folders of a fresh root: application data and documents below it. */
inline QBUserFolders foldersIn (const juce::File& root)
{
    const auto appData = root.getChildFile ("AppData/Quillbright/Brindlex");
    return { root.getChildFile ("Documents/Quillbright/Brindlex"),
             appData.getChildFile ("Presets"),
             appData.getChildFile ("Groups"),
             appData.getChildFile ("Patterns") };
}

/** A preset file holding just its root and tags. */
inline void writePresetFile (const juce::File& file, int t0 = 0, int t1 = 0, int t2 = 0)
{
    juce::XmlElement preset ("Quillbright.Brindlex_Preset");
    preset.setAttribute ("v", 1);
    preset.setAttribute ("t0", t0);
    preset.setAttribute ("t1", t1);
    preset.setAttribute ("t2", t2);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (preset.writeTo (file));
}

/** Every slot as text, in the order heard. */
struct SlotRecorder : QBLibraryManager::Listener
{
    void loadedPresetChanged (juce::String name) override       { add ("loaded " + name); }
    void preloadedPresetChanged (juce::String name) override    { add ("preloaded " + name); }
    void browserFolderChanged() override                        { add ("folder"); }
    void selectedPackChanged() override                         { add ("selected"); }
    void presetFilterChanged() override                         { add ("filter"); }
    void favoritesChanged() override                            { add ("favorites"); }
    void packImageChanged (juce::int16 index) override          { add ("image " + juce::String (index)); }
    void cachedPackChanged() override                           { add ("cached"); }
    void packListChanged() override                             { add ("packs"); }
    void presetPreviewChanged() override                        { add ("preview"); }
    void colourPickerClosed (bool accepted, juce::uint8 index) override
    {
        add ("picker " + juce::String (accepted ? "yes " : "no ") + juce::String (index));
    }

    void add (const juce::String& event)    { events.push_back (event.toStdString()); }
    std::vector<std::string> take()         { return std::exchange (events, {}); }

    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

/** Holds the pool's every thread until released, so jobs queued meanwhile wait their turn. */
class PoolBlocker
{
public:
    PoolBlocker (QBLibraryManager& library, juce::ThreadPool& pool)
    {
        for (int i = 0; i < pool.getNumThreads(); ++i)
            library.addJob ("test-blocker", [this] (QBLibraryJob& job)
            {
                ++running;

                while (! released && ! job.shouldExit())
                    juce::Thread::sleep (1);

                --running;
            });

        while (running < pool.getNumThreads())
            juce::Thread::sleep (1);
    }

    ~PoolBlocker()
    {
        release();

        while (running > 0)
            juce::Thread::sleep (1);
    }

    void release()  { released = true; }

private:
    std::atomic<int> running { 0 };
    std::atomic<bool> released { false };
};

class LibraryTest : public ::testing::Test
{
protected:
    LibraryTest()
    {
        makeLibrary();
    }

    ~LibraryTest() override
    {
        library.reset();
        processor.reset();
    }

    void makeLibrary()
    {
        library.reset();
        library = std::make_unique<QBLibraryManager> (manager(), folders);
    }

    QBManager& manager()                    { return processor->getManager(); }
    QBPopupController& popups()             { return manager().getPopupController(); }
    juce::ThreadPool& pool()                { return manager().getThreadPool(); }

    juce::File presetsFolder() const        { return folders.presetsFolder; }
    juce::File libraryFile() const          { return folders.presetsFolder.getChildFile ("library.kvx"); }
    juce::File userPreset (const juce::String& name) const      { return presetsFolder().getChildFile ("User/" + name + ".qvset"); }
    juce::File importedPreset (const juce::String& path) const  { return presetsFolder().getChildFile ("Imported/" + path + ".qvset"); }

    static std::unique_ptr<QBLibraryManager::Pack> makePack (const juce::String& name, std::set<juce::String> presets = {})
    {
        auto pack = std::make_unique<QBLibraryManager::Pack>();
        pack->name = name;
        pack->presets = std::move (presets);
        return pack;
    }

    /** Writes a user preset and returns its reference. */
    juce::String addUserPreset (const juce::String& name)
    {
        writePresetFile (userPreset (name));
        return "U" + name;
    }

    /** Waits until the library file's text satisfies `test` (the save runs on the pool). */
    template <typename Test>
    bool waitForLibraryFile (Test&& test)
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (test (libraryFile().loadFileAsString()))
                return true;

            juce::Thread::sleep (5);
        }

        return false;
    }

    /** Saves and waits until the file holds that save's document. */
    juce::String saveAndRead()
    {
        // A write queued by an earlier change must not land after the file is cleared.
        while (pool().getNamesOfAllJobs (false).contains (QBLibraryManager::saveContentJobName))
            juce::Thread::sleep (1);

        libraryFile().deleteFile();
        library->saveContent();
        EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.isNotEmpty(); }));
        return libraryFile().loadFileAsString();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ScratchFolder root;
    QBUserFolders folders = foldersIn (root.folder);
    std::unique_ptr<QBProcessor> processor = std::make_unique<QBProcessor>();
    std::unique_ptr<QBLibraryManager> library;
};

} // namespace librarytest
