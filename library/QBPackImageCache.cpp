/*
 * Loads, scales, blurs and names the picture files of packs. A slot's loader first looks in the
 * image cache for a rendering of nearly the wanted width and reads the file only on a miss; the
 * blurred path gets its pixels through the sharp path, so a miss there can fill both cache
 * entries. New files go the other way: createUniqueFile reserves a name by creating an empty file,
 * and the caller fills it, for instance through writePng.
 */
#include "library/QBPackImageCache.h"

#include "editor/framework/QBStackBlur.h"

#include <cstdio>
#include <mutex>

namespace
{
    const juce::String iconSuffix    { "icon" };
    const juce::String coverSuffix   { "cover" };
    const juce::String blurredSuffix { "blurred" };

    // A rendering within this factor of the requested width is served as it is, so small
    // changes of a component's size neither reload nor re-blur.
    constexpr double widthTolerance = 2.0;

    juce::Image findFitting (juce::int64 key, int width)
    {
        auto cached = juce::ImageCache::getFromHashCode (key);

        // A width of 0 or less is a miss even when a rendering is cached, so the caller goes on to
        // read the file.
        if (! cached.isValid() || width <= 0)
            return {};

        // For a wanted width of 200, cached widths from 100 to 400 are served, while 99 and 401
        // are not. The height is not compared, so callers must be ready to draw a picture of
        // another size than they asked for.
        const auto ratio = (double) cached.getWidth() / (double) width;
        return ratio >= 1.0 / widthTolerance && ratio <= widthTolerance ? cached : juce::Image();
    }

    /** Creates the file only when nothing of that name exists, in one step. */
    bool createNew (const juce::File& file)
    {
        // The "x" of C11 makes fopen fail when the file exists, so no other process can slip in
        // between a test and the creation.
        auto* created = std::fopen (file.getFullPathName().toRawUTF8(), "wx");

        if (created == nullptr)
            return false;

        std::fclose (created);
        return true;
    }
}

juce::int64 QBPackImageCache::getCacheKey (const juce::String& fileName, const juce::String& suffix)
{
    juce::uint64 hash = 0;

    // For the text "ab" the steps are 97 and then 97 * 101 + 98 = 9895. The sum is unsigned
    // because overflow is defined there, which it is not for signed numbers.
    for (const auto c : fileName + suffix)
        hash = hash * 101 + (juce::uint64) c;

    return (juce::int64) hash;
}

juce::Image QBPackImageCache::loadCachedImage (const juce::File& file, const juce::String& keySuffix, int width, int height)
{
    const auto key = getCacheKey (file.getFileName(), keySuffix);

    if (auto cached = findFitting (key, width); cached.isValid())
        return cached;

    auto picture = juce::ImageFileFormat::loadFrom (file);

    if (! picture.isValid())
        return {};

    // Unless both sides are positive, the picture keeps the size it has in the file. The scaling
    // does not keep proportions; the caller chooses both sides.
    if (width > 0 && height > 0 && (picture.getWidth() != width || picture.getHeight() != height))
        picture = picture.rescaled (width, height);

    juce::ImageCache::addImageToCache (picture, key);
    return picture;
}

juce::Image QBPackImageCache::loadBlurredImage (const juce::File& file, const juce::String& baseSuffix,
                                                const juce::String& blurredSuffixText, int width, int height)
{
    const auto key = getCacheKey (file.getFileName(), blurredSuffixText);

    if (auto cached = findFitting (key, width); cached.isValid())
        return cached;

    // This may be a cached rendering of another width within the tolerance. The blurred copy then
    // has that size too, and findFitting accepts it for the same request next time.
    const auto base = loadCachedImage (file, baseSuffix, width, height);

    if (! base.isValid())
        return {};

    // The sharp picture is shared through the cache: blur a private copy of its pixels.
    auto blurred = base.createCopy();
    blur (blurred);
    juce::ImageCache::addImageToCache (blurred, key);
    return blurred;
}

void QBPackImageCache::blur (juce::Image& image)
{
    switch (image.getFormat())
    {
        case juce::Image::RGB:            QBStackBlur::applyRGB (image); break;
        case juce::Image::ARGB:           QBStackBlur::applyARGB (image); break;
        case juce::Image::SingleChannel:  QBStackBlur::applySingleChannel (image, QBStackBlur::colourRadius); break;
        case juce::Image::UnknownFormat:
        default:                          break;
    }
}

QBLibraryPackImage QBPackImageCache::makeIcon (const juce::File& file)
{
    // The loader holds its own copy of the file, so the slot can be copied and used after this
    // call.
    return { file.getFileName(), [file] (int w, int h) { return loadCachedImage (file, iconSuffix, w, h); } };
}

QBLibraryPackImage QBPackImageCache::makeCover (const juce::File& file)
{
    return { file.getFileName(), [file] (int w, int h) { return loadCachedImage (file, coverSuffix, w, h); } };
}

QBLibraryPackImage QBPackImageCache::makeBlurredCover (const juce::File& file)
{
    return { file.getFileName(), [file] (int w, int h) { return loadBlurredImage (file, coverSuffix, blurredSuffix, w, h); } };
}

juce::File QBPackImageCache::createUniqueFile (const juce::File& folder, const juce::String& fileName)
{
    static std::mutex naming;
    const std::lock_guard<std::mutex> lock (naming);

    // Both kinds of separator are cut on every platform, since a name may come from another
    // system: "a/b\logo.png" leaves "logo.png".
    const auto bareName = fileName.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

    if (! isBareNameInside (folder, bareName) || ! folder.createDirectory().wasOk())
        return {};

    // A name is only taken by the call that created its file: another process (the standalone
    // program beside a host) may be naming pictures in the same folder.
    for (;;)
    {
        const auto target = folder.getChildFile (bareName).getNonexistentSibling (true);

        if (createNew (target))
            return target;

        // If the name exists now, another process took it first and the loop tries the next free
        // one. If it does not, the folder cannot be written to, and trying again would never end.
        if (! target.exists())
            return {};
    }
}

bool QBPackImageCache::isBareNameInside (const juce::File& folder, const juce::String& fileName)
{
    if (fileName.isEmpty() || fileName == "." || fileName == ".." || fileName.containsAnyOf ("/\\"))
        return false;

    // getChildFile takes an absolute path as it stands, and a bare drive such as "C:" contains no
    // slash. Comparing the parent turns down what the tests above let through.
    return folder.getChildFile (fileName).getParentDirectory() == folder;
}

bool QBPackImageCache::writePng (const juce::File& file, const juce::Image& picture)
{
    juce::FileOutputStream stream (file);

    // A FileOutputStream opens an existing file at its end. Without going back and cutting the old
    // bytes, the PNG would be appended to them.
    if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk())
        return false;

    juce::PNGImageFormat png;
    const auto written = png.writeImageToStream (picture, stream);
    // Buffered bytes are written out first, so that the status below also reports an error in the
    // last of them.
    stream.flush();
    return written && stream.getStatus().wasOk();
}
