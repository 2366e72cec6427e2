#pragma once

// What the widget tests share: mouse events made by hand, pictures of components and looks,
// questions about the pixels in them, and the undo steps an action records.

#include "core/QBActionManager.h"
#include "editor/framework/QBImages.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace WidgetTest
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

/** A mouse event on `component` at `position` (its own coordinates), pressed at `downPosition`. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, downPosition, now, 1, dragged };
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    return mouseEvent (component, centre, mods, centre);
}

/** Runs `act` and tells how many undo steps it recorded; none may be left pending. */
inline int stepsRecordedBy (QBActionManager& history, const std::function<void()>& act)
{
    const auto before = history.getWriteIndex();
    act();
    EXPECT_FALSE (history.isActionPending());
    constexpr int ringSize = QBActionManager::numSnapshots;
    return ((history.getWriteIndex() - before) % ringSize + ringSize) % ringSize;
}

/** A press, a release, or both in the middle of `component` with these buttons. */
inline void press (juce::Component& component, juce::ModifierKeys mods)     { component.mouseDown (mouseEvent (component, mods)); }
inline void release (juce::Component& component, juce::ModifierKeys mods)   { component.mouseUp (mouseEvent (component, mods)); }

inline void click (juce::Component& component, juce::ModifierKeys mods)
{
    press (component, mods);
    release (component, mods);
}

/** The component drawn as it would show, with transparent pixels where it draws nothing. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** A picture drawn by `paint` on a transparent image of this size. */
inline juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

inline juce::Colour pixel (const juce::Image& image, int x, int y)     { return image.getPixelAt (x, y); }

/** How many pixels in `area` have exactly this colour. */
inline int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;

    return count;
}

/** The area that holds every pixel `wanted` accepts; empty when none does. */
inline juce::Rectangle<int> boundsOf (const juce::Image& image, const std::function<bool (juce::Colour)>& wanted)
{
    juce::Rectangle<int> found;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (! wanted (image.getPixelAt (x, y)))
                continue;

            const juce::Rectangle<int> point (x, y, 1, 1);
            found = any ? found.getUnion (point) : point;
            any = true;
        }
    }

    return found;
}

/** The brightest pixel of `area`, as the sum of its colour channels weighed by its alpha. */
inline float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    float brightest = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            brightest = juce::jmax (brightest, c.getFloatAlpha() * (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()));
        }

    return brightest;
}

/** A window-less parent with a look-and-feel, for widgets drawn as a page would draw them. */
struct Page : juce::Component
{
    explicit Page (juce::LookAndFeel& lookAndFeel, int width = 400, int height = 300)
    {
        setLookAndFeel (&lookAndFeel);
        setSize (width, height);
        setVisible (true);
    }

    ~Page() override    { setLookAndFeel (nullptr); }

    void show (juce::Component& child, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (child);
        child.setBounds (bounds);
    }
};

/** Counts the host parameter writes that reach a host. */
struct HostWrites : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override        { ++count; }
    void parameterGestureChanged (int, bool) override       {}

    int count = 0;
};

/** Notes every area a component asks to have repainted. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (std::vector<juce::Rectangle<int>>& areasToFill) : areas (areasToFill) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                               { areas.push_back ({ 0, 0, 100000, 100000 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>>& areas;
};
} // namespace WidgetTest
