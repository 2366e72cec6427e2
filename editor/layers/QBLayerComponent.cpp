/*
 * Builds one layer's strip and keeps it in step with the layer in both directions. A click changes
 * the layer inside an undo step, while the layer's own notifications set the buttons silently, so
 * following the layer never records a step. Volume and pan modulation is polled on the animator's
 * tick instead of being notified. Dropped groups go either straight into the layer's sounds or, as
 * files, to the group manager. The controls must exist before the layer or the animator can call
 * in, and both are disconnected before the controls are released.
 */
#include "editor/layers/QBLayerComponent.h"

#include "core/QBActionManager.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "editor/framework/QBImages.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr float controllerHeightPercent = 52.463f;  // the volume and pan, of the height
    constexpr float headerHeightPercent = 16.8f;        // of the height
    constexpr float headerSideInsetPercent = 5.3f;      // of the width
    constexpr float headerTopInsetPercent = 0.781f;     // of the height
    constexpr float buttonInsetPercent = 16.4f;         // of a button's height, on every side
    constexpr float buttonCornerPercent = 7.261f;
    constexpr float buttonInnerInsetPercent = 5.0f;
    constexpr float buttonTextPercent = 27.54f;
    // The pictures are inset by 39 % of the height for glyphs that fill their picture; ours keep
    // a sixth of their square free on each side, so the same glyph size needs less inset.
    constexpr int imageInsetPercent = 33;
    constexpr juce::uint32 dragHoverTopColour = 0x66ffffff;

    // Cuts off the fraction: 52.463 % of 300 is 157.389 and gives 157.
    int percentOf (int side, float percent)    { return (int) ((float) side * percent / 100.0f); }

    /** The tag of a list of sounds as presets and group files hold it. */
    bool isSoundList (const juce::XmlElement& element)
    {
        return element.hasTagName ("Sounds") || element.hasTagName (QBIds::groupTag);
    }

    void styleSquareButton (QBButton& button)
    {
        button.squareShape = true;
        button.marginXPercent = button.marginYPercent = buttonInsetPercent;
        button.cornerPercent = buttonCornerPercent;
    }

    // The button toggles before its onClick runs, so a click handler reads the state the user has
    // just chosen. It acts on the press, not on the release.
    std::unique_ptr<QBTextButton> makeFlagButton (const juce::String& text, juce::uint32 onColour)
    {
        auto button = std::make_unique<QBTextButton>();
        button->setButtonText (text);
        button->setClickingTogglesState (true);
        button->setTriggeredOnMouseDown (true);
        styleSquareButton (*button);
        button->innerInsetPercent = buttonInnerInsetPercent;
        button->fillOnColour = juce::Colour (onColour);
        button->textHeightPercent = buttonTextPercent;
        button->textColour = juce::Colour (QBLayerComponent::buttonTextColour);
        button->textOnColour = juce::Colours::white;
        return button;
    }

    // Unlike the flag buttons this one keeps no on state; a click only triggers its action.
    std::unique_ptr<QBDrawableButton> makeImageButton (const char* normal, const char* pressed)
    {
        auto button = std::make_unique<QBDrawableButton>();
        button->setTriggeredOnMouseDown (true);
        styleSquareButton (*button);
        button->imageInsetPercent = imageInsetPercent;
        button->setImages (QBImages::getDrawable (normal), nullptr, QBImages::getDrawable (pressed));
        return button;
    }
}

const juce::String QBLayerComponent::groupSourceID { "Group" };

// The index counts from zero but the modulation targets are named from one, so index 0 looks up
// "VOLUME LAYER 1" and "PAN LAYER 1". The keys are made once here because every tick uses them.
QBLayerComponent::QBLayerComponent (QBManager& owner, int index)
    : manager (owner),
      layer (&owner.getLayer (index)),
      layerIndex ((juce::uint8) index),
      animator (qbr::Animator::getShared()),
      volumeTarget (QBModulationEngine::makeTargetKey ("VOLUME LAYER " + juce::String (index + 1))),
      panTarget (QBModulationEngine::makeTargetKey ("PAN LAYER " + juce::String (index + 1)))
{
    volumePanController = std::make_unique<QBVolumePanController> (manager, layer);
    addAndMakeVisible (*volumePanController);

    layerController = std::make_unique<QBLayerController> (manager, layer);
    addAndMakeVisible (*layerController);

    buildButtons();
    wireClicks();

    // Needs all the controls built, since it shows or hides each of them.
    updateActiveState (layer->isActive());
    // updateActiveState colours only a strip that is on; this call gives a strip that starts off
    // its colours too.
    updateColours();
    // Registered after the controls are built, because the callbacks use them without a null
    // check.
    layer->addListener (this);

    // The step captures this and reaches into the volume and pan controls, so it must be stopped
    // before they go.
    animator->animate (this, [this]
    {
        showModulation();
        return true;
    });
}

QBLayerComponent::~QBLayerComponent()
{
    // The layer belongs to the manager and can outlive this strip, so it must not keep a pointer
    // to it. With the listener and the animation gone, nothing calls into the controls while they
    // are released one by one.
    layer->removeListener (this);
    animator->stop (this);

    activateOverlay.reset();
    editorToolButton.reset();
    diceButton.reset();
    linkButton.reset();
    soloButton.reset();
    switchButton.reset();
    layerController.reset();
    volumePanController.reset();
}

void QBLayerComponent::buildButtons()
{
    switchButton = std::make_unique<QBLayerSwitchButton>();
    switchButton->offThumbColour = juce::Colour (offThumbColour);
    switchButton->setButtonText (juce::String (layerIndex + 1));
    // Silent, because building the strip must not count as a click and record an undo step.
    switchButton->setToggleState (layer->isActive(), juce::dontSendNotification);
    addAndMakeVisible (*switchButton);

    soloButton = makeFlagButton ("S", soloOnColour);
    soloButton->setToggleState (layer->isSoloed(), juce::dontSendNotification);
    addAndMakeVisible (*soloButton);

    linkButton = makeFlagButton ("L", linkOnColour);
    linkButton->setToggleState (layer->isLinked(), juce::dontSendNotification);
    addAndMakeVisible (*linkButton);

    diceButton = makeImageButton ("dice3_off", "dice3_on");
    addAndMakeVisible (*diceButton);

    editorToolButton = makeImageButton ("editorTool_off", "editorTool_on");
    addAndMakeVisible (*editorToolButton);

    // Under every other control, so that only a click beside them reaches it.
    activateOverlay = std::make_unique<QBTextButton>();
    // Draws nothing of its own: it only catches clicks. It is added hidden, and updateActiveState
    // shows it while the layer is off.
    activateOverlay->drawBackground = false;
    activateOverlay->disablePressedLook = true;
    addChildComponent (*activateOverlay);
    activateOverlay->toBack();
}

// Only what `change` does before it returns falls between the begin and the commit. Work that it
// put off until later would not be part of the step.
template <typename Change>
void QBLayerComponent::asOneStep (Change&& change)
{
    auto& history = manager.getActionManager();
    history.beginAction();
    change();
    history.commitAction();
}

void QBLayerComponent::wireClicks()
{
    // Each handler passes on the button's new state instead of flipping the layer's, so the layer
    // ends up as the button shows it. The inner lambda may use this freely because asOneStep runs
    // it at once.
    switchButton->onClick = [this] { asOneStep ([this] { layer->setActive (switchButton->getToggleState(), false); }); };
    soloButton->onClick = [this] { asOneStep ([this] { layer->setSolo (soloButton->getToggleState(), false); }); };
    linkButton->onClick = [this] { asOneStep ([this] { layer->setLink (linkButton->getToggleState(), false); }); };

    // An off layer, or an empty group list, changes nothing; the step is recorded all the same.
    diceButton->onClick = [this]
    {
        // This call takes the layer's number counted from one, so the first layer passes 1. The
        // sound editor and the group manager get the index counted from zero.
        asOneStep ([this] { manager.getLibraryManager().randomizeGroups ((juce::uint8) (layerIndex + 1)); });
    };

    editorToolButton->onClick = [this] { manager.showSoundEditor (layerIndex); };

    // Through the switch, which records the step.
    activateOverlay->onClick = [this] { switchButton->setToggleState (true, juce::sendNotificationSync); };
}

//==============================================================================
void QBLayerComponent::updateActiveState (bool active)
{
    // A notified toggle would run the switch's onClick in JUCE, which would set the layer again
    // and record a step for a change that was only being followed.
    switchButton->setToggleState (active, juce::dontSendNotification);
    switchButton->startTimer (QBLayerSwitchButton::animationIntervalMs);

    // The overlay is visible exactly while the controls below are hidden, so an off strip offers
    // only the switch and the overlay behind it.
    activateOverlay->setVisible (! active);

    for (auto* control : std::initializer_list<juce::Component*> { volumePanController.get(), layerController.get(), soloButton.get(),
                                                                    linkButton.get(), diceButton.get(), editorToolButton.get() })
        control->setVisible (active);

    // Takes the pack's present colours as the controls come back into view.
    if (active)
        updateColours();

    repaint();
}

void QBLayerComponent::updateColours()
{
    auto& library = manager.getLibraryManager();

    volumePanController->updateColours();

    // The colours are copied into the switch and the buttons, so new pack colours show only after
    // this method has run again.
    switchButton->onThumbColour = library.getPackColour (layerIndex);
    // The header reads its colour from the library in its own paint, so a repaint is enough and
    // nothing is copied.
    layerController->repaint();

    const auto buttonColour = library.getPackColour (buttonColourIndex);
    switchButton->offTextColour = buttonColour;
    switchButton->trackColour = buttonColour;
    switchButton->repaint();

    for (auto* button : std::initializer_list<juce::Button*> { soloButton.get(), linkButton.get(), diceButton.get(), editorToolButton.get() })
    {
        // The fill colour is a field of QBButton, not of juce::Button, the type by which the list
        // holds both kinds of button.
        if (auto* look = dynamic_cast<QBButton*> (button))
            look->fillColour = buttonColour;

        button->repaint();
    }
}

void QBLayerComponent::layerActiveChanged (QBLayer* changed, bool active)
{
    // The report names the layer it is about; one for any other layer leaves this strip alone.
    if (changed == layer)
        updateActiveState (active);
}

void QBLayerComponent::layerSoloChanged (QBLayer* changed, bool soloed)
{
    if (changed == layer)
        soloButton->setToggleState (soloed, juce::dontSendNotification);
}

void QBLayerComponent::layerLinkChanged (QBLayer* changed, bool linked)
{
    if (changed == layer)
        linkButton->setToggleState (linked, juce::dontSendNotification);
}

//==============================================================================
std::optional<float> QBLayerComponent::modulationOf (const QBModulationEngine::TargetKey& target) const
{
    // Stays empty when no engine drives the target, which differs from a sum of 0: empty hides the
    // dot, while 0 draws it at no offset.
    std::optional<float> sum;

    for (int index = 0; index < QBManager::numModulationEngines; ++index)
    {
        const auto& engine = manager.getModulationEngine (index);

        // An engine that is bypassed as a whole is left out, unlike a single bypassed target,
        // which still counts below.
        if (engine.isBypassAllActive() || ! engine.hasModulationWithName (target.name))
            continue;

        // A bypassed target counts, at no offset.
        const auto value = engine.getModulationValueForParameter (target, true);
        // The first engine that counts turns the empty sum into a number. Offsets of 0.3 and -0.1
        // give 0.2, and a lone bypassed target gives 0. The sum is not limited here.
        sum = sum.value_or (0.0f) + (value.notApplied ? 0.0f : value.value);
    }

    return sum;
}

void QBLayerComponent::showModulation()
{
    auto& volume = *volumePanController->volumeControl;
    auto& pan = *volumePanController->panSlider;

    // The setters clamp the sums and repaint only what changed.
    const auto volumeModulation = modulationOf (volumeTarget);
    // Without modulation only the permission to draw is withdrawn; the last value stays in the
    // control unseen.
    volume.setCanDrawModulation (volumeModulation.has_value());

    if (volumeModulation)
        volume.setModulationValue (*volumeModulation);

    const auto panModulation = modulationOf (panTarget);
    // The permission goes in as 1 or 0 here, where the volume control is given the bool itself.
    pan.setCanDrawModulation (panModulation.has_value() ? 1.0f : 0.0f);

    if (panModulation)
        pan.setModulationValue (*panModulation);

    // The pad moves the volumes without telling anyone: the slider follows the layer here.
    if (manager.getXYPad().isMovementActive())
        volume.setValue (layer->getVolume());
}

//==============================================================================
bool QBLayerComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // Only this editor's own group buttons: their text becomes the layer's sounds. The preset
    // list's buttons carry the tag as their name; other sources may carry it as their ID.
    const auto* source = details.sourceComponent.get();
    // JUCE holds the source weakly, so it is null once the dragged button has been deleted.
    // Matching either the ID or the name is enough, but the button must also sit in the same
    // top-level window as this strip.
    return source != nullptr && (source->getComponentID() == groupSourceID || source->getName() == groupSourceID)
        && source->getTopLevelComponent() == getTopLevelComponent();
}

void QBLayerComponent::setDragHover (bool hover)
{
    dragHover = hover;
    repaint();
}

void QBLayerComponent::itemDragEnter (const SourceDetails&)     { setDragHover (true); }
void QBLayerComponent::itemDragExit (const SourceDetails&)      { setDragHover (false); }

void QBLayerComponent::itemDropped (const SourceDetails& details)
{
    // The payload is an array of the group's reference, whether it was edited, and its sounds as
    // XML text. A shorter array, or anything that is no array, is ignored.
    const auto& description = details.description;

    if (description.isArray() && description.size() >= 3)
    {
        const auto reference = description[0].toString();
        const auto edited = (bool) description[1];

        // Text that does not parse gives null. Then, as with a wrong root tag, neither the sounds
        // nor the group's name change, so the two stay matched.
        if (const auto sounds = juce::parseXML (description[2].toString()); sounds != nullptr && isSoundList (*sounds))
        {
            layer->getSamplerEngine().getSounds().loadFromXml (sounds.get(), {});
            manager.getLibraryManager().getGroupManager().setGroupName (reference, layerIndex, edited);
        }
    }

    // Reached for a refused payload too, so the highlight ends with every drop.
    setDragHover (false);
}

bool QBLayerComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first file counts, its extension as written.
    return ! files.isEmpty() && (files[0].endsWith (QBIds::groupExtension) || files[0].endsWith (QBIds::groupArchiveExtension));
}

void QBLayerComponent::fileDragEnter (const juce::StringArray&, int, int)    { setDragHover (true); }
void QBLayerComponent::fileDragExit (const juce::StringArray&)               { setDragHover (false); }

void QBLayerComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // juce::File requires an absolute path, so any other text is ignored. Only the first file is
    // imported, the same one that isInterestedInFileDrag judged.
    if (! files.isEmpty() && juce::File::isAbsolutePath (files[0]))
        manager.getLibraryManager().getGroupManager().importGroupFile (juce::File (files[0]), layerIndex);

    setDragHover (false);
}

//==============================================================================
void QBLayerComponent::paint (juce::Graphics& g)
{
    if (! dragHover)
        return;

    // Both points lie at x = 0, so the tint fades straight down, from the top edge to nothing at
    // the bottom. A component paints before its children, so the tint lies behind the controls.
    g.setGradientFill ({ juce::Colour (dragHoverTopColour), 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, (float) getHeight(), false });
    g.fillAll();
}

void QBLayerComponent::resized()
{
    // The lower part is measured first and the header is stacked on top of it. At a height of 300
    // the volume and pan take 157, which leaves 143 above; the header takes the lowest 50 of those
    // and starts at 93. The minimums keep rounding from pushing a part outside the strip.
    const auto width = getWidth(), height = getHeight();
    const auto controllerHeight = juce::jmin (height, percentOf (height, controllerHeightPercent));
    const auto rest = height - controllerHeight;
    const auto headerHeight = juce::jmin (rest, percentOf (height, headerHeightPercent));

    volumePanController->setBounds (0, height - controllerHeight, width, controllerHeight);
    // The insets come off after the header is placed: at 200 by 300 it loses 10 on the left and
    // right and 2 at the top and bottom.
    layerController->setBounds (juce::Rectangle<int> (0, rest - headerHeight, width, headerHeight)
                                    .reduced (percentOf (width, headerSideInsetPercent), percentOf (height, headerTopInsetPercent)));

    // These are fractions of the strip's size at this moment, so they must be applied again on
    // every resize. The boxes of neighbouring square buttons overlap a little: the link button
    // ends at 0.873 of the width and the solo button starts at 0.8536. The inset of each button
    // keeps the drawn shapes apart.
    switchButton->setBoundsRelative (0.054f, 0.07414f, 0.422f, 0.195f);
    soloButton->setBoundsRelative (0.8536f, 0.06f, 0.1138f, 0.2031f);
    linkButton->setBoundsRelative (0.759198f, 0.06f, 0.1138f, 0.2031f);
    diceButton->setBoundsRelative (0.657687f, 0.06f, 0.1138f, 0.2031f);
    editorToolButton->setBoundsRelative (0.55721f, 0.06f, 0.1138f, 0.2031f);
    // Covers the whole strip, controls included; being at the back, it gets only the clicks that
    // they leave.
    activateOverlay->setBounds (getLocalBounds());
}
