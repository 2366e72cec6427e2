/*
 * Draws the selected sound's waveform with its start, end and loop markers, fades and playback
 * cursors, and turns mouse drags on those markers into edits of the layer's sound list. Painting
 * is also the layout step: it works out the geometry from the view size and the zoom and stores
 * the marker and loop rectangles, which the mouse handlers then test against, so a press refers to
 * what was last painted. A press on a marker begins an action and notes where the markers stood,
 * drags send new fractions to the list, and the release commits. Nothing edited is kept here; the
 * next paint reads it back from the sound. A timer polls the positions that voices publish in
 * atomics and repaints the waveform band when one has moved.
 */
#include "editor/sounds/QBThumbnailComponent.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>
#include <utility>

namespace
{
const juce::Colour viewColour { 0xff1c1c23 };
const juce::Colour inkColour { 0xffcdd1e3 };
const juce::Colour barOutlineColour { 0xff25252f };
const juce::Colour partnerCursorColour { 0xff484ff3 };

constexpr float messageFontPercent = 4.0f, messageKerning = 0.1f;
constexpr float loadingOffsetPercent = -6.5f;
constexpr float fadeAlpha = 0.25f, loopOnAlpha = 0.15f, loopOffAlpha = 0.05f;

// Every length below is a percentage of the view's width (w) or height (h).
constexpr double sideMarginPercent = 3.52, topMarginPercent = 18.0;
// The marker band is the strip above the waveform that partial repaints must include, because the
// start and end handles begin at 10.34 percent of the height, higher than the waveform's 15.11.
constexpr double waveformTopPercent = 15.11, waveformHeightPercent = 75.0, markerBandPercent = 6.0;
constexpr double handlePercent = 10.0, handleTopPercent = 10.34, lineInsetPercent = 1.2;
constexpr double loopHandleTopPercent = 7.1, loopHandleBottomPercent = 37.1;
constexpr double lineTopPercent = 13.8, lineBottomPercent = 88.0;
constexpr double flagHeightPercent = 6.0, flagTipPercent = 2.7;
constexpr double loadingBarWidthPercent = 25.5;
constexpr float zoomSpanPerUnit = 1000.0f;       // the zoom extends the waveform by ten view widths per unit

// Multiplies before dividing and stays in double; callers choose when to truncate. A width of 500
// with a side margin of 3.52 gives 17.6, which computeGeometry cuts to 17.
double percentOf (int size, double percentage) noexcept     { return (double) size * percentage / 100.0; }

juce::Rectangle<int> roundedArea (juce::Rectangle<float> area)
{
    return { juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
             juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
}

bool hits (juce::Rectangle<int> area, int x, int y) noexcept
{
    // The right and bottom edges are outside, so areas that touch never both claim a pixel, and an
    // area without width or height is never hit.
    return x >= area.getX() && y >= area.getY() && x < area.getRight() && y < area.getBottom();
}

void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path triangle;
    triangle.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (triangle);
}

/** A ramp rising from the bottom at `from` to the top at `from + width` (width < 0: leftwards). */
void fillRampUp (juce::Graphics& g, float x, float width, float top, float bottom)
{
    // The filled half lies above the diagonal, so it shades what a fade-in takes away and leaves
    // the part that still sounds clear.
    fillTriangle (g, x, bottom, x, top, x + width, top);
}

void fillRampDown (juce::Graphics& g, float x, float width, float top, float bottom)
{
    // Also fills above the diagonal, which here falls from the top at x to the bottom at x +
    // width.
    fillTriangle (g, x + width, bottom, x + width, top, x, top);
}

juce::uint8 alphaOf (float level) noexcept
{
    // Levels above 1 must be clamped first, or the cast to eight bits would wrap round and a loud
    // voice would get a faint cursor. A level of 0.2 gives 51.
    return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, level) * 255.0f);
}
} // namespace

// Collects the voices of every layer, not just the edited one, so that a change of layer only
// changes which list is read.
QBThumbnailComponent::QBThumbnailComponent (QBManager* owner) : manager (owner)
{
    // Voices live as long as their engine: take them once, so that no paint needs the voice lock.
    for (int layer = 0; layer < QBManager::numLayers; ++layer)
    {
        auto& engine = manager->getLayer (layer).getSamplerEngine();

        for (int i = 0; i < engine.getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (engine.getVoice (i)))
                voices[(size_t) layer].push_back (voice);
    }

    const auto numVoices = (size_t) manager->getLayer (currentLayer()).getSamplerEngine().getNumVoices();
    // The arrays start at zero and are indexed by a voice's place in its layer's list. They are
    // sized once, for the layer edited at construction, so cursorPositionsChanged checks each
    // index against that size.
    lastCursorPositions.assign (numVoices, 0.0f);
    lastPartnerPositions.assign (numVoices, 0.0f);

    // An opaque component must cover all of its area itself, which is why paint fills the view
    // before any of its early returns.
    setOpaque (true);
    startTimer (timerIntervalMs);
}

QBThumbnailComponent::~QBThumbnailComponent()
{
    stopTimer();
}

int QBThumbnailComponent::currentLayer() const
{
    // The result indexes the voices array as well as the manager's layers, so a number out of
    // range is brought to the nearest layer: -1 gives 0.
    return juce::jlimit (0, QBManager::numLayers - 1, manager->getSoundEditorLayer());
}

QBSoundsManager& QBThumbnailComponent::currentList() const
{
    return manager->getLayer (currentLayer()).getSamplerEngine().getSounds();
}

QBSamplerSound* QBThumbnailComponent::currentSound() const
{
    return currentList().getSelectedSound();
}

juce::Rectangle<int> QBThumbnailComponent::getMarkerBand() const
{
    const auto lift = (int) percentOf (getHeight(), markerBandPercent);
    // Moving the top leaves the bottom where it is, so the band grows upwards. At a height of 400
    // the waveform spans 60 to 360 and the lift is 24, giving 36 to 360, which takes in handles
    // that start at 41.
    return waveformArea.withTop (waveformArea.getY() - lift);
}

//==============================================================================
QBThumbnailComponent::Geometry QBThumbnailComponent::computeGeometry (const QBSamplerSound& sound) const
{
    const auto w = getWidth(), h = getHeight();
    Geometry geometry;
    geometry.margin = (int) percentOf (w, sideMarginPercent);
    geometry.top = (int) percentOf (h, topMarginPercent);
    geometry.innerWidth = juce::jmax (0, w - 2 * geometry.margin);
    geometry.innerHeight = juce::jmax (0, h - 2 * geometry.top);

    // In single precision, step by step, so that a zoom of 0.9 extends by exactly 4500 pixels
    // on a view 500 wide.
    auto left = (float) w * sound.zoomLeft.load();
    left = left * zoomSpanPerUnit / 100.0f;
    auto right = (float) w * (1.0f - sound.zoomRight.load());
    right = right * zoomSpanPerUnit / 100.0f;

    geometry.waveformX = geometry.margin - (int) left;
    geometry.waveformWidth = juce::jmax (0, geometry.innerWidth + (int) left + (int) right);
    return geometry;
}

// The order matters. waveformArea is set first because placeLoop, the repaint band and the mouse
// code use it; placeMarkers must run before the second clip, which is built from its lines, and
// placeLoop before paintLoop. An early return leaves the rectangles of the previous paint in place
// for hit tests.
void QBThumbnailComponent::paint (juce::Graphics& g)
{
    g.fillAll (viewColour);

    if (! isShowing())
        return;

    auto& list = currentList();

    if (list.getNumSelectedSounds() > 1)
    {
        paintMessage (g, "MULTIPLE SOUNDS ARE SELECTED", 0);
        return;
    }

    auto* sound = list.getSelectedSound();

    if (sound == nullptr)
        return;

    // The geometry is computed once here and passed on, so all parts of one paint share the same
    // zoom even if the sound's atomics change meanwhile.
    const juce::ScopedTryLock soundLock (sound->lock);
    const auto geometry = computeGeometry (*sound);
    const auto h = getHeight();
    waveformArea = { geometry.waveformX, (int) percentOf (h, waveformTopPercent), geometry.waveformWidth,
                     juce::jmax (0, (int) percentOf (h, waveformHeightPercent)) };

    // Keeps a zoomed waveform, and everything drawn after it, out of the side margins.
    g.reduceClipRegion (geometry.margin, 0, geometry.innerWidth, h);

    if (! paintWaveform (g, *sound, geometry))
        return;

    placeMarkers (*sound, geometry);

    // The second clip runs from the left edge of the start line to the right edge of the end line,
    // so cursors, fades and the loop stay between the markers. The waveform is already drawn by
    // then and still shows outside them. If the end lies left of the start, the width becomes 0
    // and nothing more appears.
    const auto clipLeft = juce::jmin (endLineX + endLineWidth, startLineX);
    const auto clipWidth = juce::jmax (0.0f, endLineX + endLineWidth - startLineX);
    g.reduceClipRegion (roundedArea ({ clipLeft, 0.0f, clipWidth, (float) h }));

    paintCursors (g, *sound, geometry);
    paintFades (g, *sound, geometry);
    placeLoop (*sound, geometry);
    paintLoop (g, *sound, geometry);
    paintMarkers (g);
}

void QBThumbnailComponent::paintMessage (juce::Graphics& g, const juce::String& text, int yOffset)
{
    g.setColour (inkColour);
    g.setFont (QBFonts::getSemiBoldFont ((float) percentOf (getHeight(), messageFontPercent), messageKerning));
    g.drawText (text, juce::Rectangle<int> (0, yOffset, getWidth(), getHeight()), juce::Justification::centred, false);
}

// Returns false only while the thumbnail is loading, which makes paint stop after the progress bar
// and draw no markers.
bool QBThumbnailComponent::paintWaveform (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry)
{
    auto* thumbnail = sound.getThumbnail();

    // Without a waveform the markers, the loop and the cursors still show.
    if (thumbnail == nullptr || thumbnail->getNumChannels() == 0)
        return true;

    const juce::Rectangle<int> drawArea (geometry.waveformX, geometry.top, geometry.waveformWidth, geometry.innerHeight);

    if (! thumbnail->isFullyLoaded())
    {
        paintMessage (g, "LOADING...", (int) percentOf (getHeight(), loadingOffsetPercent));

        // The filled part is capped at the bar's width. On a view 500 wide the bar is 127 pixels,
        // and 40 percent loaded fills 50 of them.
        const auto progress = thumbnail->getProportionComplete() * 100.0;
        const auto barWidth = (int) percentOf (getWidth(), loadingBarWidthPercent);
        const auto barHeight = (int) ((double) getHeight() / 100.0);
        const auto x = geometry.waveformX + (geometry.waveformWidth - barWidth) / 2;
        const auto y = geometry.top + (geometry.innerHeight - barHeight) / 2;
        g.setColour (barOutlineColour);
        g.drawRect (x, y, barWidth, barHeight, 1);
        g.setColour (inkColour);
        g.fillRect (x, y, juce::jmin (barWidth, (int) (progress * barWidth / 100.0)), barHeight);
        return false;
    }

    juce::Graphics::ScopedSaveState state (g);

    // A half turn about the centre of the waveform makes time run right to left. It also turns the
    // drawing upside down. The saved state ends with this method, so markers and cursors are not
    // turned.
    if (sound.reverse.load())
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi,
                                                         (float) geometry.waveformX + (float) geometry.waveformWidth / 2.0f,
                                                         (float) geometry.top + (float) geometry.innerHeight / 2.0f));

    // Cleared only once a finished waveform is drawn. Until then a pending repaint stays set, and
    // the timer keeps repainting so the progress bar can move.
    repaintPending = false;
    g.setColour (inkColour);
    // The volume acts as vertical zoom: 100 draws the waveform at its natural height, 50 at half
    // of it.
    thumbnail->drawChannels (g, drawArea, 0.0, thumbnail->getTotalLength(), (float) sound.volume.load() * 0.01f);
    return true;
}

// Centres a square handle on each position and puts a narrower line inside it. With a view of 500
// by 200, a waveform at 17 that is 466 wide and a start of 0, the handle is 20 wide from x 7, the
// inset is 6, and the line starts at 12 and is 8 wide.
void QBThumbnailComponent::placeMarkers (const QBSamplerSound& sound, const Geometry& geometry)
{
    const auto w = getWidth(), h = getHeight();
    const auto side = (float) juce::jmax (0.0, percentOf (h, handlePercent));
    const auto top = (float) percentOf (h, handleTopPercent);
    const auto x0 = (float) geometry.waveformX, width = (float) geometry.waveformWidth;

    startMarkerArea = { x0 + sound.getStartPosition() * width - side / 2.0f, top, side, side };
    endMarkerArea = { x0 + (float) (int) (sound.getEndPosition() * width) - side / 2.0f, top, side, side };

    const auto inset = (float) percentOf (w, lineInsetPercent);
    startLineX = startMarkerArea.getX() + inset - 1.0f;
    // The handle scales with the height but the inset with the width, so on a wide, low view the
    // difference can fall below zero. It is held at 0, and paintMarkers adds one pixel so that a
    // line remains.
    startLineWidth = juce::jmax (0.0f, side - 2.0f * inset);
    endLineX = endMarkerArea.getX() + inset + 1.0f;
    endLineWidth = juce::jmax (0.0f, side - 2.0f * inset);
}

void QBThumbnailComponent::placeLoop (const QBSamplerSound& sound, const Geometry& geometry)
{
    const auto h = getHeight();
    const auto handle = (int) percentOf (h, handlePercent);
    const auto above = (int) percentOf (h, loopHandleTopPercent), below = (int) percentOf (h, loopHandleBottomPercent);
    const auto height = juce::jmax (0, juce::jmax (0, h - above) - below);

    // Both loop handles share height and top and differ only in their fraction. A fraction of 0.25
    // on a width of 466 gives 116, less half a handle, plus the waveform's left edge.
    const auto place = [&] (float fraction)
    {
        return juce::Rectangle<int> ((int) ((float) geometry.waveformWidth * fraction) - handle / 2 + geometry.waveformX,
                                     waveformArea.getY() + above, juce::jmax (0, handle), height);
    };

    loopStartArea = place (sound.getLoopStartFraction());
    loopEndArea = place (sound.getLoopEndFraction());

    // The region covers only the gap between the inner edges of the two handles, so it takes no
    // presses from them. When the handles touch or overlap its width is 0 and the loop can be
    // moved only by its ends.
    const auto regionStart = loopStartArea.getRight();
    loopRegionArea = { juce::jmin (loopEndArea.getX(), regionStart), waveformArea.getY(),
                       juce::jmax (0, loopEndArea.getX() - regionStart), waveformArea.getHeight() };
}

// Calls visit with the voice's index and its published values for each voice of the edited layer
// that plays this sound. The loads are relaxed and separate, so position, partner and level may
// come from slightly different moments; that suits drawing, but nothing should rely on them
// matching.
template <typename Visit>
void QBThumbnailComponent::forVoicesPlaying (const QBSamplerSound& sound, Visit&& visit) const
{
    const auto& layerVoices = voices[(size_t) currentLayer()];

    for (size_t i = 0; i < layerVoices.size(); ++i)
    {
        auto& published = layerVoices[i]->cursor;

        // Compared only: the voice may let the sound go at any moment.
        if (published.sound.load (std::memory_order_relaxed) == &sound)
            visit (i, published.position.load (std::memory_order_relaxed), published.partner.load (std::memory_order_relaxed),
                   published.level.load (std::memory_order_relaxed));
    }
}

void QBThumbnailComponent::paintCursors (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry)
{
    const auto loopStart = sound.getLoopStartFraction(), loopEnd = sound.getLoopEndFraction();
    // The second cursor shows the other side of a loop crossfade, so it needs both the loop and a
    // crossfade, and below it is drawn only while it lies within the loop, bounds included.
    const auto showPartner = sound.loopCrossfade.load() != 0.0f && sound.loop.load();
    const auto x0 = geometry.waveformX, width = geometry.waveformWidth;
    const auto xOf = [&] (float fraction) { return x0 + (int) ((double) fraction * 100.0 * width / 100.0); };

    forVoicesPlaying (sound, [&] (size_t, float position, float partner, float level)
    {
        g.setColour (juce::Colours::white.withAlpha (alphaOf (level)));
        g.fillRect (xOf (position), geometry.top, 1, geometry.innerHeight);

        if (showPartner && partner >= loopStart && partner <= loopEnd)
        {
            g.setColour (partnerCursorColour.withAlpha (alphaOf (level)));
            g.fillRect (xOf (partner), geometry.top, 1, geometry.innerHeight);
        }
    });
}

void QBThumbnailComponent::paintFades (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry)
{
    const auto top = (float) geometry.top, bottom = (float) (geometry.top + geometry.innerHeight);
    // The fades are measured between the inner edges of the two lines: span is the right edge of
    // the start line and endLineX the left edge of the end line. With edges at 20 and 480, a
    // fade-in of 0.5 ends at 20 + 460 * 0.5 = 250.
    const auto span = startLineX + startLineWidth;
    g.setColour (inkColour.withAlpha (fadeAlpha));

    // Fade in: from the bottom of the start line up to fade-in x the span between the markers.
    const auto fadeInEnd = (int) (span + (endLineX - span) * sound.fadeIn.load());
    // The ramp starts at the middle of the line, where the sample position lies, rather than at
    // its edge. A line at 12 that is 8 wide gives 12 + 1 + 4 = 17.
    const auto startCentre = juce::roundToInt (startLineX) + 1 + juce::roundToInt (startLineWidth) / 2;
    fillRampUp (g, (float) juce::jmin (fadeInEnd, startCentre), (float) juce::jmax (0, fadeInEnd - startCentre), top, bottom);

    // Fade out: the mirror image at the end line.
    const auto fadeOutStart = (int) (endLineX + (span - endLineX) * sound.fadeOut.load());
    const auto endCentre = juce::roundToInt (endLineX) - 1 + juce::roundToInt (endLineWidth) / 2;
    fillRampDown (g, (float) juce::jmin (endCentre, fadeOutStart), (float) juce::jmax (0, endCentre - fadeOutStart), top, bottom);
}

void QBThumbnailComponent::paintLoop (juce::Graphics& g, const QBSamplerSound& sound, const Geometry& geometry)
{
    const auto startCentre = loopStartArea.getX() + loopStartArea.getWidth() / 2;
    const auto endCentre = loopEndArea.getX() + loopEndArea.getWidth() / 2;
    // If the loop end lies before its start, the span is 0 and neither the fill nor a ramp has any
    // width.
    const auto left = juce::jmin (startCentre, endCentre), span = juce::jmax (0, endCentre - startCentre);
    const auto top = (float) geometry.top, bottom = (float) (geometry.top + geometry.innerHeight);

    g.setColour (inkColour.withAlpha (sound.loop.load() ? loopOnAlpha : loopOffAlpha));
    // One pixel is left free at each side of the loop, and a loop too short for that is not
    // filled.
    g.fillRect (left + 1, geometry.top, juce::jmax (0, span - 2), geometry.innerHeight);

    const auto crossfade = sound.loopCrossfade.load();

    if (crossfade <= 0.0f)
        return;

    const auto right = left + span;
    // The crossfade is a share of the loop's length, used at both ends. For a loop from 100 to 300
    // and a crossfade of 0.25, the rising ramp covers 100 to 150 and the falling one 250 to 300.
    const auto rise = juce::roundToInt ((float) left + (float) (right - left) * crossfade);
    fillRampUp (g, (float) juce::jmin (rise, left), (float) juce::jmax (0, rise - left), top, bottom);
    const auto fall = juce::roundToInt ((float) right - (float) (right - left) * crossfade);
    fillRampDown (g, (float) juce::jmin (right, fall), (float) juce::jmax (0, right - fall), top, bottom);
}

void QBThumbnailComponent::paintMarkers (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto lineTop = h * (float) lineTopPercent / 100.0f;
    const auto lineHeight = h * (float) lineBottomPercent / 100.0f - lineTop;
    const auto flagHeight = h * (float) flagHeightPercent / 100.0f, flagTip = h * (float) flagTipPercent / 100.0f;
    g.setColour (inkColour);

    // The start flag points right, the end flag left, both from the top of their line.
    g.fillRect (startLineX, lineTop, startLineWidth + 1.0f, lineHeight);
    const auto startY = startMarkerArea.getY();
    fillTriangle (g, startLineX, startY + flagHeight, startLineX, startY,
                  startMarkerArea.getX() + h * (float) handlePercent / 100.0f, startY + flagTip);

    g.fillRect (endLineX - 3.0f, lineTop, endLineWidth + 1.0f, lineHeight);
    const auto endY = endMarkerArea.getY();
    fillTriangle (g, endLineX - 2.0f, endY + flagHeight, endLineX - 2.0f, endY, endMarkerArea.getX(), endY + flagTip);
}

//==============================================================================
QBThumbnailComponent::DragMode QBThumbnailComponent::getDragModeAt (int x, int y) const
{
    if (hits (roundedArea (startMarkerArea), x, y))    return DragMode::sampleStart;
    if (hits (roundedArea (endMarkerArea), x, y))      return DragMode::sampleEnd;
    if (hits (loopStartArea, x, y))                    return DragMode::loopStart;
    if (hits (loopEndArea, x, y))                      return DragMode::loopEnd;
    if (hits (loopRegionArea, x, y))                   return DragMode::loopRegion;
    return DragMode::none;
}

float QBThumbnailComponent::xToFraction (float x) const
{
    // Before the first layout, or in a view too narrow, there is no width to divide by. Otherwise
    // x 250 on a waveform at 17 that is 466 wide gives 233 / 466 = 0.5, and points beyond either
    // end give 0 or 1.
    if (waveformArea.getWidth() <= 0)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, (x - (float) waveformArea.getX()) / (float) waveformArea.getWidth());
}

void QBThumbnailComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto mode = getDragModeAt (e.x, e.y);

    if (mode == DragMode::loopRegion)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (mode != DragMode::none)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void QBThumbnailComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* sound = currentSound();

    if (sound == nullptr)
        return;

    dragMode = getDragModeAt (e.x, e.y);

    // Opened only when a marker was hit; mouseUp commits under the same condition, so the two
    // calls stay paired.
    if (dragMode != DragMode::none)
        manager->getActionManager().beginAction();

    // Notes where each marker stands at the press, in pixels. Drags add the mouse's distance to
    // these, so a handle grabbed off its centre does not jump to the pointer.
    const auto x0 = (float) waveformArea.getX(), width = (float) waveformArea.getWidth();
    startDownX = width * sound->getStartPosition() + x0;
    endDownX = width * sound->getEndPosition() + x0;
    loopStartDownX = width * sound->getLoopStartFraction() + x0;
    loopEndDownX = width * sound->getLoopEndFraction() + x0;
}

void QBThumbnailComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A drag over a waveform without width would ask for positions it cannot place.
    if (dragMode == DragMode::none || waveformArea.getWidth() <= 0)
        return;

    const auto dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    auto& list = currentList();

    switch (dragMode)
    {
        case DragMode::sampleStart:  list.setStartSoundPosition (xToFraction (startDownX + dx)); break;
        case DragMode::sampleEnd:    list.setEndSoundPosition (xToFraction (endDownX + dx)); break;
        case DragMode::loopStart:    list.setStartLoopPositionRel (xToFraction (loopStartDownX + dx)); break;
        case DragMode::loopEnd:      list.setEndLoopPositionRel (xToFraction (loopEndDownX + dx)); break;
        // Both ends move by the same distance from their positions at the press, and each is
        // limited to the waveform separately: a loop from 0.6 to 0.9 dragged right by 0.2 asks for
        // 0.8 and 1.0. Dragging back asks for the first positions again.
        case DragMode::loopRegion:
            list.setStartLoopPositionRel (xToFraction (loopStartDownX + dx));
            list.setEndLoopPositionRel (xToFraction (loopEndDownX + dx));
            break;
        case DragMode::none:
            break;
    }

    // While cursors are shown the next timer tick repaints the band in either of its branches, so
    // an extra request is needed only when they are not.
    if (! cursorsShown)
        repaintMarkerBand();
}

void QBThumbnailComponent::mouseUp (const juce::MouseEvent&)
{
    // Takes the mode and resets it in one step, so later drag events do nothing until a new press
    // hits a marker.
    const auto mode = std::exchange (dragMode, DragMode::none);

    if (mode == DragMode::none)
        return;

    manager->getActionManager().commitAction();

    if (mode == DragMode::loopStart || mode == DragMode::loopEnd || mode == DragMode::loopRegion)
        endLoopEdit();
}

void QBThumbnailComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* sound = currentSound();

    if (sound == nullptr)
        return;

    auto& list = currentList();

    // A double-click resets what it hits: any part of the loop goes back to the sample's start and
    // end, the start marker to 0 and the end marker to 1.
    switch (getDragModeAt (e.x, e.y))
    {
        case DragMode::loopStart:
        case DragMode::loopEnd:
        case DragMode::loopRegion:
            list.setStartLoopPositionRel (sound->getStartPosition());
            list.setEndLoopPositionRel (sound->getEndPosition());
            endLoopEdit();
            break;
        case DragMode::sampleStart:  list.setStartSoundPosition (0.0f); break;
        case DragMode::sampleEnd:    list.setEndSoundPosition (1.0f); break;
        case DragMode::none:         break;
    }

    repaintMarkerBand();
}

void QBThumbnailComponent::endLoopEdit()
{
    // Returns once the audio thread has let go of the engine's lock, so the loop it plays next
    // is the edited one.
    manager->getLayer (currentLayer()).getSamplerEngine().waitForLock();
}

void QBThumbnailComponent::repaintMarkerBand()
{
    // A zoomed waveform reaches far beyond the view, so the band is cut to the visible bounds
    // first.
    const auto band = getMarkerBand().getIntersection (getLocalBounds());

    if (! band.isEmpty())
        repaint (band);
}

//==============================================================================
void QBThumbnailComponent::timerCallback()
{
    if (! cursorPositionsChanged())
    {
        if (cursorsShown)
        {
            repaintMarkerBand();
            cursorsShown = false;
            return;
        }

        if (! repaintPending)
            return;
    }

    repaintMarkerBand();
    cursorsShown = true;
}

bool QBThumbnailComponent::cursorPositionsChanged()
{
    auto& list = currentList();
    auto* sound = list.getSelectedSound();

    if (list.getNumSelectedSounds() == 0 || sound == nullptr || voices[(size_t) currentLayer()].empty())
        return false;

    auto changed = false;

    // Stores only the first voice found to have moved and skips the rest. Their differences stay
    // on record and are reported at later ticks, so no movement is lost while they play.
    forVoicesPlaying (*sound, [&] (size_t i, float position, float partner, float)
    {
        if (changed || i >= lastCursorPositions.size())
            return;

        if (position != lastCursorPositions[i] || partner != lastPartnerPositions[i])
        {
            lastCursorPositions[i] = position;
            lastPartnerPositions[i] = partner;
            changed = true;
        }
    });

    return changed;
}
