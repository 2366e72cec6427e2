#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qbr
{

/**
    A process-wide object that lives as long as somebody holds it: the first caller creates it,
    later callers share it, and it goes with its last holder. The record only watches the object
    (a weak reference under a spin lock), so it never keeps it alive. Callable from any thread.
*/
template <typename Type>
class SharedInstance
{
public:
    /** Returns the shared object, creating it with `create` when nobody holds one. */
    template <typename Factory>
    static std::shared_ptr<Type> getOrCreate (Factory&& create)
    {
        auto& r = record();
        const juce::SpinLock::ScopedLockType lock (r.lock);

        if (auto existing = r.instance.lock())
            return existing;

        std::shared_ptr<Type> created = create();
        r.instance = created;
        return created;
    }

    /** Returns the shared object while somebody holds it, otherwise nothing; never creates it. */
    static std::shared_ptr<Type> lock()
    {
        auto& r = record();
        const juce::SpinLock::ScopedLockType lock (r.lock);
        return r.instance.lock();
    }

private:
    struct Record
    {
        juce::SpinLock lock;
        std::weak_ptr<Type> instance;
    };

    // One record per type, whatever factory the callers pass.
    static Record& record()
    {
        static Record r;
        return r;
    }
};

} // namespace qbr
