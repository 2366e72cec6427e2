/*
 * Compares the fast blur, byte for byte, with a slow one that follows the definition. Images are
 * filled with random bytes and copied into plain integer arrays; the copy goes through the direct
 * computation, the image itself through QBStackBlur, and the two results must be equal. The
 * reference takes its multiplier and shift from the class under test, so a separate test checks
 * those tables on their own. Uniform and null images are covered last.
 */
#include "editor/framework/QBStackBlur.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** An image's pixel bytes, channel by channel, without padding. */
struct Pixels
{
    // channels is the bitmap's pixel stride, so every byte of a pixel takes part in the
    // comparison, alpha included.
    int width = 0, height = 0, channels = 0;
    std::vector<int> values;

    int& at (int x, int y, int c)       { return values[(size_t) ((y * width + x) * channels + c)]; }
};

Pixels read (const juce::Image& image)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    Pixels p { image.getWidth(), image.getHeight(), bitmap.pixelStride, {} };
    p.values.resize ((size_t) (p.width * p.height * p.channels));

    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < p.channels; ++c)
                p.at (x, y, c) = bitmap.getPixelPointer (x, y)[c];

    return p;
}

juce::Image randomImage (juce::Image::PixelFormat format, int width, int height, juce::Random& random)
{
    // The image is not cleared because each byte is overwritten below. The software type keeps the
    // pixels in ordinary memory.
    juce::Image image (format, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bitmap.pixelStride; ++c)
                bitmap.getPixelPointer (x, y)[c] = (juce::uint8) random.nextInt (256);

    return image;
}

/** The blur computed directly: every pixel's weighted window sum, edges repeated, scaled by the
    multiplier and the shift; rows first, then columns of the rows' result. */
Pixels blurDirectly (Pixels p, int radius)
{
    // 64 bits are needed: at radius 254 a white window sums to 255 x 65025, and times 259 that is
    // about 4.29 thousand million, beyond a signed 32-bit int.
    const auto multiplier = (juce::int64) QBStackBlur::getMultiplier (radius);
    const auto shift = QBStackBlur::getShift (radius);

    const auto pass = [&] (bool rows)
    {
        // Results go to a copy, since later pixels of the same pass still need the values from
        // before it.
        Pixels out = p;
        const int length = rows ? p.width : p.height;

        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                for (int c = 0; c < p.channels; ++c)
                {
                    juce::int64 sum = 0;

                    for (int k = -radius; k <= radius; ++k)
                    {
                        // Clamping the index repeats the edge pixel. In the image 7 pixels wide
                        // with radius 20, most of the window lies outside.
                        const auto i = juce::jlimit (0, length - 1, (rows ? x : y) + k);
                        // The weights form a triangle: radius 2 gives 1, 2, 3, 2, 1, which add up
                        // to 9 = (2 + 1) squared.
                        sum += (radius + 1 - std::abs (k)) * (rows ? p.at (i, y, c) : p.at (x, i, c));
                    }

                    out.at (x, y, c) = (int) ((sum * multiplier) >> shift);
                }

        p = out;
    };

    // The shift drops the fraction after each pass, so columns before rows could give slightly
    // different bytes.
    pass (true);
    pass (false);
    return p;
}
} // namespace

TEST (QBStackBlurTests, ScalingTablesAreThePublishedOnes)
{
    EXPECT_EQ (QBStackBlur::getMultiplier (1), 512);
    EXPECT_EQ (QBStackBlur::getShift (1), 11);
    EXPECT_EQ (QBStackBlur::getMultiplier (2), 456);
    EXPECT_EQ (QBStackBlur::getShift (2), 12);
    EXPECT_EQ (QBStackBlur::getMultiplier (20), 298);
    EXPECT_EQ (QBStackBlur::getShift (20), 17);
    EXPECT_EQ (QBStackBlur::getMultiplier (254), 259);
    EXPECT_EQ (QBStackBlur::getShift (254), 24);

    for (int r = 0; r <= QBStackBlur::maxRadius; ++r)
    {
        // Multiplier over two to the shift must come close to one over the sum of weights. For
        // radius 2, 456 / 4096 x 9 = 1.002.
        const auto scale = QBStackBlur::getMultiplier (r) / std::pow (2.0, QBStackBlur::getShift (r));
        EXPECT_NEAR (scale * (r + 1) * (r + 1), 1.0, 0.01) << "radius " << r;
    }
}

TEST (QBStackBlurTests, EqualsTheDirectComputationInEveryPixelFormat)
{
    // A fixed seed gives the same images on every run.
    juce::Random random (27);
    // expectedRadius is the one the reference uses. It differs from radius where the blur limits
    // its argument: 1 becomes 2 and 300 becomes 254. The RGB and ARGB calls take no radius and are
    // compared at 20.
    struct Case { juce::Image::PixelFormat format; int width, height, radius, expectedRadius; };

    for (const auto& c : { Case { juce::Image::SingleChannel, 37, 23, 2, 2 },
                           Case { juce::Image::SingleChannel, 41, 19, 7, 7 },
                           Case { juce::Image::SingleChannel, 16, 40, 15, 15 },
                           Case { juce::Image::SingleChannel, 1, 9, 3, 3 },
                           Case { juce::Image::SingleChannel, 30, 20, 1, 2 },
                           Case { juce::Image::SingleChannel, 30, 20, 300, 254 },
                           Case { juce::Image::RGB, 45, 33, 20, 20 },
                           Case { juce::Image::RGB, 7, 5, 20, 20 },
                           Case { juce::Image::ARGB, 52, 29, 20, 20 } })
    {
        auto image = randomImage (c.format, c.width, c.height, random);
        // Computed first, because the blur below overwrites the image.
        const auto expected = blurDirectly (read (image), c.expectedRadius);

        if (c.format == juce::Image::SingleChannel)
            QBStackBlur::applySingleChannel (image, c.radius);
        else if (c.format == juce::Image::RGB)
            QBStackBlur::applyRGB (image);
        else
            QBStackBlur::applyARGB (image);

        EXPECT_EQ (read (image).values, expected.values)
            << c.width << " x " << c.height << ", " << expected.channels << " channels, radius " << c.radius;
    }
}

TEST (QBStackBlurTests, AUniformImageStaysAsItWas)
{
    for (const auto level : { 0, 1, 128, 254, 255 })
    {
        for (const auto radius : { 2, 20, 254 })
        {
            juce::Image image (juce::Image::SingleChannel, 33, 21, false);
            // A single-channel image stores only alpha, so the level is passed there.
            image.clear (image.getBounds(), juce::Colour::fromRGBA (0, 0, 0, (juce::uint8) level));
            const auto before = read (image).values;

            QBStackBlur::applySingleChannel (image, radius);
            // The scale lies slightly above 1, so dropping the fraction loses no level: at radius
            // 2, 255 x 9 x 456 / 4096 is 255.5, which becomes 255.
            EXPECT_EQ (read (image).values, before) << "level " << level << ", radius " << radius;
        }
    }

    juce::Image colour (juce::Image::RGB, 25, 25, false);
    // Three different channel values, so a blur that mixed up channels would show.
    colour.clear (colour.getBounds(), juce::Colour (0xff9395aa));
    const auto before = read (colour).values;
    QBStackBlur::applyRGB (colour);
    EXPECT_EQ (read (colour).values, before);
}

TEST (QBStackBlurTests, NullImagesAreLeftAlone)
{
    juce::Image none;
    QBStackBlur::applySingleChannel (none, 10);
    QBStackBlur::applyRGB (none);
    EXPECT_FALSE (none.isValid());
}
