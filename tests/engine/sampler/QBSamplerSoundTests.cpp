/*
 * Checks a sampler sound's rules for key range, playback region, loop, tempo, file handles and
 * stored settings. Most tests write a short constant WAV file into the fixture's scratch folder,
 * make a sound from it and read the results back through getters. Positions are fractions of the
 * file, except that loop points switch to beats while loop position sync is on. Table-driven tests
 * build a new fixture or sound for each case, so no case sees another's state.
 */
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/SamplerTestSupport.h"

#include <gtest/gtest.h>

using samplertest::SoundFixture;
using samplertest::writeConstantWav;

namespace
{

constexpr int twoSeconds = 88200;   // 4 beats at 120 bpm and 44.1 kHz

// The expected positions as fractions of the file, from 0 at its start to 1 at its end.
struct Region
{
    float start, end, loopStart, loopEnd;
};

void expectRegion (const QBSamplerSound& sound, Region expected, const std::string& label)
{
    // The setters derive some positions by adding or subtracting a minimum gap, so exact float
    // equality would be too strict.
    constexpr float tolerance = 1.0e-6f;
    EXPECT_NEAR (sound.getStartPosition(), expected.start, tolerance) << label;
    EXPECT_NEAR (sound.getEndPosition(), expected.end, tolerance) << label;
    EXPECT_NEAR (sound.getLoopStart(), expected.loopStart, tolerance) << label;
    EXPECT_NEAR (sound.getLoopEnd(), expected.loopEnd, tolerance) << label;
}

// Names the setter as data, so that a table row can list a sequence of calls for apply to carry
// out.
enum class Setter { start, end, loopStart, loopEnd };

void apply (QBSamplerSound& sound, Setter setter, float value)
{
    switch (setter)
    {
        case Setter::start:     sound.setStartPosition (value); break;
        case Setter::end:       sound.setEndPosition (value); break;
        case Setter::loopStart: sound.setLoopStart (value); break;
        case Setter::loopEnd:   sound.setLoopEnd (value); break;
    }
}

} // namespace

TEST (QBSamplerSound, ASoundMadeForAKeyMapsExactlyThatKey)
{
    SoundFixture f;
    const auto a = writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f);
    const auto b = writeConstantWav (f.scratch / "b.wav", twoSeconds, 0.5f);
    auto sound = f.makeSound ({ a, b }, 60);
    ASSERT_NE (sound, nullptr);

    EXPECT_EQ (sound->getKeyRangeLow(), 60);
    // The upper end is exclusive: 60 to 61 covers key 60 and not 61.
    EXPECT_EQ (sound->getKeyRangeHigh(), 61);
    EXPECT_EQ (sound->getRootNote(), 60);
    EXPECT_EQ (sound->getMappedNote(), 60);
    EXPECT_TRUE (sound->appliesToNote (60));
    EXPECT_FALSE (sound->appliesToNote (61));
    // Sample layers count from 0, so 1 is the second of the two.
    EXPECT_EQ (sound->currentSampleLayer.load(), 1) << "the last sample layer plays first";
    EXPECT_EQ (sound->getNumSampleLayers(), 2);
}

TEST (QBSamplerSound, SampleLayerTempoIsKeptOrDetected)
{
    // A given tempo of zero or less is not kept. The file holds a constant level with no beats to
    // find, so the fallback is expected; 95 is kept as given.
    for (const auto [given, expected] : { std::pair { 0, QBSampleLayer::fallbackTempo },
                                          std::pair { -5, QBSampleLayer::fallbackTempo },
                                          std::pair { 95, 95 } })
    {
        SoundFixture f;
        auto sound = f.makeSound ({ writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f) }, 60, given);
        ASSERT_NE (sound, nullptr);
        EXPECT_EQ (sound->getSampleLayer (0).getTempo(), expected) << given;
    }
}

TEST (QBSamplerSound, ASampleLayerWithoutAnOpenFileIsRefused)
{
    SoundFixture f;
    const auto good = writeConstantWav (f.scratch / "good.wav", twoSeconds, 0.5f);
    const auto goodLocation = QBSampleLocation::fromFile (good);

    std::vector<QBSamplerSound::SampleLayerInput> inputs;
    inputs.push_back ({ goodLocation, f.pool.pool.getOrCreate (goodLocation, 0), 120 });
    const auto missing = QBSampleLocation::fromFile (f.scratch / "missing.wav");
    // The pool hands out an entry for the absent file as well; it is the sound's creation that has
    // to turn it down.
    inputs.push_back ({ missing, f.pool.pool.getOrCreate (missing, 0), 120 });
    // Shows that the good file has a user before the call, so that the zero afterwards really
    // means its handle was released.
    ASSERT_EQ (f.pool.pool.getNumUsers (goodLocation.getFileId()), 1);

    // Moving the inputs hands their handles over, so a refusal must release them, including that
    // of the file that did open.
    EXPECT_EQ (QBSamplerSound::create (f.pool.pool, std::move (inputs), 60, 0), nullptr);
    EXPECT_EQ (f.pool.pool.getNumUsers (goodLocation.getFileId()), 0) << "the refused sound's handles went back";

    EXPECT_EQ (QBSamplerSound::create (f.pool.pool, {}, 60, 0), nullptr) << "a sound needs a sample layer";
}

TEST (QBSamplerSound, HandlesGoBackToThePoolWithTheSound)
{
    SoundFixture f;
    const auto file = writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f);
    const auto id = QBSampleLocation::fromFile (file).getFileId();

    // The returned pointer is dropped, yet the file still has one user, because the fixture keeps
    // the sound in its own list. Clearing that list lets go of the last reference.
    f.makeSound ({ file });
    ASSERT_EQ (f.pool.pool.getNumUsers (id), 1);

    f.sounds.clear();
    EXPECT_EQ (f.pool.pool.getNumUsers (id), 0);
}

TEST (QBSamplerSound, PositionSettersKeepTheRegionAndLoopApart)
{
    struct Step { Setter setter; float value; };
    // Steps run in order on a new sound whose region and loop both span the whole file, so later
    // steps act on what earlier ones left.
    struct Case { const char* label; std::vector<Step> steps; Region expected; };

    // The expected values keep at least 0.01 between the two ends. Start 0.995 would need an end
    // at 1.005, beyond the file, so nothing changes. With the end at 0.905, start 0.9 pushes it to
    // 0.91 and the loop follows. Start 0.295 inside a loop ending at 0.3 moves the loop end to
    // 0.305. A loop end of 0.2 below the loop start pulls that start to 0.19.
    const Case cases[] {
        { "start too close to the file end is refused", { { Setter::start, 0.995f } },                           { 0.0f, 1.0f, 0.0f, 1.0f } },
        { "start pushes a close end",                   { { Setter::end, 0.905f }, { Setter::start, 0.9f } },   { 0.9f, 0.91f, 0.9f, 0.91f } },
        { "end too close to the file start is refused", { { Setter::end, 0.005f } },                             { 0.0f, 1.0f, 0.0f, 1.0f } },
        { "end pulls a close start",                    { { Setter::start, 0.495f }, { Setter::end, 0.5f } },    { 0.49f, 0.5f, 0.49f, 0.5f } },
        { "start inside the loop moves its start",      { { Setter::loopStart, 0.2f }, { Setter::loopEnd, 0.3f }, { Setter::start, 0.25f } },  { 0.25f, 1.0f, 0.25f, 0.3f } },
        { "start at the loop end keeps a loop",         { { Setter::loopStart, 0.2f }, { Setter::loopEnd, 0.3f }, { Setter::start, 0.295f } }, { 0.295f, 1.0f, 0.295f, 0.305f } },
        { "negative start is refused",                  { { Setter::start, -0.1f } },                            { 0.0f, 1.0f, 0.0f, 1.0f } },
        { "end beyond the file is refused",             { { Setter::end, 1.5f } },                               { 0.0f, 1.0f, 0.0f, 1.0f } },
        { "loop start is held inside the region",       { { Setter::start, 0.3f }, { Setter::loopStart, 0.1f } }, { 0.3f, 1.0f, 0.3f, 1.0f } },
        { "loop end before the loop start drags it",    { { Setter::loopStart, 0.5f }, { Setter::loopEnd, 0.2f } }, { 0.0f, 1.0f, 0.19f, 0.2f } },
    };

    for (const auto& c : cases)
    {
        SoundFixture f;
        auto sound = f.makeSound ({ writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f) });
        ASSERT_NE (sound, nullptr);

        for (const auto& step : c.steps)
            apply (*sound, step.setter, step.value);

        expectRegion (*sound, c.expected, c.label);
    }
}

TEST (QBSamplerSound, LoopPositionSyncStoresWholeBeatsAndConvertsBack)
{
    // Under sync a loop point is stored as its beat count divided by 100. The two seconds at 120
    // bpm hold 4 beats, so 0.25 of the file is beat 1, stored as 0.01, and 0.75 is beat 3, stored
    // as 0.03. A loop end at 1.0 becomes beat 5, stored as 0.05.
    struct Case { float loopStart, loopEnd, beatsStart, beatsEnd; };

    // 4 beats; a loop that ran to the file end reaches one beat past the last.
    const Case cases[] { { 0.0f, 1.0f, 0.0f, 0.05f }, { 0.25f, 0.75f, 0.01f, 0.03f } };

    for (const auto& c : cases)
    {
        SoundFixture f;
        auto sound = f.makeSound ({ writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f) }, 60, 120);
        ASSERT_NE (sound, nullptr);
        sound->setLoopStart (c.loopStart);
        sound->setLoopEnd (c.loopEnd);

        sound->setLoopPositionSync (true);
        ASSERT_TRUE (sound->getLoopPositionSync());
        EXPECT_FLOAT_EQ (sound->getLoopStart(), c.beatsStart);
        EXPECT_FLOAT_EQ (sound->getLoopEnd(), c.beatsEnd);
        // This getter gives the fraction of the file even while getLoopStart answers in beats, so
        // code that needs a file position must not mix up the two.
        EXPECT_NEAR (sound->getLoopStartFraction(), c.loopStart, 1.0e-6f);

        sound->setLoopPositionSync (false);
        EXPECT_FALSE (sound->getLoopPositionSync());
        // Switching off must convert back, including beat 5, which returns to the file end at 1.0.
        EXPECT_NEAR (sound->getLoopStart(), c.loopStart, 1.0e-6f);
        EXPECT_NEAR (sound->getLoopEnd(), c.loopEnd, 1.0e-6f);
    }
}

TEST (QBSamplerSound, LoopPositionSyncNeedsOneWholeBeat)
{
    SoundFixture f;
    auto sound = f.makeSound ({ writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f) }, 60, 120);
    ASSERT_NE (sound, nullptr);
    sound->setEndPosition (0.2f);   // 0.8 of a beat

    // The request is refused without a return value to tell so; a caller has to ask the getter
    // whether sync is on.
    sound->setLoopPositionSync (true);
    EXPECT_FALSE (sound->getLoopPositionSync());
}

TEST (QBSamplerSound, UnderLoopPositionSyncTheLoopFollowsTheRegionInBeats)
{
    SoundFixture f;
    auto sound = f.makeSound ({ writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f) }, 60, 120);
    ASSERT_NE (sound, nullptr);
    sound->setLoopPositionSync (true);   // loop 0 .. 5 beats

    // The region now starts at 0.3 of 4 beats, which is 1.2, and the loop may only begin on a
    // whole beat inside it.
    sound->setStartPosition (0.3f);      // beats from ceil (1.2) = 2
    EXPECT_FLOAT_EQ (sound->getLoopStart(), 0.02f);
    EXPECT_TRUE (sound->getLoopPositionSync());

    // The loop would now run from beat 2 to beat 2, so sync must switch itself off.
    sound->setEndPosition (0.6f);        // up to floor (2.4) = 2: less than one beat
    EXPECT_FALSE (sound->getLoopPositionSync());
    // With sync off the loop end is a fraction of the file again, and it must not pass the new
    // region end.
    EXPECT_LE (sound->getLoopEnd(), 0.6f);
}

TEST (QBSamplerSound, LoopPointsComeFromTheFilesMetadata)
{
    struct Case { const char* label; std::vector<std::pair<const char*, const char*>> pairs; bool hasLoop; };

    // Loop points count only if there is at least one loop, an end is present and the start lies
    // before it. A start that is not a number reads as 0, which is before 5000, so that case is
    // still a valid loop.
    const Case cases[] {
        { "valid",           { { "NumSampleLoops", "1" }, { "Loop0Start", "1000" }, { "Loop0End", "5000" } }, true },
        { "start after end", { { "NumSampleLoops", "1" }, { "Loop0Start", "1000" }, { "Loop0End", "500" } },  false },
        { "no loop end",     { { "NumSampleLoops", "1" }, { "Loop0Start", "1000" } },                          false },
        { "no loops",        { { "NumSampleLoops", "0" }, { "Loop0Start", "1000" }, { "Loop0End", "5000" } }, false },
        { "text reads as 0", { { "NumSampleLoops", "1" }, { "Loop0Start", "x" }, { "Loop0End", "5000" } },    true },
    };

    for (const auto& c : cases)
    {
        juce::StringPairArray metadata;

        for (const auto& [key, value] : c.pairs)
            metadata.set (key, value);

        EXPECT_EQ (QBSamplerSound::readLoopPoints (metadata).has_value(), c.hasLoop) << c.label;
    }
}

TEST (QBSamplerSound, ReadingLoopMetadataSwitchesTheLoopOnOnlyForValidPoints)
{
    struct Case { int start, end; bool loops; };

    // Sample positions become fractions of the 88200 samples: 8820 gives 0.1 and 44100 gives 0.5.
    // The second case has its end before its start and must leave both the loop switch and the
    // positions alone.
    for (const auto& c : { Case { 8820, 44100, true }, Case { 1000, 500, false } })
    {
        SoundFixture f;
        juce::StringPairArray metadata;
        // Written into the WAV file itself, so the test covers the path through the file's reader
        // and not just the parsing of the pairs.
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Start", juce::String (c.start));
        metadata.set ("Loop0End", juce::String (c.end));
        auto sound = f.makeSound ({ writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f, metadata) });
        ASSERT_NE (sound, nullptr);

        sound->readLoopFromMetadata();

        EXPECT_EQ (sound->loop.load(), c.loops) << c.start << ".." << c.end;

        if (c.loops)
        {
            EXPECT_NEAR (sound->getLoopStart(), (float) c.start / twoSeconds, 1.0e-6f);
            EXPECT_NEAR (sound->getLoopEnd(), (float) c.end / twoSeconds, 1.0e-6f);
        }
        else
        {
            expectRegion (*sound, { 0.0f, 1.0f, 0.0f, 1.0f }, "unchanged");
        }
    }
}

TEST (QBSamplerSound, KeyRangeIsHeldWithinTheKeyboard)
{
    QBSamplerSound sound (0, 60, 60);

    // The upper end is held at 127 and is exclusive, so 126 is the highest key this call can
    // cover. The mapped note follows the lower end to 0.
    sound.setKeyRange (0, 128);
    EXPECT_EQ (sound.getKeyRangeLow(), 0);
    EXPECT_EQ (sound.getKeyRangeHigh(), 127);
    EXPECT_EQ (sound.getMappedNote(), 0);
    EXPECT_TRUE (sound.appliesToNote (126));

    sound.setKeyRange (50, 50);   // empty: refused
    EXPECT_EQ (sound.getKeyRangeLow(), 0);

    // A sound made for the top key does cover 127. Storing an upper end held at 127 would leave
    // the empty range 127 to 127, so after the call below the key must still be covered.
    QBSamplerSound top (0, 127, 127);
    EXPECT_TRUE (top.coversKey (127));
    top.setKeyRange (127, 128);   // unchanged
    EXPECT_TRUE (top.coversKey (127));
}

TEST (QBSamplerSound, SettingsBlockCarriesTheSoundsFields)
{
    SoundFixture f;
    const auto file = writeConstantWav (f.scratch / "a.wav", twoSeconds, 0.5f);
    auto sound = f.makeSound ({ file }, 64, 90);
    ASSERT_NE (sound, nullptr);
    // The fractions used here are exact in binary, so the comparisons after the round trip can
    // demand equality.
    sound->setStartPosition (0.125f);
    sound->setLoopEnd (0.5f);
    sound->pan.store (0.25f);
    sound->volume.store (70);
    sound->repitchMode.store (1);

    // Two ways out of the sound are checked: the struct filled directly, for the file's location
    // and tempo, and the encoded text, for the other fields.
    QBSoundSettings direct;
    sound->getSettings (direct);
    ASSERT_EQ (direct.entries.size(), 1u);
    EXPECT_EQ (direct.entries[0].location.getPathText(), QBSampleLocation::fromFile (file).getPathText());
    EXPECT_EQ (direct.entries[0].tempo, 90);

    QBSoundSettings stored;
    ASSERT_TRUE (QBSamplerSound::settingsFromBase64 (sound->settingsToBase64(), stored));
    EXPECT_EQ (stored.mappedNote, 64);
    EXPECT_EQ (stored.start, 0.125f);
    EXPECT_EQ (stored.loopEnd, 0.5f);
    EXPECT_EQ (stored.pan, 0.25f);
    EXPECT_EQ (stored.volume, 70);
    EXPECT_EQ (stored.repitchMode, 1);
    // One above the mapped key 64, since the upper end is exclusive.
    EXPECT_EQ (stored.keyRangeHigh, 65);
}
