#include "editor/layers/QBSlider.h"

QBSlider::QBSlider (juce::String name, int layer, int styleFlag)
    : juce::Slider (name), layerIndex (layer), flag (styleFlag)
{
    setComponentID (name);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}
