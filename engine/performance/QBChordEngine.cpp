#include "engine/performance/QBChordEngine.h"

#include "core/QBManager.h"
#include "engine/performance/QBChordTables.h"
#include "engine/performance/QBMidiManager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace
{
    constexpr int maxChordNotes = QBChordTables::maxChordNotes;
    constexpr int onScreenChannel = 2;          // the first member channel of the MPE zone
    constexpr int onScreenQueueBytes = 1024;    // a few hundred queued notes before it grows
    constexpr int numMemberChannels = 15;
    constexpr int placeholderNote = -1;         // the assigner's "no note played yet"

    // The panel's ranges; stored and directly written values are read within them.
    constexpr int numKeys = 12;
    constexpr int maxOctaveOffset = 4, maxInversion = 4, centreOffset = 2;
    constexpr int maxPercent = 100;
    constexpr int maxStrumMode = 2;

    enum StrumMode { strumUp = 0, strumDown = 1, strumRandom = 2 };

    constexpr float quarterSecond = 0.25f;
    constexpr float glideRateFactor = 5.0f;         // a unit of bendAmount lasts rate x 5 / 100 samples: 50 ms

    void addNoteOn (juce::MidiBuffer& out, int channel, int note, int velocity, int position)
    {
        const juce::uint8 bytes[] { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity };
        out.addEvent (bytes, 3, position);
    }

    void addNoteOff (juce::MidiBuffer& out, int channel, int note, int position)
    {
        const juce::uint8 bytes[] { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 0 };
        out.addEvent (bytes, 3, position);
    }

    void addPitchBend (juce::MidiBuffer& out, int channel, int value, int position)
    {
        const juce::uint8 bytes[] { (juce::uint8) (0xe0 | (channel - 1)), (juce::uint8) (value & 0x7f), (juce::uint8) ((value >> 7) & 0x7f) };
        out.addEvent (bytes, 3, position);
    }

    /** A pitch above 127 keeps its pitch class within 116..127; a negative one becomes its
        pitch class 0..11. */
    int foldIntoMidiRange (int pitch) noexcept
    {
        constexpr int highestOctaveStart = 116;

        if (pitch > 127)
            return highestOctaveStart + (pitch - highestOctaveStart) % 12;

        if (pitch < 0)
            return (pitch % 12 + 12) % 12;

        return pitch;
    }

    /** The 14-bit per-note bend that moves a note by `semitones` at the MPE pitch-bend depth.
        A depth of 0 cannot bend at all, so it stays at the centre. */
    int bendValueFor (int semitones, int depth) noexcept
    {
        if (depth <= 0)
            return QBChordEngine::centreBend;

        const auto value = semitones > 0 ? (float) semitones * 8191.0f / (float) depth + 8192.0f
                                         : (float) (semitones + depth) * 8192.0f / (float) depth;

        return juce::jlimit (0, QBChordEngine::maxBend, (int) value);
    }
}

/** The settings one chord is built with, read once at its note-on and held in range. */
struct QBChordEngine::ChordSettings
{
    int key, scale, chordType, octaveOffset, inversion, velocityOffset, strumOffset, strumOffsetMode;
};

QBChordEngine::QBChordEngine (QBManager* owner)
    : manager (owner)
{
    chordNotes.reserve (maxChordNotes);
    bendTargets.reserve (maxChordNotes);
    bendRamps.reserve (maxChordNotes);
    uiNoteQueue.ensureSize (onScreenQueueBytes);
}

void QBChordEngine::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    chordNotes.reserve (maxChordNotes);
    bendTargets.reserve (maxChordNotes);
    bendRamps.reserve (maxChordNotes);
    reserveChannelStorage();
}

void QBChordEngine::reserveChannelStorage()
{
    // The MIDI manager's assigner keeps a list of notes per member channel, made at the
    // channel's first note. Taking every channel once here, for a note number no key has, makes
    // them all before the first block; giving them back leaves the assignment as it was. The
    // four layers share the assigner; doing it again changes nothing.
    std::array<int, numMemberChannels> taken {};

    for (auto& channel : taken)
        channel = takeChannel (placeholderNote);

    for (auto channel : taken)
        freeChannel (placeholderNote, channel);
}

//==============================================================================
void QBChordEngine::noteOn (int note, juce::uint8 velocity)
{
    const juce::uint8 bytes[] { (juce::uint8) (0x90 | (onScreenChannel - 1)), (juce::uint8) (note & 127), (juce::uint8) juce::jmin ((int) velocity, 127) };
    const juce::ScopedLock sl (uiNoteQueueLock);
    uiNoteQueue.addEvent (bytes, 3, 0);
}

void QBChordEngine::noteOff (int note)
{
    const juce::uint8 bytes[] { (juce::uint8) (0x80 | (onScreenChannel - 1)), (juce::uint8) (note & 127), 0 };
    const juce::ScopedLock sl (uiNoteQueueLock);
    uiNoteQueue.addEvent (bytes, 3, 0);
}

void QBChordEngine::takeOnScreenNotes (juce::MidiBuffer& midiIn)
{
    // Only tried: when the editor is appending right now, its notes wait for the next block.
    const juce::ScopedTryLock sl (uiNoteQueueLock);

    if (! sl.isLocked() || uiNoteQueue.isEmpty())
        return;

    midiIn.addEvents (uiNoteQueue, 0, -1, 0);
    uiNoteQueue.clear();
}

//==============================================================================
void QBChordEngine::processBlock (juce::MidiBuffer& midiIn, juce::MidiBuffer& midiOut, int numSamples)
{
    // A block of 0 samples has no position to play anything at: the queue waits.
    if (numSamples <= 0)
        return;

    takeOnScreenNotes (midiIn);

    auto event = midiIn.cbegin();
    const auto end = midiIn.cend();

    // An event outside the block is played at its nearest edge rather than lost: a lost
    // note-off would leave the chord hanging.
    const auto positionOf = [&] (int from)
    {
        return event == end ? numSamples : juce::jlimit (from, numSamples - 1, (*event).samplePosition);
    };

    // From event to event, strum note to strum note and bend update to bend update.
    for (int h = 0; h < numSamples;)
    {
        if (event != end && positionOf (h) == h)
        {
            handleEvent (*event, h, midiOut);
            ++event;
        }

        if (nextStrumTime (h, numSamples) == h)
            sendDueStrumNotes (h, midiOut);

        if (samplesToNextBendUpdate < 1)
            sendBendUpdate (h, midiOut);

        auto next = juce::jmin (positionOf (h), nextStrumTime (h, numSamples));

        if (isAnyRampRunning())
        {
            next = juce::jmin (next, h + samplesToNextBendUpdate);
            samplesToNextBendUpdate -= next - h;
        }

        for (auto& entry : chordNotes)
            if (! entry.triggered)
                entry.strumDelay -= next - h;

        h = next;
    }
}

void QBChordEngine::handleEvent (const juce::MidiMessageMetadata& event, int position, juce::MidiBuffer& midiOut)
{
    const auto* data = event.data;
    const auto status = event.numBytes > 0 ? (int) data[0] : 0;

    if (status < 0x80 || status > 0x9f)
    {
        midiOut.addEvent (data, event.numBytes, position);
        return;
    }

    // Played notes never pass: only chord notes leave the generator.
    if (event.numBytes < 3)
        return;

    const auto note = data[1] & 0x7f;
    const auto velocity = data[2] & 0x7f;
    const auto channel = (status & 0x0f) + 1;

    if ((status & 0xf0) == 0x90 && velocity > 0)
    {
        if (bendEnabled && currentRoot != noChord)
        {
            startGlide (note, velocity, channel);
            return;
        }

        sendNoteOffs (position, midiOut);
        startChord (note, velocity, channel);
        return;
    }

    if (note != currentRoot)
        return;

    sendNoteOffs (position, midiOut);
    chordNotes.clear();
    bendTargets.clear();
    bendRamps.clear();
    currentRoot = noChord;
}

void QBChordEngine::releaseChord (juce::MidiBuffer& midiOut)
{
    sendNoteOffs (0, midiOut);
    chordNotes.clear();
    bendTargets.clear();
    bendRamps.clear();
    currentRoot = noChord;
}

void QBChordEngine::sendNoteOffs (int position, juce::MidiBuffer& midiOut)
{
    // A glide leaves the channels bent; the next note on a channel would start from there.
    const auto glided = ! bendTargets.empty();

    for (const auto& entry : chordNotes)
    {
        if (! entry.triggered)
            continue;

        addNoteOff (midiOut, entry.channel, entry.note, position);

        if (glided)
            addPitchBend (midiOut, entry.channel, centreBend, position);

        freeChannel (entry.note, entry.channel);
    }
}

void QBChordEngine::startChord (int root, int velocity, int channel)
{
    chordNotes.clear();
    currentRoot = root;
    getChordNotes (root, velocity, channel);
    std::swap (chordNotes, bendTargets);
    bendTargets.clear();
    bendRamps.clear();
}

void QBChordEngine::startGlide (int root, int velocity, int channel)
{
    currentRoot = root;
    getChordNotes (root, velocity, channel);
    fillMissingTargets();

    if (bendRamps.empty())
    {
        bendRamps.resize (chordNotes.size());
    }
    else
    {
        // A new key retargets the ramps from wherever they stand.
        for (auto& ramp : bendRamps)
        {
            ramp.target = ramp.current;
            ramp.samplesLeft = 0;
        }
    }

    const auto amount = juce::jlimit (1, maxPercent, bendAmount.load());
    const auto length = (int) ((float) amount * (sampleRate * glideRateFactor) / (float) maxPercent);
    const auto depth = readMpePitchBendDepth();

    for (size_t j = 0; j < bendRamps.size(); ++j)
    {
        auto& ramp = bendRamps[j];
        ramp.length = length;
        const auto value = (float) bendValueFor (bendTargets[j].note - chordNotes[j].note, depth);

        if (value == ramp.target)
            continue;

        ramp.target = value;

        if (length > 0)
        {
            ramp.samplesLeft = length;
            ramp.increment = (value - ramp.current) / (float) length;
        }
        else
        {
            ramp.current = value;
            ramp.samplesLeft = 0;
        }
    }
}

void QBChordEngine::fillMissingTargets()
{
    // A new chord type may have fewer notes than the chord that sounds: the extra sounding
    // notes move with the chord's first note, so the chord keeps its shape.
    if (bendTargets.size() > chordNotes.size())
        bendTargets.resize (chordNotes.size());

    const auto move = bendTargets.front().note - chordNotes.front().note;

    for (auto j = bendTargets.size(); j < chordNotes.size(); ++j)
    {
        auto extra = chordNotes[j];
        extra.note = juce::jlimit (0, 127, extra.note + move);
        bendTargets.push_back (extra);
    }
}

//==============================================================================
int QBChordEngine::nextStrumTime (int position, int numSamples) const noexcept
{
    auto time = numSamples;

    if (currentRoot == noChord)
        return time;

    for (const auto& entry : chordNotes)
        if (! entry.triggered)
            time = juce::jmin (time, position + entry.strumDelay);

    return time;
}

void QBChordEngine::sendDueStrumNotes (int position, juce::MidiBuffer& midiOut)
{
    const auto glided = ! bendTargets.empty();

    for (size_t j = 0; j < chordNotes.size(); ++j)
    {
        auto& entry = chordNotes[j];

        if (entry.triggered || entry.strumDelay > 0)
            continue;

        entry.channel = takeChannel (entry.note);
        entry.triggered = true;

        // A note strummed while the chord glides starts where its ramp stands.
        if (glided && j < bendRamps.size())
            addPitchBend (midiOut, entry.channel, (int) bendRamps[j].current, position);

        addNoteOn (midiOut, entry.channel, entry.note, entry.velocity, position);
    }
}

void QBChordEngine::sendBendUpdate (int position, juce::MidiBuffer& midiOut)
{
    for (size_t j = 0; j < bendRamps.size(); ++j)
    {
        auto& ramp = bendRamps[j];

        if (ramp.samplesLeft > bendUpdateInterval)
        {
            ramp.samplesLeft -= bendUpdateInterval;
            ramp.current += (float) bendUpdateInterval * ramp.increment;
        }
        else
        {
            ramp.current = ramp.target;
            ramp.samplesLeft = 0;
        }

        // A note still waiting for its strum has no channel of its own yet.
        if (j < chordNotes.size() && chordNotes[j].triggered)
            addPitchBend (midiOut, chordNotes[j].channel, juce::jlimit (0, maxBend, (int) ramp.current), position);
    }

    samplesToNextBendUpdate = bendUpdateInterval;
}

bool QBChordEngine::isAnyRampRunning() const noexcept
{
    return std::any_of (bendRamps.begin(), bendRamps.end(), [] (const auto& r) { return r.samplesLeft > 0; });
}

//==============================================================================
QBChordEngine::ChordSettings QBChordEngine::readChordSettings() const
{
    return { juce::jlimit (0, numKeys - 1, key.load()),
             juce::jlimit (0, QBChordTables::numScales - 1, scale.load()),
             juce::jlimit (0, QBChordTables::numChordTypes - 1, chordType.load()),
             juce::jlimit (0, maxOctaveOffset, octaveOffset.load()),
             juce::jlimit (0, maxInversion, inversion.load()),
             juce::jlimit (0, maxPercent, velocityOffset.load()),
             juce::jlimit (0, maxPercent, strumOffset.load()),
             strumOffsetMode.load() };
}

void QBChordEngine::getChordNotes (int root, int velocity, int channel)
{
    const auto settings = readChordSettings();
    const auto& intervals = QBChordTables::chordTypes[(size_t) settings.chordType].intervals;
    const auto& pitchMap = QBChordTables::scales[(size_t) settings.scale].pitchMap;
    const auto n = intervals.size();

    bendTargets.clear();

    // Velocities spread from the played one down to a floor, on the notes in random order.
    std::array<int, maxChordNotes> velocities {};
    const auto lowest = juce::jmax ((float) ((maxPercent - settings.velocityOffset) * velocity) / (float) maxPercent, 1.0f);
    const auto velocityStep = ((float) velocity - lowest) / (float) (n - 1);

    for (int i = 0; i < n; ++i)
        velocities[(size_t) i] = juce::jmax (1, (int) ((float) velocity - (float) i * velocityStep));

    shuffle ({ velocities.data(), (size_t) n });

    std::array<int, maxChordNotes> delays {};
    const auto strumStep = (float) settings.strumOffset * (sampleRate * quarterSecond) / (float) maxPercent;

    for (int i = 0; i < n; ++i)
        delays[(size_t) i] = (int) ((float) i * strumStep);

    orderNotesForStrum (settings.strumOffsetMode, { delays.data(), (size_t) n });

    // Positive inversions raise the lowest intervals by an octave, in turn; negative ones lower
    // the highest.
    std::array<int, maxChordNotes> octaveShifts {};
    const auto inversionSteps = settings.inversion - centreOffset;
    const auto steps = std::abs (inversionSteps);

    for (int i = 0; i < n; ++i)
        octaveShifts[(size_t) i] = steps / n + (i < steps % n ? 1 : 0);

    if (inversionSteps < 0)
    {
        std::reverse (octaveShifts.begin(), octaveShifts.begin() + n);

        for (int i = 0; i < n; ++i)
            octaveShifts[(size_t) i] = -octaveShifts[(size_t) i];
    }

    // Each note is snapped as if the scale started on C, then raised to the key.
    const auto playedNote = juce::jlimit (0, 127, root);

    for (int i = 0; i < n; ++i)
    {
        const auto m = playedNote + intervals[i];
        const auto pitch = settings.key + 12 * (m / 12) + pitchMap[(size_t) (m % 12)]
                         + 12 * (octaveShifts[(size_t) i] + settings.octaveOffset - centreOffset);

        bendTargets.push_back ({ foldIntoMidiRange (pitch), velocities[(size_t) i], channel, false, delays[(size_t) i] });
    }
}

void QBChordEngine::orderNotesForStrum (int mode, std::span<int> values)
{
    switch (mode)
    {
        case strumUp:       std::sort (values.begin(), values.end()); break;
        case strumDown:     std::sort (values.begin(), values.end(), std::greater<int>()); break;
        case strumRandom:   shuffle (values); break;
        default:            break;
    }
}

void QBChordEngine::shuffle (std::span<int> values)
{
    // A fresh generator for every shuffle, seeded from the engine's random source.
    std::mt19937 generator ((std::uint32_t) random.nextInt());

    for (size_t i = 1; i < values.size(); ++i)
    {
        const auto j = (size_t) std::uniform_int_distribution<int> (0, (int) i) (generator);

        if (j != i)
            std::swap (values[i], values[j]);
    }
}

//==============================================================================
int QBChordEngine::takeChannel (int note)
{
    return manager->getMidiManager().getChannelAssigner().findMidiChannelForNewNote (note);
}

void QBChordEngine::freeChannel (int note, int channel)
{
    manager->getMidiManager().getChannelAssigner().noteOff (note, channel);
}

int QBChordEngine::readMpePitchBendDepth() const
{
    auto& midiManager = manager->getMidiManager();
    const juce::ScopedLock sl (midiManager.getLock());
    return midiManager.getMpePitchBendDepth();
}

//==============================================================================
void QBChordEngine::resetSettings()
{
    enabled = false;
    key = 0;
    scale = 2;
    chordType = 4;
    octaveOffset = 2;
    inversion = 2;
    velocityOffset = 0;
    strumOffset = 0;
    strumOffsetMode = 0;
    bendEnabled = false;
    bendAmount = 0;
}

void QBChordEngine::toXml (juce::XmlElement& element) const
{
    element.setAttribute ("enabled", enabled ? 1 : 0);
    element.setAttribute ("key", key.load());
    element.setAttribute ("scale", scale.load());
    element.setAttribute ("chordType", chordType.load());
    element.setAttribute ("octaveOffset", octaveOffset.load());
    element.setAttribute ("inversion", inversion.load());
    element.setAttribute ("velocityOffset", velocityOffset.load());
    element.setAttribute ("strumOffset", strumOffset.load());
    element.setAttribute ("strumOffsetMode", strumOffsetMode.load());
    element.setAttribute ("bendEnabled", bendEnabled ? 1 : 0);
    element.setAttribute ("bendAmount", bendAmount.load());
}

void QBChordEngine::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // A missing attribute reads as 0 or false; a damaged value is held within the panel's range.
    const auto loadSwitch = [this, element] (qbr::RelaxedAtomic<bool>& setting, const char* name)
    {
        const auto value = element->getBoolAttribute (name, false);

        if (value != setting)
        {
            setting = value;
            notifyChordSettingsChanged();
        }
    };

    const auto loadNumber = [this, element] (qbr::RelaxedAtomic<int>& setting, const char* name, int highest)
    {
        const auto value = juce::jlimit (0, highest, element->getIntAttribute (name, 0));

        if (value != setting)
        {
            setting = value;
            notifyChordSettingsChanged();
        }
    };

    loadSwitch (enabled, "enabled");
    loadNumber (key, "key", numKeys - 1);
    loadNumber (scale, "scale", QBChordTables::numScales - 1);
    loadNumber (chordType, "chordType", QBChordTables::numChordTypes - 1);
    loadNumber (octaveOffset, "octaveOffset", maxOctaveOffset);
    loadNumber (inversion, "inversion", maxInversion);
    loadNumber (velocityOffset, "velocityOffset", maxPercent);
    loadNumber (strumOffset, "strumOffset", maxPercent);
    loadNumber (strumOffsetMode, "strumOffsetMode", maxStrumMode);
    loadSwitch (bendEnabled, "bendEnabled");
    loadNumber (bendAmount, "bendAmount", maxPercent);
}

void QBChordEngine::notifyChordSettingsChanged()
{
    listeners.call ([] (Listener& l) { l.chordSettingsChanged(); });
}
