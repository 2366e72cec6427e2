#include "editor/framework/QBImages.h"

#include "core/qbr/SharedInstance.h"

#include <QBResources.h>

#include <stdexcept>

namespace
{
constexpr int suffixLength = 4; // "_svg", "_png"

std::unique_ptr<juce::Drawable> parseSvg (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

std::unique_ptr<juce::Drawable> decodePicture (const char* data, int size)
{
    // A picture that does not decode stays in the set as an empty image, which draws nothing.
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (juce::ImageFileFormat::loadFrom (data, (size_t) size));
    return drawable;
}
} // namespace

QBImages::QBImages()
{
    for (int i = 0; i < QBResources::namedResourceListSize; ++i)
    {
        const juce::String name (QBResources::namedResourceList[i]);
        const auto isSvg = name.endsWithIgnoreCase ("_svg");

        // Fonts, the word list and other embedded data are not pictures.
        if (! isSvg && ! name.endsWithIgnoreCase ("_png"))
            continue;

        int size = 0;
        const auto* data = QBResources::getNamedResource (name.toRawUTF8(), size);
        const auto key = name.dropLastCharacters (suffixLength);
        drawables[key] = isSvg ? parseSvg (data, size) : decodePicture (data, size);
    }
}

std::shared_ptr<QBImages> QBImages::getOrCreate()
{
    return qbr::SharedInstance<QBImages>::getOrCreate ([] { return std::make_shared<QBImages>(); });
}

std::shared_ptr<QBImages> QBImages::lockShared()
{
    return qbr::SharedInstance<QBImages>::lock();
}

juce::Drawable* QBImages::getDrawable (const juce::String& name)
{
    const auto images = lockShared();

    // Only asked while a processor exists; without one there is no picture to give.
    if (images == nullptr)
    {
        jassertfalse;
        return nullptr;
    }

    return images->drawables.at (name).get();
}
