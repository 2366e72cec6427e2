/*
 * Puts a component on the JUCE desktop without a window system. Adding the window to the desktop
 * calls its createNewPeer, which supplies a HeadlessPeer where a native peer would be made. The
 * peer remembers its bounds and answers nearly everything else with fixed values, while pressKey
 * feeds keys into JUCE's normal dispatch through it.
 */
#include "HeadlessWindow.h"

namespace
{
/** A window that is never drawn: it keeps its bounds and claims the keyboard focus. */
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& component, int styleFlags)
        : juce::ComponentPeer (component, styleFlags),
          bounds (component.getBounds())
    {
    }

    void* getNativeHandle() const override                              { return nullptr; }
    void setVisible (bool) override                                     {}
    void setTitle (const juce::String&) override                        {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override   { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override                     { return bounds; }
    // The bounds' position serves as the screen offset: in a window at (10, 20), local (5, 5) is
    // global (15, 25), and globalToLocal reverses that.
    juce::Point<float> localToGlobal (juce::Point<float> p) override    { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override    { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override                                   {}
    bool isMinimised() const override                                   { return false; }
    void setFullScreen (bool) override                                  {}
    bool isFullScreen() const override                                  { return false; }
    void setIcon (const juce::Image&) override                          {}
    // The point is relative to the window, so the position is removed first.
    bool contains (juce::Point<int> p, bool) const override             { return bounds.withZeroOrigin().contains (p); }
    juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override  { return {}; }
    juce::BorderSize<int> getFrameSize() const override                 { return {}; }
    // True reports the change as done; on false JUCE would recreate the peer.
    bool setAlwaysOnTop (bool) override                                 { return true; }
    void toFront (bool) override                                        {}
    void toBehind (juce::ComponentPeer*) override                       {}
    // JUCE asks this before it gives a component the keyboard focus.
    bool isFocused() const override                                     { return true; }
    void grabFocus() override                                           {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>&) override                 {}
    void performAnyPendingRepaintsNow() override                        {}
    void setAlpha (float) override                                      {}
    juce::StringArray getAvailableRenderingEngines() override           { return { "Headless" }; }

private:
    juce::Rectangle<int> bounds;
};
} // namespace

HeadlessWindow::HeadlessWindow (int width, int height)
{
    // Sized first, because the peer copies the component's bounds when it is created.
    setSize (width, height);
    addToDesktop (0);
    setVisible (true);
}

HeadlessWindow::~HeadlessWindow()
{
    // Deletes the peer while the window it refers to is still whole.
    removeFromDesktop();
}

bool HeadlessWindow::pressKey (const juce::KeyPress& key)
{
    // Needs the peer, so the window must still be on the desktop.
    return getPeer()->handleKeyPress (key);
}

juce::ComponentPeer* HeadlessWindow::createNewPeer (int styleFlags, void*)
{
    // JUCE takes ownership and deletes the peer when the window leaves the desktop.
    return new HeadlessPeer (*this, styleFlags);
}
