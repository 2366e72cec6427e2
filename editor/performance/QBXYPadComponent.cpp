/*
 * Draws a pad whose outline depends on how many layers are enabled and lets the mouse move a point
 * within it. The engine holds the position as an angle and a distance from the centre;
 * setPositionFromMouse converts a constrained mouse position into that pair, and getPointPosition
 * converts it back for drawing. Position, layer and pack callbacks repaint the whole pad. While
 * pad and movement are both active, a timer follows the point instead and repaints only around it.
 */
#include "editor/performance/QBXYPadComponent.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float sqrt2 = juce::MathConstants<float>::sqrt2;

    const juce::Colour backgroundColour { 0xff373645 };
    const juce::Colour regionColour { 0xff25252f };
    const juce::Colour pointColour { 0xffccd0d5 };
    constexpr juce::uint8 labelAlphaOff = 168, pointAlphaOff = 128;
    constexpr float guideOpacityOn = 0.15f, guideOpacityOff = 0.07f;
    constexpr float textKerning = 0.1f;

    constexpr float squareShare = 0.6f;         // the square's side, of the width
    constexpr float dropShare = 0.1f;           // the square sits this much of the height below the middle
    constexpr float regionScale = 1.05f;        // the drawn region around the places
    constexpr float guideScale = 0.6f;          // the inner outline, of the drawn region
    constexpr float cornerShare = 0.05f;        // of the side
    constexpr float labelDistanceShare = 0.95f; // of the half diagonal
    constexpr float labelShare = 0.05f;         // the number's box, of the component height
    constexpr float pointShare = 0.075f;        // the point's diameter, of the side
}

QBXYPadComponent::QBXYPadComponent (QBManager& owner)
    : manager (owner), engine (owner.getXYPad())
{
    // The listener callbacks are called by hand to take on the engine's present state before
    // registering; they ignore their arguments and read the engine.
    activeChanged (engine.isActive());
    movementActiveChanged (engine.isMovementActive());
    positionChanged (engine.getAngle(), engine.getDistance());

    engine.addListener (this);
    manager.getLibraryManager().addListener (this);
}

QBXYPadComponent::~QBXYPadComponent()
{
    engine.removeListener (this);
    manager.getLibraryManager().removeListener (this);
    stopTimer();
}

//==============================================================================
void QBXYPadComponent::positionChanged (float, float)   { repaintAll(); }
void QBXYPadComponent::layersEnabledChanged()            { repaintAll(); }
void QBXYPadComponent::selectedPackChanged()             { repaintAll(); }
void QBXYPadComponent::cachedPackChanged()               { repaintAll(); }

void QBXYPadComponent::activeChanged (bool)
{
    // updateTimer does not repaint when it starts the timer, so the full repaint for the new
    // active look is requested here.
    updateTimer();
    repaintAll();
}

void QBXYPadComponent::repaintAll()
{
    // Records the point about to be drawn, so the next tick compares against it and clears the
    // right spot.
    shownPoint = getPointPosition();
    repaint();
}

void QBXYPadComponent::movementActiveChanged (bool)
{
    updateTimer();
}

void QBXYPadComponent::updateTimer()
{
    if (engine.isActive() && engine.isMovementActive())
    {
        startTimer (repaintIntervalMs);
        return;
    }

    if (isTimerRunning())
        stopTimer();

    // With no timer running no tick will follow, so this draws the point where it came to rest.
    repaintAll();
}

void QBXYPadComponent::timerCallback()
{
    // The movement notifies nobody: only the point's old and new places need drawing again.
    if (const auto point = getPointPosition(); point != shownPoint)
    {
        repaint (getPointArea (shownPoint).getUnion (getPointArea (point)));
        shownPoint = point;
    }
}

//==============================================================================
float QBXYPadComponent::firstPlaceAngle (int numEnabled) noexcept
{
    // Angles grow clockwise on screen because y points down. Three layers start at 150 degrees,
    // lower left, which puts the third at the top; one or two start at the left; four or more
    // start at 135 degrees, lower left.
    if (numEnabled == 3)
        return 5.0f * pi / 6.0f;

    return numEnabled <= 2 ? pi : 3.0f * pi / 4.0f;
}

juce::Point<float> QBXYPadComponent::placeAt (int place, int numEnabled, float distance) const
{
    // Successive places go anticlockwise: four layers stand at 135, 45, -45 and -135 degrees,
    // which is lower left, lower right, upper right, upper left. jmax keeps the division valid
    // with no layer enabled.
    const auto angle = firstPlaceAngle (numEnabled) - (float) place * twoPi / (float) juce::jmax (1, numEnabled);
    return getCentre() + juce::Point<float> (std::cos (angle), std::sin (angle)) * distance;
}

juce::Path QBXYPadComponent::getShapePath() const
{
    juce::Path path;
    const auto numEnabled = engine.getNumEnabledLayers();

    // Two places or fewer span no area, so a thin bar is used: from 46 % to 54 % of the square's
    // height, centred on its middle.
    if (numEnabled <= 2)
    {
        const auto side = square.getWidth();
        path.addRectangle (square.getX(), square.getY() + 0.46f * side, side, 0.08f * side);
        return path;
    }

    path.startNewSubPath (placeAt (0, numEnabled, radius));

    for (int place = 1; place < numEnabled; ++place)
        path.lineTo (placeAt (place, numEnabled, radius));

    path.closeSubPath();
    return path;
}

juce::Point<float> QBXYPadComponent::constrainToShape (juce::Point<float> p) const
{
    if (engine.getNumEnabledLayers() <= 2)
        return { juce::jlimit (square.getX(), square.getRight(), p.x), getCentre().y };

    const auto shape = getShapePath();
    const auto bounds = shape.getBounds();
    const auto strictlyInside = p.x > bounds.getX() && p.x < bounds.getRight() && p.y > bounds.getY() && p.y < bounds.getBottom();

    // Points on or beyond the bounding box's edge skip the inside test and go to the nearest point
    // of the outline.
    if (strictlyInside && shape.contains (p))
        return p;

    juce::Point<float> nearest;
    shape.getNearestPoint (p, nearest);
    return nearest;
}

juce::Point<float> QBXYPadComponent::getPointPosition() const
{
    const auto angle = engine.getAngle();
    const auto reach = radius * engine.getDistance();
    return getCentre() + juce::Point<float> (std::cos (angle) * reach, std::sin (angle) * reach);
}

juce::Rectangle<int> QBXYPadComponent::getPointArea (juce::Point<float> centre) const
{
    const auto size = pointShare * square.getWidth();
    // Two extra pixels on each side and rounding outwards take in the ring's stroke, which reaches
    // past its ellipse; a tighter area could leave traces behind a moving point.
    return juce::Rectangle<float> (size, size).withCentre (centre).expanded (2.0f).getSmallestIntegerContainer();
}

//==============================================================================
void QBXYPadComponent::setPositionFromMouse (juce::Point<float> mouse)
{
    const auto p = constrainToShape (mouse);
    const auto offset = p - getCentre();
    // Distance is relative to the half diagonal. In a square of side 100 the radius is about 70.7,
    // so the offset (-50, 50) gives 3 pi / 4 and 1, while on the bar the distance ends at about
    // 0.707.
    engine.setPosition (std::atan2 (offset.y, offset.x), std::hypot (offset.x, offset.y) / radius);
}

void QBXYPadComponent::mouseDown (const juce::MouseEvent& e)
{
    manager.getActionManager().beginAction();

    // The movement pauses while the point is held.
    if (engine.isPadReleased())
        engine.setPadReleased (false);

    setPositionFromMouse (e.position);
}

void QBXYPadComponent::mouseDrag (const juce::MouseEvent& e)
{
    setPositionFromMouse (e.position);
}

void QBXYPadComponent::mouseUp (const juce::MouseEvent&)
{
    manager.getActionManager().commitAction();

    if (! engine.isPadReleased())
        engine.setPadReleased (true);
}

void QBXYPadComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    engine.setPosition (0.0f, 0.0f);
}

//==============================================================================
void QBXYPadComponent::resized()
{
    // At 500 by 400 the side is 300, the square's top left (100, 90) and the radius, half the
    // diagonal, about 212. The point's place depends on these, so repaintAll comes last.
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto side = squareShare * width;
    square = { (width - side) / 2.0f, dropShare * height + (height - side) / 2.0f, side, side };
    radius = side * sqrt2 / 2.0f;
    repaintAll();
}

void QBXYPadComponent::paint (juce::Graphics& g)
{
    const auto active = engine.isActive();
    const auto numEnabled = engine.getNumEnabledLayers();
    const auto centre = getCentre();

    g.fillAll (backgroundColour);

    // The enlarged shape also serves the guides and the shadow; rounding applies only to the fill.
    // The point is painted last so it lies on top.
    auto shape = getShapePath();
    shape.applyTransform (juce::AffineTransform::scale (regionScale, regionScale, centre.x, centre.y));
    g.setColour (regionColour);
    g.fillPath (shape.createPathWithRoundedCorners (cornerShare * square.getWidth()));

    paintLabels (g, numEnabled, active);
    paintGuides (g, shape, numEnabled, active);
    paintShadow (g, shape);
    paintPoint (g, active);
}

void QBXYPadComponent::paintLabels (juce::Graphics& g, int numEnabled, bool active) const
{
    const auto height = (float) getHeight();
    // On the bar the layers stand at the square's sides, half a side from the centre, hence the
    // division by the root of 2.
    const auto distance = labelDistanceShare * radius / (numEnabled <= 2 ? sqrt2 : 1.0f);
    const auto box = juce::roundToInt (labelShare * height);
    auto& library = manager.getLibraryManager();

    g.setFont (QBFonts::getSemiBoldFont (0.03f * height, textKerning));

    for (int layer = 0, place = 0; layer < QBXYPadEngine::numLayers; ++layer)
    {
        if (! engine.isLayerEnabled (layer))
            continue;

        // place advances only for enabled layers: with just layers 0 and 3 on, they take places 0
        // and 1 but keep the numbers 1 and 4.
        const auto where = placeAt (place++, numEnabled, distance);
        g.setColour (library.getPackColour ((juce::uint8) layer).withAlpha (active ? (juce::uint8) 255 : labelAlphaOff));
        g.drawText (juce::String (layer + 1), juce::Rectangle<int> (box, box).withCentre (where.toInt()),
                    juce::Justification::centred, false);
    }
}

void QBXYPadComponent::paintGuides (juce::Graphics& g, const juce::Path& shape, int numEnabled, bool active) const
{
    if (numEnabled <= 2)
        return;

    const auto centre = getCentre();
    const auto labelDistance = labelDistanceShare * radius;
    const auto glow = juce::Colours::white.withAlpha (active ? guideOpacityOn : guideOpacityOff);
    const auto gradientTo = [&] (float reach)
    {
        g.setGradientFill (juce::ColourGradient (glow, centre, juce::Colours::white.withAlpha (0.0f),
                                                 centre.translated (reach, 0.0f), true));
    };

    gradientTo (0.707f * labelDistance);

    auto inner = shape;
    // The shape is already enlarged by 1.05, so the inner outline is 0.63 of the places' outline.
    inner.applyTransform (juce::AffineTransform::scale (guideScale, guideScale, centre.x, centre.y));
    g.strokePath (inner, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (numEnabled >= 4)
    {
        // Dropping the fraction keeps the one-pixel lines sharp.
        g.fillRect (square.getX(), (float) (int) centre.y, square.getWidth(), 1.0f);
        g.fillRect ((float) (int) centre.x, square.getY(), 1.0f, square.getHeight());
        return;
    }

    gradientTo (0.6f * labelDistance);

    for (int place = 0; place < numEnabled; ++place)
        g.drawLine (juce::Line<float> (centre, placeAt (place, numEnabled, radius)), 1.0f);
}

void QBXYPadComponent::paintShadow (juce::Graphics& g, const juce::Path& shape)
{
    // Only the shadow of a pill under the region is drawn: the region seems to float.
    const auto bounds = shape.getBounds();
    const auto pillHeight = labelShare * (float) getHeight();
    juce::Path pill;
    pill.addRoundedRectangle (bounds.getX(), bounds.getBottom(), bounds.getWidth(), pillHeight,
                              juce::jmin (bounds.getWidth() / 2.0f, pillHeight / 2.0f), pillHeight / 2.0f);
    shadow.drawForPath (g, pill);
}

void QBXYPadComponent::paintPoint (juce::Graphics& g, bool active) const
{
    // With a side of 300 the ring is 22.5 across; taking 0.3 of that off each side leaves a dot of
    // 9.
    const auto size = pointShare * square.getWidth();
    const auto ring = juce::Rectangle<float> (size, size).withCentre (getPointPosition());
    g.setColour (pointColour.withAlpha (active ? (juce::uint8) 255 : pointAlphaOff));
    g.drawEllipse (ring, 1.0f);
    g.fillEllipse (ring.reduced (0.3f * size));
}
