#pragma once

// Pack archives for the export and import tests: WAV samples, presets and groups written as the
// program writes them, waiting for the pack jobs, and Python's zipfile as an independent reader.

#include "library/LibraryTestSupport.h"
#include "library/QBGroupManager.h"
#include "library/QBPackExportJob.h"
#include "library/QBPackImportJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace packtest
{

using namespace librarytest;
using ziptest::operator/;

/** A short sine as a WAV file: 16 or 24 bits as integers, 32 as float. */
inline void writeWav (const juce::File& file, int bitsPerSample, int numSamples = 441)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    file.deleteFile();
    juce::AudioBuffer<float> buffer (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.1f));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1,
                                                                          bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, numSamples));
}

/** One layer of a preset: its own sounds (each a list of stored sample paths), or a group. */
struct Layer
{
    std::optional<std::vector<juce::StringArray>> sounds;   // none: the layer uses a group
    juce::String group;
};

inline std::unique_ptr<juce::XmlElement> makeSoundList (const juce::String& tag, const std::vector<juce::StringArray>& sounds)
{
    auto element = std::make_unique<juce::XmlElement> (tag);

    for (const auto& paths : sounds)
    {
        auto* sound = element->createNewChildElement ("S");

        for (int i = 0; i < paths.size(); ++i)
        {
            sound->setAttribute ("f" + juce::String (i), paths[i]);
            sound->setAttribute ("bpm" + juce::String (i), 120);
        }

        sound->addTextElement ("c2V0dGluZ3M=");
    }

    return element;
}

inline void writePreset (const juce::File& file, const std::array<Layer, 4>& layers)
{
    juce::XmlElement root ("Quillbright.Brindlex_Preset");
    root.setAttribute ("v", 1);
    auto* layersElement = root.createNewChildElement ("Layers");

    for (size_t k = 0; k < layers.size(); ++k)
    {
        root.setAttribute ("g" + juce::String ((int) k), layers[k].group);
        auto* layer = layersElement->createNewChildElement ("L");

        if (layers[k].sounds.has_value())
            layer->addChildElement (makeSoundList ("Sounds", *layers[k].sounds).release());
    }

    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (root.writeTo (file));
}

/** Every sound attribute "f..." of a preset's layer, in order. */
inline juce::StringArray layerSamplePaths (const juce::XmlElement& preset, int layer)
{
    juce::StringArray paths;

    if (auto* layers = preset.getChildByName ("Layers"))
        if (auto* element = layers->getChildElement (layer))
            if (auto* sounds = element->getChildByName ("Sounds"))
                for (auto* sound : sounds->getChildIterator())
                    for (int i = 0; i < sound->getNumAttributes(); ++i)
                        if (sound->getAttributeName (i).startsWith ("f"))
                            paths.add (sound->getAttributeValue (i));

    return paths;
}

/** The entries as Python's zipfile reads them: "name method" per line, after a full check of
    every entry's bytes against its checksum ("bad" when one fails). */
inline juce::StringArray pythonEntries (const juce::File& archive)
{
    const auto result = ziptest::runPython ("import sys, zipfile\n"
                                            "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                            "    print('bad' if z.testzip() else 'ok')\n"
                                            "    for i in z.infolist(): print(i.filename, i.compress_type)\n",
                                            { archive.getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return juce::StringArray::fromLines (result.output.trim());
}

/** The bytes of one entry as Python's zipfile reads them. */
inline juce::MemoryBlock pythonEntryBytes (const juce::File& archive, const juce::String& name)
{
    const auto result = ziptest::runPython ("import sys, zipfile\n"
                                            "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                            "    sys.stdout.write(z.read(sys.argv[2]).hex())\n",
                                            { archive.getFullPathName(), name });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    juce::MemoryBlock bytes;
    bytes.loadFromHexString (result.output.trim());
    return bytes;
}

/** The bytes of one entry as Python's zipfile reads them, as text. */
inline juce::String pythonEntryText (const juce::File& archive, const juce::String& name)
{
    return pythonEntryBytes (archive, name).toString();
}

class PackArchiveTest : public LibraryTest
{
protected:
    juce::File sampleLibrary() const    { return folders.documentsFolder; }
    juce::File groupsFolder() const     { return folders.groupsFolder; }
    juce::File imageCache() const       { return presetsFolder() / "ImageCache"; }

    /** Runs the message loop until no pack job of this library is queued or running, then
        delivers what the jobs posted. */
    void waitForPackJobs()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            const auto names = pool().getNamesOfAllJobs (false);

            if (! names.contains (QBPackExportJob::jobName) && ! names.contains (QBPackImportJob::jobName))
                break;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** The open popups, as "type text" lines. */
    juce::StringArray openPopups()
    {
        juce::StringArray found;

        for (const auto& popup : popups().getPopupQueue())
            found.add (juce::String ((int) popup->getType()) + " " + popup->getContent().labelText);

        return found;
    }

    void closePopups()
    {
        while (! popups().getPopupQueue().empty())
            popups().removePopupMessage (popups().getPopupQueue().back()->getType(), 0);
    }

    void writeGroup (const juce::String& name, const std::vector<juce::StringArray>& sounds)
    {
        auto root = makeSoundList ("Quillbright.Brindlex_Group", sounds);
        root->setAttribute ("gv", 1);
        ASSERT_TRUE (groupsFolder().createDirectory().wasOk());
        ASSERT_TRUE (root->writeTo (groupsFolder() / (name + ".qvgrp")));
        library->getGroupManager().refreshGroupList();
    }

    /** Adds a pack of these preset references and returns its index. */
    juce::int16 addPack (const juce::String& name, std::set<juce::String> presets)
    {
        library->getPacks().push_back (makePack (name, std::move (presets)));
        return (juce::int16) (library->getPacks().size() - 1);
    }

    void exportPack (juce::int16 index, const juce::File& target, bool flac = false)
    {
        library->exportPack (index, target, {}, flac);
        waitForPackJobs();
    }

    void importPack (const juce::File& archive)
    {
        library->importPack (juce::URL (archive));
        waitForPackJobs();
    }
};

} // namespace packtest
