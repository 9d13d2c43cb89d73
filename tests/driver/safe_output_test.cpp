// Runs that never lose or corrupt data: outputs are whole or untouched, every
// write is checked, signals and planted links leave nothing behind, and runs
// in one directory take turns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

using namespace zelko::test;

namespace {

const std::string zelko_binary = std::string(ZELKO_BINARY_DIR) + "/zelko";

const char* const good_grammar = "#include <stdio.h>\n%%\n%left '+'\n%%\ne : e '+' e | x ;\n%%\n";

const std::vector<std::string> temporaries{"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp", "lrp.tab", "lrp.tmp"};

std::set<std::string> directory_entries() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

std::set<std::string> with_skeletons(std::set<std::string> names) {
    names.insert({"parser1.gen", "parser2.gen", "zelkolex.gen"});
    return names;
}

// Runs the program as its own process with `setup` applied in the child
// (limits, signal dispositions); returns the wait status and fills `printed`.
template <typename Setup>
int run_process(const std::vector<std::string>& args, std::string* printed, Setup setup) {
    std::string capture = "../zelko-printed-" + std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        setup();
        std::vector<char*> argv{const_cast<char*>(zelko_binary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(zelko_binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (printed) *printed = read_file(capture);
    std::remove(capture.c_str());
    return status;
}

class SafeOutput : public testing::Test {
protected:
    scratch_dir dir;
};

// A run that fails leaves the out-file, zelko.out and the table file exactly
// as they were, and no file of its own.
TEST_F(SafeOutput, FailedRunLeavesThePreviousOutputsAsTheyWere) {
    const struct {
        const char* why;
        std::string grammar;
        int status;
        bool damaged_skeleton = false;
    } failures[] = {
        {"syntax error", "decl\n%%\n%%\na b ;\n", 2},
        {"bad precedence", "%%\n%left 3\n%%\ne : e '+' e | x ;\n", 1},
        {"unreadable precedence", "%%\n%left '+' \x80 '*'\n%%\ne : e '+' e | e '*' e | x ;\n", 2},
        {"reserved name", "%%\n%%\nerror : y ;\n", 2},
        {"no rules", "decl only\n", 2},
        {"damaged skeleton", good_grammar, 2, true},
    };
    const std::vector<std::string> outputs{"lrparser.c", "zelko.out", "lalr0.tbl"};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.why);
        copy_skeletons();
        if (f.damaged_skeleton) {
            std::string text = read_file("parser2.gen");
            text[text.size() / 2] ^= 1;
            write_file("parser2.gen", text);
        }
        write_file("g.zy", f.grammar);
        for (const auto& o : outputs) write_file(o, "previous " + o + "\n");
        EXPECT_EQ(run_zelko_captured({"g.zy", "-d", "-h"}), f.status);
        for (const auto& o : outputs) EXPECT_EQ(read_file(o), "previous " + o + "\n") << o;
        EXPECT_EQ(directory_entries(), with_skeletons({"g.zy", "lrparser.c", "zelko.out", "lalr0.tbl"}));
    }
}

// The outputs are new files put in the place of the old ones: a second name
// of an old output (a hard link) and a reader that has it open keep the old
// text, and nothing is left under the new names.
TEST_F(SafeOutput, SuccessfulRunReplacesTheOutputsKeepingTheirModes) {
    copy_skeletons();
    write_file("g.zy", good_grammar);
    for (const char* o : {"lrparser.c", "zelko.out", "lalr0.tbl"}) {
        write_file(o, "previous\n");
        chmod(o, 0640);
    }
    std::filesystem::create_hard_link("lrparser.c", "old.c");
    int reader = open("zelko.out", O_RDONLY);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(run_zelko_captured({"g.zy", "-d", "-h"}), 0);
    for (const char* o : {"lrparser.c", "zelko.out", "lalr0.tbl"}) {
        EXPECT_NE(read_file(o), "previous\n") << o;
        struct stat st;
        ASSERT_EQ(stat(o, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << o;
        EXPECT_EQ(st.st_nlink, 1u) << o;
    }
    EXPECT_EQ(read_file("old.c"), "previous\n");
    char seen[16] = {};
    EXPECT_EQ(pread(reader, seen, sizeof seen - 1, 0), 9);
    EXPECT_STREQ(seen, "previous\n");
    close(reader);
    EXPECT_EQ(read_file("lrparser.c").substr(0, 19), "#include <stdio.h>\n");
    EXPECT_EQ(directory_entries(), with_skeletons({"g.zy", "lrparser.c", "zelko.out", "lalr0.tbl", "old.c"}));
}

// An output name that is a link: the file it leads to gets the output, the
// link stays.
TEST_F(SafeOutput, OutputsThroughLinksReplaceTheFileTheyLeadTo) {
    copy_skeletons();
    write_file("g.zy", good_grammar);
    std::filesystem::create_directory("real");
    std::filesystem::create_symlink("real/parser.c", "out.c");
    std::filesystem::create_symlink("real/dump.txt", "zelko.out");
    EXPECT_EQ(run_zelko_captured({"g.zy", "out.c", "-d"}), 0);
    EXPECT_TRUE(std::filesystem::is_symlink("out.c"));
    EXPECT_TRUE(std::filesystem::is_symlink("zelko.out"));
    EXPECT_EQ(read_file("real/parser.c").substr(0, 19), "#include <stdio.h>\n");
    EXPECT_NE(read_file("real/dump.txt").find("Production rules"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("real"), std::filesystem::directory_iterator()), 2);
}

// A write that fails anywhere is reported with the file's name and status 2;
// nothing of the run stays and the previous output is kept. The file size
// limit stands in for a full disk.
TEST_F(SafeOutput, WriteFailuresEndTheRunWithStatusTwo) {
    for (const char* g : {"php.zy", "calc.zy"}) std::filesystem::copy_file(corpus_grammar(g), g);
    const struct {
        const char* grammar;
        std::vector<std::string> options;
        rlim_t limit;
        const char* failed_file;
    } cases[] = {
        // Without -k the temporary files are held in memory: the output is
        // the first file to pass the limit.
        {"php.zy", {}, 1000, "out.c"},
        {"php.zy", {"-k"}, 1000, "gram.tmp"},
        {"php.zy", {"-k"}, 30000, "sa.tmp"},
        {"php.zy", {"-h"}, 40000, "lalr0.tbl"},
        {"php.zy", {"-k"}, 100000, "lrp.tab"},
        {"php.zy", {}, 100000, "out.c"},
        {"calc.zy", {}, 50000, "out.c"},
        {"calc.zy", {"-d"}, 53000, "zelko.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.grammar) + " " + std::to_string(c.limit) + (c.options.empty() ? "" : " " + c.options[0]));
        write_file("out.c", "previous\n");
        std::vector<std::string> args{c.grammar, "out.c"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string printed;
        int status = run_process(args, &printed, [&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(printed, std::string("[ZELKO] Error: can not write file ") + c.failed_file + ".\n");
        EXPECT_EQ(read_file("out.c"), "previous\n");
        std::set<std::string> left = directory_entries();
        if (std::find(c.options.begin(), c.options.end(), "-k") != c.options.end())
            for (const std::string& kept : temporaries) left.erase(kept), std::remove(kept.c_str());
        EXPECT_EQ(left, (std::set<std::string>{"php.zy", "calc.zy", "out.c"}));
    }
}

TEST_F(SafeOutput, DeviceThatCannotBeWrittenIsReported) {
    copy_skeletons();
    write_file("g.zy", good_grammar);
    std::string printed;
    EXPECT_EQ(run_zelko_captured({"g.zy", "/dev/full"}, &printed), 2);
    EXPECT_EQ(printed, "[ZELKO] Error: can not write file /dev/full.\n");
    EXPECT_EQ(directory_entries(), with_skeletons({"g.zy"}));
    // A device that takes the output is written in place.
    EXPECT_EQ(run_zelko_captured({"g.zy", "/dev/null"}, &printed), 0);
}

// An out-file that is a pipe gets the whole output through one opening: a
// named FIFO (opened twice, its reader would see the end after the
// declarations and the run would wait for a new reader for ever), and
// /dev/stdout when standard output is a pipe (a link to no path).
TEST_F(SafeOutput, PipesAsOutFileTakeTheWholeOutput) {
    copy_skeletons();
    write_file("g.zy", good_grammar);
    ASSERT_EQ(run_zelko_captured({"g.zy", "expected.c"}), 0);
    const std::string expected = read_file("expected.c");
    ASSERT_EQ(mkfifo("fifo.c", 0600), 0);
    for (const std::string out : {"fifo.c", "/dev/stdout"}) {
        SCOPED_TRACE(out);
        const bool to_stdout = out == "/dev/stdout";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(to_stdout ? fds[1] : null, 1);
            close(fds[0]);
            close(fds[1]);
            execl(zelko_binary.c_str(), zelko_binary.c_str(), "g.zy", out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        int reading = to_stdout ? fds[0] : open("fifo.c", O_RDONLY);
        std::string got;
        char block[4096];
        for (ssize_t n; (n = read(reading, block, sizeof block)) > 0;) got.append(block, static_cast<std::size_t>(n));
        close(reading);
        if (!to_stdout) close(fds[0]);
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run did not end";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(directory_entries(), with_skeletons({"g.zy", "expected.c", "fifo.c"}));
}

// A run stopped by a signal removes what it created and ends as the signal
// does. The grammar is a pipe, so the run waits in the middle of its split.
TEST_F(SafeOutput, SignalsRemoveTheRunsFilesAndEndTheRun) {
    // While the run waits: g.zy, out.c and its new file, with -k also the four
    // temporary files of the split (which -k keeps).
    const std::set<std::string> split_files{"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp"};
    const struct {
        int sig;
        bool keep;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
    for (const auto& c : cases) {
        const int sig = c.sig;
        SCOPED_TRACE(std::to_string(sig) + (c.keep ? " -k" : ""));
        std::set<std::string> left{"g.zy", "out.c"};
        if (c.keep) left.insert(split_files.begin(), split_files.end());
        const std::size_t waiting = c.keep ? 7 : 3;
        write_file("out.c", "previous\n");
        ASSERT_EQ(mkfifo("g.zy", 0600), 0);
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open("/dev/null", O_WRONLY);
            dup2(fd, 1);
            for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
            execl(zelko_binary.c_str(), zelko_binary.c_str(), "g.zy", "out.c", c.keep ? "-k" : static_cast<char*>(nullptr),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int writer = open("g.zy", O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, "decl\n%%\n", 8), 8);
        for (int i = 0; i < 1000 && directory_entries().size() < waiting; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(directory_entries().size(), waiting);
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        close(writer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(directory_entries(), left);
        EXPECT_EQ(read_file("out.c"), "previous\n");
        for (const std::string& name : left)
            if (name != "out.c") std::remove(name.c_str());
    }
}

// A planted link of a temporary file's name is never followed.
TEST_F(SafeOutput, TemporaryFileNamesThatAreLinksAreRefused) {
    copy_skeletons();
    write_file("g.zy", good_grammar);
    for (const std::string& name : temporaries) {
        SCOPED_TRACE(name);
        for (bool dangling : {false, true}) {
            if (!dangling) write_file("victim", "keep\n");
            std::filesystem::create_symlink("victim", name);
            std::string printed;
            EXPECT_EQ(run_zelko_captured({"g.zy"}, &printed), 2);
            EXPECT_EQ(printed, "[ZELKO] Error: " + name + " is a symbolic link.\n");
            EXPECT_EQ(file_exists("victim"), !dangling);
            EXPECT_EQ(read_file("victim"), dangling ? "" : "keep\n");
            std::set<std::string> expected = with_skeletons({"g.zy", name});
            if (!dangling) expected.insert("victim");
            EXPECT_EQ(directory_entries(), expected);
            std::remove(name.c_str());
            std::remove("victim");
        }
    }
    // Regular files of those names are the program's own: overwritten, removed.
    for (const std::string& name : temporaries) write_file(name, "stale\n");
    EXPECT_EQ(run_zelko_captured({"g.zy"}), 0);
    EXPECT_EQ(directory_entries(), with_skeletons({"g.zy", "lrparser.c"}));
}

// The checks that keep a run from overwriting its input compare files, not
// names, and cover the dump and the table file.
TEST_F(SafeOutput, NameChecksFollowLinksAndCoverEveryOutput) {
    write_file("g.zy", good_grammar);
    write_file("gram.tmp", good_grammar);
    std::filesystem::create_symlink("gram.tmp", "to-gram.zy");
    std::filesystem::create_symlink("gram.tmp", "to-gram.c");
    std::filesystem::create_hard_link("g.zy", "hard.zy");
    std::filesystem::create_symlink("sa.tmp", "to-sa.c");  // leads nowhere yet
    const struct {
        std::vector<std::string> args;
        std::string printed;
    } cases[] = {
        {{"zelko.out", "-d"}, "output file zelko.out is the grammar file"},
        {{"lalr0.tbl", "-h"}, "output file lalr0.tbl is the grammar file"},
        {{"lalr4.tbl", "-h", "-s4"}, "output file lalr4.tbl is the grammar file"},
        {{"g.zy", "hard.zy"}, "output file hard.zy is the grammar file"},
        {{"to-gram.zy"}, "to-gram.zy is the name of a temporary file"},
        {{"g.zy", "to-gram.c"}, "to-gram.c is the name of a temporary file"},
        {{"g.zy", "-d"}, "zelko.out is the name of a temporary file"},
        {{"g.zy", "to-sa.c"}, "to-sa.c is the name of a temporary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        for (const std::string& a : c.args)
            if (a == "zelko.out" || a.ends_with(".tbl")) write_file(a, good_grammar);
        if (c.args[0] == "g.zy" && c.args[1] == "-d") std::filesystem::create_symlink("gram.tmp", "zelko.out");
        std::string printed;
        EXPECT_EQ(run_zelko_captured(c.args, &printed), 1);
        EXPECT_EQ(printed, "[ZELKO] Error: " + c.printed + ".\n");
        EXPECT_EQ(read_file("gram.tmp"), good_grammar);
        EXPECT_EQ(read_file("g.zy"), good_grammar);
        std::remove("zelko.out");
    }
}

// Two runs in one directory take turns: a run waits for the one that holds
// the directory (saying so with -m).
TEST_F(SafeOutput, RunWaitsForTheRunThatHoldsTheDirectory) {
    copy_skeletons();
    write_file("g.zy", good_grammar);
    int held = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        flock(held, LOCK_UN);
    });
    auto start = std::chrono::steady_clock::now();
    std::string printed;
    EXPECT_EQ(run_zelko_captured({"g.zy", "-m"}, &printed), 0);
    release.join();
    close(held);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(printed.find("[ZELKO] waiting for another run in this directory...\n"), 0u) << printed;
    EXPECT_EQ(run_zelko_captured({"g.zy", "-m"}, &printed), 0);
    EXPECT_EQ(printed.find("waiting"), std::string::npos);
}

TEST_F(SafeOutput, ConcurrentRunsInOneDirectoryGiveTheOutputsOfRunsDoneAlone) {
    for (const char* g : {"php.zy", "calc.zy"}) std::filesystem::copy_file(corpus_grammar(g), g);
    ASSERT_EQ(run_command(zelko_binary + " php.zy php.alone"), 0);
    ASSERT_EQ(run_command(zelko_binary + " calc.zy calc.alone -s1"), 0);
    const std::string pair = "(" + zelko_binary + " php.zy php.c & p1=$!; " + zelko_binary +
                             " calc.zy calc.c -s1 & p2=$!; wait $p1 || exit 1; wait $p2 || exit 1) >/dev/null 2>&1";
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(run_command(pair), 0);
        ASSERT_EQ(read_file("php.c"), read_file("php.alone"));
        ASSERT_EQ(read_file("calc.c"), read_file("calc.alone"));
    }
}

}  // namespace
