"""cpubench-timed --cpu and --copies on the real executable: each listed CPU
in turn, with the CPU each run ran on; copies at once, their sum and their
scaling; and every failure of a copy reported, never lost.  Only what holds
whatever the speed and the load of the machine is asserted.
Usage: timed_cpus_test.py --emulator=COMMAND <cpubench-timed> <broken copies>
                          <refused clock> <one copy fails>"""
import math
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, TIMED, BROKEN, NO_CLOCK, FAIL_ONE = programs.arguments(
    ["cpubench-timed", "broken copies", "refused clock", "one copy fails"])
ALLOWED = sorted(os.sched_getaffinity(0))


def run(exe, *args, **options):
    proc = programs.run(EMULATOR, exe, "--seconds", "0.02", "--repeat", "1",
                        "--format", "json", *args, **options)
    return proc, programs.parse_json(proc.stdout) if proc.stdout.startswith("{") else None


# Each listed CPU in turn, pinned: every run starts and ends on its CPU.
cpus = ALLOWED[:2]
proc, doc = run(TIMED, "--only", "dhrystone", "--cpu", ",".join(map(str, cpus)))
assert proc.returncode == 0, proc.stderr
assert doc["cpus"] == cpus, doc["cpus"]
assert [r["cpu"] for r in doc["runs"]] == cpus, doc["runs"]
for r in doc["runs"]:
    if not EMULATOR:  # an emulator may not tell the guest its CPU
        assert r["cpu_start"] == r["cpu"] == r["cpu_end"], r
        assert r["migrated"] is False, r
assert [c["cpu"] for c in doc["per_cpu"]] == cpus, doc["per_cpu"]
for c in doc["per_cpu"]:
    assert c["summary"][0]["runs"] == 1, c
readable = all(os.path.exists(f"/sys/devices/system/cpu/cpu{c}/cpufreq/cpuinfo_max_freq")
               for c in cpus)
if doc["clusters"] is None:
    assert not readable, "frequencies readable, but no clusters"
else:
    assert sorted(sum((c["cpus"] for c in doc["clusters"]), [])) == cpus, doc["clusters"]

# A run moved off its CPU while it runs (taskset -p) says where it ran and
# does not count for its CPU; the next run is pinned again.
if len(ALLOWED) >= 2 and not EMULATOR:
    cpu, other = ALLOWED[:2]
    proc = programs.start(EMULATOR, TIMED, "--seconds", "1", "--repeat", "2",
                          "--only", "dhrystone", "--cpu", str(cpu), "--format",
                          "json", stdout=subprocess.PIPE, text=True)
    # Into run 1, which takes 1 CPU second.
    at_start = programs.wait_until_pinned(proc, cpu)
    while programs.cpu_seconds(proc.pid) < at_start + 0.2 and proc.poll() is None:
        time.sleep(0.01)
    os.sched_setaffinity(proc.pid, {other})
    out, _ = proc.communicate(timeout=300)
    assert proc.returncode == 0, proc.returncode
    first, second = programs.parse_json(out)["runs"]
    assert first["status"] == "moved", first
    assert first["problem"] == f"ran on {other}, not {cpu}", first
    assert second["status"] == "checked", second
    assert second["cpu_start"] == second["cpu_end"] == cpu, second
    assert programs.parse_json(out)["per_cpu"][0]["summary"][0]["runs"] == 1

# Copies at once: the sum of the copies, and the scaling over one copy.
proc, doc = run(TIMED, "--only", "dhrystone", "--copies", "2")
assert proc.returncode == 0, proc.stderr
copies = [r for r in doc["runs"] if r["copies"] == 2]
single = [r for r in doc["runs"] if r["copies"] == 1]
assert len(copies) == 2 and len(single) == 1, doc["runs"]
assert all(r["status"] == "checked" for r in copies + single), doc["runs"]
(rnd,) = doc["copy_rounds"]
# Each copy's work over its wall time, summed.
def wall_rate(r):
    return r["passes"] * programs.UNIT_PER_PASS[r["benchmark"]] / r["wall_seconds"]


assert math.isclose(rnd["aggregate"], sum(wall_rate(r) for r in copies)), rnd
assert math.isclose(rnd["scaling"], rnd["aggregate"] / wall_rate(single[0])), rnd
for r in copies + single:
    assert 0 < r["cpu_share"] <= 1.05, r
    # Each copy's timeline comes back from it, on the program's time axis:
    # the copies of one round start together, after the copy alone.
    tl = r["timeline"]
    assert tl["t"] and len(tl["t"]) == len(tl["rate"]) == len(tl["cpu_share"]), r
# They start within moments of each other, but a bin's edge may fall
# between them: their first bins are the same or neighbours.
first = [c["timeline"] for c in copies]
assert abs(first[0]["start"] - first[1]["start"]) < first[0]["bin_seconds"], first
assert abs(first[0]["t"][0] - first[1]["t"][0]) <= first[0]["bin_seconds"], first
assert copies[0]["timeline"]["t"][0] >= single[0]["timeline"]["t"][-1], doc["runs"]
assert doc["copies_summary"][0]["aggregate"]["median"] == rnd["aggregate"]
assert doc["copies_summary"][0]["scaling_against"] == "one copy alone, not pinned", doc

# Pinned copies: one copy alone on each CPU of the round, in the same
# round, and the scaling against what each copy's own CPU does alone, so
# that copies on CPUs of different speeds never scale past their number.
if len(ALLOWED) >= 2:
    pair = ALLOWED[-2:]
    proc, doc = run(TIMED, "--only", "dhrystone", "--copies", "3", "--cpu",
                    ",".join(map(str, pair)))
    assert proc.returncode == 0, proc.stderr
    alone = [r for r in doc["runs"] if r["copies"] == 1]
    assert [r["cpu"] for r in alone] == pair, alone
    (rnd,) = doc["copy_rounds"]
    assert [a["cpu"] for a in rnd["alone"]] == pair, rnd
    assert [a["rate"] for a in rnd["alone"]] == [wall_rate(r) for r in alone], rnd
    copies = sorted((r for r in doc["runs"] if r["copies"] == 3), key=lambda r: r["copy"])
    rates = {a["cpu"]: a["rate"] for a in rnd["alone"]}
    reference = sum(rates[r["cpu"]] for r in copies) / 3
    assert math.isclose(rnd["single"], reference), (rnd, reference)
    assert math.isclose(rnd["scaling"], rnd["aggregate"] / reference), rnd
    summary = doc["copies_summary"][0]
    assert summary["scaling_against"] == "one copy alone on each of their CPUs", summary


def cpu_names(cpus):
    """"0-2,5", as the reports name a list of CPUs."""
    spans = []
    for cpu in cpus:
        if spans and cpu == spans[-1][1] + 1:
            spans[-1][1] = cpu
        else:
            spans.append([cpu, cpu])
    return ",".join(str(a) if a == b else "%d-%d" % (a, b) for a, b in spans)


# The text names the CPUs that one copy ran alone on: those of the round's
# copies, the first CPUs of --cpu when there are fewer copies than CPUs.
for count, cpus in ((3, ALLOWED[-2:]), (2, ALLOWED[-3:])):
    if len(cpus) < 2 or len(cpus) < min(count, 3):
        continue
    text = programs.run(EMULATOR, TIMED, "--seconds", "0.02", "--repeat", "1",
                        "--only", "dhrystone", "--copies", str(count), "--cpu",
                        ",".join(map(str, cpus)))
    assert text.returncode == 0, text.stderr
    line = ("One copy alone on each of CPUs %s (runs below), then %d at once, on CPUs %s."
            % (cpu_names(cpus[:count]), count, cpu_names(cpus)))
    assert line in text.stdout.splitlines(), (line, text.stdout)

# A round of one copy, by --copies 1 or by --copies all on one CPU: the
# copy alone is the round, with its headline.
for args in (["--copies", "1"], ["--copies", "all", "--cpu", str(ALLOWED[-1])]):
    proc, doc = run(TIMED, "--only", "dhrystone", *args)
    assert proc.returncode == 0, (args, proc.stderr)
    (copy,) = doc["runs"]
    assert copy["copies"] == 1 and copy["status"] == "checked", (args, copy)
    (rnd,) = doc["copy_rounds"]
    assert rnd["copies"] == 1 and rnd["alone"] == [] and rnd["scaling"] is None, rnd
    assert math.isclose(rnd["aggregate"], wall_rate(copy)), rnd
    (head,) = doc["headline"]
    assert head["figure"] == "aggregate" and head["value"] == rnd["aggregate"], head
    text = programs.run(EMULATOR, TIMED, "--seconds", "0.02", "--repeat", "1",
                        "--only", "dhrystone", *args)
    assert text.returncode == 0, (args, text.stderr)
    assert "  round 1: 1 copy " in text.stdout, text.stdout
    assert " VAX MIPS aggregate of 1 copy, median of 1 round in 1 process" in text.stdout, text.stdout

# Copies that crash, give wrong results or cannot read the clock: each is
# reported, the aggregate is unavailable, and the exit status is 1.
for exe, bench, status, problem in (
        (BROKEN, "dhrystone", "failed", "killed by signal 9 (SIGKILL)"),
        (BROKEN, "whetstone", "invalid", "extern_array[7] = "),
        (NO_CLOCK, "dhrystone", "no clock", None)):
    proc, doc = run(exe, "--only", bench, "--copies", "3")
    assert proc.returncode == 1, (exe, bench, proc.returncode, proc.stderr)
    copies = [r for r in doc["runs"] if r["copies"] == 3]
    assert len(copies) == 3, doc["runs"]
    for r in copies:
        assert r["status"] == status, r
        assert problem is None or r["problem"].startswith(problem), r
    assert doc["copy_rounds"][0]["aggregate"] is None, doc["copy_rounds"]
    assert doc["copy_rounds"][0]["failed_copies"] == 3, doc["copy_rounds"]
    assert proc.stderr.count("\n") >= 3, proc.stderr

# One copy of a round fails, the other runs count: its run alone is failed,
# with how it ended, and the exit status is 1 for it.  The copy alone sends
# the first result, the round's copies the second and the third.
for how, problem in (("kill", "killed by signal 9 (SIGKILL)"),
                     ("exit", "exited with status 0 without a result"),
                     ("half", "exited with status 0 without a result")):
    with tempfile.TemporaryDirectory() as marks:
        proc, doc = run(FAIL_ONE, "--only", "dhrystone", "--copies", "2",
                        env=dict(os.environ, CPUBENCH_FAIL_COPY=f"2:{how}:{marks}"))
    assert proc.returncode == 1, (how, proc.returncode, proc.stderr)
    failed = [r for r in doc["runs"] if r["status"] == "failed"]
    assert len(failed) == 1 and failed[0]["copies"] == 2, (how, doc["runs"])
    assert failed[0]["problem"] == problem, (how, failed[0])
    others = [r for r in doc["runs"] if r is not failed[0]]
    assert len(others) == 2 and all(r["status"] == "checked" for r in others), others
    assert f"copy {failed[0]['copy']} of 2, round 1: failed: {problem}" in proc.stderr, proc.stderr

# A long result comes through a pipe in many writes, as the reader empties
# it: a Ctrl-C among them (to the whole process group, as a terminal sends
# it) leaves the copy's result whole, its run checked, and the report of
# the round; the exit status is that of the interrupt.
with tempfile.TemporaryDirectory() as marks:
    proc = programs.start(EMULATOR, FAIL_ONE, "--seconds", "0.02", "--repeat", "1",
                          "--only", "dhrystone", "--copies", "2", "--format", "json",
                          env=dict(os.environ, CPUBENCH_FAIL_COPY=f"2:slowly:{marks}"),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          start_new_session=True)
    deadline = time.monotonic() + 300
    while not os.path.exists(os.path.join(marks, "sending")):
        assert proc.poll() is None and time.monotonic() < deadline, proc.poll()
        time.sleep(0.01)
    time.sleep(0.05)  # a few of its writes in, of some 40
    os.killpg(proc.pid, signal.SIGINT)
    out, err = proc.communicate(timeout=300)
assert proc.returncode == 130, (proc.returncode, err)
doc = programs.parse_json(out)
assert not [r for r in doc["runs"] if r["status"] == "failed"], doc["runs"]
sent_slowly = [r for r in doc["runs"] if r["copies"] == 2 and r["status"] == "checked"]
assert sent_slowly and all(r["passes"] > 0 for r in sent_slowly), doc["runs"]
assert "without a result" not in err, err
print("ok: cpus and copies")
