// A pack removed without its samples ("No") leaves them to the user's presets. Importing the
// same archive again, and cancelling it or meeting a damaged entry, must not cost one of them:
// checked byte for byte and by playing the user's preset in a fresh instance.

#include "library/PackArchiveTestSupport.h"

#include "library/QBPackArchive.h"
#include "support/SampleMapping.h"
#include "support/TestProcessor.h"

#include <map>

namespace
{

using namespace packtest;

constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr int fillerCount = 200;    // enough entries that each stage of an import lasts a while

const juce::String packName { "Kept" };
const juce::String userPresetName { "UPlaysKept" };

/** Every file below the folder, hidden ones too, with its bytes. */
std::map<juce::String, juce::MemoryBlock> filesIn (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files[file.getRelativePathFrom (folder)] = ziptest::readAll (file);

    return files;
}

class KeptSamples : public ::testing::Test
{
protected:
    ~KeptSamples() override
    {
        waitForImports();

        while (! library().getPacks().empty())
            library().removePack (0, true);

        library().getPresetFile (userPresetName).deleteFile();
        keptFolder().deleteRecursively();
    }

    QBManager& manager()            { return processor->getManager(); }
    QBLibraryManager& library()     { return manager().getLibraryManager(); }
    juce::File keptFolder()         { return library().getSampleLibraryFolder().getChildFile ("Imported Samples/" + packName); }

    bool importRunning()            { return manager().getThreadPool().getNamesOfAllJobs (false).contains (QBPackImportJob::jobName); }

    void waitForImports()
    {
        while (importRunning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** A preset of this instance whose first layer plays the file over every key, with the
        file named as the archive names it: by its place in "Sounds". */
    juce::MemoryBlock presetPlaying (const juce::File& sample, int index)
    {
        [&] { ASSERT_NE (mapSampleFile (*processor, 0, sample, 0, 128), nullptr); }();

        juce::XmlElement preset ("Quillbright.Brindlex_Preset");
        manager().saveState (preset, true);
        manager().getLayer (0).getSamplerEngine().getSounds().clearSounds();

        if (auto* sounds = QBPackArchive::findChild (*QBPackArchive::getLayers (preset).at (0), QBPackArchive::soundsTag))
            QBPackArchive::forEachSampleAttribute (*sounds, [index] (juce::XmlElement& sound, const juce::String& attribute)
            {
                sound.setAttribute (attribute, index);
            });

        return QBPackArchive::toFileBytes (preset);
    }

    /** The pack: "Play" plays the kick (sample 0); many small samples and presets follow.
        With `damagedKick` the kick's entry comes last and fails its checksum. */
    juce::File writeArchive (const juce::String& fileName, bool damagedKick)
    {
        juce::String description ("<Quillbright.Brindlex_Pack name='" + packName + "'><Presets><P name='Play'/>");
        std::vector<ziptest::PythonEntry> entries { { "_presets/p0.qvset", presetPlaying (kickSource, 0) } };
        juce::String sounds ("<S>kick.wav</S>");

        for (int i = 1; i <= fillerCount; ++i)
        {
            description << "<P name='Filler" << i << "'/>";
            sounds << "<S>filler" << i << ".wav</S>";
            entries.push_back ({ QBPackArchive::presetEntryName (i), ziptest::bytesOf ("<Quillbright.Brindlex_Preset/>") });
            entries.push_back ({ QBPackArchive::sampleEntryName (i), ziptest::patternBytes (3000, i) });
        }

        description << "</Presets><Groups/><Sounds>" << sounds << "</Sounds></Quillbright.Brindlex_Pack>";
        entries.insert (entries.begin(), { "pack.kvx", ziptest::bytesOf (description.toRawUTF8()) });
        entries.push_back ({ QBPackArchive::sampleEntryName (0), ziptest::readAll (kickSource) });

        const auto archive = scratch / fileName;
        ziptest::writeWithPython (archive, entries);

        if (damagedKick)
            damageLastEntry (archive);

        return archive;
    }

    static void damageLastEntry (const juce::File& archive)
    {
        auto bytes = ziptest::readAll (archive);
        const auto range = [&]
        {
            const qbr::ZipReader reader (archive.createInputStream().release(), true);
            return reader.getStoredEntryRange (reader.getNumEntries() - 1);
        }();

        ASSERT_GT (range.second, 100);
        auto& byte = static_cast<char*> (bytes.getData())[range.first + range.second / 2];
        byte = (char) (byte ^ 0x5a);
        ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    /** Two blocks of a fresh instance that loaded the preset and holds middle C: it opens
        every file anew, so it hears only what is on disk. */
    static juce::AudioBuffer<float> play (const juce::String& preset)
    {
        auto player = createProcessor();
        player->setRateAndBufferSizeDetails (sampleRate, blockSize);
        player->prepareToPlay (sampleRate, blockSize);
        player->getManager().getLibraryManager().loadPreset (preset);

        juce::AudioBuffer<float> heard (2, 2 * blockSize);

        for (int block = 0; block < 2; ++block)
        {
            juce::AudioBuffer<float> output (player->getTotalNumOutputChannels(), blockSize);
            juce::MidiBuffer midi;

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

            player->processBlock (output, midi);

            for (int c = 0; c < 2; ++c)
                heard.copyFrom (c, block * blockSize, output, c, 0, blockSize);
        }

        player->releaseResources();
        return heard;
    }

    static float difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        auto largest = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return largest;
    }

    /** Imports the archive and asks the import to stop once `reached` says so (or it ended). */
    template <typename Reached>
    void importAndCancel (const juce::File& archive, Reached&& reached)
    {
        library().importProgress = 0.0;
        library().importPack (juce::URL (archive));

        while (! reached (library().importProgress.load()) && importRunning())
            juce::Thread::sleep (1);

        library().removeJobs (QBPackImportJob::jobName);
        waitForImports();
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ziptest::ScratchFolder scratch;
    const juce::File kickSource = scratch / "source/kick.wav";
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

TEST_F (KeptSamples, AnImportOfTheSameArchiveThatStopsOrMeetsDamageLeavesEveryKeptSampleAndItsPresetPlays)
{
    writeWav (kickSource, 16, 4000);
    const auto archive = writeArchive ("Kept.qvpack", false);
    const auto damaged = writeArchive ("Damaged.qvpack", true);

    // The pack, a user preset made from its preset, then the pack removed with "No".
    library().importPack (juce::URL (archive));
    waitForImports();
    ASSERT_EQ (library().getPacks().size(), 1u);
    ASSERT_EQ (ziptest::readAll (keptFolder() / "kick.wav"), ziptest::readAll (kickSource));
    // The user's preset plays the pack's kick from the pack's sample folder.
    manager().getLayer (0).getSamplerEngine().getSounds().clearSounds();
    library().getGroupManager().setGroupName ({}, 0, false);
    [&] { ASSERT_NE (mapSampleFile (*processor, 0, keptFolder() / "kick.wav", 0, 128), nullptr); }();
    ASSERT_TRUE (library().savePreset (userPresetName, { 0, 0, 0 }, -1));
    library().removePack (0, false);
    ASSERT_TRUE (library().getPacks().empty());

    const auto kept = filesIn (keptFolder());
    ASSERT_EQ (kept.size(), (size_t) fillerCount + 1);
    const auto heard = play (userPresetName);
    ASSERT_GT (heard.getMagnitude (0, 0, heard.getNumSamples()), 0.1f) << "the user's preset plays the kept kick";

    const std::pair<const char*, std::function<void()>> attempts[] {
        { "stopped as it starts", [&] { importAndCancel (archive, [] (double p) { return p >= 0.1; }); } },
        { "stopped among the samples", [&] { importAndCancel (archive, [] (double p) { return p >= 0.35; }); } },
        { "stopped after the presets", [&] { importAndCancel (archive, [] (double p) { return p >= 0.999; }); } },
        { "a damaged kick entry last in the archive", [&] { importAndCancel (damaged, [] (double) { return false; }); } },
    };

    for (const auto& [what, attempt] : attempts)
    {
        SCOPED_TRACE (what);
        attempt();

        // An import that got through before the stop is removed again, as the user would.
        while (! library().getPacks().empty())
            library().removePack (0, false);

        const auto now = filesIn (keptFolder());
        EXPECT_EQ (now.size(), kept.size());

        for (const auto& [path, bytes] : kept)
            EXPECT_TRUE (now.count (path) > 0 && now.at (path) == bytes) << path;

        EXPECT_LT (difference (play (userPresetName), heard), 1.0e-6f) << "the preset still plays the kick";
    }
}

} // namespace
