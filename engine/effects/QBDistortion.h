#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <array>

/**
    The distortion of an effect slot ("DISTORTION"): a sine-shaping saturator in double
    precision. "DRIVE" (0 to 1) sets the shaping, from a softening 1 - cos curve (below 0.2)
    through clean (0.2) to repeated sine folds (above 0.4), and an output trim of
    1 - 0.65 x drive; the drive glides in equal steps, one step per block, over as many blocks as
    half a millisecond has samples. A tiny dither, one 15-bit step below the sample's own float
    precision and shaped to rise with frequency, is added to every sample, and exact silence is
    replaced by values near 1e-16 first. The inherited mixer blends the result with the dry
    signal ("DRY_WET", 0.15 when missing). Channels 0 and 1 are shaped; a mono buffer has only
    its one.

    A drive outside 0 to 1 (only damaged state holds one) is held at the nearer end: each step
    above 1 would add (5 x drive - 1)^2 folds per sample and stall the audio thread.

    The dither's generator and the silence guard's counters belong to each instance, so that
    instances on different threads never share state.

    Threads: the drive and wet proportion live in the effect's parameter values
    (`QBProcessorBase`), written from any thread. The audio thread takes them at the start of the
    next block after they changed and alone touches the glide, the mixer and the shaper's state.
    `prepareToPlay` (which allocates the mixer) and `reset` run while no block does.
*/
class QBDistortion : public QBProcessorBase
{
public:
    static constexpr float defaultDrive = 0.7f;
    static constexpr float defaultWet = 0.15f;

    QBDistortion();
    ~QBDistortion() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

private:
    /** The shaping that one drive gives, worked out once per block. */
    struct Shape
    {
        explicit Shape (float drive);

        double density, squaredDensity, blend;
        int folds;
        float trim;
    };

    /** The C standard's example generator: 15-bit values, 0 to 32767, as the dither expects. */
    struct DitherGenerator
    {
        int next() noexcept;
        juce::uint32 state = 1;
    };

    /** Stands in for exact silence with values near 1e-16 from a counter of its own. */
    struct SilenceGuard
    {
        double next() noexcept;
        juce::int32 counter = 0;
    };

    struct ChannelState
    {
        SilenceGuard silenceGuard;
        double previousDither = 0.0;
    };

    void shape (juce::dsp::AudioBlock<float> block, const Shape& shape);
    double shapeSample (double x, const Shape& shape, ChannelState& channel) noexcept;
    void takeNewSettings() noexcept;

    juce::SmoothedValue<float> drive { defaultDrive };
    std::array<ChannelState, 2> channels;
    DitherGenerator ditherGenerator;

    JUCE_DECLARE_NON_COPYABLE (QBDistortion)
};
