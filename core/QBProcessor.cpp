/*
 * Renders the instrument into the host's buffer, routes its MIDI, and saves, restores and switches
 * its state. A block reads the transport, sorts the MIDI, runs the modulation engines and renders
 * the layers through shared scratch buffers, then writes MIDI out, applies the master, adds the
 * preview and updates the meters. prepareToPlay must come first, since it sizes those buffers.
 * When another thread holds stateLock, the block plays a tail that renderFadeTail has prepared
 * instead. Program changes arriving as MIDI store their number and leave the loading to
 * handleAsyncUpdate on the message thread.
 */
#include "core/QBProcessor.h"

#include "core/QBIdentifiers.h"
#include "core/QBProgramKind.h"
#include "core/qbr/MidiEvents.h"
#include "core/qbr/RealtimeThread.h"
#include "editor/framework/QBImages.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineBase.h"
#include "engine/sampler/streaming/QBReadCache.h"
#include "library/QBLibraryManager.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int mainBus = 0;
    constexpr int bankSelectController = 0;
    constexpr int sustainPedalController = 64;
    constexpr int allNotesOffController = 123;
    constexpr int firstMemberChannel = 2;
    constexpr juce::uint32 movedNoteSourceId = 0;
    constexpr juce::uint32 otherMessageSourceId = 1;
    constexpr double fadeTailSeconds = 0.05;
    constexpr int minimumFadeTailLength = 512;

    // Room for a busy block of MIDI; the buffers only grow past it when a block carries more.
    constexpr int reservedMidiBytes = 8192;

}

// The order fixes the bus indices used throughout: the main output is bus 0 and the layer with
// index i plays on bus i + 1.
juce::AudioProcessor::BusesProperties QBProcessor::instrumentBuses()
{
        auto buses = BusesProperties()
                         .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

        for (int layer = 1; layer <= QBManager::numLayers; ++layer)
            buses = buses.withOutput ("Layer " + juce::String (layer), juce::AudioChannelSet::stereo(), true);

        return buses;
}

namespace
{

    bool isSystemMessage (const juce::uint8* data, int size) noexcept
    {
        return size > 0 && data[0] >= 0xf0;
    }

    // Decides what the layers get to hear: notes, the sustain pedal and pitch bend. Everything
    // else ends up in otherMidi.
    bool isPlayedMessage (const juce::MidiMessage& message) noexcept
    {
        return message.isNoteOnOrOff()
            || message.isControllerOfType (sustainPedalController)
            || message.isPitchWheel();
    }

    /** Whether a host blob carries all the text its header announces. The framework's reader
        parses whatever part of a cut-off blob is there, and its parser accepts some cut-off
        documents (an opening tag missing its '>'), which would restore part of a state. */
    bool isCompleteStateBlob (const void* data, int sizeInBytes) noexcept
    {
        constexpr int headerSize = 8;   // magic number, then the text's length

        // This check also keeps the subtraction below from going negative, which the unsigned cast
        // would turn into a huge limit.
        if (data == nullptr || sizeInBytes < headerSize)
            return false;

        // The length sits in bytes 4 to 7, after the magic number. A blob of 100 bytes may
        // announce at most 92 bytes of text; more means that it was cut off.
        const auto textLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        return textLength <= (juce::uint32) (sizeInBytes - headerSize);
    }

    /** Resizes a scratch buffer only when its shape changes, so repeated preparation keeps it. */
    void ensureSize (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        // A buffer that keeps its shape also keeps its old samples, so users must clear or
        // overwrite it before reading.
        if (buffer.getNumChannels() != numChannels || buffer.getNumSamples() != numSamples)
            buffer.setSize (numChannels, numSamples);
    }
}

//==============================================================================
QBProcessor::QBProcessor()
    : juce::AudioProcessor (instrumentBuses()),
      images (QBImages::getOrCreate()),
      playhead (*this),
      manager (*this, playhead)
{
    // Reserved here so that ordinary blocks need no allocation on the audio thread.
    for (auto* buffer : { &otherMidi, &playedMidi, &shiftedPlayedMidi, &layerMidi, &noMidi })
        buffer->ensureSize (reservedMidiBytes);

    for (auto& buffer : layerMidiOut)
        buffer.ensureSize (reservedMidiBytes);
}

QBProcessor::~QBProcessor()
{
    // A queued update would call handleAsyncUpdate, which uses the manager, so it must be gone
    // before the members are destroyed.
    cancelPendingUpdate();
}

bool QBProcessor::isOwnPluginIdentifier (const char* pluginIdentifier)
{
    return pluginIdentifier != nullptr && std::strcmp (pluginIdentifier, "com.Quillbright.Brindlex") == 0;
}

const juce::String QBProcessor::getName() const
{
    return QBIds::productName;
}

const juce::String QBProcessor::getProgramName (int index)
{
    // Index 0 matches handleAsyncUpdate, where program 0 loads the initial state; the other
    // numbers are positions in the selected bank.
    return index == 0 ? juce::String ("INIT") : "Preset " + juce::String (index);
}

//==============================================================================
bool QBProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty())
        return false;

    const auto numOutputs = layouts.outputBuses.size();

    // Either the main output alone or the main output with one bus per layer; nothing in between.
    if (numOutputs != 1 && numOutputs != 1 + numLayers)
        return false;

    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    if (! isMonoOrStereo (layouts.outputBuses.getReference (mainBus)))
        return false;

    if (numOutputs == 1)
        return true;

    const auto& firstLayerBus = layouts.outputBuses.getReference (1);

    // The layer buses may be switched off, mono or stereo, but the loop below requires all of them
    // to match the first one.
    if (! firstLayerBus.isDisabled() && ! isMonoOrStereo (firstLayerBus))
        return false;

    for (int bus = 2; bus < numOutputs; ++bus)
        if (layouts.outputBuses.getReference (bus) != firstLayerBus)
            return false;

    return true;
}

// Gives the bus's place within the buffer passed to processBlock. A missing or disabled bus gives
// an empty result, which callers recognise by a channel count of 0.
QBProcessor::BusChannels QBProcessor::getOutputBusChannels (int busIndex) const
{
    const auto* bus = getBus (false, busIndex);

    if (bus == nullptr || ! bus->isEnabled())
        return {};

    return { getChannelIndexInProcessBlockBuffer (false, busIndex, 0), bus->getNumberOfChannels() };
}

//==============================================================================
void QBProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const auto mainChannels = getOutputBusChannels (mainBus).numChannels;

    playhead.sampleRate = sampleRate;
    playhead.mainBusChannels = (juce::uint8) mainChannels;
    // Needed here because setTempo returns early for an unchanged tempo and would leave the
    // lengths at the old sample rate. At 120 bpm and 48000 Hz a bar becomes 240 / 120 * 48000 =
    // 96000 samples.
    playhead.recomputeLengths();

    for (int i = 0; i < numLayers; ++i)
    {
        const auto layerBus = getOutputBusChannels (i + 1).numChannels;
        // A layer whose own bus is off is heard only through the main output, so it is prepared
        // with that channel count.
        const auto channels = layerBus > 0 ? layerBus : mainChannels;

        playhead.layerBusChannels[(size_t) i] = (juce::uint8) channels;
        manager.getLayer (i).prepareToPlay (sampleRate, maximumBlockSize, channels);
        manager.getModulationEngine (i).updatePhaseIncrement();
    }

    // Layers render in stereo whatever the bus layout. The length of this buffer is also the limit
    // on what processBlock renders and on the chunk size in renderFadeTail.
    ensureSize (layerScratch, 2, maximumBlockSize);
    ensureSize (monoScratch, 1, maximumBlockSize);

    manager.getXYPad().updateMovementIncrement();
    manager.getMaster().prepareToPlay (sampleRate, maximumBlockSize, mainChannels);

    ensureSize (previewBuffer, mainChannels, maximumBlockSize);
    manager.getPreviewEngine().setCurrentPlaybackSampleRate (sampleRate);
    manager.getMidiManager().setSampleRate (sampleRate);
}

void QBProcessor::releaseResources()
{
    // With no samples left in the buffer, addPreview returns early until the next prepareToPlay.
    previewBuffer.setSize (0, 0);
}

//==============================================================================
void QBProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // From now on this thread only raises flags for the message thread (the host's next
    // parameter changes arrive here before the next block).
    qbr::RealtimeThread::markCurrent();
    processBlock (buffer, midiMessages, false);
}

// Shared by the host's blocks and renderFadeTail. For a tail the transport stays as it was last
// read and pre-roll is ignored, so the sound starts at sample 0.
void QBProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool isRenderingFadeTail)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();

    if (! isRenderingFadeTail)
        readHostTransport();

    buffer.clear();

    const auto position = playhead.samplePosition;
    // Layers stay silent until position 0. At position -100 a block of 512 starts at offset 100
    // and renders 412 samples; at -1000 the offset is 512 and nothing is rendered.
    const auto startOffset = (position < 0 && ! isRenderingFadeTail) ? (int) juce::jmin ((juce::int64) n, -position) : 0;

    // Scratch buffers are sized for the prepared block; a longer block from a misbehaving host
    // renders what fits and leaves the rest silent.
    const auto m = juce::jmax (0, juce::jmin (n, layerScratch.getNumSamples()) - startOffset);

    // Tries the lock without waiting, so the audio thread is not held up. On failure the tail
    // fills the already cleared buffer, and the layers and MIDI buffers stay untouched.
    if (! stateLock.tryEnter())
    {
        playFadeTail (buffer, startOffset, n - startOffset);
        return;
    }

    stateLock.exit();

    // The voices' read-ahead requests of this block wake the read-cache workers once, at its end.
    const QBReadCache::WakeBatch readAheadWakeUp (manager.getSoundFilePool().getReadCache());

    const auto main = getOutputBusChannels (mainBus);
    mainBusView.setDataToReferTo (buffer.getArrayOfWritePointers() + main.firstChannel, main.numChannels, n);
    // The samples are already zero; this sets the view's own cleared flag, which
    // updateOutputMeters reads to tell whether anything was mixed in.
    mainBusView.clear();

    auto anySolo = false;

    // Must be known before the first layer is mixed, since a solo on the last layer silences the
    // earlier ones.
    for (int i = 0; i < numLayers; ++i)
        anySolo = anySolo || manager.getLayer (i).isSoloed();

    sortIncomingMidi (midiMessages, startOffset);

    auto& midiManager = manager.getMidiManager();
    // The layers read shiftedPlayedMidi, which sortIncomingMidi has already filled, so a change
    // made to playedMidi here would not reach them.
    midiManager.processMidi (playedMidi);
    midiManager.processMidi (otherMidi);

    manager.getXYPad().process (buffer);

    for (int i = 0; i < QBManager::numModulationEngines; ++i)
        manager.getModulationEngine (i).process (buffer);

    if (m > 0)
        for (int i = 0; i < numLayers; ++i)
            renderLayer (i, buffer, main, startOffset, m, anySolo);

    if (! QBProgramKind::isStandaloneProgram())
        writeHostMidiOutput (midiMessages, juce::jmax (0, m));

    // Runs after all layers are mixed and before the preview is added, so the preview bypasses the
    // master's processing.
    manager.getMaster().processBlock (mainBusView);

    if (m > 0)
        addPreview (main, startOffset, m);

    updateOutputMeters (main.numChannels);
}

// Copies the host's transport into the playhead. In the standalone program, or when the host gives
// no position, the playhead keeps its current values.
void QBProcessor::readHostTransport()
{
    if (QBProgramKind::isStandaloneProgram())
        return;

    auto* hostPlayHead = getPlayHead();

    if (hostPlayHead == nullptr)
        return;

    const auto info = hostPlayHead->getPosition();

    if (! info.hasValue())
        return;

    playhead.setPlaying (info->getIsPlaying());
    // Must come before the position is stored: setTempo rescales samplePosition, and the
    // conversion below needs samplesPerBeat at the new tempo.
    playhead.setTempo (info->getBpm().orFallback (120.0), true);

    const auto timeInSamples = info->getTimeInSamples();
    // At 120 bpm and 48000 Hz a beat is 24000 samples, so a musical position of 4 quarter notes
    // becomes sample 96000.
    const auto quarterNotes = info->getPpqPosition();

    // Some hosts report a musical position while their sample time stays at 0.
    if (timeInSamples.hasValue() && *timeInSamples == 0 && quarterNotes.hasValue() && *quarterNotes != 0.0)
        playhead.samplePosition = (juce::int64) std::floor (*quarterNotes * playhead.samplesPerBeat);
    else
        playhead.samplePosition = timeInSamples.orFallback (0);
}

// Copies the next part of the tail into the block. The read position carries over between blocks:
// a tail of 2205 samples fills four blocks of 512 and the first 157 samples of a fifth, and the
// rest stays silent.
void QBProcessor::playFadeTail (juce::AudioBuffer<float>& buffer, int startOffset, int numSamples)
{
    auto& tailBuffer = fadeTail.buffer;
    const auto tailLength = tailBuffer.getNumSamples();
    const auto numChannels = juce::jmin (tailBuffer.getNumChannels(), buffer.getNumChannels());

    for (int p = 0; fadeTail.active && p < numSamples;)
    {
        const auto k = juce::jmin (tailLength - fadeTail.readPosition, numSamples - p);

        for (int c = 0; c < numChannels; ++c)
        {
            if (tailBuffer.hasBeenCleared())
                buffer.clear (c, startOffset + p, k);
            else
                buffer.copyFrom (c, startOffset + p, tailBuffer, c, fadeTail.readPosition, k);
        }

        fadeTail.readPosition += k;
        p += k;

        if (fadeTail.readPosition >= tailLength)
            fadeTail.active = false;
    }
}

// Splits the block's MIDI into what the layers play and everything else. playedMidi and otherMidi
// keep the host's sample positions, while shiftedPlayedMidi counts from the first rendered sample.
void QBProcessor::sortIncomingMidi (const juce::MidiBuffer& midiMessages, int startOffset)
{
    playedMidi.clear();
    otherMidi.clear();
    shiftedPlayedMidi.clear();

    auto& midiManager = manager.getMidiManager();
    const auto inputChannel = midiManager.getInputChannel();

    for (const auto metadata : midiMessages)
    {
        const auto time = metadata.samplePosition;

        // System messages (SysEx among them) are passed on as raw bytes: copying them into a
        // message object would allocate.
        if (isSystemMessage (metadata.data, metadata.numBytes))
        {
            otherMidi.addEvent (metadata.data, metadata.numBytes, time);
            continue;
        }

        auto message = metadata.getMessage();
        // Read before the channel is moved or remapped, because the input filter below needs the
        // original one.
        const auto arrivalChannel = message.getChannel();

        // A bank select loads nothing by itself; the bank takes effect with the next program
        // change.
        if (message.isControllerOfType (bankSelectController))
            pendingBank.store (message.getControllerValue());

        if (message.isProgramChange())
        {
            currentProgram.store (message.getProgramChangeNumber());
            // Loading belongs on the message thread. Several program changes before the update is
            // delivered lead to one load, of the last number stored.
            triggerAsyncUpdate();
        }

        // Channel 1 is the MPE zone's master channel: notes played there go to the first member
        // channel, so ordinary keyboards play the MPE engines.
        auto sourceId = otherMessageSourceId;

        if (message.isNoteOnOrOff() && arrivalChannel == 1)
        {
            message.setChannel (firstMemberChannel);
            // Gives the remapper a separate source, so that moved notes are told apart from notes
            // that really arrived on the first member channel.
            sourceId = movedNoteSourceId;
        }

        if (! message.isControllerOfType (allNotesOffController))
            midiManager.getChannelRemapper().remapMidiChannelIfNeeded (message, sourceId);

        // The input-channel filter looks at the channel the message arrived on, so notes played
        // on channel 1 still pass when channel 1 is the selected input.
        const auto passesInputChannel = inputChannel == 0 || arrivalChannel == inputChannel;

        if (passesInputChannel && isPlayedMessage (message))
        {
            playedMidi.addEvent (message, time);
            // With a start offset of 100, an event at sample 130 of the block falls on sample 30
            // of the layer's view.
            shiftedPlayedMidi.addEvent (message, time - startOffset);
        }
        else
        {
            // Notes stopped by the input filter land here too, so they still reach the host when
            // writeHostMidiOutput rebuilds the output.
            otherMidi.addEvent (message, time);
        }
    }
}

// Renders one layer into the scratch buffer, then mixes it into the main output, copies it to the
// layer's own bus and sends its MIDI to the layer's device.
void QBProcessor::renderLayer (int layerIndex, juce::AudioBuffer<float>& buffer, BusChannels main,
                               int startOffset, int numSamples, bool anySolo)
{
    auto& layer = manager.getLayer (layerIndex);

    // Sample 0 of the view is sample startOffset of the block, so the view is read from 0 while
    // the outputs are written from startOffset.
    layerView.setDataToReferTo (layerScratch.getArrayOfWritePointers(), 2, startOffset, numSamples);
    layerView.clear();
    layerMidiOut[(size_t) layerIndex].clear();
    layerMidi.clear();
    // Each layer starts from a fresh copy, so whatever one layer does to its events cannot reach
    // the next.
    qbr::appendMidiEvents (layerMidi, shiftedPlayedMidi);

    layer.processBlock (layerView, layerMidi, layerMidiOut[(size_t) layerIndex]);

    // A layer that wrote nothing leaves the flag set, and mixing is skipped; its own bus was
    // already zeroed with the whole buffer.
    if (! layerView.hasBeenCleared())
    {
        const auto aux = getOutputBusChannels (layerIndex + 1);

        if (main.numChannels == 1 || aux.numChannels == 1)
        {
            // The mono mix is the average of both sides: 0.8 and 0.4 give 0.6. It is made only
            // when the main output or the layer's bus is mono.
            monoScratch.copyFrom (0, 0, layerView.getReadPointer (0), numSamples, 0.5f);
            monoScratch.addFrom (0, 0, layerView, 1, 0, numSamples, 0.5f);
        }

        // Solo affects only the main output; the layer's own bus below gets its sound either way.
        if (! anySolo || layer.isSoloed())
        {
            if (main.numChannels == 1)
                mainBusView.addFrom (0, startOffset, monoScratch, 0, 0, numSamples);
            else
                for (int c = 0; c < main.numChannels; ++c)
                    mainBusView.addFrom (c, startOffset, layerView, c, 0, numSamples);
        }

        for (int c = 0; c < aux.numChannels; ++c)
        {
            const auto& source = aux.numChannels == 1 ? monoScratch : layerView;
            // Copies where the main output adds, because no other layer writes to this bus. A
            // disabled bus has 0 channels and skips the loop.
            buffer.copyFrom (aux.firstChannel + c, startOffset, source, aux.numChannels == 1 ? 0 : c, 0, numSamples);
        }
    }

    // The device's queue takes the events without waiting or allocating; its sender thread
    // sends them in time.
    auto& midiManager = manager.getMidiManager();
    // Held across both the device check and the send, so a change of device made under this lock
    // cannot fall between them.
    const juce::ScopedLock sl (midiManager.getLock());

    if (auto* device = midiManager.getLayerOutput (layerIndex).device.get(); device != nullptr && ! layerMidiOut[(size_t) layerIndex].isEmpty())
        device->sendBlockOfMessages (layerMidiOut[(size_t) layerIndex], juce::Time::getMillisecondCounterHiRes(), midiManager.getSampleRate());
}

// Copies the events within 0 to numSamples - 1. A MidiBuffer is ordered by time, so the first
// event past the end finishes the loop, while negative positions are merely skipped.
void QBProcessor::appendEvents (juce::MidiBuffer& destination, const juce::MidiBuffer& source, int numSamples)
{
    for (const auto metadata : source)
    {
        if (metadata.samplePosition >= numSamples)
            break;

        if (metadata.samplePosition >= 0)
            destination.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    }
}

void QBProcessor::writeHostMidiOutput (juce::MidiBuffer& midiMessages, int numSamples)
{
    auto& midiManager = manager.getMidiManager();
    const auto arpOutput = midiManager.getArpOutput();

    const auto isChosen = [arpOutput] (int layer)
    {
        return arpOutput == QBMidiManager::allLayersArpOutput || arpOutput == layer;
    };

    // When no chosen layer produced MIDI, the host gets its own events back unchanged.
    auto anyChosenProduced = false;

    for (int i = 0; i < numLayers; ++i)
        anyChosenProduced = anyChosenProduced || (isChosen (i) && ! layerMidiOut[(size_t) i].isEmpty());

    if (anyChosenProduced)
    {
        // The incoming notes give way to the layers' output. Other messages survive because
        // sortIncomingMidi has already copied them to otherMidi.
        midiMessages.clear();
        qbr::appendMidiEvents (midiMessages, otherMidi);

        for (int i = 0; i < numLayers; ++i)
            if (isChosen (i))
                appendEvents (midiMessages, layerMidiOut[(size_t) i], numSamples);
    }

    auto& pending = midiManager.getPendingHostOutput();

    if (! pending.isEmpty())
    {
        appendEvents (midiMessages, pending, numSamples);
        pending.clear();
    }
}

void QBProcessor::addPreview (BusChannels main, int startOffset, int numSamples)
{
    // Skips the preview when the buffer was released or is shorter than this block.
    if (previewBuffer.getNumSamples() < numSamples)
        return;

    previewBuffer.clear();
    manager.getPreviewEngine().renderNextBlock (previewBuffer, noMidi, 0, numSamples);

    if (previewBuffer.hasBeenCleared())
        return;

    // The master has already run, so its volume is applied to the preview by hand.
    const auto gain = manager.getMaster().getVolume() * previewGainFactor;

    for (int c = 0; c < juce::jmin (main.numChannels, previewBuffer.getNumChannels()); ++c)
        mainBusView.addFrom (c, startOffset, previewBuffer, c, 0, numSamples, gain);
}

void QBProcessor::updateOutputMeters (int numChannels)
{
    const auto n = mainBusView.getNumSamples();

    // Missing channels and a view that nothing was mixed into read as 0, without scanning the
    // samples.
    const auto peakOf = [this, n, numChannels] (int channel)
    {
        if (channel >= numChannels || mainBusView.hasBeenCleared())
            return 0.0f;

        return mainBusView.getMagnitude (channel, 0, n);
    };

    outputLevelLeft.update (peakOf (0), n);
    outputLevelRight.update (numChannels == 1 ? 0.0f : peakOf (1), n);
}

//==============================================================================
void QBProcessor::renderFadeTail()
{
    // Renders the coming 50 ms from the current state and fades them out, for playFadeTail to use
    // while the state is locked. It has to run before the state changes, and never alongside a
    // host block, since both use the same scratch buffers.
    const auto sampleRate = getSampleRate();
    const auto length = (int) std::nearbyint (sampleRate * fadeTailSeconds);   // ties to even

    // At 44100 Hz the length is 2205 samples. Before the first preparation the sample rate is 0,
    // so this also returns when there is nothing to render yet.
    if (length < minimumFadeTailLength)
        return;

    // As wide as the buffer the host passes in, so the bus offsets from getOutputBusChannels hold
    // for the tail as well.
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    // Chunks never exceed the scratch buffers, as processBlock would leave the excess silent; the
    // minimum of 1 keeps the loop below advancing.
    const auto chunkSize = juce::jmax (1, juce::jmin (getBlockSize(), layerScratch.getNumSamples()));

    juce::AudioBuffer<float> tail (numChannels, length);
    juce::AudioBuffer<float> view;
    juce::MidiBuffer emptyMidi;

    for (int start = 0; start < length; start += chunkSize)
    {
        view.setDataToReferTo (tail.getArrayOfWritePointers(), numChannels, start, juce::jmin (chunkSize, length - start));
        // processBlock may write MIDI into this buffer, which must not become input to the next
        // chunk.
        emptyMidi.clear();
        processBlock (view, emptyMidi, true);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = tail.getWritePointer (c);

        for (int k = 0; k < length; ++k)
            samples[k] *= 1.0f - (float) k / (float) length;
    }

    fadeTail.buffer = std::move (tail);
    fadeTail.readPosition = 0;
    // Set last, when the buffer and read position already belong to the new tail.
    fadeTail.active = true;
}

//==============================================================================
void QBProcessor::setCurrentProgram (int index)
{
    // Uses the bank last selected. On the message thread the preset loads before this returns;
    // from other threads the load is queued.
    currentProgram.store (index);

    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void QBProcessor::handleAsyncUpdate()
{
    const auto bank = pendingBank.load();
    const auto program = currentProgram.load();

    // A negative bank means that none has been selected since a state was restored, so program
    // changes do nothing.
    if (bank < 0 || program < 0)
        return;

    if (program == 0)
    {
        manager.initState();
        return;
    }

    auto& library = manager.getLibraryManager();
    const std::set<juce::String>* presets = nullptr;

    if (bank == 0)
        presets = &library.getFavorites();
    else if (bank <= (int) library.getPacks().size())
        presets = &library.getPacks()[library.getPacks().size() - (size_t) bank]->presets;

    // Program 1 is the first preset in the set's sorted order, so adding or removing a preset
    // shifts the numbers after it. With five presets, program 6 gives k = 5 and is ignored.
    const auto k = (size_t) (program - 1);

    if (presets == nullptr || presets->size() <= k)
        return;

    library.loadPreset (*std::next (presets->begin(), (std::ptrdiff_t) k));
}

//==============================================================================
void QBProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement state (QBIds::stateTag);
    manager.saveState (state, false);
    // Writes the header with the text length that isCompleteStateBlob checks on the way back.
    copyXmlToBinary (state, destination);
}

void QBProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Reset first, even if the blob is then refused: a program change still in the queue finds a
    // negative bank and cannot replace the restored state.
    pendingBank.store (-1);
    currentProgram.store (0);

    if (! isCompleteStateBlob (data, sizeInBytes))
        return;

    const auto state = getXmlFromBinary (data, sizeInBytes);

    // Unreadable data or a different root tag leaves the current state in place.
    if (state != nullptr && state->hasTagName (QBIds::stateTag))
        manager.loadState (state.get(), false);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QBProcessor();
}
