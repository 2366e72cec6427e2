/*
 * Draws a MIDI keyboard whose keys are all equally wide and full height, and tints those whose
 * notes are sounding. Held keys come from the keyboard state through isDown. Sounding notes come
 * from the MPE input instrument and are kept in playingNotes, which noteAdded and noteReleased
 * change and paintOverChildren draws on top. The list is filled only while the component is
 * showing, and updateShowing empties it each time the keyboard reappears.
 */
#include "editor/sounds/QBKeyboard.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

namespace
{
constexpr float labelKerning = 0.1f;
constexpr int lowestOctave = -2;

float cornerOf (juce::Rectangle<float> key) noexcept
{
    return key.getHeight() * QBKeyboard::cornerPercent / 100.0f;
}
} // namespace

QBKeyboard::QBKeyboard (juce::MidiKeyboardState& keyboardState, QBManager& owner)
    : juce::MidiKeyboardComponent (keyboardState, horizontalKeyboard),
      manager (owner),
      relay (owner.getMidiManager().getInputInstrument(), *this)
{
    setOpaque (false);
    setScrollButtonsVisible (false);
    // Full length and width make black keys the same size as white ones; getKeyPosition relies on
    // this to lay the keys side by side without overlap.
    setBlackNoteLengthProportion (1.0f);
    setBlackNoteWidthProportion (1.0f);

    // The base class still paints its own key background, shadow and separators; transparent
    // colours leave only what the draw methods here add.
    for (auto id : { whiteNoteColourId, shadowColourId, keySeparatorLineColourId })
        setColour (id, juce::Colours::transparentBlack);
}

QBKeyboard::~QBKeyboard() = default;

juce::Range<float> QBKeyboard::getKeyPosition (int midiNoteNumber, float width) const
{
    // Each semitone gets its own slot, counted from note 0. At width 10, note 60 covers 600 to 610
    // and the black note 61 covers 610 to 620.
    const auto start = (float) midiNoteNumber * width;
    const auto length = juce::MidiMessage::isMidiNoteBlack (midiNoteNumber) ? width * getBlackNoteWidthProportion() : width;
    return { start, start + juce::jmax (0.0f, length) };
}

juce::String QBKeyboard::getOctaveLabel (int midiNoteNumber)
{
    // Integer division gives the octave: note 60 becomes 5 - 2, so "C3", and note 0 becomes "C-2".
    return "C" + juce::String (midiNoteNumber / 12 + lowestOctave);
}

juce::Path QBKeyboard::keyShape (juce::Rectangle<float> area) const
{
    // The corner grows with the height, so it is capped at half of each side to keep the curves of
    // a narrow key from crossing. Only the bottom corners are rounded.
    const auto corner = juce::jmin (cornerOf (area), area.getWidth() / 2.0f, area.getHeight() / 2.0f);
    juce::Path shape;
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner, corner,
                               false, false, true, true);
    return shape;
}

void QBKeyboard::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                bool isDown, bool, juce::Colour, juce::Colour)
{
    g.setColour (juce::Colour (isDown ? heldKeyColour : whiteKeyColour));
    g.fillPath (keyShape (area));

    // Only C keys carry a label, and C is a white key, so drawBlackNote needs none.
    if (midiNoteNumber % 12 != 0)
        return;

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (area.getWidth() / 2.0f, labelKerning));
    g.drawText (getOctaveLabel (midiNoteNumber), area, juce::Justification::centredBottom, false);
}

void QBKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool, juce::Colour)
{
    g.setColour (juce::Colour (isDown ? heldKeyColour : blackKeyColour));
    g.fillPath (keyShape (area));
}

void QBKeyboard::paintOverChildren (juce::Graphics& g)
{
    if (playingNotes.isEmpty())
        return;

    // The layer number is clamped before it is used to pick a layer. Notes outside that layer's
    // key range are not tinted; both ends of the range belong to it.
    const auto layer = juce::jlimit (0, QBManager::numLayers - 1, manager.getSoundEditorLayer());
    const auto& engine = manager.getLayer (layer).getSamplerEngine();
    const auto lowest = engine.getKeyboardRangeMin(), highest = engine.getKeyboardRangeMax();

    g.setColour (juce::Colour (soundingColour));

    // A note listed twice is drawn twice, brighter.
    for (auto note : playingNotes)
    {
        if (note < lowest || note > highest)
            continue;

        const auto key = getRectangleForKey (note);
        g.fillRoundedRectangle (key, cornerOf (key));
    }
}

void QBKeyboard::noteAdded (juce::MPENote note)
{
    if (! showing.load())
        return;

    playingNotes.add (note.initialNote);
    repaint();
}

void QBKeyboard::noteReleased (juce::MPENote note)
{
    // Removes every copy, so one release ends the tint even of a note listed twice. It runs while
    // hidden too, unlike noteAdded.
    playingNotes.removeAllInstancesOf (note.initialNote);
    repaint();
}

void QBKeyboard::updateShowing()
{
    const auto nowShowing = isShowing();

    if (nowShowing && ! showing.load())
    {
        // What sounded while hidden is not known here: start from nothing.
        playingNotes.clearQuick();
        repaint();
    }

    // Stored after the clearing, so that noteAdded starts listing notes only once the old ones are
    // gone.
    showing.store (nowShowing);
}

void QBKeyboard::visibilityChanged()
{
    juce::MidiKeyboardComponent::visibilityChanged();
    updateShowing();
}

void QBKeyboard::parentHierarchyChanged()
{
    juce::MidiKeyboardComponent::parentHierarchyChanged();
    // Being on screen depends on the parents as well as on the component's own visibility, so a
    // change of parent is checked too.
    updateShowing();
}
