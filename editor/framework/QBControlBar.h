#pragma once

#include "editor/framework/QBPlaceholderPlate.h"
#include "editor/layers/QBEditorSelector.h"

class QBManager;
class QBLibraryPanel;

/**
    The bar at the top of the layers strip: the preset bar, the dice that loads random groups and
    the page tabs. Message thread only.
*/
class QBControlBar : public juce::Component
{
public:
    QBControlBar (QBManager& manager, QBLibraryPanel& libraryPanel);
    ~QBControlBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager* manager;
    std::unique_ptr<QBEditorSelector> editorSelector;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBControlBar)
};
