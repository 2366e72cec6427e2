#pragma once

#include <string>
#include <sys/types.h>

/**
    A private X server (Xvfb) for tests that open real windows, so they run the same with or
    without a desktop. Starts the server on a display number it picks itself, points DISPLAY at
    it while the object lives, then stops the server and restores DISPLAY. Create it before the
    framework is initialised: the framework reads DISPLAY once, when it first connects.
*/
class XvfbDisplay
{
public:
    XvfbDisplay();
    ~XvfbDisplay();

    XvfbDisplay (const XvfbDisplay&) = delete;
    XvfbDisplay& operator= (const XvfbDisplay&) = delete;

    bool isRunning() const noexcept             { return ! name.empty(); }
    const std::string& getName() const noexcept { return name; }

private:
    pid_t server = -1;
    std::string name;
    std::string previousDisplay;
    bool hadDisplay = false;
};
