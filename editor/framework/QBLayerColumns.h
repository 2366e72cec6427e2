#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The four layer columns that the controls page, the effects page and the layers strip share:
    from the left of `area`, each a quarter of the width (whole pixels, truncated) or what is
    left, so a width that is not a multiple of 4 leaves its remainder empty at the right.
*/
namespace QBLayerColumns
{
    template <typename ComponentPointer>
    void layOut (const std::array<ComponentPointer, 4>& views, juce::Rectangle<int> area)
    {
        const auto columnWidth = area.getWidth() * 25 / 100;

        for (const auto& view : views)
            view->setBounds (area.removeFromLeft (juce::jmin (columnWidth, area.getWidth())));
    }
}
