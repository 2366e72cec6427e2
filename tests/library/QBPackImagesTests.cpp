// Pack pictures: the cache loaders and the icon and cover jobs, driven through the library
// manager as the library browser and the pack editor drive them.

#include "LibraryTestSupport.h"

#include "library/QBCreatePackImageJob.h"
#include "library/QBPackImageCache.h"

namespace
{

using namespace librarytest;

/** A picture whose left half is red and right half blue, so a blur shows at the middle. */
juce::Image twoColourPicture (int width, int height)
{
    juce::Image picture (juce::Image::RGB, width, height, true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::red);
    g.setColour (juce::Colours::blue);
    // The blue part takes the remaining width, so an odd width leaves no uncovered column: 5
    // splits into 2 red and 3 blue.
    g.fillRect (width / 2, 0, width - width / 2, height);
    return picture;
}

// The file's extension chooses the format: jpg and jpeg give JPEG, everything else PNG. Missing
// parent folders are created.
void writePicture (const juce::File& file, int width, int height)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // An output stream continues at the end of an existing file, so an old picture has to go first
    // or the new one would be written behind it.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());

    const auto picture = twoColourPicture (width, height);

    if (file.hasFileExtension ("jpg;jpeg"))
    {
        juce::JPEGImageFormat jpeg;
        ASSERT_TRUE (jpeg.writeImageToStream (picture, stream));
    }
    else
    {
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (picture, stream));
    }
}

// Starts each test with two packs, "Deep House" at index 0 and "Ambient" at index 1, and a
// listener that records what the library announces. Jobs finish on pool threads and post their
// results to the message loop, so a test has to run that loop through one of the wait helpers
// before it checks the outcome.
class QBPackImagesTest : public LibraryTest
{
protected:
    QBPackImagesTest()
    {
        // Keys are bare names, shared by the whole process: earlier tests' pictures must go.
        juce::ImageCache::releaseUnusedImages();
        library->getPacks().push_back (makePack ("Deep House"));
        library->getPacks().push_back (makePack ("Ambient"));
        library->addListener (&recorder);
    }

    ~QBPackImagesTest() override
    {
        // The recorder is a member of this class and is destroyed before the base class, so it
        // must be unregistered while it still exists.
        library->removeListener (&recorder);
    }

    juce::File imageFolder() const      { return library->getImageCacheFolder(); }
    juce::File source (const juce::String& name) const  { return root.folder.getChildFile ("Pictures/" + name); }
    // Looks the pack up anew at each call and does not check the index. A wait that uses it
    // therefore follows packs that move within the list.
    QBLibraryManager::Pack& pack (int index)            { return *library->getPacks()[(size_t) index]; }

    /** Runs the message loop until `done` holds (the jobs post their results to it). */
    template <typename Condition>
    bool waitUntil (Condition&& done)
    {
        // Gives up after 400 turns of 5 ms, about two seconds. The condition is tested before each
        // turn, so one that already holds costs no waiting.
        for (int i = 0; i < 400 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return done();
    }

    // Returns at once if the pack already shows this name, so a test that sets an icon twice needs
    // a different name for the second wait.
    bool waitForIcon (int packIndex, const juce::String& name)
    {
        return waitUntil ([&] { return pack (packIndex).icon.fileName == name; });
    }

    /** Waits until no job of the pool is left (a failed job changes nothing to wait for). */
    void waitForJobs()
    {
        EXPECT_TRUE (waitUntil ([this] { return pool().getNumJobs() == 0; }));
        // A job can leave the pool while its result is still queued as a message, so the loop runs
        // a little longer to deliver it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    SlotRecorder recorder;
};

TEST_F (QBPackImagesTest, AnIconIsScaledSoItsLargerSideIs200)
{
    // The larger side decides the factor, and small pictures grow as well: 100 by 50 is doubled to
    // 200 by 100, while 1000 by 4000 is scaled by 0.05 to 50 by 200.
    struct Case { int width, height, expectedWidth, expectedHeight; };

    for (const auto c : { Case { 100, 50, 200, 100 }, Case { 1000, 4000, 50, 200 } })
    {
        // The width in the name gives each case its own file, so the second wait cannot be
        // satisfied by the first case's icon.
        const auto file = source ("shape " + juce::String (c.width) + ".png");
        writePicture (file, c.width, c.height);

        library->setPackIconImage (0, file, {});
        ASSERT_TRUE (waitForIcon (0, file.getFileName()));

        // Reads the file from disk directly, past the image cache, so the size checked is the one
        // that was saved.
        const auto written = juce::ImageFileFormat::loadFrom (imageFolder().getChildFile (file.getFileName()));
        EXPECT_EQ (written.getWidth(), c.expectedWidth);
        EXPECT_EQ (written.getHeight(), c.expectedHeight);
        EXPECT_TRUE (juce::PNGImageFormat().canUnderstand (*imageFolder().getChildFile (file.getFileName()).createInputStream()));
    }
}

TEST_F (QBPackImagesTest, AnIconTakesAFreeNameReplacesTheOldFileAfterwardsAndIsSaved)
{
    writePicture (source ("photo.jpeg"), 40, 40);
    writePicture (imageFolder().getChildFile ("photo.png"), 8, 8);     // someone else's picture

    library->setPackIconImage (1, source ("photo.jpeg"), {});
    // The icon is stored as PNG, so photo.jpeg asks for photo.png. That name is taken by the file
    // written above, which leads to photo(2).png.
    ASSERT_TRUE (waitForIcon (1, "photo(2).png"));
    EXPECT_EQ (recorder.take(), (Events { "image 1" }));
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("icon=\"photo(2).png\""); }));

    // A picture without a file is "img.png"; the pack's previous icon file goes.
    library->setPackIconImage (1, {}, twoColourPicture (10, 10));
    ASSERT_TRUE (waitForIcon (1, "img.png"));
    EXPECT_FALSE (imageFolder().getChildFile ("photo(2).png").exists());
    EXPECT_TRUE (imageFolder().getChildFile ("photo.png").exists()) << "a file the pack did not own stays";
    EXPECT_TRUE (imageFolder().getChildFile ("img.png").existsAsFile());
    // The stored picture came from one of 10 by 10, so a width of 200 shows that it was enlarged
    // as well.
    EXPECT_EQ (pack (1).icon.loader (200, 200).getWidth(), 200);
}

TEST_F (QBPackImagesTest, AnUnreadableSourceRaisesPopupTwoAndKeepsTheIcon)
{
    // A working icon is set first, so the failed attempt has a name and a file that it could
    // wrongly destroy.
    writePicture (source ("logo.png"), 20, 20);
    library->setPackIconImage (0, source ("logo.png"), {});
    ASSERT_TRUE (waitForIcon (0, "logo.png"));

    const auto broken = source ("broken.png");
    ASSERT_TRUE (broken.replaceWithText ("not a picture"));
    library->setPackIconImage (0, broken, {});
    // A failed job changes no icon name to wait for, so the test waits for the pool to empty.
    waitForJobs();

    ASSERT_NE (popups().getNewestPopup(), nullptr);
    EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::imageLoadFailed);
    EXPECT_EQ (pack (0).icon.fileName, "logo.png");
    EXPECT_TRUE (imageFolder().getChildFile ("logo.png").existsAsFile());
    EXPECT_FALSE (imageFolder().getChildFile ("broken.png").exists()) << "no empty file is left behind";
}

TEST_F (QBPackImagesTest, RemovingTheIconDeletesItsFileNotifiesAndSaves)
{
    writePicture (source ("logo.png"), 20, 20);
    library->setPackIconImage (0, source ("logo.png"), {});
    ASSERT_TRUE (waitForIcon (0, "logo.png"));
    // Discards the event from setting the icon, so the check below sees the removal's event alone.
    recorder.take();

    // An empty file together with an empty image means removal. The checks follow without waiting,
    // so the field, the file and the notification must all be dealt with before the call returns.
    library->setPackIconImage (0, {}, {});

    EXPECT_TRUE (pack (0).icon.isEmpty());
    EXPECT_FALSE (imageFolder().getChildFile ("logo.png").exists());
    // In JUCE a child file with an empty name is the folder itself, so deleting by an unchecked
    // empty name would hit the whole image cache.
    EXPECT_TRUE (imageFolder().isDirectory()) << "an empty name never designates the folder";
    EXPECT_EQ (recorder.take(), (Events { "image 0" }));
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("icon=\"\"") && ! text.contains ("logo.png"); }));
}

TEST_F (QBPackImagesTest, AnIconJobFindsItsPackByIdentityAfterTheListChanged)
{
    writePicture (source ("a.png"), 20, 20);
    writePicture (source ("b.png"), 20, 20);

    {
        // Both icons are requested before the list changes, and the message loop does not run
        // inside this block. The results can therefore arrive only after the removal, when index 1
        // no longer exists and index 0 is another pack.
        PoolBlocker blocker (*library, pool());
        library->setPackIconImage (1, source ("a.png"), {});   // "Ambient", which moves to 0
        library->setPackIconImage (0, source ("b.png"), {});   // "Deep House", removed meanwhile
        library->removePack (0, false);
    }

    ASSERT_TRUE (waitForIcon (0, "a.png"));
    // The first wait ends as soon as a.png arrives. The job for the removed pack must be over too,
    // or the missing b.png would prove nothing.
    waitForJobs();

    ASSERT_EQ (library->getPacks().size(), 1u);
    EXPECT_EQ (pack (0).name, "Ambient");
    EXPECT_FALSE (imageFolder().getChildFile ("b.png").exists()) << "a picture for a removed pack is not kept";
    // The event carries the index the pack has on delivery, 0, and not the 1 it was requested
    // with.
    EXPECT_EQ (recorder.events.back(), "image 0");
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text)
    {
        return text.contains ("a.png") && ! text.contains ("b.png") && ! text.contains ("Deep House");
    }));
}

TEST_F (QBPackImagesTest, ACoverIsCopiedByteForByteUnderAFreeName)
{
    const auto file = source ("cover art.jpg");
    writePicture (file, 300, 200);

    // Covers go to the working copy of a pack that is being edited, so one has to be created
    // before a cover can be set.
    library->createCachedPack (0);
    library->setCachedPackCoverImage (file, {});
    ASSERT_TRUE (waitUntil ([this] { return library->getCachedPack()->cover.fileName == "cover art.jpg"; }));

    library->setCachedPackCoverImage (file, {});
    // The first copy stays in the folder while the edit is open, so the same source now gets the
    // next free name. The loop below relies on both files still being there.
    ASSERT_TRUE (waitUntil ([this] { return library->getCachedPack()->cover.fileName == "cover art(2).jpg"; }));

    for (const auto* name : { "cover art.jpg", "cover art(2).jpg" })
    {
        juce::MemoryBlock original, copy;
        ASSERT_TRUE (file.loadFileAsData (original));
        ASSERT_TRUE (imageFolder().getChildFile (name).loadFileAsData (copy));
        // Decoding and saving a JPEG again would normally change its bytes, so equality shows a
        // plain file copy. An icon, by contrast, is scaled and stored as PNG.
        EXPECT_EQ (original, copy) << name;
    }

    auto& cached = *library->getCachedPack();
    EXPECT_EQ (cached.blurredCover.fileName, "cover art(2).jpg");
    EXPECT_TRUE (juce::JPEGImageFormat().canUnderstand (*imageFolder().getChildFile ("cover art(2).jpg").createInputStream()));
    // 150 by 100 has the same 3:2 shape as the 300 by 200 source, so the picture fills the full
    // width asked for.
    EXPECT_EQ (cached.cover.loader (150, 100).getWidth(), 150);
    EXPECT_EQ (recorder.events.back(), "cached");
}

TEST_F (QBPackImagesTest, ACoverWithoutAWorkingCopyDoesNothingAndAnEmptyOneClears)
{
    const auto file = source ("c.png");
    writePicture (file, 30, 30);

    // No working copy exists yet, so the cover has nowhere to go and its file must not be left in
    // the image folder.
    library->setCachedPackCoverImage (file, {});
    waitForJobs();
    EXPECT_FALSE (imageFolder().getChildFile ("c.png").exists());

    library->createCachedPack (1);
    library->setCachedPackCoverImage (file, {});
    ASSERT_TRUE (waitUntil ([this] { return library->getCachedPack()->cover.fileName == "c.png"; }));
    recorder.take();

    library->setCachedPackCoverImage ({}, {});
    // Checked without running the message loop: clearing takes effect within the call, whereas
    // setting a cover waits for a job.
    EXPECT_TRUE (library->getCachedPack()->cover.isEmpty());
    EXPECT_TRUE (library->getCachedPack()->blurredCover.isEmpty());
    EXPECT_EQ (recorder.take(), (Events { "cached" }));
    EXPECT_TRUE (imageFolder().getChildFile ("c.png").existsAsFile()) << "the edit's end decides about the file";

    // A cover that arrives after its edit ended is not kept.
    {
        // The edit is released before the message loop runs again, so the copied cover finds no
        // working copy when its result arrives.
        PoolBlocker blocker (*library, pool());
        library->setCachedPackCoverImage (file, {});
        library->releaseCachedPack (false, -1);
    }

    waitForJobs();
    // c.png is still in the folder from the earlier edit, so a late copy would have taken the name
    // c(2).png.
    EXPECT_FALSE (imageFolder().getChildFile ("c(2).png").exists());
}

TEST (QBPackImageCache, TheKeyIsTheHundredAndOneHashOfNameAndSuffix)
{
    juce::uint64 expected = 0;

    // Works the hash out independently, over the name followed directly by the suffix. It begins
    // with l, 108, and then o, 111, giving 108 * 101 + 111 = 11019. Later steps may exceed 64
    // bits, which simply wraps for an unsigned type.
    for (const auto c : juce::String ("logo.pngicon"))
        expected = expected * 101 + (juce::uint64) c;

    EXPECT_EQ (QBPackImageCache::getCacheKey ("logo.png", "icon"), (juce::int64) expected);
    // The suffix keeps the sharp and the blurred rendering of one file apart. With a shared key,
    // one could be served in place of the other.
    EXPECT_NE (QBPackImageCache::getCacheKey ("logo.png", "cover"), QBPackImageCache::getCacheKey ("logo.png", "blurred"));
}

TEST (QBPackImageCache, ARenderingServesWidthsWithinAFactorOfTwoAndTheBlurLeavesTheSharpOne)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ScratchFolder scratch;
    // The image cache belongs to the whole process, so a rendering left by an earlier test could
    // otherwise answer the first request here.
    juce::ImageCache::releaseUnusedImages();

    const auto file = scratch.folder.getChildFile ("wide cover.png");
    writePicture (file, 400, 100);

    const auto sharp = QBPackImageCache::loadCachedImage (file, "cover", 200, 50);
    ASSERT_EQ (sharp.getWidth(), 200);
    // The ratio is the cached width divided by the requested one. 200 / 300 and 200 / 400 stay
    // within a factor of two, so the 200 pixel rendering is returned as it is, and callers may get
    // a picture of another size than they asked for. 200 / 90 is too large and causes a fresh
    // load.
    EXPECT_EQ (QBPackImageCache::loadCachedImage (file, "cover", 300, 75).getWidth(), 200) << "ratio 0.67 is served";
    EXPECT_EQ (QBPackImageCache::loadCachedImage (file, "cover", 400, 100).getWidth(), 200) << "ratio 0.5 is served";
    EXPECT_EQ (QBPackImageCache::loadCachedImage (file, "cover", 90, 22).getWidth(), 90) << "ratio 2.22 reloads";

    // Scaled to 200 pixels, the picture turns from red to blue at column 100. Column 99 is the
    // last red one and so the first place where a blur shows.
    const auto edgeBefore = sharp.getPixelAt (99, 25);
    const auto blurred = QBPackImageCache::loadBlurredImage (file, "cover", "blurred", 200, 50);

    ASSERT_EQ (blurred.getWidth(), 200);
    EXPECT_EQ (sharp.getPixelAt (99, 25), edgeBefore) << "the cached sharp picture is not blurred";
    EXPECT_GT (blurred.getPixelAt (99, 25).getBlue(), 40) << "blue has spread over the edge";
    EXPECT_GT (blurred.getPixelAt (99, 25).getRed(), 40);
    // 200 / 250 is 0.8, so the blurred rendering is reused by the same rule, and the pixel is
    // compared at the same position of the same picture.
    EXPECT_EQ (QBPackImageCache::loadBlurredImage (file, "cover", "blurred", 250, 60).getPixelAt (99, 25), blurred.getPixelAt (99, 25));

    EXPECT_FALSE (QBPackImageCache::loadCachedImage (scratch.folder.getChildFile ("gone.png"), "cover", 20, 20).isValid());
}

TEST (QBPackImageCache, NewFilesTakeOnlyBareNamesInsideTheFolder)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("ImageCache");

    // The folder part of the name is dropped and the rest is used, so the file lands inside the
    // folder. Names that leave nothing usable, ".." and the empty one, give an empty File instead.
    EXPECT_EQ (QBPackImageCache::createUniqueFile (folder, "../escape.png").getParentDirectory(), folder);
    EXPECT_EQ (QBPackImageCache::createUniqueFile (folder, "..").getFullPathName(), juce::String());
    EXPECT_EQ (QBPackImageCache::createUniqueFile (folder, "").getFullPathName(), juce::String());
    EXPECT_EQ (QBPackImageCache::createUniqueFile (folder, "logo(2).png").getFileName(), "logo(2).png");
    // The first call must already have created logo(2).png, or this one would return the same
    // name. An existing number is counted up, giving logo(3).png and not logo(2)(2).png.
    EXPECT_EQ (QBPackImageCache::createUniqueFile (folder, "logo(2).png").getFileName(), "logo(3).png");
    EXPECT_FALSE (QBPackImageCache::isBareNameInside (folder, "sub/x.png"));
    EXPECT_FALSE (QBPackImageCache::isBareNameInside (folder, ""));
    // No x.png was created in this test, so the check judges the name alone and does not ask
    // whether the file exists.
    EXPECT_TRUE (QBPackImageCache::isBareNameInside (folder, "x.png"));
}

} // namespace
