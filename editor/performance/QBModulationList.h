#pragma once

#include "editor/library/QBScrollBarLAF.h"
#include "engine/performance/QBModulationTargets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QBManager;
class QBModulationEngine;

/**
    The targets of the current modulation engine, one row each: the parameter's name, its range
    position and amount, and buttons that reset, bypass or remove it. Every 41 ms the rows' position
    sliders are given the live modulation of their targets (repainted only when it moved).

    The page rebuilds the rows (`updateContent`) when the current engine's targets or the current
    engine change, and the editor when the pack colours change; the list listens to no engine
    itself. Message thread only; the target list is read as a copy, without the engine's lock.
*/
class QBModulationList : public juce::Component,
                         public juce::Timer
{
public:
    class ModulationsListModel;
    class ModulationsListItem;

    static constexpr int timerIntervalMs = 41;
    static constexpr juce::uint32 backgroundColour = 0xff373645;

    explicit QBModulationList (QBManager& manager);
    ~QBModulationList() override;

    /** Rebuilds the rows from the current engine's targets. */
    void updateContent();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    QBModulationEngine& getEngine() const;

    /** The row component of a row number, when the list box shows that row. */
    ModulationsListItem* getItem (int row) const;

    QBManager& manager;
    QBScrollBarLAF scrollBarLAF;
    std::unique_ptr<ModulationsListModel> model;
    std::unique_ptr<juce::ListBox> listBox;

private:
    using TargetList = QBModulationTargets::List;

    /** Gives a row's position slider the live modulation of its target, or none. */
    static void showModulation (ModulationsListItem& item, const QBModulationEngine& engine, const TargetList& targets);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBModulationList)
};
