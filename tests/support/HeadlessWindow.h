#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A top-level component that counts as a window on screen without a display: it sits on the
    desktop through a peer that draws nowhere and always has the keyboard focus. Components
    inside it are showing, can take the focus and receive key presses sent through
    `pressKey`, as in an open editor. Message thread only.
*/
class HeadlessWindow : public juce::Component
{
public:
    HeadlessWindow (int width, int height);
    ~HeadlessWindow() override;

    /** Delivers a key press as the window system would: to the focused component, then up
        its parents. True when some component used it. */
    bool pressKey (const juce::KeyPress& key);

    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;
};
