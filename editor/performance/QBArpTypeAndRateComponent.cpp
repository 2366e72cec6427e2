/*
 * Builds and lays out the arpeggiator's mode buttons and its two sliders, and keeps their colours
 * and opacity. The constructor creates the controls for the layer that is current at that time;
 * updatePackColours asks for the current layer again on each call. Slider drags are bracketed by
 * an undo action here, while no value is written to the engine. Positions are shares of the
 * column's size, so resized works them all out afresh.
 */
#include "editor/performance/QBArpTypeAndRateComponent.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBNoteLength.h"
#include "editor/framework/QBImages.h"
#include "engine/performance/QBArpsManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr juce::uint32 pageColour = 0xff373645;
    constexpr juce::uint32 chosenModeColour = 0xff555369;
    constexpr int modeRadioGroup = 19;
    constexpr float sliderTextHeightPercent = 16.96f;
    constexpr float inactiveAlpha = 0.5f;

    struct ModeLook
    {
        const char* caption;
        const char* imageOff;
        const char* imageOn;
    };

    // By QBArpeggiatorMode.
    constexpr ModeLook modeLooks[QBArpTypeAndRateComponent::numModes] {
        { "UP", "arp_up_off", "arp_up_on" },
        { "DOWN", "arp_down_off", "arp_down_on" },
        { "UP + DOWN", "arp_up_down_off", "arp_up_down_on" },
        { "DOWN + UP", "arp_down_up_off", "arp_down_up_on" },
        { "RANDOM", "arp_random_off", "arp_random_on" },
        { "ALL", "arp_all_off", "arp_all_on" },
    };

    // The sliders' places, as shares of this column's size.
    constexpr float sliderX = 0.0864f, sliderWidth = 0.8321f, sliderHeight = 0.1141f;
    // In a column 600 high RATE covers 469 to 537 and SWING 513 to 581. Their bounds overlap, and
    // SWING, added later, lies in front there.
    constexpr float rateY = 0.78209996f, swingY = 0.8554f;

    // The mode buttons' area and size, in % of the column.
    constexpr float buttonsMarginPercent = 5.0f;                    // of the width
    // Measured from the column's top: 21.37 % of 600 puts the first line of buttons at about 128.
    constexpr float buttonsTopPercent = 1.37f + 20.0f;              // of the height
    constexpr float buttonMinimumPercent = 38.0f;                   // of the area's width
}

QBArpTypeAndRateComponent::QBArpTypeAndRateComponent (QBManager& owner)
    : manager (owner)
{
    // An opaque component must cover its whole area, which the fillAll in paint does. Painting
    // less there would leave stale pixels.
    setOpaque (true);
    sliderLAF.titleFontHeightPercent = sliderTextHeightPercent;

    // RATE moves in whole numbers from 0 to the largest note length. The interval of 0 given to
    // SWING below means no snapping, so it takes fractions between 0 and 100.
    rateSlider = makeSlider ("RATE", (double) QBNoteLengths::largest, 1.0, QBHorizontalSliderLAF::noteDivisionUnit);
    swingSlider = makeSlider ("SWING", 100.0, 0.0, QBHorizontalSliderLAF::percentUnit);

    for (int mode = 0; mode < numModes; ++mode)
        modeButtons[(size_t) mode] = makeModeButton (mode);
}

QBArpTypeAndRateComponent::~QBArpTypeAndRateComponent()
{
    // The sliders point to sliderLAF without owning it, so they are destroyed while it still
    // exists. Doing it here keeps that true even if the members are reordered.
    swingSlider.reset();
    rateSlider.reset();

    for (auto& button : modeButtons)
        button.reset();
}

std::unique_ptr<QBSlider> QBArpTypeAndRateComponent::makeSlider (const juce::String& name, double maximum, double interval,
                                                                 int unitType)
{
    // Read once, when the slider is made; a later change of the current arpeggiator doesn't alter
    // this argument.
    const auto layer = manager.getArpsManager().getCurrentArpEngine();
    auto slider = std::make_unique<QBSlider> (name, layer, true);
    slider->setName (name);
    slider->setOpaque (false);
    slider->setRange (0.0, maximum, interval);
    slider->setLookAndFeel (&sliderLAF);
    slider->setUnitType (unitType);

    // One drag is one undo step.
    slider->onDragStart = [this] { manager.getActionManager().beginAction(); };
    // Closes the action that onDragStart opened. The two must stay paired, or an action would
    // remain open after the drag.
    slider->onDragEnd = [this] { manager.getActionManager().commitAction(); };

    addAndMakeVisible (*slider);
    return slider;
}

std::unique_ptr<QBDrawableButton> QBArpTypeAndRateComponent::makeModeButton (int mode)
{
    const auto& look = modeLooks[mode];

    auto button = std::make_unique<QBDrawableButton> (juce::Colour (pageColour));
    button->setOpaque (false);
    button->setClickingTogglesState (true);
    button->setImages (QBImages::getDrawable (look.imageOff), nullptr, nullptr, nullptr, QBImages::getDrawable (look.imageOn));
    // Buttons with the same id under one parent exclude each other: turning one on turns the
    // others off, and clicking the one that is on leaves it on. Another group in this column needs
    // a different id.
    button->setRadioGroupId (modeRadioGroup);
    // The mode changes on the press, without waiting for the release.
    button->setTriggeredOnMouseDown (true);
    button->text = look.caption;

    button->marginXPercent = 0.0f;
    button->fillColour = juce::Colours::transparentBlack;
    button->fillOnColour = juce::Colour (chosenModeColour);
    button->disablePressedLook = true;

    button->textHeightPercent = 10.2f;
    button->textYOffsetPercent = 27;
    button->imageInsetPercent = 32;
    button->imageYOffsetPercent = -6;

    addAndMakeVisible (*button);
    return button;
}

void QBArpTypeAndRateComponent::setArpActive (bool on)
{
    const auto alpha = on ? 1.0f : inactiveAlpha;

    for (auto& button : modeButtons)
        button->setAlpha (alpha);

    rateSlider->setAlpha (alpha);
    swingSlider->setAlpha (alpha);
}

void QBArpTypeAndRateComponent::updatePackColours()
{
    // The colour belongs to the layer that is current now, so this has to be called again after
    // another arpeggiator is shown.
    const auto layer = (juce::uint8) manager.getArpsManager().getCurrentArpEngine();
    const auto colour = manager.getLibraryManager().getPackColour (layer);

    // Raw pointers, because a unique_ptr can't be copied into the braced list.
    for (auto* slider : { rateSlider.get(), swingSlider.get() })
    {
        slider->setColour (juce::Slider::thumbColourId, colour);
        slider->repaint();
    }
}

void QBArpTypeAndRateComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (pageColour));
}

void QBArpTypeAndRateComponent::resized()
{
    layOutModeButtons();

    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto place = [&] (QBSlider& slider, float top)
    {
        // A column of 200 by 600 gives both sliders x 17, width 166 and height 68; just the top
        // differs.
        slider.setBounds (juce::roundToInt (sliderX * width), juce::roundToInt (top * height),
                          juce::roundToInt (sliderWidth * width), juce::roundToInt (sliderHeight * height));
    };

    place (*rateSlider, rateY);
    place (*swingSlider, swingY);
}

void QBArpTypeAndRateComponent::layOutModeButtons()
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto margin = width * buttonsMarginPercent / 100.0f;
    const juce::Rectangle<float> area (margin, height * buttonsTopPercent / 100.0f, juce::jmax (0.0f, width - 2.0f * margin),
                                       juce::jmax (0.0f, height - 2.0f * margin));

    // Two buttons fit on a line, so the six form three centred lines of two.
    const auto side = area.getWidth() * buttonMinimumPercent / 100.0f;

    // With flexStart the lines stack from the top of the area, and whatever height is left over
    // stays below them.
    juce::FlexBox box (juce::FlexBox::Direction::row, juce::FlexBox::Wrap::wrap, juce::FlexBox::AlignContent::flexStart,
                       juce::FlexBox::AlignItems::stretch, juce::FlexBox::JustifyContent::center);

    // The minimum size sets each button's size, since a grow factor of 0 never widens it. In a
    // column 200 wide the area is 180 and a side 68.4: two buttons take 136.8, a third would need
    // 205.2 and wraps, and centring leaves 21.6 on either side. The array's order fills the lines,
    // so UP and DOWN come first.
    for (auto& button : modeButtons)
        box.items.add (juce::FlexItem (*button).withMinWidth (side).withMinHeight (side).withMaxWidth (area.getWidth())
                           .withFlex (0.0f, 1.0f));

    box.performLayout (area);
}
