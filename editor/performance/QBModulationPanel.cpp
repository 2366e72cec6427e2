/*
 * Builds the modulation page, carries the user's changes to the current engine and shows the
 * engine's changes on the controls. A control's handler calls an engine setter inside an undo
 * step; the engine's callbacks then set the controls without notification, so that showing a value
 * does not start another change. The page listens to all the engines but drops callbacks from
 * those not current, and a switch of engine refreshes the controls through updateFromEngine.
 * Handlers look up the engine when they run, so a switch needs no new handlers. Changes to an
 * engine's targets reach the row list later, through an asynchronous update.
 */
#include "editor/performance/QBModulationPanel.h"

#include "core/QBProgramKind.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/framework/QBUndoStep.h"

namespace
{
constexpr float textKerning = 0.1f;
constexpr float lineThickness = 0.5f;

// Tabs: the number's font and box, and the picture's square.
constexpr float tabTextFraction = 0.171956f, tabTextXFraction = 0.098124f, tabTextYFraction = 0.09812f;
constexpr float tabImageFraction = 0.141f;

// Controls.
constexpr float outlineTextHeightPercent = 27.476f;
constexpr juce::uint32 outlineOnColour = 0xff434153;
constexpr juce::uint32 syncOnColour = 0xff195549, syncOnTextColour = 0xff4df69b;
constexpr juce::uint32 bypassOnTextColour = 0xfff64c70;
constexpr juce::uint32 pillColour = 0xff25252f;
constexpr float pillTextHeightPercent = 40.1f;
constexpr juce::uint32 dimmedCounterColour = 0xff434153;
constexpr float dimmedCounterBrightening = 0.15f;
constexpr int rateDragPixels = 800;
constexpr double rateInterval = 0.1;
constexpr int diceImageInsetPercent = 35, resetImageInsetPercent = 33, stepsArrowInsetPercent = 37;

// Layout, as fractions of the page's width W or height H.
constexpr float tabWidthFraction = 0.16385f, tabRowFraction = 0.25f;
constexpr float motionHeightFraction = 0.0726f, bypassDropFraction = 0.005f, rowGapFraction = 0.0043f;
constexpr float rateDropFraction = 0.08f;
constexpr float titleFontFraction = 0.02723f;

const juce::String syncOnText { "SYNC ON" }, syncOffText { "SYNC OFF" };

int nearest (float value) noexcept   { return juce::roundToInt (value); }

/** A rectangle placed by fractions of a page's width and height, each rounded. */
juce::Rectangle<int> placed (float width, float height, float x, float y, float w, float h)
{
    return { nearest (x * width), nearest (y * height), nearest (w * width), nearest (h * height) };
}

// Sets the common look only; callers such as the sync and bypass buttons replace colours after
// this call, so it has to come first.
void setUpOutlineButton (QBOutlineButton& button, const juce::String& text)
{
    button.setClickingTogglesState (true);
    button.fillColour = juce::Colours::transparentBlack;
    button.fillOnColour = juce::Colour (outlineOnColour);
    button.textHeightPercent = outlineTextHeightPercent;
    button.setButtonText (text);
}

void setUpPillButton (QBTextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.marginXPercent = button.marginYPercent = 0.0f;
    button.cornerPercent = 50.0f;
    button.fillColour = juce::Colour (pillColour);
    button.textHeightPercent = pillTextHeightPercent;
}

void setUpImageButton (QBDrawableButton& button, const juce::String& image, int insetPercent)
{
    // One base name gives three pictures: "dice" asks for "dice_off", "dice_on" and
    // "dice_disable". The last is needed because these buttons are disabled while the shape is not
    // the sequencer.
    button.setImages (QBImages::getDrawable (image + "_off"), nullptr, QBImages::getDrawable (image + "_on"),
                      QBImages::getDrawable (image + "_disable"));
    button.drawBackground = false;
    button.imageInsetPercent = insetPercent;
}

bool isStandalone()    { return QBProgramKind::isStandaloneProgram(); }
} // namespace

const juce::String QBModulationPanel::titleText { "MODULATION ASSIGNED PARAMETERS" };

//==============================================================================
QBModulationPanel::QBLFOEngineSelectorButton::QBLFOEngineSelectorButton()
    : juce::Button ({})
{
}

QBModulationPanel::QBLFOEngineSelectorButton::~QBLFOEngineSelectorButton() = default;

void QBModulationPanel::QBLFOEngineSelectorButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Only the toggle state changes the look; hovering and pressing are ignored.
    const auto on = getToggleState();
    const auto width = (float) getWidth(), height = (float) getHeight();

    g.fillAll (juce::Colour (on ? onColour : offColour));

    // One length serves as the font's height and as both sides of the number's box, so the number
    // scales with the tab's height only.
    const auto side = height * tabTextFraction;
    g.setFont (QBFonts::getSemiBoldFont (side, textKerning));
    g.setColour (on ? juce::Colours::white : juce::Colour (onColour));
    g.drawText (getButtonText(), juce::Rectangle<float> (width * tabTextXFraction, height * tabTextYFraction, side, side),
                juce::Justification::topLeft, false);

    // Without a picture the tab still shows its colour and number.
    if (const auto* image = QBImages::getDrawable (on ? "lfo_engine_on" : "lfo_engine_off"))
    {
        // The square's side comes from the width alone, so a taller tab moves the picture's centre
        // but does not enlarge it.
        const auto imageSide = width * tabImageFraction;
        image->drawWithin (g, getLocalBounds().toFloat().withSizeKeepingCentre (imageSide, imageSide),
                           juce::RectanglePlacement::centred, 1.0f);
    }
}

//==============================================================================
QBModulationPanel::QBModulationPanel (QBManager& owner)
    : manager (owner)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, true);

    // The order matters: userChanges puts handlers on controls that the three build steps create,
    // and updateFromEngine writes to those same controls. The manager is listened to last, when
    // its callback finds a complete page.
    buildTabs();
    buildControls();
    buildButtons();
    userChanges();
    updateFromEngine();
    manager.addListener (this);
}

QBModulationPanel::~QBModulationPanel()
{
    cancelPendingUpdate();

    // The callbacks write to the page's controls, so the page leaves the engines and the manager
    // while those controls still exist.
    for (int i = 0; i < numEngines; ++i)
        manager.getModulationEngine (i).removeListener (this);

    manager.removeListener (this);
}

QBModulationEngine& QBModulationPanel::getEngine() const
{
    // The panel's enum value doubles as the engine's index, just as the tabs cast their index to
    // the enum. Callers should ask again each time and not keep the reference across a switch of
    // engine.
    return manager.getModulationEngine ((int) manager.getCurrentModulationEnginePanel());
}

bool QBModulationPanel::isCurrent (const QBModulationEngine* engine) const
{
    // Compares addresses, so a callback counts only when it comes from the very engine the page
    // shows.
    return engine == &getEngine();
}

void QBModulationPanel::buildTabs()
{
    for (int i = 0; i < numEngines; ++i)
    {
        manager.getModulationEngine (i).addListener (this);

        auto tab = std::make_unique<QBLFOEngineSelectorButton>();
        tab->setButtonText (juce::String (i + 1));
        tab->setRadioGroupId (tabRadioGroup);
        tab->setClickingTogglesState (true);
        tab->setTriggeredOnMouseDown (true);
        tab->setMouseCursor (juce::MouseCursor::PointingHandCursor);

        // The unique_ptr is moved into the array below, but the button itself stays where it is,
        // so this pointer holds for as long as the button and its handler exist.
        auto* pressed = tab.get();
        // In a radio group the tab that gets switched off receives a click as well. It is not held
        // down, so the isDown check keeps it from asking for its own engine again. This relies on
        // the tabs triggering on the press, while the button is still down.
        tab->onClick = [this, pressed, i]
        {
            // Only the user's press; the tab already shown changes nothing.
            if (pressed->isDown() && (int) manager.getCurrentModulationEnginePanel() != i)
                manager.setCurrentModulationEnginePanel ((QBModulationEnginesPanels) i);
        };

        addAndMakeVisible (*tab);
        tabs[(size_t) i] = std::move (tab);
    }
}

void QBModulationPanel::buildControls()
{
    divisionSelector = std::make_unique<juce::ComboBox>();
    // Ids start at 1 because a combo box uses 0 for no selection. An id is therefore the loop
    // length's value plus 1, which the handler subtracts and the refreshes add.
    divisionSelector->addItemList (QBUI::rateDivisionNames, 1);
    divisionLAF.titleText = "Q";
    divisionLAF.arrowXPercent = 61.76f;
    divisionLAF.arrowYOffsetPercent = 5.314f;
    divisionLAF.textHeightPercent = 27.56f;
    divisionLAF.labelYOffsetPercent = 4.27f;
    divisionLAF.bodyColour = juce::Colour (pillColour);
    divisionSelector->setLookAndFeel (&divisionLAF);
    divisionSelector->setColour (juce::ComboBox::textColourId, juce::Colours::white);
    divisionSelector->setJustificationType (juce::Justification::centred);
    divisionSelector->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (*divisionSelector);

    rateBox = std::make_unique<juce::Slider> (juce::Slider::LinearBarVertical, juce::Slider::TextBoxLeft);
    rateBox->setRange (QBModulationEngine::minimumFrequency, QBModulationEngine::minimumFrequency + QBModulationEngine::frequencySpan,
                       rateInterval);
    // A drag of 800 pixels covers the whole range. This works together with the line below:
    // without snapping, a press leaves the value where it is and the drag moves it from there.
    rateBox->setMouseDragSensitivity (rateDragPixels);
    rateBox->setSliderSnapsToMousePosition (false);
    rateBox->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    rateBox->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    rateLAF.drawUnit = true;
    rateBox->setLookAndFeel (&rateLAF);
    addAndMakeVisible (*rateBox);

    infinity = std::make_unique<QBInfinityComponent>();
    addAndMakeVisible (*infinity);

    stepsBox = std::make_unique<QBBoxSliderWithArrows> (false);
    stepsBox->title = "STEPS";
    stepsBox->fontHeightPercent = 25.98f;
    stepsBox->titleXPercent = 27.57f;
    stepsBox->leftArrowOffsetPercent = -3.1776f;
    stepsBox->rightArrowOffsetPercent = 104.206f;
    stepsBox->leftArrow.imageInsetPercent = stepsBox->rightArrow.imageInsetPercent = stepsArrowInsetPercent;
    // The box paints the number itself; the slider's own text only shows while typing.
    stepsBox->slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    stepsBox->sliderLAF.textJustification = juce::Justification::centredRight;
    stepsBox->sliderLAF.editorXPercent = -24.0f;
    stepsBox->sliderLAF.drawEditorBackground = true;
    addAndMakeVisible (*stepsBox);
}

void QBModulationPanel::buildButtons()
{
    syncButton = std::make_unique<QBOutlineButton>();
    // Only a first text: updateFromEngine sets it again before the constructor ends, and in the
    // standalone program it then reads "SYNC OFF" whatever the engine says.
    setUpOutlineButton (*syncButton, getEngine().isSyncActive() ? syncOnText : syncOffText);
    syncButton->outlineOnlyWhenOn = true;
    syncButton->fillOnColour = juce::Colour (syncOnColour);
    syncButton->textOnColour = juce::Colour (syncOnTextColour);
    addAndMakeVisible (*syncButton);

    shapeSelector = std::make_unique<QBModulationShapeSelector> (manager);
    addAndMakeVisible (*shapeSelector);

    diceButton = std::make_unique<QBDrawableButton>();
    setUpImageButton (*diceButton, "dice", diceImageInsetPercent);
    addAndMakeVisible (*diceButton);

    resetButton = std::make_unique<QBDrawableButton>();
    setUpImageButton (*resetButton, "reset_mod", resetImageInsetPercent);
    addAndMakeVisible (*resetButton);

    retriggerButton = std::make_unique<QBOutlineButton>();
    setUpOutlineButton (*retriggerButton, "RETRIGGER");
    retriggerButton->outlineOnlyWhenOn = true;
    addAndMakeVisible (*retriggerButton);

    motionSelector = std::make_unique<QBModulationMotionSelector>();
    addAndMakeVisible (*motionSelector);

    waveform = std::make_unique<QBModulationWaveformComponent> (manager);
    addAndMakeVisible (*waveform);

    // The same text on every engine, as it has always read.
    bypassButton = std::make_unique<QBOutlineButton>();
    setUpOutlineButton (*bypassButton, "LFO1 - BYPASS");
    bypassButton->fillOnColour = juce::Colour (bypassOnColour);
    bypassButton->textOnColour = juce::Colour (bypassOnTextColour);
    addAndMakeVisible (*bypassButton);

    modulationList = std::make_unique<QBModulationList> (manager);
    addAndMakeVisible (*modulationList);

    resetAllButton = std::make_unique<QBTextButton>();
    setUpPillButton (*resetAllButton, "RESET ALL");
    addAndMakeVisible (*resetAllButton);

    clearAllButton = std::make_unique<QBTextButton>();
    setUpPillButton (*clearAllButton, "CLEAR ALL");
    addAndMakeVisible (*clearAllButton);
}

//==============================================================================
void QBModulationPanel::userChanges()
{
    installListHandlers();
    installSettingHandlers();
    installSequenceHandlers();
}

void QBModulationPanel::installListHandlers()
{
    // The engine does nothing to an empty list on RESET ALL; CLEAR ALL always notifies.
    resetAllButton->onClick = [this] { QBUndoStep::record (history(), [this] { getEngine().resetAllParameters(); }); };
    clearAllButton->onClick = [this] { QBUndoStep::record (history(), [this] { getEngine().removeAllModulations(); }); };
    // The button has already flipped when this runs, so its toggle state is the bypass the user
    // asked for.
    bypassButton->onClick = [this]
    {
        QBUndoStep::record (history(), [this] { getEngine().setBypassAllActive (bypassButton->getToggleState()); });
    };
}

void QBModulationPanel::installSettingHandlers()
{
    // A typed value is a gesture of its own; a drag's values join the step its start began.
    rateBox->onValueChange = [this]
    {
        // Narrowed to float before it is compared, as the engine hands out its frequency as a
        // float. As a double, 0.1 differs from 0.1f, and an unchanged rate would be taken for a
        // new one.
        const auto hertz = (float) rateBox->getValue();

        if (hertz != getEngine().getFrequency())
            QBUndoStep::record (history(), [this, hertz] { getEngine().setFrequency (hertz, false); });
    };
    // The start and the end have to stay a pair: values that arrive between them belong to one
    // undo step, which the commit closes.
    rateBox->onDragStart = [this] { history().beginAction(); };
    rateBox->onDragEnd = [this] { history().commitAction(); };

    // The standalone program follows no host tempo: there the sync controls stay off.
    if (! isStandalone())
    {
        divisionSelector->onChange = [this]
        {
            // With nothing selected the id is 0 and this gives -1; the check below lets only ids
            // from 1 on reach the engine.
            const auto rate = (QBLoopLength) (divisionSelector->getSelectedId() - 1);

            if (divisionSelector->getSelectedId() > 0 && rate != getEngine().getLoopLengthRate())
                QBUndoStep::record (history(), [this, rate] { getEngine().setLoopLengthRate (rate, false); });
        };

        syncButton->onClick = [this]
        {
            // The comparison that follows keeps a click that changes nothing out of the undo
            // history.
            const auto on = syncButton->getToggleState();

            if (on != getEngine().isSyncActive())
                QBUndoStep::record (history(), [this, on] { getEngine().setSyncActive (on, false); });
        };
    }

    retriggerButton->onClick = [this]
    {
        const auto on = retriggerButton->getToggleState();

        if (on != getEngine().isRetriggerActive())
            QBUndoStep::record (history(), [this, on] { getEngine().setRetriggerActive (on, false); });
    };

    for (int i = 0; i < QBModulationMotionSelector::numMotions; ++i)
    {
        // The button that gets switched off receives a click too. Its motion is still the engine's
        // at that moment, so the comparison stops it, and only the pressed button records a step.
        motionSelector->buttons[(size_t) i]->onClick = [this, motion = (QBModulationMotion) i]
        {
            if (motion != getEngine().getMotion())
                QBUndoStep::record (history(), [this, motion] { getEngine().setMotion (motion, false); });
        };
    }
}

void QBModulationPanel::installSequenceHandlers()
{
    diceButton->onClick = [this] { QBUndoStep::record (history(), [this] { getEngine().randomizeSequence(); }); };
    resetButton->onClick = [this] { QBUndoStep::record (history(), [this] { getEngine().resetSequence(); }); };

    auto& steps = stepsBox->slider;
    steps.onValueChange = [this]
    {
        // The limits are applied before the value is narrowed to a byte; without them 300 would
        // wrap round to 44. The lower limit is 1, so the sequence keeps at least one step.
        const auto count = (juce::uint8) juce::jlimit (1, QBModulationEngine::numSequencerSteps, (int) stepsBox->slider.getValue());
        QBUndoStep::record (history(), [this, count] { getEngine().setSequencerLenghtStepsNumber (count); });
    };
    // Joins a drag's values into one undo step, as for the rate; a value set without a drag makes
    // its own.
    steps.onDragStart = [this] { history().beginAction(); };
    steps.onDragEnd = [this] { history().commitAction(); };

    infinity->button.onClick = [this]
    {
        const auto on = infinity->button.getToggleState();

        if (on != getEngine().isInfinityActive())
            QBUndoStep::record (history(), [this, on] { getEngine().setInfinityActive (on, false); });
    };

    // The engine reports the counter to the host itself.
    auto& counter = infinity->counter.slider;
    counter.onValueChange = [this]
    {
        // Unlike the number of steps, the counter may be 0. The upper limit is applied before the
        // narrowing to a byte here too.
        const auto count = (juce::uint8) juce::jlimit (0, (int) QBModulationEngine::maximumInfinityCounter,
                                                       (int) infinity->counter.slider.getValue());
        QBUndoStep::record (history(), [this, count] { getEngine().setInfinityCounter (count, false); });
    };
    counter.onDragStart = [this] { history().beginAction(); };
    counter.onDragEnd = [this] { history().commitAction(); };
}

//==============================================================================
void QBModulationPanel::showSync (bool on)
{
    // A click flips only the toggle state; the text follows when the engine reports the change and
    // this runs.
    syncButton->setToggleState (on, juce::dontSendNotification);
    syncButton->setButtonText (on ? syncOnText : syncOffText);
}

void QBModulationPanel::showMotion (QBModulationMotion motion)
{
    for (int i = 0; i < QBModulationMotionSelector::numMotions; ++i)
        motionSelector->buttons[(size_t) i]->setToggleState ((int) motion == i, juce::dontSendNotification);
}

void QBModulationPanel::showSequencerControls (const QBModulationEngine& engine)
{
    const auto sequencer = engine.getSelectedShapeType() == QBModulationShapeTypes::Sequencer;

    diceButton->setEnabled (sequencer);
    resetButton->setEnabled (sequencer);
    stepsBox->setEnabled (sequencer);
    infinity->setEnabled (sequencer);
    // The counter's text colour is set by hand to show the disabled state: white for the
    // sequencer, otherwise a slightly brightened grey.
    infinity->counter.slider.setColour (juce::Slider::textBoxTextColourId,
                                        sequencer ? juce::Colours::white
                                                  : juce::Colour (dimmedCounterColour).brighter (dimmedCounterBrightening));

    // For other shapes the box keeps the number it last showed.
    if (sequencer)
    {
        stepsBox->slider.setValue (engine.getSequencerLengthStepsNumber(), juce::dontSendNotification);
        // The box paints the number itself, so a silent change of its slider has to be followed by
        // a repaint of the box.
        stepsBox->repaint();
    }
}

void QBModulationPanel::updateFromEngine()
{
    const auto& engine = getEngine();
    const auto standalone = isStandalone();
    const auto sync = engine.isSyncActive();

    // Switching one tab on is enough, since the radio group switches the others off. Being silent,
    // it runs no tab's click handler and so asks for no change of engine.
    tabs[(size_t) engine.getIndex()]->setToggleState (true, juce::dontSendNotification);
    shapeSelector->buttons[(size_t) engine.getSelectedShapeType()]->setToggleState (true, juce::dontSendNotification);
    bypassButton->setToggleState (engine.isBypassAllActive(), juce::dontSendNotification);

    syncButton->setVisible (true);
    // The standalone program shows sync as off even when the engine's setting is on.
    showSync (! standalone && sync);
    syncButton->setEnabled (! standalone);

    // The division selector and the rate box share almost the same place on the page, so their
    // conditions must not hold together: this one needs sync on, the rate box needs it off.
    divisionSelector->setVisible (sync && ! standalone);
    divisionSelector->setSelectedId ((int) engine.getLoopLengthRate() + 1, juce::dontSendNotification);
    divisionSelector->setEnabled (! standalone);

    rateBox->setVisible (! sync);
    rateBox->setValue (engine.getFrequency(), juce::dontSendNotification);

    // Retrigger can be changed only while sync is off; its toggle still shows the engine's
    // setting.
    retriggerButton->setEnabled (! sync);
    retriggerButton->setToggleState (engine.isRetriggerActive(), juce::dontSendNotification);

    showMotion (engine.getMotion());
    infinity->button.setToggleState (engine.isInfinityActive(), juce::dontSendNotification);
    infinity->counter.slider.setValue (engine.getInfinityCounter(), juce::dontSendNotification);
    showSequencerControls (engine);
    waveform->updateFromEngine();
}

//==============================================================================
void QBModulationPanel::shapeTypeChanged (QBModulationEngine* engine, QBModulationShapeTypes)
{
    // The shape decides which sequencer controls are enabled, so the whole page is refreshed and
    // not just the shape's button.
    if (isCurrent (engine))
        updateFromEngine();
}

void QBModulationPanel::syncActiveChanged (QBModulationEngine* engine, bool on)
{
    // In the standalone program the page keeps the sync state that updateFromEngine gave it.
    if (! isCurrent (engine) || isStandalone())
        return;

    // Has to stay in step with the same choices in updateFromEngine, which makes them when the
    // page is refreshed as a whole.
    divisionSelector->setVisible (on);
    rateBox->setVisible (! on);
    showSync (on);
    retriggerButton->setEnabled (! on);
}

void QBModulationPanel::loopLengthRateChanged (QBModulationEngine* engine, QBLoopLength rate)
{
    if (isCurrent (engine) && ! isStandalone())
        divisionSelector->setSelectedId ((int) rate + 1, juce::dontSendNotification);
}

void QBModulationPanel::frequencyChanged (QBModulationEngine* engine, float hertz)
{
    if (isCurrent (engine))
        rateBox->setValue (hertz, juce::dontSendNotification);
}

void QBModulationPanel::retriggerActiveChanged (QBModulationEngine* engine, bool on)
{
    if (isCurrent (engine))
        retriggerButton->setToggleState (on, juce::dontSendNotification);
}

void QBModulationPanel::motionChanged (QBModulationEngine* engine, QBModulationMotion motion)
{
    if (isCurrent (engine))
        showMotion (motion);
}

void QBModulationPanel::sequenceChanged (QBModulationEngine* engine)
{
    // A full refresh brings both the number of steps and the waveform up to date.
    if (isCurrent (engine))
        updateFromEngine();
}

void QBModulationPanel::modulationParamsChanged (QBModulationEngine* engine)
{
    // The rows are components: they are built after the engine has let go of its lock.
    if (isCurrent (engine))
        triggerAsyncUpdate();
}

void QBModulationPanel::handleAsyncUpdate()
{
    // Several changes made before the message loop gets here end in one rebuild. The list reads
    // the engine that is current now, which may no longer be the one that called.
    modulationList->updateContent();
}

void QBModulationPanel::bypassAllActiveChanged (QBModulationEngine* engine, bool on)
{
    if (isCurrent (engine))
        bypassButton->setToggleState (on, juce::dontSendNotification);
}

void QBModulationPanel::infinityActiveChanged (QBModulationEngine* engine, bool on)
{
    if (isCurrent (engine))
        infinity->button.setToggleState (on, juce::dontSendNotification);
}

void QBModulationPanel::infinityCounterChanged (QBModulationEngine* engine, juce::uint8 count)
{
    if (isCurrent (engine))
        infinity->counter.slider.setValue (count, juce::dontSendNotification);
}

void QBModulationPanel::setCurrentModulationEnginePanel (QBModulationEnginesPanels)
{
    // The argument is not used: getEngine asks the manager, so the manager must already hold the
    // new panel when it calls this. The rows belong to another engine now and are rebuilt at once,
    // without the asynchronous step.
    updateFromEngine();
    modulationList->updateContent();
}

//==============================================================================
void QBModulationPanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto w = (float) width, h = (float) height;

    const auto tabWidth = juce::jmax (0, (int) (w * tabWidthFraction));
    const auto row = (int) (h * tabRowFraction);

    // The first three tabs end one pixel early, which leaves a gap between neighbours where the
    // page's background shows.
    for (int k = 0; k < 3; ++k)
        tabs[(size_t) k]->setBounds (0, k * row, tabWidth, juce::jmax (0, row - 1));

    // The last tab takes the pixels lost to the cut and leaves no gap below. A height of 601 gives
    // rows of 150, so this tab starts at 450 and is 151 high.
    tabs[3]->setBounds (0, juce::jmin (3 * row, height), tabWidth, juce::jmax (0, height - 3 * row));

    const auto left = tabs[0]->getRight();
    // Fills the space from the tabs to the middle of the page: with a width of 1000 the tabs take
    // 163 pixels and this takes 500 - 163 = 337.
    const auto selectorWidth = juce::jmax (0, (int) (w * 0.5f) - left);
    shapeSelector->setBounds (left, 0, selectorWidth, tabs[0]->getBottom());
    motionSelector->setBounds (left, tabs[0]->getBottom(), selectorWidth, juce::jmax (0, (int) (h * motionHeightFraction)));

    waveform->setBounds (placed (w, h, 0.187f, 0.398f, 0.29f, 0.324f));

    // BYPASS starts slightly lower than one motion row above the bottom edge. With a height of 700
    // the motion row is 50 high, so BYPASS starts at 700 + 3 - 50 = 653 and is 47 high.
    const auto bypassY = height + (int) (h * bypassDropFraction) - motionSelector->getHeight();
    bypassButton->setBounds (left, bypassY, selectorWidth, height - bypassY);

    // The two rows above BYPASS follow the motion buttons' columns.
    const auto column = [this] (int k) { return motionSelector->buttons[(size_t) k]->getBounds() + motionSelector->getPosition(); };
    const auto rowHeight = [&] (int k) { return juce::jmax (0, column (k).getHeight() - (int) (h * rowGapFraction)); };
    // Rows are stacked upwards from a given bottom edge. With a height of 700 each is 50 - 3 = 47
    // high, so the lower one starts at 653 - 47 = 606 and the upper one at 559.
    const auto inRow = [&] (int k, int bottom) { return juce::Rectangle<int> (column (k).getX(), bottom - rowHeight (k), column (k).getWidth(), rowHeight (k)); };

    const auto lower = bypassButton->getY();
    const auto loopColumn = inRow (0, lower);
    // Half of the first column, cut to whole pixels, with the rest for the reset button: a column
    // of 113 splits into 56 and 57.
    const auto diceWidth = juce::jmin (loopColumn.getWidth(), (int) ((float) loopColumn.getWidth() * 0.5f));
    diceButton->setBounds (loopColumn.withWidth (diceWidth));
    resetButton->setBounds (loopColumn.withTrimmedLeft (diceWidth));
    stepsBox->setBounds (inRow (1, lower));
    infinity->setBounds (inRow (2, lower));

    // The upper row stands on the lower one, so the lower row's bounds have to be set first.
    const auto upper = infinity->getY();
    syncButton->setBounds (inRow (0, upper));
    divisionSelector->setBounds (inRow (1, upper));
    retriggerButton->setBounds (inRow (2, upper));
    // Takes the division selector's place, lowered by 8 % of its height: 3 pixels for a height of
    // 47.
    rateBox->setBounds (divisionSelector->getBounds().translated (0, (int) (rateDropFraction * (float) divisionSelector->getHeight())));

    clearAllButton->setBounds (placed (w, h, 0.897f, 0.0334f, 0.0879f, 0.0448f));
    resetAllButton->setBounds (placed (w, h, 0.7982f, 0.0334f, 0.0879f, 0.0448f));
    modulationList->setBounds (placed (w, h, 0.503f, 0.131f, 0.488f, 0.85f));
}

juce::Rectangle<int> QBModulationPanel::getTitleBounds (int width, int height)
{
    const auto w = (float) width, h = (float) height;
    // As wide as 56 % of the page's height, as it has always been drawn.
    return { nearest (0.515f * w), nearest (0.046f * h), nearest (0.56f * h), nearest (0.06f * h) };
}

void QBModulationPanel::paintLines (juce::Graphics& g) const
{
    // The lines follow the children's current bounds, so a change in resized moves them along
    // without a change here.
    const auto h = (float) getHeight(), w = (float) getWidth();
    const auto bypass = bypassButton->getBounds().toFloat();
    const auto sync = syncButton->getBounds().toFloat();
    const auto dice = diceButton->getBounds().toFloat();
    const auto retrigger = retriggerButton->getBounds().toFloat();
    const auto loopX = (float) (motionSelector->getX() + motionSelector->buttons[0]->getX());

    g.setColour (juce::Colour (lineColour));
    g.fillRect (bypass.getX(), 0.0f, lineThickness, h);
    g.fillRect (0.0f, (float) motionSelector->getBottom(), w, lineThickness);
    g.fillRect (dice.getRight(), dice.getY(), lineThickness, dice.getHeight());
    // The sync button's top edge marks the upper row; the line runs to the right end of BYPASS,
    // across all three columns.
    g.fillRect (sync.getX(), sync.getY(), bypass.getRight() - sync.getX(), lineThickness);
    g.fillRect (sync.getRight(), sync.getY(), lineThickness, bypass.getY() - sync.getY());
    // Separates the upper row from the lower one, from the first motion column to the right end of
    // the retrigger button.
    g.fillRect (loopX, dice.getY(), retrigger.getRight() - loopX, lineThickness);
    // Like the line at the sync button's right edge, this one crosses both rows and stops at the
    // top of BYPASS.
    g.fillRect (retrigger.getX(), retrigger.getY(), lineThickness, bypass.getY() - retrigger.getY());
}

void QBModulationPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The page is opaque, so its whole area has to be filled. With an odd width the two halves
    // meet inside a pixel column, and there this colour shows through a little.
    g.fillAll (juce::Colour (lineColour));
    g.setColour (juce::Colour (leftColour));
    g.fillRect (0.0f, 0.0f, w - 0.5f * w, h);

    // Has to come between the two halves' fills: the left fill would cover the lines, while the
    // right fill hides the part of the full-width line beyond the middle.
    paintLines (g);

    g.setColour (juce::Colour (rightColour));
    g.fillRect (0.5f * w, 0.0f, w - 0.5f * w, h);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (h * titleFontFraction, textKerning));
    // The title stays on one line and may be squeezed to half its width before it is shortened.
    g.drawFittedText (titleText, getTitleBounds (getWidth(), getHeight()), juce::Justification::topLeft, 1, 0.5f);
}
