#pragma once

#include <filesystem>

/**
    Points HOME and the XDG folders at a fresh temporary folder for the lifetime of the object, so
    that neither the program nor a hosted plug-in reads or writes the real home folder. Made
    once, in a test binary's main, before anything else runs.
*/
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const std::filesystem::path& path() const noexcept   { return home; }

private:
    std::filesystem::path home;
};
