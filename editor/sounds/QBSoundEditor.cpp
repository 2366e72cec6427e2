/*
 * Shows the selected sound of the editor's current layer and writes the user's changes back to
 * that layer's sounds list. Control callbacks mostly pass through recordEdit, which makes the
 * change an undo step; zoom and tempo go to the list directly. In the other direction, listener
 * callbacks lead to updateView, which reads the sound again and sets the controls without
 * notification, so that a refresh does not start another edit. The current layer, list and sound
 * are looked up on each use, so a change of layer or selection needs no new wiring.
 */
#include "editor/sounds/QBSoundEditor.h"

#include "core/QBActionManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUndoStep.h"
#include "engine/sampler/QBSamplerSound.h"

#include <cmath>
#include <iterator>

namespace
{
const juce::Colour editorColour { 0xff25252f };
const juce::Colour panelColour { 0xff1c1c23 };
const juce::Colour controlColour { 0xff1c1d24 };
const juce::Colour loopOnColour { 0xff195549 }, loopOnTextColour { 0xff4df69b };
const juce::Colour modeOnColour { 0xff51343f }, modeOnTextColour { 0xffff6e81 };

constexpr float controlCornerPercent = 17.78f;
constexpr float toggleTextPercent = 39.0f, applyToGroupTextPercent = 35.0f;
// Zoom edges are fractions of the sample: the left one stays within 0 to 0.9, the right one within
// 0.1 to 1.
constexpr float zoomStep = 0.05f, zoomLeftMost = 0.9f, zoomRightLeast = 0.1f;
// Same order as the items of speedList, whose index picks the factor and is found again from it:
// index 0 is "X0.5" and 0.5. Change both together.
constexpr double speedFactors[] { 0.5, 1.0, 2.0 };

enum class Corners { all, left, right };

// Two buttons that touch, such as LOOP and PING-PONG, round just their outer sides and read as one
// control; a button on its own uses Corners::all.
void roundCorners (QBButton& button, Corners corners)
{
    const auto left = corners != Corners::right, right = corners != Corners::left;
    button.roundTopLeft = button.roundBottomLeft = left;
    button.roundTopRight = button.roundBottomRight = right;
}

/** The sound editor's toggles: no margins, rounded 17.78 %, text 39 % of the height, dark when off. */
void setUpToggle (QBTextButton& button, const juce::String& text, juce::Colour onColour, juce::Colour onTextColour,
                  Corners corners, float textPercent = toggleTextPercent)
{
    button.setButtonText (text);
    // JUCE flips the toggle state before it calls onClick, so the handlers set in userChanges read
    // the new state.
    button.setClickingTogglesState (true);
    button.marginXPercent = button.marginYPercent = 0.0f;
    button.cornerPercent = controlCornerPercent;
    button.textHeightPercent = textPercent;
    button.fillColour = controlColour;
    button.fillOnColour = onColour;
    button.textOnColour = onTextColour;
    roundCorners (button, corners);
}

// These sliders hold percent while the sound holds fractions: userChanges divides by 100 and
// showSound multiplies by 100. The step of 0.01 is thus 0.0001 of the sample's length for a
// position.
void setUpPercentBox (QBBoxSliderWithTitle& box)
{
    box.slider.setRange (0.0, 100.0, 0.01);
    box.slider.setTextValueSuffix ("%");
}

/** The sample layer the editor shows, or none for a sound without sample data. */
const QBSampleLayer* shownLayer (const QBSamplerSound& sound)
{
    if (sound.getNumLoadedSampleLayers() == 0)
        return nullptr;

    // The selected index can lie beyond the layers that are loaded, so it is limited: with two
    // layers loaded, index 3 shows layer 1.
    return &sound.getSampleLayer (juce::jlimit (0, sound.getNumLoadedSampleLayers() - 1, sound.selectedSampleLayer.load()));
}

/** A path's file name, after its last "/" or "\". */
juce::String fileNameOf (const juce::String& path)
{
    // Both separators are searched, whatever the platform. Without one the result is -1 and the
    // whole text is returned; "kits\kick.wav" finds index 4 and gives "kick.wav".
    const auto slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (slash + 1);
}
} // namespace

// Shown when QBSoundsManager::fitsRepitching refuses a sound. The limit is plain text here, so a
// change of that test has to be repeated in these words.
const juce::String QBSoundEditor::repitchUnavailableTooltip { "Available for samples up to 60 seconds" };

// Controls and their callbacks are set up before the editor registers as a listener, so that no
// notification meets a half-built editor. The layer rows get a function instead of a list, because
// the current list changes with the editor's layer.
QBSoundEditor::QBSoundEditor (QBManager* owner)
    : manager (owner), waveformView (owner), layerRows (*this, *owner, [this]() -> QBSoundsManager& { return currentList(); })
{
    setUpLooks();
    setOpaque (true);
    addControls();
    userChanges();
    updateView();

    manager->addListener (this);

    // Registers with all layers, not just the shown one, so that switching the editor's layer
    // needs no new registration. The callbacks can therefore come from a layer that is not on
    // screen.
    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        auto& layer = manager->getLayer (i);
        layer.addListener (this);
        layer.getSamplerEngine().addListener (this);
        layer.getSamplerEngine().getSounds().addListener (this);
    }
}

// Undoes the constructor's registrations one for one; a listener added there must be removed here,
// or its source would call a deleted editor. The manager and its layers must still exist at this
// point.
QBSoundEditor::~QBSoundEditor()
{
    manager->removeListener (this);

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        auto& layer = manager->getLayer (i);
        layer.removeListener (this);
        layer.getSamplerEngine().removeListener (this);
        layer.getSamplerEngine().getSounds().removeListener (this);
    }

    zoomBar.removeListener (this);
    // speedListLook is a member of this editor, so the list has to drop it before the members are
    // destroyed.
    speedList.setLookAndFeel (nullptr);
}

//==============================================================================
void QBSoundEditor::setUpLooks()
{
    speedListLook.bodyColour = controlColour;
    speedListLook.bodyCornerPercent = controlCornerPercent;
    speedListLook.arrowXPercent = 65.0f;
    speedListLook.labelXOffsetPercent = -5.0f;

    setUpToggle (loopButton, "LOOP OFF", loopOnColour, loopOnTextColour, Corners::left);
    setUpToggle (pingPongButton, "PING-PONG", loopOnColour, loopOnTextColour, Corners::right);
    setUpToggle (reverseButton, "REVERSE", loopOnColour, loopOnTextColour, Corners::all);
    setUpToggle (applyToGroupButton, "APPLY SETTINGS TO GROUP", controlColour, juce::Colours::white, Corners::left,
                 applyToGroupTextPercent);
    // The off, on and pressed fills are all the same colour, which leaves the text colour to show
    // the state.
    applyToGroupButton.fillPressedColour = controlColour;
    setUpToggle (syncButton, "SYNC", modeOnColour, modeOnTextColour, Corners::all);
    setUpToggle (legacyButton, "LEGACY", modeOnColour, modeOnTextColour, Corners::left);
    setUpToggle (repitchButton, "REPITCH", modeOnColour, modeOnTextColour, Corners::right);
    setUpToggle (formantAButton, "FORMANT A", controlColour, modeOnTextColour, Corners::left);
    setUpToggle (formantBButton, "FORMANT B", controlColour, modeOnTextColour, Corners::right);

    for (auto [button, text] : { std::pair<QBTextButton*, const char*> { &zoomInButton, "+" }, { &zoomOutButton, "-" } })
    {
        button->setButtonText (text);
        button->drawBackground = false;
        button->textColour = juce::Colours::white;
    }

    resetButton.setImages (QBImages::getDrawable ("reset_mod_off"), nullptr, QBImages::getDrawable ("reset_mod_on"));
    resetButton.marginXPercent = resetButton.marginYPercent = 0.0f;
    resetButton.fillColour = resetButton.fillPressedColour = controlColour;
    resetButton.cornerPercent = controlCornerPercent;
    resetButton.imageInsetPercent = 20;
    roundCorners (resetButton, Corners::right);

    for (auto* box : { &startBox, &endBox, &fadeInBox, &fadeOutBox, &crossfadeBox })
        setUpPercentBox (*box);

    tuneBox.slider.setRange (-24.0, 24.0, 1.0);
    panBox.slider.setRange (-50.0, 50.0, 1.0);
    panBox.slider.textFromValueFunction = panToText;
    panBox.slider.valueFromTextFunction = panFromText;
    // Setting the two conversion functions does not rewrite the text already shown, so it is built
    // again here.
    panBox.slider.updateText();
    tempoBox.slider.setRange (60.0, 240.0, 1.0);
    // Each range leaves 9 steps for the other number at its far end: the low one stops at 118,
    // which is 127 - 9, and the high one starts at 9.
    velocityBox.lowSlider.setRange (0.0, 118.0, 1.0);
    velocityBox.highSlider.setRange (9.0, 127.0, 1.0);
    loopStartBox.setSyncMode (false);
    loopEndBox.setSyncMode (false);

    // Item ids start at 1 because JUCE keeps id 0 for "nothing selected"; the rest of the code
    // works with the zero-based index.
    speedList.addItemList ({ "X0.5", "X1", "X2" }, 1);
    speedList.setLookAndFeel (&speedListLook);

    // The name lies on the upper part of the zoom bar, so clicks have to pass through it to reach
    // the bar.
    sampleNameLabel.setInterceptsMouseClicks (false, false);
    sampleNameLabel.setJustificationType (juce::Justification::centredLeft);
    sampleNameLabel.setColour (juce::Label::textColourId, QBUI::themeTextColour);
}

// JUCE draws later children above earlier ones: the zoom bar has to be added before the sample
// name and the zoom buttons, since the name lies on top of it.
void QBSoundEditor::addControls()
{
    addAndMakeVisible (waveformView);
    zoomBar.addListener (this);
    addAndMakeVisible (zoomBar);

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &loopButton, &pingPongButton, &reverseButton, &applyToGroupButton, &resetButton, &startBox, &endBox,
             &loopStartBox, &loopEndBox, &fadeInBox, &fadeOutBox, &crossfadeBox, &volumeBox, &tuneBox, &panBox,
             &sampleNameLabel, &zoomInButton, &zoomOutButton, &velocityBox })
        addAndMakeVisible (control);

    layerRows.addModeLists();

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &syncButton, &legacyButton, &repitchButton, &speedList, &tempoBox, &formantAButton, &formantBButton })
        addAndMakeVisible (control);
}

//==============================================================================
QBLayer& QBSoundEditor::currentLayer() const
{
    // An index outside the layers is limited to the nearest one, so callers get an existing layer.
    return manager->getLayer (juce::jlimit (0, QBManager::numLayers - 1, manager->getSoundEditorLayer()));
}

QBSamplerEngineMPE& QBSoundEditor::currentEngine() const   { return currentLayer().getSamplerEngine(); }
QBSoundsManager& QBSoundEditor::currentList() const        { return currentEngine().getSounds(); }
// Null when no sound is selected; callers check it before they use the sound.
QBSamplerSound* QBSoundEditor::currentSound() const        { return currentList().getSelectedSound(); }

// Makes one change to the current list as an undo step. The inner lambda holds references to this
// call's arguments, so record has to run it before it returns. The list is looked up when the
// lambda runs.
void QBSoundEditor::recordEdit (const std::function<void (QBSoundsManager&)>& edit)
{
    QBUndoStep::record (manager->getActionManager(), [&] { edit (currentList()); });
}

void QBSoundEditor::syncWithAudioThread()
{
    currentEngine().waitForLock();
}

// Connects a slider to a setter of the sounds list. Drag start opens an action and drag end
// commits it, so a whole drag is undone at once. With syncAtEnd the end of the drag also waits for
// the engine's lock. The slider is captured by reference and has to live as long as its callbacks,
// as the editor's members do; the setter is copied into them.
void QBSoundEditor::attachBox (juce::Slider& slider, std::function<void (QBSoundsManager&, double)> set, bool syncAtEnd)
{
    auto& history = manager->getActionManager();
    slider.onDragStart = [&history] { history.beginAction(); };

    // Inside a drag the value joins the drag's step; a typed value is a step of its own.
    slider.onValueChange = [this, &slider, set]
    {
        const auto value = slider.getValue();
        recordEdit ([&] (QBSoundsManager& list) { set (list, value); });
    };

    slider.onDragEnd = [this, &history, syncAtEnd]
    {
        // The wait comes before the commit, so the drag's step is still open while this thread
        // waits for the current engine.
        if (syncAtEnd)
            syncWithAudioThread();

        // Pairs with beginAction in onDragStart; without it the action would stay open and later
        // edits would join this drag.
        history.commitAction();
    };
}

void QBSoundEditor::userChanges()
{
    // Turns a slider's percent into the fraction the list takes: 25 becomes 0.25.
    const auto fraction = [] (double value) { return (float) (value / 100.0); };

    // The start, end, loop points and crossfade pass true and wait for the engine when a drag
    // ends; fades, volume, tune, pan and velocity pass false.
    attachBox (startBox.slider, [=] (QBSoundsManager& l, double v) { l.setStartSoundPosition (fraction (v)); }, true);
    attachBox (endBox.slider, [=] (QBSoundsManager& l, double v) { l.setEndSoundPosition (fraction (v)); }, true);
    attachBox (loopStartBox.boxSlider, [=] (QBSoundsManager& l, double v) { l.setStartLoopPosition (fraction (v)); }, true);
    attachBox (loopEndBox.boxSlider, [=] (QBSoundsManager& l, double v) { l.setEndLoopPosition (fraction (v)); }, true);
    attachBox (crossfadeBox.slider, [=] (QBSoundsManager& l, double v) { l.setLoopCrossfade (fraction (v)); }, true);
    attachBox (fadeInBox.slider, [=] (QBSoundsManager& l, double v) { l.setFadeIn (fraction (v)); }, false);
    attachBox (fadeOutBox.slider, [=] (QBSoundsManager& l, double v) { l.setFadeOut (fraction (v)); }, false);
    attachBox (volumeBox.slider, [] (QBSoundsManager& l, double v) { l.setSoundVolume ((int) v); }, false);
    attachBox (tuneBox.slider, [] (QBSoundsManager& l, double v) { l.setSoundTune ((int) v); }, false);
    // Maps -50..50 to -1..1: 25 gives 75 * 2 / 100 - 1 = 0.5. showSound goes the other way with
    // pan * 50, so both must change together.
    attachBox (panBox.slider, [] (QBSoundsManager& l, double v) { l.setSoundPan ((float) ((v + 50.0) * 2.0 / 100.0 - 1.0)); }, false);
    attachBox (velocityBox.lowSlider, [] (QBSoundsManager& l, double v) { l.setMappedVelocityMin ((int) v); }, false);
    attachBox (velocityBox.highSlider, [] (QBSoundsManager& l, double v) { l.setMappedVelocityMax ((int) v); }, false);

    // The tempo of a sample layer is not part of the undo history.
    tempoBox.slider.onValueChange = [this] { currentList().setSoundBPM ((int) tempoBox.slider.getValue()); };

    // Gives a button a click handler that records one edit. The edit is copied into the handler
    // because it is needed long after this call; the button is captured by reference and must
    // outlive the handler.
    const auto onToggle = [this] (juce::Button& button, std::function<void (QBSoundsManager&, bool)> edit)
    {
        button.onClick = [this, &button, edit]
        {
            const auto state = button.getToggleState();
            recordEdit ([&] (QBSoundsManager& list) { edit (list, state); });
        };
    };

    onToggle (applyToGroupButton, [] (QBSoundsManager& l, bool on) { if (on != l.getApplyToGroup()) l.setApplyToGroup (on); });
    onToggle (loopButton, [] (QBSoundsManager& l, bool on) { l.setLoopActive (on); });
    onToggle (pingPongButton, [] (QBSoundsManager& l, bool on) { l.setPingPongActive (on); });
    onToggle (reverseButton, [] (QBSoundsManager& l, bool on) { l.setReverseActive (on); });
    // Both loop boxes write the same flag, so a click on either one switches the unit of both at
    // the next refresh.
    onToggle (loopStartBox, [] (QBSoundsManager& l, bool on) { l.setLoopPositionSync (on); });
    onToggle (loopEndBox, [] (QBSoundsManager& l, bool on) { l.setLoopPositionSync (on); });

    onToggle (syncButton, [] (QBSoundsManager& l, bool on)
    {
        // Turning sync on also selects repitch mode and beat-based loop points; turning it off
        // resets the loop points' unit but leaves the repitch mode as it is. The calls share one
        // recordEdit, so they belong to one undo step.
        l.setSoundTempoSync (on);

        if (on)
            l.setSoundRepitchMode (1);

        l.setLoopPositionSync (on);
    });

    onToggle (legacyButton, [] (QBSoundsManager& l, bool)
    {
        // Legacy playback excludes tempo sync, so both sync flags are cleared along with the mode.
        // The button's own state is ignored: a click on a lit LEGACY button asks for legacy again.
        l.setSoundTempoSync (false);
        l.setLoopPositionSync (false);
        l.setSoundRepitchMode (0);
    });

    // These ignore their own state: the refresh sets all four from the sound.
    onToggle (repitchButton, [] (QBSoundsManager& l, bool) { l.setSoundRepitchMode (1); });
    onToggle (formantAButton, [] (QBSoundsManager& l, bool) { l.setSoundFormantMode (0); });
    onToggle (formantBButton, [] (QBSoundsManager& l, bool) { l.setSoundFormantMode (1); });
    onToggle (resetButton, [] (QBSoundsManager& l, bool) { l.resetSoundToDefault(); });

    speedList.onChange = [this]
    {
        const auto index = speedList.getSelectedItemIndex();
        const auto factor = index == 0 ? speedFactors[0] : index == 1 ? speedFactors[1] : speedFactors[2];
        recordEdit ([factor] (QBSoundsManager& l) { l.setSoundSpeedFactor (factor); });
    };

    zoomInButton.onClick = [this] { zoomIn(); };
    zoomOutButton.onClick = [this] { zoomOut(); };

    layerRows.attachModeLists();
}

//==============================================================================
int QBSoundEditor::maxBeatsFor (juce::int64 lengthInFrames, double sampleRate, int tempo)
{
    // A damaged file can report no rate or length: such a layer has no beats.
    if (lengthInFrames <= 0 || sampleRate <= 0.0 || tempo <= 0)
        return 0;

    // Counts the whole beats that fit in the sample: at 48000 Hz and 120 beats per minute a beat
    // has 24000 frames, so 100000 frames hold 4. The check above keeps both divisors above zero.
    const auto framesPerBeat = (float) sampleRate * 60.0f / (float) tempo;
    return (int) std::floor ((float) lengthInFrames / framesPerBeat);
}

juce::String QBSoundEditor::panToText (double value)
{
    // The centre has no side and gets its own text; other values show their side and distance, so
    // -25 becomes "L25" and 25 becomes "R25".
    if (value == 0.0)
        return "C";

    return (value > 0.0 ? "R" : "L") + juce::String (juce::roundToInt (std::abs (value)));
}

// Reads back what panToText writes: "C" is 0, "R25" is 25 and "L25" is -25. A plain signed number
// is accepted as well, and text that does not start with a number reads as 0.
double QBSoundEditor::panFromText (const juce::String& typed)
{
    const auto text = typed.trim();

    if (text == "C")
        return 0.0;

    if (text.startsWithChar ('R'))
        return text.substring (1).getDoubleValue();

    if (text.startsWithChar ('L'))
        return -text.substring (1).getDoubleValue();

    return text.getDoubleValue();
}

//==============================================================================
void QBSoundEditor::updateView()
{
    // A hidden editor skips the refresh, so its controls may be out of date until
    // setCurrentEditorPanel calls this again for the sound editor's page.
    if (! isShowing())
        return;

    applyToGroupButton.setToggleState (currentList().getApplyToGroup(), juce::dontSendNotification);
    layerRows.rebuild();

    if (auto* sound = currentSound())
        showSound (*sound);
    else
        showNoSound();

    if (! waveformView.cursorsShown)
        waveformView.repaint (waveformView.getMarkerBand());

    // Runs the layout although the size is unchanged, because the rows rebuilt above get their
    // area from layOut, which resized calls.
    resized();
    repaint();
}

// Copies the sound's state into the controls. Each value is set without notification; otherwise
// the sliders' onValueChange would record the refresh as an edit by the user.
void QBSoundEditor::showSound (QBSamplerSound& sound)
{
    constexpr auto quietly = juce::dontSendNotification;

    for (juce::Component* shown : std::initializer_list<juce::Component*> { &zoomBar, &zoomInButton, &zoomOutButton, &sampleNameLabel })
        shown->setVisible (true);

    // Read once, so that the button's state and its text agree even if the flag changes in
    // between.
    const auto loopOn = sound.loop.load();
    loopButton.setToggleState (loopOn, quietly);
    loopButton.setButtonText (loopOn ? "LOOP ON" : "LOOP OFF");
    pingPongButton.setToggleState (sound.pingPong.load(), quietly);
    startBox.slider.setValue (sound.getStartPosition() * 100.0, quietly);
    endBox.slider.setValue (sound.getEndPosition() * 100.0, quietly);

    // The mode is set before the value, as it decides how the number is read. The factor 100
    // serves both modes: 0.05 shows as 5 percent, or as beat count 5, whose text is "2.2".
    const auto loopSync = sound.getLoopPositionSync();
    loopStartBox.setSyncMode (loopSync);
    loopStartBox.boxSlider.setValue (sound.getLoopStart() * 100.0, quietly);
    loopEndBox.setSyncMode (loopSync);
    const auto* layer = shownLayer (sound);
    loopEndBox.maxBeats = layer != nullptr ? maxBeatsFor (layer->getLengthInFrames(), layer->getSampleRate(), layer->getTempo()) : 0;
    // The text depends on maxBeats, but setValue rebuilds it just when the number changes. Without
    // this call a new sample or tempo with the same loop end would keep the old text.
    loopEndBox.boxSlider.updateText();
    loopEndBox.repaint();
    loopEndBox.boxSlider.setValue (sound.getLoopEnd() * 100.0, quietly);

    showPlaybackModes (sound);
    reverseButton.setToggleState (sound.reverse.load(), quietly);

    volumeBox.slider.setValue (sound.volume.load(), quietly);
    tuneBox.slider.setValue (sound.tune.load(), quietly);
    panBox.slider.setValue (sound.pan.load() * 50.0, quietly);
    panBox.slider.updateText();
    fadeInBox.slider.setValue (sound.fadeIn.load() * 100.0, quietly);
    fadeOutBox.slider.setValue (sound.fadeOut.load() * 100.0, quietly);
    crossfadeBox.slider.setValue (sound.loopCrossfade.load() * 100.0, quietly);

    zoomBar.setRange (sound.zoomLeft.load(), sound.zoomRight.load(), false);
    zoomBar.repaint();

    // A sound without sample data clears the name, so that the previous sound's file name does not
    // stay on screen.
    sampleNameLabel.setText (layer != nullptr ? fileNameOf (layer->getPath().getFullPathName()) : juce::String(), quietly);
    velocityBox.lowSlider.setValue (sound.getVelocityRangeLow(), quietly);
    velocityBox.highSlider.setValue (sound.getVelocityRangeHigh(), quietly);
}

void QBSoundEditor::showPlaybackModes (QBSamplerSound& sound)
{
    constexpr auto quietly = juce::dontSendNotification;
    // LEGACY and REPITCH are both derived from this one value, so one of them is lit and never
    // both.
    const auto repitching = sound.repitchMode.load() == 1;

    syncButton.setToggleState (sound.tempoSync.load(), quietly);
    legacyButton.setToggleState (! repitching, quietly);
    repitchButton.setToggleState (repitching, quietly);

    const auto canRepitch = QBSoundsManager::fitsRepitching (sound);
    repitchButton.setTooltip (canRepitch ? juce::String() : repitchUnavailableTooltip);

    // Only a user's choice writes a speed: showing a sound never does.
    const auto speed = sound.speedFactor.load();
    // Index 1, "X1", stands in for a speed that is not in the table: a sound at 0.75 shows "X1"
    // and keeps its 0.75.
    auto shownSpeed = 1;

    for (int i = 0; i < (int) std::size (speedFactors); ++i)
        if (juce::approximatelyEqual (speed, speedFactors[i]))
            shownSpeed = i;

    speedList.setSelectedItemIndex (shownSpeed, quietly);

    const auto formant = sound.formantMode.load();
    // In legacy mode both formant buttons go dark, whatever formant mode the sound stores.
    formantAButton.setToggleState (repitching && formant == 0, quietly);
    formantBButton.setToggleState (repitching && formant == 1, quietly);

    // The tempo belongs to the sample layer, not to the sound; without a layer the box keeps the
    // number it last showed.
    if (auto* layer = shownLayer (sound))
        tempoBox.slider.setValue (layer->getTempo(), quietly);

    // showNoSound disables these, so they have to be enabled again here for a sound.
    for (juce::Component* control : std::initializer_list<juce::Component*> { &syncButton, &legacyButton, &tempoBox })
        control->setEnabled (true);

    repitchButton.setEnabled (canRepitch);

    // Speed and formant are offered in repitch mode alone; in legacy mode they stay visible but
    // cannot be used.
    for (juce::Component* control : std::initializer_list<juce::Component*> { &speedList, &formantAButton, &formantBButton })
        control->setEnabled (repitching);
}

// Disables the playback controls and hides the zoom controls and the name. showSound and
// showPlaybackModes reverse both, so a control added here has to be restored there.
void QBSoundEditor::showNoSound()
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &syncButton, &legacyButton, &repitchButton, &speedList, &tempoBox, &formantAButton, &formantBButton })
        control->setEnabled (false);

    for (juce::Component* hidden : std::initializer_list<juce::Component*> { &zoomBar, &zoomInButton, &zoomOutButton, &sampleNameLabel })
        hidden->setVisible (false);
}

//==============================================================================
void QBSoundEditor::zoomIn()
{
    auto* sound = currentSound();

    if (sound == nullptr)
        return;

    // Both edges move inwards by 0.05, so a step narrows the view by 0.1 around its centre: 0 to 1
    // becomes 0.05 to 0.95.
    const auto right = sound->zoomRight.load() - zoomStep, left = sound->zoomLeft.load() + zoomStep;

    // Refuses a step that would leave 0.05 or less: 0.4 to 0.6 may shrink to 0.45 to 0.55, but the
    // next step would close the view and is dropped.
    if (right - left <= zoomStep)
        return;

    auto& list = currentList();
    list.setZoomRight (juce::jlimit (zoomRightLeast, 1.0f, right));
    list.setZoomLeft (juce::jlimit (0.0f, zoomLeftMost, left));
}

void QBSoundEditor::zoomOut()
{
    auto* sound = currentSound();

    if (sound == nullptr)
        return;

    // Both new edges are computed before either is written, so the first setter cannot affect the
    // second. Each is limited separately: 0 to 0.3 becomes 0 to 0.35, as the left edge has no room
    // to move.
    const auto right = sound->zoomRight.load() + zoomStep, left = sound->zoomLeft.load() - zoomStep;
    auto& list = currentList();
    list.setZoomRight (juce::jlimit (zoomRightLeast, 1.0f, right));
    list.setZoomLeft (juce::jlimit (0.0f, zoomLeftMost, left));
}

void QBSoundEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The sign alone is used: each wheel event is one zoom step, however far the wheel turned.
    if (wheel.deltaY * 0.25f > 0.0f)
        zoomIn();
    else
        zoomOut();
}

void QBSoundEditor::minChanged (QBScrollAndRangeBar* bar, float start)
{
    // The zoom is stored with the sound, so without a selected sound there is nothing to write to.
    if (bar == &zoomBar && currentSound() != nullptr)
        currentList().setZoomLeft (start);
}

void QBSoundEditor::maxChanged (QBScrollAndRangeBar* bar, float end)
{
    if (bar == &zoomBar && currentSound() != nullptr)
        currentList().setZoomRight (end);
}

void QBSoundEditor::rangeChanged (QBScrollAndRangeBar* bar, float start, float end)
{
    if (bar != &zoomBar || currentSound() == nullptr)
        return;

    currentList().setZoomLeft (start);
    currentList().setZoomRight (end);
}

//==============================================================================
void QBSoundEditor::soundsChanged()                                 { updateView(); }
// These callbacks ignore their arguments and read the current sound afresh, so a message from a
// layer that is not shown just repeats what is on screen.
void QBSoundEditor::soundsRemoved (bool, juce::uint8)               { updateView(); }
void QBSoundEditor::soundSettingsChanged (QBSamplerSound*)          { updateView(); }
void QBSoundEditor::applyToGroupChanged (QBSoundsManager*, bool)    { updateView(); }

// A note of any layer blinks the button of that index in the rows, which show the editor's layer.
void QBSoundEditor::blinkRoundRobinLayer (int index)                { layerRows.blinkRoundRobinLayer (index); }
void QBSoundEditor::blinkSampleRoundRobinLayer (int index)          { layerRows.blinkSampleLayer (index); }
void QBSoundEditor::blinkBPMSelector()                              { layerRows.blinkTempoBox (tempoBox); }

void QBSoundEditor::allSoundsLoaded (QBSamplerSound*)
{
    waveformView.repaintPending = true;
    waveformView.repaint();
    updateView();
}

void QBSoundEditor::selectedSoundChanged (QBSamplerSound*)
{
    zoomBar.setVisible (currentList().getNumSelectedSounds() == 1);
    updateView();
}

void QBSoundEditor::soundRangeChanged (QBSamplerSound*)
{
    // Updates the two velocity numbers alone and spares the rebuild of the rows and the layout
    // that updateView brings.
    if (auto* sound = currentSound())
    {
        velocityBox.lowSlider.setValue (sound->getVelocityRangeLow(), juce::dontSendNotification);
        velocityBox.highSlider.setValue (sound->getVelocityRangeHigh(), juce::dontSendNotification);
    }
}

void QBSoundEditor::setCurrentEditorPanel (QBEditorPanel page)
{
    // Fills the controls when the page opens, since updateView does nothing while the editor is
    // hidden.
    if (page == QBEditorPanel::soundEditor)
        updateView();
}

void QBSoundEditor::layerSoloChanged (QBLayer* layer, bool)
{
    if (layer == &currentLayer())
        updateView();
}

//==============================================================================
void QBSoundEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (editorColour);

    // The panel is centred: in an editor 1000 pixels wide it is 979 wide and starts at 10.5.
    const auto panelWidth = w * 97.9f / 100.0f;
    g.setColour (panelColour);
    g.fillRoundedRectangle ((w - panelWidth) / 2.0f, h * 11.98f / 100.0f, panelWidth, h * 68.1f / 100.0f, h * 1.2f / 100.0f);

    // Uses the reset button's bounds, so the layout must have run before the first paint.
    layerRows.paintPanels (g, resetButton.getBounds(), getWidth());
}

void QBSoundEditor::resized()
{
    // Truncated sizes in double precision: 14.4 % of 1000 pixels is 144, not 143.
    const auto w = getWidth();
    const auto W = (double) w, H = (double) getHeight();

    // Top row: every box and button at 3.38 % from the top, 6 % high.
    const std::pair<juce::Component*, std::pair<float, float>> topRow[] {
        { &volumeBox, { 0.0102f, 0.0862579f } }, { &panBox, { 0.105531f, 0.0694355f } },
        { &tuneBox, { 0.184009f, 0.0694355f } }, { &reverseButton, { 0.261948f, 0.0628934f } },
        { &startBox, { 0.334683f, 0.134655f } }, { &endBox, { 0.481444f, 0.134655f } },
        { &fadeInBox, { 0.627372f, 0.10288f } }, { &fadeOutBox, { 0.743196f, 0.10288f } },
        { &velocityBox, { 0.857944f, 0.131852f } },
    };

    // The pairs are x and width as fractions of the editor's size; all boxes share the same y and
    // height.
    for (const auto& [control, xAndWidth] : topRow)
        control->setBoundsRelative (xAndWidth.first, 0.0338f, xAndWidth.second, 0.06f);

    zoomBar.setBoundsRelative (0.0644f, 0.6928f, 0.8676f, 0.0862f);
    zoomOutButton.setBoundsRelative (0.02241f, 0.6891f, 0.0423f, 0.0984f);
    zoomInButton.setBoundsRelative (0.9354f, 0.6891f, 0.0423f, 0.0984f);

    // Middle row: loop and playback modes, spread by flexible gaps.
    const auto percentOfWidth = [W] (float percent) { return (float) (W * percent / 100.0); };
    const auto fixed = [&] (juce::Component& c, float percent) { return juce::FlexItem (c).withWidth (percentOfWidth (percent)); };
    // Eight of these gaps share the width that the fixed items leave. At 1000 pixels the row has
    // 980, the controls take 914 and the spacer 2, so each gap gets 8. LEGACY and REPITCH, like
    // the two formant buttons, have no gap between them and read as pairs.
    const auto gap = juce::FlexItem().withFlex (1.0f);

    juce::FlexBox middleRow;
    middleRow.items = { fixed (loopButton, 7.0f), juce::FlexItem().withWidth (2.0f), fixed (pingPongButton, 7.0f), gap,
                        fixed (loopStartBox, 12.0f), gap, fixed (loopEndBox, 12.0f), gap, fixed (crossfadeBox, 10.0f), gap,
                        fixed (syncButton, 6.0f), gap, fixed (legacyButton, 5.5f), fixed (repitchButton, 5.5f), gap,
                        fixed (speedList, 5.0f), gap, fixed (tempoBox, 7.0f), gap, fixed (formantAButton, 7.2f),
                        fixed (formantBButton, 7.2f) };
    middleRow.performLayout (juce::Rectangle<int> ((int) (W * 0.0096), (int) (H * 0.828), (int) (W * 0.98), (int) (H * 0.06)));

    // Bottom right: the reset square at the right end, "APPLY SETTINGS TO GROUP" before it.
    const juce::Rectangle<int> bottomRight ((int) (W * 0.8451), (int) (H * 0.913), (int) (W * 0.144), (int) (H * 0.06));
    // The shorter side makes the reset button square, and its neighbour takes the rest: at 1000 by
    // 600 the area is 144 by 36, which leaves 36 for reset and 108 for the group button.
    const auto side = juce::jmin (bottomRight.getWidth(), bottomRight.getHeight());
    resetButton.setBounds (bottomRight.getRight() - side, bottomRight.getY(), side, bottomRight.getHeight());
    applyToGroupButton.setBounds (bottomRight.withWidth (bottomRight.getWidth() - side));

    // Both layer rows share one band left of the bottom-right area, as high as its buttons.
    const auto rowHeight = applyToGroupButton.getHeight();
    // Takes its y and height from applyToGroupButton, so that button has to be placed first. At
    // 1000 pixels the band runs from 130 to 748, clear of the area that starts at 845.
    layerRows.layOut ({ (int) (W * 0.13), applyToGroupButton.getY(), juce::jmax (0, (int) (W * 0.618)), rowHeight });

    const auto labelFont = QBFonts::getRegularFont ((float) (H * 2.241 / 100.0), 0.1f);

    // updateView calls resized at each refresh, so the font is set just when the height has really
    // changed it.
    if (sampleNameLabel.getFont() != labelFont)
        sampleNameLabel.setFont (labelFont);

    sampleNameLabel.setBoundsRelative (0.06446f, 0.6965f, 0.8676f, 0.0227f);

    // The width is truncated first and the remainder halved, which centres the view to within a
    // pixel: 1000 gives a width of 977 and an x of 11.
    const auto viewWidth = (int) (W * 97.75 / 100.0);
    waveformView.setBounds ((w - viewWidth) / 2, (int) (H * 12.26 / 100.0), viewWidth, (int) (H * 56.949 / 100.0));
}
