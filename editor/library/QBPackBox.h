#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    The pack editor of the library page: the selected pack's name, author, pictures and colours,
    edited on a working copy while editing is on. Message thread only.
*/
class QBPackBox : public juce::Component
{
public:
    explicit QBPackBox (QBManager& manager);

    /** Enters or leaves editing (`newPack`: a new pack is being made). */
    void setEditing (bool editing, bool newPack);

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    bool editing = false;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPackBox)
};
