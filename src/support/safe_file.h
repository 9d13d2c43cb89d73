// Files written so that a run never loses or corrupts data: the program's own
// files are opened without following symbolic links, every write is checked
// when the file is closed, and the outputs (the generated C file, the dump and
// the table file) are written under a new name beside the real one and renamed
// over it only when the whole run succeeded.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "support/run.h"
#include "support/text_file.h"

namespace zelko {

// Opens one of the program's own files in the working directory (a temporary
// file) with a stdio `mode`, never through a symbolic link: a link of that name
// ends the run with "[ZELKO] Error: %s is a symbolic link.\n", status 2. Null
// when the file cannot be opened for another reason. A temporary file held in
// memory is read from there (mode "r").
file_ptr open_own_file(const std::string& name, const char* mode);

// Creates the temporary file `name` with a stdio `mode` ("w" or "w+"). Without
// -k, and while nothing of that name exists, its text is held in memory and
// no file is made: the run then creates, rereads and removes nothing on disk.
// Otherwise it is the file itself, created as open_own_file does and recorded
// for the clean-up. A file that cannot be created ends the run with
// "[ZELKO] Open file %s error.\n", status 2.
file_ptr create_temp_file(const std::string& name, const char* mode);

// The text of the temporary file `name` when it is held in memory (once its
// stream is closed); null when it is a file on disk.
const held_temp* held_temp_file(const std::string& name);

inline std::string_view held_text(const held_temp& held) { return {held.data ? held.data : "", held.size}; }

// Ends the run with "[ZELKO] Error: can not write file %s.\n", status 2, when a
// write to `f` has failed or its buffered text cannot be written now.
void check_written(std::FILE* f, const std::string& name);

// Flushes and closes `f` (when open), reporting a failure as check_written does.
void close_checked(file_ptr& f, const std::string& name);

// The file that `name` stands for: a symbolic link is followed to its end
// (which need not exist yet); `name` itself when it is no link.
std::string link_target(const std::string& name);

// Creates the output `real_name` with a stdio `mode`: as a new file beside it
// (through links, beside the file they lead to) when it is a regular file or
// does not exist yet, else (a device, a pipe) the file itself. Null when it
// cannot be created. Messages keep naming `real_name`.
file_ptr create_output(const std::string& real_name, const char* mode);

// The name under which the output `real_name` is being written (to reopen it).
std::string output_path(const std::string& real_name);

// Renames every output written under a new name over its real name, in the
// order they were created; a failure ends the run as a failed write does.
void commit_outputs();

// Removes the outputs that are still under their new names (a failed run).
void discard_outputs();

}  // namespace zelko

namespace zelko {

// An exclusive lock on the working directory (flock on a descriptor of ".",
// which creates no file), held from before a run's first file until its
// clean-up, so two runs in one directory never share their temporary files.
// A run that finds the directory locked waits (saying so with -m); where the
// directory cannot be locked the run goes on without the lock.
class working_directory_lock {
public:
    working_directory_lock();
    ~working_directory_lock();
    working_directory_lock(const working_directory_lock&) = delete;
    working_directory_lock& operator=(const working_directory_lock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace zelko
