#pragma once

#include "editor/framework/QBImages.h"
#include "editor/framework/QBPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The four layer columns that the controls page, the effects page and the layers strip share:
    from the left of `area`, each a quarter of the width (whole pixels, truncated) or what is
    left, so a width that is not a multiple of 4 leaves its remainder empty at the right. The
    controls and effects columns also share how they are parted and what they show while off.
*/
namespace QBLayerColumns
{
    constexpr int lastColumn = 3;   // the rightmost column draws no separator

    /** The "fx_off" picture, centred within `area`: what a column (or the master page) shows
        where its controls would be while they are off. */
    inline void paintOffPicture (juce::Graphics& g, juce::Rectangle<float> area)
    {
        if (auto* picture = QBImages::getDrawable ("fx_off"))
            picture->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    }

    /** Where a column that is off shows its "off" picture: the column less 19 % of its height
        on every side. */
    inline juce::Rectangle<float> offPictureArea (juce::Rectangle<int> column)
    {
        return column.toFloat().reduced ((float) column.getHeight() * 19.0f / 100.0f);
    }

    /** The dark half-pixel line that parts a column from the next, along its right edge from
        8.14 % to 91.76 % of its height. */
    inline void paintSeparator (juce::Graphics& g, juce::Rectangle<int> column)
    {
        const auto width = (float) column.getWidth(), height = (float) column.getHeight();
        const auto lineWidth = juce::jmin (width, 0.5f);
        g.setColour (QBPalette::themeDarkColour.darker (0.5f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom ((float) column.getX() + width - lineWidth,
                                                                (float) column.getY() + height * 8.14f / 100.0f,
                                                                (float) column.getRight(),
                                                                (float) column.getY() + height * 91.76f / 100.0f));
    }

    template <typename ComponentPointer>
    void layOut (const std::array<ComponentPointer, 4>& views, juce::Rectangle<int> area)
    {
        const auto columnWidth = area.getWidth() * 25 / 100;

        for (const auto& view : views)
            view->setBounds (area.removeFromLeft (juce::jmin (columnWidth, area.getWidth())));
    }
}
