/*
 * Turns the notes held on one layer into a timed stream of note-ons and note-offs. Each block
 * first updates the list of held notes from the incoming MIDI, then sends the note-offs left over
 * from earlier blocks, and then walks the clock sample by sample to find the steps and ratchets
 * that trigger notes. The step sequencer, when on, replaces the played velocity and adds pan,
 * octave and ratchets for each step. The held notes are guarded by heldNotesLock, while setters
 * and listener calls use lock; the step values are atomics, which playing reads without lock.
 * Setters can pass a change on to the engines of other linked layers.
 */
#include "engine/performance/QBArpEngine.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Triggers per step for each density; density 0 is the step's own trigger alone.
    constexpr std::array<int, QBArpEngine::maxDensity + 1> ratchetTriggers { 1, 2, 3, 4, 6, 8 };

    // Semitones per octave index -2..2; what sounds is held within one octave either way.
    constexpr std::array<int, 5> octaveShifts { -24, -12, 0, 12, 24 };
    // Applied after the table lookup, so octave indices 2 and -2 sound the same as 1 and -1: 24 is
    // cut to 12.
    constexpr int largestOctaveShift = 12;

    // The second step of a swing pair starts at 0.5 + 0.25 x swing / 127 of the pair: the
    // divisor is 127 although swing stops at 100, so the latest start is 0.5 + 25/127.
    constexpr double swingDivisor = 127.0;

    // Mono and Legato notes end (0.5 + glide x 0.4) steps after the next trigger, with the
    // single-precision constant just below 0.4 that the gate has always used.
    constexpr float gateGlideFactor = 0.39999998f;
    constexpr float gateBase = 0.5f;

    // Older states stored the rate in a coding of 15 values; anything else read as "1/4".
    constexpr std::array<int, 15> olderNoteLengths { 1, 0, 4, 3, 5, 7, 6, 8, 10, 11, 13, 14, 16, 17, 19 };
    constexpr int olderNoteLengthFallback = (int) QBNoteLength::quarter;

    // Note-offs waiting for a later block. A Mono gate overlaps the next note by less than a
    // step, so a few triggers' notes wait at once; a long gate made before a sudden tempo rise
    // can leave more, and beyond this room they end at the end of their block instead.
    constexpr size_t pendingNoteOffCapacity = 4096;

    constexpr int noteOnStatus = 0x90;
    constexpr int noteOffStatus = 0x80;
    constexpr int controllerStatus = 0xb0;
    constexpr int sustainController = 64;
    constexpr int pedalDownValue = 64;

    // These names are the stored format shared by toXml and loadFromXml; with a changed name,
    // states already saved lose that value and load a default or the present value instead.
    const juce::String activeAttribute ("active");
    const juce::String sequencerActiveAttribute ("sequencerActive");
    const juce::String sequencerLengthAttribute ("sequencerLength");
    const juce::String swingAttribute ("swing");
    const juce::String modeAttribute ("mode");
    const juce::String stepLengthAttribute ("stepLength");
    // Read by loadFromXml but not written by toXml, which stores the rate under stepLength.
    const juce::String olderNoteLengthAttribute ("noteLength");
    const juce::String sequencerStepsTag ("sequencerSteps");
    const juce::String stepTagPrefix ("step");
    const juce::String volumeAttribute ("volume");
    const juce::String panAttribute ("pan");
    const juce::String octaveIndexAttribute ("octaveIndex");
    const juce::String densityAttribute ("density");

    bool isNoteNumber (int note) noexcept
    {
        return juce::isPositiveAndBelow (note, QBArpEngine::numNoteNumbers);
    }

    bool isStepIndex (int step) noexcept
    {
        return juce::isPositiveAndBelow (step, QBArpEngine::numSteps);
    }

    /** The non-negative remainder. */
    juce::int64 wrapped (juce::int64 value, juce::int64 divisor) noexcept
    {
        // The % operator keeps the sign of the dividend, so -1 % 8 is -1 and is moved up to 7. The
        // divisor must be positive.
        const auto r = value % divisor;
        return r < 0 ? r + divisor : r;
    }

    /** A float value held within its range; what is not a number takes the fallback. */
    float within (float value, float low, float high, float fallback) noexcept
    {
        // The test comes first because every comparison with NaN is false, so jlimit would hand it
        // through unchanged.
        return std::isnan (value) ? fallback : juce::jlimit (low, high, value);
    }

    float stepVolumeWithin (double value) noexcept  { return within ((float) value, 0.0f, 1.0f, QBArpStep::defaultVolume); }
    float stepPanWithin (double value) noexcept     { return within ((float) value, -QBArpEngine::maxStepPan, QBArpEngine::maxStepPan, 0.0f); }
    int densityWithin (int value) noexcept          { return juce::jlimit (0, QBArpEngine::maxDensity, value); }
    int swingWithin (int value) noexcept            { return juce::jlimit (0, QBArpEngine::maxSwing, value); }
    int sequencerLengthWithin (int value) noexcept  { return juce::jlimit (QBArpEngine::minSequencerLength, QBArpEngine::numSteps, value); }

    /** A stored mode: 0..5 play, any other value is kept as one that plays no notes. */
    QBArpeggiatorMode modeFromStored (int value) noexcept
    {
        // A value with no case in playNextNotes falls to its default there. Values 6 to 255 pass
        // through as they are, so saving writes them back; a negative or larger one becomes 255.
        return (QBArpeggiatorMode) (juce::isPositiveAndBelow (value, 256) ? value : 255);
    }

    QBNoteLength noteLengthFromOlderCoding (int value) noexcept
    {
        // The stored value is a position in the table: 2 gives index 4 of the present coding,
        // while 15 or -1 is outside it and gives a quarter.
        return (QBNoteLength) (juce::isPositiveAndBelow (value, (int) olderNoteLengths.size()) ? olderNoteLengths[(size_t) value]
                                                                                                  : olderNoteLengthFallback);
    }

    int octaveShiftFor (int octIndex) noexcept
    {
        // Step octave indices are stored without limits by setOctIndexForStep and readSteps, so
        // the lookup must hold them here. An index of 5 becomes 2, reads entry 4 with 24
        // semitones, and ends as 12.
        const auto index = juce::jlimit (-2, 2, octIndex) + 2;
        return juce::jlimit (-largestOctaveShift, largestOctaveShift, octaveShifts[(size_t) index]);
    }
}

//==============================================================================
QBArpEngine::QBArpEngine (QBManager* owner, juce::uint8 index)
    : manager (owner),
      layerIndex (index)
{
    // Every list gets its room once: each note number is held at most once, and a trigger plays
    // each held note at most once.
    heldNotes.reserve (numNoteNumbers);
    heldVelocities.reserve (numNoteNumbers);
    // This capacity is also the limit that addNoteOff tests before it appends, so the vector does
    // not grow while a block is rendered.
    pendingNoteOffs.reserve (pendingNoteOffCapacity);

    // There are two generators because they are used under different locks: playRandom picks notes
    // while playing under heldNotesLock, and random fills the step lanes under lock.
    playRandom.setSeedRandomly();
    random.setSeedRandomly();
}

void QBArpEngine::setRandomSeed (juce::int64 seed)
{
    // Each lock guards one generator, so both are needed. Code that needs the two together should
    // take them in this same order, or two threads could wait for each other.
    const juce::ScopedLock held (heldNotesLock);
    const juce::ScopedLock sl (lock);
    playRandom.setSeed (seed);
    random.setSeed (seed);
}

//==============================================================================
void QBArpEngine::processBlock (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples)
{
    // All input is applied before any sample is rendered, so the position of a message inside the
    // block does not matter: a note arriving at sample 300 counts as held from sample 0. It also
    // runs before the lock below is taken, so noteOff reaches the MIDI manager without holding it.
    processMidi (input);

    const auto& lengths = manager->getPlayhead().noteLengths;
    // The step length in samples is looked up again for each block, so a changed rate or tempo
    // counts from the next block on. The index is held to the last entry of the table.
    stepLength = lengths[(size_t) juce::jmin ((int) noteLength.load(), (int) lengths.size() - 1)];

    const juce::ScopedLock held (heldNotesLock);
    // This must come before any rendering: it moves waiting positions to the new block and sets
    // blockLength, which addNoteOff compares against. It runs even when the engine is idle, so
    // overlapping notes still end on time.
    emitDueNoteOffs (output, numSamples);

    if (isActive() && isLayerActive() && heldCount > 0)
    {
        renderNextBlock (output, numSamples);
    }
    else
    {
        // With the clock back at exactly 0, the next block that has a held note triggers on its
        // first sample and starts the pattern from index 0. Notes still sounding are ended here,
        // after their gate overlap if the voice mode has one.
        lastStepIndex = 0;
        clockPosition = 0.0;
        sendNoteOffs (0, output);
    }
}

void QBArpEngine::processMidi (const juce::MidiBuffer& input)
{
    for (const auto metadata : input)
    {
        // Every message that matters here is three bytes long; SysEx and the rest are ignored.
        if (metadata.numBytes != 3)
            continue;

        const auto* data = metadata.data;
        // The mask drops the channel, so notes and pedal are taken from all channels alike.
        const auto status = data[0] & 0xf0;

        // By MIDI convention a note-on with velocity 0 is a note-off; it falls through to the next
        // branch.
        if (status == noteOnStatus && data[2] > 0)
            noteOn (data[1], data[2]);
        else if (status == noteOffStatus || status == noteOnStatus)
            noteOff (data[1]);
        else if (status == controllerStatus && data[1] == sustainController)
            setSustainPedal (data[2] >= pedalDownValue);
    }
}

//==============================================================================
void QBArpEngine::noteOn (int noteNumber, int velocity)
{
    if (! isNoteNumber (noteNumber))
        return;

    const juce::ScopedLock held (heldNotesLock);

    // A note that is already held keeps its place and its first velocity. This keeps the list free
    // of duplicates, which the reserved room and the single erase in releaseNote rely on.
    if (std::find (heldNotes.begin(), heldNotes.end(), noteNumber) == heldNotes.end())
    {
        // Notes are kept in the order they were pressed, not by pitch, and the modes walk them in
        // that order. heldVelocities has the same indices, and heldCount must match the length of
        // both.
        heldNotes.push_back (noteNumber);
        heldVelocities.push_back ((juce::uint8) juce::jlimit (0, 127, velocity));
        ++heldCount;
    }

    // The sequencer starts again from its first step; the clock and the note order run on.
    stepCounter = 0;
    currentStep.exchange (0);
    ratchetIndex = 0;
}

// Sends all-notes-off only after releaseNote has returned and given up heldNotesLock.
void QBArpEngine::noteOff (int noteNumber)
{
    if (releaseNote (noteNumber))
        manager->getMidiManager().allNotesOffForLayer (layerIndex);
}

// Takes a note off the held list, or only marks it while the pedal is down. Returns true when the
// last note has gone in a voice mode other than Poly, which tells the caller to silence the layer;
// releaseHeldNotes ignores this result.
bool QBArpEngine::releaseNote (int noteNumber)
{
    if (! isNoteNumber (noteNumber))
        return false;

    const juce::ScopedLock held (heldNotesLock);

    if (sustainDown)
    {
        // The note stays in heldNotes and goes on being played; setSustainPedal releases it when
        // the pedal comes up.
        sustainedNotes.set ((size_t) noteNumber);
        return false;
    }

    const auto found = std::find (heldNotes.begin(), heldNotes.end(), noteNumber);

    if (found == heldNotes.end())
        return false;

    // The velocity goes first because its index is worked out from found, which the erase on
    // heldNotes makes invalid.
    heldVelocities.erase (heldVelocities.begin() + (found - heldNotes.begin()));
    heldNotes.erase (found);
    --heldCount;

    // Mono and Legato notes overlap the next one; with no next one the layer lets go of all.
    return heldCount == 0 && manager->getLayer (layerIndex).getSamplerEngine().getVoiceMode() != QBVoiceMode::Poly;
}

void QBArpEngine::setSustainPedal (bool isDown)
{
    std::bitset<numNoteNumbers> released;

    {
        const juce::ScopedLock held (heldNotesLock);
        // Must be set before the releases below, otherwise releaseNote would mark the notes again
        // instead of removing them.
        sustainDown = isDown;

        if (isDown)
            return;

        // The marks are copied and cleared under the lock, and the notes are released after it is
        // given up, since each noteOff may call the MIDI manager.
        released = sustainedNotes;
        sustainedNotes.reset();
    }

    // The pedal is up by now, so each of these releases its note, lowest first.
    for (int note = 0; note < numNoteNumbers; ++note)
        if (released[(size_t) note])
            noteOff (note);
}

void QBArpEngine::releaseHeldNotes()
{
    // Works from a copy because releaseNote erases from heldNotes, which would upset a loop over
    // the list itself. While the pedal is down the notes are only marked and stay held.
    std::array<int, numNoteNumbers> copy {};
    size_t numHeld = 0;

    {
        const juce::ScopedLock held (heldNotesLock);
        numHeld = std::min (heldNotes.size(), copy.size());
        std::copy_n (heldNotes.begin(), numHeld, copy.begin());
    }

    for (size_t i = 0; i < numHeld; ++i)
        releaseNote (copy[i]);
}

std::vector<int> QBArpEngine::getHeldNotes() const
{
    const juce::ScopedLock held (heldNotesLock);
    return heldNotes;
}

bool QBArpEngine::isNoteOut (int noteNumber) const
{
    if (! isNoteNumber (noteNumber))
        return false;

    // A note is out while a note-on still counts for it, or when its count has dropped to zero but
    // its note-off waits for a later block.
    return noteOnCount[(size_t) noteNumber] != 0
        || std::any_of (pendingNoteOffs.begin(), pendingNoteOffs.end(), [noteNumber] (const auto& p) { return p.note == noteNumber; });
}

bool QBArpEngine::hasNotesOut() const
{
    return emittedCount.load() != 0 || ! pendingNoteOffs.empty();
}

//==============================================================================
void QBArpEngine::emitDueNoteOffs (juce::MidiBuffer& output, int numSamples)
{
    // Positions were counted from the last block's start; that block is over now.
    auto kept = pendingNoteOffs.begin();

    for (auto& pending : pendingNoteOffs)
    {
        // With blocks of 512 samples, a note-off stored at position 1200 becomes 688 in the next
        // block and is kept, then 176 in the one after and is sent there.
        pending.position -= blockLength;

        if (pending.position < numSamples)
            output.addEvent (juce::MidiMessage::noteOff (pending.channel, pending.note, (juce::uint8) 0),
                             (int) juce::jmax ((juce::int64) 0, pending.position));
        else
            *kept++ = pending;
    }

    // Entries still waiting were moved to the front in their old order by the loop, so the rest
    // can be cut off without a second list.
    pendingNoteOffs.erase (kept, pendingNoteOffs.end());
    blockLength = juce::jmax (0, numSamples);
}

void QBArpEngine::renderNextBlock (juce::MidiBuffer& output, int numSamples)
{
    if (numSamples <= 0)
        return;

    blockLength = numSamples;

    // Time is measured in pairs of steps, so swing moves only the start of the second step in a
    // pair and leaves the pair's length alone.
    const auto pairLength = 2.0 * stepLength;
    const auto swingPoint = 0.5 + 0.25 * (double) swing.load() / swingDivisor;
    const auto sequencerOn = isSequencerActive();

    for (int i = 0; i < numSamples; ++i)
    {
        // The exact comparison is sound because the clock is set to 0.0 and grows by whole
        // samples, which a double holds exactly. This first trigger has no step change to detect:
        // the index is already 0.
        if (clockPosition == 0.0)
        {
            trigger (i, output);
        }
        else if (pairLength > 0.0)
        {
            // Steps come in pairs; the second of each starts at the swing point of the pair.
            const auto x = clockPosition / pairLength;
            // With steps of 12000 samples and no swing, clock 36000 gives x = 1.5, so pairs is 1,
            // f is 0.5 and the step index is 3. With swing 100 the swing point is about 0.697, and
            // step 3 starts only at clock 40725.
            const auto pairs = std::floor (x);
            const auto f = x - pairs;
            const auto stepIndex = 2 * (juce::int64) pairs + (f >= swingPoint ? 1 : 0);

            // Testing for a difference rather than an increase means that a sudden change of step
            // length, which can move the index by several or backwards, gives one trigger and not
            // a burst.
            if (stepIndex != lastStepIndex)
            {
                // Counts sequencer steps apart from lastStepIndex: noteOn sets this one back to 0
                // without touching the clock or the place in the note pattern.
                ++stepCounter;
                lastStepIndex = stepIndex;
                // The length is read at each step change, so a shorter one takes hold at the next
                // step: a count of 13 gives step 13 with length 16 but step 5 with length 8.
                currentStep.exchange ((int) wrapped (stepCounter, sequencerLengthWithin (sequencerLength.load())));
                ratchetIndex = 0;
                trigger (i, output);
            }
            else if (sequencerOn)
            {
                // A ratcheted step sounds its triggers evenly over its own, swung, length.
                const auto density = steps[(size_t) currentStep.load()].density.load (std::memory_order_relaxed);

                // Density 0 has nothing to add, since the step change has already triggered the
                // note.
                if (density != 0)
                {
                    // The phase runs from 0 to 1 over the current step alone, the first part of
                    // the pair before the swing point and the second after it.
                    const auto phase = f <= swingPoint ? f / swingPoint : (f - swingPoint) / (1.0 - swingPoint);
                    // Density 2 means three triggers, so the index goes from 0 to 1 and 2 at a
                    // third and two thirds of the step. Index 0 is the step's own trigger and does
                    // not sound again. In an even step of 12000 samples the extra two fall at
                    // about 4000 and 8000; with swing 100 the first step of a pair lasts about
                    // 16724 samples and they lie some 5575 apart.
                    const auto subIndex = (int) (juce::uint8) (int) (ratchetTriggers[(size_t) density] * phase);

                    if (subIndex != ratchetIndex)
                    {
                        ratchetIndex = subIndex;
                        trigger (i, output);
                    }
                }
            }
        }

        clockPosition += 1.0;
    }
}

void QBArpEngine::trigger (int samplePosition, juce::MidiBuffer& output)
{
    // The old notes must go first: this empties the list of sounding notes, from which the new
    // trigger starts at slot 0, and in Poly mode it puts the note-offs ahead of the note-ons at
    // the same sample.
    sendNoteOffs (samplePosition, output);
    playNextNotes (samplePosition, output);
}

void QBArpEngine::playNextNotes (int samplePosition, juce::MidiBuffer& output)
{
    // The note follows from the step index each time, so a note pressed or released moves the
    // pattern to the step index taken over the new number of notes.
    const auto n = (juce::int64) heldCount;
    // processBlock renders only with at least one held note and keeps heldNotesLock throughout, so
    // n is never 0 as a divisor here. Ratchets leave c alone, so they repeat the same note, except
    // in random mode, which draws again.
    const auto c = lastStepIndex;
    // The length of a there-and-back cycle that does not repeat its end notes. Four notes give m =
    // 6: upDown plays indices 0 1 2 3 2 1 and downUp plays 3 2 1 0 1 2. A single note gives 0,
    // which must not be used as a divisor and is caught in both cases.
    const auto m = 2 * n - 2;

    const auto play = [&] (juce::int64 heldIndex) { playHeldNote ((int) heldIndex, samplePosition, output); };

    switch (mode.load (std::memory_order_relaxed))
    {
        case QBArpeggiatorMode::up:         play (wrapped (c, n)); break;
        case QBArpeggiatorMode::down:       play (n - 1 - wrapped (c, n)); break;
        case QBArpeggiatorMode::upDown:     play (m == 0 ? 0 : (wrapped (c, m) < n ? wrapped (c, m) : m - wrapped (c, m))); break;
        case QBArpeggiatorMode::downUp:     play (m == 0 ? 0 : (wrapped (c, m) < n ? n - 1 - wrapped (c, m) : wrapped (c, m) - n + 1)); break;
        case QBArpeggiatorMode::random:     play (playRandom.nextInt ((int) n)); break;

        case QBArpeggiatorMode::all:
            // The start value is read once, before playHeldNote raises emittedCount; after trigger
            // has ended the old notes it is 0, so the whole list is played.
            for (auto k = (juce::int64) emittedCount.load(); k < n; ++k)
                play (k);
            break;

        default:
            break;
    }
}

void QBArpEngine::playHeldNote (int heldIndex, int samplePosition, juce::MidiBuffer& output)
{
    auto shift = 0;
    auto velocity = 0;

    if (isSequencerActive())
    {
        const auto& step = steps[(size_t) currentStep.load()];
        shift = octaveShiftFor (step.octIndex.load (std::memory_order_relaxed));
        // The step volume replaces the played velocity and is cut, not rounded: 0.8 gives 101.6
        // and so 101.
        velocity = (int) (step.volume.load (std::memory_order_relaxed) * 127.0f);
        currentPan = step.pan.load (std::memory_order_relaxed);
    }
    else
    {
        velocity = juce::isPositiveAndBelow (heldIndex, (int) heldVelocities.size()) ? heldVelocities[(size_t) heldIndex] : 0;
        currentPan = 0.0f;
    }

    const auto heldNote = juce::isPositiveAndBelow (heldIndex, (int) heldNotes.size()) ? heldNotes[(size_t) heldIndex] : 0;
    // The shift can leave the MIDI range, so note 120 an octave up is held at 127. Two held notes
    // can therefore end up as the same output note, which noteOnCount allows for.
    const auto note = juce::jlimit (0, numNoteNumbers - 1, heldNote + shift);

    const auto slot = emittedCount.load();

    if (slot < numNoteNumbers)
    {
        // The shifted note is stored, not the held one, so the note-off matches what was sent even
        // if the step's octave changes or the key is released before then.
        soundingNotes[(size_t) slot] = note;
        emittedCount.store (slot + 1);
    }

    // A note still sounding from before ends first, so that every note-on has its own note-off.
    const auto channel = outputChannel();

    // If held notes 120 and 127 both come out as 127 in one trigger, the second sends a note-off
    // and a new note-on and raises the count to 2. sendNoteOffs then lowers it twice and sends a
    // single note-off.
    if (noteOnCount[(size_t) note]++ > 0)
        output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), samplePosition);

    // A step volume below 1/127 gives velocity 0, which receivers take as a note-off: silence.
    const auto velocityByte = (juce::uint8) juce::jmin (127, (int) (juce::uint8) velocity);
    output.addEvent (juce::MidiMessage::noteOn (channel, note, velocityByte), samplePosition);
}

void QBArpEngine::sendNoteOffs (int samplePosition, juce::MidiBuffer& output)
{
    // Takes the count and clears it in one step, which frees the slots for the next trigger.
    const auto count = juce::jmin (emittedCount.exchange (0), numNoteNumbers);

    if (count == 0)
        return;

    const auto channel = outputChannel();
    // In Poly mode the notes end right here; in the other modes they overlap the next trigger by
    // the gate offset, which may place the end in a later block.
    const auto position = (juce::int64) samplePosition + gateOffset();

    for (int k = 0; k < count; ++k)
    {
        const auto note = soundingNotes[(size_t) k];

        // Only the last of several note-ons for the same note leads to a note-off, since the
        // earlier ones were already ended in playHeldNote.
        if (--noteOnCount[(size_t) note] == 0)
            addNoteOff (channel, note, position, output);
    }
}

// The position counts from the start of the current block. One inside the block is written at
// once; a later one is stored, and emitDueNoteOffs brings it closer block by block. When the store
// is full the note ends early on the block's last sample rather than being lost.
void QBArpEngine::addNoteOff (int channel, int note, juce::int64 position, juce::MidiBuffer& output)
{
    if (position < blockLength)
    {
        output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), (int) position);
        return;
    }

    // The receivers of a block drop what lies beyond it: the note-off waits for its own block.
    if (pendingNoteOffs.size() < pendingNoteOffs.capacity())
        pendingNoteOffs.push_back ({ position, (juce::uint8) channel, (juce::uint8) note });
    else
        output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), juce::jmax (0, blockLength - 1));
}

int QBArpEngine::gateOffset() const
{
    auto& engine = manager->getLayer (layerIndex).getSamplerEngine();

    if (engine.getVoiceMode() == QBVoiceMode::Poly)
        return 0;

    // With steps of 12000 samples, a glide amount of 0 gives 6000 samples, and an amount of 1
    // gives 10799 because the factor lies just below 0.9.
    const auto factor = engine.getGlideAmount() * gateGlideFactor + gateBase;
    const auto offset = std::floor ((double) factor * stepLength);
    // The limit keeps the conversion to int within range for a very long step, and rules out a
    // negative offset.
    return (int) juce::jlimit (0.0, (double) (std::numeric_limits<int>::max() / 2), offset);
}

int QBArpEngine::outputChannel() const
{
    return QBMidiManager::messageChannelFor (manager->getMidiManager().getLayerOutput (layerIndex).channel.load (std::memory_order_relaxed));
}

bool QBArpEngine::isLayerActive() const
{
    return manager->getLayer (layerIndex).isActive();
}

//==============================================================================
bool QBArpEngine::isCurrent() const
{
    // Most setters tell their listeners only while this layer is the one selected in the arps
    // manager; the value itself is stored either way.
    return manager->getArpsManager().getCurrentArpEngine() == layerIndex;
}

bool QBArpEngine::isLinked() const
{
    return manager->getLayer (layerIndex).isLinked();
}

// Calls the function for every other linked layer, or for none when this layer is not linked
// itself. The callers here leave the scope of their own lock first, so an engine does not hold its
// lock while waiting for another's.
template <typename Function>
void QBArpEngine::forEachLinkedEngine (Function&& function)
{
    if (! isLinked())
        return;

    for (int i = 0; i < QBManager::numLayers; ++i)
        if (auto& layer = manager->getLayer (i); i != layerIndex && layer.isLinked())
            function (layer.getArpEngine());
}

void QBArpEngine::setActive (bool shouldBeActive, bool propagate)
{
    {
        const juce::ScopedLock sl (lock);

        // An unchanged state ends the call before anything is passed on, which also stops calls
        // between linked engines from going round in circles.
        if (isActive() == shouldBeActive)
            return;

        active.store (shouldBeActive);
    }

    {
        const juce::ScopedLock held (heldNotesLock);
        sustainedNotes.reset();
    }

    manager->getMidiManager().allNotesOffForLayer (layerIndex);
    // The playhead is set playing on every change of state, when switching off as well as on.
    manager->getPlayhead().setPlaying (true);

    // Carries the result out of the locked scope, so that the other engines are called without
    // holding this lock.
    auto sequencerStopped = false;

    {
        const juce::ScopedLock sl (lock);

        if (! shouldBeActive && isSequencerActive())
        {
            sequencerActive.store (false);
            sequencerStopped = true;

            if (isCurrent())
                listeners.call ([this] (Listener& l) { l.sequencerActiveChanged (isSequencerActive()); });
        }
    }

    // Whether or not this change is passed on: the sequencer runs only where the engine does.
    if (sequencerStopped)
        forEachLinkedEngine ([] (QBArpEngine& other) { other.setSequencerActive (false, false); });

    {
        const juce::ScopedLock sl (lock);
        // Sent whether or not this layer is the selected one, unlike the sequencer notice above.
        listeners.call ([this] (Listener& l) { l.activeChanged (isActive()); });
    }

    // The others get propagate as false, so they do not pass the change on again.
    if (propagate)
        forEachLinkedEngine ([shouldBeActive] (QBArpEngine& other) { other.setActive (shouldBeActive, false); });
}

void QBArpEngine::setSequencerActive (bool shouldBeActive, bool propagate)
{
    {
        const juce::ScopedLock sl (lock);

        if (isSequencerActive() == shouldBeActive)
            return;

        sequencerActive.store (shouldBeActive);
    }

    // Starting the sequencer always starts the engine, here and on all linked layers, even when
    // propagate is false. Linked engines that are already active return at once. Stopping the
    // sequencer leaves the engine running.
    if (shouldBeActive)
        setActive (true, true);

    {
        const juce::ScopedLock sl (lock);

        if (isCurrent())
            listeners.call ([this] (Listener& l) { l.sequencerActiveChanged (isSequencerActive()); });
    }

    if (propagate)
        forEachLinkedEngine ([shouldBeActive] (QBArpEngine& other) { other.setSequencerActive (shouldBeActive, false); });
}

void QBArpEngine::setArpeggiatorMode (QBArpeggiatorMode newMode, bool propagate)
{
    {
        const juce::ScopedLock sl (lock);

        // The same mode again does nothing, not even for linked engines whose mode differs.
        if (getArpeggiatorMode() == newMode)
            return;

        mode.store (newMode);

        if (isCurrent())
            listeners.call ([this] (Listener& l) { l.modeChanged (getArpeggiatorMode()); });
    }

    if (propagate)
        forEachLinkedEngine ([newMode] (QBArpEngine& other) { other.setArpeggiatorMode (newMode, false); });
}

void QBArpEngine::setSwing (int newSwing, bool propagate)
{
    newSwing = swingWithin (newSwing);

    {
        const juce::ScopedLock sl (lock);
        // There is no test for an equal value here, so setting the same swing again still tells
        // the listeners and brings linked engines into line. setArpeggiatorNoteLength works the
        // same way.
        swing.store (newSwing);

        if (isCurrent())
            listeners.call ([this] (Listener& l) { l.swingChanged (getSwing()); });
    }

    if (propagate)
        forEachLinkedEngine ([newSwing] (QBArpEngine& other) { other.setSwing (newSwing, false); });
}

void QBArpEngine::setArpeggiatorNoteLength (QBNoteLength newLength, bool propagate)
{
    // A controller mapping's top value lands one past the table.
    newLength = QBNoteLengths::fromIndex ((int) newLength);

    {
        const juce::ScopedLock sl (lock);
        noteLength.store (newLength);

        if (isCurrent())
            listeners.call ([this] (Listener& l) { l.noteLengthChanged (getArpeggiatorNoteLength()); });
    }

    if (propagate)
        forEachLinkedEngine ([newLength] (QBArpEngine& other) { other.setArpeggiatorNoteLength (newLength, false); });
}

void QBArpEngine::setSequencerLength (int newLength, bool propagate)
{
    // Limited before the comparison, so a request beyond the range counts as no change when the
    // length is already at that end.
    newLength = sequencerLengthWithin (newLength);

    {
        const juce::ScopedLock sl (lock);

        if (getSequencerLength() == newLength)
            return;

        sequencerLength.store (newLength);

        if (isCurrent())
            listeners.call ([this] (Listener& l) { l.sequencerLengthChanged (getSequencerLength()); });
    }

    if (propagate)
        forEachLinkedEngine ([newLength] (QBArpEngine& other) { other.setSequencerLength (newLength, false); });
}

//==============================================================================
template <typename Value>
void QBArpEngine::setStepValue (int step, std::atomic<Value> QBArpStep::* field, Value value, void (Listener::* changed) (int))
{
    if (! isStepIndex (step))
        return;

    {
        const juce::ScopedLock sl (lock);

        // An equal value returns before the linked engines are reached, so their step is left as
        // it is.
        if ((steps[(size_t) step].*field).load() == value)
            return;

        (steps[(size_t) step].*field).store (value);
    }

    // Step edits go to every linked engine, whatever called them.
    forEachLinkedEngine ([step, field, value] (QBArpEngine& other)
    {
        // Writes straight into the other engine under its own lock, without calling its setter or
        // its listeners.
        const juce::ScopedLock otherLock (other.lock);
        (other.steps[(size_t) step].*field).store (value);
    });

    const juce::ScopedLock sl (lock);

    if (isCurrent())
        listeners.call ([changed, step] (Listener& l) { (l.*changed) (step); });
}

void QBArpEngine::setVolumeForStep (int step, float volume)
{
    setStepValue (step, &QBArpStep::volume, stepVolumeWithin (volume), &Listener::stepVolumeChanged);
}

void QBArpEngine::setPanForStep (int step, float pan)
{
    setStepValue (step, &QBArpStep::pan, stepPanWithin (pan), &Listener::stepPanChanged);
}

void QBArpEngine::setOctIndexForStep (int step, int octIndex)
{
    // The index is stored unlimited and is narrowed only when the step is played.
    setStepValue (step, &QBArpStep::octIndex, octIndex, &Listener::stepOctaveChanged);
}

void QBArpEngine::setDensityForStep (int step, int density)
{
    // The limit matters because the density is used as an index into ratchetTriggers while
    // playing.
    setStepValue (step, &QBArpStep::density, densityWithin (density), &Listener::stepDensityChanged);
}

template <typename Value>
void QBArpEngine::copyLaneTo (QBArpEngine& other, std::atomic<Value> QBArpStep::* field) const
{
    const juce::ScopedLock otherLock (other.lock);

    // The source is read without its lock: every value is atomic on its own, though an edit made
    // during the copy may be caught only in part.
    for (size_t s = 0; s < (size_t) numSteps; ++s)
        (other.steps[s].*field).store ((steps[s].*field).load());
}

void QBArpEngine::copyAllLanesTo (QBArpEngine& other) const
{
    copyLaneTo (other, &QBArpStep::volume);
    copyLaneTo (other, &QBArpStep::pan);
    copyLaneTo (other, &QBArpStep::octIndex);
    copyLaneTo (other, &QBArpStep::density);
}

// The common end of every edit to a whole lane: it copies the finished lane to the linked engines,
// then tells this engine's listeners, whether or not the layer is selected. The caller must have
// left its own lock scope.
template <typename Value>
void QBArpEngine::finishLaneEdit (std::atomic<Value> QBArpStep::* field, void (Listener::* changed)(), bool toLinked)
{
    if (toLinked)
        forEachLinkedEngine ([this, field] (QBArpEngine& other) { copyLaneTo (other, field); });

    const juce::ScopedLock sl (lock);
    listeners.call ([changed] (Listener& l) { (l.*changed)(); });
}

template <typename Value>
void QBArpEngine::resetLane (std::atomic<Value> QBArpStep::* field, Value value, void (Listener::* changed)(), bool toLinked)
{
    {
        const juce::ScopedLock sl (lock);

        for (auto& step : steps)
            (step.*field).store (value);
    }

    finishLaneEdit (field, changed, toLinked);
}

void QBArpEngine::randomVolumeSequence()
{
    {
        const juce::ScopedLock sl (lock);

        // The values are drawn once and then copied, so linked engines get the same random
        // sequence and not one of their own.
        for (auto& step : steps)
            step.volume.store (random.nextFloat());
    }

    finishLaneEdit (&QBArpStep::volume, &Listener::volumeSequenceChanged, true);
}

void QBArpEngine::randomPanSequence()
{
    {
        const juce::ScopedLock sl (lock);

        // Stretches 0..1 to the full pan range: a draw of 0.75 gives half of maxStepPan on the
        // positive side, and 0.25 gives half on the negative side.
        for (auto& step : steps)
            step.pan.store (random.nextFloat() * 2.0f * maxStepPan - maxStepPan);
    }

    finishLaneEdit (&QBArpStep::pan, &Listener::panSequenceChanged, true);
}

void QBArpEngine::randomOctSequence()
{
    {
        const juce::ScopedLock sl (lock);

        // Draws -2 to 2 evenly. As the outer two sound like -1 and 1, a step plays an octave down
        // or up two times in five each, and unshifted one time in five.
        for (auto& step : steps)
            step.octIndex.store (random.nextInt (5) - 2);
    }

    finishLaneEdit (&QBArpStep::octIndex, &Listener::octaveSequenceChanged, true);
}

void QBArpEngine::randomDensitySequence()
{
    {
        const juce::ScopedLock sl (lock);

        // Two to four different steps ratchet, each with a density of 1 to 5; all the others not.
        const auto numRatcheted = random.nextInt (3) + 2;
        std::array<bool, numSteps> chosen {};

        for (auto numChosen = 0; numChosen < numRatcheted;)
        {
            // A step that was already chosen is drawn again without counting, so the chosen steps
            // are all different. The loop can end only if there are at least as many steps as
            // numRatcheted, which is at most 4.
            if (auto& c = chosen[(size_t) random.nextInt (numSteps)]; ! c)
            {
                c = true;
                ++numChosen;
            }
        }

        for (size_t s = 0; s < (size_t) numSteps; ++s)
            steps[s].density.store (chosen[s] ? random.nextInt (maxDensity) + 1 : 0);
    }

    finishLaneEdit (&QBArpStep::density, &Listener::densitySequenceChanged, true);
}

void QBArpEngine::resetVolumeSequence()   { resetLane (&QBArpStep::volume, QBArpStep::defaultVolume, &Listener::volumeSequenceChanged, true); }
void QBArpEngine::resetPanSequence()      { resetLane (&QBArpStep::pan, 0.0f, &Listener::panSequenceChanged, true); }
void QBArpEngine::resetOctSequence()      { resetLane (&QBArpStep::octIndex, 0, &Listener::octaveSequenceChanged, true); }
void QBArpEngine::resetDensitySequence()  { resetLane (&QBArpStep::density, 0, &Listener::densitySequenceChanged, true); }

//==============================================================================
void QBArpEngine::resetToDefaults()
{
    // Switching off also stops a running sequencer here and on the linked layers, so the sequencer
    // needs no call of its own.
    setActive (false, true);
    setSwing (0, true);
    setArpeggiatorMode (defaultMode, true);
    setArpeggiatorNoteLength (defaultNoteLength, true);
    resetVolumeSequence();
    resetPanSequence();
    resetOctSequence();
    resetDensitySequence();
    setSequencerLength (defaultSequencerLength, true);

    manager->getArpsManager().resetLoadedPattern (layerIndex);
}

//==============================================================================
void QBArpEngine::toXml (juce::XmlElement& element, bool excludeActive) const
{
    // Leaving the attribute out also lets a later load keep the engine's state, since loadFromXml
    // falls back to the present one.
    if (! excludeActive)
        element.setAttribute (activeAttribute, isActive() ? 1 : 0);

    element.setAttribute (sequencerActiveAttribute, isSequencerActive() ? 1 : 0);
    element.setAttribute (sequencerLengthAttribute, getSequencerLength());
    element.setAttribute (swingAttribute, getSwing());
    element.setAttribute (modeAttribute, (int) getArpeggiatorMode());
    element.setAttribute (stepLengthAttribute, (int) getArpeggiatorNoteLength());

    // The steps sit beside the empty marker, not inside it.
    element.createNewChildElement (sequencerStepsTag);

    for (int s = 0; s < numSteps; ++s)
    {
        const auto& step = steps[(size_t) s];
        auto* child = element.createNewChildElement (stepTagPrefix + juce::String (s));
        child->setAttribute (volumeAttribute, (double) step.volume.load());
        child->setAttribute (panAttribute, (double) step.pan.load());
        // Written as stored, so an index beyond -2..2 survives saving and loading.
        child->setAttribute (octaveIndexAttribute, step.octIndex.load());
        child->setAttribute (densityAttribute, step.density.load());
    }
}

void QBArpEngine::loadFromXml (const juce::XmlElement* element, bool excludeActive, bool propagate)
{
    if (element == nullptr)
        return;

    // This must come before the sequencer state: switching the engine off stops the sequencer, and
    // switching the sequencer on starts the engine. A state with active 0 and sequencerActive 1
    // therefore ends with both running, and excludeActive does not prevent that start.
    if (! excludeActive)
        setActive (element->getBoolAttribute (activeAttribute, isActive()), propagate);

    // Missing attributes differ in effect: sequencer state, length and swing go to their defaults,
    // while mode and rate keep their present values.
    setSequencerActive (element->getBoolAttribute (sequencerActiveAttribute, false), propagate);
    setSequencerLength (element->getIntAttribute (sequencerLengthAttribute, defaultSequencerLength), propagate);
    setSwing (element->getIntAttribute (swingAttribute, 0), propagate);
    setArpeggiatorMode (modeFromStored (element->getIntAttribute (modeAttribute, (int) getArpeggiatorMode())), propagate);

    // The older coding wins where both are present.
    setArpeggiatorNoteLength (element->hasAttribute (olderNoteLengthAttribute)
                                  ? noteLengthFromOlderCoding (element->getIntAttribute (olderNoteLengthAttribute))
                                  : QBNoteLengths::fromIndex (element->getIntAttribute (stepLengthAttribute, (int) getArpeggiatorNoteLength())),
                              propagate);

    // The empty marker alone decides whether steps are loaded. Without it the lanes go back to
    // their defaults, even if step elements are there.
    if (element->getChildByName (sequencerStepsTag) == nullptr)
    {
        resetLane (&QBArpStep::volume, QBArpStep::defaultVolume, &Listener::volumeSequenceChanged, propagate);
        resetLane (&QBArpStep::octIndex, 0, &Listener::octaveSequenceChanged, propagate);
        resetLane (&QBArpStep::density, 0, &Listener::densitySequenceChanged, propagate);
        resetLane (&QBArpStep::pan, 0.0f, &Listener::panSequenceChanged, propagate);
        return;
    }

    readSteps (*element);

    // All lanes are copied after reading, so linked engines also receive the steps that had no
    // element and kept this engine's values.
    if (propagate)
        forEachLinkedEngine ([this] (QBArpEngine& other) { copyAllLanesTo (other); });

    listeners.call ([] (Listener& l) { l.volumeSequenceChanged(); });
    listeners.call ([] (Listener& l) { l.panSequenceChanged(); });
    listeners.call ([] (Listener& l) { l.octaveSequenceChanged(); });
    listeners.call ([] (Listener& l) { l.densitySequenceChanged(); });
}

void QBArpEngine::readSteps (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);

    // Only the element's own children count: steps inside "sequencerSteps" are not read, and a
    // step without its element keeps its values.
    for (int s = 0; s < numSteps; ++s)
    {
        const auto* stored = element.getChildByName (stepTagPrefix + juce::String (s));

        if (stored == nullptr)
            continue;

        auto& step = steps[(size_t) s];
        // Within a step element that is present, a missing attribute takes its default rather than
        // the old value. Volume, pan and density are limited here because they are stored
        // directly, without the setters.
        step.volume.store (stepVolumeWithin (stored->getDoubleAttribute (volumeAttribute, QBArpStep::defaultVolume)));
        step.pan.store (stepPanWithin (stored->getDoubleAttribute (panAttribute, 0.0)));
        step.octIndex.store (stored->getIntAttribute (octaveIndexAttribute, 0));
        step.density.store (densityWithin (stored->getIntAttribute (densityAttribute, 0)));
    }
}
