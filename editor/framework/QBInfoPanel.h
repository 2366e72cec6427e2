#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

/**
    The info overlay (extra panel 1): the product and version, links to the maker's pages and the credits. The whole panel is a button; the editor's click action closes it.
    Message thread only.
*/
class QBInfoPanel : public juce::Button
{
public:
    QBInfoPanel();
    ~QBInfoPanel() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBInfoPanel)
};
