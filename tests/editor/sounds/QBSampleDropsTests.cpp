/*
 * Drives the mapping view's file drag callbacks and its import menu item with real wave files,
 * then reads the resulting sounds back from the sound list. A drop depends on the drag before it:
 * entering and moving find the key and band under the pointer, and a drop without an entering drag
 * loads nothing. The lowest and highest bands stack the files as velocity layers on one key, while
 * the bands between give each file that many keys in a row.
 */
#include "../framework/WidgetTestSupport.h"
#include "MappingsTestSupport.h"

#include "editor/framework/QBFileChooser.h"

namespace
{
// Key ranges are half open and velocity ranges include both ends: { 48, 51, 48, 0, 127 } is keys
// 48 to 50. Neighbours in a spread therefore share a number, 51 ending one and starting the next.
struct Mapped
{
    int low, high, root, vlo, vhi;
    bool operator== (const Mapped& o) const { return low == o.low && high == o.high && root == o.root && vlo == o.vlo && vhi == o.vhi; }
};

std::ostream& operator<< (std::ostream& os, const Mapped& m)
{
    return os << "[" << m.low << "," << m.high << ") root " << m.root << " vel " << m.vlo << "-" << m.vhi;
}

class SampleDrops : public MappingsTest
{
protected:
    /** The y of the middle of drop band `band` (0 lowest, 13 highest). */
    int bandY (int band)
    {
        // Example at a height of 400: the key area is 225 high, its lower edge is 87 - 26 + 225 =
        // 286, and band 3 gives 286 - (675 + 112) / 14 = 230. Multiplying before dividing by 14
        // keeps rounding from adding up band by band. The percentages have to match the view's own
        // layout.
        const auto height = mappings().getHeight();
        const auto keysHeight = (int) (height * 56.4 / 100);
        const auto bottom = (height - keysHeight) / 2 - (int) (height * 6.7 / 100) + keysHeight;
        return bottom - (band * keysHeight + keysHeight / 2) / 14;
    }

    juce::StringArray files (int count, const juce::String& prefix = "f")
    {
        juce::StringArray paths;

        for (int i = 0; i < count; ++i)
            paths.add (wav (prefix + juce::String (i) + ".wav").getFullPathName());

        return paths;
    }

    /** Drags the files over key `key` in band `band` and drops them there. */
    void dropOn (const juce::StringArray& paths, int key, int band)
    {
        const auto x = (int) column (key).getBounds().getCentreX();
        mappings().fileDragEnter (paths, x, bandY (band));
        mappings().fileDragMove (paths, x, bandY (band));
        // Proves that bandY() hit the intended band. A failed ASSERT leaves just this helper, so
        // the files are not dropped but the calling test goes on.
        ASSERT_EQ (mappings().dropSpread, band);
        mappings().filesDropped (paths, x, bandY (band));
    }

    std::vector<Mapped> mapped()
    {
        std::vector<Mapped> result;

        for (auto* s : sounds().getSounds())
            result.push_back ({ s->getKeyRangeLow(), s->getKeyRangeHigh(), s->getRootNote(), s->getVelocityRangeLow(), s->getVelocityRangeHigh() });

        return result;
    }

    juce::String fileOf (int index)
    {
        return sounds().getSound (index)->getSampleLayer (0).getLocation().file.getFileName();
    }
};

TEST_F (SampleDrops, ThePointersHeightPicksKeysPerFileOrVelocityLayers)
{
    const auto start = history().getWriteIndex();

    dropOn (files (4), 48, 3);
    EXPECT_EQ (mapped(), (std::vector<Mapped> { { 48, 51, 48, 0, 127 }, { 51, 54, 51, 0, 127 }, { 54, 57, 54, 0, 127 }, { 57, 60, 57, 0, 127 } }));
    EXPECT_EQ (sounds().getSound (0)->repitchMode.load(), 0) << "a new sound's description";
    EXPECT_EQ (sounds().getSelectedSound(), sounds().getSound (3)) << "the newest is current";
    EXPECT_EQ (stepsSince (start), 0) << "loading records no undo step";
    EXPECT_EQ (manager().getSampleBrowseFolder(), folder);

    sounds().clearSounds();
    dropOn (files (4), 48, 0);
    // Layer i starts at i x 127 / 4 rounded down: 0, 31, 63, 95. Each ends one below the next
    // start and the last runs to 127, so the layers neither overlap nor leave a gap.
    EXPECT_EQ (mapped(), (std::vector<Mapped> { { 48, 49, 48, 0, 30 }, { 48, 49, 48, 31, 62 }, { 48, 49, 48, 63, 94 }, { 48, 49, 48, 95, 127 } }));

    sounds().clearSounds();
    dropOn (files (3), 48, 13);
    EXPECT_EQ (mapped(), (std::vector<Mapped> { { 48, 49, 48, 0, 41 }, { 48, 49, 48, 42, 83 }, { 48, 49, 48, 84, 127 } }));
    EXPECT_EQ (fileOf (0), "f2.wav") << "the last file lowest";
}

TEST_F (SampleDrops, LoadingStopsPastTheTopKeyAndNothingLandsOffTheColumns)
{
    engine().setKeyboardRangeMax (127);
    // Spread 12 from key 120 would run to 132. The first file's range is cut at 127 and the second
    // would start beyond the top, so four of the five files are left out.
    dropOn (files (5), 120, 12);
    EXPECT_EQ (mapped(), (std::vector<Mapped> { { 120, 127, 120, 0, 127 } }));

    sounds().clearSounds();
    const auto paths = files (2);
    // Three pixels left of the first column the drag still enters, but it finds no key, so the
    // drop has nowhere to put the files.
    const auto outside = (int) mappings().keyColumns.front().x - 3;
    mappings().fileDragEnter (paths, outside, bandY (2));
    mappings().fileDragMove (paths, outside, bandY (2));
    EXPECT_EQ (mappings().dropKey, -1);
    mappings().filesDropped (paths, outside, bandY (2));
    EXPECT_EQ (sounds().getNumSounds(), 0);

    // Without an entering drag nothing is dropped; folders in a list are skipped.
    mappings().filesDropped (paths, (int) column (50).x + 2, bandY (2));
    EXPECT_EQ (sounds().getNumSounds(), 0);

    auto withFolder = files (1, "g");
    // With the folder first, two keys counted for it would move the file to 52 instead of 50.
    withFolder.insert (0, folder.getFullPathName());
    dropOn (withFolder, 50, 2);
    EXPECT_EQ (mapped(), (std::vector<Mapped> { { 50, 52, 50, 0, 127 } })) << "the folder takes no keys";
}

TEST_F (SampleDrops, TheDragPreviewShowsTheFilesInTheColumnUnderThePointer)
{
    const auto paths = files (3);
    const auto x = (int) column (60).getBounds().getCentreX();
    const auto preview = juce::Colour (QBSoundsMappingsEditor::dropPreviewColour);

    mappings().fileDragEnter (paths, x, bandY (13));
    mappings().fileDragMove (paths, x, bandY (13));
    auto image = WidgetTest::snapshot (mappings());
    // The box around the pixels of exactly this colour measures the preview, so the preview has to
    // be painted without blending.
    const auto stacked = WidgetTest::boundsOf (image, [preview] (juce::Colour c) { return c == preview; });
    EXPECT_NEAR ((float) stacked.getX(), column (60).x, 1.5f);
    EXPECT_LE (stacked.getWidth(), (int) column (60).width + 1);
    EXPECT_GT (stacked.getHeight(), mappings().mappingArea.getHeight() * 9 / 10);

    mappings().fileDragMove (paths, x, bandY (3));
    image = WidgetTest::snapshot (mappings());
    const auto spread = WidgetTest::boundsOf (image, [preview] (juce::Colour c) { return c == preview; });
    EXPECT_NEAR (spread.getWidth(), 9.0f * column (60).width, 2.0f) << "three files of three keys";

    mappings().fileDragExit (paths);
    image = WidgetTest::snapshot (mappings());
    EXPECT_TRUE (WidgetTest::boundsOf (image, [preview] (juce::Colour c) { return c == preview; }).isEmpty());
    EXPECT_EQ (mappings().dropFileCount, 0);
}

// The extension of the first path counts, whatever its case, and a path without one passes. A
// folder is welcome alone but not with a file after it, so the second path does matter there.
// Tests that call fileDragEnter() directly do not go through this question.
TEST_F (SampleDrops, OnlyTheFirstPathDecidesWhetherADragIsWelcome)
{
    const auto sample = wav ("a.wav").getFullPathName();
    const auto upper = wav ("B.WAV").getFullPathName();
    const auto text = folder.getChildFile ("notes.txt").getFullPathName();
    const auto bare = folder.getChildFile ("noextension").getFullPathName();
    const auto dir = folder.getFullPathName();

    struct Case { juce::StringArray paths; bool wanted; };

    const Case cases[] {
        { { sample }, true },
        { { upper }, true },
        { { bare }, true },
        { { text }, false },
        { { sample, text }, true },
        { { text, sample }, false },
        { { dir }, true },
        { { dir, sample }, false },
        { {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mappings().isInterestedInFileDrag (c.paths), c.wanted) << c.paths.joinIntoString (" ");
}

TEST_F (SampleDrops, ImportAsksForSeveralSamplesInTheBrowseFolderAndLoadsLocalFilesOnly)
{
    // Both outlive the launcher, which captures them by reference. Keeping the callback lets the
    // test inspect the request first and answer later, as an asynchronous chooser would.
    std::vector<QBFileChooser::Request> requests;
    QBFileChooser::ResultsCallback answer;
    const QBFileChooser::ScopedResultsLauncher launcher ([&] (const QBFileChooser::Request& request, QBFileChooser::ResultsCallback callback)
    {
        requests.push_back (request);
        answer = std::move (callback);
    });

    manager().setSampleBrowseFolder (folder);
    click (at (50, 60), WidgetTest::rightButton);
    ASSERT_EQ (menus.size(), 1u);
    // A spread left at 0 would stack the imported files on one key; importing has to set it to 1.
    mappings().dropSpread = 0;
    menus[0].answer (QBSoundsMappingsEditor::importSamplesItem);

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "PLEASE SELECT SOUNDS...");
    EXPECT_EQ (requests[0].initialFileOrDirectory, folder);
    EXPECT_EQ (requests[0].filePatterns, sounds().getSampleFileWildcard());
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::canSelectMultipleItems);

    const auto other = folder.getChildFile ("other");
    other.createDirectory();
    const auto inOther = samplertest::writeConstantWav (other.getChildFile ("x.wav"), 4410, 0.25f);
    // The web address in the middle takes no key, so the third entry follows a.wav directly on 51.
    // The browse folder ends up as the last file's folder.
    answer ({ juce::URL (wav ("a.wav")), juce::URL ("https://example.org/b.wav"), juce::URL (inOther) });

    EXPECT_EQ (mapped(), (std::vector<Mapped> { { 50, 51, 50, 0, 127 }, { 51, 52, 51, 0, 127 } })) << "spread 1, web address skipped";
    EXPECT_EQ (mappings().dropSpread, 1);
    EXPECT_EQ (manager().getSampleBrowseFolder(), other);

    // A cancelled chooser loads nothing and leaves an open undo step alone.
    history().beginAction();
    answer ({});
    EXPECT_TRUE (history().isActionPending());
    EXPECT_EQ (sounds().getNumSounds(), 2);
    history().commitAction();
}
} // namespace
