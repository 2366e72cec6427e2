#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QBEditor;
class QBProcessor;

/**
    The snapshot tool's list of pictures: every page, widget and resource sheet that a person
    should look at, each under a name that becomes its file ("resources/icons" is written to
    "resources/icons.png"). A source file adds its own with BRINDLEX_SNAPSHOT; the tool renders
    them in name order on the message thread, with no display.
*/
class SnapshotRegistry
{
public:
    using Render = std::function<juce::Image()>;

    struct Snapshot
    {
        juce::String name;
        Render render;
    };

    static SnapshotRegistry& getInstance();

    void add (const juce::String& name, Render render);

    /** Every snapshot, sorted by name. */
    std::vector<Snapshot> getSnapshots() const;

    /** Draws a component at the given size as a page would show it. */
    static juce::Image renderComponent (juce::Component& component, int width, int height);

    /** Draws a component at its present size. */
    static juce::Image snapshotOf (juce::Component& component);

    /** One processor for the snapshots that need an instrument (made on first use; it also
        keeps the shared image set alive). */
    static QBProcessor& getProcessor();

    /** Opens the shared processor's editor at a size (on a 1080-pixel display), lets `use` look
        at it, and closes it. */
    static void withEditor (int width, int height, const std::function<void (QBEditor&)>& use);

    /** Opens `processor`'s editor at a size (on a 1080-pixel display) on `page`, lets
        `prepare` set up the instrument and the editor, and pictures the page alone. */
    static juce::Image renderPage (QBProcessor& processor, juce::Point<int> size, int page,
                                   const std::function<void (QBEditor&)>& prepare);

    /** Lets the tool destroy the processor before the framework shuts down. */
    static void releaseProcessor();

private:
    std::vector<Snapshot> snapshots;
};

/** Registers a snapshot from a source file of the tool:
        BRINDLEX_SNAPSHOT ("resources/icons", [] { return juce::Image (...); })                  */
#define BRINDLEX_SNAPSHOT_JOIN2(a, b) a##b
#define BRINDLEX_SNAPSHOT_JOIN(a, b) BRINDLEX_SNAPSHOT_JOIN2 (a, b)
#define BRINDLEX_SNAPSHOT(name, render) \
    static const bool BRINDLEX_SNAPSHOT_JOIN (snapshotRegistered, __LINE__) = \
        (SnapshotRegistry::getInstance().add (name, render), true)
