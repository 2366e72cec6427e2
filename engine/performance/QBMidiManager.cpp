/*
 * Takes MIDI from the host's buffers and the on-screen keyboard to the mappings, the MPE
 * instruments and the layers' engines, and keeps the arpeggiators' output routes. Simple settings
 * are atomics changed through one compare-and-store step, after which the new value is passed on
 * and listeners are told. A change of output route is made under the processor's callback lock,
 * and notes the arpeggiator still has out are ended on the old route first. A timer keeps the
 * device lists current, and the settings are saved to and restored from XML. Separate locks guard
 * the device lists, the input instrument, the zone changes and each engine's notes.
 */
#include "engine/performance/QBMidiManager.h"

#include "core/QBChoiceLists.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <algorithm>
#include <limits>

namespace
{
    constexpr int longestChannelMessage = 3;
    // The routing to all layers is also the upper limit of the setting, to which both setArpOutput
    // and the loader hold their values.
    constexpr int largestArpOutput = QBMidiManager::allLayersArpOutput;

    // These names are part of the stored state: after a renaming, older states would load as if
    // the attribute were missing. The two prefixes are completed with the layer index counted from
    // 0, as in output-device0.
    const juce::String inputChannelAttribute ("input-channel");
    const juce::String keyMappingOctaveAttribute ("keyMappingOctave");
    const juce::String outputsTag ("Outputs");
    const juce::String arpOutputAttribute ("output-arp");
    const juce::String outputDevicePrefix ("output-device");
    const juce::String outputChannelPrefix ("output-channel");

    /** A stored number as its leading decimal digits (0 for text that is not a number), held
        within low..high; `fallback` when the attribute is missing. */
    int storedNumberWithin (const juce::XmlElement& element, const juce::String& name, int low, int high, int fallback)
    {
        // The fallback goes through the same limits. With a range of 1 to 16, a stored 0 or a text
        // such as "abc" becomes 1, and a stored 40 becomes 16.
        return juce::jlimit (low, high, element.getIntAttribute (name, fallback));
    }
}

QBMidiManager::QBMidiManager (QBManager& owner)
    : manager (owner),
      devices (QBMidiDevices::create())
{
    // Layer 0 starts on channel 1, layer 1 on channel 2 and so on, the same defaults loadFromXml
    // uses for a missing channel.
    for (int i = 0; i < numLayers; ++i)
        layerOutputs[(size_t) i].channel = (juce::uint8) (i + 1);

    readDeviceLists();

    keyboardState = std::make_unique<juce::MidiKeyboardState>();
    keyboardState->addListener (this);

    const auto layout = makeZoneLayout();

    for (auto& instrument : layerInstruments)
    {
        instrument = std::make_unique<juce::MPEInstrument> (layout);
        instrument->addListener (this);
    }

    inputInstrument = std::make_unique<juce::MPEInstrument> (layout);
    inputInstrument->addListener (this);

    // The remapper and the assigner keep their own copy of the zone. Later calls of
    // applyZoneLayout change only its bend depths, not its member channels, so these two need not
    // be rebuilt then.
    const auto zone = inputInstrument->getZoneLayout().getLowerZone();
    channelRemapper = std::make_unique<juce::MPEChannelRemapper> (zone);
    channelAssigner = std::make_unique<juce::MPEChannelAssigner> (zone);

    mappings = std::make_unique<QBMidiMappingsManager> (owner);

    // Started last, so that the first poll finds the device lists and the instruments in place.
    startTimer (devicePollIntervalMs);
}

QBMidiManager::~QBMidiManager()
{
    // Stopped first, so that no poll runs while the members it uses are taken apart.
    stopTimer();
    keyboardState->removeListener (this);
    inputInstrument->removeListener (this);

    for (auto& instrument : layerInstruments)
        instrument->removeListener (this);

    // Each open device stops its sender thread.
    for (auto& output : layerOutputs)
        output.device.reset();
}

// Outputs that are already open stay as they are, and listeners are not told about the new lists.
// The pointer is replaced without a lock, so no poll or opening of an output may run at the same
// time.
void QBMidiManager::setDevices (std::unique_ptr<QBMidiDevices> newDevices)
{
    devices = std::move (newDevices);
    readDeviceLists();
}

void QBMidiManager::readDeviceLists()
{
    auto inputs = devices->getInputDevices();
    auto outputs = devices->getOutputDevices();

    // The system has been asked before the lock is taken, so readers wait only for two swaps. The
    // old lists end up in the local arrays, which are freed after the lock is released.
    const juce::ScopedLock sl (deviceListLock);
    midiInputs.swapWith (inputs);
    midiOutputs.swapWith (outputs);
}

juce::Array<juce::MidiDeviceInfo> QBMidiManager::getMidiInputs() const
{
    // The copy is made under the lock, so a caller can go through its list while the timer
    // replaces the member.
    const juce::ScopedLock sl (deviceListLock);
    return midiInputs;
}

juce::Array<juce::MidiDeviceInfo> QBMidiManager::getMidiOutputs() const
{
    const juce::ScopedLock sl (deviceListLock);
    return midiOutputs;
}

//==============================================================================
void QBMidiManager::processMidi (const juce::MidiBuffer& buffer)
{
    for (const auto metadata : buffer)
        processMidiEvent (metadata.data, metadata.numBytes);
}

void QBMidiManager::processMidiEvent (const juce::uint8* data, int size)
{
    // System messages (SysEx among them) concern neither the mappings nor the instruments, and
    // only channel messages, three bytes at most, are copied into a message object: a longer
    // copy would allocate.
    if (size <= 0 || size > longestChannelMessage || data[0] < 0x80 || data[0] >= 0xf0)
        return;

    const juce::MidiMessage message (data, size);

    // Done before the channel filter, so controllers and channel pressure reach the mappings from
    // any channel, whatever input channel is set.
    if (message.isController() || message.isChannelPressure())
        mappings->processMidiMessage (message);

    // Zero accepts all channels. The setting is read once, so both parts of the test below see the
    // same value even if it changes meanwhile.
    const auto input = inputChannel.load();

    if (input != 0 && message.getChannel() != input)
        return;

    {
        // Zone changes and allNotesOffForLayer use the same instrument and may come from another
        // thread.
        const juce::ScopedLock sl (inputLock);
        inputInstrument->processNextMidiEvent (message);
    }

    // Pitch wheels on member channels are per-note bends, which the instruments handle.
    if (message.isPitchWheel() && message.getChannel() == masterChannel)
        setPitchBend (message.getPitchWheelValue());
}

//==============================================================================
bool QBMidiManager::storeIfChanged (std::atomic<int>& setting, int value)
{
    // Comparing and storing are one step under the lock: if two threads set the same new value,
    // only one gets true and passes it on. The callers tell listeners after this returns, so no
    // listener runs with the lock held.
    const juce::ScopedLock sl (lock);

    if (setting.load() == value)
        return false;

    setting.store (value);
    return true;
}

void QBMidiManager::setPitchBend (int value)
{
    if (! storeIfChanged (pitchBend, value))
        return;

    sendPitchBendToLayers();
    listeners.call ([value] (Listener& l) { l.pitchBendChanged (value); });
}

int QBMidiManager::getPitchBend() const
{
    return pitchBend.load();
}

void QBMidiManager::sendPitchBendToLayers()
{
    for (int i = 0; i < numLayers; ++i)
    {
        // Each instrument gets the value stored when it is sent, so two threads moving the wheel
        // at once leave every instrument at the last value stored.
        const juce::ScopedLock notes (manager.getLayer (i).getSamplerEngine().getNoteLock());
        // The stored value is not limited, only the one sent: a bend of 20000 is sent as 16383,
        // while getPitchBend still returns 20000.
        const auto value = juce::jlimit (0, 16383, pitchBend.load());
        layerInstruments[(size_t) i]->pitchbend (masterChannel, juce::MPEValue::from14BitInt (value));
    }
}

void QBMidiManager::setModulationWheel (int value)
{
    if (! storeIfChanged (modulationWheel, value))
        return;

    mappings->applyControllerValue (QBMidiMappingsManager::modulationWheelSource, value, true);
    listeners.call ([value] (Listener& l) { l.modulationWheelChanged (value); });
}

int QBMidiManager::getModulationWheel() const
{
    return modulationWheel.load();
}

//==============================================================================
void QBMidiManager::setMpePitchBendDepth (int semitones)
{
    if (! storeIfChanged (mpePitchBendDepth, semitones))
        return;

    applyZoneLayout();
    listeners.call ([semitones] (Listener& l) { l.mpePitchBendDepthChanged (semitones); });
}

void QBMidiManager::setGlobalPitchBendDepth (int semitones)
{
    if (! storeIfChanged (globalPitchBendDepth, semitones))
        return;

    applyZoneLayout();
    listeners.call ([semitones] (Listener& l) { l.globalPitchBendDepthChanged (semitones); });
}

int QBMidiManager::getMpePitchBendDepth() const
{
    return mpePitchBendDepth.load();
}

int QBMidiManager::getGlobalPitchBendDepth() const
{
    return globalPitchBendDepth.load();
}

juce::MPEZoneLayout QBMidiManager::makeZoneLayout() const
{
    juce::MPEZoneLayout layout;
    // The MPE depth is the bend range of single notes on the member channels, the global depth
    // that of the master channel. Both are stored as given and limited only here, so a negative
    // depth acts as 0.
    layout.setLowerZone (memberChannels,
                         juce::jlimit (0, largestZonePitchBendDepth, mpePitchBendDepth.load()),
                         juce::jlimit (0, largestZonePitchBendDepth, globalPitchBendDepth.load()));
    return layout;
}

void QBMidiManager::applyZoneLayout()
{
    // Built from the depths stored when it is applied, so the last of two changes wins. A new
    // zone releases the instruments' notes, which the engines follow under their note locks.
    const juce::ScopedLock oneChangeAtATime (zoneLock);
    const auto layout = makeZoneLayout();

    for (int i = 0; i < numLayers; ++i)
    {
        // Taken inside zoneLock and for one layer at a time. Code that already holds an engine's
        // note lock must not call this method, since another thread could hold zoneLock and be
        // waiting for that note lock.
        const juce::ScopedLock notes (manager.getLayer (i).getSamplerEngine().getNoteLock());
        layerInstruments[(size_t) i]->setZoneLayout (layout);
    }

    const juce::ScopedLock sl (inputLock);
    inputInstrument->setZoneLayout (layout);
}

//==============================================================================
void QBMidiManager::noteTimbreChanged (juce::MPENote note)
{
    // Reduces the 14-bit timbre to the controller range 0 to 127: the centre, 8192, becomes 64 and
    // the maximum, 16383, becomes 127. Movements too small to change the result are dropped by the
    // comparison below.
    const auto value = note.timbre.as14BitInt() >> 7;
    auto toMappings = false;

    {
        // This object listens to the input instrument and to each layer's, so one slide may be
        // reported several times, and only the first report of a value gets past this test. The
        // mappings are called after the lock is released.
        const juce::ScopedLock sl (lock);

        if (value == timbre)
            return;

        timbre = value;

        if (value != appliedTimbre)
        {
            appliedTimbre = value;
            toMappings = true;
        }
    }

    if (toMappings)
        mappings->applyControllerValue (QBMidiMappingsManager::slideSource, value, false);
}

//==============================================================================
void QBMidiManager::endArpeggiatorNotes (juce::uint8 layer, int channelSetting, QBMidiOutputDevice* device, bool toHost)
{
    // The callers hold the callback lock, so no audio block changes the set of sounding notes
    // during the loop. The arpeggiator's own record is only read here, not cleared.
    const auto& arp = manager.getLayer (layer).getArpEngine();

    if (! arp.hasNotesOut())
        return;

    // The standalone program has no plug-in output, so nothing would ever empty the queue.
    const auto queueForHost = toHost && ! QBProgramKind::isStandaloneProgram();
    // Must come from the setting in force when the notes were started: a note-off on the new
    // channel would leave them sounding.
    const auto channel = messageChannelFor (channelSetting);

    for (int note = 0; note < QBArpEngine::numNoteNumbers; ++note)
    {
        if (! arp.isNoteOut (note))
            continue;

        const auto noteOff = juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);

        if (device != nullptr)
            device->sendMessageNow (noteOff);

        if (queueForHost)
            pendingHostOutput.addEvent (noteOff, 0);
    }
}

void QBMidiManager::setOutputDeviceForLayer (juce::uint8 layer, juce::uint8 deviceNumber)
{
    if (layer >= numLayers)
        return;

    // Opening happens before the callback lock is taken: a device may take its time.
    juce::MidiDeviceInfo info;
    std::unique_ptr<QBMidiOutputDevice> opened;
    const auto outputs = getMidiOutputs();

    // Device numbers count from 1, so number 1 is outputs[0]. Zero, a number past the end of the
    // list or a failed opening leaves nothing opened, and the layer then ends up without a device.
    if (deviceNumber >= 1 && deviceNumber <= outputs.size())
    {
        info = outputs[deviceNumber - 1];

        if (auto output = devices->openOutput (info.identifier))
        {
            opened = std::make_unique<QBMidiOutputDevice> (std::move (output));
            opened->start();
        }
    }

    auto& out = layerOutputs[layer];
    // Declared outside the locked block, so that the old device is destroyed only after the lock
    // is released.
    std::unique_ptr<QBMidiOutputDevice> old;

    {
        const juce::ScopedLock noBlock (manager.getProcessor().getCallbackLock());

        // The old device gets its note-offs while the layer still owns it. The host's copy is left
        // alone, because its routing does not change here.
        if (out.device != nullptr)
            endArpeggiatorNotes (layer, out.channel.load(), out.device.get(), false);

        old = std::move (out.device);
        out.device = std::move (opened);
        // Name and identifier are kept only for a device that did open, so saveToXml writes an
        // empty name after a failed attempt.
        out.name = out.device != nullptr ? info.name : juce::String();
        out.identifier = out.device != nullptr ? info.identifier : juce::String();
    }

    // Stopping waits for the old device's sender, which first sends the note-offs queued above
    // (up to 5 s for a device that hangs): blocks run meanwhile.
    old.reset();
}

void QBMidiManager::setOutputChannelForLayer (juce::uint8 layer, juce::uint8 channel)
{
    if (layer >= numLayers)
        return;

    const juce::ScopedLock noBlock (manager.getProcessor().getCallbackLock());
    auto& out = layerOutputs[layer];
    const auto routed = arpOutput.load();

    // Runs before the new channel is stored, so the note-offs go out on the old one. The host gets
    // them only if this layer's arpeggiator is routed to it.
    endArpeggiatorNotes (layer, out.channel.load(), out.device.get(), routed == layer || routed == allLayersArpOutput);
    out.channel.store (channel);
}

void QBMidiManager::setArpOutput (juce::uint8 choice)
{
    choice = (juce::uint8) juce::jmin ((int) choice, largestArpOutput);

    if (choice == arpOutput.load())
        return;

    const juce::ScopedLock noBlock (manager.getProcessor().getCallbackLock());
    // Read again under the lock, since another thread may have changed the routing after the quick
    // test above.
    const auto previous = arpOutput.load();

    const auto isSent = [] (juce::uint8 routing, int layer)
    {
        return routing == allLayersArpOutput || routing == layer;
    };

    // Only layers that lose their route need note-offs: going from all layers to layer 1 ends the
    // notes of the others, and going back ends none. The device is null because this setting
    // concerns the host's output alone.
    for (juce::uint8 layer = 0; layer < numLayers; ++layer)
        if (isSent (previous, layer) && ! isSent (choice, layer))
            endArpeggiatorNotes (layer, layerOutputs[layer].channel.load(), nullptr, true);

    arpOutput.store (choice);
}

//==============================================================================
void QBMidiManager::allNotesOffForLayer (juce::uint8 layer)
{
    if (layer >= numLayers)
        return;

    {
        const juce::ScopedLock sl (inputLock);
        // The input instrument is shared, so this releases its notes for the other layers too.
        inputInstrument->releaseAllNotes();
    }

    auto& engine = manager.getLayer (layer).getSamplerEngine();

    for (int channel = 1; channel <= numChannels; ++channel)
    {
        {
            const juce::ScopedLock notes (engine.getNoteLock());
            layerInstruments[layer]->processNextMidiEvent (juce::MidiMessage::allNotesOff (channel));
        }

        // Called once per channel, with the engine's note lock already released, so listeners do
        // not run under it.
        listeners.call ([channel, layer] (Listener& l) { l.allNotesOffForLayer ((juce::uint8) channel, layer); });
    }

    manager.getLayer (layer).getArpEngine().releaseHeldNotes();
}

//==============================================================================
void QBMidiManager::handleNoteOn (juce::MidiKeyboardState* source, int channel, int noteNumber, float velocity)
{
    if (source != keyboardState.get() || ! manager.isSoundEditorVisible())
        return;

    playKeyboardStripNote (channel, noteNumber, velocity, true);
}

void QBMidiManager::handleNoteOff (juce::MidiKeyboardState* source, int channel, int noteNumber, float velocity)
{
    if (source != keyboardState.get() || ! manager.isSoundEditorVisible())
        return;

    playKeyboardStripNote (channel, noteNumber, velocity, false);

    // The sound is released only in the editor's layer, but the note-off goes to the arpeggiators
    // of all layers.
    for (int i = 0; i < numLayers; ++i)
        manager.getLayer (i).getArpEngine().noteOff (noteNumber);
}

void QBMidiManager::playKeyboardStripNote (int channel, int noteNumber, float velocity, bool isNoteOn)
{
    // Scales a velocity of 0 to 1 to 14 bits: 0.5 becomes 8192 and 1.0 becomes 16383. Values
    // outside that range are held at the ends.
    const auto velocity14Bit = juce::MPEValue::from14BitInt (juce::jlimit (0, 16383, juce::roundToInt (velocity * 16383.0f)));

    // Centre bend, pressure and timbre at their maximum. A released note is marked off, as the
    // framework marks the notes it releases.
    juce::MPENote note (channel, noteNumber, velocity14Bit, juce::MPEValue::centreValue(),
                        juce::MPEValue::maxValue(), juce::MPEValue::maxValue(),
                        isNoteOn ? juce::MPENote::keyDown : juce::MPENote::off);

    if (! isNoteOn)
        note.noteOffVelocity = velocity14Bit;

    // The note goes straight to this one engine, past the input channel filter and the MPE
    // instruments. An editor layer outside the valid range is brought to the nearest valid one, so
    // -1 plays layer 0.
    const auto layer = juce::jlimit (0, numLayers - 1, manager.getSoundEditorLayer());
    auto& engine = manager.getLayer (layer).getSamplerEngine();

    if (isNoteOn)
        engine.startNoteDirectly (note);
    else
        engine.releaseNoteDirectly (note);
}

//==============================================================================
void QBMidiManager::timerCallback()
{
    // An empty input list may only mean that the system is listing the devices again.
    // The lists are asked for outside the lock (the system may take its time) and replaced
    // under it, while a state load on another thread may be looking an output up.
    auto inputs = devices->getInputDevices();
    auto outputs = devices->getOutputDevices();
    auto inputsChanged = false, outputsChanged = false;

    {
        const juce::ScopedLock sl (deviceListLock);

        if (! inputs.isEmpty() && inputs != midiInputs)
        {
            midiInputs.swapWith (inputs);
            inputsChanged = true;
        }

        // Open devices stay open; device numbers given from now on refer to the new list.
        if (outputs != midiOutputs)
        {
            midiOutputs.swapWith (outputs);
            outputsChanged = true;
        }
    }

    // Told after the lock is released, so a slow listener does not hold up a thread that needs the
    // lists.
    if (inputsChanged)
        listeners.call ([] (Listener& l) { l.midiInputsChanged(); });

    if (outputsChanged)
        listeners.call ([] (Listener& l) { l.midiOutputsChanged(); });
}

//==============================================================================
double QBMidiManager::getSampleRate() const
{
    const juce::ScopedLock sl (lock);
    return sampleRate;
}

void QBMidiManager::setSampleRate (double newRate)
{
    const juce::ScopedLock sl (lock);
    sampleRate = newRate;
}

//==============================================================================
void QBMidiManager::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    element->setAttribute (inputChannelAttribute, getInputChannel());
    element->setAttribute (keyMappingOctaveAttribute, getKeyMappingOctave());

    auto* outputs = element->createNewChildElement (outputsTag);
    outputs->setAttribute (arpOutputAttribute, (int) getArpOutput());

    for (int i = 0; i < numLayers; ++i)
    {
        const auto& out = layerOutputs[(size_t) i];
        // Saved by name, because a device's number depends on the list at the time. A layer
        // without an open device gets an empty name.
        outputs->setAttribute (outputDevicePrefix + juce::String (i), out.name);
        outputs->setAttribute (outputChannelPrefix + juce::String (i), (int) out.channel.load());
    }
}

void QBMidiManager::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    setInputChannel (storedNumberWithin (*element, inputChannelAttribute, 0, numChannels, 0));

    // Unlike the input channel, which falls back to 0, a missing octave leaves the present one
    // unchanged.
    if (element->hasAttribute (keyMappingOctaveAttribute))
        setKeyMappingOctave (element->getIntAttribute (keyMappingOctaveAttribute));

    // Comes before the test for the outputs element, so listeners hear of the new input settings
    // even when the state has no outputs. They do not get midiSettingsLoaded in that case.
    listeners.call ([] (Listener& l) { l.midiInputsChanged(); });

    const auto* outputs = element->getChildByName (outputsTag);

    if (outputs == nullptr)
        return;

    setArpOutput ((juce::uint8) storedNumberWithin (*outputs, arpOutputAttribute, 0, largestArpOutput, allLayersArpOutput));

    for (juce::uint8 i = 0; i < numLayers; ++i)
    {
        // With an empty name, or one that is not listed, the layer keeps the device it has.
        const auto name = outputs->getStringAttribute (outputDevicePrefix + juce::String (i));

        // Devices are found by name; with several of one name the last one stays open.
        if (name.isNotEmpty())
        {
            const auto listed = getMidiOutputs();

            for (int j = 0; j < listed.size(); ++j)
                if (listed[j].name == name)
                    setOutputDeviceForLayer (i, (juce::uint8) (j + 1));
        }

        // Stored after the routing and the device have been set, because the note-offs sent by
        // those steps need the channel the notes were started on.
        layerOutputs[i].channel.store ((juce::uint8) storedNumberWithin (*outputs, outputChannelPrefix + juce::String (i), 1, numChannels, i + 1));
    }

    listeners.call ([] (Listener& l) { l.midiSettingsLoaded(); });
}

//==============================================================================
int QBMidiManager::parseNoteName (const juce::String& text)
{
    const auto firstDigit = text.indexOfAnyOf ("01234567890-");

    // Text that begins with a digit or a minus sign is taken as a note number: "60" gives 60 and
    // "-5" gives -5.
    if (firstDigit == 0)
        return text.getIntValue();

    // Wide arithmetic: a typed octave may be any int.
    constexpr juce::int64 octaveWithoutNumber = 3;
    // Octave -2 is the lowest MIDI octave, hence the 2 added: "C3" gives 0 + 12 * 5 = 60 and "C-2"
    // gives 0. A name without a number uses 3 as the finished factor, so "C" gives 36.
    const auto octave = firstDigit < 0 ? octaveWithoutNumber : (juce::int64) text.substring (firstDigit).getIntValue() + 2;
    const auto name = (firstDigit < 0 ? text : text.substring (0, firstDigit)).trim();

    // A flat sits 12 above its sharp in the list, so the position modulo 12 is the pitch class.
    const auto index = QBChoiceLists::noteNames.indexOf (name, true);

    // Truncated towards zero: a name that is not in the table counts as -1.
    const auto note = (juce::int64) (index % 12) + 12 * octave;
    // Only the int range is enforced, not 0 to 127, so callers must check the result themselves.
    // An unknown name with octave 3 gives -1 + 60 = 59, not an error value.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), note);
}
