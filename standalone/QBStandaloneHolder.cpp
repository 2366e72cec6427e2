#include "standalone/QBStandaloneHolder.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/library/QBSettingsPanel.h"
#include "library/QBLibraryManager.h"
#include "standalone/QBStandaloneCommandLine.h"
#include "standalone/QBStandaloneState.h"

QBStandaloneHolder::QBStandaloneHolder (DeviceTypes deviceTypes)
{
    // Types added before the first initialise replace the system's.
    for (auto& type : deviceTypes)
        deviceManager.addAudioDeviceType (std::move (type));

    processor = createStandaloneProcessor();
    manager = &processor->getManager();
    stateFile = manager->getDataFolder().getChildFile (QBStandaloneState::fileName);

    // Only the main stereo output plays here; the per-layer buses are for hosts.
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (initialSampleRate, initialBlockSize);

    deviceManager.addAudioCallback (this);
    openAudioDevice ({});
    player.setProcessor (processor.get());

    loadState();

    auto* created = processor->createEditorIfNeeded();
    editor.reset (dynamic_cast<QBEditor*> (created));
    jassert (editor != nullptr && editor.get() == created);

    editor->settingsPanel->setDeviceHolder (this, &deviceManager);
}

QBStandaloneHolder::~QBStandaloneHolder()
{
    processor->editorBeingDeleted (editor.get());
    deviceManager.removeAudioCallback (this);
    player.setProcessor (nullptr);

    // The player goes before the device manager: no MIDI input may reach it after that.
    for (const auto& identifier : connectedMidiInputs)
        deviceManager.removeMidiInputDeviceCallback (identifier, &player);
}

std::unique_ptr<QBProcessor> QBStandaloneHolder::createStandaloneProcessor()
{
    // The wrapper type tells the new processor it runs standalone; it must not leak into
    // processors created later, even when the constructor throws.
    struct WrapperTypeReset
    {
        ~WrapperTypeReset()     { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
    };

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    const WrapperTypeReset reset;

    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    auto* instrument = dynamic_cast<QBProcessor*> (created.get());
    jassert (instrument != nullptr);

    created.release();
    return std::unique_ptr<QBProcessor> (instrument);
}

int QBStandaloneHolder::getMainOutputChannels() const
{
    const auto* bus = processor->getBus (false, 0);
    return bus != nullptr ? bus->getNumberOfChannels() : 0;
}

void QBStandaloneHolder::openAudioDevice (const juce::String& preferredDeviceName)
{
    // With no device, the error text is dropped: the editor opens all the same and the
    // settings page can choose a device later.
    deviceManager.initialise (0, getMainOutputChannels(), nullptr, true, preferredDeviceName);
}

//==================================================================================================
void QBStandaloneHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                           float* const* outputChannelData, int numOutputChannels,
                                                           int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                             outputChannelData, numOutputChannels, numSamples, context);
}

void QBStandaloneHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    player.audioDeviceAboutToStart (device);

    // The player swaps its MIDI output under its own lock, and only when it changes.
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void QBStandaloneHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
}

//==================================================================================================
void QBStandaloneHolder::loadState()
{
    const auto state = QBStandaloneState::readFrom (stateFile);

    if (! state.has_value())
        return;

    manager->setEditorSize (state->editorWidth, state->editorHeight, true);

    if (! state->hasSettings)
        return;

    // A name that matches no present device opens the default device of the current type.
    openAudioDevice (state->audioDevice);

    if (state->midi != nullptr)
        manager->getMidiManager().loadFromXml (state->midi.get());

    for (const auto& identifier : state->midiInputs)
        connectMidiInput (identifier);
}

void QBStandaloneHolder::saveState()
{
    QBStandaloneState state;
    state.editorWidth = manager->getEditorWidth();
    state.editorHeight = manager->getEditorHeight();

    if (auto* device = deviceManager.getCurrentAudioDevice())
        state.audioDevice = device->getName();

    state.midi = std::make_unique<juce::XmlElement> ("Midi");
    manager->getMidiManager().saveToXml (state.midi.get());

    state.midiInputs = QBStandaloneState::enabledInputsInSystemOrder (
        juce::MidiInput::getAvailableDevices(),
        [this] (const juce::String& identifier) { return deviceManager.isMidiInputDeviceEnabled (identifier); });

    state.writeTo (stateFile);
}

//==================================================================================================
void QBStandaloneHolder::openFileFromCommandLine (const juce::String& commandLine)
{
    const auto archive = QBStandaloneCommandLine::findPackArchive (commandLine);

    if (! archive.has_value())
        return;

    manager->getLibraryManager().importPack (juce::URL (*archive));

    // The library shows over the current page, which stays the one stored and returned to.
    manager->setShowLibraryPanel (true);
}

void QBStandaloneHolder::connectMidiInput (const juce::String& identifier)
{
    deviceManager.setMidiInputDeviceEnabled (identifier, true);
    deviceManager.addMidiInputDeviceCallback (identifier, &player);
    connectedMidiInputs.addIfNotAlreadyThere (identifier);
}

void QBStandaloneHolder::disconnectMidiInput (const juce::String& identifier)
{
    deviceManager.removeMidiInputDeviceCallback (identifier, &player);
    deviceManager.setMidiInputDeviceEnabled (identifier, false);
    connectedMidiInputs.removeString (identifier);
}

bool QBStandaloneHolder::isMidiInputEnabled (const juce::String& identifier) const
{
    return identifier.isNotEmpty() && deviceManager.isMidiInputDeviceEnabled (identifier);
}
