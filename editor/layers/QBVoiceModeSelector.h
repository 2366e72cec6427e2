#pragma once

#include "editor/framework/QBHighlightSlide.h"
#include "editor/framework/QBTextButton.h"
#include "engine/sampler/QBSamplerEngineBase.h"

#include <array>
#include <memory>

/**
    The voice mode choice of a layer's controls page: "MONO", "LEGATO" and "POLY" (the voice
    modes 0, 1 and 2) side by side on a dark pill, the chosen one lit by a translucent highlight
    in the layer colour that slides to a new choice in 8 ticks of its 10 ms timer.

    The buttons form one radio group and toggle on a mouse press. The owner wires their clicks
    to the engine and, when the engine reports a mode, calls `showMode`. Message thread only.
*/
class QBVoiceModeSelector : public juce::Component,
                            public juce::Timer
{
public:
    static constexpr int numModes = 3;
    static constexpr int radioGroup = 17;
    static constexpr int tickMilliseconds = 10;

    QBVoiceModeSelector();
    ~QBVoiceModeSelector() override;

    /** The button of `mode` switched on without a notification (the radio group switches the
        others off); the highlight slides to it. */
    void showMode (QBVoiceMode mode);

    /** The highlight's colour and the text colour of the chosen button. */
    void setColour (juce::Colour newColour);

    QBTextButton& getButton (QBVoiceMode mode)      { return *buttons[(size_t) mode]; }
    int getHighlightX() const noexcept              { return slide.current; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One step of the highlight's slide to the button that is on. */
    void timerCallback() override;

    juce::Colour colour { 0xffffffff };
    std::array<std::unique_ptr<QBTextButton>, numModes> buttons;

private:
    /** The centre x of the first button that is on, or of the first button when none is. */
    int getChosenCentre() const;

    QBHighlightSlide slide { 8 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBVoiceModeSelector)
};
