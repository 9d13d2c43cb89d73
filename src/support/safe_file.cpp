#include "support/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "support/run.h"

namespace zelko {
namespace {

int open_flags(const char* mode) {
    bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return update ? O_RDWR : O_RDONLY;
    }
}

[[noreturn]] void cannot_write(const std::string& name) {
    say("[ZELKO] Error: can not write file %s.\n", name.c_str());
    zelko_exit(2);
}


// A new file beside `real`, named after it and this process, created
// exclusively (so nothing of that name is ever overwritten). -1 on failure.
int create_beside(const std::string& real, std::string& path) {
    std::size_t slash = real.rfind('/');
    std::string dir = slash == std::string::npos ? "" : real.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
    std::string stem = dir + "." + base + ".zelko-" + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::string link_target(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    if (ec) return name;
    bool linked = false;
    for (int depth = 0; depth < 40 && fs::is_symlink(p, ec); ++depth) {
        fs::path to = fs::read_symlink(p, ec);
        if (ec) return name;
        p = to.is_absolute() ? to : p.parent_path() / to;
        linked = true;
    }
    if (!linked) return name;
    fs::path target = fs::weakly_canonical(p, ec);
    return ec ? p.string() : target.string();
}

const held_temp* held_temp_file(const std::string& name) {
    for (const auto& held : state.held_temps)
        if (held->name == name) return held.get();
    return nullptr;
}

file_ptr open_own_file(const std::string& name, const char* mode) {
    if (mode[0] == 'r' && mode[1] == '\0')
        if (const held_temp* held = held_temp_file(name))
            return file_ptr(fmemopen(held->data, held->size, "r"));
    int fd = open(name.c_str(), open_flags(mode) | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ELOOP) {
        say("[ZELKO] Error: %s is a symbolic link.\n", name.c_str());
        zelko_exit(2);
    }
    if (fd < 0) return nullptr;
    file_ptr f(fdopen(fd, mode));
    if (!f) close(fd);
    return f;
}

file_ptr create_temp_file(const std::string& name, const char* mode) {
    struct stat st;
    if (!settings.keep_temps && lstat(name.c_str(), &st) != 0 && errno == ENOENT) {
        std::erase_if(state.held_temps, [&](const auto& held) { return held->name == name; });
        auto& held = state.held_temps.emplace_back(std::make_unique<held_temp>(name));
        if (file_ptr f{open_memstream(&held->data, &held->size)}) return f;
        state.held_temps.pop_back();
    }
    file_ptr f = open_own_file(name, mode);
    if (!f) {
        say("[ZELKO] Open file %s error.\n", name.c_str());
        zelko_exit(2);
    }
    note_temp_created(name);
    return f;
}

void check_written(std::FILE* f, const std::string& name) {
    if (std::fflush(f) != 0 || std::ferror(f)) cannot_write(name);
}

void close_checked(file_ptr& f, const std::string& name) {
    if (!f) return;
    std::FILE* raw = f.release();
    bool failed = std::fflush(raw) != 0 || std::ferror(raw);
    failed = std::fclose(raw) != 0 || failed;
    if (failed) cannot_write(name);
}

file_ptr create_output(const std::string& name, const char* mode) {
    struct stat st;
    // A device or a pipe (also through a link such as /dev/stdout, which
    // leads to no path of the file system) is written in place.
    if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return open_file(name, mode);
    std::string real = link_target(name);
    bool exists = stat(real.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return nullptr;
    if (exists && !S_ISREG(st.st_mode)) return open_file(real, mode);  // a device or a pipe: written in place
    std::string path;
    int fd = create_beside(real, path);
    if (fd < 0) return nullptr;
    watch_file(path);
    state.outputs.push_back({name, real, path});
    if (exists) fchmod(fd, st.st_mode & 07777);
    file_ptr f(fdopen(fd, mode));
    if (!f) close(fd);
    return f;
}

std::string output_path(const std::string& name) {
    for (auto it = state.outputs.rbegin(); it != state.outputs.rend(); ++it)
        if (it->name == name) return it->path;
    return name;
}

namespace {

// Puts the new file `path` in the place of `real`. Over an existing file the
// two are swapped in one step and the old one, now under the new name, is
// removed: a rename over an existing file makes ext4 (and others) write the
// new file's data out before the rename returns, which costs a small run
// about as much as all the rest of its file traffic. Where the swap is not
// available (another file system, no file of that name), a plain rename.
bool put_in_place(const std::string& path, const std::string& real) {
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, real.c_str(), RENAME_EXCHANGE) == 0) {
        if (unlink(path.c_str()) == 0) return true;
        // The old file cannot be removed from the new name: swap back and
        // rename as before, so no second file is left.
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, real.c_str(), RENAME_EXCHANGE) != 0) return false;
    }
    return std::rename(path.c_str(), real.c_str()) == 0;
}

}  // namespace

void commit_outputs() {
    while (!state.outputs.empty()) {
        staged_output out = state.outputs.front();
        if (!put_in_place(out.path, out.real)) cannot_write(out.name);
        unwatch_file(out.path);
        state.outputs.erase(state.outputs.begin());
    }
}

void discard_outputs() {
    for (const staged_output& out : state.outputs) {
        unlink(out.path.c_str());
        unwatch_file(out.path);
    }
    state.outputs.clear();
}

}  // namespace zelko

namespace zelko {

working_directory_lock::working_directory_lock() {
    fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        if (settings.verbose) say("[ZELKO] waiting for another run in this directory...\n");
        std::fflush(stdout);
        int r;
        while ((r = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (r == 0) return;
    }
    close(fd_);  // no locks on this file system: go on as without them
    fd_ = -1;
}

working_directory_lock::~working_directory_lock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace zelko
