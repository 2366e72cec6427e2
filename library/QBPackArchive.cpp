/*
 * Fixes the names and small XML helpers on which the export and import jobs must agree. Export
 * creates elements under these tags and numbers its entries through the two name functions; import
 * looks up the same tags and counts through the same numbers. No state changes here, and the
 * element pointers handed out still belong to the tree that was passed in.
 */
#include "library/QBPackArchive.h"

namespace QBPackArchive
{

const juce::String descriptionEntryName { "pack.kvx" };
const juce::String presetsTag { "Presets" };
const juce::String groupsTag  { "Groups" };
const juce::String soundsTag  { "Sounds" };
const juce::String presetTag  { "P" };
const juce::String soundTag   { "S" };
const juce::String layersTag  { "Layers" };
const juce::String nameAttribute { "name" };

juce::String presetEntryName (int index)   { return "_presets/p" + juce::String (index) + ".qvset"; }
juce::String sampleEntryName (int index)   { return "_samples/s" + juce::String (index); }

juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

// A layer's place in the result is its number in the preset's "g0" to "g3" attributes, so the
// order of the children matters. A preset without layers gives an empty list.
std::vector<juce::XmlElement*> getLayers (const juce::XmlElement& presetRoot)
{
    constexpr size_t numLayers = 4;
    std::vector<juce::XmlElement*> layers;

    if (auto* layersElement = findChild (presetRoot, layersTag))
        for (auto* layer : layersElement->getChildIterator())
            if (layers.size() < numLayers)
                layers.push_back (layer);

    return layers;
}

void forEachSampleAttribute (juce::XmlElement& parent,
                             const std::function<void (juce::XmlElement&, const juce::String&)>& visit)
{
    for (auto* sound : parent.getChildIterator())
    {
        // Names first: the visitor may remove the attribute it is shown.
        juce::StringArray names;

        for (int i = 0; i < sound->getNumAttributes(); ++i)
            if (sound->getAttributeName (i).startsWith ("f"))
                names.add (sound->getAttributeName (i));

        for (const auto& name : names)
            visit (*sound, name);
    }
}

std::unique_ptr<juce::XmlElement> readXmlEntry (const qbr::ZipReader& reader, int index)
{
    if (index < 0)
        return {};

    auto stream = reader.openEntryStream (index);

    // The announced length is tested before a byte is read; an entry of exactly the limit still
    // passes.
    if (stream == nullptr || stream->getTotalLength() > maxXmlEntrySize)
        return {};

    juce::MemoryBlock bytes;
    const auto expected = stream->getTotalLength();

    // A count other than the announced length means the entry broke off, and half a document must
    // not reach the parser.
    if (stream->readIntoMemoryBlock (bytes, (juce::int64) maxXmlEntrySize) != (size_t) expected)
        return {};

    return juce::XmlDocument::parse (bytes.toString());
}

juce::MemoryBlock toFileBytes (const juce::XmlElement& root)
{
    juce::MemoryOutputStream out;
    root.writeTo (out);
    return out.getMemoryBlock();
}

} // namespace QBPackArchive
