#pragma once

#include "editor/framework/QBHighlightSlide.h"
#include "editor/framework/QBTextButton.h"

#include <array>
#include <functional>
#include <memory>

/**
    Five text buttons on a rounded track that choose one of five values (a layer's octave, the
    chord page's five-step choices), with a translucent highlight that slides to the chosen one.

    Owns the five buttons. A press on a button reports its index through onChange; the owner
    changes the engine, whose notification comes back through setSelectedIndex, which starts the
    slide. The slide runs on the selector's own timer. Message thread only.
*/
class QBPentaSelector : public juce::Component,
                        public juce::Timer
{
public:
    static constexpr int numButtons = 5;

    /** `layerIndex` only names the buttons ("OCTAVE LAYER 1" ...); the chord page passes 0. */
    QBPentaSelector (int layerIndex, int initialIndex);
    ~QBPentaSelector() override;

    /** Called with the index 0 to 4 of a button the user presses with the mouse. */
    std::function<void (int)> onChange;

    /** Toggles button `index` (0 to 4) on without a notification and slides the highlight to it. */
    void setSelectedIndex (int index);

    /** The highlight's colour and the text colour of the selected button. */
    void setHighlightColour (juce::Colour colour);

    int getSelectedIndex() const noexcept           { return selectedIndex; }
    int getHighlightX() const noexcept              { return slide.current; }
    bool isSliding() const noexcept                 { return isTimerRunning(); }
    QBTextButton& getButton (int index)             { return *buttons[(size_t) index]; }

    /** The timer's interval; a slide takes ten of its ticks. */
    static constexpr int tickMilliseconds = 10;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One step of the slide, every tickMilliseconds while it runs. */
    void timerCallback() override;

private:
    void buttonPressed (int index);
    int centreOf (int index) const;

    std::array<std::unique_ptr<QBTextButton>, numButtons> buttons;
    int selectedIndex;
    juce::Colour highlightColour { QBUI::themeRaisedColour };
    QBHighlightSlide slide { 10 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPentaSelector)
};
