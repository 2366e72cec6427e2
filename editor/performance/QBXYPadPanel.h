#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    Page 8, the XY pad (the "VECTOR" tab): blends and animates the four layers from the XY-pad engine.
    Message thread only.
*/
class QBXYPadPanel : public juce::Component
{
public:
    explicit QBXYPadPanel (QBManager& manager);

    /** Feeds every XY-pad engine value into the page. */
    void updateFromEngine();

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBXYPadPanel)
};
