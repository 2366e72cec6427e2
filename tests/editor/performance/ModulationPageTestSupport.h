#pragma once

// An instrument for the modulation page's tests, as a plug-in or as the standalone program:
// its engines, undo history and host parameters, and the page's widgets pressed by hand.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBModulationEngine.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

class ModulationPageTest : public ::testing::Test
{
protected:
    explicit ModulationPageTest (bool standalone = false) : kind (standalone) {}

    QBManager& manager()                            { return processor->getManager(); }
    QBActionManager& history()                      { return manager().getActionManager(); }
    QBModulationEngine& engine (int index = 0)      { return manager().getModulationEngine (index); }

    /** The steps recorded since the history's write index was `writeIndex`. */
    int stepsSince (int writeIndex)
    {
        return (history().getWriteIndex() - writeIndex + QBActionManager::numSnapshots) % QBActionManager::numSnapshots;
    }

    /** The host's value of a parameter, or -1 when the program has no such parameter. */
    float hostValue (const juce::String& name)
    {
        for (auto* parameter : processor->getParameters())
            if (parameter->getName (100) == name)
                return parameter->getValue();

        return -1.0f;
    }

    /** Adds targets to an engine quietly, then tells its listeners once. */
    void addTargets (QBModulationEngine& target, std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            target.addModulationToParamsList (name, {}, false);

        target.notifyModulationParamsChanged();
    }

    /** Delivers what was posted to the message thread (async updates, posted calls). */
    static void dispatchMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** A press and release of a button by the user, at its centre. */
    static void clickButton (juce::Button& button)
    {
        WidgetTest::click (button, WidgetTest::leftButton);
    }

    const QBProgramKind::ScopedOverride kind;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};
