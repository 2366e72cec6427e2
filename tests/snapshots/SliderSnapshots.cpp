// The parameter slider family at the sizes a layer strip gives it in a 1024 x 768 and a
// 1266 x 950 editor: every unit of the value text, the modulation dot, the centred thumb with
// its band and centre fill, the pan text, the volume and pan controller and the layer switch.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBHorizontalWithCentredThumbSliderLAF.h"
#include "editor/layers/QBLayerSwitchButton.h"
#include "editor/layers/QBSlider.h"
#include "editor/layers/QBVolumePanController.h"

#include <functional>
#include <optional>

namespace
{
const juce::Colour stripColour { 0xff3a3948 };     // the layers panel's gradient, half-way down

/** A slider's size in a strip at 1024 x 768 and at 1266 x 950. */
struct Size { int width, height; };
// The first is the default size for addRow; the second is passed where a row shows the larger
// editor.
constexpr Size smallSize { 229, 42 }, largeSize { 283, 52 };

// One cell of the sheet: the slider's range and value, and an optional step that sets whatever
// else the case needs. The captions tell a viewer what to look for; nothing compares them with the
// picture.
struct SliderCase
{
    juce::String caption;
    double minimum, maximum, value;
    std::function<void (QBSlider&)> prepare;
};

juce::Image renderSlider (juce::LookAndFeel& sliderLook, const SliderCase& c, Size size, bool horizontal = true)
{
    QBDefaultLAF pageLook;
    QBSlider slider ("DEPTH", 0, horizontal);
    // The range must come before the value, because a slider clips its value to the range it has
    // at that moment. With the default range of 0 to 10, a value of 439.9 would end up as 10.
    slider.setRange (c.minimum, c.maximum);
    slider.setValue (c.value, juce::dontSendNotification);
    slider.setColour (juce::Slider::thumbColourId, QBUI::defaultLayerColours[0]);
    slider.setLookAndFeel (&sliderLook);

    // Cases that need no more setup pass {}, and calling an empty std::function would throw.
    if (c.prepare)
        c.prepare (slider);

    const auto image = SnapshotSheet::renderInPage (slider, size.width, size.height, pageLook, stripColour);
    // The look belongs to the caller and is shared by many sliders, so this one lets go of it
    // before it is destroyed.
    slider.setLookAndFeel (nullptr);
    return image;
}

void addRow (SnapshotSheet& sheet, const juce::String& title, juce::LookAndFeel& look, std::initializer_list<SliderCase> cases,
             Size size = smallSize, bool horizontal = true)
{
    // Cells join the row opened last, so the title goes in first. Callers rely on this to append
    // single cells after addRow returns.
    sheet.addRow (title);

    for (const auto& c : cases)
        sheet.addCell (renderSlider (look, c, size, horizontal), c.caption);
}

// The number is captured by value, since the returned function runs after this call has ended.
std::function<void (QBSlider&)> unit (int unitType)
{
    return [unitType] (QBSlider& s) { s.setUnitType (unitType); };
}

// An empty value means setModulationValue is not called at all, which is a different case from
// passing 0.
std::function<void (QBSlider&)> modulation (std::optional<float> value, float canDraw = 1.0f)
{
    return [value, canDraw] (QBSlider& s)
    {
        s.setUnitType (0);
        s.setCanDrawModulation (canDraw);

        if (value)
            s.setModulationValue (*value);
    };
}

std::function<void (QBSlider&)> band (float amount)
{
    return [amount] (QBSlider& s) { s.setModulationAmount (amount); };
}

juce::Image sliders()
{
    const auto images = QBImages::getOrCreate();
    QBHorizontalSliderLAF look;
    // Three copies of one look, because its options are set on the look and not on the slider: one
    // left at its defaults, one without pan text and one filled from the centre.
    QBHorizontalWithCentredThumbSliderLAF centred, centredPercent, centredFill;
    centredPercent.showPanText = false;
    centredFill.fillFromCentre = true;
    look.trackBackgroundColour = centred.trackBackgroundColour = centredPercent.trackBackgroundColour
        = centredFill.trackBackgroundColour = QBUI::themeDarkColour;

    // Four columns without headings. Cells of 310 x 80 have room for the larger slider of 283 x 52
    // too.
    SnapshotSheet sheet ({ "", "", "", "" }, 310, 80);

    // The decibel case follows from 20 x log10 (0.5), which is about -6.02.
    addRow (sheet, "units 0 to 3 (229 x 42)", look, {
        { "0: 85 %", 0.0, 1.0, 0.85, unit (0) },
        { "1: 250 ms", 0.0, 2000.0, 250.0, unit (1) },
        { "2: -6.0 dB at 0.5", 0.0, 1.0, 0.5, unit (2) },
        { "3: whole hertz", 20.0, 20000.0, 439.9, unit (3) } });
    addRow (sheet, "units 4 to 8", look, {
        { "4: 0.25 Hz", 0.0, 20.0, 0.25, unit (4) },
        { "4: 12.7 Hz", 0.0, 20.0, 12.7, unit (4) },
        { "5: integer", 0.0, 100.0, 42.0, unit (5) },
        { "7: 1/16 (13)", 0.0, 20.0, 13.0, unit (7) } });
    // The lo-fi cases use unit 5, as the plain integer does, and differ from it by the call to
    // setEffectType. The last case covers a gain of 0, whose logarithm is not finite.
    addRow (sheet, "ratio, lo-fi bits, decibels at 0", look, {
        { "8: ratio", 1.0, 20.0, 4.0, unit (8) },
        { "lo-fi: 12", 1.0, 16.0, 12.0, [] (QBSlider& s) { s.setUnitType (5); s.setEffectType(); } },
        { "lo-fi at the maximum: OFF", 1.0, 16.0, 16.0, [] (QBSlider& s) { s.setUnitType (5); s.setEffectType(); } },
        { "2: 0 reads -100.0", 0.0, 1.0, 0.0, unit (2) } });
    addRow (sheet, "the fill at its ends, bar style", look, {
        { "minimum", 0.0, 1.0, 0.0, unit (0) },
        { "maximum", 0.0, 1.0, 1.0, unit (0) } });
    // Bar style is a slider made with `horizontal` false. That flag holds for a whole addRow call,
    // so this cell is rendered by itself and appended to the same row.
    sheet.addCell (renderSlider (look, { {}, 0.0, 1.0, 0.3, unit (0) }, smallSize, false), "bar style at 0.3");
    addRow (sheet, "modulation dot", look, {
        { "none", 0.0, 1.0, 0.5, modulation (std::nullopt) },
        { "-1", 0.0, 1.0, 0.5, modulation (-1.0f) },
        { "0", 0.0, 1.0, 0.5, modulation (0.0f) },
        { "1", 0.0, 1.0, 0.5, modulation (1.0f) } });
    // The same value as the cell "0" in the row above, so the two can be compared with drawing on
    // and off.
    addRow (sheet, "modulation dot, drawing off", look, {
        { "0, off", 0.0, 1.0, 0.5, modulation (0.0f, 0.0f) } });
    // The captions are the value times 50 with a side letter. The third case gives 0.004 x 50 =
    // 0.2, which rounds to 0 and so counts as the centre.
    addRow (sheet, "centred thumb, pan text", centred, {
        { "L50", -1.0, 1.0, -1.0, {} },
        { "L25", -1.0, 1.0, -0.5, {} },
        { "C", -1.0, 1.0, 0.004, {} },
        { "R50", -1.0, 1.0, 1.0, {} } });
    addRow (sheet, "centred thumb, modulation band", centredPercent, {
        { "band 0", -1.0, 1.0, 0.0, band (0.0f) },
        { "band 0.4", -1.0, 1.0, 0.0, band (0.4f) },
        { "band -0.4", -1.0, 1.0, 0.3, band (-0.4f) },
        { "band 0.4, dot 1", -1.0, 1.0, -0.6, [] (QBSlider& s) { s.setModulationAmount (0.4f); s.setModulationValue (1.0f); } } });
    addRow (sheet, "centred thumb, filled from the centre", centredFill, {
        { "-0.6", -1.0, 1.0, -0.6, {} },
        { "0", -1.0, 1.0, 0.0, {} },
        { "0.6", -1.0, 1.0, 0.6, {} } });
    addRow (sheet, "at 1266 x 950 (283 x 52)", look, {
        { "85 %", 0.0, 1.0, 0.85, unit (0) },
        { "dot at 0.5", 0.0, 1.0, 0.2, modulation (0.5f) } }, largeSize);
    // These two need the centred look, while the addRow call above used the other one for its row.
    sheet.addCell (renderSlider (centred, { {}, -1.0, 1.0, -0.3, {} }, largeSize), "pan L15");
    sheet.addCell (renderSlider (centred, { {}, -1.0, 1.0, 1.0, {} }, largeSize), "pan R50");
    return sheet.render();
}

juce::Image volumePanAndSwitch()
{
    // This is the one processor that all snapshots share, so the changes made to its layer outlast
    // this function unless they are undone.
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& layer = manager.getLayer (1);
    QBDefaultLAF pageLook;
    SnapshotSheet sheet ({ "1024 x 768 (253 x 85)", "1266 x 950 (313 x 105)" }, 340, 130);

    const auto controllerRow = [&] (const juce::String& title, float volume, float pan, std::optional<float> dot)
    {
        // The layer gets its values before the controllers are built, so both sizes show the same
        // state.
        layer.setVolume (volume, false, true);
        layer.setPan (pan, false, true);
        sheet.addRow (title);

        for (const auto size : { Size { 253, 85 }, Size { 313, 105 } })
        {
            QBVolumePanController controller (manager, &layer);
            // A fixed level keeps the meter the same on every run.
            controller.meter->setLevel (-12.0f);

            if (dot)
            {
                controller.volumeControl->setModulationValue (*dot);
                // The pan dot gets the opposite sign, so one argument of 0.5 shows a dot on either
                // side of the middle.
                controller.panSlider->setModulationValue (-*dot);
            }

            sheet.addCell (SnapshotSheet::renderInPage (controller, size.width, size.height, pageLook, stripColour));
        }
    };

    controllerRow ("volume 0.75, centred", 0.75f, 0.0f, std::nullopt);
    controllerRow ("volume 0, pan L50, dots at 0.5 and -0.5", 0.0f, -1.0f, 0.5f);
    controllerRow ("volume 1, pan R20", 1.0f, 0.4f, std::nullopt);

    sheet.addRow ("layer switch: off, sliding, on");
    for (const auto size : { Size { 107, 32 }, Size { 132, 39 } })
    {
        // -1 stands for a button left in its first state; 3 is the number of animation steps to
        // run after switching it on.
        for (int ticks : { -1, 3 })
        {
            QBLayerSwitchButton button;
            button.setButtonText ("2");
            button.offThumbColour = juce::Colour (0xff555369);
            button.onThumbColour = QBUI::defaultLayerColours[1];
            sheet.addCell (SnapshotSheet::renderInPage (button, size.width, size.height, pageLook, stripColour, 8, [&]
            {
                if (ticks < 0)
                    return;

                button.setToggleState (true, juce::dontSendNotification);

                // Calling the timer's function by hand stops the slide at an exact step, with no
                // wait and no dependence on the clock.
                for (int tick = 0; tick < ticks; ++tick)
                    button.timerCallback();
            }), ticks < 0 ? "off" : "sliding on, 3 of 8 ticks");
        }
    }

    // Puts the shared layer back to the default volume and the centre, so later snapshots do not
    // show the values used here.
    layer.setVolume (QBLayer::defaultVolume, false, true);
    layer.setPan (0.0f, false, true);
    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("layers/sliders", sliders);
BRINDLEX_SNAPSHOT ("layers/volume_pan", volumePanAndSwitch);
