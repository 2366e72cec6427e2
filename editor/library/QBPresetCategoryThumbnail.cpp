/*
 * Looks up a sound category's name and picture by index, and draws the name on top of what the
 * base thumbnail paints. The picture comes through a callback that captures only the index, not
 * the thumbnail.
 */
#include "editor/library/QBPresetCategoryThumbnail.h"

#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"

QBPresetCategoryThumbnail::QBPresetCategoryThumbnail (qbr::ViewportDragScroller* scroller, const juce::Image* shadowImage,
                                                      juce::uint8 index)
    : QBLibraryThumbnail (scroller, shadowImage, textHeightPercent), categoryIndex (index)
{
    setName (getCategoryName (index));
    pictureProvider = [index] (int, int) { return getCategoryPicture (index); };
}

juce::String QBPresetCategoryThumbnail::getCategoryName (int index)
{
    return QBUI::soundCategoryNames[index];
}

juce::Image QBPresetCategoryThumbnail::getCategoryPicture (int index)
{
    const auto name = QBUI::soundCategoryImageNames[index];

    if (name.isEmpty())
        return {};

    // Only a bitmap drawable holds an image; a null result or another kind of drawable fails the
    // cast and gives the invalid image.
    if (auto* bitmap = dynamic_cast<juce::DrawableImage*> (QBImages::getDrawable (name)))
        return bitmap->getImage();

    return {};
}

void QBPresetCategoryThumbnail::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    QBLibraryThumbnail::paintButton (g, highlighted, down);
    paintName (g, getCategoryName (categoryIndex));
}
