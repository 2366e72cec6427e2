#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    Page 9, the chords: each layer's chord generator, themed with the four layer colours of the current pack.
    Message thread only.
*/
class QBChordsPanel : public juce::Component
{
public:
    explicit QBChordsPanel (QBManager& manager);

    /** Re-reads the four layer colours from the library and recolours the page. */
    void updatePackColours();

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBChordsPanel)
};
