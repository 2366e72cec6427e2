/*
 * Mixes up to four layers from one point, held as an angle and a distance, and can move that point
 * along a shape by itself. Position changes and the movement meet in `mixLayers`, which turns the
 * point into gains for the enabled layers. While the movement runs and the pad is released,
 * `process` takes a cycle position from 0 to 4 for each sample, lets the shape functions turn it
 * into a point and mixes again. `storePoint` and `mixLayers` run under the lock; listeners are
 * called after it is released.
 */
#include "engine/performance/QBXYPadEngine.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "engine/sampler/QBLayer.h"

#include <cmath>

namespace
{
    using Point = juce::Point<float>;

    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float halfPi = juce::MathConstants<float>::halfPi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // A corner at 45 degrees and distance 1 has both coordinates at 0.7071, so the square spans
    // -0.7071 to 0.7071 on each axis. The line for two layers uses the same span.
    constexpr float halfSquareSide = 0.70710677f;   // the square's corners lie at distance 1
    constexpr float squareSide = 1.4142135f;

    Point polar (float angle, float distance)
    {
        return { distance * cosf (angle), distance * sinf (angle) };
    }

    /** The region of the enabled layers: a square for four, a triangle for three, with the
        layers at the corners in layer order. */
    struct Region
    {
        std::array<Point, 4> corners;
        // Loops over the corners stop here: the triangle's fourth entry is only a filler at the
        // centre.
        int numCorners;
    };

    // Any count but three gets the square, so callers deal with two layers, which lie on a line,
    // before asking for a region.
    const Region& regionFor (int numEnabled)
    {
        static const Region square { { polar (0.75f * pi, 1.0f), polar (0.25f * pi, 1.0f),
                                       polar (-0.25f * pi, 1.0f), polar (-0.75f * pi, 1.0f) }, 4 };
        static const Region triangle { { polar (pi * 150.0f / 180.0f, 1.0f), polar (pi * 30.0f / 180.0f, 1.0f),
                                         polar (-halfPi, 1.0f), Point() }, 3 };
        return numEnabled == 3 ? triangle : square;
    }

    // Positive when p lies to the left of the line from a to b, negative to the right, zero on it
    // (y points up).
    float cross (Point a, Point b, Point p)
    {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }

    /** The regions are convex: inside when the point lies on one side of every edge. */
    bool contains (const Region& region, Point p)
    {
        // A point on an edge gives zero there and sets neither flag, so the outline counts as
        // inside. The order of the corners, clockwise or not, makes no difference.
        bool anyLeft = false, anyRight = false;

        for (int i = 0; i < region.numCorners; ++i)
        {
            const auto side = cross (region.corners[(size_t) i], region.corners[(size_t) ((i + 1) % region.numCorners)], p);
            anyLeft = anyLeft || side > 0.0f;
            anyRight = anyRight || side < 0.0f;
        }

        return ! (anyLeft && anyRight);
    }

    Point nearestOnSegment (Point a, Point b, Point p)
    {
        // t is the projection of p as a fraction of the edge, held to 0..1 so that a point past an
        // end gives that end. From (-0.7071, 0) to (0.7071, 0) with p = (0.5, 0.5), t is about
        // 0.854 and the result (0.5, 0). An edge without length gives a.
        const auto edge = b - a;
        const auto lengthSquared = edge.x * edge.x + edge.y * edge.y;
        const auto t = lengthSquared > 0.0f ? juce::jlimit (0.0f, 1.0f, ((p - a).x * edge.x + (p - a).y * edge.y) / lengthSquared) : 0.0f;
        return a + edge * t;
    }

    Point nearestOnOutline (const Region& region, Point p)
    {
        Point best;
        auto bestDistance = std::numeric_limits<float>::max();

        for (int i = 0; i < region.numCorners; ++i)
        {
            const auto candidate = nearestOnSegment (region.corners[(size_t) i], region.corners[(size_t) ((i + 1) % region.numCorners)], p);

            // Squared distances sort like distances and spare the root; on a tie the earlier edge
            // wins.
            if (const auto d = candidate.getDistanceSquaredFrom (p); d < bestDistance)
            {
                bestDistance = d;
                best = candidate;
            }
        }

        return best;
    }

    Point clampEach (Point p, float limit)
    {
        return { juce::jlimit (-limit, limit, p.x), juce::jlimit (-limit, limit, p.y) };
    }

    /** A corner of a polygon path whose corner k lies at `firstAngle` + k × `step`, walked at
        position n (k = floor(n), straight between corners). */
    Point alongCorners (float n, float firstAngle, float step, float distance)
    {
        // With the square's first angle of 135 degrees and step of -90, n = 1.5 lies halfway from
        // the corner at 45 to the one at -45 degrees: (0.7071, 0) at distance 1. n must not be
        // negative, since floor and fmod would then disagree about the fraction.
        const auto k = floorf (n);
        const auto f = fmodf (n, 1.0f);
        const auto from = polar (firstAngle + k * step, distance);
        const auto to = polar (firstAngle + (k + 1.0f) * step, distance);
        return from + (to - from) * f;
    }

    // A stored value that is not finite is treated like a missing one; a NaN would otherwise
    // spread through the point into the gains.
    float readNumber (const juce::XmlElement& element, const char* attribute, float fallback)
    {
        const auto value = (float) element.getDoubleAttribute (attribute, fallback);
        return std::isfinite (value) ? value : fallback;
    }
}

//==============================================================================
QBXYPadEngine::QBXYPadEngine (QBManager& owner)
    : manager (owner)
{
}

int QBXYPadEngine::getNumEnabledLayers() const noexcept
{
    int count = 0;

    for (const auto& enabled : layerEnabled)
        count += enabled.load() ? 1 : 0;

    return count;
}

// The increment depends on the sample rate, so it has to be worked out again when the rate
// changes. `setMovementFrequency` does not do that for an unchanged frequency.
void QBXYPadEngine::updateMovementIncrement()
{
    const juce::ScopedLock sl (lock);
    phaseIncrement = movementFrequency.load() / (float) manager.getPlayhead().sampleRate;
}

//==============================================================================
void QBXYPadEngine::process (const juce::AudioBuffer<float>& buffer)
{
    // This first check takes no lock, so a pad that is idle or held costs the audio thread only a
    // few atomic reads.
    if (! (movementActive.load() && active.load() && padReleased.load()))
        return;

    const juce::ScopedLock sl (lock);

    // The flags change only under the lock; checked again now that they cannot.
    if (! (movementActive.load() && active.load() && padReleased.load()))
        return;

    // Read once, so that a whole block runs with one clock and one layer count.
    const auto synced = movementSyncActive.load() && ! QBProgramKind::isStandaloneProgram();
    const auto numEnabled = getNumEnabledLayers();

    // Only the buffer's length is used; its samples are neither read nor changed.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        advanceMovement (synced, numEnabled);
}

void QBXYPadEngine::advanceMovement (bool synced, int numEnabled)
{
    // A negative increment would run the phase backwards, away from the reset at 4, so it stands
    // still instead.
    if (phaseIncrement.load (std::memory_order_relaxed) < 0.0f)
        phaseIncrement = 0.0f;

    const auto a = cyclePosition (synced);

    // When the shape gives no new point, neither the position nor the gains are touched.
    if (Point point; shapePoint (a, synced, numEnabled, point))
    {
        storePoint (point);
        mixLayers();   // the movement notifies nobody
    }

    // The free cycle starts over on the next sample. Synced positions stay below 4, so they leave
    // the phase alone.
    if (a >= 4.0f)
        phase = 0.0f;
}

float QBXYPadEngine::loopSamples() const
{
    // The limit keeps the index inside the playhead's table whatever number the loop length holds.
    const auto index = juce::jlimit (0, QBLoopLengths::count - 1, (int) movementLoopLength.load());
    return (float) manager.getPlayhead().barLengths[(size_t) index];
}

// Returns where the cycle stands, from 0 to 4. Synced, it comes from the host's position alone:
// with a loop of 88200 samples, position 110250 leaves 22050 and gives 1. Free, it returns the
// current phase and then advances it, so at an increment of 1 / sampleRate a cycle lasts four
// seconds.
float QBXYPadEngine::cyclePosition (bool synced)
{
    if (synced)
    {
        const auto length = loopSamples();

        // Written as a negation so that a NaN length is caught as well as zero, before the
        // division.
        if (! (length > 0.0f))
            return 0.0f;

        // A host's pre-roll gives negative positions: they count back from the loop's end.
        auto a = fmodf ((float) manager.getPlayhead().samplePosition, length) * 4.0f / length;

        // fmod keeps the sign: position -22050 in a loop of 88200 gives -1, which becomes 3.
        if (a < 0.0f)
            a += 4.0f;

        // A tiny negative value plus 4 can round to exactly 4 in a float; that is the start of the
        // loop.
        return a < 4.0f ? a : 0.0f;
    }

    const auto a = phase.load (std::memory_order_relaxed);
    auto next = a + phaseIncrement.load (std::memory_order_relaxed);

    // From a phase below 4 this takes an increment of at least about 2.28; slower cycles end
    // through the reset in `advanceMovement`.
    while (next >= twoPi)
        next -= twoPi;

    phase = next;
    return a;
}

// Writes `point` and returns true, or returns false when the point should stay where it is.
bool QBXYPadEngine::shapePoint (float a, bool synced, int numEnabled, Point& point)
{
    const auto amp = shapeAmplitud.load();

    // Handled ahead of the layer counts because this glide keeps its own progress and does not use
    // the cycle position; the functions below return false for it.
    if (movementShape.load() == QBMovementShapes::RandomMove)
    {
        const auto p = randomMovePoint (synced, numEnabled);
        const auto scale = numEnabled == 3 ? amp : amp * halfSquareSide;
        point = numEnabled <= 2 ? Point (juce::jlimit (-scale, scale, scale * p.x), 0.0f)
                                : clampEach (p * scale, scale);
        return true;
    }

    if (numEnabled >= 4)
        return fourLayerPoint (a, amp, point);

    if (numEnabled == 3)
        return threeLayerPoint (a, amp, point);

    return twoLayerPoint (a, amp, point);
}

bool QBXYPadEngine::fourLayerPoint (float a, float amp, Point& point)
{
    // At full amplitude r is 0.7071, the radius of the circle that just touches the square's
    // sides.
    const auto r = amp * halfSquareSide;
    const auto theta = a * halfPi;

    switch (movementShape.load())
    {
        case QBMovementShapes::Circle:            point = polar (twoPi * (1.0f - a / 4.0f), r); return true;
        // Uses the full amplitude instead of r, so that at amplitude 1 the path runs through the
        // region's own corners, where one layer plays alone.
        case QBMovementShapes::Square:            point = alongCorners (a, 0.75f * pi, -halfPi, amp); return true;
        // The factor 3/4 maps the cycle of 4 onto three corners: a = 4 gives 3, which is the first
        // corner again.
        case QBMovementShapes::Triangle:          point = alongCorners (3.0f * a / 4.0f, -halfPi, -twoPi / 3.0f, r); return true;
        case QBMovementShapes::TriangleInverted:  point = alongCorners (3.0f * a / 4.0f, halfPi, -twoPi / 3.0f, r); return true;
        case QBMovementShapes::Infinite:          point = { r * sinf (theta), r / 2.0f * sinf (2.0f * theta) }; return true;
        case QBMovementShapes::Eight:             point = { r / 2.0f * sinf (2.0f * theta), r * sinf (theta) }; return true;
        case QBMovementShapes::Random:
            // The whole part of the cycle position changes once per quarter, so a new point is
            // drawn then and held in between.
            if (floorf (a) != lastRandomStep)
            {
                const auto x = 2.0f * random.nextFloat() - 1.0f;
                randomPoint = { x, 2.0f * random.nextFloat() - 1.0f };
                lastRandomStep = floorf (a);
            }

            // The held point is scaled on each sample, so a change of amplitude acts at once and
            // not at the next jump.
            point = randomPoint * r;
            return true;
        case QBMovementShapes::RandomMove:
        default:                                  return false;
    }
}

bool QBXYPadEngine::threeLayerPoint (float a, float amp, Point& point)
{
    // Half the corner distance is the radius of the largest circle inside the triangle, so these
    // paths stay within it at amplitude 1.
    const auto r = amp * 0.5f;
    const auto theta = a * halfPi;

    switch (movementShape.load())
    {
        case QBMovementShapes::Circle:            point = polar (twoPi * (1.0f - a / 4.0f), r); return true;
        case QBMovementShapes::Square:            point = alongCorners (a, 0.75f * pi, -halfPi, r); return true;
        // This path has the same corner angles as the region and may use the full amplitude; the
        // inverted one touches the middles of the region's edges with r.
        case QBMovementShapes::Triangle:          point = alongCorners (3.0f * a / 4.0f, -halfPi, -twoPi / 3.0f, amp); return true;
        case QBMovementShapes::TriangleInverted:  point = alongCorners (3.0f * a / 4.0f, halfPi, -twoPi / 3.0f, r); return true;
        case QBMovementShapes::Infinite:          point = { r * sinf (theta), r / 2.0f * sinf (2.0f * theta) }; return true;
        case QBMovementShapes::Eight:             point = { r / 2.0f * sinf (2.0f * theta), r * sinf (theta) }; return true;
        case QBMovementShapes::Random:
            if (floorf (a) != lastRandomStep)
            {
                randomPoint = randomPointIn (3);
                lastRandomStep = floorf (a);
            }

            point = randomPoint * amp;
            return true;
        case QBMovementShapes::RandomMove:
        default:                                  return false;
    }
}

bool QBXYPadEngine::twoLayerPoint (float a, float amp, Point& point)
{
    const auto r = amp * halfSquareSide;
    // u falls from 1 to 0 over the cycle. The angle is a multiple of pi, so the point stays on the
    // x axis: on the left in the first half, on the right in the second.
    const auto u = 1.0f - a / 4.0f;

    switch (movementShape.load())
    {
        case QBMovementShapes::Circle:
            // The distance follows a sine: a = 1 gives u = 0.75, angle pi and distance r, so x =
            // -r; a = 3 gives x = r.
            point = polar (floorf (2.0f * u) * pi, std::abs (sinf (twoPi * u)) * r);
            return true;
        case QBMovementShapes::Square:
        {
            const auto v = 2.0f * u;
            // The same swing with straight ramps: a = 0.5 gives v = 1.75 and half of r, where the
            // sine above gives 0.71 of r.
            point = polar (floorf (v) * pi, (1.0f - std::abs (2.0f * fmodf (v, 1.0f) - 1.0f)) * r);
            return true;
        }
        case QBMovementShapes::Random:
        {
            // Between jumps nothing is stored, so here a new amplitude takes effect only with the
            // next jump.
            if (floorf (a) == lastRandomStep)
                return false;

            const auto side = floorf (2.0f * random.nextFloat()) * pi;
            point = polar (side, random.nextFloat() * r);
            lastRandomStep = floorf (a);
            return true;
        }
        case QBMovementShapes::Triangle:
        case QBMovementShapes::TriangleInverted:
        case QBMovementShapes::Infinite:
        case QBMovementShapes::Eight:
        case QBMovementShapes::RandomMove:
        default:
            return false;   // the point stays where it is
    }
}

QBXYPadEngine::Point QBXYPadEngine::randomMovePoint (bool synced, int numEnabled)
{
    // Synced, the glide follows the host's transport and stands still while it is stopped.
    const auto step = synced ? 4.0f / loopSamples() : phaseIncrement.load (std::memory_order_relaxed);
    // One glide takes as long as a quarter of the cycle: with a loop of 88200 samples the step is
    // 1/22050.
    const auto advances = ! synced || manager.getPlayhead().playing;

    // Checked before the point is computed, so progress is below 1 when used and the glide cannot
    // run past its target.
    if (moveProgress >= 1.0f)
        pickMoveTarget (numEnabled);

    const auto p = movePrevious + (moveTarget - movePrevious) * moveProgress;

    // A loop length of zero makes the step infinite; skipping it keeps the glide where it is.
    if (advances && std::isfinite (step))
        moveProgress += step;

    return p;
}

void QBXYPadEngine::pickMoveTarget (int numEnabled)
{
    // The new glide starts from the old target, so this must come before the target is replaced or
    // the point would jump.
    movePrevious = moveTarget;

    if (numEnabled <= 2)
        moveTarget = { 2.0f * random.nextFloat() - 1.0f, 0.0f };
    else
        moveTarget = randomPointIn (numEnabled);

    moveProgress = 0.0f;
}

QBXYPadEngine::Point QBXYPadEngine::randomPointIn (int numEnabled)
{
    const auto x = 2.0f * random.nextFloat() - 1.0f;
    const Point p { x, 2.0f * random.nextFloat() - 1.0f };
    const auto& region = regionFor (numEnabled);

    if (contains (region, p))
        return p;

    // The region is convex and holds the centre, so pulling an outline point towards the centre
    // keeps it inside. This takes a fixed number of draws, unlike drawing until a point fits.
    return nearestOnOutline (region, p) * random.nextFloat();
}

//==============================================================================
void QBXYPadEngine::storePoint (Point p)
{
    angle = atan2f (p.y, p.x);
    distance = hypotf (p.x, p.y);
}

bool QBXYPadEngine::mixLayers()
{
    // Tells the caller whether to notify the listeners: not while the movement drives the point by
    // itself. An inactive pad still reports a new position although it leaves the volumes alone.
    const auto due = ! (movementActive.load() && padReleased.load());

    if (! active.load())
        return due;

    const auto numEnabled = getNumEnabledLayers();
    const auto a = angle.load (std::memory_order_relaxed);
    const auto d = distance.load (std::memory_order_relaxed);
    const auto p = polar (a, d);
    std::array<float, numLayers> weights {};

    if (numEnabled == 4)
    {
        // bx and by place the point in the square from 0 to 1: the corner at 45 degrees gives 1
        // and 1, so the second layer plays alone, and the centre gives each layer 0.5.
        const auto bx = juce::jlimit (0.0f, 1.0f, cosf (a) * (d * 0.5f) * squareSide + 0.5f);
        const auto by = juce::jlimit (0.0f, 1.0f, sinf (a) * (d * 0.5f) * squareSide + 0.5f);
        weights = { std::sqrt (by * (1.0f - bx)), std::sqrt (by * bx),
                    std::sqrt (bx * (1.0f - by)), std::sqrt ((1.0f - by) * (1.0f - bx)) };
    }
    else if (numEnabled == 3)
    {
        const auto& v = regionFor (3).corners;
        const auto denominator = (v[1].y - v[2].y) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].y - v[2].y);
        // l1 and l2 are the point's shares of the first two corners, and the third gets the rest.
        // At the centre each is 1/3, a gain of 0.577; outside the triangle a share turns negative
        // and is cut to 0.
        const auto l1 = ((v[1].y - v[2].y) * (p.x - v[2].x) + (v[2].x - v[1].x) * (p.y - v[2].y)) / denominator;
        const auto l2 = ((v[2].y - v[0].y) * (p.x - v[2].x) + (v[0].x - v[2].x) * (p.y - v[2].y)) / denominator;
        weights = { std::sqrt (juce::jlimit (0.0f, 1.0f, l1)), std::sqrt (juce::jlimit (0.0f, 1.0f, l2)),
                    std::sqrt (juce::jlimit (0.0f, 1.0f, 1.0f - l1 - l2)), 0.0f };
    }
    else if (numEnabled == 2)
    {
        // x from -0.7071 to 0.7071 becomes 0 to 90 degrees, and cosine and sine keep the summed
        // power at 1: the middle gives both layers 0.7071.
        const auto phi = ((p.x + halfSquareSide) / squareSide) * halfPi;
        applyGains ({ juce::jlimit (0.0f, 1.0f, cosf (phi)), juce::jlimit (0.0f, 1.0f, sinf (phi)), 0.0f, 0.0f });
        return due;
    }
    else
    {
        return due;
    }

    auto sumOfSquares = 0.0f;

    for (auto w : weights)
        sumOfSquares += w * w;

    // Cutting the shares for a point outside the triangle can leave a sum other than 1: 1.2, 0.1
    // and -0.3 become 1, 0.1 and 0. Dividing by the root brings the power back to 1.
    if (sumOfSquares > 0.0f)
        for (auto& w : weights)
            w /= std::sqrt (sumOfSquares);

    applyGains (weights);
    return due;
}

void QBXYPadEngine::applyGains (const std::array<float, numLayers>& gains)
{
    // The gains belong to the enabled layers in layer order; the others keep their volumes.
    size_t next = 0;

    for (int i = 0; i < numLayers; ++i)
    {
        if (! layerEnabled[(size_t) i].load())
            continue;

        auto& layer = manager.getLayer (i);
        // With only layers 0 and 2 enabled, `gains[0]` goes to layer 0 and `gains[1]` to layer 2.
        const auto gain = gains[next++];

        // The movement mixes once per sample, so an unchanged gain is not set again.
        if (layer.getVolume() != gain)
            layer.setVolume (gain, true, false);
    }
}

void QBXYPadEngine::notifyPosition (bool due)
{
    if (! due)
        return;

    const auto a = getAngle(), d = getDistance();
    listeners.call ([a, d] (Listener& l) { l.positionChanged (a, d); });
}

//==============================================================================
void QBXYPadEngine::setPosition (float newAngle, float newDistance)
{
    bool due = false;

    {
        const juce::ScopedLock sl (lock);
        angle = newAngle;
        distance = newDistance;
        due = mixLayers();
    }

    notifyPosition (due);
}

void QBXYPadEngine::setActive (bool shouldBeActive)
{
    bool due = false;

    {
        const juce::ScopedLock sl (lock);

        // Activating twice must not get past here: the second time the pad's own gains would be
        // saved as the layers' volumes.
        if (active.load() == shouldBeActive)
            return;

        active = shouldBeActive;

        for (int i = 0; i < numLayers; ++i)
        {
            auto& layer = manager.getLayer (i);
            auto& saved = savedLayerVolumes[(size_t) i];

            // All four volumes are saved before `mixLayers` below overwrites them, and put back
            // when the pad is switched off.
            if (shouldBeActive)
                saved = layer.getVolume();
            else if (layer.getVolume() != saved)
                layer.setVolume (saved, true, false);
        }

        // `active` is already set at this point; without it `mixLayers` would return before
        // setting any gain.
        if (shouldBeActive)
            due = mixLayers();
    }

    notifyPosition (due);
    listeners.call ([this] (Listener& l) { l.activeChanged (isActive()); });
}

void QBXYPadEngine::setMovementActive (bool shouldMove)
{
    {
        const juce::ScopedLock sl (lock);

        if (movementActive.load() == shouldMove)
            return;

        movementActive = shouldMove;
    }

    listeners.call ([this] (Listener& l) { l.movementActiveChanged (isMovementActive()); });
}

void QBXYPadEngine::setMovementSyncActive (bool shouldSync)
{
    {
        const juce::ScopedLock sl (lock);

        // A standalone program has no host transport to follow, so the setting stays as it is
        // there.
        if (movementSyncActive.load() == shouldSync || QBProgramKind::isStandaloneProgram())
            return;

        movementSyncActive = shouldSync;
    }

    listeners.call ([this] (Listener& l) { l.movementSyncActiveChanged (isMovementSyncActive()); });
}

void QBXYPadEngine::setMovementShapeSelected (QBMovementShapes shape)
{
    {
        const juce::ScopedLock sl (lock);
        movementShape = shape;

        // Starts a fresh glide at once, with a target that fits the present number of layers.
        if (shape == QBMovementShapes::RandomMove)
            pickMoveTarget (getNumEnabledLayers());
    }

    listeners.call ([this] (Listener& l) { l.movementShapeChanged (getMovementShape()); });
}

void QBXYPadEngine::setMovementFrequency (float frequency)
{
    {
        const juce::ScopedLock sl (lock);

        if (movementFrequency.load() == frequency)
            return;

        movementFrequency = frequency;
        phaseIncrement = frequency / (float) manager.getPlayhead().sampleRate;
    }

    listeners.call ([this] (Listener& l) { l.movementFrequencyChanged (getMovementFrequency()); });
}

void QBXYPadEngine::setMovementLoopLengthRate (QBLoopLength loopLength)
{
    // A length past the playhead's table (a damaged state) plays the longest one.
    loopLength = (QBLoopLength) juce::jmin ((int) loopLength, QBLoopLengths::count - 1);

    {
        const juce::ScopedLock sl (lock);

        if (movementLoopLength.load() == loopLength)
            return;

        movementLoopLength = loopLength;
    }

    listeners.call ([this] (Listener& l) { l.movementLoopLengthRateChanged (getMovementLoopLength()); });
}

void QBXYPadEngine::setMovementShapeAmplitud (float amplitude)
{
    {
        const juce::ScopedLock sl (lock);

        if (shapeAmplitud.load() == amplitude)
            return;

        shapeAmplitud = amplitude;
    }

    listeners.call ([this] (Listener& l) { l.movementShapeAmplitudeChanged (getMovementShapeAmplitud()); });
}

void QBXYPadEngine::setPadReleased (bool released)
{
    // While the pad is held `process` returns early, so the movement does not pull against the
    // user's hand. The free phase is kept and goes on from the same place after the release.
    const juce::ScopedLock sl (lock);
    padReleased = released;
}

void QBXYPadEngine::setLayerEnabled (int layerIndex, bool enabled)
{
    if (! juce::isPositiveAndBelow (layerIndex, numLayers))
        return;

    const auto numEnabled = getNumEnabledLayers();
    const auto leaving = layerEnabled[(size_t) layerIndex].load() && ! enabled;

    // At least two layers stay enabled; a request to remove one of the last two is ignored without
    // a notification.
    if (leaving && numEnabled <= 2)
        return;

    // The triangle shapes need the square or the triangle region: two layers make a line.
    if (leaving && numEnabled == 3)
    {
        {
            const juce::ScopedLock sl (lock);
            movementShape = QBMovementShapes::Circle;
        }

        listeners.call ([this] (Listener& l) { l.movementShapeChanged (getMovementShape()); });
    }

    layerEnabled[(size_t) layerIndex] = enabled;
    listeners.call ([] (Listener& l) { l.layersEnabledChanged(); });

    bool due = false;

    {
        const juce::ScopedLock sl (lock);
        const auto count = getNumEnabledLayers();
        auto p = polar (getAngle(), getDistance());

        // Moves the point into the region of the new layer count. From four layers to three, the
        // corner (0.7071, 0.7071) lands on the triangle's top edge at (0.7071, 0.5); with two, the
        // point drops onto the line between them.
        if (count <= 2)
            p = nearestOnSegment ({ -halfSquareSide, 0.0f }, { halfSquareSide, 0.0f }, p);
        else if (const auto& region = regionFor (count); ! contains (region, p))
            p = nearestOnOutline (region, p);

        storePoint (p);
        due = mixLayers();
    }

    notifyPosition (due);
}

//==============================================================================
void QBXYPadEngine::reset()
{
    // Switching the pad off puts the saved layer volumes back. The position and the enabled layers
    // are not reset.
    setActive (false);
    setMovementActive (false);
    setMovementSyncActive (false);
    setMovementShapeSelected (QBMovementShapes::Circle);
    setMovementFrequency (defaultMovementFrequency);
    setMovementLoopLengthRate (defaultMovementLoopLength);
    setMovementShapeAmplitud (defaultShapeAmplitude);
}

void QBXYPadEngine::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    // The attribute names, `shapeAmplitud` with its spelling included, must match those in
    // `loadFromXml`.
    element->setAttribute ("active", isActive() ? 1 : 0);
    element->setAttribute ("movementActive", isMovementActive() ? 1 : 0);
    element->setAttribute ("movementSyncActive", isMovementSyncActive() ? 1 : 0);
    element->setAttribute ("movementShape", (int) getMovementShape());
    element->setAttribute ("movementFrequency", (double) getMovementFrequency());
    element->setAttribute ("movementLoopLength", (int) getMovementLoopLength());
    element->setAttribute ("shapeAmplitud", (double) getMovementShapeAmplitud());
    element->setAttribute ("angle", (double) getAngle());
    element->setAttribute ("distance", (double) getDistance());

    for (int i = 0; i < numLayers; ++i)
        element->setAttribute ("layerEnabled" + juce::String (i), isLayerEnabled (i) ? 1 : 0);
}

void QBXYPadEngine::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    setActive (element->getIntAttribute ("active", 0) != 0);
    setMovementActive (element->getIntAttribute ("movementActive", 0) != 0);
    setMovementSyncActive (element->getIntAttribute ("movementSyncActive", 0) != 0);
    // A stored shape past the eight is kept and moves nothing.
    setMovementShapeSelected ((QBMovementShapes) juce::jlimit (0, 255, element->getIntAttribute ("movementShape", 0)));

    // A state without these attributes enables the layer. This comes before the position is read,
    // because `setLayerEnabled` moves the point and would change a loaded one.
    for (int i = 0; i < numLayers; ++i)
        setLayerEnabled (i, element->getIntAttribute ("layerEnabled" + juce::String (i), 1) != 0);

    bool due = false;

    {
        const juce::ScopedLock sl (lock);
        // Both values are set under one lock before mixing, so `process` cannot mix a new distance
        // with an old angle.
        distance = readNumber (*element, "distance", 0.0f);
        angle = readNumber (*element, "angle", 0.0f);
        due = mixLayers();
    }

    notifyPosition (due);
    setMovementFrequency (readNumber (*element, "movementFrequency", defaultMovementFrequency));
    // The number is limited before the cast; the setter then brings it down to the longest length
    // in the table.
    setMovementLoopLengthRate ((QBLoopLength) juce::jlimit (0, 255, element->getIntAttribute ("movementLoopLength", 8)));
    setMovementShapeAmplitud (readNumber (*element, "shapeAmplitud", defaultShapeAmplitude));
}
