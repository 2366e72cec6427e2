#pragma once

#include "editor/framework/QBHyperlinkButton.h"

#include <array>
#include <memory>

/**
    The info overlay (extra panel 1): the product name and version, an invitation, six links to
    the project's pages, the reverb's credit line and the logos. The whole panel is a button: the
    editor sets its click action, so that a click anywhere but on a link closes it.

    Message thread only. The links open through their launcher (the system's browser unless a
    test replaces it); every link leads to the project's page, kept here in one place.
*/
class QBInfoPanel : public juce::Button
{
public:
    using QBHyperlinkButton = ::QBHyperlinkButton;

    static constexpr int numLinks = 6;

    /** The project's page, where every link leads until the project has pages of its own for
        them. */
    static const juce::String projectPage;

    static const juce::String invitationText, linksText, reverbCreditText;

    QBInfoPanel();
    ~QBInfoPanel() override;

    /** Opens every link through `launcher` (tests use it instead of the browser). */
    void setLauncher (const QBHyperlinkButton::Launcher& launcher);

    /** The title: the product's name, then " VERSION " and the program's version. */
    static juce::String getVersionText();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    std::array<std::unique_ptr<QBHyperlinkButton>, numLinks> links;

private:
    void paintTexts (juce::Graphics& g) const;
    void paintLogosAndDividers (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBInfoPanel)
};
