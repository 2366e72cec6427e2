/*
 * Checks how the bottom strip of the editor and the two pages above it are divided into four layer
 * columns, and how the strip mixes its gradient with the selected pack's cover. The fixture puts
 * the strip into a plain component of the editor's size, because that size decides how large a
 * cover is requested. Tests that need a cover add a pack to the library, select it, then paint the
 * strip into an image and compare pixels. Changing the pack and painting again is enough to see
 * the new state.
 */
#include "WidgetTestSupport.h"

#include "core/QBProcessor.h"
#include "editor/framework/QBControlsPanel.h"
#include "editor/framework/QBEffectsPanel.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/library/QBLibraryPanel.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// Opaque and far from the gradient's top colour 0xff434153 in red, green and blue, so a blend of
// the two is told from either one.
const juce::Colour coverColour { 0xffd02030 };

class QBLayersPanelTest : public ::testing::Test
{
protected:
    QBLayersPanelTest()
    {
        editor.setSize (1024, 768);
        editor.addAndMakeVisible (strip);
        // Leaves 5 px at the left, right and bottom of the editor: 5 + 1014 = 1019 and 492 + 271 =
        // 763.
        strip.setBounds (5, 492, 1014, 271);
    }

    QBManager& manager()            { return processor->getManager(); }
    QBLibraryManager& library()     { return manager().getLibraryManager(); }

    /** Makes a pack with a plain cover the current pack. */
    QBLibraryManager::Pack& selectPackWithCover (float panelAlpha)
    {
        auto pack = std::make_unique<QBLibraryManager::Pack>();
        pack->name = "Cover Pack";
        pack->panelAlpha = panelAlpha;
        pack->buttonBackground = 0xff10a0f0;
        pack->blurredCover.fileName = "cover.png";
        // Stands in for reading a file: it notes the size asked for and returns a plain picture of
        // that size, so a pixel that shows the cover is known exactly.
        pack->blurredCover.loader = [this] (int width, int height)
        {
            coverSizes.push_back ({ width, height });
            juce::Image image (juce::Image::RGB, width, height, true);
            image.clear (image.getBounds(), coverColour);
            return image;
        };

        auto& packs = library().getPacks();
        packs.push_back (std::move (pack));
        library().setSelectedPackIndex ((juce::int16) (packs.size() - 1));
        // The local pointer is empty after the move, so the reference is taken from the list;
        // tests use it to change the selected pack in place.
        return *packs.back();
    }

    /** The strip's own painting, without its children. */
    juce::Image paintStrip()
    {
        // Calling paint directly leaves out the bar, the layers and the keyboard, which would
        // otherwise cover the sampled pixels.
        return draw (strip.getWidth(), strip.getHeight(), [this] (juce::Graphics& g) { strip.paint (g); });
    }

    // The order matters: the library panel and the strip are built from the processor's manager,
    // and the strip also from the library panel. Destruction runs backwards, so the strip goes
    // before what it was built from and before its parent.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::Component editor;
    QBLibraryPanel libraryPanel { processor->getManager(), nullptr };
    QBLayersPanel strip { processor->getManager(), libraryPanel };
    std::vector<juce::Point<int>> coverSizes;
};

TEST_F (QBLayersPanelTest, TheBarTheLayersAndTheKeyboardAreStacked)
{
    // The three rows fill the height without a gap: 33 for the bar, 163 for the layers (33 + 163 =
    // 196) and 75 for the keyboard (196 + 75 = 271).
    EXPECT_EQ (strip.keyboard->getBounds(), juce::Rectangle<int> (0, 196, 1014, 75));
    EXPECT_EQ (strip.controlBar->getBounds(), juce::Rectangle<int> (0, 0, 1014, 33));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (strip.layerComponents[(size_t) i]->getBounds(), juce::Rectangle<int> (253 * i, 33, 253, 163)) << i;

    EXPECT_EQ (strip.layerComponents[3]->getRight(), 1012) << "2 px left empty at the right";
    EXPECT_TRUE (strip.isOpaque());
    EXPECT_FALSE (strip.keyboard->getWantsKeyboardFocus());
    EXPECT_FALSE (strip.controlBar->getWantsKeyboardFocus());
}

TEST_F (QBLayersPanelTest, WithoutAPackTheDefaultGradientAndDividersShowAndNoPicture)
{
    const auto image = paintStrip();
    EXPECT_FALSE (strip.blurredCover.isValid());
    EXPECT_EQ (image.getPixelAt (100, 0), juce::Colour (0xff434153)) << "the gradient's top";
    EXPECT_EQ (image.getPixelAt (100, 270).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (100, 270).getBrightness(), image.getPixelAt (100, 0).getBrightness());

    // Half-pixel dividers at x 252.5, 505.5 and 758.5, from 19.5 % to 64.2 % of the height.
    const auto background = image.getPixelAt (240, 100);

    // On a height of 271 the dividers run from about y 53 to y 174, so rows 45 and 180 lie just
    // outside and row 100 inside. Each pixel is compared within its own row, since the gradient
    // changes the colour from row to row.
    for (const auto x : { 252, 505, 758 })
    {
        SCOPED_TRACE (x);
        EXPECT_NE (image.getPixelAt (x, 100), background);
        EXPECT_EQ (image.getPixelAt (x, 45), image.getPixelAt (x - 10, 45)) << "nothing above 19.5 %";
        EXPECT_EQ (image.getPixelAt (x, 180), image.getPixelAt (x - 10, 180)) << "nothing below 64.2 %";
    }

    // The fourth layer ends at 1012, so a further divider would show near x 1011.
    EXPECT_EQ (image.getPixelAt (1011, 100), image.getPixelAt (1000, 100)) << "no divider after the last layer";
}

TEST_F (QBLayersPanelTest, ThePanelOpacityBlendsTheGradientOverTheBlurredCover)
{
    auto& pack = selectPackWithCover (0.0f);

    auto image = paintStrip();
    ASSERT_TRUE (strip.blurredCover.isValid());
    ASSERT_FALSE (coverSizes.empty());
    EXPECT_EQ (coverSizes.back(), juce::Point<int> (1024, 768)) << "the cover is asked for at the editor's size";
    EXPECT_EQ (image.getPixelAt (100, 100), coverColour) << "alpha 0: only the cover";

    pack.panelAlpha = 1.0f;
    image = paintStrip();
    EXPECT_EQ (image.getPixelAt (100, 0), juce::Colour (0xff434153)) << "alpha 1: only the gradient";

    pack.panelAlpha = 0.4f;
    // 0.4 x 255 = 102.
    EXPECT_EQ (QBLayersPanel::gradientAlphaFor (&pack), 102);
    image = paintStrip();
    const auto blended = image.getPixelAt (100, 0);
    // For red this gives 208 x 0.6 + 67 x 0.4, about 152; the tolerance of 2 takes up rounding in
    // the renderer.
    const auto expected = coverColour.overlaidWith (juce::Colour (0xff434153).withAlpha ((juce::uint8) 102));
    EXPECT_NEAR (blended.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (blended.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (blended.getBlue(), expected.getBlue(), 2);

    // Values outside 0 to 1 are held at the ends, and no pack at all means a full gradient, as
    // nothing lies beneath it.
    pack.panelAlpha = -2.0f;
    EXPECT_EQ (QBLayersPanel::gradientAlphaFor (&pack), 0);
    pack.panelAlpha = 7.0f;
    EXPECT_EQ (QBLayersPanel::gradientAlphaFor (&pack), 255);
    EXPECT_EQ (QBLayersPanel::gradientAlphaFor (nullptr), 255);

    // The strip's corners are cut round, as the editor's frame is (corner 0.5 % of 1024).
    pack.panelAlpha = 0.0f;
    image = paintStrip();
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255);
}

TEST_F (QBLayersPanelTest, UpdatingTheColoursRecoloursTheWheels)
{
    // At alpha 1 the cover is hidden, so the blue compared below comes from the gradient and the
    // divider, not from the picture.
    selectPackWithCover (1.0f);
    strip.updateColours();
    EXPECT_EQ (strip.keyboard->pitchWheelLAF.trackColour, juce::Colour (0xff10a0f0));
    EXPECT_EQ (strip.keyboard->modulationWheelLAF.trackColour, juce::Colour (0xff10a0f0));

    // The dividers and the bar's line take the same colour.
    const auto image = paintStrip();
    EXPECT_GT (image.getPixelAt (252, 100).getBlue(), image.getPixelAt (240, 100).getBlue());
}

TEST_F (QBLayersPanelTest, ThePagesSetFourLayerColumnsOnThePageColour)
{
    QBControlsPanel controls (manager());
    QBEffectsPanel effects (manager());

    for (auto* page : std::initializer_list<juce::Component*> { &controls, &effects })
    {
        page->setBounds (0, 0, 1015, 482);
        EXPECT_TRUE (page->isOpaque());

        // The layer columns must stay the first four children of a page, in order from left to
        // right; a child added before them would shift the indices.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (page->getChildComponent (i)->getBounds(), juce::Rectangle<int> (253 * i, 0, 253, 482));

        const auto image = draw (1015, 482, [page] (juce::Graphics& g) { page->paint (g); });
        // Four columns of 253 end at 1012, so x 1014 lies in the 3 px left over, where the page's
        // own colour shows.
        EXPECT_EQ (image.getPixelAt (1014, 200), juce::Colour (0xff373645));
    }
}
} // namespace
