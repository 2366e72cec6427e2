// Build-time tool: makes the noise generator's fifteen recordings, our own synthesised noises,
// as 48 kHz stereo 16-bit FLAC files named NOISE01 ... NOISE15.
//
//     brindlex_make_noises OUT_FOLDER
//
// Every recording loops without a seam: filters run over the loop twice and keep the second
// pass (so the state at its start is the state at its end), slow movements complete whole
// cycles within the loop, and events placed near the end wrap round to its start. A fixed seed
// per recording makes every build write the same files. Exits non-zero when a file cannot be
// written.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = 6.283185307179586;
constexpr int bitsPerSample = 16;

using Signal = std::vector<float>;

struct Stereo
{
    explicit Stereo (int numFrames) : left ((size_t) numFrames), right ((size_t) numFrames) {}

    int size() const { return (int) left.size(); }

    Signal left, right;
};

//==============================================================================
/** xorshift64*: the same numbers on every machine and every build. */
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 1) {}

    /** Uniform in [0, 1). */
    double unit()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (double) ((state * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
    }

    /** Uniform in [-1, 1). */
    double bipolar()                        { return unit() * 2.0 - 1.0; }
    double between (double low, double high) { return low + (high - low) * unit(); }

    /** Log-uniform in [low, high): as many quiet events per decade as loud ones. */
    double logBetween (double low, double high) { return low * std::pow (high / low, unit()); }

    /** Standard normal (Box-Muller). */
    double gaussian()
    {
        const auto u = std::max (unit(), 1.0e-12);
        return std::sqrt (-2.0 * std::log (u)) * std::cos (twoPi * unit());
    }

private:
    std::uint64_t state;
};

Signal whiteNoise (Random& random, int numFrames)
{
    Signal s ((size_t) numFrames);

    for (auto& x : s)
        x = (float) random.gaussian();

    return s;
}

//==============================================================================
// Filters: stateful functions of one sample. `runLooped` runs one over the loop twice and keeps
// the second pass, so that the end of the loop leads into its start.

using Filter = std::function<float (int index, float x)>;

void runLooped (Signal& s, const Filter& filter)
{
    const auto n = (int) s.size();

    for (int i = 0; i < n; ++i)
        filter (i, s[(size_t) i]);

    for (int i = 0; i < n; ++i)
        s[(size_t) i] = filter (i, s[(size_t) i]);
}

double onePoleCoefficient (double cutoffHz)
{
    return 1.0 - std::exp (-twoPi * cutoffHz / sampleRate);
}

Filter lowpass (double cutoffHz)
{
    return [a = onePoleCoefficient (cutoffHz), y = 0.0] (int, float x) mutable
    {
        y += a * ((double) x - y);
        return (float) y;
    };
}

Filter highpass (double cutoffHz)
{
    return [a = onePoleCoefficient (cutoffHz), y = 0.0] (int, float x) mutable
    {
        y += a * ((double) x - y);
        return (float) ((double) x - y);
    };
}

/** Paul Kellet's refined pink filter: -3 dB per octave within 0.05 dB above 10 Hz. */
Filter pinkFilter()
{
    return [b = std::array<double, 7> {}] (int, float input) mutable
    {
        const auto x = (double) input;
        b[0] = 0.99886 * b[0] + x * 0.0555179;
        b[1] = 0.99332 * b[1] + x * 0.0750759;
        b[2] = 0.96900 * b[2] + x * 0.1538520;
        b[3] = 0.86650 * b[3] + x * 0.3104856;
        b[4] = 0.55000 * b[4] + x * 0.5329522;
        b[5] = -0.7616 * b[5] - x * 0.0168980;
        const auto pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + x * 0.5362;
        b[6] = x * 0.115926;
        return (float) pink;
    };
}

/** A leaky integrator: -6 dB per octave above `cornerHz`. */
Filter brownFilter (double cornerHz)
{
    return [leak = std::exp (-twoPi * cornerHz / sampleRate), y = 0.0] (int, float x) mutable
    {
        y = leak * y + (double) x;
        return (float) y;
    };
}

Filter difference()
{
    return [previous = 0.0f] (int, float x) mutable
    {
        const auto d = x - previous;
        previous = x;
        return d;
    };
}

/** A state-variable band-pass (topology-preserving) whose centre and Q may move per sample. */
Filter movingBandpass (std::function<double (int)> centreHz, std::function<double (int)> q)
{
    return [centreHz = std::move (centreHz), q = std::move (q), s1 = 0.0, s2 = 0.0] (int i, float x) mutable
    {
        const auto g = std::tan (juce::MathConstants<double>::pi * std::min (centreHz (i), 20000.0) / sampleRate);
        const auto k = 1.0 / q (i);
        const auto hp = ((double) x - (k + g) * s1 - s2) / (1.0 + g * (k + g));
        const auto bp = g * hp + s1;
        s1 = g * hp + bp;
        const auto lp = g * bp + s2;
        s2 = g * bp + lp;
        return (float) (k * bp);
    };
}

Filter movingLowpass (std::function<double (int)> cutoffHz)
{
    return [cutoffHz = std::move (cutoffHz), y = 0.0] (int i, float x) mutable
    {
        y += onePoleCoefficient (cutoffHz (i)) * ((double) x - y);
        return (float) y;
    };
}

Filter bandpass (double centreHz, double q)
{
    return movingBandpass ([centreHz] (int) { return centreHz; }, [q] (int) { return q; });
}

void apply (Signal& s, std::initializer_list<Filter> filters)
{
    for (const auto& f : filters)
        runLooped (s, f);
}

//==============================================================================
// Movements that complete whole cycles within the loop.

/** A smooth periodic wander in [-1, 1]: a few sines of 1 to `numHarmonics` cycles per loop. */
std::function<double (int)> wander (Random& random, int numFrames, int numHarmonics)
{
    std::vector<std::pair<double, double>> partials;   // (amplitude, phase)
    double total = 0.0;

    for (int h = 1; h <= numHarmonics; ++h)
    {
        const auto amplitude = random.between (0.5, 1.0) / h;
        partials.emplace_back (amplitude, random.unit() * twoPi);
        total += amplitude;
    }

    return [partials, total, numFrames] (int i)
    {
        double v = 0.0;

        for (size_t h = 0; h < partials.size(); ++h)
            v += partials[h].first * std::sin (twoPi * (double) (h + 1) * i / numFrames + partials[h].second);

        return v / total;
    };
}

void multiply (Signal& s, const std::function<double (int)>& gain)
{
    for (int i = 0; i < (int) s.size(); ++i)
        s[(size_t) i] = (float) (s[(size_t) i] * gain (i));
}

void addScaled (Signal& target, const Signal& source, double gain)
{
    for (size_t i = 0; i < target.size(); ++i)
        target[i] += (float) (source[i] * gain);
}

/** Adds `event` (a short sound) at `start`, wrapping past the end of the loop to its start. */
void addEvent (Signal& target, const Signal& event, int start, double gain)
{
    const auto n = (int) target.size();

    for (int i = 0; i < (int) event.size(); ++i)
        target[(size_t) ((start + i) % n)] += (float) (event[(size_t) i] * gain);
}

/** Constant-power pan: 0 left, 1 right. */
std::pair<double, double> panGains (double pan)
{
    return { std::cos (pan * twoPi * 0.25), std::sin (pan * twoPi * 0.25) };
}

//==============================================================================
// Short events.

/** A click: a decaying burst of noise `decayMs` long, brightened by a first difference. */
Signal click (Random& random, double decayMs)
{
    const auto length = (int) (decayMs * 0.001 * sampleRate * 6.0) + 2;
    const auto decay = std::exp (-1.0 / (decayMs * 0.001 * sampleRate));
    Signal s ((size_t) length);
    double envelope = 1.0, previous = 0.0;

    for (auto& x : s)
    {
        const auto v = random.bipolar() * envelope;
        x = (float) (v - 0.6 * previous);
        previous = v;
        envelope *= decay;
    }

    return s;
}

/** A drop of water: a decaying sine that rises in pitch, with a soft onset click. */
Signal droplet (Random& random)
{
    const auto startHz = random.between (1400.0, 4200.0);
    const auto riseHz = startHz * random.between (0.1, 0.6);
    const auto decayMs = random.between (1.5, 7.0);
    const auto length = (int) (decayMs * 0.001 * sampleRate * 6.0);
    Signal s ((size_t) length);
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / length;
        phase += twoPi * (startHz + riseHz * t) / sampleRate;
        const auto onset = std::min (1.0, i / 24.0);
        s[(size_t) i] = (float) (std::sin (phase) * std::exp (-i / (decayMs * 0.001 * sampleRate)) * onset);
    }

    return s;
}

//==============================================================================
// Level: every recording at a common loudness, its peaks below full scale.

void normalise (Stereo& s, double targetRmsDb, double peakLimitDb = -1.0)
{
    double sum = 0.0, peak = 0.0;

    for (const auto* channel : { &s.left, &s.right })
        for (auto x : *channel)
        {
            sum += (double) x * x;
            peak = std::max (peak, (double) std::abs (x));
        }

    const auto rms = std::sqrt (sum / (2.0 * s.size()));
    auto gain = juce::Decibels::decibelsToGain (targetRmsDb) / std::max (rms, 1.0e-12);
    gain = std::min (gain, juce::Decibels::decibelsToGain (peakLimitDb) / std::max (peak, 1.0e-12));

    for (auto* channel : { &s.left, &s.right })
        for (auto& x : *channel)
            x = (float) (x * gain);
}

int frames (double seconds)
{
    return (int) std::lround (seconds * sampleRate);
}

/** The same treatment of two independent noises: a stereo noise with no image of its own. */
Stereo stereoNoise (Random& random, int numFrames, const std::function<void (Signal&)>& shape)
{
    Stereo s (numFrames);
    s.left = whiteNoise (random, numFrames);
    s.right = whiteNoise (random, numFrames);
    shape (s.left);
    shape (s.right);
    return s;
}

//==============================================================================
// The fifteen recordings.

Stereo makeWhite (Random& random)
{
    auto s = stereoNoise (random, frames (1.0), [] (Signal&) {});
    normalise (s, -15.0);
    return s;
}

Stereo makePink (Random& random)
{
    auto s = stereoNoise (random, frames (1.5), [] (Signal& x) { apply (x, { pinkFilter() }); });
    normalise (s, -15.0);
    return s;
}

Stereo makeBrown (Random& random)
{
    auto s = stereoNoise (random, frames (2.0), [] (Signal& x) { apply (x, { brownFilter (20.0), highpass (15.0) }); });
    normalise (s, -15.0);
    return s;
}

Stereo makeBlue (Random& random)
{
    auto s = stereoNoise (random, frames (1.0), [] (Signal& x) { apply (x, { pinkFilter(), difference() }); });
    normalise (s, -17.0);
    return s;
}

Stereo makeViolet (Random& random)
{
    auto s = stereoNoise (random, frames (1.0), [] (Signal& x) { apply (x, { difference() }); });
    normalise (s, -18.0);
    return s;
}

/** Digital static: random values held for a random few samples, on a coarse grid of levels. */
Stereo makeStatic (Random& random)
{
    Stereo s (frames (1.0));

    for (auto* channel : { &s.left, &s.right })
    {
        int hold = 0;
        float value = 0.0f;

        for (auto& x : *channel)
        {
            if (--hold <= 0)
            {
                hold = 1 + (int) (random.unit() * random.unit() * 12.0);
                value = std::round ((float) random.bipolar() * 12.0f) / 12.0f;
            }

            x = value;
        }

        apply (*channel, { highpass (30.0) });
    }

    normalise (s, -17.0);
    return s;
}

/** Tape hiss: bright, gently breathing. */
Stereo makeHiss (Random& random)
{
    const auto n = frames (3.0);
    auto s = stereoNoise (random, n, [] (Signal& x) { apply (x, { highpass (1800.0), highpass (1800.0), lowpass (14000.0) }); });
    const auto breathing = wander (random, n, 3);
    multiply (s.left, [&] (int i) { return 1.0 + 0.12 * breathing (i); });
    multiply (s.right, [&] (int i) { return 1.0 + 0.12 * breathing ((i + n / 5) % n); });
    normalise (s, -17.0);
    return s;
}

/** A record's surface: fine crackle, pops, a scratch on every turn, faint hiss and rumble.
    Two turns of a record at 33 1/3 per minute. */
Stereo makeCrackle (Random& random)
{
    const auto turn = frames (1.8);
    const auto n = 2 * turn;
    Stereo s (n);

    const auto bed = stereoNoise (random, n, [] (Signal& x) { apply (x, { highpass (3000.0), lowpass (12000.0) }); });
    addScaled (s.left, bed.left, 0.015);
    addScaled (s.right, bed.right, 0.015);

    const auto rumble = stereoNoise (random, n, [] (Signal& x) { apply (x, { brownFilter (10.0), lowpass (60.0), highpass (12.0) }); });
    addScaled (s.left, rumble.left, 0.01);
    addScaled (s.right, rumble.right, 0.01);

    const auto addCrackles = [&] (int count, double low, double high, double decayLow, double decayHigh)
    {
        for (int e = 0; e < count; ++e)
        {
            const auto event = click (random, random.between (decayLow, decayHigh));
            const auto [left, right] = panGains (random.between (0.2, 0.8));
            const auto start = (int) (random.unit() * n);
            const auto gain = random.logBetween (low, high) * (random.unit() < 0.5 ? -1.0 : 1.0);
            addEvent (s.left, event, start, gain * left);
            addEvent (s.right, event, start, gain * right);
        }
    };

    addCrackles (n * 180 / (int) sampleRate, 0.02, 0.12, 0.03, 0.12);   // fine crackle
    addCrackles (n * 5 / (int) sampleRate, 0.2, 0.7, 0.1, 0.5);         // pops

    const auto scratch = click (random, 0.6);
    const auto scratchStart = (int) (random.unit() * turn);

    for (int k = 0; k < 2; ++k)
    {
        addEvent (s.left, scratch, scratchStart + k * turn, 0.5);
        addEvent (s.right, scratch, scratchStart + k * turn, 0.42);
    }

    normalise (s, -24.0);
    return s;
}

/** Steady rain: drops all round on a soft roar. */
Stereo makeRain (Random& random)
{
    const auto n = frames (4.0);
    auto s = stereoNoise (random, n, [] (Signal& x) { apply (x, { pinkFilter(), lowpass (2500.0), highpass (250.0) }); });

    for (auto* channel : { &s.left, &s.right })
        for (auto& x : *channel)
            x *= 0.35f;

    for (int e = 0; e < n * 350 / (int) sampleRate; ++e)
    {
        const auto drop = droplet (random);
        const auto [left, right] = panGains (random.unit());
        const auto start = (int) (random.unit() * n);
        const auto gain = random.logBetween (0.05, 1.0);
        addEvent (s.left, drop, start, gain * left);
        addEvent (s.right, drop, start, gain * right);
    }

    apply (s.left, { highpass (120.0) });
    apply (s.right, { highpass (120.0) });
    normalise (s, -18.0);
    return s;
}

/** Wind: a band of noise whose pitch and strength wander in gusts. */
Stereo makeWind (Random& random)
{
    const auto n = frames (6.0);
    const auto gust = wander (random, n, 4);
    const auto whistle = wander (random, n, 3);
    Stereo s (n);

    for (int side = 0; side < 2; ++side)
    {
        auto& channel = side == 0 ? s.left : s.right;
        channel = whiteNoise (random, n);
        const auto offset = side * n / 7;
        const auto centre = [&gust, &whistle, offset, n] (int i)
        {
            return 380.0 * std::pow (2.0, 1.3 * gust ((i + offset) % n) + 0.4 * whistle (i));
        };

        apply (channel, { pinkFilter(), movingBandpass (centre, [&gust, offset, n] (int i) { return 2.5 + 2.0 * gust ((i + offset) % n); }) });
        multiply (channel, [&gust, offset, n] (int i) { return std::pow (2.0, 1.6 * gust ((i + offset) % n)); });
    }

    const auto body = stereoNoise (random, n, [] (Signal& x) { apply (x, { brownFilter (30.0), lowpass (200.0), highpass (20.0) }); });
    addScaled (s.left, body.left, 0.4);
    addScaled (s.right, body.right, 0.4);
    normalise (s, -16.0);
    return s;
}

/** Surf: two waves, each rising, breaking bright and washing back darker. */
Stereo makeSurf (Random& random)
{
    const auto n = frames (6.0);
    const auto wave = n / 2;
    const std::array<double, 2> heights { 1.0, random.between (0.6, 0.8) };

    const auto swell = [&] (int i)
    {
        const auto t = (double) (i % wave) / wave;   // 0 to 1 through one wave
        const auto height = heights[(size_t) (i / wave) % 2];
        const auto rise = 0.25;
        const auto shape = t < rise ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / rise)
                                    : std::exp (-4.0 * (t - rise) / (1.0 - rise)) - std::exp (-4.0) * (t - rise) / (1.0 - rise);
        return 0.15 + height * shape;
    };

    auto s = stereoNoise (random, n, [&] (Signal& x)
    {
        apply (x, { pinkFilter(), movingLowpass ([&] (int i) { return 300.0 + 3500.0 * swell (i) * swell (i); }) });
        multiply (x, swell);
    });

    normalise (s, -16.0);
    return s;
}

/** A wood fire: a low flickering roar with crackles and bursts of sparks. */
Stereo makeFire (Random& random)
{
    const auto n = frames (4.0);
    const auto flicker = wander (random, n, 12);
    auto s = stereoNoise (random, n, [] (Signal& x) { apply (x, { brownFilter (40.0), lowpass (500.0), highpass (30.0) }); });
    multiply (s.left, [&] (int i) { return 0.5 + 0.35 * flicker (i); });
    multiply (s.right, [&] (int i) { return 0.5 + 0.35 * flicker ((i + n / 3) % n); });

    for (int burst = 0; burst < n * 14 / (int) sampleRate; ++burst)
    {
        const auto start = (int) (random.unit() * n);
        const auto [left, right] = panGains (random.between (0.15, 0.85));
        const auto sparks = 1 + (int) (random.unit() * 5.0);
        const auto loudness = random.logBetween (0.1, 1.0);

        for (int k = 0; k < sparks; ++k)
        {
            const auto event = click (random, random.between (0.05, 0.4));
            const auto at = start + (int) (random.unit() * 0.015 * sampleRate);
            const auto gain = loudness * random.between (0.4, 1.0) * (random.unit() < 0.5 ? -1.0 : 1.0);
            addEvent (s.left, event, at, gain * left);
            addEvent (s.right, event, at, gain * right);
        }
    }

    normalise (s, -20.0);
    return s;
}

/** Between stations: narrow-band noise that flutters. */
Stereo makeRadio (Random& random)
{
    const auto n = frames (3.0);
    const auto flutterCycles = 20.0;   // about 6.7 times a second, whole cycles in the loop
    const auto drift = wander (random, n, 2);
    auto s = stereoNoise (random, n, [] (Signal& x) { apply (x, { highpass (400.0), highpass (400.0), lowpass (3200.0), lowpass (3200.0) }); });

    const auto flutter = [&] (int i) { return 1.0 + 0.35 * std::sin (twoPi * flutterCycles * i / n) + 0.2 * drift (i); };
    multiply (s.left, flutter);
    multiply (s.right, flutter);

    // Mostly one voice, as from one loudspeaker.
    for (int i = 0; i < n; ++i)
    {
        const auto mid = 0.5f * (s.left[(size_t) i] + s.right[(size_t) i]);
        s.left[(size_t) i] = 0.8f * mid + 0.2f * s.left[(size_t) i];
        s.right[(size_t) i] = 0.8f * mid + 0.2f * s.right[(size_t) i];
    }

    normalise (s, -16.0);
    return s;
}

/** Breath: a slow inhale and a fuller exhale through two resonances of the mouth. */
Stereo makeBreath (Random& random)
{
    const auto n = frames (3.0);

    const auto envelope = [n] (int i)
    {
        const auto t = (double) i / n;   // inhale 0.05-0.45, exhale 0.55-0.95
        const auto bump = [] (double x, double start, double end)
        {
            if (x <= start || x >= end)
                return 0.0;

            const auto u = (x - start) / (end - start);
            return std::pow (std::sin (juce::MathConstants<double>::pi * u), 1.5);
        };

        return 0.03 + 0.6 * bump (t, 0.05, 0.45) + 1.0 * bump (t, 0.55, 0.95);
    };

    auto s = stereoNoise (random, n, [&] (Signal& x)
    {
        auto upper = x;
        apply (x, { bandpass (900.0, 1.2) });
        apply (upper, { bandpass (2600.0, 2.0) });
        addScaled (x, upper, 0.5);
        multiply (x, envelope);
    });

    normalise (s, -20.0);
    return s;
}

/** A distant rumble: the low roar of a large room or a far engine, slowly swelling. */
Stereo makeRumble (Random& random)
{
    const auto n = frames (3.0);
    const auto swell = wander (random, n, 3);
    auto s = stereoNoise (random, n, [] (Signal& x) { apply (x, { brownFilter (25.0), lowpass (140.0), lowpass (140.0), highpass (25.0) }); });
    multiply (s.left, [&] (int i) { return 1.0 + 0.3 * swell (i); });
    multiply (s.right, [&] (int i) { return 1.0 + 0.3 * swell ((i + n / 4) % n); });
    normalise (s, -15.0);
    return s;
}

//==============================================================================
bool writeFlac (const Stereo& s, const juce::File& target)
{
    juce::AudioBuffer<float> buffer (2, s.size());
    buffer.copyFrom (0, 0, s.left.data(), s.size());
    buffer.copyFrom (1, 0, s.right.data(), s.size());

    // Written beside the target and moved over it, so an interrupted build leaves no half file.
    juce::TemporaryFile temporary (target);
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (temporary.getFile()),
                                                                               sampleRate, 2, bitsPerSample, {},
                                                                               flac.getQualityOptions().size() - 1));

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: brindlex_make_noises OUT_FOLDER\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    using Maker = Stereo (*) (Random&);
    const Maker makers[] { makeWhite, makePink, makeBrown, makeBlue, makeViolet, makeStatic, makeHiss,
                           makeCrackle, makeRain, makeWind, makeSurf, makeFire, makeRadio, makeBreath, makeRumble };

    for (int index = 0; index < (int) std::size (makers); ++index)
    {
        Random random ((std::uint64_t) index + 1);
        const auto recording = makers[index] (random);
        const auto target = folder.getChildFile ("NOISE" + juce::String (index + 1).paddedLeft ('0', 2));

        if (! writeFlac (recording, target))
        {
            std::cerr << "could not write " << target.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
