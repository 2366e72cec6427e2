#pragma once

#include "editor/performance/QBModulationList.h"

/**
    The list box model of the target list: one `ModulationsListItem` per target of the current
    engine, made or reused for each row and set from the target's values, with its handlers bound
    to that engine and row. Draws nothing itself. Message thread only.
*/
class QBModulationList::ModulationsListModel : public juce::ListBoxModel
{
public:
    ModulationsListModel (QBModulationList& owner, QBManager& manager);
    ~ModulationsListModel() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

private:
    void installHandlers (ModulationsListItem& item, QBModulationEngine& engine, int row);

    QBModulationList& owner;
    QBManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationsListModel)
};
