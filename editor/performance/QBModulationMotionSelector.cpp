/*
 * Builds three flat radio buttons, gives each a third of the width and draws thin separators on
 * top of them. The buttons cover the whole component, so the lines are drawn in paintOverChildren,
 * where the buttons cannot hide them. A button's place in the array is the number of its motion,
 * and the page also reads the buttons' bounds to align its own rows with these columns.
 */
#include "editor/performance/QBModulationMotionSelector.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff1c1c23;
constexpr juce::uint32 offColour = 0xff25252f;
constexpr juce::uint32 onColour = 0xff434153;
constexpr float textHeightPercent = 27.476f;
constexpr float lineThickness = 0.5f;

// The page casts a button's index to a motion, so the order of these texts has to follow the
// motions' values.
const std::array<const char*, QBModulationMotionSelector::numMotions> motionTexts { "LOOP", "PING-PONG", "REVERSE" };
} // namespace

QBModulationMotionSelector::QBModulationMotionSelector()
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    for (int motion = 0; motion < numMotions; ++motion)
    {
        auto button = std::make_unique<QBTextButton> (juce::Colour (backgroundColour));
        button->setButtonText (motionTexts[(size_t) motion]);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setClickingTogglesState (true);
        button->setTriggeredOnMouseDown (true);
        // Within the group a press on the lit button leaves it lit, so a user cannot switch all
        // three off.
        button->setRadioGroupId (radioGroup);
        button->fillColour = juce::Colour (offColour);
        button->fillOnColour = juce::Colour (onColour);
        button->marginXPercent = button->marginYPercent = 0.0f;
        button->cornerPercent = button->innerCornerPercent = 0.0f;
        button->drawOutline = false;
        button->disablePressedLook = true;
        button->textHeightPercent = textHeightPercent;
        addAndMakeVisible (*button);
        buttons[(size_t) motion] = std::move (button);
    }
}

QBModulationMotionSelector::~QBModulationMotionSelector() = default;

void QBModulationMotionSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void QBModulationMotionSelector::paintOverChildren (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();

    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (0.0f, 0.0f, width, lineThickness);
    g.fillRect (0.0f, 0.0f, lineThickness, height);

    for (const auto& button : buttons)
        g.fillRect ((float) button->getX(), 0.0f, lineThickness, height);
}

void QBModulationMotionSelector::resized()
{
    const auto width = getWidth(), height = getHeight();
    // Whole-number division leaves up to two pixels over, and the last button takes them: a width
    // of 100 gives 33, 33 and 34.
    const auto w0 = juce::jmin (width, width / 3);
    const auto w1 = juce::jmin (width / 3, width - w0);

    buttons[0]->setBounds (0, 0, w0, height);
    buttons[1]->setBounds (w0, 0, w1, height);
    buttons[2]->setBounds (w0 + w1, 0, width - w0 - w1, height);
}
