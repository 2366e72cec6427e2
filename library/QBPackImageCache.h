#pragma once

#include "library/QBLibraryPack.h"

#include <juce_graphics/juce_graphics.h>

/**
    The pictures of packs as the editor draws them: files of the library's image cache folder
    served through the process-wide juce::ImageCache. A picture is kept under a key made from
    its file's bare name and a suffix ("icon", "cover", "blurred"), so one rendering serves every
    request within a factor of two of its width, and a pack's picture slot only needs the loader
    made here. Also the naming of new picture files in that folder.

    Threads: any. The image cache locks itself; the loaders read files on the caller's thread
    (paint routines on a miss, jobs when they write a picture).
*/
class QBPackImageCache
{
public:
    static constexpr double iconSize = 200.0;   // the larger side of a new icon, in pixels

    /** The key of a picture: over the bare name followed by the suffix, hash = hash * 101 + c
        for every code point c, wrapping at 64 bits. */
    static juce::int64 getCacheKey (const juce::String& fileName, const juce::String& suffix);

    /** The cached rendering when its width is within a factor of two of `width`; otherwise the
        file read, scaled to exactly width x height and cached. Invalid when it cannot be read. */
    static juce::Image loadCachedImage (const juce::File& file, const juce::String& keySuffix, int width, int height);

    /** As loadCachedImage, but a stack-blurred copy of the sharp picture, which stays as it is. */
    static juce::Image loadBlurredImage (const juce::File& file, const juce::String& baseSuffix,
                                         const juce::String& blurredSuffix, int width, int height);

    /** Blurs a picture in place with the stack blur of radius 20, whatever its pixel format. */
    static void blur (juce::Image& image);

    /** The three slots of a pack bound to a picture file of the image cache folder. */
    static QBLibraryPackImage makeIcon (const juce::File& file);
    static QBLibraryPackImage makeCover (const juce::File& file);
    static QBLibraryPackImage makeBlurredCover (const juce::File& file);

    /** Creates an empty file of that name in the folder, or of the first free name after it
        ("logo(2).png", "logo(3).png"), and returns it; none when it cannot be made. Every file
        written into the image cache is named here (pack imports, icon and cover jobs): a name
        is taken by creating its file, one name at a time in the process and exclusively
        against other processes, so two writers never share a file. Writers then fill the file
        in place or rename over it, never deleting it first. Only a bare name is used: a name
        that carries folders keeps only its last part. */
    static juce::File createUniqueFile (const juce::File& folder, const juce::String& fileName);

    /** Writes the picture as PNG over the file's content; false when it could not be written. */
    static bool writePng (const juce::File& file, const juce::Image& picture);

    /** Whether `fileName` names a file directly inside `folder` (not the folder itself, not a
        path that leads elsewhere). */
    static bool isBareNameInside (const juce::File& folder, const juce::String& fileName);
};
