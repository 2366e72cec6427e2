/*
 * Makes an icon in two halves: run() does the slow picture and file work on the pool without
 * touching a pack, and bindIcon() is posted to the message thread, where the pack list is searched
 * and changed. Only the identity and the written file travel between them, copied into the call,
 * so it does not depend on the job still existing. Until bindIcon() stores the file's name no pack
 * refers to it, so a failed write or a vanished pack deletes it.
 */
#include "library/QBCreatePackImageJob.h"

#include "core/QBManager.h"
#include "editor/framework/QBPopupController.h"
#include "library/QBLibraryManager.h"
#include "library/QBPackImageCache.h"

const juce::String QBCreatePackImageJob::jobName { "create-pack-icon" };

QBCreatePackImageJob::QBCreatePackImageJob (QBLibraryManager& library, juce::uint64 identity, juce::File file, juce::Image image)
    : QBLibraryJob (jobName, library),
      packIdentity (identity),
      sourceFile (std::move (file)),
      sourceImage (std::move (image))
{
}

juce::String QBCreatePackImageJob::getIconFileName (const juce::File& file)
{
    const auto stem = file.getFileNameWithoutExtension();
    return stem.isEmpty() ? juce::String ("img.png") : stem + ".png";
}

void QBCreatePackImageJob::run()
{
    auto& library = getOwner();
    // A picture that was handed over wins and the source file is not read; the file still gives
    // the icon its name.
    auto picture = sourceImage.isValid() ? sourceImage : juce::ImageFileFormat::loadFrom (sourceFile);

    const auto fail = [&library]
    {
        library.getManager().getPopupController().addPopupMessage (QBPopupType::imageLoadFailed);
    };

    if (! picture.isValid())
        return fail();

    const auto scale = juce::jmin (QBPackImageCache::iconSize / picture.getHeight(), QBPackImageCache::iconSize / picture.getWidth());
    // A long, thin picture can round to 0 on its short side; jmax keeps one pixel.
    const auto width = juce::jmax (1, juce::roundToInt (picture.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt (picture.getHeight() * scale));

    const auto target = QBPackImageCache::createUniqueFile (library.getImageCacheFolder(), getIconFileName (sourceFile));

    if (target == juce::File())
        return fail();

    if (! QBPackImageCache::writePng (target, picture.rescaled (width, height)))
    {
        target.deleteFile();
        return fail();
    }

    library.callOnMessageThread ([identity = packIdentity, target] (QBLibraryManager& libraryNow)
    {
        bindIcon (libraryNow, identity, target);
    });
}

void QBCreatePackImageJob::bindIcon (QBLibraryManager& library, juce::uint64 identity, const juce::File& written)
{
    const auto& packs = library.getPacks();
    const auto found = std::find_if (packs.begin(), packs.end(), [identity] (const auto& p) { return p->identity.get() == identity; });

    // The pack went while the picture was made: nobody will ever name the file.
    if (found == packs.end())
    {
        written.deleteFile();
        return;
    }

    auto& pack = **found;
    // The stored name decides what gets deleted below, so it must be a bare name in this folder,
    // and not the new file's own name, or the fresh icon would go.
    const auto& folder = library.getImageCacheFolder();

    // The old icon goes only now that the new one is on disk.
    if (QBPackImageCache::isBareNameInside (folder, pack.icon.fileName) && pack.icon.fileName != written.getFileName())
        folder.getChildFile (pack.icon.fileName).deleteFile();

    // The record changes first, so that both the listeners and the saved file get the new icon.
    pack.icon = QBPackImageCache::makeIcon (written);
    library.notifyPackImageChanged ((juce::int16) std::distance (packs.begin(), found));
    library.saveContent();
}
