#pragma once

#include "editor/framework/QBCachedDropShadow.h"
#include "editor/library/QBLibraryThumbnail.h"
#include "library/QBLibraryManager.h"

#include <memory>
#include <vector>

/**
    A grid of library thumbnails in rows of two, filling the height its owner gives it. It renders
    one shadow image for the whole grid at every layout (the first thumbnail's size, the shadow of
    its picture) which every idle thumbnail draws, instead of one blur per thumbnail and paint.
    A press between the thumbnails switches them all off, with their click handlers. Listens to
    the library for the grids built on it. Message thread only.
*/
class QBLibraryThumbnailBox : public juce::Component,
                              public QBLibraryManager::Listener
{
public:
    QBLibraryThumbnailBox (QBLibraryManager& library, qbr::ViewportDragScroller* scroller);
    ~QBLibraryThumbnailBox() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** Switches every thumbnail off, running the click handlers of those that were on. */
    void switchAllOff();

    int getNumThumbnails() const noexcept                   { return (int) thumbnails.size(); }
    QBLibraryThumbnail* getThumbnail (int position) const;
    const juce::Image& getShadowImage() const noexcept      { return shadowImage; }
    int getShadowRenderCount() const noexcept               { return shadow.getMaskRenderCount(); }

    static constexpr float itemWidthPercent = 48.0f;
    static constexpr float sideMarginPercent = 1.0f;

protected:
    void renderShadowImage();

    QBLibraryManager& library;
    qbr::ViewportDragScroller* scroller;
    std::vector<std::unique_ptr<QBLibraryThumbnail>> thumbnails;
    juce::Image shadowImage;

private:
    QBCachedDropShadow shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLibraryThumbnailBox)
};
