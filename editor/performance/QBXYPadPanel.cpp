/*
 * Builds the XY pad page and keeps its controls and the engine in step in both directions. A click
 * or drag runs a control's handler, which writes to the engine, inside recordStep where the change
 * is to be undoable. The engine's notifications come back through the listener methods, which set
 * the controls with dontSendNotification so that no handler runs and no second write follows. What
 * is enabled or dimmed is worked out afresh from the engine's state and not stored here. The
 * listener methods dereference the controls unchecked, so the constructor builds them all before
 * it shows the engine's state and registers as a listener.
 */
#include "editor/performance/QBXYPadPanel.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/framework/QBUndoStep.h"

namespace
{
    const juce::Colour pageColour { 0xff373645 };
    const juce::Colour rateAreaColour { 0xff474558 };
    const juce::Colour darkColour { 0xff25252f };
    const juce::Colour chosenShapeColour { 0xff555369 };
    const juce::Colour dimTextColour { 0xff9395aa };
    // Opacity of controls that are out of use. It changes only the look; whether a control takes
    // clicks is set separately with setEnabled.
    constexpr float dimmedAlpha = 0.5f;

    /** The shapes' pictures and captions, in the order of `QBMovementShapes`. */
    struct ShapeButtonLook
    {
        const char* image;
        const char* caption;
    };

    // The index in this table is the shape's number: it is cast to QBMovementShapes on a click and
    // compared with the engine's shape on a notification. Reordering the rows without the enum
    // would make a button select a shape other than the one it shows.
    constexpr std::array<ShapeButtonLook, QBXYPadPanel::numShapes> shapeLooks { {
        { "xy_circle", "CIRCLE" },
        { "xy_square", "SQUARE" },
        { "xy_tri", "TRIANGLE" },
        { "xy_tri_invert", "TRIANGLE" },
        { "xy_infinite", "INFINITE" },
        { "xy_eigth", "EIGHT" },
        { "xy_random", "RANDOM" },
        { "xy_random_move", "RANDOM" },
    } };

    /** The shapes that need at least three layers: the two triangles, infinite and eight. */
    bool needsThreeLayers (int shape)
    {
        // A range test, so the four shapes must stay consecutive in the enum. By the table above
        // they are numbers 2 to 5.
        return shape >= (int) QBMovementShapes::Triangle && shape <= (int) QBMovementShapes::Eight;
    }

    //==========================================================================
    /** A layer toggle: a dark dot, filled white while on, beside the layer's number; two
        thirds opaque while disabled. */
    class LayerToggleLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool) override
        {
            const auto width = (float) button.getWidth(), height = (float) button.getHeight();
            const auto alpha = button.isEnabled() ? 1.0f : 0.66f;
            // Sizes follow the height. In a toggle 40 high the dot is 14 across and starts 13
            // down, and the white fill inside it is 8.4 across. If the toggle is narrower than the
            // dot, dotSpace shrinks to the width and the dot stays centred on it, overhanging both
            // sides equally.
            const auto dot = 0.35f * height;
            const auto dotSpace = juce::jmin (width, dot);
            const auto ring = juce::Rectangle<float> ((dotSpace - dot) / 2.0f, (height - dot) / 2.0f, dot, dot);

            g.setColour (darkColour.withMultipliedAlpha (alpha));
            g.fillEllipse (ring);

            if (button.getToggleState())
            {
                g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
                g.fillEllipse (juce::Rectangle<float> (0.6f * dot, 0.6f * dot).withCentre (ring.getCentre()));
            }

            g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
            g.setFont (QBFonts::getSemiBoldFont (0.3f * height, 0.1f));
            // The text box starts a tenth of the height to the left of the dot space's end, which
            // draws the number closer to the dot: at height 40 it starts at 10, not 14.
            g.drawFittedText (button.getButtonText(),
                              juce::Rectangle<float> (dotSpace - 0.1f * height, 0.0f, width - dotSpace, height).toNearestInt(),
                              juce::Justification::centred, 1);
        }
    };
}

//==============================================================================
QBXYPadPanel::QBXYPadPanel (QBManager& owner)
    : manager (owner), engine (owner.getXYPad())
{
    // An opaque component must cover its whole area itself; paint does so by filling it with the
    // page colour first.
    setOpaque (true);

    pad = std::make_unique<QBXYPadComponent> (manager);
    addAndMakeVisible (*pad);

    buildSwitches();
    buildRateControls();
    buildShapeAmountSlider();
    buildLayerToggles();
    buildLabels();
    buildShapeButtons();

    // The first display is pulled from the engine, since notifications only report later changes.
    updateFromEngine();
    engine.addListener (this);
}

QBXYPadPanel::~QBXYPadPanel()
{
    // Stops notifications before any control is destroyed, as each of them would reach into the
    // controls.
    engine.removeListener (this);

    // The toggles let go of toggleLook here. The other looks are declared ahead of their controls
    // in the class, so the controls that point to them are destroyed first; keep that order when
    // adding members.
    for (auto& toggle : layerToggles)
        toggle.setLookAndFeel (nullptr);
}

//==============================================================================
void QBXYPadPanel::buildSwitches()
{
    vectorSwitch = std::make_unique<QBSwitchButton>();
    vectorSwitch->setButtonText ("VECTOR");
    vectorSwitch->trackWidthPercent = 22.58f;
    vectorSwitch->rightTextXPercent = 34.5701f;
    vectorSwitch->leftTextXPercent = 0.0f;
    vectorSwitch->textHeightPercent = 39.2f;
    vectorSwitch->onClick = [this]
    {
        switchClicked (*vectorSwitch, engine.isActive(), [this] (bool on) { engine.setActive (on); });
    };
    addAndMakeVisible (*vectorSwitch);

    syncSwitch = std::make_unique<QBSwitchButton>();
    movementSwitch = std::make_unique<QBSwitchButton>();

    // These two switches get no button text. Their captions are the separate labels made in
    // buildLabels, which resized places above them.
    for (auto* button : { syncSwitch.get(), movementSwitch.get() })
    {
        button->leftTextXPercent = 4.20561f;
        button->rightTextXPercent = 43.5515f;
        button->textHeightPercent = 37.5703f;
        addAndMakeVisible (*button);
    }

    syncSwitch->setName ("SYNC");
    syncSwitch->onClick = [this]
    {
        // The standalone program has no host tempo to follow.
        if (QBProgramKind::isStandaloneProgram())
        {
            // The click has already flipped the button, so it is put back to the engine's value
            // without writing anything.
            showSwitch (*syncSwitch, engine.isMovementSyncActive());
            return;
        }

        switchClicked (*syncSwitch, engine.isMovementSyncActive(), [this] (bool on) { engine.setMovementSyncActive (on); });
    };

    movementSwitch->setName ("MOVEMENT");
    movementSwitch->onClick = [this]
    {
        switchClicked (*movementSwitch, engine.isMovementActive(), [this] (bool on) { engine.setMovementActive (on); });
    };
}

void QBXYPadPanel::buildRateControls()
{
    divisionLook = std::make_unique<QBComboBoxLAF>();
    divisionLook->titleText = "RATE";
    divisionLook->titleXPercent = 12.3365f;
    divisionLook->titleYOffsetPercent = 0.467371f;
    divisionLook->textHeightPercent = 29.5f;
    divisionLook->arrowXPercent = 80.8408f;
    divisionLook->arrowYOffsetPercent = -1.49528f;
    divisionLook->labelYOffsetPercent = -1.61785f;
    divisionLook->bodyCornerPercent = 16.15f;
    divisionLook->bodyColour = darkColour;

    divisionSelector = std::make_unique<juce::ComboBox> ("RATE");

    // Item ids are the rate plus one because a combo box keeps id 0 for "nothing selected". Rate 0
    // thus has id 1, and the handler and the notification convert with the same offset.
    for (int rate = 0; rate < QBLoopLengths::count; ++rate)
        divisionSelector->addItem (QBLoopLengths::names[(size_t) rate], rate + 1);

    divisionSelector->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    divisionSelector->setJustificationType (juce::Justification::centred);
    divisionSelector->setColour (juce::ComboBox::textColourId, juce::Colours::white);
    divisionSelector->setLookAndFeel (divisionLook.get());
    addAndMakeVisible (*divisionSelector);

    rateLook = std::make_unique<QBStepperSliderLAF>();
    rateLook->drawBody = true;
    rateLook->bodyColour = darkColour;
    rateLook->drawUnit = true;
    rateLook->bodyCornerPercent = 16.15f;
    rateLook->labelFontHeightPercent = 30.0f;
    rateLook->unitXPercent = 10.0935f;
    rateLook->unitYPercent = 0.252336f;

    rateBox = std::make_unique<juce::Slider> (juce::Slider::LinearBarVertical, juce::Slider::TextBoxLeft);
    rateBox->setName ("Hz");
    rateBox->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    rateBox->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    rateBox->setLookAndFeel (rateLook.get());
    // The range spans 79.9 Hz and a full drag takes 800 pixels, so one pixel moves the rate by
    // about one step of 0.1 Hz.
    rateBox->setRange (0.1, 80.0, 0.1);
    rateBox->setMouseDragSensitivity (800);
    // Without this a press on the bar would make the rate jump to the place under the mouse before
    // any drag.
    rateBox->setSliderSnapsToMousePosition (false);
    addAndMakeVisible (*rateBox);

    rateBox->onValueChange = [this]
    {
        // A value equal to the engine's is dropped, so that it leaves no empty undo step.
        if (const auto hertz = (float) rateBox->getValue(); hertz != engine.getMovementFrequency())
            recordStep ([this, hertz] { engine.setMovementFrequency (hertz); });
    };
    // The step opened here stays open until the drag ends. The many value changes in between join
    // it through recordStep, and one undo takes back the whole drag.
    rateBox->onDragStart = [this] { manager.getActionManager().beginAction(); };
    rateBox->onDragEnd = [this] { manager.getActionManager().commitAction(); };

    divisionSelector->onChange = [this]
    {
        // With nothing selected the id is 0 and the rate becomes -1, which the range check below
        // rejects before the cast to QBLoopLength.
        const auto rate = divisionSelector->getSelectedId() - 1;

        if (juce::isPositiveAndBelow (rate, QBLoopLengths::count) && rate != (int) engine.getMovementLoopLength())
            recordStep ([this, rate] { engine.setMovementLoopLengthRate ((QBLoopLength) rate); });
    };
}

void QBXYPadPanel::buildShapeAmountSlider()
{
    shapeAmountLook = std::make_unique<QBHorizontalSliderLAF>();
    shapeAmountLook->titleFontHeightPercent = 17.7f;

    shapeAmountSlider = std::make_unique<QBSlider> ("SHAPE AMP", -1, false);
    shapeAmountSlider->setName ("SHAPE AMP");
    shapeAmountSlider->setRange (0.0, 1.0, 0.001);
    shapeAmountSlider->setColour (juce::Slider::backgroundColourId, pageColour);
    shapeAmountSlider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    shapeAmountSlider->setLookAndFeel (shapeAmountLook.get());
    shapeAmountSlider->onValueChange = [this]
    {
        // Works as the rate box does: an unchanged amount is ignored, and the changes of one drag
        // share the step that onDragStart opens.
        if (const auto amount = (float) shapeAmountSlider->getValue(); amount != engine.getMovementShapeAmplitud())
            recordStep ([this, amount] { engine.setMovementShapeAmplitud (amount); });
    };
    shapeAmountSlider->onDragStart = [this] { manager.getActionManager().beginAction(); };
    shapeAmountSlider->onDragEnd = [this] { manager.getActionManager().commitAction(); };
    addAndMakeVisible (*shapeAmountSlider);
}

void QBXYPadPanel::buildLayerToggles()
{
    toggleLook = std::make_unique<LayerToggleLAF>();

    for (int layer = 0; layer < QBXYPadEngine::numLayers; ++layer)
    {
        auto& toggle = layerToggles[(size_t) layer];
        toggle.setButtonText (juce::String (layer + 1));
        toggle.setToggleState (engine.isLayerEnabled (layer), juce::dontSendNotification);
        toggle.setLookAndFeel (toggleLook.get());
        // The layer number is captured by value because the loop variable is gone by the time of a
        // click.
        toggle.onClick = [this, layer] { layerToggleClicked (layer); };
        addAndMakeVisible (toggle);
    }
}

void QBXYPadPanel::buildLabels()
{
    labelLook = std::make_unique<QBLabelLAF>();
    labelLook->textHeightPercent = 28.972f;

    movementLabel = std::make_unique<juce::Label> ("MOVEMENT", "MOVEMENT");
    syncLabel = std::make_unique<juce::Label> ("SYNC", "SYNC");

    for (auto* label : { movementLabel.get(), syncLabel.get() })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setLookAndFeel (labelLook.get());
        addAndMakeVisible (*label);
    }
}

void QBXYPadPanel::buildShapeButtons()
{
    for (int shape = 0; shape < numShapes; ++shape)
    {
        const auto& look = shapeLooks[(size_t) shape];
        auto& button = shapeButtons[(size_t) shape];
        button = std::make_unique<QBDrawableButton> (pageColour);
        // Two captions occur twice, so the number is added to keep the names distinct, as in
        // "TRIANGLE 2" and "TRIANGLE 3".
        button->setName (juce::String (look.caption) + " " + juce::String (shape));
        button->setImages (QBImages::getDrawable (juce::String (look.image) + "_off"), nullptr, nullptr, nullptr,
                           QBImages::getDrawable (juce::String (look.image) + "_on"));
        button->text = look.caption;
        button->disablePressedLook = true;
        button->marginXPercent = button->marginYPercent = 5.85982f;
        button->fillColour = juce::Colours::transparentBlack;
        button->fillOnColour = chosenShapeColour;
        button->imageInsetPercent = 31;
        button->imageYOffsetPercent = -10;
        button->textHeightPercent = 10.2f;
        button->textYOffsetPercent = 27;
        button->textColour = dimTextColour;
        button->textOnColour = juce::Colours::white;
        // The group keeps one shape chosen: a press on the chosen button leaves it on instead of
        // toggling it off, and still runs onClick, so the same shape is selected in the engine
        // again.
        button->setRadioGroupId (shapeRadioGroup);
        button->setClickingTogglesState (true);
        button->setTriggeredOnMouseDown (true);
        // The radio group's turning the others off is no click of theirs.
        button->onClick = [this, shape]
        {
            if (shapeButtons[(size_t) shape]->getToggleState())
                shapeClicked (shape);
        };
        addAndMakeVisible (*button);
    }
}

//==============================================================================
void QBXYPadPanel::recordStep (const std::function<void()>& change)
{
    QBUndoStep::record (manager.getActionManager(), change);
}

// The button has toggled itself before this runs, so its state is the wanted value and engineValue
// the old one. The glide timer starts even when the two agree and nothing is recorded.
void QBXYPadPanel::switchClicked (QBSwitchButton& button, bool engineValue, const std::function<void (bool)>& setter)
{
    const auto on = button.getToggleState();
    button.startTimer (QBSwitchButton::glideIntervalMs);

    // The lambda holds the setter by reference, so it must run before this call returns and must
    // not be kept for later.
    if (on != engineValue)
        recordStep ([&setter, on] { setter (on); });
}

void QBXYPadPanel::shapeClicked (int shape)
{
    // The engine picks the random move's new target itself as the shape is selected.
    recordStep ([this, shape]
    {
        // Choosing a shape also starts the movement if the pad is on. Both writes sit in one step,
        // so one undo takes back both. With the pad off only the shape is stored.
        if (engine.isActive() && ! engine.isMovementActive())
            engine.setMovementActive (true);

        engine.setMovementShapeSelected ((QBMovementShapes) shape);
    });
}

void QBXYPadPanel::layerToggleClicked (int layer)
{
    // The toggle has flipped already while the engine still has the old count. With layers 1 and 2
    // on, a click on 2 finds the toggle off and the count at 2, so the toggle is switched back on
    // and the engine is left alone. Switching a layer on passes the test at any count.
    auto& toggle = layerToggles[(size_t) layer];

    // At least two layers always take part.
    if (engine.getNumEnabledLayers() <= 2 && ! toggle.getToggleState())
    {
        toggle.setToggleState (true, juce::dontSendNotification);
        return;
    }

    engine.setLayerEnabled (layer, toggle.getToggleState());
}

//==============================================================================
void QBXYPadPanel::updateFromEngine()
{
    // The listener methods are called directly, as if the engine had just notified each value.
    // They only set controls silently, so opening the page changes nothing in the engine and
    // records no undo step.
    activeChanged (engine.isActive());
    movementActiveChanged (engine.isMovementActive());
    movementSyncActiveChanged (engine.isMovementSyncActive());
    movementShapeChanged (engine.getMovementShape());
    movementFrequencyChanged (engine.getMovementFrequency());
    movementLoopLengthRateChanged (engine.getMovementLoopLength());
    movementShapeAmplitudeChanged (engine.getMovementShapeAmplitud());
    layersEnabledChanged();

    // The plug-ins let the sync switch be set ahead, even while the movement is off.
    syncSwitch->setEnabled (! QBProgramKind::isStandaloneProgram());

    // The pad is refreshed the same way, which also lets it start or stop its repaint timer for
    // the present state.
    pad->activeChanged (engine.isActive());
    pad->movementActiveChanged (engine.isMovementActive());
    pad->positionChanged (engine.getAngle(), engine.getDistance());
}

void QBXYPadPanel::updateMovementControls()
{
    // Movement controls count as live only when both the pad and its movement are on; the movement
    // switch alone is not enough.
    const auto live = engine.isActive() && engine.isMovementActive();
    const auto standalone = QBProgramKind::isStandaloneProgram();

    syncSwitch->setEnabled (live && ! standalone);
    syncSwitch->setAlpha (live && ! standalone ? 1.0f : dimmedAlpha);

    // Only one of the selector and the rate box is visible at a time, but both are updated so that
    // a change of sync shows the other in the right state.
    for (auto* control : std::initializer_list<juce::Component*> { divisionSelector.get(), rateBox.get(), shapeAmountSlider.get() })
        control->setEnabled (live);

    shapeAmountSlider->setAlpha (live ? 1.0f : dimmedAlpha);

    // Shapes that the present layers cannot take stay dimmed whatever the movement does.
    for (auto& button : shapeButtons)
        button->setAlpha (live && button->isEnabled() ? 1.0f : dimmedAlpha);
}

void QBXYPadPanel::showSwitch (QBSwitchButton& button, bool on)
{
    // Sets the state without running onClick, then starts the timer that glides the switch to it.
    button.setToggleState (on, juce::dontSendNotification);
    button.startTimer (QBSwitchButton::glideIntervalMs);
}

void QBXYPadPanel::activeChanged (bool active)
{
    showSwitch (*vectorSwitch, active);
    movementSwitch->setEnabled (active);
    movementSwitch->setAlpha (active ? 1.0f : dimmedAlpha);
    updateMovementControls();

    for (auto& toggle : layerToggles)
        toggle.setEnabled (active);
}

void QBXYPadPanel::movementActiveChanged (bool moving)
{
    showSwitch (*movementSwitch, moving);
    updateMovementControls();
}

void QBXYPadPanel::movementSyncActiveChanged (bool synced)
{
    showSwitch (*syncSwitch, synced);
    // The selector and the rate box share the same bounds, so exactly one of them is shown: loop
    // lengths when synced, Hz when free.
    divisionSelector->setVisible (synced);
    rateBox->setVisible (! synced);
}

void QBXYPadPanel::movementShapeChanged (QBMovementShapes shape)
{
    // Each button is set from the comparison, so a shape number outside the table would leave them
    // all off.
    for (int i = 0; i < numShapes; ++i)
        shapeButtons[(size_t) i]->setToggleState (i == (int) shape, juce::dontSendNotification);
}

void QBXYPadPanel::movementFrequencyChanged (float hertz)
{
    rateBox->setValue (hertz, juce::dontSendNotification);
}

void QBXYPadPanel::movementLoopLengthRateChanged (QBLoopLength rate)
{
    divisionSelector->setSelectedId ((int) rate + 1, juce::dontSendNotification);
}

void QBXYPadPanel::movementShapeAmplitudeChanged (float amount)
{
    shapeAmountSlider->setValue (amount, juce::dontSendNotification);
}

void QBXYPadPanel::layersEnabledChanged()
{
    for (int layer = 0; layer < QBXYPadEngine::numLayers; ++layer)
        layerToggles[(size_t) layer].setToggleState (engine.isLayerEnabled (layer), juce::dontSendNotification);

    const auto enoughLayers = engine.getNumEnabledLayers() >= 3;
    const auto live = engine.isActive() && engine.isMovementActive();

    for (int shape = 0; shape < numShapes; ++shape)
    {
        auto& button = *shapeButtons[(size_t) shape];

        // With two layers on, shapes 2 to 5 are disabled and the others are left as they are. The
        // chosen shape is not changed here, even if its button becomes disabled.
        if (needsThreeLayers (shape))
            button.setEnabled (enoughLayers);

        button.setAlpha (live && button.isEnabled() ? 1.0f : dimmedAlpha);
    }
}

//==============================================================================
juce::Rectangle<int> QBXYPadPanel::relativeBounds (float x, float y, float width, float height) const
{
    // Turns fractions of the panel's size into pixels. In a panel of 1000 by 600 the vector switch
    // lands at 437, 37 with a size of 137 by 35.
    const auto w = (float) getWidth(), h = (float) getHeight();
    return { juce::roundToInt (x * w), juce::roundToInt (y * h), juce::roundToInt (width * w), juce::roundToInt (height * h) };
}

void QBXYPadPanel::resized()
{
    const auto width = (float) getWidth(), height = (float) getHeight();

    vectorSwitch->setBounds (relativeBounds (0.437104f, 0.0623369f, 0.137104f, 0.058598f));

    // The pad is a centred square of nine tenths of the shorter side: at 1000 by 600 it is 540
    // wide and starts at 230, 30.
    const auto side = 0.9f * juce::jmin (width, height);
    pad->setBounds (juce::roundToInt ((width - side) / 2.0f), juce::roundToInt ((height - side) / 2.0f),
                    juce::roundToInt (side), juce::roundToInt (side));

    const auto labelRise = (int) (0.0504673f * height);
    movementSwitch->setBounds (relativeBounds (0.120561f, 0.281963f, 0.107477f, 0.058598f));
    movementLabel->setBounds (movementSwitch->getBounds().translated (0, -labelRise));
    syncSwitch->setBounds (relativeBounds (0.120561f, 0.466074f, 0.107477f, 0.058598f));
    syncLabel->setBounds (syncSwitch->getBounds().translated (0, -labelRise));

    divisionSelector->setBounds (relativeBounds (0.0998f, 0.54084f, 0.142f, 0.058598f));
    // Same place as the selector, since movementSyncActiveChanged shows one or the other.
    rateBox->setBounds (divisionSelector->getBounds());
    shapeAmountSlider->setBounds (relativeBounds (0.0913084f, 0.69411f, 0.162337f, 0.1f));

    juce::FlexBox toggles;
    toggles.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    toggles.alignItems = juce::FlexBox::AlignItems::stretch;
    const juce::Rectangle<float> toggleArea (0.091f * width, 0.834f * height, 0.171f * width, 0.07f * height);

    for (auto& toggle : layerToggles)
        toggles.items.add (juce::FlexItem (toggle).withWidth (0.2f * toggleArea.getWidth()));

    toggles.performLayout (toggleArea);

    // Two shape buttons to a line, lines from the top; the area's height plays no part.
    juce::FlexBox shapes;
    shapes.flexWrap = juce::FlexBox::Wrap::wrap;
    shapes.alignContent = juce::FlexBox::AlignContent::flexStart;
    shapes.alignItems = juce::FlexBox::AlignItems::stretch;
    shapes.justifyContent = juce::FlexBox::JustifyContent::center;
    const juce::Rectangle<float> shapeArea (0.70f * width, 0.0137f * height + 0.09f * height,
                                            juce::jmax (0.0f, width - 2.0f * 0.373458f * width),
                                            juce::jmax (0.0f, height - 2.0f * 0.373458f * width));
    // At 0.37 of the width two buttons fit on a line and a third does not, which forces the wrap.
    // In a panel 1000 wide the area is about 253 and a button about 94: two take 187, three would
    // need 281.
    const auto buttonSide = 0.37f * shapeArea.getWidth();

    for (auto& button : shapeButtons)
        shapes.items.add (juce::FlexItem (*button).withMinWidth (buttonSide).withMinHeight (buttonSide)
                              .withMaxWidth (shapeArea.getWidth()).withFlex (0.0f, 1.0f));

    shapes.performLayout (shapeArea);
}

void QBXYPadPanel::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    g.fillAll (pageColour);
    // The lighter panel lies behind the sync switch and the rate controls. It is painted here,
    // under the child components, and its fractions have to be moved together with theirs in
    // resized.
    g.setColour (rateAreaColour);
    g.fillRoundedRectangle (0.0931778f * width, 0.414669f * height, 0.156729f * width, 0.201589f * height, height / 100.0f);
}
