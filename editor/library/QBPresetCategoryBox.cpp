/*
 * Builds one toggle thumbnail per sound category and keeps the toggles and the library's category
 * filter in agreement. The constructor derives the toggles from the filter; a click goes the other
 * way, from the toggle's state to the filter, and then clears the remaining toggles.
 */
#include "editor/library/QBPresetCategoryBox.h"

#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBPresetCategoryThumbnail.h"

QBPresetCategoryBox::QBPresetCategoryBox (QBLibraryManager& libraryManager, qbr::ViewportDragScroller* dragScroller)
    : QBLibraryThumbnailBox (libraryManager, dragScroller)
{
    for (int i = 0; i < QBChoiceLists::numSoundCategories; ++i)
    {
        auto thumbnail = std::make_unique<QBPresetCategoryThumbnail> (scroller, &shadowImage, (juce::uint8) i);
        thumbnail->setToggleState (library.getPresetFilterCategory() == QBChoiceLists::categoryTagOffset + i,
                                   juce::dontSendNotification);
        thumbnail->onClick = [this, i] { categoryClicked (i); };
        addAndMakeVisible (*thumbnail);
        thumbnails.push_back (std::move (thumbnail));
    }
}

void QBPresetCategoryBox::categoryClicked (int index)
{
    const auto isOn = thumbnails[(size_t) index]->getToggleState();
    // Category 3 switched on gives 128 + 3 = 131. Switched off gives 0, which no category can
    // produce.
    const auto filter = (juce::uint8) (isOn ? QBChoiceLists::categoryTagOffset + index : 0);

    if (filter != library.getPresetFilterCategory())
        library.setPresetFilterCategory (filter);

    // Cleared without notification, so a click changes the filter once at most.
    for (int i = 0; i < (int) thumbnails.size(); ++i)
        if (i != index)
            thumbnails[(size_t) i]->setToggleState (false, juce::dontSendNotification);
}

void QBPresetCategoryBox::switchAllOffQuietly()
{
    for (auto& thumbnail : thumbnails)
        thumbnail->setToggleState (false, juce::dontSendNotification);
}
