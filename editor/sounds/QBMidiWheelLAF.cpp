#include "editor/sounds/QBMidiWheelLAF.h"

namespace
{
constexpr float trackWidthPercent = 6.0f;       // of the wheel's width
constexpr double pitchCentre = 8192.0;

// The bar starts this far (in % of the height) below the framework's position, so that it
// stays inside the wheel at its ends, and is then lengthened at both ends by the extension.
constexpr float pitchStartPercent = 3.0f, pitchExtensionPercent = 7.0f;
constexpr float modulationStartPercent = 4.0f, modulationLowestTopPercent = 94.0f, modulationExtensionPercent = 8.0f;

float percentOf (float length, float percent)     { return length * percent / 100.0f; }
} // namespace

juce::Range<float> QBMidiWheelLAF::getValueBar (float height, float sliderPos, double value) const
{
    const auto middle = height / 2.0f;
    float top = 0.0f, length = 0.0f;

    if (bipolar)
    {
        if (value > pitchCentre)
        {
            top = sliderPos + percentOf (height, pitchStartPercent);
            length = middle - top;
        }
        else
        {
            top = juce::jmin (sliderPos, middle);
            length = sliderPos - middle;
        }
    }
    else
    {
        top = juce::jlimit (0.0f, percentOf (height, modulationLowestTopPercent), sliderPos + percentOf (height, modulationStartPercent));
        length = height - top;
    }

    const auto extension = percentOf (height, bipolar ? pitchExtensionPercent : modulationExtensionPercent);
    return juce::Range<float>::withStartAndLength (top - extension, juce::jmax (0.0f, 2.0f * extension + juce::jmax (length, 0.0f)));
}

void QBMidiWheelLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                       juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The wheel's own bounds, not the framework's bar area inside its one-pixel border: the
    // track runs the whole height, and the framework's position is in the wheel's coordinates.
    const auto w = (float) slider.getWidth(), h = (float) slider.getHeight();
    const auto trackX = percentOf (w, trackXPercent);
    const auto trackWidth = percentOf (w, trackWidthPercent);
    const auto corner = trackWidth / 2.0f;

    g.setColour (trackColour);
    g.fillRoundedRectangle (trackX, 0.0f, trackWidth, h, corner);

    const auto bar = getValueBar (h, sliderPos, slider.getValue());
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (trackX, bar.getStart(), trackWidth, bar.getLength(), corner);
}
