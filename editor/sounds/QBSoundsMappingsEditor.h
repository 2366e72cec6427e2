#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    The key and velocity map of the sound editor's layer. Named "MAPPINGS": the editor's context
    menu leaves it alone, and it takes the keyboard focus when the last popup closes over the
    sound editor. Message thread only.
*/
class QBSoundsMappingsEditor : public juce::Component
{
public:
    explicit QBSoundsMappingsEditor (QBManager& manager);

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundsMappingsEditor)
};
