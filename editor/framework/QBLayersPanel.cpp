/*
 * Builds, lays out and paints the strip around the layer views. The children are made once in the
 * constructor and placed by resized(), while paint() works beneath them in a fixed order: the
 * cover, the gradient over it, then the dividers. Each paint asks the library manager for the
 * current pack, so nothing about the pack is kept here but its cover image. updateColours() is the
 * way new pack colours reach the children.
 */
#include "editor/framework/QBLayersPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBLayerColumns.h"
#include "library/QBLibraryManager.h"

namespace
{
    // Shares of the strip's height; the layer views get what is left, about 59.6 %.
    constexpr double keyboardPercent = 28.0, controlBarPercent = 12.4;
    constexpr float dividerTopPercent = 19.5f, dividerBottomPercent = 64.2f, dividerWidth = 0.5f;
    constexpr float coverCornerPercent = 0.5f;     // the editor frame's corner, % of its width
    constexpr juce::uint8 gradientTopIndex = 4, gradientBottomIndex = 5, buttonColourIndex = 6;

    int percentOf (int side, double percent)    { return (int) ((double) side * percent / 100.0); }
}

QBLayersPanel::QBLayersPanel (QBManager& owner, QBLibraryPanel& libraryPanel)
    : manager (&owner)
{
    setOpaque (true);

    for (size_t layer = 0; layer < layerComponents.size(); ++layer)
    {
        layerComponents[layer] = std::make_unique<QBLayerComponent> (owner, (int) layer);
        addAndMakeVisible (*layerComponents[layer]);
    }

    controlBar = std::make_unique<QBControlBar> (owner, libraryPanel);
    // Neither the control bar nor the on-screen keyboard takes the computer keyboard's focus for
    // itself.
    controlBar->setWantsKeyboardFocus (false);
    addAndMakeVisible (*controlBar);

    keyboard = std::make_unique<QBKeyboardMPEComponent> (owner);
    keyboard->setWantsKeyboardFocus (false);
    addAndMakeVisible (*keyboard);
}

QBLayersPanel::~QBLayersPanel() = default;

void QBLayersPanel::updateColours()
{
    for (auto& layer : layerComponents)
        layer->updateColours();

    controlBar->repaint();
    controlBar->editorSelector->repaint();

    // The wheels' look-and-feels merely store this colour, so the wheels are repainted afterwards
    // to show it.
    const auto wheelColour = manager->getLibraryManager().getPackColour (buttonColourIndex);
    keyboard->pitchWheelLAF.trackColour = wheelColour;
    keyboard->modulationWheelLAF.trackColour = wheelColour;
    keyboard->pitchWheel.repaint();
    keyboard->modulationWheel.repaint();
}

// Scales the opacity to 0..255 and limits it: 0.4 gives 102, 1.2 gives 255 and -0.5 gives 0.
juce::uint8 QBLayersPanel::gradientAlphaFor (const QBLibraryManager::Pack* pack)
{
    if (pack == nullptr || pack->panelAlpha >= 1.0f)
        return 255;

    // The negated test also catches NaN, which must not reach the conversion to an integer below.
    if (! (pack->panelAlpha > 0.0f))
        return 0;

    return (juce::uint8) juce::roundToInt (pack->panelAlpha * 255.0f);
}

void QBLayersPanel::paintCover (juce::Graphics& g, const QBLibraryManager::Pack* pack)
{
    // The cover is laid over the whole editor; the strip shows the part under it.
    const auto* editor = getParentComponent();
    const auto editorBounds = editor != nullptr ? editor->getLocalBounds() : getLocalBounds();
    const auto stripInEditor = editor != nullptr ? getBounds() : getLocalBounds();

    const juce::Graphics::ScopedSaveState saved (g);
    // Moves the origin to the editor's top left corner, so what follows is in editor coordinates:
    // for a strip at y = 300 the origin goes to y = -300. The saved state undoes this and the clip
    // on return, because paint() goes on in the strip's own coordinates.
    g.setOrigin (-stripInEditor.getPosition());

    // Without a pack or a loader the image of an earlier pack is let go, so it is not drawn again.
    if (pack != nullptr && pack->blurredCover.loader != nullptr)
        blurredCover = pack->blurredCover.loader (editorBounds.getWidth(), editorBounds.getHeight());
    else
        blurredCover = {};

    if (! blurredCover.isValid())
        return;

    juce::Path frame;
    frame.addRoundedRectangle (stripInEditor.toFloat(), (float) editorBounds.getWidth() * coverCornerPercent / 100.0f);
    g.reduceClipRegion (frame);
    g.drawImage (blurredCover, editorBounds.toFloat(), juce::RectanglePlacement::fillDestination);
}

void QBLayersPanel::paint (juce::Graphics& g)
{
    auto& library = manager->getLibraryManager();
    const auto* pack = library.getCurrentPack();
    const auto w = (float) getWidth(), h = (float) getHeight();

    paintCover (g, pack);

    const auto alpha = gradientAlphaFor (pack);
    g.setGradientFill ({ library.getPackColour (gradientTopIndex).withAlpha (alpha), w / 2.0f, 0.0f,
                         library.getPackColour (gradientBottomIndex).withAlpha (alpha), w / 2.0f, h, false });
    g.fillRect (getLocalBounds());

    g.setColour (library.getPackColour (buttonColourIndex));

    // One line fewer than there are layers: each sits on the right edge of a view, and the last
    // view has none.
    for (size_t i = 0; i + 1 < layerComponents.size(); ++i)
        g.fillRect (juce::Rectangle<float> ((float) layerComponents[i]->getRight() - dividerWidth,
                                            h * dividerTopPercent / 100.0f, dividerWidth,
                                            h * (dividerBottomPercent - dividerTopPercent) / 100.0f));
}

void QBLayersPanel::resized()
{
    // Both heights are truncated and the layer views take the remainder, so no row is left over: a
    // height of 333 gives the keyboard 93, the bar 41 and the layers 199.
    const auto w = getWidth(), h = getHeight();
    const auto keyboardHeight = juce::jmin (h, percentOf (h, keyboardPercent));
    const auto barHeight = juce::jmin (h - keyboardHeight, percentOf (h, controlBarPercent));

    keyboard->setBounds (0, h - keyboardHeight, w, keyboardHeight);
    controlBar->setBounds (0, 0, w, barHeight);
    QBLayerColumns::layOut (layerComponents, { 0, barHeight, w, h - keyboardHeight - barHeight });
}
