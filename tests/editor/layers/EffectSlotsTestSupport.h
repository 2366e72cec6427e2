#pragma once

// An instrument with layer 2's effects column and a master slot stack on screen, for the tests
// of the slot rows, the stack and the column: the chains, the modulation engines, the mappings
// and the undo history they reach, and hand-made mouse events and drops.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/layers/QBAnimatedStack.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBEffectSelector.h"
#include "editor/layers/QBLayerEffectsComponent.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <map>

class EffectSlotsTest : public ::testing::Test
{
protected:
    static constexpr int pageWidth = 254, pageHeight = 580;

    EffectSlotsTest()
    {
        window.setLookAndFeel (&lookAndFeel);
        page = std::make_unique<QBLayerEffectsComponent> (manager(), (juce::uint8) 1);
        masterStack = std::make_unique<QBAnimatedStack> (manager(), (juce::int8) -1);
        masterStack->wireRowCallbacks();
        window.addAndMakeVisible (*page);
        window.addAndMakeVisible (*masterStack);
        page->setBounds (0, 0, pageWidth, pageHeight);
        masterStack->setBounds (pageWidth, 0, 252, 203);
    }

    ~EffectSlotsTest() override
    {
        masterStack.reset();
        page.reset();
        window.setLookAndFeel (nullptr);
    }

    QBManager& manager()                    { return processor->getManager(); }
    QBActionManager& history()              { return manager().getActionManager(); }
    QBMidiMappingsManager& mappings()       { return manager().getMidiManager().getMappingsManager(); }
    QBModulationEngine& engine (int i)      { return manager().getModulationEngine (i); }
    QBAudioProcessorGraph& chain (int layer) { return layer < 0 ? manager().getMaster().getEffectChain() : manager().getLayer (layer).getEffectChain(); }
    QBAudioProcessorGraph& pageChain()      { return chain (1); }
    QBAnimatedStack& stack()                { return *page->slotStack; }
    QBEffectSelector& row (int slot)        { return *stack().rows[(size_t) slot]; }

    /** Undo steps recorded since the history stood at `writeIndex`. */
    int stepsSince (int writeIndex)
    {
        return (history().getWriteIndex() - writeIndex + QBActionManager::numSnapshots) % QBActionManager::numSnapshots;
    }

    /** Every modulation target of the four engines: name to amount. */
    std::map<juce::String, float> targets()
    {
        std::map<juce::String, float> found;

        for (int e = 0; e < QBManager::numModulationEngines; ++e)
            for (const auto& [name, parameter] : engine (e).getModulationParamsList())
                found[name] = parameter.amount;

        return found;
    }

    /** A controller learned for `name`, as a musician's MIDI learn does it. */
    void learn (const juce::String& name, int controller)
    {
        mappings().learnMidiAssignment (name);
        mappings().processMidiMessage (juce::MidiMessage::controllerEvent (1, controller, 0));
    }

    /** A slot's stored attribute, or "(none)". */
    juce::String stored (QBAudioProcessorGraph& effects, int slot, const char* attribute)
    {
        const auto element = effects.getSlotElement (slot);
        return element != nullptr ? element->getStringAttribute (attribute, "(none)") : juce::String ("(no slot)");
    }

    /** A drop as the framework hands it to a row's name button. */
    static juce::DragAndDropTarget::SourceDetails dragFrom (juce::Component* source, const juce::var& description)
    {
        return { description, source, {} };
    }

    static juce::DragAndDropTarget::SourceDetails dragFrom (QBEffectSelector& source)
    {
        return dragFrom (&source.nameButton, source.getDragDescription());
    }

    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 600, pageHeight };
    std::unique_ptr<QBLayerEffectsComponent> page;
    std::unique_ptr<QBAnimatedStack> masterStack;
};
