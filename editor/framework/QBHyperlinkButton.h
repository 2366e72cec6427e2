#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A link of the info panel: a picture over a caption that opens a web page in the system's
    browser when clicked. Under the mouse the picture changes and the caption dims to half alpha.
    The pictures belong to the shared image set. Message thread only.
*/
class QBHyperlinkButton : public juce::Button
{
public:
    using Launcher = std::function<void (const juce::URL&)>;

    QBHyperlinkButton (juce::String label, juce::URL url, juce::Drawable* image, juce::Drawable* hoverImage);
    ~QBHyperlinkButton() override;

    /** Opens the address in the system's browser. */
    static void openInBrowser (const juce::URL& address)    { address.launchInDefaultBrowser(); }

    /** Opens a link; the system's browser unless replaced (tests replace it). */
    Launcher launch = openInBrowser;

    const juce::String& getLabel() const noexcept   { return label; }
    const juce::URL& getURL() const noexcept        { return url; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;

    /** Where the picture is drawn and where the caption is drawn. */
    juce::Rectangle<float> getImageArea() const noexcept;
    juce::Rectangle<float> getLabelArea() const noexcept;

private:
    juce::String label;
    juce::URL url;
    juce::Drawable* image;
    juce::Drawable* hoverImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBHyperlinkButton)
};
