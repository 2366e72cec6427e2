#include "host/HostedPlugin.h"
#include "standalone/support/XvfbDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
/** Runs the host's message loop until the condition holds or the time is up: the plug-in hears
    the display's events through the host's run loop, so only running it lets them arrive. */
template <typename Condition>
bool runUntil (Condition&& condition, int milliseconds = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

/** Clicks the left button at a point of the display, `clicks` times in a row. (No "--sync" on
    the move: it waits for a motion, and there is none when the pointer is already there.) */
bool clickAt (const XvfbDisplay& display, juce::Point<int> screenPosition, int clicks)
{
    juce::ChildProcess xdotool;
    const juce::StringArray command { "env", "DISPLAY=" + juce::String (display.getName()), "xdotool", "mousemove",
                                      juce::String (screenPosition.x), juce::String (screenPosition.y),
                                      "click", "--repeat", juce::String (clicks), "--delay", "60", "1" };

    return xdotool.start (command) && xdotool.waitForProcessToFinish (10000) && xdotool.getExitCode() == 0;
}

/** The framework treats the host as a program of its own while it lives, as a host application
    built on it is: it then sets up the display's error handling, which ignores the errors of
    properties a window manager would have made (there is none on this display). */
struct ScopedApplicationFactory
{
    ScopedApplicationFactory()  { juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; }; }
    ~ScopedApplicationFactory() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

/** The plug-in loaded into the host on a display of its own; `openEditor` shows its view. */
class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (display.isRunning()) << "Xvfb could not be started";

        juce::String error;
        plugin = HostedPlugin::createInstance (44100.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();

        editor.reset();
    }

    /** The host's window for the plug-in's view, undecorated at the screen's corner, once it
        has its 1024 x 768 size. Call it through ASSERT_NO_FATAL_FAILURE. */
    void openEditor()
    {
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (runUntil ([&] { return editor->getWidth() == 1024 && editor->getHeight() == 768; })) << editor->getBounds().toString();
    }

    const XvfbDisplay display;
    const ScopedApplicationFactory factory;
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (HostedEditor, ADoubleClickOnAPanSliderCentresItForTheHost)
{
    auto* pan = parameterNamed (*plugin, "PAN LAYER1");
    ASSERT_NE (pan, nullptr);
    pan->setValueNotifyingHost (0.2f);
    EXPECT_EQ (pan->getCurrentValueAsText(), "L30");

    ASSERT_NO_FATAL_FAILURE (openEditor());

    // Layer 1's pan slider in a 1024 x 768 editor: x 14 to 249, y 645 to 688 (the strip's
    // layout tests check this place). A first click far left moves the pan; the double-click
    // then returns it to the centre.
    // Until the display has mapped the window a click finds nothing there: click again then.
    const auto movedLeft = [&] { return pan->getValue() < 0.1f; };

    for (int attempt = 0; attempt < 10 && ! movedLeft(); ++attempt)
    {
        ASSERT_TRUE (clickAt (display, { 40, 666 }, 1));
        runUntil (movedLeft, 1000);
    }

    ASSERT_TRUE (movedLeft()) << pan->getValue();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);    // past the double-click interval

    ASSERT_TRUE (clickAt (display, { 40, 666 }, 2));
    EXPECT_TRUE (runUntil ([&] { return pan->getValue() == 0.5f; })) << pan->getValue();
    EXPECT_EQ (pan->getCurrentValueAsText(), "C");
}

TEST_F (HostedEditor, AVoiceModePressOnTheControlsPageReachesTheHost)
{
    auto* voiceMode = parameterNamed (*plugin, "VOICE MODE 1");
    ASSERT_NE (voiceMode, nullptr);
    EXPECT_EQ (voiceMode->getCurrentValueAsText(), "Poly");

    ASSERT_NO_FATAL_FAILURE (openEditor());

    // In a 1024 x 768 editor the CONTROLS tab lies at (434, 512) and layer 1's "LEGATO" at
    // (132, 57) of the controls page (the page's layout tests check these places). Until the
    // display has mapped the window a click finds nothing there: try again then.
    const auto legato = [&] { return voiceMode->getCurrentValueAsText() == "Legato"; };

    for (int attempt = 0; attempt < 10 && ! legato(); ++attempt)
    {
        ASSERT_TRUE (clickAt (display, { 434, 512 }, 1));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        ASSERT_TRUE (clickAt (display, { 132, 57 }, 1));
        runUntil (legato, 1000);
    }

    EXPECT_TRUE (legato()) << voiceMode->getCurrentValueAsText();
    EXPECT_FLOAT_EQ (voiceMode->getValue(), 0.5f) << "the middle of the second of three steps";
}
} // namespace
