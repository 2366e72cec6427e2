/*
 * Checks the note and bar lengths a playhead derives from tempo and sample rate, how a tempo
 * change moves its position, and when its listeners are told. The tests write some of its fields
 * directly, so the lengths must be recomputed by hand after a new sample rate. Notifications
 * follow the calling thread: at once on the message thread, queued from any other until the loop
 * runs.
 */
#include "core/QBPlayhead.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

/** Just enough of a processor to own a playhead. */
struct SilentProcessor : juce::AudioProcessor
{
    const juce::String getName() const override                     { return "Silent"; }
    void prepareToPlay (double, int) override                       {}
    void releaseResources() override                                {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override                    { return 0.0; }
    bool acceptsMidi() const override                               { return true; }
    bool producesMidi() const override                              { return false; }
    juce::AudioProcessorEditor* createEditor() override             { return nullptr; }
    bool hasEditor() const override                                 { return false; }
    int getNumPrograms() override                                   { return 1; }
    int getCurrentProgram() override                                { return 0; }
    void setCurrentProgram (int) override                           {}
    const juce::String getProgramName (int) override                { return {}; }
    void changeProgramName (int, const juce::String&) override      {}
    void getStateInformation (juce::MemoryBlock&) override          {}
    void setStateInformation (const void*, int) override            {}
};

// Stores the values in order of arrival, duplicates included, so repeated notifications stay
// visible.
struct TransportRecorder : QBPlayhead::Listener
{
    void playingChanged (bool isPlaying) override   { playing.push_back (isPlaying); }
    void tempoChanged (double bpm) override         { tempos.push_back (bpm); }

    std::vector<bool> playing;
    std::vector<double> tempos;
};

class QBPlayheadTest : public ::testing::Test
{
protected:
    QBPlayheadTest()    { playhead.addListener (&recorder); }
    ~QBPlayheadTest() override { playhead.removeListener (&recorder); }

    // Assigning the field alone would leave the lengths of the old rate in place, so both steps
    // belong together.
    void prepareAt (double sampleRate)
    {
        playhead.sampleRate = sampleRate;
        playhead.recomputeLengths();
    }

    void deliverQueuedCalls()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // The order of these members counts: JUCE starts first, and the owner must exist before the
    // playhead that is constructed with it.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SilentProcessor owner;
    QBPlayhead playhead { owner };
    TransportRecorder recorder;
};

// At 120 bpm a beat lasts 0.5 s, so 22050 samples imply a rate of 44100 Hz before anything is
// prepared, and four beats make a bar of 88200.
TEST_F (QBPlayheadTest, LengthsAreValidFromConstruction)
{
    EXPECT_EQ (playhead.tempo, 120.0);
    EXPECT_FALSE (playhead.playing);
    EXPECT_DOUBLE_EQ (playhead.samplesPerBar, 88200.0);
    EXPECT_DOUBLE_EQ (playhead.samplesPerBeat, 22050.0);
}

TEST_F (QBPlayheadTest, LengthsAt48kHzAnd120Bpm)
{
    prepareAt (48000.0);

    struct Case { const char* what; double actual, expected; };

    // A dotted note is 1.5 times and a triplet two thirds of the plain length. The whole note is
    // 96000 samples, so dotted it is 144000, and a 64th triplet is 96000 / 64 x 2 / 3 = 1000.
    const Case cases[] {
        { "bar",                  playhead.samplesPerBar,    96000.0 },
        { "beat",                 playhead.samplesPerBeat,   24000.0 },
        { "dotted whole",         playhead.noteLengths[0],  144000.0 },
        { "whole triplet",        playhead.noteLengths[2],   64000.0 },
        { "quarter",              playhead.noteLengths[7],   24000.0 },
        { "64th triplet",         playhead.noteLengths[20],   1000.0 },
        { "1/16 bar",             playhead.barLengths[0],     6000.0 },
        { "1 bar",                playhead.barLengths[4],    96000.0 },
        { "16 bars",              playhead.barLengths[8],  1536000.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.actual, c.expected) << c.what;
}

// The position scales by old tempo over new: 48001 x 120 / 60 = 96002. Results are floored, so
// -1334.67 becomes -1335, where plain truncation would give -1334.
TEST_F (QBPlayheadTest, TempoChangeKeepsThePositionAtTheSameMusicalPlace)
{
    struct Case { double from, to; juce::int64 position, expected; };

    const Case cases[] {
        { 120.0, 60.0,  48001,  96002 },
        { 120.0, 90.0,   1001,   1334 },   // floor (1334.67)
        { 120.0, 90.0,  -1001,  -1335 },   // pre-roll rounds towards the earlier sample
        { 90.0,  180.0,  1001,    500 },
    };

    for (const auto& c : cases)
    {
        // Set before the position, because this tempo change would itself rescale a position
        // already stored.
        playhead.setTempo (c.from, false);
        playhead.samplePosition = c.position;

        playhead.setTempo (c.to, false);

        EXPECT_EQ (playhead.samplePosition, c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ (playhead.tempo, c.to);
    }
}

TEST_F (QBPlayheadTest, TempoChangeRecomputesTheLengths)
{
    prepareAt (48000.0);
    playhead.setTempo (60.0, false);

    EXPECT_DOUBLE_EQ (playhead.samplesPerBar, 192000.0);
    EXPECT_DOUBLE_EQ (playhead.noteLengths[20], 2000.0);
}

TEST_F (QBPlayheadTest, NothingChangedNotifiesNobody)
{
    playhead.samplePosition = 1234;

    // Both calls repeat the startup values, so the position must not be rescaled and no listener
    // is told, even with notification requested.
    playhead.setTempo (120.0, true);
    playhead.setPlaying (false);
    EXPECT_EQ (playhead.samplePosition, 1234);

    playhead.setTempo (100.0, false);   // the editor's control: a change, but silent
    deliverQueuedCalls();

    EXPECT_TRUE (recorder.tempos.empty());
    EXPECT_TRUE (recorder.playing.empty());
}

TEST_F (QBPlayheadTest, ChangesOnTheMessageThreadNotifyAtOnce)
{
    playhead.setPlaying (true);
    playhead.setTempo (100.0, true);

    EXPECT_EQ (recorder.playing, std::vector<bool> { true });
    EXPECT_EQ (recorder.tempos, std::vector<double> { 100.0 });
}

// A queued tempo call reads the tempo on delivery, so both report 140 and the 100 is lost. A
// queued playing call carries its own value, so the start and the stop both arrive, in order.
TEST_F (QBPlayheadTest, QueuedTempoReportsTheLatestWhilePlayingStateIsCopied)
{
    std::thread audio ([this]
    {
        playhead.setTempo (100.0, true);
        playhead.setPlaying (true);
        playhead.setTempo (140.0, true);
        playhead.setPlaying (false);
    });
    audio.join();

    // Still empty after the join, which shows that the audio thread doesn't call listeners itself.
    EXPECT_TRUE (recorder.tempos.empty());

    deliverQueuedCalls();

    EXPECT_EQ (recorder.tempos, (std::vector<double> { 140.0, 140.0 }));
    EXPECT_EQ (recorder.playing, (std::vector<bool> { true, false }));
}

} // namespace
