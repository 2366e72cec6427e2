#pragma once

#include "editor/library/QBLibraryThumbnailBox.h"

/**
    The grid of the 13 sound categories. Switching a category on makes it the library's category
    filter (128 + its index) and switches the others off; switching it off clears the filter.
    Message thread only.
*/
class QBPresetCategoryBox : public QBLibraryThumbnailBox
{
public:
    QBPresetCategoryBox (QBLibraryManager& library, qbr::ViewportDragScroller* scroller);

    /** Switches every category off without telling anyone (the page shows no filter). */
    void switchAllOffQuietly();

private:
    void categoryClicked (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPresetCategoryBox)
};
