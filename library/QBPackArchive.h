#pragma once

#include "core/qbr/ZipReader.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/**
    The layout of a pack archive (".qvpack"): the pack's pictures under their own names,
    "_presets/pN.qvset", "_samples/sN" and the description "pack.kvx" (root
    "Quillbright.Brindlex_Pack" with "Presets", "Groups" and "Sounds"). Inside the archive a
    preset or group names each sample by its position in "Sounds" instead of a path; the export
    and import jobs turn paths into positions and back. Pure functions, any thread (a reader is
    used by one thread at a time).
*/
namespace QBPackArchive
{
    extern const juce::String descriptionEntryName;     // "pack.kvx"
    extern const juce::String presetsTag, groupsTag, soundsTag, presetTag, soundTag, layersTag;
    extern const juce::String nameAttribute;

    /** A description or preset larger than this is refused: it would only fill memory. */
    constexpr juce::int64 maxXmlEntrySize = 64 * 1024 * 1024;

    juce::String presetEntryName (int index);          // "_presets/p" + index + ".qvset"
    juce::String sampleEntryName (int index);          // "_samples/s" + index

    /** The first child whose tag matches, ignoring letter case. */
    juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag);

    /** The layers of a preset: up to four first child elements of its first "Layers". */
    std::vector<juce::XmlElement*> getLayers (const juce::XmlElement& presetRoot);

    /** Calls `visit` for every attribute whose name starts with "f" (letter case counts) on
        every direct child of `parent`; the visitor may change or remove the attribute. */
    void forEachSampleAttribute (juce::XmlElement& parent,
                                 const std::function<void (juce::XmlElement& sound, const juce::String& attribute)>& visit);

    /** Reads an entry as XML; null when it is missing, larger than maxXmlEntrySize, damaged or
        not XML. */
    std::unique_ptr<juce::XmlElement> readXmlEntry (const qbr::ZipReader& reader, int index);

    /** The document as the program writes its XML files (declaration, CR LF, wrapped at 60). */
    juce::MemoryBlock toFileBytes (const juce::XmlElement& root);
}
