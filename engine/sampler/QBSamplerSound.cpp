/*
 * Keeps one mapped sound's region, loop and key range consistent while they change, and tells the
 * file pool which frames to preload. Open file handles enter through create(), live in the sample
 * layers, and go back to the pool from the destructor. A position setter limits its value, pushes
 * the opposite end if the two come too close, and finishes in updatePreloadRegions(), which turns
 * the stored positions into frames per layer. The two loop fields carry two units, fractions of
 * the file or beats / 100, so code that touches them has to look at loopPositionSync first, and a
 * switch of that flag converts both.
 */
#include "engine/sampler/QBSamplerSound.h"

#include "engine/sampler/streaming/QBSoundFilePool.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace
{
    // Dividing by 100 is rarely exact in float, so code that needs the beat as an int rounds the
    // product with roundToInt instead of truncating it.
    constexpr float beatsPerStoredUnit = 100.0f;   // a loop point of k beats is stored as k / 100

    /** Whole beats [low, high] of the loop moved into [first, last], keeping its length, or
        becoming that range when it is not shorter. */
    void moveInto (int& low, int& high, int first, int last)
    {
        const auto length = high - low;

        // This early return also guarantees first <= last - length for the jlimit below. A loop
        // 0..2 moved into 3..18 becomes 3..5, while 10..20 moved into 3..8 becomes 3..8.
        if (length >= last - first)
        {
            low = first;
            high = last;
            return;
        }

        low = juce::jlimit (first, last - length, low);
        high = low + length;
    }
}

//==============================================================================
QBSamplerSound::Ptr QBSamplerSound::create (QBSoundFilePool& pool, std::vector<SampleLayerInput> inputs,
                                            int mappedNote, juce::uint8 layerIndex)
{
    std::vector<QBSampleLayer> layers;
    layers.reserve (inputs.size());
    // An empty list counts as refused from the start, so a sound built here has at least one
    // layer.
    auto refused = inputs.empty();

    for (auto& input : inputs)
    {
        if (refused)
            break;

        if (auto layer = QBSampleLayer::create (input.location, std::move (input.handle), input.tempo))
            layers.push_back (std::move (*layer));
        else
            refused = true;
    }

    if (! refused)
        return new QBSamplerSound (pool, std::move (layers), mappedNote, layerIndex);

    // The handles already taken go back; those not yet taken are still in `inputs`.
    for (auto& layer : layers)
        pool.release (layer.takeHandle());

    // Inputs whose handle was moved into a layer hold null by now and are skipped, so no handle is
    // released twice.
    for (auto& input : inputs)
        if (input.handle != nullptr)
            pool.release (std::move (input.handle));

    return nullptr;
}

// Leaves pool null and sampleLayers empty, so preloading, the beat grid and the release of handles
// all drop out, although numSampleLayers is at least 1. Code that indexes the layers must
// therefore test sampleLayers.empty(), not the count.
QBSamplerSound::QBSamplerSound (juce::uint8 owningLayerIndex, int root, int low, int layerCount)
    : currentSampleLayer (juce::jmax (1, layerCount) - 1),   // so the first sequential step plays layer 0
      layerIndex (owningLayerIndex),
      numSampleLayers (juce::jmax (1, layerCount)),
      rootNote (root),
      mappedNote (low),
      keyRangeLow (low),
      keyRangeHigh (low + 1)
{
    noteSet.setBit (juce::jlimit (0, maxKey + 1, low));
}

// Members initialise in the order the class declares them, not the order written here.
// currentSampleLayer comes before sampleLayers, so it reads the size of `layers` before the move
// empties it; numSampleLayers comes after and has to count the member. Moving these declarations
// in the class would break one or the other.
QBSamplerSound::QBSamplerSound (QBSoundFilePool& filePool, std::vector<QBSampleLayer> layers, int note, juce::uint8 owningLayerIndex)
    : currentSampleLayer ((int) layers.size() - 1),
      layerIndex (owningLayerIndex),
      pool (&filePool),
      sampleLayers (std::move (layers)),
      numSampleLayers ((int) sampleLayers.size()),
      rootNote (note),
      mappedNote (note),
      keyRangeLow (note),
      keyRangeHigh (note + 1)   // not clamped: a sound for key 127 holds [127, 128)
{
    noteSet.setBit (juce::jlimit (0, maxKey + 1, note));
    // The handles have no region from this sound yet; this sends the default one, the whole file,
    // and starts the first preload.
    updatePreloadRegions();
}

QBSamplerSound::~QBSamplerSound()
{
    releaseThumbnail();

    if (pool != nullptr)
        for (auto& layer : sampleLayers)
            if (layer.hasHandle())
                pool->release (layer.takeHandle());
}

bool QBSamplerSound::appliesToNote (int midiNoteNumber)
{
    const juce::ScopedLock sl (lock);
    return midiNoteNumber >= 0 && noteSet[midiNoteNumber];
}

//==============================================================================
std::optional<QBSamplerSound::BeatGrid> QBSamplerSound::getBeatGrid() const
{
    // Must come before the index below: a sound without sample data reports one layer or more but
    // has none to index.
    if (sampleLayers.empty())
        return std::nullopt;

    const auto& layer = sampleLayers[(size_t) juce::jlimit (0, numSampleLayers - 1, selectedSampleLayer.load())];
    const auto length = (double) layer.getLengthInFrames();
    const auto framesPerBeat = std::trunc (layer.getFramesPerBeat());   // the setters work in whole frames

    // Callers divide by framesPerBeat and length without a check of their own, so a grid is
    // returned only when both are positive.
    if (length <= 0.0 || framesPerBeat < 1.0)
        return std::nullopt;

    return BeatGrid { length, framesPerBeat };
}

void QBSamplerSound::fitLoopToRegionBeats()
{
    const auto grid = getBeatGrid();

    if (! grid.has_value())
        return;

    // Rounding inwards keeps only beats that lie wholly in the region. With 441000 frames and
    // 22050 per beat (20 beats), a region of 0.12 to 0.93 spans beats 2.4 to 18.6 and gives 3..18.
    const auto startBeat = (int) std::ceil (grid->length * getStartPosition() / grid->framesPerBeat);
    const auto endBeat = (int) std::floor (grid->length * getEndPosition() / grid->framesPerBeat);
    const auto lastBeat = juce::jmax (startBeat, endBeat);

    // A region from beat 2.4 to 2.9 gives startBeat 3 and endBeat 2; lastBeat is raised to 3, the
    // difference is 0, and the loop goes back to fractions.
    if (lastBeat - startBeat < 1)
    {
        switchLoopPositionSyncOff (*grid);
        return;
    }

    auto low = juce::roundToInt (getLoopStart() * beatsPerStoredUnit);
    auto high = juce::roundToInt (getLoopEnd() * beatsPerStoredUnit);
    const auto overlapLow = juce::jmax (low, startBeat);
    const auto overlapHigh = juce::jmin (high, lastBeat);

    // A loop that still overlaps the region is cut to it: 0..8 in 3..18 becomes 3..8. One that
    // lies wholly outside keeps its length and is moved in: 0..2 becomes 3..5.
    if (overlapLow < overlapHigh)
    {
        low = overlapLow;
        high = overlapHigh;
    }
    else
    {
        moveInto (low, high, startBeat, lastBeat);
    }

    loopStart.store ((float) low / beatsPerStoredUnit);
    loopEnd.store ((float) high / beatsPerStoredUnit);
}

void QBSamplerSound::setStartPosition (float x)
{
    const juce::ScopedLock sl (lock);

    // Out-of-range values are ignored, not clamped. The upper limit leaves room for a region of
    // minimumRegion before the end of the file.
    if (x == getStartPosition() || x < 0.0f || x >= 1.0f - minimumRegion)
        return;

    startPosition.store (x);

    // The new start wins and pushes the end along: with the end at 0.505, a start of 0.5 moves the
    // end to 0.51.
    if (x >= getEndPosition() - minimumRegion)
        endPosition.store (juce::jmin (1.0f, x + minimumRegion));

    // Compared as a fraction, since x is one and the stored loop start is in beats here. The loop
    // is refitted only once the region start has passed it.
    if (getLoopPositionSync() && x > getLoopStartFraction())
        fitLoopToRegionBeats();

    // The flag is read again on purpose: fitLoopToRegionBeats() may just have switched sync off,
    // and the loop, now in fractions, must then be held inside the region here.
    if (! getLoopPositionSync() && getStartPosition() >= getLoopStart())
    {
        loopStart.store (getStartPosition());

        if (getLoopEnd() - getStartPosition() <= minimumRegion)
            loopEnd.store (getStartPosition() + minimumRegion);
    }

    updatePreloadRegions();
}

void QBSamplerSound::setEndPosition (float x)
{
    const juce::ScopedLock sl (lock);

    if (x == getEndPosition() || x > 1.0f || x <= minimumRegion)
        return;

    endPosition.store (x);

    // Mirror of setStartPosition: the new end wins. With the start at 0.295, an end of 0.3 moves
    // the start back to 0.29.
    if (getStartPosition() + minimumRegion > x)
        startPosition.store (juce::jmax (0.0f, x - minimumRegion));

    if (getLoopPositionSync() && getLoopEndFraction() > x)
        fitLoopToRegionBeats();

    // As in setStartPosition, this also catches a loop whose sync was switched off by the refit
    // just above.
    if (! getLoopPositionSync() && getLoopEnd() >= getEndPosition())
    {
        loopEnd.store (getEndPosition());

        if (getLoopStart() + minimumRegion > getEndPosition())
            loopStart.store (getEndPosition() - minimumRegion);
    }

    updatePreloadRegions();
}

void QBSamplerSound::setLoopStart (float x)
{
    const juce::ScopedLock sl (lock);

    if (x == getLoopStart())
        return;

    // x is in the unit in force, beats / 100 here and a fraction in the other branch, and is not
    // rounded to a whole beat, so the caller has to pass one.
    if (const auto grid = getBeatGrid(); getLoopPositionSync() && grid.has_value())
    {
        const auto low = (float) std::ceil (grid->length * getStartPosition() / grid->framesPerBeat) / beatsPerStoredUnit;
        const auto high = (float) std::floor (grid->length * getEndPosition() / grid->framesPerBeat) / beatsPerStoredUnit;
        // A region without a whole beat can make low larger than high, which jlimit does not
        // accept, hence the explicit form. With region beats 3..18 the bounds are 0.03 and 0.18,
        // so 0.01 becomes 0.03 and 0.5 becomes 0.18.
        loopStart.store (x < low ? low : juce::jmin (high, x));

        // Compared as whole beats, because two floats meant as the same beat may differ slightly.
        // The loop keeps at least one beat: a start moved to 18 with the end at 8 sets the end to
        // 19.
        if (juce::roundToInt (getLoopStart() * beatsPerStoredUnit) >= juce::roundToInt (getLoopEnd() * beatsPerStoredUnit))
            loopEnd.store (getLoopStart() + 1.0f / beatsPerStoredUnit);   // one beat later
    }
    else
    {
        const auto low = getStartPosition();
        const auto high = getEndPosition() - minimumRegion;
        loopStart.store (x < low ? low : juce::jmin (high, x));

        if (getLoopStart() > getLoopEnd() - minimumRegion)
            loopEnd.store (getLoopStart() + minimumRegion);
    }

    updatePreloadRegions();
}

void QBSamplerSound::setLoopEnd (float x)
{
    const juce::ScopedLock sl (lock);

    if (x == getLoopEnd())
        return;

    if (const auto grid = getBeatGrid(); getLoopPositionSync() && grid.has_value())
    {
        // Both bounds sit one beat higher than in setLoopStart: the low one keeps a beat between
        // start and end, the high one allows the end one beat past the last whole beat. Region
        // beats 3..18 give 0.04 to 0.19.
        const auto low = (float) (std::ceil (grid->length * getStartPosition() / grid->framesPerBeat) + 1.0) / beatsPerStoredUnit;
        const auto high = (float) (std::floor (grid->length * getEndPosition() / grid->framesPerBeat) + 1.0) / beatsPerStoredUnit;
        loopEnd.store (x < low ? low : juce::jmin (high, x));

        if (juce::roundToInt (getLoopEnd() * beatsPerStoredUnit) <= juce::roundToInt (getLoopStart() * beatsPerStoredUnit))
            loopStart.store (getLoopEnd() - 1.0f / beatsPerStoredUnit);
    }
    else
    {
        const auto low = getStartPosition() + minimumRegion;
        const auto high = getEndPosition();
        loopEnd.store (x < low ? low : juce::jmin (high, x));

        // The end just set wins, and the start gives way to keep the minimum length.
        if (getLoopStart() + minimumRegion > getLoopEnd())
            loopStart.store (getLoopEnd() - minimumRegion);
    }

    updatePreloadRegions();
}

void QBSamplerSound::setLoopPositionSync (bool on)
{
    const juce::ScopedLock sl (lock);

    if (on == getLoopPositionSync())
        return;

    const auto grid = getBeatGrid();

    // Without a grid the loop points cannot be converted in either direction, so the flag stays as
    // it is.
    if (! grid.has_value())
        return;

    if (! on)
    {
        switchLoopPositionSyncOff (*grid);
        return;
    }

    // Truncates the region start, where fitLoopToRegionBeats() rounds it up: a region from beat
    // 2.4 to 18.6 gives 2..18 here.
    const auto startBeat = (int) (grid->length * getStartPosition() / grid->framesPerBeat);
    const auto endBeat = (int) (grid->length * getEndPosition() / grid->framesPerBeat);
    const auto lastBeat = juce::jmax (startBeat, endBeat);

    if (lastBeat - startBeat < 1)
        return;

    // Nearest whole beats, halves to even (the default rounding mode).
    auto low = (int) std::nearbyint (grid->length * getLoopStart() / grid->framesPerBeat);
    // With 20 beats in the file, a loop of 0.26 to 0.61 lies at beats 5.2 and 12.2 and becomes
    // 5..12.
    auto high = (int) std::nearbyint (grid->length * getLoopEnd() / grid->framesPerBeat);

    // A short loop can round to the same beat at both ends; widening it before moveInto() keeps it
    // one beat long and still inside the region.
    if (low == high)
        ++high;

    moveInto (low, high, startBeat, lastBeat);

    // A loop that ran to the end of the file reaches one beat past the last one; the reader
    // limits it to the region end.
    const auto endedAtFileEnd = getLoopEnd() >= 1.0f;
    // endedAtFileEnd has to be taken before these stores, since loopEnd holds beats afterwards. A
    // loop over a whole file of 20 beats becomes 0.00 to 0.21.
    loopStart.store ((float) low / beatsPerStoredUnit);
    loopEnd.store ((float) (endedAtFileEnd ? high + 1 : high) / beatsPerStoredUnit);
    loopPositionSync.store (true);
}

// Turns both loop points back into fractions, using the whole frames per beat of the grid. The
// callers hold the lock. In a file of 441000 frames with 22050 per beat, a stored 0.08 is beat 8
// and becomes 0.4.
void QBSamplerSound::switchLoopPositionSyncOff (const BeatGrid& grid)
{
    const auto toFraction = [&grid] (float stored) { return (float) (stored * beatsPerStoredUnit * grid.framesPerBeat / grid.length); };
    const auto start = toFraction (getLoopStart());
    const auto end = toFraction (getLoopEnd());

    loopStart.store (start);
    // The end may lie one beat past the file: beat 21 of 20 gives 1.05 and is cut to 1.
    loopEnd.store (start > end ? start : juce::jmin (1.0f, end));
    loopPositionSync.store (false);
}

float QBSamplerSound::getLoopStartFraction() const
{
    if (! getLoopPositionSync() || sampleLayers.empty())
        return getLoopStart();

    const auto& layer = sampleLayers[(size_t) juce::jlimit (0, numSampleLayers - 1, selectedSampleLayer.load())];
    // Uses the fractional frames per beat, unlike getBeatGrid(), so the result can differ slightly
    // from what switching sync off would store.
    return (float) (getLoopStart() * beatsPerStoredUnit * layer.getFramesPerBeat() / (double) layer.getLengthInFrames());
}

float QBSamplerSound::getLoopEndFraction() const
{
    if (! getLoopPositionSync() || sampleLayers.empty())
        return getLoopEnd();

    const auto& layer = sampleLayers[(size_t) juce::jlimit (0, numSampleLayers - 1, selectedSampleLayer.load())];
    return (float) (getLoopEnd() * beatsPerStoredUnit * layer.getFramesPerBeat() / (double) layer.getLengthInFrames());
}

// Takes no lock itself; the position setters call it last, still under theirs, so the handles get
// the region and the loop after both have been adjusted.
void QBSamplerSound::updatePreloadRegions()
{
    if (pool == nullptr)
        return;

    for (auto& layer : sampleLayers)
    {
        if (! layer.hasHandle())
            continue;

        const auto length = (double) layer.getLengthInFrames();
        // Starts round down and ends round up, so frames cut by a fraction are still included:
        // with 1000 frames, 0.1234 to 0.5678 gives 123 to 568. Layers of different length get
        // different frames from the same fractions.
        const auto startFrame = (int) std::floor (length * getStartPosition());
        const auto endFrame = (int) std::ceil (length * getEndPosition());
        int loopStartFrame, loopEndFrame;

        if (getLoopPositionSync())
        {
            const auto framesPerBeat = layer.getFramesPerBeat();   // each layer's own grid, fractional
            loopStartFrame = (int) std::floor (framesPerBeat * getLoopStart() * beatsPerStoredUnit);
            loopEndFrame = (int) std::ceil (framesPerBeat * getLoopEnd() * beatsPerStoredUnit);
        }
        else
        {
            loopStartFrame = (int) std::floor (length * getLoopStart());
            loopEndFrame = (int) std::ceil (length * getLoopEnd());
        }

        auto& handle = layer.getHandle();
        handle.setPreloadRegions (startFrame, endFrame, loopStartFrame, loopEndFrame);
        // The request names only the file and its id, so the regions have to be in the handle
        // before it is made.
        pool->requestPreload (handle.getFile(), handle.getFileId());
    }
}

std::optional<std::pair<juce::int64, juce::int64>> QBSamplerSound::readLoopPoints (const juce::StringPairArray& metadata)
{
    if (! (metadata.containsKey ("NumSampleLoops") && metadata.containsKey ("Loop0Start") && metadata.containsKey ("Loop0End")))
        return std::nullopt;

    // JUCE reads text that is not a number as 0, so a malformed count ends here as well.
    if (metadata["NumSampleLoops"].getIntValue() <= 0)
        return std::nullopt;

    const auto start = metadata["Loop0Start"].getLargeIntValue();
    const auto end = metadata["Loop0End"].getLargeIntValue();

    // Equal points pass; the setters widen such a loop to their minimum length.
    if (start > end)
        return std::nullopt;

    return std::pair { start, end };
}

void QBSamplerSound::readLoopFromMetadata()
{
    for (auto& layer : sampleLayers)
    {
        const auto points = readLoopPoints (layer.getHandle().getReader().metadataValues);
        const auto length = (double) layer.getLengthInFrames();

        if (! points.has_value() || length <= 0.0)
            continue;

        {
            const juce::ScopedLock sl (lock);
            loop.store (true);

            // The points set below are fractions, so beats have to be switched off first or the
            // setters would take them for beats / 100. The scope frees the lock before the setters
            // take it themselves.
            if (getLoopPositionSync())
                if (const auto grid = getBeatGrid())
                    switchLoopPositionSyncOff (*grid);
        }

        // If the new loop lies behind the old one, this call drags the end along and the next one
        // puts it right: from 0.2..0.6 to 0.8..0.9, the end goes to 0.81 first and then to 0.9.
        setLoopStart ((float) ((double) points->first / length));
        setLoopEnd ((float) ((double) points->second / length));
    }
}

//==============================================================================
void QBSamplerSound::setKeyRange (int low, int high)
{
    const juce::ScopedLock sl (lock);

    if (high - low < 1 || (low == getKeyRangeLow() && high == getKeyRangeHigh()))
        return;

    // The high end is lifted to the limited low end before it is limited itself, so the two cannot
    // cross: -5 and 12 become 0 and 12.
    low = juce::jlimit (0, maxKey, low);
    high = juce::jmax (high, low);
    high = juce::jlimit (0, maxKey, high);
    low = juce::jmin (low, high);

    for (int key = low; key < high; ++key)
        noteSet.setBit (key);

    keyRangeLow.store (low, std::memory_order_relaxed);
    keyRangeHigh.store (high, std::memory_order_relaxed);
    mappedNote.store (low, std::memory_order_relaxed);
}

// Stores both ends as given, without limiting or ordering them; with low above high,
// coversVelocity() matches nothing.
void QBSamplerSound::setVelocityRange (int low, int high)
{
    const juce::ScopedLock sl (lock);
    velocityRangeLow.store (low, std::memory_order_relaxed);
    velocityRangeHigh.store (high, std::memory_order_relaxed);
}

void QBSamplerSound::setRoundRobinLayer (int layer)
{
    const juce::ScopedLock sl (lock);
    roundRobinLayer.store (layer, std::memory_order_relaxed);
}

void QBSamplerSound::setSampleLayerOrder (int mode)
{
    const juce::ScopedLock sl (lock);
    sampleLayerOrder.store (mode, std::memory_order_relaxed);
}

bool QBSamplerSound::coversKey (int key) const noexcept
{
    // With the high end exclusive, neighbouring ranges such as [48, 60) and [60, 72) do not share
    // a key.
    return getKeyRangeLow() <= key && key < getKeyRangeHigh();
}

bool QBSamplerSound::coversVelocity (int velocity) const noexcept
{
    // Both ends count, so a split without overlap is 0..63 and 64..127.
    return getVelocityRangeLow() <= velocity && velocity <= getVelocityRangeHigh();
}

int QBSamplerSound::octaveSemitones (int index) noexcept
{
    // Index 2, the default, means no shift. Indices outside the table take the nearest end: -1
    // gives -24 and 9 gives 24.
    static constexpr int semitones[numOctaves] { -24, -12, 0, 12, 24 };
    return semitones[juce::jlimit (0, numOctaves - 1, index)];
}

//==============================================================================
void QBSamplerSound::getSettings (QBSoundSettings& s) const
{
    // Clears a reused record first, as the layers are appended below and would otherwise pile up.
    // The engine's copies (fine, glide, transpose, octave, voice mode) are not part of the record.
    s = {};

    for (const auto& layer : sampleLayers)
        s.entries.push_back ({ layer.getLocation(), layer.getTempo() });

    s.start = getStartPosition();
    s.end = getEndPosition();
    s.loopStart = getLoopStart();
    s.loopEnd = getLoopEnd();
    s.fadeIn = fadeIn.load();
    s.fadeOut = fadeOut.load();
    s.loopCrossfade = loopCrossfade.load();
    s.loop = loop.load() ? 1 : 0;
    s.pingPong = pingPong.load() ? 1 : 0;
    s.reverse = reverse.load() ? 1 : 0;
    s.volume = volume.load();
    s.pan = pan.load();
    s.tune = tune.load();
    s.rootNote = getRootNote();
    s.mappedNote = getMappedNote();
    s.keyRangeLow = getKeyRangeLow();
    s.keyRangeHigh = getKeyRangeHigh();
    s.velocityRangeLow = getVelocityRangeLow();
    s.velocityRangeHigh = getVelocityRangeHigh();
    s.zoomLeft = zoomLeft.load();
    s.zoomRight = zoomRight.load();
    s.repitchMode = repitchMode.load();
    s.formantMode = formantMode.load();
    s.tempoSync = tempoSync.load() ? 1 : 0;
    s.speedFactor = speedFactor.load();
    // Belongs with loopStart and loopEnd above, which are saved in their stored unit and can only
    // be read back correctly together with this flag.
    s.loopPositionSync = getLoopPositionSync() ? 1 : 0;
}

juce::String QBSamplerSound::settingsToBase64() const
{
    QBSoundSettings settings;
    getSettings (settings);
    return settings.toBase64();
}

// Only fills the record; applying it to a sound is up to the caller.
bool QBSamplerSound::settingsFromBase64 (const juce::String& text, QBSoundSettings& settings)
{
    return settings.fromBase64 (text);
}

//==============================================================================
void QBSamplerSound::setRootNote (int note)
{
    const juce::ScopedLock sl (lock);
    rootNote.store (juce::jlimit (0, maxKey, note), std::memory_order_relaxed);
}

// The old layers come back in `layers` with their handles, which the caller now has to release,
// since the destructor sees only the new set. Preload regions are not refreshed here.
void QBSamplerSound::swapSampleLayers (std::vector<QBSampleLayer>& layers) noexcept
{
    sampleLayers.swap (layers);
    numSampleLayers = (int) sampleLayers.size();

    // Stays 0 for an empty set, so the limits below remain valid. With three new layers, a
    // selected index of 4 becomes 2.
    const auto last = juce::jmax (0, numSampleLayers - 1);
    selectedSampleLayer.store (juce::jlimit (0, last, selectedSampleLayer.load()));
    currentSampleLayer.store (juce::jlimit (0, last, currentSampleLayer.load()));
}

void QBSamplerSound::makeThumbnail (juce::AudioFormatManager& formatManager, juce::AudioThumbnailCache& cache)
{
    thumbnail = std::make_unique<juce::AudioThumbnail> (thumbnailFramesPerPoint, formatManager, cache);
    // A new thumbnail has no source yet, so the old layer number must not survive it.
    thumbnailLayer = -1;
}

void QBSamplerSound::releaseThumbnail()
{
    // The destructor calls this too, possibly after an earlier release, so a missing thumbnail is
    // accepted.
    if (thumbnail != nullptr)
        thumbnail->clear();

    thumbnail.reset();
}
