/*
 * Ties four sliders to one layer's engine in both directions. A slider change calls the engine's
 * setter through a member pointer, and the engine's listener calls return through `follow`, which
 * sets the slider silently and so ends the loop. The listener callbacks dereference the sliders,
 * so the controller registers after building them and unregisters before destroying them.
 */
#include "editor/layers/QBEnvelopeController.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    const juce::Colour backgroundColour { 0xff373645 };
    // Marks a slider that stays linear. It is compared, never passed on as a midpoint.
    constexpr double noSkew = 0.0;
}

QBEnvelopeController::QBEnvelopeController (QBManager& owner, QBSamplerEngineMPE& layerEngine)
    : manager (owner), engine (layerEngine)
{
    // An opaque component must cover its whole area, which `paint` does with a plain fill.
    setOpaque (true);

    // A thin track through the middle; the title and value sit above it, a little over the top.
    laf.trackInsetYPercent = 45.56f;
    laf.titleFontHeightPercent = 29.95f;
    laf.textTopPercent = -1.5f;

    // The decay's reset is the float default widened, so the engine's stored value matches it.
    attackSlider = makeSlider ("ATTACK", QBIds::attackLayer, engine.attack.load(), attackMidPoint, 0.0,
                               &QBSamplerEngineMPE::setAttack);
    decaySlider = makeSlider ("DECAY", QBIds::decayLayer, engine.decay.load(), decayMidPoint,
                              (double) QBSamplerEngineMPE::defaultDecay, &QBSamplerEngineMPE::setDecay);
    sustainSlider = makeSlider ("SUSTAIN", QBIds::sustainLayer, engine.sustain.load(), noSkew, 1.0,
                                &QBSamplerEngineMPE::setSustain);
    releaseSlider = makeSlider ("RELEASE", QBIds::releaseLayer, engine.release.load(), releaseMidPoint, 0.0,
                                &QBSamplerEngineMPE::setRelease);

    // From here on the engine may call back, so all four sliders have to exist by now.
    engine.addListener (this);
    updateColours();
}

QBEnvelopeController::~QBEnvelopeController()
{
    // Comes first so that no engine callback can reach a slider that is already gone.
    engine.removeListener (this);
    // The sliders hold a pointer to `laf`, so they go while it still exists.
    releaseSlider.reset();
    sustainSlider.reset();
    decaySlider.reset();
    attackSlider.reset();
}

std::unique_ptr<QBSlider> QBEnvelopeController::makeSlider (const juce::String& title, const juce::String& target,
                                                             double value, double midPoint, double resetValue, Setter setter)
{
    // The engine counts layers from 0 and the control names from 1, so layer index 0 gives "ATTACK
    // LAYER 1".
    const auto layerIndex = (int) engine.getLayerIndex();
    auto slider = std::make_unique<QBSlider> (title, layerIndex, false);
    slider->setRange (0.0, 1.0, valueInterval);
    // The look and feel fills the background of opaque sliders with the colour set next, so the
    // two settings belong together.
    slider->setOpaque (true);
    slider->setColour (juce::Slider::backgroundColourId, backgroundColour);
    slider->setLookAndFeel (&laf);
    slider->setComponentID (QBIds::layerControlName (target, layerIndex + 1));
    slider->setDoubleClickReturnValue (true, resetValue);
    // Set after the range, so the value is held to 0 to 1, and before `onValueChange` is attached,
    // so building the slider writes nothing back to the engine.
    slider->setValue (value, juce::dontSendNotification);

    // With a midpoint of 0.2, half the travel gives 0.2 and a quarter gives 0.2 squared, 0.04.
    if (midPoint > noSkew)
        slider->setSkewFactorFromMidPoint (midPoint);

    auto* raw = slider.get();
    // The callback lives inside the slider it points to, so `raw` stays valid for as long as it
    // can run, even after the `unique_ptr` has moved to the caller.
    raw->onValueChange = [this, raw, setter] { (engine.*setter) ((float) raw->getValue(), true, false); };

    // A double-click reset runs as a drag in the framework, so it is one step too.
    raw->onDragStart = [this] { manager.getActionManager().beginAction(); };
    raw->onDragEnd = [this] { manager.getActionManager().commitAction(); };

    addAndMakeVisible (*raw);
    return slider;
}

void QBEnvelopeController::updateColours()
{
    const auto colour = manager.getLibraryManager().getPackColour (engine.getLayerIndex());

    // Needs all four sliders, which is why the constructor calls this only after making them.
    for (auto* slider : { attackSlider.get(), decaySlider.get(), sustainSlider.get(), releaseSlider.get() })
    {
        slider->setColour (juce::Slider::thumbColourId, colour);
        slider->repaint();
    }
}

void QBEnvelopeController::follow (QBSamplerEngineMPE* changed, QBSlider& slider, float value)
{
    // The callbacks name the engine that changed, and a report from another one is ignored.
    // Without notification `onValueChange` does not run, so the value is not sent back to the
    // engine.
    if (changed == &engine)
        slider.setValue (value, juce::dontSendNotification);
}

void QBEnvelopeController::attackChanged (QBSamplerEngineMPE* changed, float value)    { follow (changed, *attackSlider, value); }
void QBEnvelopeController::decayChanged (QBSamplerEngineMPE* changed, float value)     { follow (changed, *decaySlider, value); }
void QBEnvelopeController::sustainChanged (QBSamplerEngineMPE* changed, float value)   { follow (changed, *sustainSlider, value); }
void QBEnvelopeController::releaseChanged (QBSamplerEngineMPE* changed, float value)   { follow (changed, *releaseSlider, value); }

void QBEnvelopeController::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void QBEnvelopeController::resized()
{
    const auto width = getWidth(), height = getHeight();
    // Height and tops are truncated separately. At height 90 each slider is 22 high with tops at
    // 0, 22, 45 and 67, and the single rows left over at 44 and 89 show the background from
    // `paint`.
    const auto sliderHeight = juce::jmax (0, (int) (height * 25 / 100.0));
    auto y = 0;

    for (auto* slider : { attackSlider.get(), decaySlider.get(), sustainSlider.get(), releaseSlider.get() })
    {
        slider->setBounds (0, (int) (height * y / 100.0), width, sliderHeight);
        y += 25;
    }
}
