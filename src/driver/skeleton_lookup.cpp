#include "driver/skeleton_lookup.h"

#include <unistd.h>

#include <filesystem>

#include "support/run.h"

#ifndef ZELKO_INSTALLED_DATADIR
#define ZELKO_INSTALLED_DATADIR "/usr/local/share/zelko"
#endif

namespace zelko {

// One readlink into room that grows until the name fits (the file system's
// read_symlink asks lstat for the size first).
std::string executable_dir() {
    std::string exe(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
        if (n < 0) return "";
        if (static_cast<std::size_t>(n) < exe.size()) {
            exe.resize(static_cast<std::size_t>(n));
            break;
        }
        exe.resize(exe.size() * 2);
    }
    return std::filesystem::path(exe).parent_path().string();
}

// Beside the executable, then its installed data directory relative to bin/
// (so a tree installed under another prefix still finds its skeletons), then
// the data directory this build was configured to install into.
std::vector<std::string> skeleton_dirs() {
    std::vector<std::string> dirs{""};
    std::string exe_dir = executable_dir();
    if (!exe_dir.empty()) {
        dirs.push_back(exe_dir);
        dirs.push_back(exe_dir + "/../share/zelko");
    }
    dirs.push_back(ZELKO_INSTALLED_DATADIR);
    return dirs;
}

file_ptr open_first(const std::string& name, const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) {
        file_ptr file = open_file(dir.empty() ? name : dir + "/" + name, "r");
        if (file) return file;
    }
    return nullptr;
}

file_ptr open_skeleton(const std::string& name) {
    if (file_ptr here = open_file(name, "r")) return here;
    if (state.skeleton_dirs.empty()) state.skeleton_dirs = skeleton_dirs();
    for (const std::string& dir : state.skeleton_dirs)
        if (!dir.empty())
            if (file_ptr file = open_file(dir + "/" + name, "r")) return file;
    return nullptr;
}

}  // namespace zelko
