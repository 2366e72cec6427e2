#pragma once

#include <atomic>

namespace qbr
{

/**
    A setting that one thread writes while another reads it, where each read only needs to see
    either the old or the new value and nothing else is ordered by it (an engine setting the
    editor writes and the audio thread reads). Reads and writes look like those of a plain value.
*/
template <typename Type>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (Type initial = {}) noexcept : value (initial) {}

    RelaxedAtomic (const RelaxedAtomic&) = delete;

    RelaxedAtomic& operator= (Type newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept   { return *this = other.load(); }

    Type load() const noexcept      { return value.load (std::memory_order_relaxed); }
    operator Type() const noexcept  { return load(); }

private:
    std::atomic<Type> value;
};

} // namespace qbr
