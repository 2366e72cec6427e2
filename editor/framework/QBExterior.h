#pragma once

#include "editor/framework/QBCachedDropShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QBManager;

/**
    The frame of the editor: everything outside the page area and the layers strip, with rounded
    cut-outs around both, soft shadows along their edges, the current pack's cover behind it and,
    while a pack file is dragged over the editor, a light highlight. On the main page (library
    hidden) the page area is not cut out: the frame runs under the main page's top bar.

    Buffered to an image, so repaints of the pages under it do not redraw it; the editor repaints
    it after changing its areas or its highlight. It takes no clicks. Message thread only.
*/
class QBExterior : public juce::Component
{
public:
    static constexpr juce::uint32 highlightAlpha = 76;

    explicit QBExterior (QBManager& manager);

    void paint (juce::Graphics& g) override;

    /** Whether the page area is cut out of the frame now. */
    bool cutsOutPageArea() const;

    bool fileDropHighlight = false;
    QBManager* manager;
    juce::Image backgroundImage;
    juce::Colour backgroundColour { 0xff25252f };
    juce::Rectangle<int> pageArea;
    juce::Rectangle<int> layersArea;
    QBCachedDropShadow layersShadow { juce::Colours::black.withAlpha ((juce::uint8) 128), 5, {} };
    QBCachedDropShadow pageShadow { juce::Colours::black.withAlpha ((juce::uint8) 128), 5, {} };

private:
    juce::Path roundedOutline (juce::Rectangle<int> area) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBExterior)
};
