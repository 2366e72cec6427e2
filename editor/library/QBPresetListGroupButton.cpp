/*
 * Shows one layer of the library's preloaded preset, sounds it and starts its drag. The button
 * stores no group data: label, icon and drag description are read from the preloaded preset when
 * needed, and label and icon treat the layer as empty while another preset is preloaded. A press
 * on the left square starts the preview and a drag from the rest carries the group; the pressed
 * and dragStarted flags, both cleared on mouse up, keep the two apart.
 */
#include "editor/library/QBPresetListGroupButton.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "engine/sampler/QBSamplerEngineBase.h"

namespace
{
using GroupButton = QBPresetList::PresetItem::PresetComponent::GroupButton;

const juce::Colour dragFillColour { 0x33768394 };

constexpr float textKerning = 0.1f;
constexpr float insetPercent = 12.0f;              // of the height, above and below the content
constexpr float labelPercent = 40.0f;              // of the content height m
constexpr float dragLabelPercent = 27.0f;          // of the height
} // namespace

GroupButton::GroupButton (PresetItem& owner, int layerIndex)
    : juce::Button ("Group"), item (owner), layer (layerIndex)
{
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

GroupButton::~GroupButton() = default;

juce::String GroupButton::getLabel (const juce::String& storedName, bool edited)
{
    if (storedName.isEmpty())
        return "-";

    // Drops the leading letter. A stored name of 29 characters shows its other 28; one of 30 shows
    // 27 of its 29 and "..", as the substring ends before index 28.
    const auto name = storedName.length() > longestStoredName ? storedName.substring (1, 28) + ".." : storedName.substring (1);
    return edited ? name + " (edit)" : name;
}

bool GroupButton::isPreloaded() const
{
    return item.library.getPreloadedPreset().name == item.reference;
}

bool GroupButton::hasGroup() const
{
    // The order matters: until the names match, the layer's sounds belong to another preset.
    return isPreloaded() && item.library.getPreloadedPreset().layerSounds[(size_t) layer] != nullptr;
}

juce::String GroupButton::getLabel() const
{
    if (! isPreloaded())
        return getLabel ({}, false);

    const auto& preloaded = item.library.getPreloadedPreset();
    return getLabel (preloaded.groupNames[(size_t) layer], preloaded.layerGroupEdited[(size_t) layer] != 0);
}

juce::var GroupButton::createDragDescription() const
{
    // Reads the preloaded preset unchecked; mouseDrag gets here only after hasGroup has found it
    // to be this row's.
    const auto& preloaded = item.library.getPreloadedPreset();
    const auto* sounds = preloaded.layerSounds[(size_t) layer].get();
    juce::Array<juce::var> description;
    description.add (preloaded.groupNames[(size_t) layer]);
    description.add (preloaded.layerGroupEdited[(size_t) layer] != 0);
    description.add (sounds != nullptr ? sounds->toString() : juce::String());   // the framework's "\r\n" line ends
    return description;
}

//==============================================================================
juce::Colour GroupButton::getRowColour() const
{
    return item.alternate ? QBUI::themeDarkColour : QBUI::themeDeepColour;
}

juce::Colour GroupButton::getPressedColour() const
{
    const auto& packs = item.library.getPacks();
    const auto pack = (int) item.library.findPackOfPreset (item.reference);

    if (juce::isPositiveAndBelow (pack, (int) packs.size()))
        return juce::Colour (packs[(size_t) pack]->layerColours[(size_t) layer]);

    return QBUI::defaultLayerColours[(size_t) layer];
}

void GroupButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto width = getWidth(), height = getHeight();
    // With a height of 50 and a wide button, e is 6, m and o are 38, the icon area starts at x
    // 10.64 and is 25.84 square, and the label starts at x 63.
    const auto e = (int) ((float) height * insetPercent / 100.0f);
    const auto m = (float) (height - 2 * e);
    const auto o = (float) juce::jmin (width, height - 2 * e);

    g.fillAll (getRowColour());

    if (auto* play = QBImages::getDrawable (hasGroup() ? "play_active" : "play_inactive"))
    {
        const juce::Rectangle<float> area (0.28f * m, (float) e + 0.16f * m, juce::jmax (0.0f, o - 0.32f * m), 0.68f * m);

        if (pressed)
        {
            // The icon's shape in the layer's colour.
            const auto bounds = area.getSmallestIntegerContainer();
            juce::Image shape (juce::Image::ARGB, juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()), true);
            {
                juce::Graphics sg (shape);
                // Moved to the image's origin with its fraction kept: an area at x 10.64 has
                // bounds at 10 and is drawn at 0.64, so the icon does not shift when pressed.
                play->drawWithin (sg, area - bounds.getPosition().toFloat(), juce::RectanglePlacement::centred, 1.0f);
            }
            g.setColour (getPressedColour());
            // True uses the image's alpha as a mask for the current colour.
            g.drawImageAt (shape, bounds.getX(), bounds.getY(), true);
        }
        else
        {
            play->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
        }
    }

    const auto labelX = (int) ((o - 0.32f * m) + o);
    g.setColour (QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (m * labelPercent / 100.0f, textKerning));
    g.drawText (getLabel(), labelX, e, juce::jmax (0, width - labelX), (int) m, juce::Justification::centredLeft, true);
}

//==============================================================================
bool GroupButton::isOverPlaySquare (juce::Point<int> position) const
{
    // As wide as the full height, so presses beside the icon count too: with a height of 50, x 0
    // to 49 plays.
    return position.x < getHeight();
}

void GroupButton::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isOverPlaySquare (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                       : juce::MouseCursor::DraggingHandCursor);
    juce::Button::mouseMove (e);
}

void GroupButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);

    if (! isOverPlaySquare (e.getPosition()))
        return;

    pressed = true;
    item.library.previewGroupFromPreloadedPreset ((juce::uint8) layer);
    repaint();
}

void GroupButton::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    dragStarted = false;
    // Runs on every release, even when the press was on the name and started no preview.
    item.list.manager.getPreviewEngine().fadeOutAllVoices();
    repaint();
    juce::Button::mouseUp (e);
}

void GroupButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);

    // Without dragStarted, each further mouse move would start another drag.
    if (! pressed && ! dragStarted && hasGroup())
        startGroupDrag (e);
}

void GroupButton::startGroupDrag (const juce::MouseEvent& e)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    const auto width = getWidth(), height = getHeight();

    if (container == nullptr || width <= 0 || height <= 0)
        return;

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (dragFillColour);
        g.setColour (juce::Colours::white);
        g.setFont (QBFonts::getSemiBoldFont ((float) height * dragLabelPercent / 100.0f, textKerning));
        // With a width of 300 and a height of 50 the text starts at x 60 and gets 240 - 100 = 140
        // pixels; a narrow button gives it none.
        const auto x = 1.2f * (float) height;
        g.drawText (getLabel(), (int) x, 0, (int) juce::jmax (0.0f, juce::jmax (0.0f, (float) width - x) - 2.0f * (float) height),
                    height, juce::Justification::centredLeft, true);
    }

    // Negated, so that the image lies over the button: grabbed at (120, 20), its corner sits 120
    // left of and 20 above the pointer.
    const auto offset = -e.getPosition();
    container->startDragging (createDragDescription(), this, juce::ScaledImage (image, 1.0), false, &offset);
    dragStarted = true;
}
