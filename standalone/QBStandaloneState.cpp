/*
 * Turns the standalone program's saved settings into an XML tree and a file on disk, and back
 * again. Reading goes from file to bytes to parsed document to state, and a stage that fails ends
 * it with an empty optional, so the caller gets a whole state or nothing. Writing builds a fresh
 * tree and hands it to the framework's writer. Both directions share the tag and attribute names
 * below, so changing one makes existing files lose that value.
 */
#include "standalone/QBStandaloneState.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"

namespace
{
    const juce::Identifier versionAttribute ("pv");
    const juce::Identifier widthAttribute ("e-width");
    const juce::Identifier heightAttribute ("e-height");
    const juce::Identifier audioDeviceAttribute ("audio-device");
    const juce::String settingsTag ("Settings");
    const juce::String midiTag ("Midi");
    const juce::String midiInputsTag ("MIDI-Inputs");
    const juce::String midiInputTag ("I");

    // A state file holds a few hundred bytes; anything far larger is not one.
    constexpr juce::int64 largestFileSize = 1 << 20;

    // No screen is this large: a damaged file must not ask for a window that cannot be made.
    constexpr int largestEditorSide = 16384;

    // Zero and negative sides give the fallback, as does 16385, while 16384 still passes. Text
    // that is not a number reads as 0, so it ends here too.
    int editorSideOrDefault (int side, int fallback)
    {
        return (side > 0 && side <= largestEditorSide) ? side : fallback;
    }
}

std::optional<QBStandaloneState> QBStandaloneState::fromXml (const juce::XmlElement& root)
{
    if (! root.hasTagName (QBIds::stateTag))
        return std::nullopt;

    QBStandaloneState state;
    state.editorWidth = editorSideOrDefault (root.getIntAttribute (widthAttribute, QBManager::defaultEditorWidth),
                                             QBManager::defaultEditorWidth);
    state.editorHeight = editorSideOrDefault (root.getIntAttribute (heightAttribute, QBManager::defaultEditorHeight),
                                              QBManager::defaultEditorHeight);

    const auto* settings = root.getChildByName (settingsTag);

    if (settings == nullptr)
        return state;

    state.hasSettings = true;
    state.audioDevice = settings->getStringAttribute (audioDeviceAttribute);

    // The element is copied because the parsed tree belongs to the caller, and in readFrom it is
    // gone once that function returns.
    if (const auto* midi = settings->getChildByName (midiTag))
        state.midi = std::make_unique<juce::XmlElement> (*midi);

    // Every child counts as an input, whatever its tag.
    if (const auto* inputs = settings->getChildByName (midiInputsTag))
        for (const auto* input : inputs->getChildIterator())
            state.midiInputs.add (input->getAllSubText());

    return state;
}

std::optional<QBStandaloneState> QBStandaloneState::readFrom (const juce::File& file)
{
    // The size is checked before loading, so an oversized file is never brought into memory.
    if (! file.existsAsFile() || file.getSize() > largestFileSize)
        return std::nullopt;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    // Text that is not UTF-8 is damage too; the framework's strings expect valid UTF-8.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return std::nullopt;

    const auto root = juce::XmlDocument::parse (bytes.toString());

    if (root == nullptr)
        return std::nullopt;

    return fromXml (*root);
}

std::unique_ptr<juce::XmlElement> QBStandaloneState::toXml() const
{
    auto root = std::make_unique<juce::XmlElement> (QBIds::stateTag);
    root->setAttribute (versionAttribute, QBIds::programVersion);
    root->setAttribute (widthAttribute, editorWidth);
    root->setAttribute (heightAttribute, editorHeight);

    auto* settings = root->createNewChildElement (settingsTag);
    // An empty device name is stored as the default name, so it reads back as that name and not as
    // an empty string.
    settings->setAttribute (audioDeviceAttribute, audioDevice.isNotEmpty() ? audioDevice : juce::String (defaultDeviceName));

    // A missing element is written as an empty one, so a state whose midi was null reads back with
    // a non-null element.
    auto midiElement = midi != nullptr ? std::make_unique<juce::XmlElement> (*midi)
                                       : std::make_unique<juce::XmlElement> (midiTag);
    // A copied element may carry another tag; fromXml looks it up by this one.
    midiElement->setTagName (midiTag);
    // The settings element takes ownership of the released pointer.
    settings->addChildElement (midiElement.release());

    auto* inputs = settings->createNewChildElement (midiInputsTag);

    for (const auto& identifier : midiInputs)
        inputs->createNewChildElement (midiInputTag)->addTextElement (identifier);

    return root;
}

bool QBStandaloneState::writeTo (const juce::File& file) const
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // The framework's writer goes through a temporary file beside the target and renames it.
    return toXml()->writeTo (file);
}

juce::StringArray QBStandaloneState::enabledInputsInSystemOrder (const juce::Array<juce::MidiDeviceInfo>& listed,
                                                                 const std::function<bool (const juce::String&)>& isEnabled)
{
    juce::StringArray identifiers;

    for (const auto& device : listed)
        if (isEnabled (device.identifier))
            identifiers.add (device.identifier);

    return identifiers;
}
