/*
 * Checks the picture set against a fixed list of names, draws its contents, follows the shared
 * set's lifetime and tests the table of embedded resources. Some tests construct a set of their
 * own, while the lookup and lifetime tests get the shared one by creating processors. The lifetime
 * test requires that no shared set exists when it starts, so a set kept alive by an earlier test
 * in the same process would make it fail.
 */
#include "core/QBProcessor.h"
#include "editor/framework/QBImages.h"
#include "support/TestProcessor.h"

#include <QBResources.h>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace
{
// Every picture a component asks for; the set holds exactly these.
const juce::StringArray pictureNames {
    "A_Off", "A_On", "active_off", "active_on", "arp_all_off", "arp_all_on", "arp_down_off", "arp_down_on",
    "arp_down_up_off", "arp_down_up_on", "arp_off", "arp_on", "arp_random_off", "arp_random_on",
    "arp_up_down_off", "arp_up_down_on", "arp_up_off", "arp_up_on", "B_Off", "B_On", "backspace",
    "backspace_down", "BRINDLEX_ICON", "brindlex_icon_grey", "Brindlex_INIT", "C_Off", "C_On",
    "chords_off", "chords_on", "close", "close_down", "close_panel", "color_off", "color_on",
    "create_expansion_off", "create_expansion_on", "dice3_off", "dice3_on", "dice_disable", "dice_off",
    "dice_on", "edit_active", "edit_inactive", "editorTool_off", "editorTool_on", "effects_off",
    "effects_on", "fav_off", "fav_on", "fav_white", "fx_off", "import_expansion_off",
    "import_expansion_on", "infinity_disable", "infinity_off", "infinity_on", "info_email",
    "info_email_hover", "info_forum", "info_forum_hover", "info_manual", "info_manual_hover",
    "info_quillbright_logo", "info_support", "info_support_hover", "info_website", "info_website_hover",
    "info_youtube", "info_youtube_hover", "info_zynaptiq_logo", "info_zynaptiq_logo_gray", "keyboard",
    "layer_icon", "layer_icon_off", "lfo_engine_off", "lfo_engine_on", "magnify", "master_off",
    "master_on", "menu_off", "menu_on", "modulation_off", "modulation_on", "play_active", "play_inactive",
    "pointer_down_off", "pointer_down_on", "pointer_left_disable", "pointer_left_off", "pointer_left_on",
    "pointer_leftright", "pointer_right_disable", "pointer_right_off", "pointer_right_on",
    "pointer_up_off", "pointer_up_on", "pointer_updown", "preset_menu_off", "preview_sound_play",
    "preview_stop", "redo_off", "redo_on", "reset_mod_disable", "reset_mod_off", "reset_mod_on",
    "save_off", "save_on", "saw_inv_off", "saw_inv_on", "saw_off", "saw_on", "seq_off", "seq_on",
    "settings_on", "sine_off", "sine_on", "Sounds_Menu_BASS", "Sounds_Menu_BRASS",
    "Sounds_Menu_DRUMS_PERC", "Sounds_Menu_FX", "Sounds_Menu_GUITAR", "Sounds_Menu_MALLETS",
    "Sounds_Menu_OTHER", "Sounds_Menu_PADS", "Sounds_Menu_PIANO_KEYS", "Sounds_Menu_STRINGS",
    "Sounds_Menu_SYNTHS", "Sounds_Menu_VOCALS", "Sounds_Menu_WINDS", "sounds_off", "sounds_on",
    "square_off", "square_on", "squareCircle", "strum_down_off", "strum_down_on", "strum_random_off",
    "strum_random_on", "strum_up_off", "strum_up_on", "trash_off", "trash_on", "triangle_off",
    "triangle_on", "undo_off", "undo_on", "user_off", "user_on", "vector_off", "vector_on", "warning",
    "xy_circle_off", "xy_circle_on", "xy_eigth_off", "xy_eigth_on", "xy_infinite_off", "xy_infinite_on",
    "xy_random_move_off", "xy_random_move_on", "xy_random_off", "xy_random_on", "xy_square_off",
    "xy_square_on", "xy_tri_invert_off", "xy_tri_invert_on", "xy_tri_off", "xy_tri_on", "Z_Off", "Z_On"
};

// Also decides which checks a picture gets: names found here are tested as raster images, the
// others as vector icons on the 24-unit grid. A new PNG therefore needs an entry here as well as
// in the name list, and the PNG count in the last test has to follow. Each rectangle is given as
// width and height only, so it starts at (0, 0) like an image's bounds.
const std::map<juce::String, juce::Rectangle<int>> pngSizes {
    { "Brindlex_INIT", { 2048, 1536 } },
    { "Sounds_Menu_BASS", { 200, 200 } }, { "Sounds_Menu_BRASS", { 200, 200 } },
    { "Sounds_Menu_DRUMS_PERC", { 200, 200 } }, { "Sounds_Menu_FX", { 200, 200 } },
    { "Sounds_Menu_GUITAR", { 200, 200 } }, { "Sounds_Menu_MALLETS", { 200, 200 } },
    { "Sounds_Menu_OTHER", { 200, 200 } }, { "Sounds_Menu_PADS", { 200, 200 } },
    { "Sounds_Menu_PIANO_KEYS", { 300, 300 } }, { "Sounds_Menu_STRINGS", { 200, 200 } },
    { "Sounds_Menu_SYNTHS", { 200, 200 } }, { "Sounds_Menu_VOCALS", { 300, 300 } },
    { "Sounds_Menu_WINDS", { 300, 300 } },
};

// Fits the drawable into a square image that starts fully transparent and counts the pixels with
// an alpha above 64, so faint edge smoothing does not count as visible.
int countVisiblePixels (const juce::Drawable& drawable, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    {
        // The inner scope ends the Graphics object before the pixels are read, so the drawing is
        // finished by then.
        juce::Graphics g (image);
        drawable.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    int visible = 0;

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            visible += image.getPixelAt (x, y).getAlpha() > 64 ? 1 : 0;

    return visible;
}

// Multiplies the running value by 31 and adds the next character: "ab" gives 31 * 97 + 98 = 3105.
// The sum is unsigned, so long names wrap around at 32 bits in a defined way. The cast to signed
// char gives the same result whether or not the platform's plain char is signed.
juce::uint32 resourceNameHash (const char* name)
{
    juce::uint32 hash = 0;

    for (; *name != 0; ++name)
        hash = 31 * hash + (juce::uint32) (juce::int32) (signed char) *name;

    return hash;
}
} // namespace

TEST (QBImagesTests, HoldsEveryPictureByNameAndNothingElse)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const QBImages images;

    std::set<juce::String> expected (pictureNames.begin(), pictureNames.end());
    std::set<juce::String> held;

    for (const auto& [name, drawable] : images.getAll())
    {
        held.insert (name);
        EXPECT_NE (drawable, nullptr) << name;
    }

    // The length is taken from the array because the std::set built from it would silently swallow
    // a name listed twice.
    ASSERT_EQ (pictureNames.size(), 169);
    EXPECT_EQ (held, expected);
}

TEST (QBImagesTests, EveryIconDrawsVisiblePixelsAndThePicturesAreOpaqueImagesOfTheirSizes)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const QBImages images;

    for (const auto& [name, drawable] : images.getAll())
    {
        // An ASSERT ends the whole test here, since the pointer is dereferenced further down.
        ASSERT_NE (drawable, nullptr) << name;
        const auto png = pngSizes.find (name);

        if (png == pngSizes.end())
        {
            // An icon must not be a DrawableImage, which would mean it was loaded as a bitmap. It
            // must also cover more than 30 of the 64 * 64 = 4096 pixels, so a drawable that parses
            // but paints nothing fails.
            EXPECT_EQ (dynamic_cast<juce::DrawableImage*> (drawable.get()), nullptr) << name;
            EXPECT_GT (countVisiblePixels (*drawable, 64), 30) << name;
            continue;
        }

        const auto* picture = dynamic_cast<juce::DrawableImage*> (drawable.get());
        ASSERT_NE (picture, nullptr) << name;
        const auto image = picture->getImage();
        EXPECT_EQ (image.getBounds(), png->second) << name;
        // The RGB format stores no alpha, which is what makes the picture opaque throughout.
        EXPECT_EQ (image.getFormat(), juce::Image::RGB) << name;
        EXPECT_FALSE (image.hasAlphaChannel()) << name;
    }
}

TEST (QBImagesTests, IconsDrawOnTheirWholeGridSoThatTheyLineUp)
{
    // Each icon's bounds are its 24-unit grid, whatever its glyph covers: drawn into the same
    // place, every icon gets the same scale and the same line weight.
    const juce::ScopedJuceInitialiser_GUI juce;
    const QBImages images;

    for (const auto& [name, drawable] : images.getAll())
        if (pngSizes.count (name) == 0)
            EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 24.0f, 24.0f)) << name;
}

TEST (QBImagesTests, LookupsGiveTheSharedDrawableAndRejectNamesWithTheirSuffix)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // Has to stay in scope for the whole test: the static lookups read the shared set that it
    // keeps alive, and the raw pointer below belongs to that set.
    const auto processor = createProcessor();

    auto* warning = QBImages::getDrawable ("warning");
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (QBImages::getDrawable ("warning"), warning);
    EXPECT_EQ (QBImages::lockShared()->getAll().at ("warning").get(), warning);
    // Pictures are keyed without the type suffix that the resource names carry. An unknown name
    // throws instead of returning null, so callers cannot use a null check to probe for a picture.
    EXPECT_THROW (QBImages::getDrawable ("warning_svg"), std::out_of_range);
    EXPECT_THROW (QBImages::getDrawable ("no such picture"), std::out_of_range);
}

TEST (QBImagesTests, ProcessorsShareOneSetThatGoesWithTheLastOfThem)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ASSERT_EQ (QBImages::lockShared(), nullptr);

    auto first = createProcessor();
    // Only the raw address is kept, and the temporary shared_ptr is gone at the end of the line.
    // Holding a shared_ptr here would keep the set alive and the expiry check below would fail.
    const auto* shared = QBImages::lockShared().get();
    ASSERT_NE (shared, nullptr);

    auto second = createProcessor();
    EXPECT_EQ (QBImages::lockShared().get(), shared);
    const std::weak_ptr<QBImages> watch = QBImages::lockShared();

    // The set was there before the second processor was made, yet it must survive the first one,
    // because the second now shares ownership.
    first.reset();
    EXPECT_EQ (QBImages::lockShared().get(), shared);

    second.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (QBImages::lockShared(), nullptr);

    // A processor made afterwards builds a fresh set.
    const auto third = createProcessor();
    const auto fresh = QBImages::lockShared();
    // The new address is not compared with the old one, since the allocator may hand out the same
    // memory again.
    ASSERT_NE (fresh, nullptr);
    EXPECT_NE (fresh->getAll().count ("warning"), 0u);
}

TEST (QBResourcesTests, NamesFindTheirDataAndUnknownNamesFindNothing)
{
    // Starts at -1, a value no lookup should leave behind, so the check below proves that the size
    // was written.
    int size = -1;
    const auto* data = QBResources::getNamedResource ("pointer_down_off_svg", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, QBResources::pointer_down_off_svgSize);
    EXPECT_TRUE (juce::String::fromUTF8 (data, size).contains ("<svg"));

    // Includes near misses: a real name without its suffix, and one with a dot where the resource
    // name has an underscore.
    for (const char* unknown : { (const char*) nullptr, "", "pointer_down_off", "warning.svg", "nothing" })
    {
        // Reset on each pass, so the 0 expected below must come from this call and not from the
        // one before.
        size = -1;
        EXPECT_EQ (QBResources::getNamedResource (unknown, size), nullptr) << (unknown != nullptr ? unknown : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (QBResourcesTests, EveryResourceIsFoundByItsNameAndNoTwoNamesShareAHash)
{
    std::set<juce::uint32> hashes;
    std::map<juce::String, int> kinds;

    for (int i = 0; i < QBResources::namedResourceListSize; ++i)
    {
        const auto* name = QBResources::namedResourceList[i];
        int size = 0;
        EXPECT_NE (QBResources::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 0) << name;
        // The insertion reports false when the hash is already in the set, so two names with the
        // same hash fail at the second one.
        EXPECT_TRUE (hashes.insert (resourceNameHash (name)).second) << name;
        // The last four characters give the type: "pointer_down_off_svg" counts under "_svg". A
        // new key starts at 0.
        ++kinds[juce::String (name).getLastCharacters (4)];
    }

    // Ties the resources to the picture list: 14 PNGs leave 155 SVGs to reach the 169 names. A
    // resource of any other type would get a key of its own and not disturb these counts.
    EXPECT_EQ (kinds["_svg"] + kinds["_png"], 169);
    EXPECT_EQ (kinds["_png"], 14);
    EXPECT_EQ (kinds["_otf"], 4);
    EXPECT_EQ (kinds["_txt"], 1);
}
