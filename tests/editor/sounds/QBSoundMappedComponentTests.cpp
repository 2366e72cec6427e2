/*
 * Drives the boxes that stand for mapped sounds with simulated mouse input and checks what the
 * gestures do to the sounds, the undo history and the grid. Points are worked out from a box's
 * current bounds or a key's column, handed to click, drag or doubleClick, and the result is read
 * back from the sound. A box covers the columns from its low key up to, but not including, its
 * high key, which is why the expected high keys lie one above the column dropped on. Colours, text
 * direction and lighting are read from snapshots.
 */
#include "../framework/WidgetTestSupport.h"
#include "MappingsTestSupport.h"

namespace
{
using namespace WidgetTest;

class MappedBoxTest : public MappingsTest
{
protected:
    // Turns fractions of a box's size into a point in its parent's coordinates. The bounds are
    // read at the call, so a point kept from before a box moved or resized no longer refers to the
    // same part of it.
    juce::Point<float> inBox (const QBSamplerSound* sound, float fx, float fy)
    {
        const auto bounds = boxOf (sound)->getBounds().toFloat();
        return { bounds.getX() + bounds.getWidth() * fx, bounds.getY() + bounds.getHeight() * fy };
    }

    juce::Point<float> rightEdgeOf (const QBSamplerSound* sound)
    {
        // getRight() is one past the last pixel, so a point exactly there would miss the box; 0.75
        // less lands in its last pixel column.
        const auto bounds = boxOf (sound)->getBounds().toFloat();
        return { bounds.getRight() - 0.75f, bounds.getCentreY() };     // a whole pixel inside
    }

    std::pair<int, int> keys (const QBSamplerSound* s)  { return { s->getKeyRangeLow(), s->getKeyRangeHigh() }; }
    std::pair<int, int> vels (const QBSamplerSound* s)  { return { s->getVelocityRangeLow(), s->getVelocityRangeHigh() }; }
};

TEST_F (MappedBoxTest, ZonesAreTenPercentEdgesWithTheCornersOnTheSides)
{
    auto* sound = addSound (40, 60);
    auto& box = *boxOf (sound);
    box.setSize (200, 100);

    struct Case { float x, y; int zone; };

    // In a 200 x 100 box the side zones are 20 pixels wide and the top and bottom ones 10 high.
    // (5, 5) lies in both a side and the top and must answer 1, so the sides win. x = 200 is
    // already outside, because the width is exclusive.
    for (const auto& c : { Case { 5, 5, 1 }, Case { 5, 95, 1 }, Case { 195, 50, 2 }, Case { 100, 5, 3 }, Case { 100, 95, 4 },
                           Case { 100, 50, 5 }, Case { -1, 50, 0 }, Case { 200, 50, 0 } })
        EXPECT_EQ (box.getZoneAt ({ c.x, c.y }), c.zone) << c.x << "," << c.y;
}

TEST_F (MappedBoxTest, DraggingTheInsideMovesEverySelectedSoundAsOneUndoStep)
{
    auto* a = addSound (44, 46, 0, 40);
    auto* b = addSound (50, 52, 0, 40);
    auto* c = addSound (56, 58, 0, 40);

    click (inBox (a, 0.5f, 0.5f));
    click (inBox (b, 0.5f, 0.5f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (sounds().getNumSelectedSounds(), 2) << "shift adds";
    EXPECT_EQ (sounds().getSelectedSound(), nullptr);

    // Shift held: a drag moves nothing.
    drag (inBox (b, 0.3f, 0.5f), inBox (b, 0.3f, 0.5f) + juce::Point<float> (column (50).width * 4.0f, 0.0f),
          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (keys (b), (std::pair<int, int> (50, 52)));

    // Taken after the clicks and the refused drag, so that the count below covers the moving drag
    // alone.
    const auto start = history().getWriteIndex();
    // Four column widths are four keys: 44..46 becomes 48..50 and 50..52 becomes 54..56. The roots
    // travel along, and b may end up overlapping c, which stays at 56..58.
    drag (inBox (a, 0.3f, 0.5f), inBox (a, 0.3f, 0.5f) + juce::Point<float> (column (50).width * 4.0f, 0.0f));
    EXPECT_EQ (keys (a), (std::pair<int, int> (48, 50)));
    EXPECT_EQ (keys (b), (std::pair<int, int> (54, 56)));
    EXPECT_EQ (keys (c), (std::pair<int, int> (56, 58))) << "not selected";
    EXPECT_EQ (a->getRootNote(), 48);
    EXPECT_EQ (b->getRootNote(), 54);
    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_FALSE (history().isActionPending());

    history().undo();
    // The sounds are fetched by index, so the check does not depend on a and b surviving the undo.
    EXPECT_EQ (keys (sounds().getSound (0)), (std::pair<int, int> (44, 46)));
    EXPECT_EQ (keys (sounds().getSound (1)), (std::pair<int, int> (50, 52)));
}

TEST_F (MappedBoxTest, EdgeDragsChangeKeyAndVelocityRangesWithinTheirLimits)
{
    engine().setKeyboardRangeMin (40);
    engine().setKeyboardRangeMax (127);
    auto* sound = addSound (60, 61, 20, 80);

    // Dropping on column 64 makes that the last column covered, so the high key becomes 65. The
    // same rule would give 128 for column 127, and that drag is refused as a whole rather than
    // clamped.
    drag (rightEdgeOf (sound), column (64).getBounds().getCentre());
    EXPECT_EQ (keys (sound), (std::pair<int, int> (60, 65)));

    drag (rightEdgeOf (sound), column (127).getBounds().getCentre());
    EXPECT_EQ (keys (sound), (std::pair<int, int> (60, 65))) << "key 127 is past the limit";

    // The top edge keeps a span of 9 above the low end: 5 above does nothing.
    const auto top = inBox (sound, 0.5f, 0.02f);
    drag (top, at (62, 25));
    EXPECT_EQ (vels (sound), (std::pair<int, int> (20, 80)));
    // Velocity 30 is 10 above the low end and is accepted. The point from before can be used again
    // because the refused drag left the box where it was.
    drag (top, at (62, 30));
    EXPECT_EQ (vels (sound), (std::pair<int, int> (20, 30)));

    // Read again here, after the top edge has moved. As on the right edge, 0.75 less than
    // getBottom() falls in the last pixel row.
    const auto bottom = boxOf (sound)->getBounds().toFloat();
    drag ({ bottom.getCentreX(), bottom.getBottom() - 0.75f }, at (62, 5));
    EXPECT_EQ (vels (sound), (std::pair<int, int> (5, 30)));
}

TEST_F (MappedBoxTest, ARightEdgeDraggedPastTheGridWidensTheShownRange)
{
    auto* sound = addSound (80, 81);
    ASSERT_EQ (engine().getKeyboardRangeMax(), 86);

    // The range end's column lies just right of the grid.
    const auto beyond = column (86).getBounds().getCentre();
    // Guards the premise: the drop must really be outside the grid, or the widening below would
    // prove nothing.
    ASSERT_GT (beyond.x, mappings().gridArea.getRight());
    drag (rightEdgeOf (sound), beyond);

    EXPECT_EQ (keys (sound), (std::pair<int, int> (80, 87)));
    // Column 86 gives high key 87, and the range end goes one further, to 88, so that the box's
    // last column fits inside the grid.
    EXPECT_EQ (engine().getKeyboardRangeMax(), 88);
    EXPECT_EQ (mappings().keyColumns.back().key, 88) << "the grid follows";
}

TEST_F (MappedBoxTest, ADoubleClickMapsTheSoundOverTheKeyboardKeepingItsRoot)
{
    auto* sound = addSound (60, 62);
    const auto start = history().getWriteIndex();

    doubleClick (inBox (sound, 0.5f, 0.5f));

    EXPECT_EQ (keys (sound), (std::pair<int, int> (0, 127)));
    // Unlike a move, which shifts the root with the keys, mapping over the keyboard leaves it at
    // 60.
    EXPECT_EQ (sound->getRootNote(), 60);
    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_EQ (boxOf (sound)->getX(), juce::roundToInt (mappings().gridArea.getX()));
}

TEST_F (MappedBoxTest, BoxesAreBlueOrGreenTranslucentAndNameTheirSample)
{
    // The default range starts at 39, so it is widened to bring keys 32 and up into the grid.
    engine().setKeyboardRangeMin (30);
    auto* one = addSound (32, 50, 0, 127, 1, "single");
    auto* two = addSound (52, 53, 0, 127, 2, "double");
    // The colours are measured on unselected boxes, so selection cannot influence them.
    sounds().unSelectAllSounds();

    EXPECT_EQ (boxOf (one)->getSampleName(), "single1.wav");
    EXPECT_EQ (boxOf (one)->getBaseColour(), juce::Colour (QBSoundMappedComponent::singleLayerColour));
    EXPECT_EQ (boxOf (two)->getBaseColour(), juce::Colour (QBSoundMappedComponent::severalLayersColour));

    const auto wide = snapshot (*boxOf (one));
    const auto fill = wide.getPixelAt (4, 4);
    const auto blue = juce::Colour (QBSoundMappedComponent::singleLayerColour);
    // 0x66 is 102 of 255, or 40 percent opaque. Pixels are stored multiplied by their alpha, so
    // one stored step is about 2.5 in the colour read back; that rounding is why the channels get
    // a tolerance of 3.
    EXPECT_NEAR (fill.getAlpha(), 0x66, 1);
    EXPECT_NEAR (fill.getRed(), blue.getRed(), 3);
    EXPECT_NEAR (fill.getGreen(), blue.getGreen(), 3);
    EXPECT_NEAR (fill.getBlue(), blue.getBlue(), 3);

    // The name reads along a box taller than wide, across one wider than tall (the root's dot
    // and the arrow, at the bottom, left out).
    auto textBounds = [] (const juce::Image& image)
    {
        const auto abovePointers = image.getClippedImage ({ 0, 0, image.getWidth(), image.getHeight() - 16 });
        // Text pixels are told from the fill by being more opaque than 0x99, where the fill has
        // 0x66, and nearly grey, where the fill is strongly coloured.
        return boundsOf (abovePointers, [] (juce::Colour c) { return c.getAlpha() > 0x99 && c.getSaturation() < 0.35f; });
    };

    const auto across = textBounds (wide);
    EXPECT_GT (across.getWidth(), across.getHeight() * 3);

    ASSERT_GT (boxOf (two)->getHeight(), boxOf (two)->getWidth());
    const auto along = textBounds (snapshot (*boxOf (two)));
    EXPECT_GT (along.getHeight(), along.getWidth() * 3);

    // A note playing it brightens the box.
    boxOf (one)->litLevel = 0.5f;
    // The level is set by hand and a new picture compared with the one taken while the box was
    // unlit, at the same fill pixel.
    EXPECT_GT (snapshot (*boxOf (one)).getPixelAt (4, 4).getBrightness(), wide.getPixelAt (4, 4).getBrightness());
}
} // namespace
