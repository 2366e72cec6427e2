// The modulation page: its small widgets in each state, the six waveforms, and the page in a
// whole editor at 1024 x 768 and 1266 x 950, without targets and as a sequencer moving three
// targets (one bypassed), in the plug-in and in the standalone program.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBEditor.h"
#include "editor/performance/QBBoxSliderWithArrows.h"
#include "editor/performance/QBInfinityComponent.h"
#include "editor/performance/QBModulationMotionSelector.h"
#include "editor/performance/QBModulationPanel.h"
#include "editor/performance/QBModulationShapeSelector.h"
#include "editor/performance/QBModulationWaveformComponent.h"
#include "editor/performance/QBOutlineButton.h"
#include "engine/performance/QBModulationEngine.h"

namespace
{
const juce::Colour modulationPageColour { 0xff25252f };
// The order matters: pages() adds one cell per entry from left to right under its headings "1024 x
// 768" and "1266 x 950", so a size added or moved here must be matched there.
const std::pair<int, int> editorSizes[] { { 1024, 768 }, { 1266, 950 } };

// Index 0 is engine 1 in the captions. It belongs to the registry's processor, so a change made
// through this reference outlasts the function that made it unless a KeptEngine puts the old state
// back.
QBModulationEngine& firstEngine()
{
    return SnapshotRegistry::getProcessor().getManager().getModulationEngine (0);
}

/** Engine 1 as a snapshot leaves it: its stored form is put back afterwards. */
struct KeptEngine
{
    // `stored` is built before this body runs and destroyed after the destructor's body, so both
    // calls have a live element to work on. Declare the guard before the first change to the
    // engine, because it saves whatever state it finds at that moment.
    KeptEngine()    { firstEngine().saveToXml (&stored); }
    ~KeptEngine()   { firstEngine().loadFromXml (&stored); }

    juce::XmlElement stored { "MODULATION" };
};

juce::Image inPage (juce::Component& component, int width, int height, const std::function<void()>& prepare = {})
{
    QBDefaultLAF look;
    return SnapshotSheet::renderInPage (component, width, height, look, modulationPageColour, 8, prepare);
}

// The default colours serve the plain buttons. controls() passes its own pair only for the SYNC
// and BYPASS cells that are on.
juce::Image outlineButton (const juce::String& text, bool on, bool enabled, juce::uint32 onFill = 0xff434153,
                           juce::uint32 onText = 0xffffffff)
{
    QBOutlineButton button;
    button.setButtonText (text);
    button.fillColour = juce::Colours::transparentBlack;
    button.fillOnColour = juce::Colour (onFill);
    button.textOnColour = juce::Colour (onText);
    button.textHeightPercent = 27.476f;
    button.setToggleState (on, juce::dontSendNotification);
    button.setEnabled (enabled);
    return inPage (button, 113, 32);
}

juce::Image tab (bool on)
{
    QBModulationPanel::QBLFOEngineSelectorButton button;
    button.setButtonText ("2");
    button.setToggleState (on, juce::dontSendNotification);
    return inPage (button, 166, 119);
}

// `shape` indexes the selector's buttons directly and must be in range; controls() uses 0 for the
// sine and 5 for the sequencer, as in waveforms(). Setting the toggle without notification keeps
// the button's listeners from being called, which matters because controls() holds no KeptEngine.
juce::Image shapes (int shape)
{
    QBModulationShapeSelector selector (SnapshotRegistry::getProcessor().getManager());
    selector.buttons[(size_t) shape]->setToggleState (true, juce::dontSendNotification);
    return inPage (selector, 341, 119);
}

juce::Image motions (int motion)
{
    QBModulationMotionSelector selector;
    selector.buttons[(size_t) motion]->setToggleState (true, juce::dontSendNotification);
    return inPage (selector, 341, 34);
}

juce::Image infinity (bool on, bool enabled)
{
    QBInfinityComponent control;
    control.button.setToggleState (on, juce::dontSendNotification);
    control.counter.slider.setValue (12, juce::dontSendNotification);
    // The number's colour is set by hand for each state, white or a slightly brightened grey,
    // rather than left to the setEnabled() call below.
    control.counter.slider.setColour (juce::Slider::textBoxTextColourId,
                                      enabled ? juce::Colours::white : juce::Colour (0xff434153).brighter (0.15f));
    control.setEnabled (enabled);
    return inPage (control, 115, 32);
}

juce::Image stepsBox (bool enabled)
{
    QBBoxSliderWithArrows box (false);
    box.title = "STEPS";
    box.fontHeightPercent = 25.98f;
    box.titleXPercent = 27.57f;
    box.leftArrowOffsetPercent = -3.1776f;
    box.rightArrowOffsetPercent = 104.206f;
    box.slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    box.slider.setValue (16, juce::dontSendNotification);
    box.setEnabled (enabled);
    return inPage (box, 113, 32);
}

/** The mappings editor's root-note box, as it sets the box up. */
juce::Image noteBox (double value)
{
    QBBoxSliderWithArrows box (true);
    box.title = "ROOT NOTE";
    box.drawBackground = true;
    box.backgroundColour = juce::Colour (0xff26272f);
    box.fontHeightPercent = 40.1f;
    box.titleXPercent = 11.8f;
    box.leftArrowOffsetPercent = 57.0f;
    box.rightArrowOffsetPercent = 97.0f;
    box.sliderWidthPercent = 156.5f;
    box.sliderLAF.labelFontHeightPercent = 33.7f;
    box.slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff9395aa));
    // The range comes before the value because a JUCE slider clamps a value to the range it has at
    // that moment. With 0 to 128 in steps of 1, the 128 that controls() asks for is kept, one
    // above the highest MIDI note, 127.
    box.slider.setRange (0, 128, 1);
    box.slider.setValue (value, juce::dontSendNotification);
    return inPage (box, 200, 32);
}

// Cells fill a row from left to right, so each addRow() is followed by four addCell() calls, one
// per column. The headings are bare letters because every cell has its own caption. Each helper
// builds a new widget and returns only its image, so no widget state passes from one cell to the
// next.
juce::Image controls()
{
    SnapshotSheet sheet ({ "a", "b", "c", "d" }, 360, 140);

    sheet.addRow ("outline buttons");
    sheet.addCell (outlineButton ("RETRIGGER", false, true), "off");
    sheet.addCell (outlineButton ("RETRIGGER", true, true), "on");
    sheet.addCell (outlineButton ("RETRIGGER", true, false), "on, disabled");
    sheet.addCell (outlineButton ("SYNC OFF", false, false), "SYNC, disabled");

    sheet.addRow ("SYNC and BYPASS");
    sheet.addCell (outlineButton ("SYNC ON", true, true, 0xff195549, 0xff4df69b), "SYNC on");
    sheet.addCell (outlineButton ("SYNC OFF", false, true), "SYNC off");
    sheet.addCell (outlineButton ("LFO1 - BYPASS", true, true, 0xff56333a, 0xfff64c70), "BYPASS on");
    sheet.addCell (outlineButton ("LFO1 - BYPASS", false, true), "BYPASS off");

    sheet.addRow ("engine tabs and shapes");
    sheet.addCell (tab (true), "tab shown");
    sheet.addCell (tab (false), "tab not shown");
    sheet.addCell (shapes (0), "sine");
    sheet.addCell (shapes (5), "sequencer");

    sheet.addRow ("motions and infinity");
    sheet.addCell (motions (0), "LOOP");
    sheet.addCell (motions (2), "REVERSE");
    sheet.addCell (infinity (true, true), "infinity on, 12");
    sheet.addCell (infinity (false, false), "disabled");

    sheet.addRow ("boxes with arrows");
    sheet.addCell (stepsBox (true), "STEPS 16");
    sheet.addCell (stepsBox (false), "STEPS disabled");
    sheet.addCell (noteBox (60), "note names: 60");
    sheet.addCell (noteBox (128), "note names: 128");

    return sheet.render();
}

juce::Image waveforms()
{
    // The loop leaves the engine on its last shape, the sequencer. The guard undoes that on
    // return, once sheet.render() has made the image.
    const KeptEngine kept;
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    // The view below is given the manager and no engine, so the manager's current engine has to be
    // the one firstEngine() changes.
    manager.setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine1);
    const char* const names[] { "sine", "triangle", "square", "saw", "inverted saw", "sequencer" };
    SnapshotSheet sheet ({ "a", "b", "c" }, 320, 180);

    for (int shape = 0; shape < 6; ++shape)
    {
        // Rows start at shapes 0 and 3, which gives two rows of three; the second has an empty
        // title because it continues the first.
        if (shape % 3 == 0)
            sheet.addRow (shape == 0 ? "shapes" : "");

        // The counter is cast straight to the enum, so `names` has to follow the order of the
        // enum's values.
        firstEngine().setSelectedShapeType ((QBModulationShapeTypes) shape, true);
        QBModulationWaveformComponent view (manager);
        sheet.addCell (inPage (view, 294, 156, [&view] { view.updateFromEngine(); }), names[shape]);
    }

    return sheet.render();
}

/** The modulation page in a whole editor at a size, with engine 1 set up by `prepare`. */
juce::Image renderPage (int width, int height)
{
    // Declared first so that the editor is created, drawn and destroyed while this display height
    // is in force.
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& processor = SnapshotRegistry::getProcessor();
    auto& manager = processor.getManager();
    manager.setEditorSize (width, height);
    // The editor is created on the main page and switched to the modulation page once it exists
    // and has its size, so the page is reached by a page change.
    manager.setCurrentEditorPanel (QBEditorPanel::main);

    // The processor hands over a raw pointer and also remembers it as its active editor, so the
    // ownership taken here has to be ended in the order used below.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (width, height);
    manager.setCurrentEditorPanel (QBEditorPanel::modulation);
    // Running the message loop for 20 ms lets work posted by the page change be delivered before
    // the picture is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    auto image = SnapshotRegistry::renderComponent (*editor, width, height);

    // JUCE expects this call before an editor is destroyed. It clears the processor's active
    // editor, so the next createEditorIfNeeded() builds a new one for the next size.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    // The manager is shared, so its page and size go back to the usual ones for later snapshots.
    // This waits until the editor is gone, so the closing editor has no further change to follow.
    manager.setCurrentEditorPanel (QBEditorPanel::main);
    manager.setEditorSize (QBManager::defaultEditorWidth, QBManager::defaultEditorHeight);
    return image;
}

void withoutTargets()
{
    auto& engine = firstEngine();
    engine.removeAllModulations();
    engine.setSelectedShapeType (QBModulationShapeTypes::Sine, true);
    engine.setFrequency (4.5f, true);
}

// The third argument of each parameter is the bypass flag, so "PAN LAYER 2" is the one bypassed
// target of the row's title.
void sequencerWithThreeTargets()
{
    auto& engine = firstEngine();
    QBModulationEngine::ParameterList targets;
    targets.emplace_back ("VOLUME LAYER 1", QBModulationParameter (0.6f, 0.2f, false));
    targets.emplace_back ("PAN LAYER 2", QBModulationParameter (-0.4f, -0.3f, true));
    targets.emplace_back ("FILTER FREQUENCY 3 (1)", QBModulationParameter (0.9f, 0.0f, false));
    engine.setModulationParamsList (std::move (targets));
    engine.setSelectedShapeType (QBModulationShapeTypes::Sequencer, true);
    engine.setSequencerLenghtStepsNumber (16);

    // The curve stays between 0.05 and 0.95, so no step reaches 0 or 1. Step 0 gives 0.5, step 2
    // about 0.94 and step 7 about 0.06.
    for (int step = 0; step < 16; ++step)
        engine.setSequencerStepValue (step, 0.5f + 0.45f * std::sin ((float) step * 0.7f));
}

juce::Image pages (bool standalone)
{
    // The program kind is overridden before any editor is created and stays so until the sheet is
    // rendered. On return the engine is restored first and the kind last, in reverse order of
    // declaration.
    const QBProgramKind::ScopedOverride kind (standalone);
    const KeptEngine kept;
    SnapshotRegistry::getProcessor().getManager().setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine1);
    SnapshotSheet sheet ({ "1024 x 768", "1266 x 950" }, 1266, 950);
    const juce::String program = standalone ? "standalone program" : "plug-in";

    // The first pair spells out its type so that the list's element type can be deduced; both
    // functions then convert to plain function pointers. `prepare` runs once per row, so the two
    // sizes show the same engine state.
    for (const auto& [title, prepare] : { std::pair<const char*, void (*)()> { "no targets", withoutTargets },
                                          { "sequencer, three targets, one bypassed", sequencerWithThreeTargets } })
    {
        sheet.addRow (program + ": " + title);
        prepare();

        for (const auto& [width, height] : editorSizes)
            sheet.addCell (renderPage (width, height));
    }

    return sheet.render();
}

BRINDLEX_SNAPSHOT ("modulation/controls", controls);
BRINDLEX_SNAPSHOT ("modulation/waveforms", waveforms);
// pages() takes an argument, so a lambda without parameters wraps it for the registration.
BRINDLEX_SNAPSHOT ("modulation/page-plugin", [] { return pages (false); });
BRINDLEX_SNAPSHOT ("modulation/page-standalone", [] { return pages (true); });
} // namespace
