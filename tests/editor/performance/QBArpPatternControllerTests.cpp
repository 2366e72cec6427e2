// The pattern bar and the save-pattern panel of the arpeggiator page, on a real instance.

#include "ArpPageTestSupport.h"

#include "editor/framework/QBPopupContent.h"
#include "editor/framework/QBPopupController.h"

namespace
{
using namespace WidgetTest;

// The function is called without a page, so this is a plain TEST and not a fixture test. Names of
// up to 29 code points come back whole. From 30 on, the first 28 are kept and ".." is added, so a
// cut name is 30 long. An empty name gives the placeholder text.
TEST (QBArpPatternControllerNames, LongNamesAreCutByCodePoints)
{
    const auto repeat = [] (const juce::String& text, int times)
    {
        juce::String result;

        for (int i = 0; i < times; ++i)
            result << text;

        return result;
    };

    // The last two rows repeat a character that takes two bytes in UTF-8. 29 of them are 58 bytes
    // yet must stay whole, which fails if the length is counted in bytes. CharPointer_UTF8 is
    // needed because a plain char literal is not read as UTF-8 by juce::String.
    const struct { juce::String name, shown; } cases[] {
        { {},                                   "Pattern: Untitled" },
        { "Short",                              "Short" },
        { repeat ("a", 29),                     repeat ("a", 29) },
        { repeat ("a", 30),                     repeat ("a", 28) + ".." },
        { repeat ("b", 45),                     repeat ("b", 28) + ".." },
        { repeat (juce::CharPointer_UTF8 ("\xc3\xa9"), 29),  repeat (juce::CharPointer_UTF8 ("\xc3\xa9"), 29) },
        { repeat (juce::CharPointer_UTF8 ("\xc3\xa9"), 30),  repeat (juce::CharPointer_UTF8 ("\xc3\xa9"), 28) + ".." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QBArpPatternController::getDisplayName (c.name), c.shown) << c.name;
}

// Tests click the real buttons of the bar and the save panel, then compare three views of the same
// state: what the arps manager reports, what the buttons show, and what lies in the patterns
// folder or the popup queue.
class PatternBarTest : public ArpPageTest
{
protected:
    QBArpPatternController& bar()       { return *panel->patternController; }
    QBSaveArpPatternPanel& saver()      { return *panel->savePanel; }

    // The pattern list must not be empty here, as front() and back() have no value to give then.
    // The name is returned by value, so it stays usable after a later load or save.
    juce::String firstPattern()         { return arps().getPatterns().front().name; }
    juce::String lastPattern()          { return arps().getPatterns().back().name; }

    // Gives the popup queued last, or null for an empty queue. The queue keeps ownership, so the
    // pointer must not be used after the popup leaves it.
    const QBPopupController::Popup* newestPopup()
    {
        const auto& queue = manager().getPopupController().getPopupQueue();
        return queue.empty() ? nullptr : queue.back().get();
    }
};

TEST_F (PatternBarTest, ArrowsStepThroughTheListAndWrap)
{
    // With a single pattern the first and the last would be the same, and the wrap checks below
    // would prove nothing.
    ASSERT_GE (arps().getPatterns().size(), 2u);
    EXPECT_EQ (bar().nameButton->getButtonText(), "Pattern: Untitled");

    click (*bar().rightArrow, leftButton);
    EXPECT_EQ (arps().getLoadedPattern (0), firstPattern()) << "none loaded: next is the first";
    EXPECT_EQ (bar().nameButton->getButtonText(), QBArpPatternController::getDisplayName (firstPattern()));

    // The first pattern is loaded at this point, so one step back has to wrap to the end of the
    // list, and the next step forward has to wrap to the start again.
    click (*bar().leftArrow, leftButton);
    EXPECT_EQ (arps().getLoadedPattern (0), lastPattern()) << "before the first: the last";
    click (*bar().rightArrow, leftButton);
    EXPECT_EQ (arps().getLoadedPattern (0), firstPattern()) << "after the last: the first";

    // With none loaded, previous is the last.
    press (*panel->arpTabs[1], leftButton);
    // Layer 0 still has its pattern loaded. The placeholder appears because the bar now follows
    // layer 1, which has none.
    EXPECT_EQ (bar().nameButton->getButtonText(), "Pattern: Untitled") << "each layer has its own name";
    click (*bar().leftArrow, leftButton);
    EXPECT_EQ (arps().getLoadedPattern (1), lastPattern());

    // A load shows on the page at once.
    EXPECT_EQ (panel->typeAndRate->swingSlider->getValue(), (double) arp (1).getSwing());
    EXPECT_EQ (panel->stepStrip->getLength(), arp (1).getSequencerLength());
}

// Either button may open the popup and the other may close it, since both flip the one flag held
// by the manager and both take their toggle state from it.
TEST_F (PatternBarTest, NameAndMenuButtonsToggleOnePopupFlag)
{
    struct Anchor : QBArpsManager::Listener
    {
        void showPatternsPopupChanged (bool, juce::Component* component) override { anchor = component; }
        juce::Component* anchor = nullptr;
    } listener;

    // The manager is given the address of a local object, so the removal at the end of the test is
    // required. The checks in between are EXPECTs, which carry on after a failure and so still
    // reach it.
    arps().addListener (&listener);

    click (*bar().nameButton, leftButton);
    EXPECT_TRUE (arps().isPatternsPopupShown());
    EXPECT_TRUE (bar().menuButton->getToggleState());
    EXPECT_TRUE (bar().nameButton->getToggleState());
    EXPECT_EQ (listener.anchor, &bar()) << "the menu opens below the bar";

    click (*bar().menuButton, leftButton);
    EXPECT_FALSE (arps().isPatternsPopupShown());
    EXPECT_FALSE (bar().menuButton->getToggleState());
    EXPECT_FALSE (bar().nameButton->getToggleState());

    click (*bar().menuButton, leftButton);
    EXPECT_TRUE (arps().isPatternsPopupShown());
    // The popup is closed through the manager and not by a click on the bar, so the buttons can
    // only be right if they follow the manager's flag.
    arps().setShowPatternsPopup (false, nullptr);
    EXPECT_FALSE (bar().nameButton->getToggleState()) << "a popup closed elsewhere shows here";
    arps().removeListener (&listener);
}

TEST_F (PatternBarTest, TheSavePanelOpensWithTheLoadedNameAndSaves)
{
    // A pattern has to be loaded before the panel opens, as its name is what the editor is
    // expected to start with.
    ASSERT_TRUE (arps().loadPattern (firstPattern()));
    EXPECT_FALSE (saver().isVisible());

    click (*bar().saveButton, leftButton);
    ASSERT_TRUE (arps().isSaveArpPanelShown());
    EXPECT_TRUE (saver().isVisible());
    EXPECT_TRUE (bar().saveButton->getToggleState());
    EXPECT_EQ (saver().nameEditor->getText(), firstPattern());

    // The box: 40 % by 35 % of the page, centred; only its body takes the mouse.
    const auto box = saver().getBoxBounds();
    // The page is 1014 by 482. 40 % of 1014 is 405.6 and 35 % of 482 is 168.7, both cut to whole
    // pixels: 405 and 168. The box then starts at x 304 and y 157, again rounded down.
    EXPECT_EQ (box, juce::Rectangle<int> ((1014 - 405) / 2, (482 - 168) / 2, 405, 168));
    EXPECT_TRUE (saver().hitTest (box.getCentreX(), box.getY() + 10));
    EXPECT_FALSE (saver().hitTest (box.getX() - 1, box.getCentreY()));
    EXPECT_FALSE (saver().hitTest (box.getCentreX(), box.getBottom() - 5)) << "the lower margin";
    // The lookup honours hitTest, so a point outside the box passes through the save panel to
    // whatever lies behind it, although the panel is visible.
    EXPECT_EQ (panel->getComponentAt (20, 20), panel->typeAndRate.get()) << "a click beside the box reaches the page";

    // The false suppresses the editor's change message. The save must therefore read the editor's
    // text at the moment of the click.
    saver().nameEditor->setText ("Morning Run", false);
    shown().setSwing (44, false);
    click (*saver().saveButton, leftButton);

    const auto file = patternsFolder().getChildFile ("Morning Run.qvpat");
    EXPECT_TRUE (file.existsAsFile());
    // A successful save does four things together: it clears the manager's flag, hides the panel,
    // releases the bar's save button and makes the new name the loaded one.
    EXPECT_FALSE (arps().isSaveArpPanelShown());
    EXPECT_FALSE (saver().isVisible());
    EXPECT_FALSE (bar().saveButton->getToggleState());
    EXPECT_EQ (bar().nameButton->getButtonText(), "Morning Run");
}

TEST_F (PatternBarTest, RefusedAndEmptyNamesKeepThePanelOpen)
{
    click (*bar().saveButton, leftButton);
    ASSERT_TRUE (saver().isVisible());
    // The queue may already hold popups, so silence is checked as an unchanged size and not as an
    // empty queue.
    const auto popupsBefore = manager().getPopupController().getPopupQueue().size();

    // Blanks only: nothing is saved and nothing is said.
    saver().nameEditor->setText ("   ", false);
    click (*saver().saveButton, leftButton);
    EXPECT_TRUE (saver().isVisible());
    EXPECT_EQ (manager().getPopupController().getPopupQueue().size(), popupsBefore);
    // Both possible outcomes of a wrong save are looked for: a file named with the blanks as
    // typed, and one named after trimming them away.
    EXPECT_FALSE (patternsFolder().getChildFile ("   .qvpat").exists());
    EXPECT_FALSE (patternsFolder().getChildFile (".qvpat").exists());

    // A factory pattern's name is refused, reported with the name, and the panel stays.
    const juce::String factoryName (QBArpsManager::getFactoryPatterns().front().first);
    saver().nameEditor->setText (factoryName, false);
    click (*saver().saveButton, leftButton);
    EXPECT_TRUE (saver().isVisible());
    EXPECT_EQ (saver().nameEditor->getText(), factoryName);

    const auto* popup = newestPopup();
    // This has to be an ASSERT, since the pointer is used on the following lines.
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getType(), QBPopupType::patternSaveFailed);
    EXPECT_EQ (popup->getContent().labelText, "Failed to save pattern with name:\r\n\r\n" + factoryName);
}

TEST_F (PatternBarTest, TypedSeparatorsNeverReachTheName)
{
    click (*bar().saveButton, leftButton);
    auto& editor = *saver().nameEditor;
    editor.setText ({}, false);
    // insertTextAtCaret passes the text through the editor's input filter, as typing does, while
    // setText would bypass it. Dots, slashes and the colon go; letters, digits, the space,
    // brackets and the underscore stay, which leaves "UpDown (v2)x_y".
    editor.insertTextAtCaret ("../Up/Down: (v2).x_y");
    EXPECT_EQ (editor.getText(), "UpDown (v2)x_y");

    // The dice's name is not known in advance, so the test asks for some text that differs from
    // what was there.
    click (*saver().diceButton, leftButton);
    EXPECT_TRUE (editor.getText().isNotEmpty());
    EXPECT_NE (editor.getText(), "UpDown (v2)x_y");
}

TEST_F (PatternBarTest, CloseSaveButtonAndAnotherTabHideThePanel)
{
    click (*bar().saveButton, leftButton);
    click (*saver().closeButton, leftButton);
    EXPECT_FALSE (saver().isVisible());
    EXPECT_FALSE (bar().saveButton->getToggleState());

    // The first click opens the panel and the second closes it, so the button acts as a toggle.
    click (*bar().saveButton, leftButton);
    click (*bar().saveButton, leftButton);
    EXPECT_FALSE (saver().isVisible()) << "the save button again";

    click (*bar().saveButton, leftButton);
    press (*panel->arpTabs[3], leftButton);
    EXPECT_FALSE (saver().isVisible()) << "another tab";
    EXPECT_FALSE (bar().saveButton->getToggleState());
}

// The panel is never opened here: its children must have their bounds while it is still hidden.
TEST_F (PatternBarTest, TheSavePanelIsLaidOutInsideItsBox)
{
    const auto box = saver().getBoxBounds();
    // The body is the box without its lower margin. 15 % of 168 is 25 in whole pixels, which
    // leaves a body 143 high.
    const auto body = box.withHeight (box.getHeight() - box.getHeight() * 15 / 100);

    // The element type is spelled out because the three pointers have different types, from which
    // no common one could be deduced.
    for (auto* child : std::initializer_list<juce::Component*> { saver().nameEditor.get(), saver().saveButton.get(),
                                                                  saver().diceButton.get() })
        EXPECT_TRUE (body.contains (child->getBounds())) << child->getBounds().toString();

    // 405 * 865 / 1000 is 350 in integer arithmetic. Multiplying first matters, as 865 / 1000
    // alone would be 0.
    EXPECT_EQ (saver().saveButton->getWidth(), 405 * 865 / 1000);
    EXPECT_EQ (saver().nameEditor->getWidth(), saver().saveButton->getWidth());
    EXPECT_LT (saver().nameEditor->getBottom(), saver().saveButton->getY());
    EXPECT_EQ (saver().diceButton->getRight(), saver().nameEditor->getRight());
}
} // namespace
