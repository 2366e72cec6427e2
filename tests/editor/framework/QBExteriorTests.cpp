/*
 * Renders the exterior into an image and probes single pixels to see where it is opaque, where it
 * is cut out and how a dragged file lightens it. Each test builds a Frame, which owns the
 * processor and the exterior that is given that processor's manager, so a page opened on the
 * manager shows up in the next draw.
 */
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBExterior.h"
#include "editor/framework/QBImages.h"
#include "library/QBLibraryManager.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** An exterior laid out as a 1024 x 768 editor lays it out. */
struct Frame
{
    Frame() : exterior (processor.getManager())
    {
        exterior.setSize (1024, 768);
        // The page area ends at y 487 and the layers area starts at 492. The tests probe (500,
        // 200) in the first, (500, 600) in the second, and (2, 200) in the border beside them.
        exterior.pageArea = { 5, 5, 1014, 482 };
        exterior.layersArea = { 5, 492, 1014, 271 };
    }

    juce::Image draw()      { return WidgetTest::snapshot (exterior); }

    /** What the frame shows far from the cut-outs: the cover when there is one, else the
        background colour. */
    bool showsCover()       { return processor.getManager().getLibraryManager().getPackCoverImage (1024, 768).isValid(); }

    // Declaration order matters: JUCE is initialised before the processor and the exterior and
    // shut down after both, and the exterior is built from the processor's manager.
    const juce::ScopedJuceInitialiser_GUI juce;
    QBProcessor processor;
    QBExterior exterior;
};

const juce::Colour frameColour (0xff25252f);
} // namespace

TEST (QBExteriorTests, TheMainPageCutsOutOnlyTheStripOtherPagesBoth)
{
    Frame f;
    auto& manager = f.processor.getManager();

    auto image = f.draw();
    const auto frame = WidgetTest::pixel (image, 500, 200);
    EXPECT_FALSE (f.exterior.cutsOutPageArea());
    EXPECT_EQ (frame.getAlpha(), 255);
    EXPECT_EQ (WidgetTest::pixel (image, 500, 600).getAlpha(), 0);

    // A pack cover would decide the colours itself, so exact colours are compared only without
    // one.
    if (! f.showsCover())
    {
        EXPECT_EQ (frame, frameColour);
        EXPECT_EQ (WidgetTest::pixel (image, 2, 200), frameColour);       // no page shadow
        EXPECT_LT (WidgetTest::pixel (image, 500, 490).getBrightness(), frameColour.getBrightness());    // the strip's
    }

    for (const auto page : { QBEditorPanel::controls, QBEditorPanel::master, QBEditorPanel::chords })
    {
        manager.setCurrentEditorPanel (page);
        image = f.draw();
        EXPECT_EQ (WidgetTest::pixel (image, 500, 200).getAlpha(), 0) << (int) page;
        EXPECT_EQ (WidgetTest::pixel (image, 500, 600).getAlpha(), 0) << (int) page;
        EXPECT_EQ (WidgetTest::pixel (image, 2, 200).getAlpha(), 255) << (int) page;
        manager.setCurrentEditorPanel (page);   // back to the main page
    }

    manager.setShowLibraryPanel (true);
    EXPECT_TRUE (f.exterior.cutsOutPageArea());
}

TEST (QBExteriorTests, ADraggedPackLightensTheFrameWithWhite)
{
    Frame f;
    const auto plain = f.draw();
    f.exterior.fileDropHighlight = true;
    const auto lit = f.draw();

    // Alpha 76 of 255 is about 30 % white: a red of 37 becomes 37 + 218 * 76 / 255, about 102. The
    // tolerance of 1 absorbs rounding.
    const auto expected = WidgetTest::pixel (plain, 500, 200).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 76));
    const auto pixel = WidgetTest::pixel (lit, 500, 200);
    EXPECT_NEAR (pixel.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 1);
    EXPECT_EQ (WidgetTest::pixel (lit, 500, 600).getAlpha(), 0);      // never inside a cut-out
}

TEST (QBExteriorTests, TakesNoClicks)
{
    Frame f;
    // Both start as true, so a call that left them untouched would fail the test.
    bool self = true, children = true;
    f.exterior.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}
