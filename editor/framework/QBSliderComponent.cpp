#include "editor/framework/QBSliderComponent.h"

#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBSlider.h"

namespace
{
constexpr float valueRepaintWidthPercent = 10.0f;  // the percentage text's repaint area, % of W
constexpr float textRepaintHeightFactor = 1.2f;    // text height to the height of its repaint area
} // namespace

QBSliderComponent::QBSliderComponent (const juce::String& titleText, QBHorizontalSliderLAF* owner)
    : title (titleText), ownerLookAndFeel (owner)
{
    jassert (ownerLookAndFeel != nullptr);

    // The component is the slider's mouse area: the slider only hears what is passed on to it.
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setInterceptsMouseClicks (false, false);
    slider.setLookAndFeel (this);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

QBSliderComponent::~QBSliderComponent()
{
    slider.removeListener (this);
    slider.setLookAndFeel (nullptr);
}

//==============================================================================
juce::Rectangle<float> QBSliderComponent::getBarBounds() const
{
    return ownerLookAndFeel->getTrackBounds ((float) getWidth(), (float) getHeight());
}

juce::Rectangle<int> QBSliderComponent::getPercentageArea() const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto bar = getBarBounds();
    const auto areaWidth = juce::jmax (0.0f, width * valueRepaintWidthPercent / 100.0f);
    const juce::Rectangle<float> area (bar.getRight() - areaWidth, height * ownerLookAndFeel->textTopPercent / 100.0f, areaWidth,
                                       juce::jmax (0.0f, ownerLookAndFeel->titleFontHeightPercent * textRepaintHeightFactor * height / 100.0f));

    return area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

juce::Rectangle<int> QBSliderComponent::getModulationBand() const
{
    // Every place the dot can take, from a modulation of -1 to one of +1, its own size included.
    const auto bar = getBarBounds();
    const auto offset = bar.getWidth() * ownerLookAndFeel->modulationDotLeftPercent / 100.0f;
    const juce::Rectangle<float> band (offset, (float) getHeight() * ownerLookAndFeel->modulationDotTopPercent / 100.0f,
                                       bar.getWidth() + bar.getHeight(), bar.getHeight());

    return band.getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

int QBSliderComponent::percentOf (double value)
{
    return juce::roundToInt (slider.valueToProportionOfLength (value) * 100.0);
}

juce::String QBSliderComponent::getPercentageText()
{
    return juce::String (percentOf (slider.getValue())) + "%";
}

//==============================================================================
void QBSliderComponent::setValue (double value)
{
    if (percentOf (value) != percentOf (slider.getValue()))
        if (const auto area = getPercentageArea(); ! area.isEmpty())
            repaint (area);

    slider.setValue (value, juce::dontSendNotification);
}

void QBSliderComponent::sliderValueChanged (juce::Slider*)
{
    // The fill lies under the slider, which repaints itself; only the text needs asking for.
    if (const auto area = getPercentageArea(); ! area.isEmpty())
        repaint (area);
}

void QBSliderComponent::repaintModulationBand()
{
    if (const auto band = getModulationBand(); ! band.isEmpty())
        repaint (band);
}

void QBSliderComponent::setCanDrawModulation (bool canDraw)
{
    if (QBSlider::storeProperty (slider.getProperties(), QBSlider::canDrawModulationProperty, canDraw))
        repaintModulationBand();
}

void QBSliderComponent::setModulationValue (float value)
{
    if (QBSlider::storeProperty (slider.getProperties(), QBSlider::modulationValueProperty, (double) juce::jlimit (-1.0f, 1.0f, value)))
        repaintModulationBand();
}

//==============================================================================
juce::Slider::SliderLayout QBSliderComponent::getSliderLayout (juce::Slider& s)
{
    // The value spans the whole slider, which spans the bar: the minimum sits at the bar's left
    // end and the maximum at its right end.
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = s.getLocalBounds();
    return layout;
}

void QBSliderComponent::resized()
{
    slider.setBounds (getBarBounds().getSmallestIntegerContainer());
}

void QBSliderComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto bar = getBarBounds();
    const auto valueX = (float) slider.getX() + slider.getPositionOfValue (slider.getValue());

    ownerLookAndFeel->drawTitleAndValue (g, title, getPercentageText(), width, height, bar);
    ownerLookAndFeel->drawModulationDot (slider.getProperties(), height, bar, g);
    ownerLookAndFeel->drawFilledTrack (g, bar, valueX, slider.findColour (juce::Slider::thumbColourId));
}

//==============================================================================
juce::MouseEvent QBSliderComponent::onBar (const juce::MouseEvent& e) const
{
    // Clamped into the slider's bounds, their right and bottom edge included.
    const auto bounds = slider.getBounds().toFloat();
    const juce::Point<float> position (juce::jlimit (bounds.getX(), bounds.getRight(), e.position.x),
                                       juce::jlimit (bounds.getY(), bounds.getBottom(), e.position.y));

    return e.withNewPosition (position).getEventRelativeTo (const_cast<ValueSlider*> (&slider));
}

template <typename Forward, typename PassUp>
void QBSliderComponent::forward (Forward&& toSlider, PassUp&& toParent)
{
    // The slider hands the events it does not use (a wheel with scrolling off) back to its
    // parent, which is this component: those go on up instead of round again.
    if (forwarding)
    {
        toParent();
        return;
    }

    const juce::ScopedValueSetter<bool> guard (forwarding, true);
    toSlider();
}

void QBSliderComponent::mouseMove (const juce::MouseEvent& e)    { slider.mouseMove (onBar (e)); }
void QBSliderComponent::mouseEnter (const juce::MouseEvent& e)   { slider.mouseEnter (onBar (e)); }
void QBSliderComponent::mouseExit (const juce::MouseEvent& e)    { slider.mouseExit (onBar (e)); }
void QBSliderComponent::mouseDoubleClick (const juce::MouseEvent& e) { slider.mouseDoubleClick (onBar (e)); }

void QBSliderComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        slider.mouseDown (onBar (e));
}

void QBSliderComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        slider.mouseDrag (onBar (e));
}

void QBSliderComponent::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        slider.mouseUp (onBar (e));
}

void QBSliderComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    forward ([&] { slider.mouseWheelMove (onBar (e), wheel); }, [&] { juce::Component::mouseWheelMove (e, wheel); });
}

void QBSliderComponent::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    forward ([&] { slider.mouseMagnify (onBar (e), scaleFactor); }, [&] { juce::Component::mouseMagnify (e, scaleFactor); });
}
