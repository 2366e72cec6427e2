/*
 * Turns mouse gestures on the strip into notes on every layer, on top of what the framework
 * keyboard plays on the input instrument. The mouse handlers call the framework first, then
 * pressLayers, bendLayers or releaseLayers with the index of the mouse source. A press stores in
 * playedNotes what each layer played, and a drag or release looks it up there, so the press has to
 * come first. Each of the three asks remapChannel for its channel before it takes an engine's note
 * lock, so the two locks are not nested here.
 */
#include "editor/sounds/QBKeyboardMPE.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBFonts.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

namespace
{
constexpr int numLayers = QBManager::numLayers;
constexpr int keyboardChannel = 2;          // the zone's first member channel
constexpr int largest14Bit = 16383;
// The 14-bit value for no bend. Zero semitones comes out of getBendForPosition's formula as
// 8191.5, which rounds to this same number.
constexpr int centreBend = 8192;
constexpr float blackNoteLengthProportion = 0.7f;

// The C labels: font height in % of the key width, the label's drop and width in % of the key.
constexpr float labelHeightPercent = 73.0f, labelDropPercent = 26.7f, labelWidthPercent = 144.4f;
constexpr float labelKerning = 0.1f;
const juce::Colour labelColour { 0xff9fa1b7 };

// The black keys' line: its drop and length in % of the key's length.
constexpr float blackLineDropPercent = 13.71f, blackLineLengthPercent = 43.1f;

/** The octave number shown for a C: MIDI note 60 is C3. */
juce::String labelFor (int note)            { return "C" + juce::String (note / 12 - 2); }

QBSamplerEngineMPE& engineOf (QBManager& manager, int layer)   { return manager.getLayer (layer).getSamplerEngine(); }
} // namespace

// The base keyboard is complete before the relay is built, so frameworkKeyboard() can already hand
// out its listener side. The base registers itself on the instrument as it is built; left
// registered, it would also be called directly on whichever thread plays the instrument.
QBKeyboardMPE::QBKeyboardMPE (QBManager& owner)
    : juce::MPEKeyboardComponent (owner.getMidiManager().getInputInstrument(), horizontalKeyboard),
      manager (owner),
      midiManager (owner.getMidiManager()),
      relay (owner.getMidiManager().getInputInstrument(), frameworkKeyboard())
{
    // From here on the framework keyboard hears its instrument only through the relay.
    midiManager.getInputInstrument().removeListener (&frameworkKeyboard());

    setScrollButtonsVisible (false);
    setBlackNoteLengthProportion (blackNoteLengthProportion);
    // The framework's key fills and text labels become fully transparent. What stays visible is
    // what drawWhiteKey and drawBlackKey paint, and the note circles: half-transparent white with
    // an opaque outline.
    setColour (whiteNoteColourId, juce::Colour (0x00000000));
    setColour (blackNoteColourId, juce::Colour (0x00000000));
    setColour (textLabelColourId, juce::Colour (0x00000000));
    setColour (noteCircleFillColourId, juce::Colour (0x80ffffff));
    setColour (noteCircleOutlineColourId, juce::Colour (0xffffffff));
}

QBKeyboardMPE::~QBKeyboardMPE()
{
    // A key still held when the strip goes (the editor closed under the mouse) is released, so
    // that no layer keeps it sounding.
    std::set<int> heldSources;

    // The sources are gathered first because releaseLayers erases entries from the maps walked
    // here. The set also keeps a source held on several layers to one release, which covers all
    // layers at once.
    for (const auto& layerNotes : playedNotes)
        for (const auto& entry : layerNotes)
            heldSources.insert (entry.first);

    for (const auto source : heldSources)
        releaseLayers (source);
}

juce::MPEInstrument::Listener& QBKeyboardMPE::frameworkKeyboard()
{
    // The framework keyboard is an instrument listener through a private base; only an explicit
    // conversion of this kind names that base.
    return *(juce::MPEInstrument::Listener*) static_cast<juce::MPEKeyboardComponent*> (this);
}

//==============================================================================
int QBKeyboardMPE::velocityForChordsAndArpeggiator (float position)
{
    // Position 0.5 gives 63.5, rounded to 64; position 0 would give 0 and is raised to 1.
    return juce::jlimit (1, 127, juce::roundToInt (position * 127.0f));
}

int QBKeyboardMPE::velocityForInstruments (float position)
{
    // Runs opposite to the chord and arpeggiator velocity: position 0 gives 16383, 0.25 gives
    // 12287 and 1 gives 0.
    return juce::jlimit (0, largest14Bit, juce::roundToInt ((1.0f - position) * (float) largest14Bit));
}

int QBKeyboardMPE::remapChannel (juce::MidiMessage message, int sourceIndex)
{
    // The message is a private copy that the remapper may rewrite, so the new channel is read back
    // from it. Mouse source 0 is known to the remapper as source 3, source 1 as 4. The lock ends
    // with this method, before the caller takes a note lock.
    const juce::ScopedLock sl (manager.getProcessor().getCallbackLock());
    midiManager.getChannelRemapper().remapMidiChannelIfNeeded (message, (juce::uint32) (sourceIndex + firstSourceId));
    return message.getChannel();
}

int QBKeyboardMPE::getPlayedNote (int layer, int sourceIndex) const
{
    // Uses find, since indexing the map would add an entry for a source that holds nothing.
    const auto& notes = playedNotes[(size_t) layer];
    const auto found = notes.find (sourceIndex);
    return found != notes.end() ? found->second : -1;
}

//==============================================================================
void QBKeyboardMPE::mouseDown (const juce::MouseEvent& e)
{
    juce::MPEKeyboardComponent::mouseDown (e);

    const auto pressed = getNoteAndVelocityAtPosition (e.position);

    // A press that hits no key gives a negative note, which must not reach the layers.
    if (juce::isPositiveAndBelow (pressed.note, 128))
        pressLayers (pressed.note, pressed.velocity, e.source.getIndex());
}

void QBKeyboardMPE::mouseDrag (const juce::MouseEvent& e)
{
    juce::MPEKeyboardComponent::mouseDrag (e);
    bendLayers (e.position.x, e.source.getIndex());
}

void QBKeyboardMPE::mouseUp (const juce::MouseEvent& e)
{
    juce::MPEKeyboardComponent::mouseUp (e);
    releaseLayers (e.source.getIndex());
}

void QBKeyboardMPE::pressLayers (int note, float position, int sourceIndex)
{
    // One velocity and one channel serve all layers; the instruments' finer velocity is worked out
    // from the same position further down.
    const auto velocity = velocityForChordsAndArpeggiator (position);
    const auto channel = remapChannel (juce::MidiMessage::noteOn (keyboardChannel, note, (juce::uint8) velocity), sourceIndex);

    for (int i = 0; i < numLayers; ++i)
    {
        auto& layer = manager.getLayer (i);
        // A reference into the map, so whichever branch runs stores its result there for this
        // source. A second press of the same source overwrites the entry.
        auto& played = playedNotes[(size_t) i][sourceIndex];

        if (layer.getChordEngine().enabled.load())
        {
            layer.getChordEngine().noteOn (note, (juce::uint8) velocity);
            played = note;
        }
        else if (layer.getArpEngine().isActive())
        {
            layer.getArpEngine().noteOn (note, velocity);
            played = note;
        }
        else
        {
            auto& instrument = midiManager.getLayerInstrument (i);
            // Held over both calls, so that no other holder of the lock can change the instrument
            // between starting the note and reading its identifier.
            const juce::ScopedLock heldNotes (engineOf (manager, i).getNoteLock());
            instrument.noteOn (channel, note, juce::MPEValue::from14BitInt (velocityForInstruments (position)));
            played = instrument.getNote (channel, note).noteID;
        }
    }
}

void QBKeyboardMPE::bendLayers (float x, int sourceIndex)
{
    for (int i = 0; i < numLayers; ++i)
    {
        auto& instrument = midiManager.getLayerInstrument (i);
        const auto note = instrument.getNoteWithID ((juce::uint16) playedNotes[(size_t) i][sourceIndex]);

        // Chord and arpeggiator notes are not on the instrument, so they are not bent.
        if (! note.isValid())
            continue;

        // Worked out per layer from the note's own starting key, because the bend is relative to
        // that key.
        const auto bend = getBendForPosition (x, note.initialNote);
        const auto channel = remapChannel (juce::MidiMessage::pitchWheel (keyboardChannel, bend), sourceIndex);
        const juce::ScopedLock heldNotes (engineOf (manager, i).getNoteLock());
        instrument.pitchbend (channel, juce::MPEValue::from14BitInt (bend));
    }
}

void QBKeyboardMPE::releaseLayers (int sourceIndex)
{
    for (int i = 0; i < numLayers; ++i)
    {
        auto& notes = playedNotes[(size_t) i];
        const auto found = notes.find (sourceIndex);
        const auto played = found != notes.end() ? found->second : 0;

        auto& instrument = midiManager.getLayerInstrument (i);
        // The identifier leads back to the note, whose starting key is needed for both the
        // note-off message and the instrument's noteOff. This happens before the branches because
        // the channel has to be remapped outside the note lock.
        const auto note = instrument.getNoteWithID ((juce::uint16) played);
        const auto initialNote = note.isValid() ? (int) note.initialNote : 0;
        const auto channel = remapChannel (juce::MidiMessage::noteOff (keyboardChannel, initialNote, (juce::uint8) 0), sourceIndex);

        // The layer's state now decides, whatever it was at the press.
        auto& layer = manager.getLayer (i);

        if (layer.getChordEngine().enabled.load())
        {
            layer.getChordEngine().noteOff (played);
        }
        else if (layer.getArpEngine().isActive())
        {
            layer.getArpEngine().noteOff (played);
        }
        else if (note.isValid())
        {
            const juce::ScopedLock heldNotes (engineOf (manager, i).getNoteLock());
            instrument.noteOff (channel, initialNote, juce::MPEValue::minValue());
        }

        // Erased last, whichever branch ran, so getPlayedNote returns -1 for this source
        // afterwards.
        if (found != notes.end())
            notes.erase (found);
    }
}

int QBKeyboardMPE::getBendForPosition (float x, int initialNote)
{
    // Keeps the bend within both the span and the keys on the strip. With a range of 0 to 120,
    // note 60 may reach every key, as 60 - 96 lies below 0 and 60 + 96 above 120.
    const auto lowest = juce::jmax (getRangeStart(), initialNote - bendSpan);
    const auto highest = juce::jmin (initialNote + bendSpan, getRangeEnd());

    if (lowest > highest)
        return centreBend;

    x = juce::jmax (0.0f, juce::jmin (x, (float) getWidth() - 1.0f));
    // Limits the mouse to the centres of the outermost reachable keys, so dragging past the end of
    // the strip holds the bend of the last key.
    x = juce::jlimit (getRectangleForKey (lowest).getCentreX(), getRectangleForKey (highest).getCentreX(), x);

    // Black keys cover the top edge, so the key at y 0 is the one that shows there.
    const juce::Point<float> point (x, 0.0f);

    // If the point is not on a visible part of the keyboard, for example under another component,
    // no key can be read there and the note stays unbent.
    if (! reallyContains (point, true))
        return centreBend;

    const auto key = getNoteAndVelocityAtPosition (point, true).note;

    if (key < 0)
        return centreBend;

    const auto area = getRectangleForKey (key);
    // Whole semitones come from the distance between the keys, a fraction from the offset within
    // the key. The range of -96 to 96 semitones is then spread over 0 to 16383: the centre of the
    // starting key gives 8192, the centre of the next semitone's key 97 / 192 of 16383, or 8277.
    const auto semitones = (x - area.getCentreX()) / area.getWidth() * 0.5f + (float) (key - initialNote);
    return juce::jlimit (0, largest14Bit, juce::roundToInt ((semitones + (float) bendSpan) / (2.0f * (float) bendSpan) * (float) largest14Bit));
}

//==============================================================================
void QBKeyboardMPE::drawWhiteKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area)
{
    // Only the Cs carry a label; note 0 reads "C-2".
    if (midiNoteNumber % 12 != 0)
        return;

    // The label box is wider than the key, so the text may run over the key to its right. It is as
    // high as the key but starts lower: on a key 100 high the text is centred at 76.7 below the
    // top.
    const auto keyWidth = area.getWidth(), keyHeight = area.getHeight();
    const juce::Rectangle<float> label (area.getX(), area.getY() + keyHeight * labelDropPercent / 100.0f,
                                        juce::jmax (0.0f, keyWidth * labelWidthPercent / 100.0f), keyHeight);

    g.setColour (labelColour);
    g.setFont (QBFonts::getMediumFont (keyWidth * labelHeightPercent / 100.0f, labelKerning));
    g.drawText (labelFor (midiNoteNumber), label, juce::Justification::centred, false);
}

void QBKeyboardMPE::drawBlackKey (int, juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto length = area.getHeight();

    // A line one unit wide at the key's left edge; on a key 100 long it runs from 13.71 to 56.81.
    g.setColour (juce::Colours::white);
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getY() + length * blackLineDropPercent / 100.0f, 1.0f,
                                        juce::jmax (0.0f, length * blackLineLengthPercent / 100.0f)));
}
