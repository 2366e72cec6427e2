/*
 * Runs the same checks over a table of four font factories: scaled height and kerning, the
 * typeface behind each font, and the sharing of typefaces between calls. The extra font height is
 * process-wide, so each test fixes it with a scoped guard before it makes a font.
 */
#include "core/QBSettings.h"
#include "editor/framework/QBFonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** Sets the process-wide extra font height for one test and puts the old value back. */
class ScopedExtraFontHeight
{
public:
    // The old value is read here, before the body overwrites it; the destructor depends on that
    // order.
    explicit ScopedExtraFontHeight (int value) : previous (QBSettings::getInstance().extraFontHeight.load())
    {
        QBSettings::getInstance().extraFontHeight = value;
    }

    ~ScopedExtraFontHeight()    { QBSettings::getInstance().extraFontHeight = previous; }

private:
    const int previous;
};

struct Face
{
    const char* style; // as the face itself names its weight
    // Takes the height first and the extra kerning factor second.
    std::function<juce::Font (float, float)> make;
};

const Face faces[] {
    { "Light", QBFonts::getLightFont },
    { "Regular", QBFonts::getRegularFont },
    { "Medium", QBFonts::getMediumFont },
    { "Semi Bold", QBFonts::getSemiBoldFont },
};
} // namespace

TEST (QBFontsTests, HeightsGrowWithTheExtraFontHeightAndKeepTheKerning)
{
    struct Case { int extraFontHeight; float height; float expected; };

    // The setting is a percentage added to the height: 10 at +20 gives 10 * 1.2 = 12. A height of
    // 0 comes out as 0.1 with or without the extra.
    for (const auto& c : { Case { 20, 10.0f, 12.0f }, Case { 10, 10.0f, 11.0f }, Case { 0, 10.0f, 10.0f },
                           Case { 20, 0.0f, 0.1f }, Case { 0, 0.0f, 0.1f } })
    {
        // Lives for one pass of the loop, so the old value is back before the next case sets its
        // own.
        const ScopedExtraFontHeight scale (c.extraFontHeight);

        for (const auto& face : faces)
        {
            const auto font = face.make (c.height, 0.1f);
            EXPECT_FLOAT_EQ (font.getHeight(), c.expected) << face.style << " at +" << c.extraFontHeight << " %";
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f) << face.style;
        }
    }
}

TEST (QBFontsTests, EachFactoryGivesItsOwnInterFaceWithRealGlyphs)
{
    const ScopedExtraFontHeight scale (0);

    for (const auto& face : faces)
    {
        const auto font = face.make (14.0f, 0.0f);
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << face.style;
        EXPECT_EQ (typeface->getName(), "Inter") << face.style;
        EXPECT_EQ (typeface->getStyle(), juce::String (face.style));

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "Brindlex 127", 0.0f, 0.0f);
        // Eight letters, a space and three digits make 12, so the space counts as a glyph too.
        ASSERT_EQ (glyphs.getNumGlyphs(), 12) << face.style;

        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_FALSE (outline.isEmpty()) << face.style;
        EXPECT_GT (outline.getBounds().getWidth(), 40.0f) << face.style;
    }
}

TEST (QBFontsTests, CallsShareOneTypefacePerFace)
{
    const ScopedExtraFontHeight scale (0);

    for (const auto& face : faces)
    {
        const auto a = face.make (12.0f, 0.1f);
        const auto b = face.make (12.0f, 0.1f);
        // Font equality compares settings such as height and kerning; the pointers are what show
        // that the typeface is shared.
        EXPECT_EQ (a.getTypefacePtr(), b.getTypefacePtr()) << face.style;
        EXPECT_TRUE (a == b) << face.style;
    }

    // The loop above would also pass if all the factories returned one and the same typeface, so
    // two different faces are compared here.
    EXPECT_NE (QBFonts::getLightFont (12.0f, 0.0f).getTypefacePtr(), QBFonts::getSemiBoldFont (12.0f, 0.0f).getTypefacePtr());
}
