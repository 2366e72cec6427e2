#pragma once

// What the library page's tests share: an instrument whose library starts empty (the presets
// folder of the test home is cleared before and after), presets written as files, packs added
// by hand, and the message loop run until every call posted so far has run.

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "library/LibraryTestSupport.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace librarypage
{

using Tags = std::array<juce::uint8, 3>;
using librarytest::SlotRecorder;
using librarytest::Events;

/** Runs the message loop until the calls posted before this one have run (they run in order). */
inline void runPostedCalls()
{
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });

    for (int i = 0; i < 1000 && ! *done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

class LibraryPageTest : public ::testing::Test
{
protected:
    LibraryPageTest()
    {
        clearPresets();
        processor = createProcessor();
    }

    ~LibraryPageTest() override
    {
        processor.reset();
        clearPresets();
    }

    static void clearPresets()
    {
        getUserDocumentsFolders().presetsFolder.deleteRecursively();
    }

    QBManager& manager()            { return processor->getManager(); }
    QBLibraryManager& library()     { return manager().getLibraryManager(); }

    /** Writes a user preset with these tags and lists it; returns its reference. */
    juce::String addUserPreset (const juce::String& name, Tags tags = {})
    {
        librarytest::writePresetFile (library().getUserPresetsFolder().getChildFile (name + ".qvset"), tags[0], tags[1], tags[2]);
        library().scanUserPresets();
        return "U" + name;
    }

    /** Appends a pack holding these references; imported ones ("I" + pack + "/" + name) get a file. */
    juce::int16 addPack (const juce::String& name, const juce::StringArray& references, Tags tags = {})
    {
        auto pack = std::make_unique<QBLibraryManager::Pack>();
        pack->name = name;

        for (const auto& reference : references)
        {
            pack->presets.insert (reference);

            if (reference.startsWithChar ('I'))
                librarytest::writePresetFile (library().getPresetFile (reference), tags[0], tags[1], tags[2]);
        }

        library().getPacks().push_back (std::move (pack));
        return (juce::int16) (library().getPacks().size() - 1);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor;
};

} // namespace librarypage
