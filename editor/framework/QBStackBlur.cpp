/*
 * Blurs an image in place with a triangular weighting, in two passes: first along the rows, then
 * along the columns of that result. The public entry points check the format and pass the image to
 * blur, which clamps the radius and runs blurLines once per direction. Each pass keeps running
 * sums, so the cost per pixel doesn't grow with the radius, and divides by the total weight with a
 * multiplier and shift from tables built at compile time.
 */
#include "editor/framework/QBStackBlur.h"

#include <array>
#include <cstdint>

namespace
{
struct ScalingTables
{
    // Sixteen bits wide because a multiplier can reach 512.
    std::array<std::uint16_t, QBStackBlur::maxRadius + 1> multipliers {};
    std::array<std::uint8_t, QBStackBlur::maxRadius + 1> shifts {};
};

constexpr std::uint64_t divideRoundingUp (std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

// The published tables follow one rule: for radius r, the largest shift whose multiplier,
// 2^shift / (r + 1)^2 rounded up, is at most 512.
constexpr ScalingTables makeScalingTables()
{
    ScalingTables t;

    for (int r = 0; r <= QBStackBlur::maxRadius; ++r)
    {
        const auto weights = (std::uint64_t) (r + 1) * (std::uint64_t) (r + 1);
        int shift = 0;

        // Tests the next shift, so the loop ends on the last one that fits. The multiplier then
        // exceeds 256, so rounding it up adds less than 1/256 and a full 255 can't spill over to
        // 256.
        while (divideRoundingUp ((std::uint64_t) 1 << (shift + 1), weights) <= 512)
            ++shift;

        t.multipliers[(size_t) r] = (std::uint16_t) divideRoundingUp ((std::uint64_t) 1 << shift, weights);
        t.shifts[(size_t) r] = (std::uint8_t) shift;
    }

    return t;
}

constexpr auto scalingTables = makeScalingTables();

// Radius 1 has weights 1 + 2 + 1 = 4, and 2^11 / 4 is exactly 512. Radius 20 has 21^2 = 441: 2^17
// / 441 = 297.2 becomes 298, while 2^18 would need 595.
static_assert (scalingTables.multipliers[1] == 512 && scalingTables.shifts[1] == 11);
static_assert (scalingTables.multipliers[20] == 298 && scalingTables.shifts[20] == 17);

constexpr int maxChannels = 4;
constexpr int maxWindow = 2 * QBStackBlur::maxRadius + 1;

/** One stack blur pass along `numLines` lines of `length` pixels of `channels` bytes each.
    A line's pixels are `pixelStep` bytes apart, consecutive lines `lineStep` bytes. */
void blurLines (std::uint8_t* data, int numLines, int length, int pixelStep, int lineStep,
                int channels, int radius)
{
    const int window = 2 * radius + 1;
    const int last = length - 1;
    const auto multiplier = (std::uint64_t) QBStackBlur::getMultiplier (radius);
    const auto shift = QBStackBlur::getShift (radius);

    std::uint8_t stack[maxWindow][maxChannels];

    for (int line = 0; line < numLines; ++line)
    {
        auto* pixels = data + (size_t) line * (size_t) lineStep;
        const auto at = [pixels, pixelStep] (int i) { return pixels + (size_t) i * (size_t) pixelStep; };

        // sum is the weighted total; sumOut adds up the centre and the entries before it
        // unweighted, sumIn the entries after it.
        std::uint32_t sum[maxChannels] {}, sumIn[maxChannels] {}, sumOut[maxChannels] {};

        // The window centred on the first pixel: its left half repeats that pixel.
        for (int i = 0; i <= radius; ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                const auto value = at (0)[c];
                stack[i][c] = value;
                sum[c] += value * (std::uint32_t) (i + 1);
                sumOut[c] += value;
            }
        }

        for (int i = 1; i <= radius; ++i)
        {
            // A line shorter than the radius repeats its last pixel.
            const auto* source = at (std::min (i, last));

            for (int c = 0; c < channels; ++c)
            {
                const auto value = source[c];
                stack[i + radius][c] = value;
                sum[c] += value * (std::uint32_t) (radius + 1 - i);
                sumIn[c] += value;
            }
        }

        // Slot of the window's centre in the circular stack.
        int stackPointer = radius;
        int entering = std::min (radius, last);

        for (int x = 0; x < length; ++x)
        {
            auto* target = at (x);

            for (int c = 0; c < channels; ++c)
                target[c] = (std::uint8_t) (((std::uint64_t) sum[c] * multiplier) >> shift);

            // Move the window one pixel on: the oldest entry leaves, the next pixel enters
            // (reads run ahead of the writes, so the pass works in place).
            int oldest = stackPointer + window - radius;

            if (oldest >= window)
                oldest -= window;

            if (entering < last)
                ++entering;

            const auto* source = at (entering);

            for (int c = 0; c < channels; ++c)
            {
                // Every entry up to the centre loses one weight step, so this must use sumOut
                // while it still holds the oldest entry. Adding sumIn below, once the new pixel is
                // in it, raises each later entry by one step.
                sum[c] -= sumOut[c];
                sumOut[c] -= stack[oldest][c];
                stack[oldest][c] = source[c];
                sumIn[c] += source[c];
                sum[c] += sumIn[c];
            }

            if (++stackPointer >= window)
                stackPointer = 0;

            for (int c = 0; c < channels; ++c)
            {
                // The new centre changes sides: its weight has peaked and falls from the next step
                // on.
                sumOut[c] += stack[stackPointer][c];
                sumIn[c] -= stack[stackPointer][c];
            }
        }
    }
}
} // namespace

int QBStackBlur::getMultiplier (int radius) noexcept
{
    return scalingTables.multipliers[(size_t) juce::jlimit (0, maxRadius, radius)];
}

int QBStackBlur::getShift (int radius) noexcept
{
    return scalingTables.shifts[(size_t) juce::jlimit (0, maxRadius, radius)];
}

void QBStackBlur::applySingleChannel (juce::Image& image, int radius)
{
    jassert (! image.isValid() || image.getFormat() == juce::Image::SingleChannel);
    blur (image, radius);
}

void QBStackBlur::applyRGB (juce::Image& image)
{
    jassert (! image.isValid() || image.getFormat() == juce::Image::RGB);
    blur (image, colourRadius);
}

void QBStackBlur::applyARGB (juce::Image& image)
{
    jassert (! image.isValid() || image.getFormat() == juce::Image::ARGB);
    blur (image, colourRadius);
}

void QBStackBlur::blur (juce::Image& image, int radius)
{
    if (! image.isValid())
        return;

    // The upper limit also keeps the window within blurLines' fixed stack array.
    radius = juce::jlimit (minRadius, maxRadius, radius);

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    // Taken from the stride, not the format, so a padding byte in a four-byte RGB pixel is blurred
    // too.
    const auto channels = juce::jmin (bitmap.pixelStride, maxChannels);

    blurLines (bitmap.data, bitmap.height, bitmap.width, bitmap.pixelStride, bitmap.lineStride, channels, radius);
    // Swapping the counts and the strides turns columns into lines.
    blurLines (bitmap.data, bitmap.width, bitmap.height, bitmap.lineStride, bitmap.pixelStride, channels, radius);
}
