#pragma once

#include "editor/framework/QBDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QBManager;
class QBLibraryManager;

/**
    The library page's search field: its text is the library's preset search text, set on every
    edit, so the preset list filters while the user types. A magnifier sits on the left and a
    clear button on the right while there is text. Names only: the field takes what a preset
    name may hold.

    Built once by the library page, from the library's current search text. Message thread only.
*/
class QBSearchBox : public juce::Component
{
public:
    explicit QBSearchBox (QBManager& manager);
    ~QBSearchBox() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBLibraryManager& library;
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<QBDrawableButton> clearButton;

private:
    void textEdited();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSearchBox)
};
