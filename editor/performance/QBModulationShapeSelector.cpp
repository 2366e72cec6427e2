/*
 * Builds six picture buttons and turns a user's press on one into a shape change on whichever
 * modulation engine is current at that moment. The button's index doubles as the shape's value: it
 * picks the pictures, travels into the click handler and is cast to QBModulationShapeTypes. Layout
 * puts the buttons in two rows of three, and the separators drawn over them are placed from the
 * resulting bounds.
 */
#include "editor/performance/QBModulationShapeSelector.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBImages.h"
#include "engine/performance/QBModulationEngine.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff1c1c23;
constexpr juce::uint32 offColour = 0xff25252f;
constexpr juce::uint32 onColour = 0xff1e1f26;
constexpr float lineThickness = 0.5f;

// Indexed by the shape's enum value, as is offImages, so reordering a list on its own would put
// pictures on the wrong shapes.
constexpr std::array<const char*, QBModulationShapeSelector::numShapes> onImages {
    "sine_on", "triangle_on", "square_on", "saw_on", "saw_inv_on", "seq_on"
};
constexpr std::array<const char*, QBModulationShapeSelector::numShapes> offImages {
    "sine_off", "triangle_off", "square_off", "saw_off", "saw_inv_off", "seq_off"
};

// The sequencer's picture is wider than the curves' and takes more of its button.
constexpr int imageInsetPercent = 19, sequencerImageInsetPercent = 7;
} // namespace

QBModulationShapeSelector::QBModulationShapeSelector (QBManager& owner)
    : manager (owner)
{
    setOpaque (true);

    for (int shape = 0; shape < numShapes; ++shape)
    {
        auto button = std::make_unique<QBDrawableButton> (juce::Colour (backgroundColour));
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setImages (QBImages::getDrawable (offImages[(size_t) shape]), nullptr, nullptr, nullptr,
                           QBImages::getDrawable (onImages[(size_t) shape]));
        button->setClickingTogglesState (true);
        // shapeClicked depends on this: during a click fired by the press the button is still
        // down, whereas on release JUCE clears the down state first, and the choice would be
        // dropped.
        button->setTriggeredOnMouseDown (true);
        button->setRadioGroupId (radioGroup);
        button->fillColour = juce::Colour (offColour);
        button->fillOnColour = juce::Colour (onColour);
        button->marginXPercent = button->marginYPercent = 0.0f;
        button->cornerPercent = button->innerCornerPercent = 0.0f;
        button->disablePressedLook = true;
        button->imageInsetPercent = shape == (int) QBModulationShapeTypes::Sequencer ? sequencerImageInsetPercent : imageInsetPercent;
        button->onClick = [this, shape] { shapeClicked (shape); };
        addAndMakeVisible (*button);
        buttons[(size_t) shape] = std::move (button);
    }
}

QBModulationShapeSelector::~QBModulationShapeSelector() = default;

void QBModulationShapeSelector::shapeClicked (int shape)
{
    // Only a press by the user: a click made by program is not a choice.
    if (! buttons[(size_t) shape]->isDown())
        return;

    auto& history = manager.getActionManager();
    // The engine must be changed between beginAction and commitAction for the change to belong to
    // this undo step.
    history.beginAction();
    // The engine reports the new shape to the host itself.
    manager.getModulationEngine ((int) manager.getCurrentModulationEnginePanel())
        .setSelectedShapeType ((QBModulationShapeTypes) shape, false);
    history.commitAction();
}

void QBModulationShapeSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

// The buttons cover the whole component, so lines drawn in paint would lie beneath them. Taking x
// from the top row is enough for full-height lines because both rows share the same columns.
void QBModulationShapeSelector::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (backgroundColour));

    for (int i = 0; i < 3; ++i)
        g.fillRect ((float) buttons[(size_t) i]->getX(), 0.0f, lineThickness, (float) getHeight());

    g.fillRect (0.0f, (float) buttons[0]->getBottom(), (float) getWidth(), lineThickness);
}

void QBModulationShapeSelector::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto topHeight = juce::jmin (height, (int) ((float) height * 0.5f));
    const auto third = width / 3;

    // The last button takes what the integer division leaves over: a width of 100 gives 33, 33 and
    // 34. The rows split likewise, a height of 101 giving 50 and 51.
    auto placeRow = [&] (int first, int y, int rowHeight)
    {
        const auto w0 = juce::jmin (width, third);
        const auto w1 = juce::jmin (third, width - w0);
        buttons[(size_t) first]->setBounds (0, y, w0, rowHeight);
        buttons[(size_t) first + 1]->setBounds (w0, y, w1, rowHeight);
        buttons[(size_t) first + 2]->setBounds (w0 + w1, y, width - w0 - w1, rowHeight);
    };

    placeRow (0, 0, topHeight);
    placeRow (3, topHeight, height - topHeight);
}
