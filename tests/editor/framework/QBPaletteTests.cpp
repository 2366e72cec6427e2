/*
 * Pins the palette's colours to fixed ARGB values, checks that the theme roles and pack defaults
 * equal the base colours they copy, and confirms that each sound category's image name is found in
 * the loaded image set. A changed colour or a renamed picture therefore shows up here.
 */
#include "editor/framework/QBPalette.h"

#include "core/QBChoiceLists.h"
#include "editor/framework/QBImages.h"

#include <gtest/gtest.h>

TEST (QBPalette, RolesCopyThePaletteAndDefaultsMatchANewPack)
{
    EXPECT_EQ (QBPalette::themeTextColour.getARGB(), 0xff9395aau);
    EXPECT_EQ (QBPalette::themeBackgroundColour, QBPalette::themeDarkColour);
    EXPECT_EQ (QBPalette::themeLineColour, QBPalette::themeDarkColour);
    EXPECT_EQ (QBPalette::themeBoxColour.getARGB(), 0xff25252fu);
    EXPECT_EQ (QBPalette::themeWaveBackgroundColour.getARGB(), 0xff1c1c23u);

    EXPECT_EQ (QBPalette::defaultLayerColours[0].getARGB(), 0xffff6370u);
    EXPECT_EQ (QBPalette::defaultLayerColours[3].getARGB(), 0xff6561fcu);
    EXPECT_EQ (QBPalette::defaultPackPanelColours[0], QBPalette::themeRaisedColour);
    EXPECT_EQ (QBPalette::defaultPackPanelColours[1].getARGB(), 0xff32313eu);
    EXPECT_EQ (QBPalette::defaultPackPanelColours[2], QBPalette::themeDarkColour);
}

TEST (QBPalette, OnlyTheFirstFiveFilterChipsHaveAColour)
{
    // Indices on both sides of the range 0 to 4 are tried: -1, 5 and 40 must give fully
    // transparent black, not a wrapped or clamped chip colour.
    const std::vector<std::pair<int, juce::uint32>> chips {
        { -1, 0x00000000 }, { 0, 0xffa14dff }, { 1, 0xffffb64d }, { 2, 0xff655bfc }, { 3, 0xffff6370 }, { 4, 0xff70cf97 },
        { 5, 0x00000000 }, { 40, 0x00000000 }
    };

    for (const auto& [index, argb] : chips)
        EXPECT_EQ (QBPalette::filterChipColour (index).getARGB(), argb) << index;
}

TEST (QBPalette, EverySoundCategoryHasItsPictureInTheImageSet)
{
    const QBImages images;

    for (const auto& name : QBChoiceLists::soundCategoryImageNames)
        EXPECT_EQ (images.getAll().count (name), 1u) << name;
}
