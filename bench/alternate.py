#!/usr/bin/env python3
"""Runs commands in turn and prints, a line each, "seconds peak-MB": the
median wall time of its runs and its peak resident memory.

Usage: alternate.py RUNS LIMIT DIR COMMAND [COMMAND ...]

Each COMMAND is one string, split as a shell splits words, run in DIR with
its output thrown away. The commands take turns (A B C A B C ...), so a
drift of the machine's speed touches all of them alike; each run is timed
from its start to its end by this process itself, with no timing program
around it whose own start would be counted. A command that fails, or runs
longer than LIMIT seconds, prints "- -" and is not run again. The peak is
read by /usr/bin/time in one more run of each command: a process started
from this one would count this one's memory as its own floor.
"""
import os
import shlex
import shutil
import signal
import statistics
import sys
import time


def run_once(argv, limit, quiet):
    """Seconds of one run, or None when it failed or was stopped."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=quiet)
    stopped = []

    def stop(_signum, _frame):
        stopped.append(True)
        os.kill(pid, signal.SIGKILL)

    signal.signal(signal.SIGALRM, stop)
    signal.setitimer(signal.ITIMER_REAL, limit)
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - start
    signal.setitimer(signal.ITIMER_REAL, 0)
    if stopped or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        return None
    return seconds


def peak_kb(argv, limit, quiet):
    """The peak resident memory of one run in KB, by /usr/bin/time."""
    report = "alternate-peak.txt"
    if run_once(["/usr/bin/time", "-f", "%M", "-o", report] + argv, limit, quiet) is None:
        return None
    with open(report) as f:
        kb = int(f.read().split()[-1])
    os.remove(report)
    return kb


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    runs, limit = int(sys.argv[1]), float(sys.argv[2])
    os.chdir(sys.argv[3])
    commands = [shlex.split(c) for c in sys.argv[4:]]
    for argv in commands:
        argv[0] = shutil.which(argv[0]) or argv[0]
    null = os.open(os.devnull, os.O_RDWR)
    quiet = [(os.POSIX_SPAWN_DUP2, null, fd) for fd in (0, 1, 2)]
    samples = [[] for _ in commands]
    failed = [False] * len(commands)
    for _ in range(runs):
        for i, argv in enumerate(commands):
            if failed[i]:
                continue
            sample = run_once(argv, limit, quiet)
            if sample is None:
                failed[i] = True
            else:
                samples[i].append(sample)
    for i, argv in enumerate(commands):
        kb = None if failed[i] or not samples[i] else peak_kb(argv, limit, quiet)
        if kb is None:
            print("- -")
        else:
            print("%.4f %.1f" % (statistics.median(samples[i]), kb / 1024))


if __name__ == "__main__":
    main()
