#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/**
    The program's images, looked up by resource name, shared by every instance in the process:
    created by the first processor and destroyed with the last.
*/
class QBImages
{
public:
    QBImages();

    /** Returns the process-wide image set, creating it when no instance holds one. */
    static std::shared_ptr<QBImages> getOrCreate();

    juce::Image getImage (const juce::String& resourceName) const;

private:
    JUCE_DECLARE_NON_COPYABLE (QBImages)
};
