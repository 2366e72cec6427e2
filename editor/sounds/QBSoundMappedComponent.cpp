/*
 * Draws one sound's box on the mappings grid and turns mouse gestures on it into changes to the
 * sound list of the layer the sound editor shows. resized() cuts the box into edge strips,
 * mouseDown() fixes the zone and the grab offsets, mouseDrag() applies the change that belongs to
 * that zone, and mouseUp() ends the gesture. Keys and velocities come from the parent mappings
 * editor, so positions are first converted to its coordinates. With a null sound the box paints
 * nothing and ignores presses, drags and double-clicks.
 */
#include "editor/sounds/QBSoundMappedComponent.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "engine/sampler/QBLayer.h"

namespace
{
constexpr float edgePercent = 10.0f;
constexpr float textKerning = 0.1f;
constexpr float selectedOutlineBrightness = 0.7f;
constexpr int minimumVelocitySpan = 9;
constexpr int highestKey = 127;

QBSoundsManager& soundsOf (QBManager& manager)
{
    // The clamp keeps the index valid for getLayer(): -1 becomes 0. The layer is looked up again
    // on each call, so a gesture acts on the layer being edited at that moment.
    return manager.getLayer (juce::jlimit (0, QBManager::numLayers - 1, manager.getSoundEditorLayer())).getSamplerEngine().getSounds();
}
} // namespace

QBSoundMappedComponent::QBSoundMappedComponent (QBSamplerSound::Ptr shownSound, QBManager& owner)
    : sound (std::move (shownSound)), manager (&owner)
{
    setName (boxName);
    setComponentID (boxName);
}

QBSoundMappedComponent::~QBSoundMappedComponent() = default;

//==============================================================================
void QBSoundMappedComponent::resized()
{
    // A 200 x 40 box gets side strips of 20 x 40 and, between them, top and bottom strips of 160 x
    // 4.
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto leftWidth = juce::jmin (width, width * edgePercent / 100.0f);
    const auto rightWidth = juce::jmin (width - leftWidth, width * edgePercent / 100.0f);
    const auto topHeight = juce::jmin (height, height * edgePercent / 100.0f);
    const auto bottomHeight = juce::jmin (height - topHeight, height * edgePercent / 100.0f);
    const auto middleWidth = width - leftWidth - rightWidth;

    // The order must match the Zone enumerators from leftEdge on, because getZoneAt() adds the
    // array index to leftEdge.
    edgeZones = { juce::Rectangle<float> { 0.0f, 0.0f, leftWidth, height },
                  juce::Rectangle<float> { width - rightWidth, 0.0f, rightWidth, height },
                  juce::Rectangle<float> { leftWidth, 0.0f, middleWidth, topHeight },
                  juce::Rectangle<float> { leftWidth, height - bottomHeight, middleWidth, bottomHeight } };
}

int QBSoundMappedComponent::getZoneAt (juce::Point<float> position) const
{
    // The right and bottom borders are exclusive: in a box 200 wide, x = 199.5 can hit a zone and
    // x = 200 is outside.
    if (position.x < 0.0f || position.y < 0.0f || position.x >= (float) getWidth() || position.y >= (float) getHeight())
        return outside;

    for (size_t i = 0; i < edgeZones.size(); ++i)
        if (edgeZones[i].contains (position))
            return leftEdge + (int) i;

    return inside;
}

bool QBSoundMappedComponent::selectionSharesKeyRange() const
{
    const auto selected = soundsOf (*manager).getSelectedSounds();

    // Without this check front() would be called on an empty selection.
    if (selected.empty())
        return false;

    const auto* first = selected.front();

    return std::all_of (selected.begin(), selected.end(), [first] (const QBSamplerSound* s)
    {
        return s->getKeyRangeLow() == first->getKeyRangeLow() && s->getKeyRangeHigh() == first->getKeyRangeHigh();
    });
}

juce::String QBSoundMappedComponent::getSampleName() const
{
    if (sound == nullptr || sound->getNumLoadedSampleLayers() == 0)
        return {};

    // The stored index is clamped to the loaded layers: with two layers, index 5 shows layer 1.
    // The check above keeps the upper limit from being -1.
    const auto shown = juce::jlimit (0, sound->getNumLoadedSampleLayers() - 1, sound->selectedSampleLayer.load());
    const auto path = sound->getSampleLayer (shown).getLocation().getPathText();
    // lastIndexOfChar() gives -1 for an absent separator, so a bare file name is kept whole from
    // index 0. In "Kits/Snare.wav" the separator is at 4 and the name starts at 5.
    const auto lastSeparator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (lastSeparator + 1);
}

juce::Colour QBSoundMappedComponent::getBaseColour() const
{
    const auto layers = sound != nullptr ? sound->getNumLoadedSampleLayers() : 0;
    return juce::Colour (layers < 2 ? singleLayerColour : severalLayersColour);
}

QBSoundsMappingsEditor* QBSoundMappedComponent::findEditor (const juce::MouseEvent& e) const
{
    // In the box's own callbacks eventComponent is the box itself, so its parent should be the
    // editor. The result is null while the box has no parent or a different one, and callers must
    // check for that.
    auto* delivered = e.eventComponent != nullptr ? e.eventComponent : e.originalComponent;
    return delivered != nullptr ? dynamic_cast<QBSoundsMappingsEditor*> (delivered->getParentComponent()) : nullptr;
}

//==============================================================================
void QBSoundMappedComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = getZoneAt (e.position);
    auto cursor = juce::MouseCursor (juce::MouseCursor::NormalCursor);

    // The same condition decides in mouseDrag() whether a side drag does anything.
    if ((zone == leftEdge || zone == rightEdge) && selectionSharesKeyRange())
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if ((zone == topEdge || zone == bottomEdge) && soundsOf (*manager).getNumSelectedSounds() <= 1)
        cursor = juce::MouseCursor::UpDownResizeCursor;
    else if (zone == inside)
        cursor = juce::MouseCursor::DraggingHandCursor;

    setMouseCursor (cursor);
    updateMouseCursor();
}

void QBSoundMappedComponent::mouseDown (const juce::MouseEvent& e)
{
    if (sound == nullptr)
        return;

    // Fixed at the press, so a drag keeps its meaning when the pointer leaves the strip or the
    // box.
    dragZone = getZoneAt (e.position);

    // If the sound is already selected, the selection stays as it is, so pressing one box of a
    // selected group can drag the whole group.
    if (! sound->selected.load())
        soundsOf (*manager).setSelectSound (sound.get(), e.mods.isShiftDown());

    if (auto* editor = findEditor (e))
    {
        const auto position = e.getEventRelativeTo (editor).position;
        // Stores how far above the sound's low key the press landed: key 52 of a sound that starts
        // at 48 gives 4. An inside drag uses this to keep the grabbed point under the pointer.
        grabKeyOffset = editor->findKeyAt (position.x, position.y) - sound->getKeyRangeLow();
        grabVelocityOffset = editor->velocityAt ((int) position.y) - sound->getVelocityRangeLow();
    }
}

void QBSoundMappedComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (sound == nullptr || e.mods.isShiftDown() || e.mods.isRightButtonDown())
        return;

    auto& sounds = soundsOf (*manager);

    if (! sound->selected.load())
        sounds.setSelectSound (sound.get(), false);

    auto* editor = findEditor (e);

    if (editor == nullptr)
        return;

    const auto position = e.getEventRelativeTo (editor).position;
    const auto key = editor->findKeyAt (position.x, position.y);

    // This comes before the zone is looked at, so a pointer off the keys suspends top and bottom
    // drags as well.
    if (! juce::isPositiveAndNotGreaterThan (key, highestKey))
        return;

    const auto velocity = editor->velocityAt ((int) position.y);

    // More than one pixel of travel opens the undo action, and isMoving keeps later events of the
    // same drag from opening another.
    if (e.getDistanceFromDragStart() > 1 && ! isMoving)
    {
        isMoving = true;
        sounds.startMovingSounds();
        manager->getActionManager().beginAction();
    }

    switch (dragZone)
    {
        case inside:
            // Each argument is the grabbed point minus the pointer, so a move upwards is negative:
            // low key 48, offset 4 and the pointer on key 55 give 48 + 4 - 55 = -3.
            sounds.moveSounds (sound->getKeyRangeLow() + grabKeyOffset - key, sound->getVelocityRangeLow() + grabVelocityOffset - velocity);
            break;

        case leftEdge:
            if (! selectionSharesKeyRange())
                break;

            if (key >= minKey)
                sounds.setSoundRangeMin (key);

            scrollKeyboardAfterEdgeDrag (*editor, position.x);
            break;

        case rightEdge:
            if (! selectionSharesKeyRange())
                break;

            // The upper limit is one past the key under the pointer: key 60 gives 61. Key 127 is
            // left out, so the highest limit set here is 127.
            if (key < maxKey)
                sounds.setSoundRangeMax (key + 1);

            scrollKeyboardAfterEdgeDrag (*editor, position.x);
            break;

        case topEdge:
            // With a low velocity of 40, 49 is accepted and 48 ignored, which stops the edge from
            // crossing the opposite one. The limit comes from this box's sound, whatever else is
            // selected.
            if (velocity >= sound->getVelocityRangeLow() + minimumVelocitySpan)
                sounds.setMappedVelocityMax (velocity);
            break;

        case bottomEdge:
            // The mirror case: with a high velocity of 100, 91 is accepted and 92 ignored.
            if (velocity <= sound->getVelocityRangeHigh() - minimumVelocitySpan)
                sounds.setMappedVelocityMin (velocity);
            break;

        default:
            break;
    }
}

// Runs after the range setter and asks for one key beyond the sound's edge once the pointer has
// left the grid sideways: low key 36 asks for 35, and low key 0 stays at 0 through the clamp. x is
// in the editor's coordinates.
void QBSoundMappedComponent::scrollKeyboardAfterEdgeDrag (const QBSoundsMappingsEditor& editor, float x)
{
    auto& engine = editor.getEngine();

    if (x < editor.gridArea.getX())
        engine.setKeyboardRangeMin (juce::jlimit (0, highestKey, sound->getKeyRangeLow() - 1));
    else if (x > editor.gridArea.getRight())
        engine.setKeyboardRangeMax (juce::jlimit (0, highestKey, sound->getKeyRangeHigh() + 1));
}

void QBSoundMappedComponent::mouseUp (const juce::MouseEvent& e)
{
    if (sound != nullptr)
    {
        isMoving = false;

        // A plain click ends here; it selects the sound again if the selection was lost between
        // press and release.
        if (! e.mouseWasDraggedSinceMouseDown())
        {
            if (! sound->selected.load())
                soundsOf (*manager).setSelectSound (sound.get(), e.mods.isShiftDown());

            return;
        }

        dragZone = outside;
    }

    manager->getActionManager().commitAction();
}

void QBSoundMappedComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (sound == nullptr || e.mods.isRightButtonDown())
        return;

    // Opened before the selection check and committed after it, so begin and commit stay paired
    // even when no sound is selected.
    auto& history = manager->getActionManager();
    history.beginAction();

    auto& sounds = soundsOf (*manager);

    if (sounds.getSelectedSound() != nullptr)
    {
        manager->getLayer (sounds.getLayerIndex()).getSamplerEngine().setPreviewSelectedSound (false);
        sounds.setMappedNoteRangeForSelectedSound (minKey, juce::jmax (minKey, maxKey));
    }

    history.commitAction();
}

//==============================================================================
void QBSoundMappedComponent::paint (juce::Graphics& g)
{
    if (sound == nullptr)
        return;

    const auto width = (float) getWidth(), height = (float) getHeight();
    // The box is drawn 0.5 % short, 199 of 200 pixels, and the dot and the arrow are placed from
    // that lower edge.
    const auto shownHeight = juce::jmax (height - height * 0.5f / 100.0f, 0.0f);
    const auto base = getBaseColour();
    const juce::Rectangle<float> body { 0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (shownHeight - 1.0f, 0.0f) };

    g.setColour (base.withAlpha (fillAlpha).brighter (juce::jlimit (0.0f, 1.0f, litLevel)));
    g.fillRect (body);

    if (sound->selected.load())
    {
        g.setColour (base.brighter (selectedOutlineBrightness));
        g.drawRect (body, 1.0f);
    }

    auto* editor = dynamic_cast<QBSoundsMappingsEditor*> (getParentComponent());
    // Stays empty when there is no editor or no column for the root key. The dot and arrow take
    // their size from its width, so both then shrink to 0.
    auto rootColumn = juce::Rectangle<float>();

    if (editor != nullptr)
        for (const auto& column : editor->keyColumns)
            if (column.key == sound->getRootNote())
                rootColumn = column.getBounds() - getPosition().toFloat();

    const auto columnWidth = rootColumn.getWidth();
    const auto dot = juce::jmax (juce::jmin (4.0f, columnWidth), 0.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (rootColumn.getX() + columnWidth / 2.0f - dot / 2.0f, shownHeight - 5.0f - dot, dot, dot);

    // The high key is one past the last key covered, so a root of 60 with a high key of 61 means
    // the range ends on the root and gets no arrow.
    if (sound->getKeyRangeHigh() != sound->getRootNote() + 1)
    {
        const auto arrow = juce::jmax (2.5f * juce::jmin (4.0f, columnWidth), 0.0f);

        if (auto* icon = QBImages::getDrawable ("pointer_leftright"))
            icon->drawWithin (g, { width - 6.3271f - arrow, shownHeight - 3.5f - arrow, arrow, arrow },
                              juce::RectanglePlacement::centred, 1.0f);
    }

    // paintName() uses the parent without a null check, hence the condition. It can leave g
    // rotated, so it has to be the last painting step.
    if (editor != nullptr)
        paintName (g, width, height);
}

void QBSoundMappedComponent::paintName (juce::Graphics& g, float width, float height) const
{
    const auto name = getSampleName();

    if (name.isEmpty())
        return;

    const auto* editor = getParentComponent();
    // Sized from the editor and not from the box, so names look alike on large and small boxes: an
    // editor 300 pixels high gives about 10.
    g.setFont (QBFonts::getSemiBoldFont ((float) editor->getHeight() * 3.34f / 100.0f, textKerning));
    g.setColour (juce::Colours::white);

    if (height > width)
    {
        // Reads upwards along the left edge.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 0.0f, height));
        // After the turn about the bottom left corner, x runs upwards and y beyond the height runs
        // to the right. At height 200 the text starts 11 pixels up, has 181 to run in, and its
        // area ends at 16 + 200, which lands 16 pixels from the left edge.
        g.drawFittedText (name, (int) (height * 5.7f / 100.0f), juce::jmax ((int) (height * 8.39f / 100.0f), 14),
                          juce::jmax ((int) (height * 90.5f / 100.0f), 0), (int) height, juce::Justification::bottomLeft, 1, 1.0f);
        return;
    }

    // Raised by 5 % of the height, 2 pixels for a box 40 high. A name that is too long ends in an
    // ellipsis.
    g.drawText (name, juce::Rectangle<float> (0.0f, (float) (int) (height * -5.0f / 100.0f), width, height),
                juce::Justification::centred, true);
}
