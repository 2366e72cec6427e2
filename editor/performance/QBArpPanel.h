#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    Page 6, the arpeggiator and its step sequencer, themed with the four layer colours of the current pack.
    Message thread only.
*/
class QBArpPanel : public juce::Component
{
public:
    explicit QBArpPanel (QBManager& manager);

    /** Re-reads the four layer colours from the library and recolours the page. */
    void updatePackColours();

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpPanel)
};
