#pragma once

// The arpeggiator page of a real instance at 1014 x 482 (the page of a 1266 x 950 editor), with
// the user's pattern folder empty before and after, and the undo steps it records counted.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBDataFolders.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/performance/QBArpPanel.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBArpsManager.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

class ArpPageTest : public ::testing::Test
{
protected:
    static constexpr int pageWidth = 1014, pageHeight = 482;

    ArpPageTest()
    {
        processor = createProcessor();
        patternsFolder().deleteRecursively();
        arps().refreshPatternList();
        panel = std::make_unique<QBArpPanel> (manager());
        page.show (*panel, { 0, 0, pageWidth, pageHeight });
    }

    ~ArpPageTest() override
    {
        panel.reset();
        patternsFolder().deleteRecursively();
        processor.reset();
    }

    static juce::File patternsFolder()      { return getUserDocumentsFolders().patternsFolder; }
    QBManager& manager()                    { return processor->getManager(); }
    QBArpsManager& arps()                   { return manager().getArpsManager(); }
    QBActionManager& history()              { return manager().getActionManager(); }
    QBArpEngine& arp (int layer)            { return manager().getLayer (layer).getArpEngine(); }
    QBArpEngine& shown()                    { return arp (arps().getCurrentArpEngine()); }
    QBArpSequencer& lane (QBArpSequencerType type)  { return *panel->lanes[(size_t) type]; }

    /** Undo steps recorded since the history's write index was `writeIndex`. */
    int stepsSince (int writeIndex)
    {
        return (history().getWriteIndex() - writeIndex + QBActionManager::numSnapshots) % QBActionManager::numSnapshots;
    }

    /** A component's bounds in the page's coordinates. */
    juce::Rectangle<int> onPage (juce::Component& component)
    {
        return panel->getLocalArea (component.getParentComponent(), component.getBounds());
    }

    /** Runs the page's 20 ms step until the lanes stop moving; returns the ticks it took. */
    int settleLanes()
    {
        int ticks = 0;

        for (; ticks < 10; ++ticks)
        {
            auto moving = false;

            for (auto& l : panel->lanes)
                moving = moving || l->currentHeight != l->targetHeight;

            if (! moving)
                break;

            panel->animationStep();
        }

        return ticks;
    }

    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    std::unique_ptr<QBProcessor> processor;
    QBDefaultLAF lookAndFeel;
    WidgetTest::Page page { lookAndFeel, pageWidth, pageHeight };
    std::unique_ptr<QBArpPanel> panel;
};
