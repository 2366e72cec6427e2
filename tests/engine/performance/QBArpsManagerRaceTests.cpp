#include "engine/performance/QBArpsManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

/**
    A host restores states naming the layers' loaded patterns (and the page's engine) on its own
    thread, again and again, while the editor lists the patterns with the loaded one marked and
    opens and closes the save panel. Run under ThreadSanitizer: the loaded names are written on
    the load's thread and read on the message thread.
*/
TEST (ArpsManagerRaceTest, APatternLoadWhileTheEditorListsThePatterns)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& patterns = processor->getManager().getArpsManager();
    ASSERT_FALSE (patterns.getPatterns().empty());

    std::vector<juce::XmlElement> states;

    for (int i = 0; i < 8; ++i)
    {
        juce::XmlElement parent ("State");

        for (int layer = 0; layer < QBArpsManager::numLayers; ++layer)
        {
            patterns.setCurrentArpEnginePanel ((QBArpEnginesPanels) layer);
            patterns.loadPattern (patterns.getPatterns()[(size_t) ((i + layer) % (int) patterns.getPatterns().size())].name);
        }

        patterns.setCurrentArpEnginePanel ((QBArpEnginesPanels) (i % QBArpsManager::numLayers));
        patterns.saveToXml (parent, false);
        states.push_back (*parent.getFirstChildElement());
    }

    std::atomic<bool> loading { true };
    std::atomic<int> loads { 0 };

    std::thread host ([&]
    {
        for (int i = 0; loading.load() || loads.load() < 50; ++i)
        {
            patterns.loadFromXml (&states[(size_t) i % states.size()], false);
            ++loads;
        }
    });

    juce::Random random (juce::Random::getSystemRandom().nextInt64());
    int marked = 0;

    for (int look = 0; look < 500 || loads.load() < 50; ++look)
    {
        // What the pattern list shows: every entry, the loaded one of the current layer marked.
        const auto loaded = patterns.getLoadedPattern (patterns.getCurrentArpEngine());

        for (const auto& entry : patterns.getPatterns())
            marked += entry.name == loaded ? 1 : 0;

        patterns.setShowSaveArpPanel (random.nextBool());
        EXPECT_LE (patterns.getCurrentArpEngine(), QBArpsManager::numLayers - 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    loading.store (false);
    host.join();
    EXPECT_GT (marked, 0);
}

} // namespace
