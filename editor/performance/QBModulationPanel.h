#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    Page 3, the modulation engines: the engine tabs, shape, rate and sequencer of the selected
    engine and the list of the parameters it modulates (the editor refreshes the list's rows when
    the pack colours change). Message thread only.
*/
class QBModulationPanel : public juce::Component
{
public:
    explicit QBModulationPanel (QBManager& manager);
    ~QBModulationPanel() override;

    /** Sets every control from the selected modulation engine. */
    void updateFromEngine();

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    std::unique_ptr<juce::ListBox> modulationList;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBModulationPanel)
};
