"""Inside the timed regions of both programs, and of every copy, as the
watching fixture (tests/fixtures/watch_timed_regions.cpp) sees them: no
known-answer check (every check comes after a run's last clock reading);
where page faults can be counted, no page fault, also while another
process takes turns on the run's CPU, and none in a benchmark's first use
of its state on the stack, with every stack page below its caller
unwritten and its frame at each eighth of a page; and a monotonic-clock mark once a
window of CPU time at most, with one at each end of a run, never one a
pass.
Usage: timed_regions_test.py --emulator=COMMAND <count faults: yes|no>
                             <cpubench> <cpubench-timed>"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
import programs

EMULATOR, COUNT_FAULTS, CPUBENCH, TIMED = programs.arguments(
    ["count faults: yes|no", "cpubench", "cpubench-timed"])
LINE = re.compile(r"^watched: (\d+) checks, (\d+) inside a timed region, "
                  r"(\d+) faults inside, (\d+) monotonic reads inside in "
                  r"([0-9.]+) CPU seconds$")
# The CPU seconds of a window (kWindowSeconds of src/timed/measure/control.h).
WINDOW_SECONDS = 0.010

CASES = [
    # program, arguments, processes, checks; cpubench-timed's processes
    # include its sampler, which ends when asked and checks nothing.
    (CPUBENCH, [], 1, 2),
    (TIMED, ["--seconds", "0.3", "--repeat", "2"], 2, 4),
    # One copy alone, then two at once: each copy checks its own run.
    (TIMED, ["--seconds", "0.3", "--repeat", "1", "--only", "dhrystone",
             "--copies", "2"], 5, 3),
]
# On two CPUs that two spinning processes share, so that the run is
# preempted and moved again and again: the kernel then writes to the
# thread's memory (its restartable-sequence area) inside the timed region,
# and a page still shared with a child since a fork (the sampler's, a
# copy's) would fault there.
TWO = sorted(os.sched_getaffinity(0))[-2:]
CASES += [
    (TIMED, ["--seconds", "0.5", "--repeat", "2", "--only", "dhrystone"], 2, 2, TWO),
    (TIMED, ["--seconds", "0.5", "--repeat", "1", "--only", "dhrystone",
             "--copies", "2"], 5, 3, TWO)]


def spin_on(cpu):
    return subprocess.Popen(
        [sys.executable, "-c", "while True: pass"],
        preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))


# Each benchmark's frame at each eighth of a page below where its caller
# stands (the fixture drops every stack page below the caller first, so
# that a page the setup leaves unwritten faults in the timed region,
# whatever ran on the stack before): the state on the stack, Dhrystone's
# records and arrays above all, is written before the clock starts
# wherever the stack starts.
if COUNT_FAULTS == "yes":
    for eighths in range(8):
        env = {"CPUBENCH_FIXTURE_STACK_EIGHTHS": str(eighths)}
        CASES += [(CPUBENCH, [], 1, 2, None, env),
                  (TIMED, ["--seconds", "0.05", "--repeat", "1",
                           "--sensors", "off"], 1, 2, None, env)]


for exe, args, processes, checks, *more in CASES:
    cpus = more[0] if more else None
    env = dict(os.environ, **(more[1] if len(more) > 1 else {}))
    spinners = [spin_on(c) for c in cpus] if cpus else []
    try:
        proc = programs.run(EMULATOR, exe, *args, env=env, preexec_fn=(
            (lambda: os.sched_setaffinity(0, set(cpus))) if cpus else None))
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()
    assert proc.returncode == 0, (args, proc.returncode, proc.stderr)
    tallies = [LINE.match(line) for line in proc.stderr.splitlines()]
    assert all(tallies) and len(tallies) == processes, (args, proc.stderr)
    got = [sum(int(m.group(k)) for m in tallies) for k in (1, 2, 3)]
    assert got[0] == checks, (args, proc.stderr)
    assert got[1] == 0, (args, "a check inside a timed region", proc.stderr)
    if COUNT_FAULTS == "yes":
        assert got[2] == 0, (args, "page faults inside a timed region", proc.stderr)
    # In each process, at most a mark a window and the two ends of each of
    # its runs (each run checked once).
    for m in tallies:
        reads, seconds, runs = int(m.group(4)), float(m.group(5)), int(m.group(1))
        assert reads <= seconds / WINDOW_SECONDS + 2 * runs, (
            args, "more monotonic-clock reads than windows", m.group(0))
    print("ok  ", os.path.basename(exe), *args, "->", proc.stderr.strip().replace("\n", "; "))
