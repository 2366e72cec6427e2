// The sound list's XML form: writer, reader and the engine's "Sounds" child.

#include "engine/sampler/QBSoundsManager.h"

#include "engine/sampler/SoundsManagerTestSupport.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace soundslisttest;

namespace
{

// Returns the names in stored order, so a test can check the sequence in which the writer adds
// attributes and not just their presence.
std::vector<juce::String> attributeNames (const juce::XmlElement& element)
{
    std::vector<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));

    return names;
}

// Adds to the sound list fixture what the XML tests share: files inside the sample library, which
// are stored with relative paths, and short ways to save the list and to load it from text.
class SoundsXmlTest : public SoundsListTest
{
protected:
    juce::File library()    { return manager().getLibraryManager().getSampleLibraryFolder(); }

    /** A WAV file inside the sample-library folder. */
    juce::File libraryWav (const juce::String& relativePath, int numFrames = twoSeconds)
    {
        const auto file = library().getChildFile (relativePath);
        // The relative path may name a folder that does not exist yet, such as Pack, and the file
        // cannot be written without it.
        file.getParentDirectory().createDirectory();
        created.add (file);
        return samplertest::writeConstantWav (file, numFrames, 0.25f);
    }

    // The library folder lies outside the fixture's own handling of its test folder, so the files
    // put there are remembered and deleted one by one.
    ~SoundsXmlTest() override
    {
        for (const auto& file : created)
            file.deleteFile();
    }

    std::unique_ptr<juce::XmlElement> saved()
    {
        auto element = std::make_unique<juce::XmlElement> ("Sounds");
        list().saveToXml (element.get());
        return element;
    }

    /** Loads hand-written XML and counts the completions. */
    int load (const juce::String& xml)
    {
        // Text that is not well-formed gives a null element, which the list ignores, so the count
        // would then be 0.
        const auto element = juce::parseXML (xml);
        auto completions = 0;
        // The lambda refers to a local variable, which is sound only because the list calls the
        // completion before loadFromXml returns.
        list().loadFromXml (element.get(), [&completions] { ++completions; });
        return completions;
    }

    juce::Array<juce::File> created;
};

} // namespace

//==============================================================================
TEST_F (SoundsXmlTest, TheWriterStoresPathsTemposModesAndTheSettingsBlock)
{
    const auto a = libraryWav ("Pack/a.wav");
    const auto b = libraryWav ("Pack/b.wav");
    const auto outside = wav ("outside.wav");

    list().addRoundRobinLayer();
    list().setRoundRobinMode (QBRoundRobinMode::random);
    auto settings = settingsFor ({ a, b });
    // Explicit tempos differ from the 120 that would be detected for a two-second file, so the
    // stored numbers must come from the settings.
    settings.entries[0].tempo = 100;
    settings.entries[1].tempo = 140;
    list().loadSoundFromFile (settings, 1, 0, false, false, false);
    list().loadSoundFromFile (settingsFor ({ outside }), 0, 1, false, false, false);

    const auto xml = saved();

    // The order of the attributes is part of the check, here and for the sounds below.
    EXPECT_EQ (attributeNames (*xml), (std::vector<juce::String> { "rrLayers", "rrMode" }));
    EXPECT_EQ (xml->getStringAttribute ("rrLayers"), "2");
    // The list's rrMode is the number of the mode, 2 for random.
    EXPECT_EQ (xml->getStringAttribute ("rrMode"), "2");
    ASSERT_EQ (xml->getNumChildElements(), 2);

    const auto& first = *xml->getChildElement (0);
    EXPECT_EQ (first.getTagName(), "S");
    // The first layer's file and tempo come before rrMode, the further layers after it, and
    // rrLayer closes the list.
    EXPECT_EQ (attributeNames (first), (std::vector<juce::String> { "f0", "bpm0", "rrMode", "f1", "bpm1", "rrLayer" }));
    EXPECT_EQ (first.getStringAttribute ("f0"), "Pack/a.wav");
    EXPECT_EQ (first.getStringAttribute ("f1"), "Pack/b.wav");
    EXPECT_EQ (first.getStringAttribute ("bpm0"), "100");
    EXPECT_EQ (first.getStringAttribute ("bpm1"), "140");
    // The same attribute name has another meaning on a sound: it holds the sample layer order, the
    // 1 given to the load call, not the list's mode, which is 2.
    EXPECT_EQ (first.getStringAttribute ("rrMode"), "1");
    EXPECT_EQ (first.getStringAttribute ("rrLayer"), "0");
    EXPECT_TRUE (first.getAllSubText().startsWith ("87.")) << first.getAllSubText();

    const auto& second = *xml->getChildElement (1);
    // A file outside the library cannot be stored relative to it, so its full path is written.
    EXPECT_EQ (second.getStringAttribute ("f0"), outside.getFullPathName());
    EXPECT_EQ (second.getStringAttribute ("rrLayer"), "1");

    // A null element is left alone.
    list().saveToXml (nullptr);
}

// The number in the attribute name decides a layer's place. The first sound lists f1 before f0,
// and the second mixes f10, f2, f0 and a bare f, with backslashes in two of the paths.
TEST_F (SoundsXmlTest, SampleLayersLoadInIndexOrderWhateverTheAttributeOrder)
{
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        libraryWav (juce::String ("Pack/") + name);

    const auto completions = load ("<Sounds rrLayers='1' rrMode='0'>"
                                   "<S f1='Pack/b.wav' f0='Pack/a.wav' rrLayer='0'/>"
                                   "<S f10='Pack/d.wav' f2='Pack\\c.wav' f0='Pack\\a.wav' f='Pack/b.wav' bpm10='97'/>"
                                   "<Other f0='Pack/a.wav'/>"
                                   "</Sounds>");

    EXPECT_EQ (completions, 1);
    // The element with the tag Other names an existing file but builds no sound, since only S
    // elements are read.
    ASSERT_EQ (list().getNumSounds(), 2);

    const auto names = [] (const QBSamplerSound& sound)
    {
        juce::StringArray result;

        for (int i = 0; i < sound.getNumLoadedSampleLayers(); ++i)
            result.add (sound.getSampleLayer (i).getPath().getFileName());

        return result.joinIntoString (" ");
    };

    EXPECT_EQ (names (*list().getSound (0)), "a.wav b.wav");

    // "f" alone counts as index 0; equal indexes keep no particular order between them.
    const auto second = names (*list().getSound (1));
    // Indexes are compared as numbers: c.wav from f2 comes before d.wav from f10, where sorting
    // the names as text would swap them. Only the two files sharing index 0 may change places.
    EXPECT_TRUE (second == "a.wav b.wav c.wav d.wav" || second == "b.wav a.wav c.wav d.wav") << second;
    // bpm10 is matched to f10 by number, although that file ends up as layer 3; the gap between 2
    // and 10 does not shift the tempo to another layer.
    EXPECT_EQ (list().getSound (1)->getSampleLayer (3).getTempo(), 97);
    EXPECT_EQ (list().getSound (1)->getSampleLayer (3).getPath(), library().getChildFile ("Pack/d.wav"));
}

// Saves a list with settings away from their defaults and loads it back into the same list, then
// compares sound by sound. Values that were dropped or exchanged on the way show up as
// differences.
TEST_F (SoundsXmlTest, ASaveLoadRoundTripKeepsTheList)
{
    const auto a = libraryWav ("Pack/a.wav");
    const auto b = libraryWav ("Pack/b.wav", 44100);
    const auto outside = wav ("outside.wav");

    list().addRoundRobinLayer();
    list().addRoundRobinLayer();
    list().setRoundRobinMode (QBRoundRobinMode::randomWithoutRepeat);

    auto first = settingsFor ({ a, b });
    first.entries[0].tempo = 90;
    first.start = 0.1f;
    first.end = 0.9f;
    first.loop = 1;
    first.loopStart = 0.2f;
    first.loopEnd = 0.8f;
    first.fadeIn = 0.05f;
    first.fadeOut = 0.1f;
    first.loopCrossfade = 0.25f;
    first.volume = 70;
    first.pan = -0.5f;
    first.tune = 3;
    first.rootNote = 48;
    first.keyRangeLow = 40;
    first.keyRangeHigh = 52;
    first.mappedNote = 40;
    first.velocityRangeLow = 20;
    first.velocityRangeHigh = 100;
    first.repitchMode = 0;
    first.formantMode = 1;
    first.speedFactor = 2.0;
    // Order 2 and round-robin layer 2 are given with the call, so they have to survive in the
    // sound's attributes and not in the settings block.
    list().loadSoundFromFile (first, 2, 2, false, false, false);

    auto second = settingsFor ({ outside });
    second.reverse = 1;
    second.keyRangeLow = 60;
    second.keyRangeHigh = 61;
    second.mappedNote = 60;
    list().loadSoundFromFile (second, 0, 1, false, false, false);
    list().loadSoundFromFile (settingsFor ({ b }), 0, 0, false, false, false);
    // Set on the sound so the comparison can show that the zoom is not carried over.
    list().getSound (0)->zoomLeft = 0.3f;

    std::vector<QBSoundSettings> before;
    std::vector<int> layersBefore, ordersBefore;

    // Everything is copied out before loading, because the load replaces these sounds and their
    // pointers must not be used afterwards.
    for (auto* sound : list().getSounds())
    {
        sound->getSettings (before.emplace_back());
        layersBefore.push_back (sound->getRoundRobinLayer());
        ordersBefore.push_back (sound->getSampleLayerOrder());
    }

    const auto xml = saved();
    list().loadFromXml (xml.get(), {});

    ASSERT_EQ (list().getNumSounds(), 3);
    EXPECT_EQ (list().getRoundRobinLayerCount(), 3);
    EXPECT_EQ (list().getRoundRobinMode(), 1);
    // The two added layers had left index 2 current; loading starts again at 0, while the layer
    // count stays at three.
    EXPECT_EQ (list().getCurrentRoundRobinLayer(), 0);
    EXPECT_EQ (list().getSelectedSound(), list().getSound (2)) << "the last sound is selected";

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto* sound = list().getSound (i);
        QBSoundSettings after;
        sound->getSettings (after);
        auto expected = before[(size_t) i];
        expected.zoomLeft = 0.0f;   // the zoom of a loaded sound starts afresh
        expected.zoomRight = 1.0f;

        // Stops here on a mismatch, because the loop below uses the same index on both lists.
        ASSERT_EQ (after.entries.size(), expected.entries.size());

        for (size_t e = 0; e < after.entries.size(); ++e)
        {
            EXPECT_EQ (after.entries[e].location.file, expected.entries[e].location.file);
            EXPECT_EQ (after.entries[e].tempo, expected.entries[e].tempo);
        }

        // Files and tempos have been compared above. With the entries gone, comparing the two
        // encoded blocks covers the remaining settings in one step.
        after.entries.clear();
        expected.entries.clear();
        EXPECT_EQ (after.toBase64(), expected.toBase64());
        EXPECT_EQ (sound->getRoundRobinLayer(), layersBefore[(size_t) i]);
        EXPECT_EQ (sound->getSampleLayerOrder(), ordersBefore[(size_t) i]);
    }
}

// Loading the same state again must keep using the open file instead of opening a second copy, and
// must not leave the use of the replaced sound behind.
TEST_F (SoundsXmlTest, ReloadingSharesTheFilesAlreadyOpen)
{
    list().loadSoundFromFile (settingsFor ({ libraryWav ("Pack/a.wav") }), 0, 0, false, false, false);
    // Kept only to compare addresses; it is not read through after the reload.
    const auto* openFile = list().getSound (0)->getSampleLayer (0).getHandle().getFile().get();

    const auto xml = saved();
    list().loadFromXml (xml.get(), {});

    ASSERT_EQ (list().getNumSounds(), 1);
    EXPECT_EQ (list().getSound (0)->getSampleLayer (0).getHandle().getFile().get(), openFile);
    // One user, not two: the new sound has its use of the file, and the replaced sound has given
    // its own back.
    EXPECT_EQ (pool().getNumUsers (list().getSound (0)->getSampleLayer (0).getHandle().getFileId()), 1);
}

TEST_F (SoundsXmlTest, StoredCountsAreHeldWithinTheirRanges)
{
    libraryWav ("Pack/a.wav");

    // Text as it might stand in a stored state, with the values the list should arrive at. The
    // layer count is held within 1 to 8, and a sound's layer within 0 to the count minus one.
    struct Case
    {
        const char* rrLayers;
        const char* rrLayer;
        int expectedLayers, expectedLayer;
    };

    // With 12 and 9, for example, the count drops to 8 first and the sound's layer then to 7, so
    // the layer is limited by the corrected count. Text without a leading number counts as 0,
    // which gives one layer and index 0.
    const Case cases[] {
        { "0", "0", 1, 0 },
        { "-3", "2", 1, 0 },
        { "12", "9", 8, 7 },
        { "2", "5", 2, 1 },
        { "3", "-1", 3, 0 },
        { " +2x", "1", 2, 1 },      // read like atoi
        { "many", "one", 1, 0 },
    };

    for (const auto& c : cases)
    {
        load (juce::String ("<Sounds rrLayers='") + c.rrLayers + "'><S f0='Pack/a.wav' rrLayer='" + c.rrLayer + "'/></Sounds>");

        EXPECT_EQ (list().getRoundRobinLayerCount(), c.expectedLayers) << c.rrLayers;
        ASSERT_EQ (list().getNumSounds(), 1);
        EXPECT_EQ (list().getSound (0)->getRoundRobinLayer(), c.expectedLayer) << c.rrLayer;
    }

    // The mode is held within 0 to 2, so 7 becomes 2 and -4 becomes 0. The first pair is spelled
    // out because the type of the list is deduced from it.
    for (auto [stored, expected] : { std::pair { "1", 1 }, { "7", 2 }, { "-4", 0 } })
    {
        load (juce::String ("<Sounds rrMode='") + stored + "'><S f0='Pack/a.wav'/></Sounds>");
        EXPECT_EQ (list().getRoundRobinMode(), expected) << stored;
    }
}

// One of four sounds leads out of the library with a relative path and one names a file that does
// not exist. Both are left out, and the other two still load in their order.
TEST_F (SoundsXmlTest, MissingAndEscapingFilesAreLeftOutAndReported)
{
    libraryWav ("Pack/a.wav");
    const auto outside = wav ("outside.wav");

    load ("<Sounds>"
          "<S f0='Pack/a.wav'/>"
          "<S f0='../outside.wav'/>"
          "<S f0='" + outside.getFullPathName() + "'/>"
          "<S f0='Pack/gone.wav'/>"
          "</Sounds>");

    ASSERT_EQ (list().getNumSounds(), 2);
    EXPECT_EQ (list().getSound (1)->getSampleLayer (0).getPath(), outside) << "an absolute path is used as stored";

    // Both reports join one popup message listing the paths.
    ASSERT_EQ (popupMessages().size(), 1u);
    EXPECT_EQ (popupMessages()[0]->getType(), QBPopupType::samplesMissing);
    // The refused relative path is listed as it was stored, since it resolves to no file; the
    // missing one is listed with its full path in the library.
    EXPECT_EQ (popupMessages()[0]->getContent().listText, "../outside.wav\r\n" + library().getChildFile ("Pack/gone.wav").getFullPathName());
}

// The first sound has a good file but an unreadable tempo and settings block, so it loads with
// defaults. The other two name no file and build nothing, and the load still completes once.
TEST_F (SoundsXmlTest, DamagedElementsLoadWhatTheyCan)
{
    libraryWav ("Pack/a.wav");

    const auto completions = load ("<Sounds rrMode='1'>"
                                    "<S f0='Pack/a.wav' bpm0='fast'>not base64 at all</S>"
                                    "<S rrLayer='0'>87.AAAA</S>"
                                    "<S f0=''/>"
                                    "</Sounds>");

    EXPECT_EQ (completions, 1);
    ASSERT_EQ (list().getNumSounds(), 1);

    auto* sound = list().getSound (0);
    // The text "fast" gives no number, so the tempo is detected from the two-second file as if
    // none had been stored.
    EXPECT_EQ (sound->getSampleLayer (0).getTempo(), 120) << "no tempo: detected";
    EXPECT_EQ (sound->getKeyRangeLow(), 0);
    EXPECT_EQ (sound->getKeyRangeHigh(), 127);
    EXPECT_EQ (sound->volume.load(), 100);
    EXPECT_EQ (list().getRoundRobinMode(), 1);
}

TEST_F (SoundsXmlTest, AnEmptyElementEndsWithOneCompletion)
{
    // Gives the list something to lose, so the empty element is seen to replace the old contents
    // rather than add nothing to them.
    list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);

    EXPECT_EQ (load ("<Sounds rrLayers='3' rrMode='2'/>"), 1);
    EXPECT_EQ (list().getNumSounds(), 0);
    EXPECT_EQ (list().getRoundRobinLayerCount(), 3);
    EXPECT_EQ (list().getRoundRobinMode(), 2);

    // Without a completion the list finishes the batch itself.
    const auto loadsBefore = recorder.allLoaded.size();
    const auto element = juce::parseXML ("<Sounds/>");
    // An empty completion leaves nobody to close the batch, so the list announces its end itself,
    // with the null sound that marks a finished batch.
    list().loadFromXml (element.get(), {});
    EXPECT_EQ (recorder.allLoaded.size(), loadsBefore + 1);
    EXPECT_EQ (recorder.allLoaded.back(), nullptr);

    // A null element changes nothing and never calls back.
    auto called = false;
    // The element without attributes has put the list back to one layer. Adding one makes two, a
    // count that any reset by the null load would change.
    list().addRoundRobinLayer();
    list().loadFromXml (nullptr, [&called] { called = true; });
    EXPECT_FALSE (called);
    EXPECT_EQ (list().getRoundRobinLayerCount(), 2);
}

// In preview mode a sound is built only if its range contains key 60. The upper end is exclusive,
// so 60 to 61 covers just that key, while 61 to 72 starts one key too high.
TEST_F (SoundsXmlTest, PreviewModeLoadsOnlySoundsOverTheMiddleKey)
{
    const auto a = libraryWav ("Pack/a.wav");
    list().previewMode = true;

    auto high = settingsFor ({ a });
    high.keyRangeLow = 61;
    high.keyRangeHigh = 72;
    auto middle = settingsFor ({ a });
    middle.keyRangeLow = 60;
    middle.keyRangeHigh = 61;

    // The ranges are stored inside the settings block, so the block has to be decoded before a
    // sound can be left out.
    const auto xml = "<Sounds>"
                     "<S f0='Pack/a.wav'>" + high.toBase64() + "</S>"
                     "<S f0='Pack/a.wav'>" + middle.toBase64() + "</S>"
                     "</Sounds>";
    load (xml);

    ASSERT_EQ (list().getNumSounds(), 1);
    EXPECT_EQ (list().getSound (0)->getKeyRangeLow(), 60);
}

TEST_F (SoundsXmlTest, TheEngineStoresItsSoundsInTheSoundsChild)
{
    list().loadSoundFromFile (settingsFor ({ libraryWav ("Pack/a.wav") }), 0, 0, false, false, false);

    juce::XmlElement layerElement ("L");
    engine().saveToXml (layerElement);
    ASSERT_NE (layerElement.getChildByName ("Sounds"), nullptr);

    // A different layer of the same manager reads the element, so the sound cannot simply be the
    // one already in the first list.
    auto& other = manager().getLayer (2).getSamplerEngine();
    other.loadFromXml (layerElement, {});

    ASSERT_EQ (other.getSounds().getNumSounds(), 1);
    EXPECT_EQ (other.getSounds().getSound (0)->getSampleLayer (0).getPath(), library().getChildFile ("Pack/a.wav"));
    // Loading marks the group with the same index as the receiving layer, here 2.
    EXPECT_TRUE (manager().getLibraryManager().getGroupManager().isGroupTouched (2));

    // An empty list writes no child.
    list().clearSounds();
    juce::XmlElement emptyLayer ("L");
    engine().saveToXml (emptyLayer);
    EXPECT_EQ (emptyLayer.getChildByName ("Sounds"), nullptr);
}

// Checks how a stored path is split: the part up to the .qvsample name is the archive, and the
// rest is the entry inside it. This test creates no archive, so the result comes from the path
// text.
TEST_F (SoundsXmlTest, ArchivedSamplesAreStoredAndResolvedByArchiveAndEntry)
{
    const auto& groups = manager().getLibraryManager().getGroupManager();
    const auto archive = library().getChildFile ("Pack/samples.qvsample");

    const auto location = groups.resolveSamplePath ("Pack/samples.qvsample/Drums/kick 01.wav");
    EXPECT_TRUE (location.isArchived());
    EXPECT_EQ (location.file, archive);
    EXPECT_EQ (location.entryName, "Drums/kick 01.wav");

    // Backslashes are accepted as separators, and the entry name comes back with forward slashes,
    // equal to the one above.
    const auto backslashed = groups.resolveSamplePath ("Pack\\samples.qvsample\\Drums\\kick 01.wav");
    EXPECT_EQ (backslashed.file, archive);
    EXPECT_EQ (backslashed.entryName, "Drums/kick 01.wav");

    // A path leading out of the library is refused for archives as well and gives an empty file.
    EXPECT_EQ (groups.resolveSamplePath ("../samples.qvsample/kick.wav").file, juce::File());
    EXPECT_EQ (groups.resolveSamplePath ("").file, juce::File());
}

// Once a file has been read for its thumbnail, a new sound over the same file must have a complete
// one right after the update, without waiting for the reading thread again.
TEST_F (SoundsXmlTest, AReloadedSoundTakesItsThumbnailFromTheCache)
{
    list().loadSoundFromFile (settingsFor ({ libraryWav ("Pack/a.wav") }), 0, 0, false, false, false);
    list().handleUpdateNowIfNeeded();

    auto* first = list().getSound (0)->getThumbnail();
    ASSERT_NE (first, nullptr);

    // The cache's own thread reads the file once.
    for (int i = 0; i < 500 && ! first->isFullyLoaded(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    ASSERT_TRUE (first->isFullyLoaded());

    const auto xml = saved();
    // Builds a new sound with its own thumbnail; the earlier pointer is not used after this.
    list().loadFromXml (xml.get(), {});
    list().handleUpdateNowIfNeeded();

    auto* again = list().getSound (0)->getThumbnail();
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isFullyLoaded()) << "complete at once: nothing read again";
    EXPECT_NEAR (again->getTotalLength(), 2.0, 1.0e-3);
}

// Feeds the reader two kinds of damage: each attribute of a sound replaced by each junk value, and
// the settings block cut at every length. A load may drop the sound or fall back to defaults, but
// it must complete exactly once.
TEST_F (SoundsXmlTest, DamagedValuesAndTruncatedBlocksNeverBreakTheLoad)
{
    list().addRoundRobinLayer();
    auto settings = settingsFor ({ libraryWav ("Pack/a.wav"), libraryWav ("Pack/b.wav") });
    settings.loopPositionSync = 1;
    settings.loop = 1;
    list().loadSoundFromFile (settings, 1, 1, false, false, false);
    const auto original = saved();
    // Refers into the saved original, which stays unchanged and alive for the whole test, so names
    // and block text can be read from it while copies are damaged.
    auto& sound = *original->getChildElement (0);

    const juce::StringArray junk { "", "-1", "-2147483648", "99999999999999", "abc", "1e9", "..", "../../..", "\\", "f" };
    auto loads = 0;

    for (int i = 0; i < sound.getNumAttributes(); ++i)
    {
        for (const auto& value : junk)
        {
            // Each round damages a fresh copy, so only one attribute is wrong at a time and a
            // failure names its cause.
            juce::XmlElement damaged (*original);
            damaged.getChildElement (0)->setAttribute (sound.getAttributeName (i), value);
            list().loadFromXml (&damaged, [&loads] { ++loads; });
            // A junk file name may cost the sound, so zero is allowed here. More than one would
            // mean that sounds of the previous load were left behind.
            EXPECT_LE (list().getNumSounds(), 1) << sound.getAttributeName (i) << "=" << value;
            EXPECT_GE (list().getRoundRobinLayerCount(), 1);
        }
    }

    // Every prefix of the settings block.
    const auto block = sound.getAllSubText();

    // Runs from the empty text to the complete block, which makes one load more than the block has
    // characters.
    for (int length = 0; length <= block.length(); ++length)
    {
        juce::XmlElement damaged (*original);
        damaged.getChildElement (0)->deleteAllTextElements();
        damaged.getChildElement (0)->addTextElement (block.substring (0, length));
        list().loadFromXml (&damaged, [&loads] { ++loads; });
        // Cutting the block never costs the sound, because its files stand in the attributes. The
        // check is an ASSERT since the next line reads that sound.
        ASSERT_EQ (list().getNumSounds(), 1) << length;
        EXPECT_LE (list().getSound (0)->getKeyRangeHigh(), 127);
    }

    // Attributes times junk values for the first part, plus the block's length and one for the
    // second. A missing or repeated completion in any round would change the sum.
    EXPECT_EQ (loads, sound.getNumAttributes() * junk.size() + block.length() + 1) << "one completion per load";
}
