#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

/**
    The program's pictures, parsed once from the embedded resources into drawables and shared by
    every instance in the process: the first processor creates the set, later ones join it, and it
    goes with the last of them. Components ask for a picture by its resource name without the
    file-type suffix ("warning", not "warning_svg").

    The map is filled by the constructor, before the set is published, and only read afterwards,
    so lookups need no lock; the drawables keep their addresses for the set's whole life. The
    shared record is guarded by a spin lock, so processors may be made on any thread. Lookups and
    drawing happen on the message thread.
*/
class QBImages
{
public:
    /** Parses every picture of the embedded resources. The processor makes the set through
        getOrCreate(); constructing one directly makes a private set (for measuring). */
    QBImages();

    /** Returns the process-wide set, building it when no processor holds one. */
    static std::shared_ptr<QBImages> getOrCreate();

    /** Returns the process-wide set while a processor holds it, otherwise nothing. */
    static std::shared_ptr<QBImages> lockShared();

    /** The shared set's drawable under `name`, owned by the set; null for a picture that could
        not be parsed. A name that is not in the set throws std::out_of_range: names are the
        program's constants, so that is a programming error. Null when no processor holds a
        set (it is only asked while one exists). */
    static juce::Drawable* getDrawable (const juce::String& name);

    using Map = std::unordered_map<juce::String, std::unique_ptr<juce::Drawable>>;

    /** Every picture of this set, by name. */
    const Map& getAll() const noexcept      { return drawables; }

private:
    Map drawables;

    JUCE_DECLARE_NON_COPYABLE (QBImages)
};
