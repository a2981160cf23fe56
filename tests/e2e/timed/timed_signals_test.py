"""SIGINT, SIGTERM, SIGHUP and SIGXCPU on the real cpubench-timed, with
standard output redirected to a file: the runs that finished are reported,
the run that was interrupted is marked and left out, and the exit status is
128 + the signal.  A second signal ends the program at once.  Copies end
with their parent, even one killed by SIGKILL, and a signal while they run
marks them interrupted, never failed.
Usage: timed_signals_test.py --emulator=COMMAND <cpubench-timed>
                             <cpubench-timed raising SIGINT at a pass>"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs  # noqa: E402

EMULATOR, TIMED, AT_PASS = programs.arguments(
    ["cpubench-timed", "cpubench-timed raising SIGINT at a pass"])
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


# SIGINT raised by the stop hook after pass 5 of run 2: the handler tells
# the control unit, which stops that run after that very pass; it is marked
# interrupted and left out, and no run starts after it.
def sigint_at_a_pass(tmp):
    proc = programs.run(EMULATOR, AT_PASS, "--only", "dhrystone", "--seconds", "1",
                        "--repeat", "3", "--format", "json")
    assert proc.returncode == 128 + signal.SIGINT, (proc.returncode, proc.stderr)
    doc = json.loads(proc.stdout)
    assert doc["interrupted_by"] == "SIGINT", doc["interrupted_by"]
    assert [r["status"] for r in doc["runs"]] == ["checked", "interrupted"], doc["runs"]
    assert doc["runs"][1]["passes"] == 5, doc["runs"][1]
    assert doc["summary"][0]["runs"] == 1, doc["summary"]
    assert doc["summary"][0]["passes"] == doc["runs"][0]["passes"], doc["summary"]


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


# JSON: the signal once the process has used more CPU than one run.
def sigterm_in_json(tmp):
    path = os.path.join(tmp, "out.json")
    with open(path, "w") as out:
        proc = start(["--repeat", "5", "--format", "json"], out)
        wait_for(lambda: programs.cpu_seconds(proc.pid) >= 2 * float(SECONDS), proc)
        proc.send_signal(signal.SIGTERM)
        _, err = proc.communicate(timeout=300)
    assert proc.returncode == 128 + signal.SIGTERM, (proc.returncode, err)
    doc = json.load(open(path))
    assert doc["interrupted_by"] == "SIGTERM", doc
    statuses = [r["status"] for r in doc["runs"]]
    # Checked runs, then the one it stopped (none if it fell between two).
    finished = statuses[:-1] if statuses[-1] == "interrupted" else statuses
    assert finished and set(finished) == {"checked"}, statuses
    assert len(statuses) < 5, statuses
    assert doc["summary"][0]["runs"] == len(finished), doc["summary"]


# A second signal: the program ends at once, killed by it.
def second_signal_ends_at_once(tmp):
    with open(os.devnull, "w") as out:
        proc = start(["--repeat", "5"], out)
        wait_for(lambda: programs.cpu_seconds(proc.pid) >= 0.1, proc)
        # Back to back, while the first run still ends its pass; two
        # different signals, since a second SIGINT still pending would
        # merge with the first.
        proc.send_signal(signal.SIGINT)
        proc.send_signal(signal.SIGTERM)
        proc.communicate(timeout=300)
    # Killed by whichever of the two came second.
    assert proc.returncode in (-signal.SIGINT, -signal.SIGTERM), proc.returncode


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


# SIGHUP (a closed ssh or adb session) and SIGXCPU (the soft CPU-time
# limit) are handled as SIGTERM is.
def sighup_and_sigxcpu_as_sigterm(tmp):
    for sig in (signal.SIGHUP, signal.SIGXCPU):
        path = os.path.join(tmp, f"{sig.name}.json")
        with open(path, "w") as out:
            proc = start(["--repeat", "5", "--format", "json"], out)
            wait_for(lambda: programs.cpu_seconds(proc.pid) >= 2 * float(SECONDS), proc)
            proc.send_signal(sig)
            _, err = proc.communicate(timeout=300)
        assert proc.returncode == 128 + sig, (sig.name, proc.returncode, err)
        doc = json.load(open(path))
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
    statuses = {r["status"] for r in json.load(open(path))["runs"]}
    assert statuses <= {"checked", "interrupted"}, statuses
    assert "interrupted" in statuses, statuses


TESTS = [sigint_at_a_pass, sigint_in_text, sigterm_in_json,
         second_signal_ends_at_once, sigint_stops_copies,
         sighup_and_sigxcpu_as_sigterm, sigkill_ends_copies,
         sigint_while_many_copies_start]
with tempfile.TemporaryDirectory() as tmp:
    for test in TESTS:
        test(tmp)
        print(f"ok   {test.__name__}")
print("ok: signals")
