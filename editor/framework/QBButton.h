#pragma once

#include "editor/framework/QBUIConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The drawing style and mouse callbacks shared by the editor's own buttons (QBTextButton and
    QBDrawableButton): a rounded body with an optional outline and inner body. Every size is a
    percentage of the button's current height, so buttons scale with the editor; panels set the
    public members after construction and they take effect at the next paint.

    A plain base with no virtual functions; the buttons call paintShared from their paintButton.
    Message thread only.
*/
class QBButton
{
public:
    /** An opaque background colour fills the button's whole bounds and makes it opaque. */
    explicit QBButton (juce::Colour backgroundColour);

    using MouseCallback = std::function<void (const juce::MouseEvent&)>;

    bool drawBackground = true;         // false: nothing but the opaque background fill
    bool squareShape = false;           // the body is the largest square centred in its area
    bool drawOutline = false;
    bool disablePressedLook = false;    // the pressed colours are never used
    bool ignoreRightButton = false;     // right presses, drags and releases are dropped

    float marginXPercent = 12.0f;       // body inset from the left and right edges
    float marginYPercent = 12.0f;       // body inset from the top and bottom edges
    float innerInsetPercent = 0.0f;     // above 0: toggled or pressed, an inner body inset by this
    float cornerPercent = 8.0f;
    float innerCornerPercent = 8.0f;
    float outlineThicknessPercent = 2.5f;

    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;

    juce::Colour backgroundColour;
    juce::Colour fillColour { QBUI::themeDarkColour };
    juce::Colour fillOnColour { QBUI::themePressedColour };
    juce::Colour fillPressedColour { QBUI::themePressedColour };
    juce::Colour fillDisabledColour;    // used only when fully opaque and the button is disabled
    juce::Colour outlineColour { QBUI::themeRaisedColour };
    juce::Colour outlineOnColour { QBUI::themeRaisedColour };
    juce::Colour outlinePressedColour { QBUI::themeRaisedColour };

    bool showToggleBar = false;         // a text button draws a white bar along its top while toggled

    MouseCallback onMouseDown, onMouseUp, onMouseDrag;

    /** Draws the background and body of `button` as it is now, pressed or not. */
    void paintShared (juce::Button& button, juce::Graphics& g, bool pressed) const;

    /** The body's rectangle in a button of this size. */
    juce::Rectangle<float> getBodyBounds (float width, float height) const;

protected:
    /** Whether a mouse event is one this button drops before the framework sees it. */
    bool dropsEvent (const juce::MouseEvent& e) const noexcept;

    /** Runs the framework's handling of `e`, then `callback`, unless the button goes meanwhile. */
    template <typename FrameworkHandling>
    void handleMouse (juce::Component& button, const juce::MouseEvent& e, FrameworkHandling&& frameworkHandling,
                      const MouseCallback& callback)
    {
        if (dropsEvent (e))
            return;

        const juce::Component::SafePointer<juce::Component> alive (&button);
        frameworkHandling();

        if (alive != nullptr && callback)
            callback (e);
    }

private:
    float percentOfHeight (float percent, float height) const noexcept   { return height * percent / 100.0f; }
    juce::Colour getOutlineColour (bool pressed, bool toggled) const noexcept;
};
