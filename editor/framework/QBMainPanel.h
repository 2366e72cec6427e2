#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBPlaceholderPlate.h"
#include "engine/sampler/QBMaster.h"

/**
    Page 0, the main page: the top bar with settings, undo and redo, the master volume, the
    standalone tempo and the level meters. Kept on top of the other pages by the editor. Message
    thread only.
*/
class QBMainPanel : public juce::Component,
                    public QBManager::Listener,
                    public QBMaster::Listener
{
public:
    explicit QBMainPanel (QBManager& manager);
    ~QBMainPanel() override;

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMainPanel)
};
