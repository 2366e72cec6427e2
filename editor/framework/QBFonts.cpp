/*
 * Turns a wanted text height and kerning into a ready font: a factory picks its embedded face, and
 * the shared helper copies it and sizes the copy, so the kept face is never changed. The extra
 * height is applied here, so callers pass unscaled heights.
 */
#include "editor/framework/QBFonts.h"

#include "core/QBSettings.h"

#include <QBResources.h>

namespace
{
/** One embedded face, parsed on first use and kept for the process. */
template <const char*& data, int size>
const juce::Font& face()
{
    // Each pair of template arguments has its own static, so the four faces stay apart.
    static const juce::Font font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
    return font;
}
} // namespace

float QBFonts::getScaledHeight (float height)
{
    // With a setting of 10, a height of 20 becomes 20 * 1.1 = 22.
    const auto extraPercent = (float) QBSettings::getInstance().extraFontHeight.load();
    return height * (extraPercent / 100.0f + 1.0f);
}

juce::Font QBFonts::withSize (const juce::Font& face, float height, float extraKerning)
{
    // The framework keeps heights within 0.1 to 10000.
    auto font = face;
    font.setHeight (getScaledHeight (height));
    font.setExtraKerningFactor (extraKerning);
    return font;
}

juce::Font QBFonts::getLightFont (float height, float extraKerning)
{
    return withSize (face<QBResources::InterLight_otf, QBResources::InterLight_otfSize>(), height, extraKerning);
}

juce::Font QBFonts::getRegularFont (float height, float extraKerning)
{
    return withSize (face<QBResources::InterRegular_otf, QBResources::InterRegular_otfSize>(), height, extraKerning);
}

juce::Font QBFonts::getMediumFont (float height, float extraKerning)
{
    return withSize (face<QBResources::InterMedium_otf, QBResources::InterMedium_otfSize>(), height, extraKerning);
}

juce::Font QBFonts::getSemiBoldFont (float height, float extraKerning)
{
    return withSize (face<QBResources::InterSemiBold_otf, QBResources::InterSemiBold_otfSize>(), height, extraKerning);
}
