#include "editor/framework/QBFonts.h"

#include "core/QBSettings.h"

#include <QBResources.h>

namespace
{
juce::Font loadFace (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}
} // namespace

float QBFonts::getScaledHeight (float height)
{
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
    static const auto face = loadFace (QBResources::InterLight_otf, QBResources::InterLight_otfSize);
    return withSize (face, height, extraKerning);
}

juce::Font QBFonts::getRegularFont (float height, float extraKerning)
{
    static const auto face = loadFace (QBResources::InterRegular_otf, QBResources::InterRegular_otfSize);
    return withSize (face, height, extraKerning);
}

juce::Font QBFonts::getMediumFont (float height, float extraKerning)
{
    static const auto face = loadFace (QBResources::InterMedium_otf, QBResources::InterMedium_otfSize);
    return withSize (face, height, extraKerning);
}

juce::Font QBFonts::getSemiBoldFont (float height, float extraKerning)
{
    static const auto face = loadFace (QBResources::InterSemiBold_otf, QBResources::InterSemiBold_otfSize);
    return withSize (face, height, extraKerning);
}
