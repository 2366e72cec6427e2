#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

class QBProcessor;
class QBManager;

/**
    The undo history: a ring of snapshots of the layers, modulation engines, master and XY pad,
    recorded on the message thread before an editor control changes an engine.
*/
class QBActionManager
{
public:
    static constexpr int numSnapshots = 40;

    QBActionManager (QBProcessor& processor, QBManager& manager);
    ~QBActionManager();

    bool canUndo() const noexcept   { return false; }
    bool canRedo() const noexcept   { return false; }

private:
    QBProcessor& processor;
    QBManager& manager;
    std::array<std::unique_ptr<juce::XmlElement>, numSnapshots> snapshots;

    JUCE_DECLARE_NON_COPYABLE (QBActionManager)
};
