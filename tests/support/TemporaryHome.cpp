/*
 * Creates a randomly named home tree in the system's temporary folder, points the process
 * environment at it, and deletes the tree on destruction.
 */
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <random>
#include <string>

TemporaryHome::TemporaryHome()
{
    std::random_device random;
    home = std::filesystem::temp_directory_path() / ("brindlex-tests-" + std::to_string (random()) + std::to_string (random()));

    for (const auto* folder : { "Documents", ".config", ".local/share" })
        std::filesystem::create_directories (home / folder);

    // The final 1 replaces values inherited from the environment; 0 would keep them.
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
}

TemporaryHome::~TemporaryHome()
{
    // With an error_code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
}
