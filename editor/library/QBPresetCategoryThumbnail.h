#pragma once

#include "editor/library/QBLibraryThumbnail.h"

/**
    The thumbnail of one sound category (0 to 12): the category's picture from the shared image
    set and its name. The category grid sets and clears the library's category filter with it.
    Message thread only.
*/
class QBPresetCategoryThumbnail : public QBLibraryThumbnail
{
public:
    QBPresetCategoryThumbnail (qbr::ViewportDragScroller* scroller, const juce::Image* shadowImage, juce::uint8 categoryIndex);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::uint8 getCategoryIndex() const noexcept   { return categoryIndex; }

    /** The category's name, or nothing outside the 13. */
    static juce::String getCategoryName (int categoryIndex);

    /** The category's bitmap picture, or an invalid image outside the 13. */
    static juce::Image getCategoryPicture (int categoryIndex);

    static constexpr float textHeightPercent = 7.0f;

private:
    const juce::uint8 categoryIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPresetCategoryThumbnail)
};
