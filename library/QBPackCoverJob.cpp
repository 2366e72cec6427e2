/*
 * Decodes a cover on the job's thread, stores it in the image cache folder and then posts the
 * binding to the message thread. Decoding comes before any file is made, so a picture that cannot
 * be read leaves nothing behind. The posted function carries the identity and the file by value
 * and does not need the job any more.
 */
#include "library/QBPackCoverJob.h"

#include "core/qbr/FileReplacement.h"
#include "library/QBLibraryManager.h"
#include "library/QBPackImageCache.h"

QBPackCoverJob::QBPackCoverJob (QBLibraryManager& library, juce::uint64 identity, juce::File file, juce::Image image)
    : QBLibraryJob ({}, library),
      cachedPackIdentity (identity),
      sourceFile (std::move (file)),
      sourceImage (std::move (image))
{
}

void QBPackCoverJob::run()
{
    // A valid image from the caller spares decoding the file. The result is also what writeCover
    // falls back on when the copy fails.
    const auto picture = sourceImage.isValid() ? sourceImage : juce::ImageFileFormat::loadFrom (sourceFile);

    if (! picture.isValid())
        return;

    const auto target = writeCover (picture);

    if (target == juce::File())
        return;

    getOwner().callOnMessageThread ([identity = cachedPackIdentity, target] (QBLibraryManager& library)
    {
        auto* cached = library.getCachedPack();

        if (cached == nullptr || cached->identity.get() != identity)
        {
            target.deleteFile();
            return;
        }

        cached->cover = QBPackImageCache::makeCover (target);
        cached->blurredCover = QBPackImageCache::makeBlurredCover (target);
        library.cachedPackUpdated();
    });
}

// Once the name is reserved, the file is either filled and returned or deleted, so no empty file
// stays in the folder.
juce::File QBPackCoverJob::writeCover (const juce::Image& picture) const
{
    const auto hasSource = sourceFile.getFullPathName().isNotEmpty();
    const auto target = QBPackImageCache::createUniqueFile (getOwner().getImageCacheFolder(),
                                                            hasSource ? sourceFile.getFileName() : juce::String ("img.png"));

    if (target == juce::File())
        return {};

    // Copied beside the reserved file and renamed over it: the framework's copy would delete
    // it first and leave its name free for another writer.
    const auto copied = hasSource && qbr::FileReplacement::write (target, [this] (juce::OutputStream& out)
    {
        juce::FileInputStream in (sourceFile);
        // The -1 copies up to the end; a count short of the source's length makes the copy fail
        // and leads on to the PNG.
        return in.openedOk() && out.writeFromInputStream (in, -1) == in.getTotalLength();
    });

    if (copied)
        return target;

    const auto written = QBPackImageCache::writePng (target, picture);

    if (! written)
        target.deleteFile();

    return written ? target : juce::File();
}
