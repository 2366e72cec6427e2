#pragma once

#include <juce_core/juce_core.h>

/** The paths along which the XY pad moves its point by itself, in the order the editor shows
    them. Stored as its number in the pad's "movementShape". */
enum class QBMovementShapes : juce::uint8
{
    Circle = 0,          // angle decreasing
    Square,              // the corners in turn
    Triangle,            // starting at -90 degrees
    TriangleInverted,    // starting at 90 degrees
    Infinite,            // a figure of eight along the x axis
    Eight,               // a figure of eight along the y axis
    Random,              // jumps to a random point four times a cycle
    RandomMove           // glides from one random point to the next
};

namespace QBMovementShape
{
    constexpr int count = 8;
}
