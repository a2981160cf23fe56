"""SIGINT, SIGTERM, SIGHUP and SIGXCPU on the real cpubench-timed, with
standard output redirected to a file: the runs that finished are reported,
the run that was interrupted is marked and left out, and the exit status is
128 + the signal.  A second SIGINT from another sender ends the program at
once; SIGTERM, SIGHUP and SIGXCPU again, and SIGINT again from the same
sender, are the same request, `timeout -s TERM`, `-s INT` and `-s HUP`
included (the terminal's second Ctrl-C is timed_terminal_test's); one
ignored at the start stays ignored; the CPU-time limit.  Copies end
with their parent, even one killed by SIGKILL, and a signal while they run
marks them interrupted, never failed.
In two parts, which CTest runs side by side: stops (each signal and how
the program stops for it, copies included) and wrappers (under timeout,
nohup and a shell's trap, the CPU-time limit, a run stopped by SIGSTOP).
Usage: timed_signals_test.py --emulator=COMMAND <cpubench-timed>
                             <cpubench-timed raising SIGINT at a pass> <part>"""
import fcntl
import itertools
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, TIMED, AT_PASS, PART = programs.arguments(
    ["cpubench-timed", "cpubench-timed raising SIGINT at a pass", "part: stops or wrappers"])
SECONDS = "0.3"  # Dhrystone passes are short, even under an emulator


def wait_for(what, proc, timeout=300):
    end = time.monotonic() + timeout
    while not what():
        assert proc.poll() is None, "ended before the signal"
        assert time.monotonic() < end, "timed out"
        time.sleep(0.02)


def start(args, out):
    return programs.start(EMULATOR, TIMED, "--only", "dhrystone", "--seconds",
                          SECONDS, *args, stdout=out, stderr=subprocess.PIPE,
                          text=True)


def start_pinned(args, out):
    """The program on one CPU, once its first run has begun there, with its
    CPU seconds then: what its start-up took (longer under a sanitizer or an
    emulator) is not a run's."""
    cpu = min(os.sched_getaffinity(0))
    proc = start([*args, "--cpu", str(cpu)], out)
    return proc, programs.wait_until_pinned(proc, cpu)


def full_pipe():
    """A pipe that is full before its writer starts, and the bytes that fill
    it: the program blocks at its first write, in the state its first
    output finds it in, until the test reads."""
    r, w = os.pipe()
    fcntl.fcntl(w, 1031, 4096)  # F_SETPIPE_SZ: one page
    os.set_blocking(w, False)
    filled = 0
    try:
        while True:
            filled += os.write(w, b"." * 512)
    except BlockingIOError:
        pass
    os.set_blocking(w, True)  # as the program's, which shares it
    return r, w, filled


def writing(pid):
    """Blocked in a write to a pipe."""
    try:
        with open(f"/proc/{pid}/wchan") as f:
            return "pipe_write" in f.read()
    except OSError:
        return False


def drain(r, filled):
    """What the program wrote after the filling bytes, to its end."""
    data = b""
    with os.fdopen(r, "rb") as f:
        data = f.read()
    assert data[:filled] == b"." * filled, data[:filled]
    return data[filled:].decode()


# SIGINT raised by the stop hook after pass 5 of run 2: the handler tells
# the control unit, which stops that run after that very pass; it is marked
# interrupted and left out, and no run starts after it.
def sigint_at_a_pass(tmp):
    proc = programs.run(EMULATOR, AT_PASS, "--only", "dhrystone", "--seconds", "1",
                        "--repeat", "3", "--format", "json")
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, proc.stderr)
    doc = programs.parse_json(proc.stdout)
    assert doc["interrupted_by"] == "SIGINT", doc["interrupted_by"]
    assert [r["status"] for r in doc["runs"]] == ["checked", "interrupted"], doc["runs"]
    assert doc["runs"][1]["passes"] == 5, doc["runs"][1]
    assert doc["summary"][0]["runs"] == 1, doc["summary"]
    assert doc["summary"][0]["passes"] == doc["runs"][0]["passes"], doc["summary"]


# The benchmark's own lines of the run it stopped end with a line that
# leaves them out, in the form of a too-short run's, and no other run's do.
def stopped_run_lines(tmp):
    proc = programs.run(EMULATOR, AT_PASS, "--only", "dhrystone", "--seconds", "1",
                        "--repeat", "3")
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, proc.stderr)
    lines = proc.stdout.split("\n")
    scores = [i for i, line in enumerate(lines) if line.startswith("VAX  MIPS rating = ")]
    assert len(scores) == 2, proc.stdout
    assert re.fullmatch(r"Dhrystone FP benchmark interrupted by SIGINT after "
                        r"[0-9]+\.[0-9]{6} sec; ignoring", lines[scores[1] + 1]), proc.stdout
    assert proc.stdout.count("; ignoring") == 1, proc.stdout
    assert "\n  run 2: interrupted after " in proc.stdout, proc.stdout


# Text: the signal right after the first run's report lines.
def sigint_in_text(tmp):
    path = os.path.join(tmp, "out.txt")
    with open(path, "w") as out:
        proc = start(["--repeat", "5"], out)
        wait_for(lambda: "VAX  MIPS rating" in open(path).read(), proc)
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=300)
    text = open(path).read()
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, err, text)
    assert "\nDhrystone summary: 1 run, " in text or "\nDhrystone summary: 2 runs, " in text, text
    assert "  run 1: sustained " in text, text
    # The run it stopped is marked, unless the signal fell between two runs.
    assert ": interrupted after " in text or "  run 3:" not in text, text
    assert "\nInterrupted by SIGINT: the runs that finished are above.\n" in text, text
    assert "  run 5:" not in text, text


# JSON: the signal once the runs have used more CPU than one run, counted
# from the first run's start, where the program pins itself.
def sigterm_in_json(tmp):
    path = os.path.join(tmp, "out.json")
    with open(path, "w") as out:
        proc, at_start = start_pinned(["--repeat", "5", "--format", "json"], out)
        wait_for(lambda: programs.cpu_seconds(proc.pid) >= at_start + 2 * float(SECONDS),
                 proc)
        proc.send_signal(signal.SIGTERM)
        _, err = proc.communicate(timeout=300)
    assert proc.returncode == 128 + signal.SIGTERM, (proc.returncode, err)
    doc = programs.read_json(path)
    assert doc["interrupted_by"] == "SIGTERM", doc
    statuses = [r["status"] for r in doc["runs"]]
    # Checked runs, then the one it stopped (none if it fell between two).
    finished = statuses[:-1] if statuses[-1] == "interrupted" else statuses
    assert finished and set(finished) == {"checked"}, statuses
    assert len(statuses) < 5, statuses
    assert doc["summary"][0]["runs"] == len(finished), doc["summary"]


# Copies: Ctrl-C reaches this process, which stops every copy; what
# finished is reported and no copy is left running.
def sigint_stops_copies(tmp):
    path = os.path.join(tmp, "copies.txt")
    with open(path, "w") as out:
        proc = start(["--repeat", "3", "--copies", "2"], out)
        # The sampler is a child from the start; a copy makes a second.
        seen = set()
        wait_for(lambda: seen.update(programs.children(proc.pid)) or len(seen) >= 2, proc)
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=300)
    text = open(path).read()
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, err, text)
    assert "\nInterrupted by SIGINT" in text, text
    assert "  run 3:" not in text, text
    for pid in seen:
        try:
            os.kill(pid, 0)
            raise AssertionError(f"copy {pid} still runs")
        except ProcessLookupError:
            pass


# Copies: each round's lines reach a redirected file when the round ends,
# long before the report: here the program runs on until the signal.
def copies_lines_as_rounds_end(tmp):
    path = os.path.join(tmp, "rounds.txt")
    with open(path, "w") as out:
        proc = start(["--repeat", "1000", "--copies", "2"], out)
        wait_for(lambda: "VAX  MIPS rating" in open(path).read(), proc)
        early = open(path).read()
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=300)
    assert re.match(r" +[0-9]+ runs +[0-9.]+ seconds \nDhrystones per Second: ", early), early
    assert "Environment:" not in early, early
    text = open(path).read()
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, err, text)
    assert text.startswith(early), (early, text)


# Copies stopped in the first copy's run, before any round: the report
# ends as a plain stopped one does, with the headline and the legend; the
# copy's own lines, if it had begun, end with the line that leaves them out.
def copies_stopped_before_a_round(tmp):
    path = os.path.join(tmp, "no-round.txt")
    with open(path, "w") as out:
        proc = start(["--seconds", "600", "--repeat", "1", "--copies", "2"], out)
        # The copy, not the sampler, has used a CPU second.
        wait_for(lambda: any(programs.cpu_seconds(pid) >= 1.0
                             for pid in programs.children(proc.pid)), proc)
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=300)
    text = open(path).read()
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, err, text)
    assert "\nDhrystone summary: no run finished before a signal stopped the runs\n" in text, text
    assert ("\nInterrupted by SIGINT: the runs that finished are above.\n\n"
            "Dhrystone  no aggregate figure: no run counts\n"
            "Sustained: a whole run's rate in CPU time; ") in text, text
    ran = float(re.search(r"\n  run 1: interrupted after ([0-9.]+) CPU seconds", text)[1])
    if ran > 0:
        assert re.search(r"\nVAX  MIPS rating = +[0-9.]+ \nDhrystone FP benchmark "
                         r"interrupted by SIGINT after [0-9.]+ sec; ignoring\n", text), text


# SIGHUP (a closed ssh or adb session) and SIGXCPU (the soft CPU-time
# limit) are handled as SIGTERM is.
def sighup_and_sigxcpu_as_sigterm(tmp):
    for sig in (signal.SIGHUP, signal.SIGXCPU):
        path = os.path.join(tmp, f"{sig.name}.json")
        with open(path, "w") as out:
            proc, at_start = start_pinned(["--repeat", "5", "--format", "json"], out)
            wait_for(lambda: programs.cpu_seconds(proc.pid) >= at_start + 2 * float(SECONDS),
                     proc)
            proc.send_signal(sig)
            _, err = proc.communicate(timeout=300)
        assert proc.returncode == 128 + sig, (sig.name, proc.returncode, err)
        doc = programs.read_json(path)
        assert doc["interrupted_by"] == sig.name, doc["interrupted_by"]
        assert doc["runs"] and doc["runs"][0]["status"] == "checked", doc["runs"]


# SIGKILL of the parent, which cannot pass anything on: its copies end
# with it all the same.
def sigkill_ends_copies(tmp):
    with open(os.devnull, "w") as out:
        proc = start(["--seconds", "600", "--repeat", "1", "--copies", "2"], out)
        # The sampler is a child from the start; a copy makes a second.
        seen = set()
        wait_for(lambda: seen.update(programs.children(proc.pid)) or len(seen) >= 2, proc)
        proc.kill()
        proc.communicate(timeout=300)
    end = time.monotonic() + 30
    while any(programs.running(pid) for pid in seen) and time.monotonic() < end:
        time.sleep(0.05)
    left = [pid for pid in seen if programs.running(pid)]
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    assert not left, f"copies {left} outlive their parent"


# SIGINT while many copies start or run: each is interrupted, or ran to
# its end; none failed, and nothing is said on standard error.
def sigint_while_many_copies_start(tmp):
    path = os.path.join(tmp, "many.json")
    with open(path, "w") as out:
        proc = start(["--repeat", "1", "--copies", "64", "--format", "json"], out)
        wait_for(lambda: len(programs.children(proc.pid)) > 1, proc)
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=300)
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, err)
    assert err == "", err
    statuses = {r["status"] for r in programs.read_json(path)["runs"]}
    assert statuses <= {"checked", "interrupted"}, statuses
    assert "interrupted" in statuses, statuses


def signal_while_stopping(tmp):
    """A second signal while the program stops: the runs stopped, it
    writes its report to a pipe that the test keeps full, and the second
    comes then, from the test (the sender of the first) or from a shell's
    kill of its own.  SIGTERM, SIGHUP and SIGXCPU again are the same request
    (timeout sends its signal twice, the kernel SIGXCPU every second past
    the soft limit), and so is SIGINT again from the same sender (timeout
    -s INT); a SIGINT from another sender, someone who will not wait, or
    after another signal, ends it at once."""
    cases = [  # first, second, its sender, exit status (negative: killed by)
        (signal.SIGTERM, signal.SIGTERM, "same", 128 + signal.SIGTERM),
        (signal.SIGHUP, signal.SIGHUP, "same", 128 + signal.SIGHUP),
        (signal.SIGHUP, signal.SIGHUP, "other", 128 + signal.SIGHUP),
        (signal.SIGXCPU, signal.SIGXCPU, "same", 128 + signal.SIGXCPU),
        (signal.SIGINT, signal.SIGTERM, "same", 128 + signal.SIGINT),
        (signal.SIGINT, signal.SIGINT, "same", 128 + signal.SIGINT),
        (signal.SIGTERM, signal.SIGINT, "same", -signal.SIGINT),
        (signal.SIGINT, signal.SIGINT, "other", -signal.SIGINT),
    ]
    for first, second, sender, status in cases:
        r, w, filled = full_pipe()
        proc, at_start = start_pinned(["--seconds", "600", "--repeat", "1"], w)
        os.close(w)
        # Into the run, counted from its start: the start-up may take
        # longer than a run (the binary's hash under an emulator).
        wait_for(lambda: programs.cpu_seconds(proc.pid) >= at_start + 0.5, proc)
        proc.send_signal(first)
        wait_for(lambda: writing(proc.pid), proc)
        if sender == "same":
            proc.send_signal(second)
        else:
            # The shell's own kill, from the shell's process.
            subprocess.run(["sh", "-c", f"kill -{second.name[3:]} {proc.pid}"], check=True)
        text = drain(r, filled)
        err = proc.stderr.read()
        proc.wait(timeout=300)
        case = (first.name, second.name, sender)
        assert proc.returncode == status, (case, proc.returncode, err, text)
        if status > 0:
            assert err == "", (case, err)
            assert "\nDhrystone summary: no run finished before a signal stopped the runs\n" in text, (case, text)
            assert f"\nInterrupted by {first.name}: the runs that finished are above.\n" in text, (case, text)
        else:
            assert "summary" not in text, (case, text)


def under_timeout(tmp):
    """timeout(1) at its time sends its signal (SIGTERM, or the one that -s
    names) to the program, then to its process group (the sampler's too):
    the report of what finished, with the sensors on and off, whether the
    signals come during a run (output to a file) or while the program
    writes (a full pipe).  SIGALRM to timeout is its timer going off.  Each
    case twice: the report was lost when the second signal came after the
    first was handled, which is most of the time, but not every time."""
    cases = itertools.product((signal.SIGTERM, signal.SIGINT, signal.SIGHUP), ("1", "off"),
                              ("file", "pipe"), range(2))
    for sig, sensors, where, _ in cases:
        case = (sig.name, sensors, where)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "out.txt")
            if where == "file":
                out = open(path, "w")
            else:
                r, out, filled = full_pipe()
            proc = programs.start([], "timeout", "-s", sig.name[3:], "3600", *EMULATOR, TIMED,
                                  "--only", "dhrystone", "--seconds", SECONDS,
                                  "--repeat", "1000", "--sensors", sensors,
                                  stdout=out, stderr=subprocess.PIPE, text=True)
            program = []
            wait_for(lambda: program.extend(programs.children(proc.pid)) or program, proc)
            # The first run finished: its lines are in the file, or on
            # their way to the pipe.
            if where == "file":
                wait_for(lambda: "VAX  MIPS rating" in open(path).read(), proc)
            else:
                wait_for(lambda: writing(program[0]), proc)
            proc.send_signal(signal.SIGALRM)
            if where == "file":
                out.close()
                _, err = proc.communicate(timeout=300)
                text = open(path).read()
            else:
                os.close(out)
                text = drain(r, filled)
                err = proc.stderr.read()
                proc.wait(timeout=300)
        assert proc.returncode == 124, (case, proc.returncode, err, text)
        assert err == "", (case, err)
        assert "  run 1: sustained " in text, (case, text)
        assert f"\nInterrupted by {sig.name}: the runs that finished are above.\n" in text, (case, text)


def timeout_as_users_run_it(tmp):
    """`timeout -s INT 1.5 cpubench-timed --seconds 1 --repeat 3`, and the
    same with -s HUP, ten times each, five at a time: the whole report of
    what finished before the signal, every time."""
    runs = [(sig, i) for sig in (signal.SIGINT, signal.SIGHUP) for i in range(10)]
    for batch in range(0, len(runs), 5):
        procs = [(sig, i, programs.start([], "timeout", "-s", sig.name[3:], "1.5",
                                         *EMULATOR, TIMED, "--seconds", "1", "--repeat", "3",
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True))
                 for sig, i in runs[batch:batch + 5]]
        for sig, i, proc in procs:
            text, err = proc.communicate(timeout=300)
            case = (sig.name, i)
            assert proc.returncode == 124, (case, proc.returncode, err, text)
            assert err == "", (case, err)
            assert f"\nInterrupted by {sig.name}: the runs that finished are above.\n" in text, (case, text)
            assert text.rstrip("\n").split("\n")[-1].startswith("Binary SHA-256: "), (case, text)


def ignored_signals(tmp):
    """A signal ignored when the program started stays ignored: the runs
    go on to their end.  The program waits, its first run's lines
    unwritten, on a full pipe while the signal is sent."""
    cases = [  # how it was ignored, the signal
        (["nohup"], signal.SIGHUP),
        (["sh", "-c", "trap '' HUP && exec \"$@\"", "sh"], signal.SIGHUP),
        (["sh", "-c", "trap '' INT && exec \"$@\"", "sh"], signal.SIGINT),
        (["sh", "-c", "trap '' TERM && exec \"$@\"", "sh"], signal.SIGTERM),
    ]
    for wrapper, sig in cases:
        r, w, filled = full_pipe()
        proc = programs.start([], *wrapper, *EMULATOR, TIMED, "--only", "dhrystone",
                              "--seconds", SECONDS, "--repeat", "2", stdout=w,
                              stderr=subprocess.PIPE, text=True)
        os.close(w)
        wait_for(lambda: writing(proc.pid), proc)
        proc.send_signal(sig)
        text = drain(r, filled)
        err = proc.stderr.read()
        proc.wait(timeout=300)
        case = (wrapper[-1] if wrapper[0] == "nohup" else wrapper[2], sig.name)
        assert proc.returncode == 0, (case, proc.returncode, err, text)
        assert "\nDhrystone summary: 2 runs, " in text, (case, text)
        assert "Interrupted" not in text, (case, text)


def cpu_time_limit(tmp):
    """The CPU-time limit: a plan that fits `ulimit -t` (soft = hard) runs
    to its end under a soft limit a second below, its warning; the soft
    limit reached mid-run (set by prlimit, below a hard one) stops the runs
    with the report of what finished."""
    r, w, filled = full_pipe()
    proc = programs.start([], "sh", "-c", "ulimit -t 30 && exec \"$@\"", "sh",
                          *EMULATOR, TIMED, "--only", "dhrystone", "--seconds",
                          SECONDS, "--repeat", "2", stdout=w,
                          stderr=subprocess.PIPE, text=True)
    os.close(w)
    wait_for(lambda: writing(proc.pid), proc)
    limits = resource.prlimit(proc.pid, resource.RLIMIT_CPU)
    text = drain(r, filled)
    err = proc.stderr.read()
    proc.wait(timeout=300)
    assert limits == (29, 30), limits
    assert proc.returncode == 0, (proc.returncode, err, text)
    assert "\nDhrystone summary: 2 runs, " in text, text

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "out.json")
        with open(path, "w") as out:
            proc, at_start = start_pinned(["--repeat", "1000", "--format", "json"], out)
            wait_for(lambda: programs.cpu_seconds(proc.pid) >= at_start + 2 * float(SECONDS),
                     proc)
            soft = int(programs.cpu_seconds(proc.pid)) + 2
            resource.prlimit(proc.pid, resource.RLIMIT_CPU, (soft, soft + 60))
            _, err = proc.communicate(timeout=300)
        assert proc.returncode == 128 + signal.SIGXCPU, (proc.returncode, err)
        doc = programs.read_json(path)
        assert doc["interrupted_by"] == "SIGXCPU", doc["interrupted_by"]
        assert doc["runs"] and doc["runs"][0]["status"] == "checked", doc["runs"]

def stopped_run_shares_its_cpu(tmp):
    """A run held stopped (SIGSTOP, then SIGCONT) has wall time without CPU
    time, as if another process had taken the CPU: its CPU share is below
    0.95 and the summary warns.  Stopped for half a second inside a run of
    2 CPU seconds, its share is at most 2 / 2.5 whatever the load (which
    only lowers it); the run has used 0.5 CPU seconds since it began, so it
    has not ended."""
    path = os.path.join(tmp, "stopped.txt")
    with open(path, "w") as out:
        cpu = min(os.sched_getaffinity(0))
        proc = programs.start(EMULATOR, TIMED, "--only", "dhrystone", "--seconds",
                              "2", "--repeat", "1", "--sensors", "off", "--cpu",
                              str(cpu), stdout=out, stderr=subprocess.PIPE, text=True)
        at_start = programs.wait_until_pinned(proc, cpu)
        wait_for(lambda: programs.cpu_seconds(proc.pid) >= at_start + 0.5, proc)
        proc.send_signal(signal.SIGSTOP)
        wait_for(lambda: programs.stat_fields(proc.pid)[0] == "T", proc)
        time.sleep(0.5)  # the least time stopped, not a bound on anything
        proc.send_signal(signal.SIGCONT)
        _, err = proc.communicate(timeout=300)
    text = open(path).read()
    assert proc.returncode == 0, (proc.returncode, err, text)
    share = float(re.search(r"  run 1: .*, CPU share ([0-9.]+), checked", text)[1])
    assert share <= 0.8, (share, text)
    assert ("\n  warning: 1 run had a CPU share below 0.95: another process "
            "shared the CPU, and took wall time from it.\n") in text, text


PARTS = {
    "stops": [sigint_at_a_pass, stopped_run_lines, sigint_in_text, sigterm_in_json,
              signal_while_stopping, sigint_stops_copies, copies_lines_as_rounds_end,
              copies_stopped_before_a_round, sighup_and_sigxcpu_as_sigterm,
              sigkill_ends_copies, sigint_while_many_copies_start, under_timeout],
    "wrappers": [timeout_as_users_run_it, ignored_signals,
                 cpu_time_limit, stopped_run_shares_its_cpu],
}
with tempfile.TemporaryDirectory() as tmp:
    for test in PARTS[PART]:
        test(tmp)
        print(f"ok   {test.__name__}")
print(f"ok: signals, {PART}")
