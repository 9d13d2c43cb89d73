/*
 * Holds the settings and state shared by a whole run, and handles its messages and the clean-up of
 * its temporary files. A created file is recorded in the run state and, unless temporaries are
 * kept, also in a fixed table of names, because a signal handler cannot safely walk strings and
 * vectors. Normal removal takes a name off both, while the handler reads the table alone. A fatal
 * exit cleans up first and then unwinds by exception.
 */
#include "support/run.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/safe_file.h"

namespace zelko {

run_settings settings;
run_state state;

namespace {

// Names a signal handler unlinks. A slot is filled before it is marked used,
// and a handler reads only used slots, so it never sees half a name.
constexpr int watched_capacity = 16;
constexpr std::size_t watched_name_size = 4096;
char watched_names[watched_capacity][watched_name_size];
volatile sig_atomic_t watched_used[watched_capacity];

constexpr int cleaned_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Calls only async-signal-safe functions. The signal is blocked while its handler runs, so the
// raised one arrives on return and ends the process by the default action, letting the parent see
// which signal it was.
extern "C" void remove_watched_and_reraise(int signal_number) {
    for (int i = 0; i < watched_capacity; ++i)
        if (watched_used[i]) unlink(watched_names[i]);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

void watch_file(const std::string& name) {
    // The terminator needs a byte too, so 4095 bytes is the longest name that gets a slot.
    if (name.size() >= watched_name_size) return;
    for (int i = 0; i < watched_capacity; ++i)
        if (watched_used[i] && name == watched_names[i]) return;
    for (int i = 0; i < watched_capacity; ++i)
        if (!watched_used[i]) {
            std::memcpy(watched_names[i], name.c_str(), name.size() + 1);
            watched_used[i] = 1;
            return;
        }
}

void unwatch_file(const std::string& name) {
    for (int i = 0; i < watched_capacity; ++i)
        if (watched_used[i] && name == watched_names[i]) watched_used[i] = 0;
}

// A signal that is ignored (nohup, a background job) stays ignored.
signal_clean_up::signal_clean_up() {
    for (int i = 0; i < 3; ++i) {
        int s = cleaned_signals[i];
        // With a null new action this only reads the current one, which the destructor later puts
        // back.
        if (sigaction(s, nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = remove_watched_and_reraise;
        sigemptyset(&handler.sa_mask);
        // Blocks the other clean-up signals as well, so that one cannot interrupt the handler
        // halfway through the table.
        for (int other : cleaned_signals) sigaddset(&handler.sa_mask, other);
        installed_[i] = sigaction(s, &handler, nullptr) == 0;
    }
}

signal_clean_up::~signal_clean_up() {
    for (int i = 0; i < 3; ++i)
        if (installed_[i]) sigaction(cleaned_signals[i], &previous_[i], nullptr);
    for (int i = 0; i < watched_capacity; ++i) watched_used[i] = 0;
}

void note_temp_created(const std::string& name) {
    if (std::find(state.created_temps.begin(), state.created_temps.end(), name) ==
        state.created_temps.end())
        state.created_temps.push_back(name);
    if (!settings.keep_temps) watch_file(name);
}

void remove_temp_files() {
    static const char* const order[] = {"sa.tmp", "gram.tmp", "lrp.tab", "prec.tmp",
                                        "suport.tmp"};
    for (const char* name : order) {
        auto& made = state.created_temps;
        auto it = std::find(made.begin(), made.end(), name);
        if (it == made.end()) continue;  // never touch a file this run did not create
        std::remove(name);
        // Once unwatched, a later signal cannot unlink a new file of the same name.
        unwatch_file(name);
        made.erase(it);
    }
}

void clean_up_failed_run() {
    if (!settings.keep_temps) remove_temp_files();
    discard_outputs();
}

void zelko_exit(int code) {
    clean_up_failed_run();
    // Throwing instead of exiting lets destructors on the way run, so gathered diagnostics still
    // get written.
    throw exit_request{code};
}

void reset_run() {
    settings = run_settings{};
    state = run_state{};
}

namespace {

void write_gathered_diagnostics() {
    std::string& text = state.gathered_diagnostics;
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    text.clear();
}

void append_formatted(std::string& out, const char* format, va_list args) {
    char first[256];
    // The first vsnprintf uses up args, so the second needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(first, sizeof first, format, args);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof first) {
        out.append(first, static_cast<std::size_t>(n));
    } else if (n > 0) {
        std::size_t at = out.size();
        // One extra byte takes the terminator: a 256-character message misses the buffer, grows
        // the string by 257, and is then cut back to 256.
        out.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, again);
        out.resize(at + static_cast<std::size_t>(n));
    }
    va_end(again);
}

}  // namespace

void say(const char* format, ...) {
    // Held diagnostics go out first, keeping them ahead of output that was produced after them.
    write_gathered_diagnostics();
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

void diagnose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (state.gathering_diagnostics)
        append_formatted(state.gathered_diagnostics, format, args);
    else
        std::vfprintf(stderr, format, args);
    va_end(args);
}

gathered_diagnostics::gathered_diagnostics() { state.gathering_diagnostics = true; }

gathered_diagnostics::~gathered_diagnostics() {
    write_gathered_diagnostics();
    state.gathering_diagnostics = false;
}

}  // namespace zelko
