#pragma once

#include "engine/sampler/streaming/QBSampleLocation.h"
#include "engine/sampler/streaming/QBSoundFileHandle.h"

#include <atomic>
#include <memory>
#include <optional>

/**
    One sample file of a sound: where it lives, its path, its open handle on the pooled file and
    its tempo. Owns the handle; the sound gives it back to the pool when it goes. Built on the
    thread that edits the sound list; afterwards the audio thread reads through the handle, and
    the fields never change except the tempo, which the editor writes under the sound's lock
    while voices read it (hence atomic).
*/
class QBSampleLayer
{
public:
    static constexpr int fallbackTempo = 120;

    /** A sample layer, or none when the handle is missing: a file that could not be opened is
        refused here rather than read later. A tempo of 0 or below is detected from the file. */
    static std::optional<QBSampleLayer> create (const QBSampleLocation& location,
                                                std::unique_ptr<QBSoundFileHandle> handle, int tempo);

    /** The tempo of a sample from its name and length (see detectSampleTempo). */
    static int detectTempo (const QBSampleLocation& location, juce::int64 lengthInFrames, double sampleRate);

    QBSampleLayer (QBSampleLayer&& other) noexcept;
    QBSampleLayer& operator= (QBSampleLayer&&) = delete;

    const QBSampleLocation& getLocation() const noexcept    { return location; }
    const juce::File& getPath() const noexcept              { return path; }
    QBSoundFileHandle& getHandle() const noexcept           { return *handle; }
    std::unique_ptr<QBSoundFileHandle> takeHandle() noexcept { return std::move (handle); }
    bool hasHandle() const noexcept                         { return handle != nullptr; }

    int getTempo() const noexcept                           { return tempo.load (std::memory_order_relaxed); }

    /** A tempo of 0 or below is refused. */
    void setTempo (int bpm) noexcept                        { if (bpm > 0) tempo.store (bpm, std::memory_order_relaxed); }

    juce::int64 getLengthInFrames() const noexcept          { return handle->getLengthInFrames(); }
    double getSampleRate() const noexcept                   { return handle->getSampleRate(); }

    /** Frames per beat at the layer's tempo, fractional. */
    double getFramesPerBeat() const noexcept                { return getSampleRate() * 60.0 / (double) getTempo(); }

private:
    QBSampleLayer (const QBSampleLocation&, std::unique_ptr<QBSoundFileHandle>, int tempo);

    QBSampleLocation location;
    juce::File path;
    std::unique_ptr<QBSoundFileHandle> handle;
    std::atomic<int> tempo;   // the editor writes it while voices read it
};
