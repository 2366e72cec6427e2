#pragma once

#include "editor/framework/QBDefaultLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class QBProcessor;

/**
    The instrument's editor window content. The framework owns it and deletes it before the
    processor. It opens at the size stored in the instrument state (1024 x 768 by default), held
    within the limits of the display it opens on, and writes every new size of its own back
    into the state, so that what is stored is always a size it has shown. The instance's popup
    controller lies over everything; it belongs to the manager and is only lent to the editor
    while it is open. Message thread only.
*/
class QBEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr double aspectRatio = 4.0 / 3.0;

    /** The sizes the editor takes on a display: 4:3, from 30 % to 95 % of the height of the
        display's user area. */
    struct SizeLimits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;

        /** Each side of the size held within its limits. */
        juce::Point<int> hold (int width, int height) const;
    };

    /** The limits on a display whose user area is `displayHeight` pixels high. */
    static SizeLimits sizeLimitsFor (int displayHeight);

    explicit QBEditor (QBProcessor& processor);
    ~QBEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The limits on the display the editor is on, or would open on; none without a display. */
    std::optional<SizeLimits> getSizeLimits() const;

private:
    QBProcessor& processor;
    QBDefaultLAF defaultLAF;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEditor)
};
