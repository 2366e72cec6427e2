#include "library/QBLibraryPack.h"

#include "library/QBPackImageCache.h"

#include <atomic>

namespace
{
    const juce::String nameAttribute        { "name" };
    const juce::String authorAttribute      { "author" };
    const juce::String descriptionAttribute { "desc" };
    const juce::String sampleFolderAttribute { "sfolder" };
    const juce::String iconAttribute        { "icon" };
    const juce::String coverAttribute       { "cover" };
    const std::array<juce::String, 4> layerColourAttributes { "c0", "c1", "c2", "c3" };
    const juce::String gradientTopAttribute { "c_gradtop" };
    const juce::String gradientBottomAttribute { "c_gradbtm" };
    const juce::String buttonBackgroundAttribute { "c_btnback" };
    const juce::String panelAlphaAttribute  { "panel_alpha" };

    /** The picture file a stored name binds to, or none when the name leads to no file. Only
        a file directly in the image folder counts: a stored name is a bare name, and one that
        climbs out of the folder or into a sub-folder names no picture. */
    juce::File existingImageFile (const juce::File& imageFolder, const juce::String& fileName)
    {
        const auto file = imageFolder.getChildFile (fileName);
        return file.existsAsFile() && file.getParentDirectory() == imageFolder ? file : juce::File();
    }
}

//==============================================================================
juce::uint64 QBLibraryPackIdentity::next() noexcept
{
    static std::atomic<juce::uint64> counter { 0 };
    return ++counter;
}

//==============================================================================
QBLibraryPack::QBLibraryPack()
    : author (juce::SystemStats::getLogonName())
{
}

juce::String QBLibraryPack::colourToText (juce::uint32 argb)
{
    return juce::String::toHexString ((juce::int64) argb);
}

juce::uint32 QBLibraryPack::colourFromText (const juce::String& text)
{
    juce::uint32 value = 0;

    for (auto c : text)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

        if (digit >= 0)
            value = (value << 4) | (juce::uint32) digit;
    }

    return value;
}

void QBLibraryPack::saveToXml (juce::XmlElement& element) const
{
    element.setAttribute (nameAttribute, name);
    element.setAttribute (authorAttribute, author);
    element.setAttribute (descriptionAttribute, description);
    element.setAttribute (sampleFolderAttribute, sampleFolder);
    element.setAttribute (iconAttribute, icon.fileName);
    element.setAttribute (coverAttribute, cover.fileName);

    for (size_t i = 0; i < layerColours.size(); ++i)
        element.setAttribute (layerColourAttributes[i], colourToText (layerColours[i]));

    element.setAttribute (gradientTopAttribute, colourToText (gradientTop));
    element.setAttribute (gradientBottomAttribute, colourToText (gradientBottom));
    element.setAttribute (buttonBackgroundAttribute, colourToText (buttonBackground));
    element.setAttribute (panelAlphaAttribute, (double) panelAlpha);
}

void QBLibraryPack::loadFromXml (const juce::XmlElement* element, const juce::File& imageFolder)
{
    if (element == nullptr)
        return;

    name = element->getStringAttribute (nameAttribute);
    author = element->getStringAttribute (authorAttribute);
    description = element->getStringAttribute (descriptionAttribute);
    sampleFolder = element->getStringAttribute (sampleFolderAttribute, name);

    if (imageFolder.getFullPathName().isNotEmpty() && imageFolder.exists())
        bindImages (*element, imageFolder);

    for (size_t i = 0; i < layerColours.size(); ++i)
        layerColours[i] = colourFromText (element->getStringAttribute (layerColourAttributes[i]));

    gradientTop = colourFromText (element->getStringAttribute (gradientTopAttribute));
    gradientBottom = colourFromText (element->getStringAttribute (gradientBottomAttribute));
    buttonBackground = colourFromText (element->getStringAttribute (buttonBackgroundAttribute));
    panelAlpha = (float) element->getDoubleAttribute (panelAlphaAttribute, 0.0);
}

void QBLibraryPack::bindImages (const juce::XmlElement& element, const juce::File& imageFolder)
{
    // A name whose file has gone is dropped, so the next save stores an empty name.
    const auto iconName = element.getStringAttribute (iconAttribute);
    const auto coverName = element.getStringAttribute (coverAttribute);
    const auto iconFile = existingImageFile (imageFolder, iconName);
    const auto coverFile = existingImageFile (imageFolder, coverName);

    icon = iconFile == juce::File() ? QBLibraryPackImage() : QBPackImageCache::makeIcon (iconFile);
    cover = coverFile == juce::File() ? QBLibraryPackImage() : QBPackImageCache::makeCover (coverFile);
    blurredCover = coverFile == juce::File() ? QBLibraryPackImage() : QBPackImageCache::makeBlurredCover (coverFile);

    // The stored name stays as written, even where the file system found it by another path.
    if (! icon.isEmpty())
        icon.fileName = iconName;

    if (! cover.isEmpty())
        cover.fileName = blurredCover.fileName = coverName;
}
