/*
 * Steps through the noise recordings with two arrows around a label. An arrow click runs step(),
 * which moves the index and passes a wrapped number to the callback without touching the label.
 * The owner completes the round trip by calling setNoiseType(), which sets index and label
 * together.
 */
#include "editor/layers/QBNoiseTypeSelector.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"

namespace
{
    constexpr float arrowWidthPercent = 25.0f;
    constexpr int arrowOffsetPercent = 23;          // of the width, away from the label
    constexpr float labelHeightPercent = 46.7f;
    constexpr float textKerning = 0.1f;
    constexpr float cornerPercent = 25.0f;

    int percentOf (int side, float percent)    { return (int) ((float) side * percent / 100.0f); }

    std::unique_ptr<QBDrawableButton> makeArrow (const juce::String& name, int offsetPercent)
    {
        auto arrow = std::make_unique<QBDrawableButton> (juce::Colours::transparentBlack);
        arrow->drawBackground = false;
        arrow->imageXOffsetPercent = offsetPercent;
        // The picture names come from the base name, so "pointer_left" needs "pointer_left_off"
        // and "pointer_left_on" in the image set.
        arrow->setImages (QBImages::getDrawable (name + "_off"), nullptr, QBImages::getDrawable (name + "_on"));
        return arrow;
    }
}

QBNoiseTypeSelector::QBNoiseTypeSelector()
    : leftArrow (makeArrow ("pointer_left", -arrowOffsetPercent)),
      rightArrow (makeArrow ("pointer_right", arrowOffsetPercent))
{
    leftArrow->onClick = [this] { step (-1); };
    rightArrow->onClick = [this] { step (1); };

    noiseLabel.setJustificationType (juce::Justification::centred);
    noiseLabel.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (*leftArrow);
    addAndMakeVisible (*rightArrow);
    addAndMakeVisible (noiseLabel);
    setNoiseType (0);
}

QBNoiseTypeSelector::~QBNoiseTypeSelector() = default;

void QBNoiseTypeSelector::setNoiseType (int type)
{
    // Replaces whatever index the arrows have reached, which brings a wrapped choice back into the
    // list. The value is stored as given, so callers pass 0 to 14.
    noiseIndex = type;
    noiseLabel.setText ("NOISE " + juce::String (type + 1), juce::dontSendNotification);
}

void QBNoiseTypeSelector::step (int direction)
{
    // Tested before the index moves, so clicks without a callback leave no hidden offset behind.
    if (! onNoiseTypeChosen)
        return;

    // The shown number changes with the reload that follows the write; until then the index may
    // lie outside the list, and what is chosen wraps round it.
    noiseIndex += direction;
    // In C++ the remainder of a negative number is negative, hence the second round: -1 gives -1,
    // then 14, and stays 14, while 15 gives 0.
    const auto chosen = ((noiseIndex % numNoiseTypes) + numNoiseTypes) % numNoiseTypes;
    onNoiseTypeChosen (chosen);
}

void QBNoiseTypeSelector::resized()
{
    const auto width = getWidth(), height = getHeight();
    // The label takes what the arrows leave, including the rounding: a width of 101 gives 25, 51
    // and 25.
    const auto left = juce::jmin (width, percentOf (width, arrowWidthPercent));
    const auto right = juce::jmin (width - left, percentOf (width, arrowWidthPercent));

    leftArrow->setBounds (0, 0, left, height);
    rightArrow->setBounds (width - right, 0, right, height);

    const auto font = QBFonts::getSemiBoldFont ((float) height * labelHeightPercent / 100.0f, textKerning);

    if (font != noiseLabel.getFont())
        noiseLabel.setFont (font);

    noiseLabel.setBounds (left, 0, width - left - right, height);
}

void QBNoiseTypeSelector::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle (bounds, bounds.getHeight() * cornerPercent / 100.0f);
}
