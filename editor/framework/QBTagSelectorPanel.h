#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

/**
    The editor-wide overlay in which a preset's tags (genres and a category) are picked, for a preset or for the library's filter. The whole panel is a button; a click beside the chooser closes it.
    Message thread only.
*/
class QBTagSelectorPanel : public juce::Button
{
public:
    QBTagSelectorPanel();
    ~QBTagSelectorPanel() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBTagSelectorPanel)
};
