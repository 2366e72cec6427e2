/*
 * Turns one layer's MIDI into sound: a block passes the chord and arpeggiator stages, the voices
 * render it, then effects, step pan, gain and pan shape the audio and the meters take its peaks.
 * The setters serialise on `lock` and store values that `processBlock` reads without it, while
 * note handling is guarded by the sampler engine's note lock. A changed value goes to the
 * listeners, for pan and volume also to linked layers, and last to the host parameter unless the
 * host sent it. The host parameters built at the end call back into these same setters, and so
 * does the stored state when it is loaded.
 */
#include "engine/sampler/QBLayer.h"

#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBParameterText.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "core/QBStoredBlock.h"
#include "core/qbr/MidiEvents.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
    void copyMidi (juce::MidiBuffer& destination, const juce::MidiBuffer& source)
    {
        // Clear and add rather than assign: assignment would allocate a new buffer every block.
        destination.clear();
        qbr::appendMidiEvents (destination, source);
    }

    juce::String onOffText (float value)
    {
        // Exactly 0.5 reads as "Off", the same threshold the switch parameters use when they set
        // the layer.
        return value > 0.5f ? "On" : "Off";
    }

    /** A stored level held within its range; NaN reads as 0 like a missing field. */
    float levelHeldWithin (float value, float low, float high) noexcept
    {
        // Comparisons with NaN are false, so `jlimit` alone would let it through into the pan or
        // volume.
        return std::isnan (value) ? juce::jlimit (low, high, 0.0f) : juce::jlimit (low, high, value);
    }

    // Text that reads as neither on nor off gives the current value, so a mistyped entry changes
    // nothing.
    QBExposedParameter* makeSwitchParameter (const juce::String& name, std::function<void (float)> set, std::function<float()> get)
    {
        QBExposedParameter::Description description;
        description.name = name;
        description.numSteps = 2;
        description.defaultValue = 0.0f;
        description.setValue = std::move (set);
        description.getValue = std::move (get);
        description.getText = [] (float v, int) { return onOffText (v); };
        // Copied from the description, because `get` itself was moved from two lines above and is
        // empty by now.
        description.getValueForText = [get = description.getValue] (const juce::String& text)
        {
            const auto on = QBParameterText::readSwitch (text);
            return on.has_value() ? (*on ? 1.0f : 0.0f) : get();
        };
        return new QBExposedParameter (std::move (description));
    }
}

// `owner` must not be null and must already have its MIDI manager, since the sampler engine takes
// this layer's instrument from it here. The target keys are built once, so the audio thread makes
// no names while it looks up modulations. Control names count layers from 1, the index from 0.
QBLayer::QBLayer (QBManager* owner, juce::uint8 layerIndex)
    : manager (owner),
      index (layerIndex),
      effectChain (std::make_unique<QBAudioProcessorGraph> (owner, (juce::int8) layerIndex)),
      samplerEngine (std::make_unique<QBSamplerEngineMPE> (owner->getMidiManager().getLayerInstrument (layerIndex), owner, this)),
      arpEngine (std::make_unique<QBArpEngine> (owner, layerIndex)),
      chordEngine (std::make_unique<QBChordEngine> (owner)),
      volumeTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::volumeLayer, layerIndex + 1))),
      panTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::panLayer, layerIndex + 1))),
      octaveTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::octaveLayer, layerIndex + 1))),
      transposeTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::transposeLayer, layerIndex + 1))),
      fineTarget (QBModulationEngine::makeTargetKey (QBIds::layerControlName (QBIds::fineLayer, layerIndex + 1)))
{
    // The balanced rule leaves the centre at unity and only turns the far side down: a pan of 0.5
    // gives left 0.5 and right 1. The rule comes before the preparation, which jumps the gains to
    // their targets, so the first block does not ramp.
    stepPanner.setRule (juce::dsp::Panner<float>::Rule::balanced);
    stepPanner.prepare (spec);
}

// Defined here because a `unique_ptr` can only delete a complete type, and the engines' headers
// are included above.
QBLayer::~QBLayer() = default;

//==============================================================================
void QBLayer::prepareToPlay (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    samplerEngine->setCurrentPlaybackSampleRate (newSampleRate);
    effectChain->prepare (newSampleRate, maximumBlockSize, numChannels);
    chordEngine->prepare ((float) newSampleRate);

    leftMeter.prepare (newSampleRate, meterFallSeconds);
    rightMeter.prepare (newSampleRate, meterFallSeconds);

    gainPanStage.prepare (newSampleRate, maximumBlockSize, numChannels);

    // Limited before the cast, as a negative size would wrap to a huge unsigned number: -1 would
    // become 4294967295.
    spec = { newSampleRate, (juce::uint32) juce::jmax (0, maximumBlockSize), (juce::uint32) juce::jmax (1, numChannels) };
    stepPanner.prepare (spec);   // the framework's panner ramps over 0.05 s
}

//==============================================================================
void QBLayer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& inputMidi, juce::MidiBuffer& layerMidi)
{
    const auto n = buffer.getNumSamples();
    // Outlives the lock below, so the rest of the block follows the same reading of the flag even
    // if the layer is switched meanwhile.
    auto isOn = false;

    {
        // Switching the layer off stores the flag, then releases every note under the note lock.
        // Reading the flag and feeding the block's notes under the same lock keeps a note-on from
        // arriving after that release, where its note-off, dropped while the layer is off, would
        // never come.
        const juce::ScopedLock noteState (samplerEngine->getNoteLock());
        isOn = isActive();

        if (isOn)
            copyMidi (layerMidi, inputMidi);

        // For an inactive layer this does nothing, and `layerMidi` reaches the engine as the
        // caller passed it.
        runMidiStages (inputMidi, layerMidi, n);

        // After the swaps this buffer holds events that are already used up. The caller gets it
        // back empty.
        inputMidi.clear();
        samplerEngine->renderNextBlock (buffer, layerMidi, 0, n);
    }

    // An inactive layer lets its voices' last fade through untouched, and its meters stand still.
    if (! isOn)
        return;

    effectChain->applyModulations();
    effectChain->processBlock (buffer);

    // The block is already rendered, so a glide step taken here, like the pitch offset written
    // below, is for the next block's rendering.
    if (samplerEngine->getVoiceMode() == QBVoiceMode::Mono)
        advanceGlide();

    // Volume factors multiply while pan and pitch offsets add, so the engines' order does not
    // matter. Two engines at volume 0.5 and 0.8 on a layer at 0.75 give a gain of 0.3; pan offsets
    // of 0.7 and 0.6 add to 1.3, which is limited to 1 before use.
    auto gainFactor = 1.0f;
    auto panOffset = 0.0f;
    auto pitchOffset = 0.0f;

    for (int i = 0; i < QBManager::numModulationEngines; ++i)
    {
        const auto& engine = manager->getModulationEngine (i);

        if (! engine.hasModulations())
            continue;

        // A parameter an engine leaves alone reads as its default: volume 1, pan and pitch 0.
        gainFactor *= engine.getModulationValueForParameter (volumeTarget, false).value;
        panOffset += engine.getModulationValueForParameter (panTarget, false).value;
        // The three pitch targets are added without conversion, so their values have to share one
        // unit, the cents that `writePitchOffset` takes.
        pitchOffset += engine.getModulationValueForParameter (octaveTarget, false).value
                     + engine.getModulationValueForParameter (transposeTarget, false).value
                     + engine.getModulationValueForParameter (fineTarget, false).value;
    }

    if (arpEngine->isActive() && arpEngine->isSequencerActive())
    {
        // Scales the current step's pan from plus or minus `maxStepPan` to the panner's range of
        // -1 to 1.
        stepPanner.setPan (juce::jlimit (-1.0f, 1.0f, arpEngine->currentPan / QBArpEngine::maxStepPan));

        juce::dsp::AudioBlock<float> block (buffer);
        stepPanner.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Written even when no engine modulates: the sum is then 0, which clears an offset left by an
    // earlier block.
    writePitchOffset (pitchOffset);

    // The modulation offset and the layer's own pan stay separate, since the stage has a panner
    // for each. All three fields must be set before the call, which ramps from the previous
    // block's gain to the new one, so a volume change does not click.
    gainPanStage.modulationPan = juce::jlimit (-1.0f, 1.0f, panOffset);
    gainPanStage.pan = getPan();
    gainPanStage.gain = gainFactor * getVolume();
    QBGainPanStage::applySmoothedGainAndPan (gainPanStage, buffer);

    // Measured last, so the meters show the level after volume and pan.
    updateMeters (buffer);
}

// Leaves in `layerMidi` what the engine is to play. Between the stages the result sits in
// `inputMidi` and `layerMidi` is the free buffer, so each stage must end with its output back in
// the place where the next one looks. Runs under the note lock taken by `processBlock`.
void QBLayer::runMidiStages (juce::MidiBuffer& inputMidi, juce::MidiBuffer& layerMidi, int numSamples)
{
    // Read anew, because `setActive` stores the flag without the note lock. If it has just gone
    // off, the copied notes are still played, and the release that follows in `setActive` ends
    // them.
    if (! isActive())
        return;

    // The chord stage hands its MIDI on by swapping the two buffers, not by copying: a copy
    // walks the buffer once per event, and a glide sends a bend per note every 32 samples.
    if (chordEngine->enabled)
    {
        layerMidi.clear();
        chordEngine->processBlock (inputMidi, layerMidi, numSamples);
        inputMidi.swapWith (layerMidi);
    }
    else if (chordEngine->isSounding())
    {
        // Switched off while a chord sounds: its notes end before the block's played notes.
        layerMidi.clear();
        // The releases go in first: a played note with the same number as a chord note would
        // otherwise be ended by the old chord's note-off.
        chordEngine->releaseChord (layerMidi);
        qbr::appendMidiEvents (layerMidi, inputMidi);
        inputMidi.swapWith (layerMidi);
    }

    auto& arp = *arpEngine;

    if (! arp.isActive())
    {
        // The engine plays what the chord stage left (without one, both buffers hold the same).
        layerMidi.swapWith (inputMidi);
        return;
    }

    // The arpeggiator's notes are all the layer plays in this block.
    layerMidi.clear();
    arp.processBlock (inputMidi, layerMidi, numSamples);
}

void QBLayer::advanceGlide()
{
    // One step per block, not per sample. The voices' note bindings belong to the engine's note
    // lock, which the message thread holds only for short steps.
    // The glide target is set by note handling, under the same lock.
    const juce::ScopedLock heldNotes (samplerEngine->getNoteLock());
    // One value is taken per block even when no voice is active, so the glide's length depends on
    // the block size: 100 steps last about 1.07 s with 512 samples at 48 kHz.
    const auto note = glide.getNextValue();

    for (int i = 0; i < samplerEngine->getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (samplerEngine->getVoice (i)))
            if (voice->isActive() && voice->monoGlidePitch != note)
                voice->monoGlidePitch = note;
}

// Reaches idle voices too, unlike `advanceGlide`, so a voice that starts later already carries the
// offset. An inactive layer does not get here, and its fading voices keep their last offset.
void QBLayer::writePitchOffset (float cents)
{
    // The note lock comes first, then the engine's own lock. Code that needs both must keep this
    // order, or two threads can wait for each other for good.
    const juce::ScopedLock heldNotes (samplerEngine->getNoteLock());
    const juce::ScopedLock sl (samplerEngine->getLock());

    for (int i = 0; i < samplerEngine->getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (samplerEngine->getVoice (i)))
            if (voice->pitchOffsetCents != cents)
                voice->pitchOffsetCents = cents;
}

void QBLayer::updateMeters (const juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();

    const auto peakOf = [&buffer, n] (int channel)
    {
        // With a mono buffer the right meter gets 0, and a buffer marked as cleared needs no scan.
        if (channel >= buffer.getNumChannels() || buffer.hasBeenCleared())
            return 0.0f;

        return buffer.getMagnitude (channel, 0, n);
    };

    // Updated for silence as well, with the block's length, so that the meters can fall.
    leftMeter.update (peakOf (0), n);
    rightMeter.update (peakOf (1), n);
}

//==============================================================================
void QBLayer::writeHostParameter (QBExposedParameter* parameter, float value, bool fromHost)
{
    // A host change is not sent back to the host. The pointer stays unset until the matching
    // `get...Parameter` has made the parameter, and the standalone program has no host to tell.
    if (fromHost || parameter == nullptr || QBProgramKind::isStandaloneProgram())
        return;

    manager->setExposedParameterValue (parameter, value);
}

// The new flag is stored before the voices are released; `processBlock` relies on that order.
void QBLayer::setActive (bool shouldBeActive, bool fromHost)
{
    const juce::ScopedLock sl (lock);

    // An unchanged value stops here, which also ends the round trip when a listener or the host
    // sends the same value back.
    if (isActive() == shouldBeActive)
        return;

    active.store (shouldBeActive);

    // Switching off ends the solo, and switching on again does not bring it back.
    if (! shouldBeActive && isSoloed())
    {
        solo.store (false);
        notifySolo();

        // Written even for a change from the host: the host only moved the active switch.
        if (soloParameter != nullptr && ! QBProgramKind::isStandaloneProgram())
            manager->setExposedParameterValue (soloParameter, 0.0f);
    }

    // Runs in both directions, so a layer that is switched on also starts without old notes.
    samplerEngine->fadeOutAllVoices();
    manager->getMidiManager().allNotesOffForLayer (index);

    // The preview is stopped on the layer being edited, which may be another one than this. The
    // limit keeps the index valid: -1 would give layer 0.
    const auto editedLayer = juce::jlimit (0, QBManager::numLayers - 1, manager->getSoundEditorLayer());
    manager->getLayer (editedLayer).getSamplerEngine().setPreviewSelectedSound (false);

    listeners.call ([this] (Listener& l) { l.layerActiveChanged (this, isActive()); });
    manager->updateKeysWithSoundAttached();
    writeHostParameter (activeParameter, shouldBeActive ? 1.0f : 0.0f, fromHost);
}

void QBLayer::notifySolo()
{
    listeners.call ([this] (Listener& l) { l.layerSoloChanged (this, isSoloed()); });
}

void QBLayer::setSolo (bool shouldBeSoloed, bool fromHost)
{
    const juce::ScopedLock sl (lock);

    if (isSoloed() == shouldBeSoloed)
        return;

    // This setter leaves the other layers' flags alone, so several layers can be soloed together.
    solo.store (shouldBeSoloed);
    notifySolo();
    writeHostParameter (soloParameter, shouldBeSoloed ? 1.0f : 0.0f, fromHost);
}

void QBLayer::setLink (bool shouldBeLinked, bool fromHost)
{
    const juce::ScopedLock sl (lock);

    if (isLinked() == shouldBeLinked)
        return;

    // Linking does not align the layers at once; they keep their own pan and volume until the next
    // change that propagates.
    link.store (shouldBeLinked);
    listeners.call ([this] (Listener& l) { l.layerLinkChanged (this, isLinked()); });
    writeHostParameter (linkParameter, shouldBeLinked ? 1.0f : 0.0f, fromHost);
}

// The pan is stored as given, so callers must keep it within -1 to 1.
void QBLayer::setPan (float newPan, bool propagate, bool fromHost)
{
    const juce::ScopedLock sl (lock);

    if (getPan() == newPan)
        return;

    pan.store (newPan);
    listeners.call ([this] (Listener& l) { l.layerPanChanged (this, getPan()); });

    if (propagate && isLinked())
    {
        // Released while the linked layers take their own locks.
        const juce::ScopedUnlock unlocked (lock);

        // The others are set with `propagate` off, or linked layers would call each other in
        // circles. `fromHost` is off even for a host change, because the host moved only this
        // layer's parameter and has to learn of the rest.
        for (int i = 0; i < QBManager::numLayers; ++i)
            if (auto& other = manager->getLayer (i); &other != this && other.isLinked())
                other.setPan (newPan, false, false);
    }

    // The host's range is 0 to 1: a pan of -1 becomes 0, the centre 0.5, and 0.5 becomes 0.75.
    writeHostParameter (panParameter, (newPan + 1.0f) / 2.0f, fromHost);
}

void QBLayer::setVolume (float newVolume, bool propagate, bool fromHost)
{
    const juce::ScopedLock sl (lock);

    if (getVolume() == newVolume)
        return;

    // Stored before the check of the pad, so `processBlock` uses the new volume even when nobody
    // is notified. The check reads an atomic instead of locking the pad, whose lock must be taken
    // before a layer's, and this layer's is already held.
    volume.store (newVolume);

    // The XY pad moves the volumes itself while its movement runs.
    if (manager->getXYPad().isMovementActive())
        return;

    listeners.call ([this] (Listener& l) { l.layerVolumeChanged (this, getVolume()); });

    if (propagate && isLinked())
    {
        const juce::ScopedUnlock unlocked (lock);

        for (int i = 0; i < QBManager::numLayers; ++i)
            if (auto& other = manager->getLayer (i); &other != this && other.isLinked())
                other.setVolume (newVolume, false, false);
    }

    // Volume already runs from 0 to 1, so unlike pan it needs no conversion.
    writeHostParameter (volumeParameter, newVolume, fromHost);
}

//==============================================================================
void QBLayer::clear()
{
    // Resets the layer's sound and settings, but leaves the active switch as it is.
    samplerEngine->resetToDefaults();

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        effectChain->rebuildSlots (slot, 0, true);

    chordEngine->resetSettings();
    chordEngine->notifyChordSettingsChanged();
    arpEngine->resetToDefaults();

    // The link is dropped before pan and volume are reset. Both calls ask to propagate, and a
    // layer still linked would reset its partners too.
    setSolo (false, false);
    setLink (false, false);
    setPan (0.0f, true, false);
    setVolume (defaultVolume, true, false);
}

//==============================================================================
juce::String QBLayer::getStateBlockText() const
{
    // Layout: bytes 0 to 2 are the flags, 3 to 6 the pan, 7 to 10 the volume.
    // `applyStateBlockText` reads the same offsets, so both must change together.
    juce::uint8 bytes[stateBlockSize] {};
    bytes[0] = isActive() ? 1 : 0;
    bytes[1] = isLinked() ? 1 : 0;
    bytes[2] = isSoloed() ? 1 : 0;

    // Little-endian on every machine, so the text can be moved between them: a pan of 0.5 is
    // 0x3F000000 and is stored as 00 00 00 3F. The floats sit at unaligned offsets, hence the
    // `memcpy`.
    const auto panBits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (getPan()));
    const auto volumeBits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (getVolume()));
    std::memcpy (bytes + 3, &panBits, 4);
    std::memcpy (bytes + 7, &volumeBits, 4);

    return QBStoredBlock::encode (juce::MemoryBlock (bytes, sizeof (bytes)));
}

bool QBLayer::applyStateBlockText (const juce::String& text)
{
    juce::MemoryBlock block;

    // Text that cannot be decoded returns before any setter runs, so the layer stays unchanged.
    if (! QBStoredBlock::decode (text, block))
        return false;

    // A field that a short block does not wholly hold reads as 0: three flag bytes, then the
    // 4-byte pan and volume.
    const auto available = juce::jmin (block.getSize(), (size_t) stateBlockSize);
    // The integer division drops a float that is only partly there. With 9 bytes this gives 3 + 6
    // / 4 * 4 = 7: flags and pan are used, and the volume's two loose bytes are ignored.
    const auto wholeFields = available < 3 ? available : 3 + (available - 3) / 4 * 4;
    juce::uint8 bytes[stateBlockSize] {};
    std::memcpy (bytes, block.getData(), wholeFields);

    const auto readFloat = [&bytes] (int offset)
    {
        return std::bit_cast<float> (juce::ByteOrder::littleEndianInt (bytes + offset));
    };

    const juce::ScopedLock sl (lock);

    // Active comes before solo, because switching off clears the solo flag and would undo a value
    // restored earlier. Link comes before pan and volume, so these also go to the layers already
    // linked.
    setActive (bytes[0] != 0, false);
    setLink (bytes[1] != 0, false);
    setSolo (bytes[2] != 0, false);
    setPan (levelHeldWithin (readFloat (3), -1.0f, 1.0f), true, false);
    setVolume (levelHeldWithin (readFloat (7), 0.0f, 1.0f), true, false);
    return true;
}

void QBLayer::saveToXml (juce::XmlElement& element) const
{
    // The sampler engine writes into this same element, the other three into children whose names
    // `loadFromXml` looks up.
    element.setAttribute ("state", getStateBlockText());
    samplerEngine->saveToXml (element);
    chordEngine->toXml (*element.createNewChildElement ("Chords"));
    arpEngine->toXml (*element.createNewChildElement ("Arp"), false);
    effectChain->saveToXml (element.createNewChildElement ("Effects"));
}

void QBLayer::loadFromXml (const juce::XmlElement* element, const juce::String& groupName)
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // The result is ignored on purpose of the flow: with an unreadable state the switches and
    // levels stay, and the remaining parts still load.
    applyStateBlockText (element->getStringAttribute ("state"));

    {
        // The engine's setters copy to the linked layers, which take their own layer locks.
        const juce::ScopedUnlock unlocked (lock);
        samplerEngine->loadFromXml (*element, groupName);
    }

    // A missing child gives a null pointer, which the chord and arpeggiator engines are handed as
    // it is. Missing effects are skipped, so the present chain stays.
    chordEngine->loadFromXml (element->getChildByName ("Chords"));
    arpEngine->loadFromXml (element->getChildByName ("Arp"), false);

    if (auto* effects = element->getChildByName ("Effects"))
        effectChain->loadFromXml (effects);
}

//==============================================================================
juce::String QBLayer::panToText (float panValue)
{
    // Full pan is 50: -1 gives "L50" and 0.5 gives "R25". A tie goes to the even number, so 0.25
    // (12.5) shows "R12". Only an exact 0 shows "C"; a pan of 0.004 shows "R0".
    const auto m = (int) std::nearbyint (std::abs (panValue) * 50.0f);   // ties to even

    if (panValue > 0.0f)
        return "R" + juce::String (m);

    if (panValue < 0.0f)
        return "L" + juce::String (m);

    return "C";
}

QBExposedParameter::Description QBLayer::makeLevelDescription (juce::String name, float defaultValue,
                                                        std::function<void (float)> set, std::function<float()> get)
{
    QBExposedParameter::Description description;
    description.name = std::move (name);
    // One step per whole percent, 0 to 100, matching the displayed text.
    description.numSteps = 101;
    description.defaultValue = defaultValue;
    description.setValue = std::move (set);
    description.getValue = get;
    description.getText = [] (float v, int) { return juce::String (juce::roundToInt (v * 100.0f)); };
    description.getValueForText = [get] (const juce::String& text)
    {
        // Typed text is in percent: "75" gives 0.75 and "150" is held at 1. Text without a number
        // keeps the current level.
        const auto number = QBParameterText::readNumber (text);
        return number.has_value() ? juce::jlimit (0.0f, 1.0f, (float) (*number / 100.0)) : get();
    };
    return description;
}

QBExposedParameter::Description QBLayer::makePanDescription (juce::String name,
                                                      std::function<void (float)> setPan, std::function<float()> getPan)
{
    QBExposedParameter::Description description;
    description.name = std::move (name);
    // 50 positions to each side and the centre, so one step of 0.01 moves the displayed pan by 1.
    description.numSteps = 101;
    description.defaultValue = 0.5f;
    // The inverse of the conversion in `setPan`: a host value of 0.75 becomes a pan of 0.5.
    description.setValue = [setPan = std::move (setPan)] (float v) { setPan (-1.0f + 2.0f * v); };
    description.getValue = [getPan] { return (getPan() + 1.0f) / 2.0f; };
    description.getText = [] (float v, int) { return panToText (-1.0f + 2.0f * v); };
    description.getValueForText = [getPan] (const juce::String& text)
    {
        return (QBParameterText::readPan (text).value_or (getPan()) + 1.0f) / 2.0f;
    };
    return description;
}

QBExposedParameter* QBLayer::getVolumeParameter()
{
    // Each call makes a new parameter, and later changes are written to the latest one. Its
    // callbacks hold `this`, so the layer must outlive it. They pass `fromHost` as true, which
    // keeps a host change from being echoed.
    volumeParameter = new QBExposedParameter (makeLevelDescription ("VOLUME LAYER " + juce::String (index + 1), defaultVolume,
                                                              [this] (float v) { setVolume (v, false, true); },
                                                              [this] { return getVolume(); }));
    return volumeParameter;
}

QBExposedParameter* QBLayer::getPanParameter()
{
    // Adding 1 also turns the 8-bit index into an `int`, so the name gets a decimal number.
    panParameter = new QBExposedParameter (makePanDescription ("PAN LAYER" + juce::String (index + 1),
                                                                  [this] (float newPan) { setPan (newPan, true, true); },
                                                                  [this] { return getPan(); }));
    return panParameter;
}

QBExposedParameter* QBLayer::getActiveParameter()
{
    // A host value of exactly 0.5 switches off, in agreement with the text shown for it.
    activeParameter = makeSwitchParameter ("ACTIVE LAYER" + juce::String (index + 1),
                                           [this] (float v) { setActive (v > 0.5f, true); },
                                           [this] { return isActive() ? 1.0f : 0.0f; });
    return activeParameter;
}

QBExposedParameter* QBLayer::getSoloParameter()
{
    soloParameter = makeSwitchParameter ("SOLO LAYER" + juce::String (index + 1),
                                         [this] (float v) { setSolo (v > 0.5f, true); },
                                         [this] { return isSoloed() ? 1.0f : 0.0f; });
    return soloParameter;
}

QBExposedParameter* QBLayer::getLinkParameter()
{
    linkParameter = makeSwitchParameter ("LINK LAYER" + juce::String (index + 1),
                                         [this] (float v) { setLink (v > 0.5f, true); },
                                         [this] { return isLinked() ? 1.0f : 0.0f; });
    return linkParameter;
}
