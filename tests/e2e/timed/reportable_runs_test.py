"""cpubench-timed --reportable run as a user runs it, under a scripted CPU
clock (10 CPU seconds a run take a second): runs that meet every rule are
reportable in the text and the JSON, also on two CPUs of different
speeds, each steady; runs that spread more than 3.5 % get up to 5 more,
which stop as soon as the spread is within it, and a spread that stays
wide is an estimate that says so; short runs, too few, a fake sysfs root
and a charger are each named; the runs added are named so on a terminal.
Usage: reportable_runs_test.py --emulator=COMMAND <cpubench-timed, scripted
       clock> <cpubench-timed, scripted clock that slows>"""
import glob
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, SCRIPTED, SLOWING = programs.arguments(
    ["cpubench-timed, scripted clock", "cpubench-timed, scripted clock that slows"])


def run(exe, *args, root=None, slowing=None, fmt="json"):
    env = dict(os.environ)
    env.pop("CPUBENCH_SYSFS_ROOT", None)
    if root is not None:
        env["CPUBENCH_SYSFS_ROOT"] = root
    if slowing is not None:
        env["CPUBENCH_FIXTURE_SLOWING"] = slowing
    proc = programs.run(EMULATOR, exe, "--only", "dhrystone", "--sensors", "off",
                        "--reportable", "--format", fmt, *args, env=env)
    assert proc.returncode == 0, proc.stderr
    return programs.parse_json(proc.stdout) if fmt == "json" else proc.stdout


def cv(values):
    return statistics.stdev(values) / statistics.fmean(values) * 100.0


def this_machine_on_a_charger():
    for online in glob.glob("/sys/class/power_supply/*/online"):
        try:
            if open(online).read().strip() == "1":
                return True
        except OSError:
            pass
    return False


# Every rule met (this machine's own charger state counts, as it must).
expected = "estimate: on a charger" if this_machine_on_a_charger() else "reportable"
doc = run(SLOWING, "--seconds", "10")
assert doc["reportable"] == expected, doc["reportable"]
assert len(doc["runs"]) == 3, "runs added to a spread within the rule"
text = run(SLOWING, "--seconds", "10", fmt="text")
assert f"\nFigures: {expected}\n" in text, text
# Without --reportable, nothing is claimed.
proc = programs.run(EMULATOR, SCRIPTED, "--only", "dhrystone", "--seconds", "0.1",
                    "--repeat", "1", "--sensors", "off", "--format", "json")
assert programs.parse_json(proc.stdout)["reportable"] is None

if expected == "reportable":
    # The first run 8 % slower: over three runs that spreads 4.6 %, and
    # runs are added until the spread is within 3.5 %, then no more.
    doc = run(SLOWING, "--seconds", "10", slowing="first")
    scores = [r["sustained"] for r in doc["runs"]]
    assert 3 < len(scores) < 8 and scores[0] < 0.93 * scores[1], scores
    assert cv(scores[:-1]) > 3.5 >= cv(scores), scores
    assert doc["reportable"] == "reportable", doc["reportable"]
    assert doc["summary"][0]["sustained"]["cv_percent"] <= 3.5, doc["summary"]

# Two CPUs, one a third slower than the other and each steady: the spread
# is each CPU's own, so no run is added and the figures are reportable.
cpus = sorted(os.sched_getaffinity(0))[:2]
if len(cpus) == 2:
    doc = run(SLOWING, "--seconds", "10", "--cpu", f"{cpus[0]},{cpus[1]}",
              slowing=f"cpu={cpus[1]}")
    by_cpu = {c: [r["sustained"] for r in doc["runs"] if r["cpu"] == c] for c in cpus}
    assert [len(v) for v in by_cpu.values()] == [3, 3], by_cpu
    fast, slow = by_cpu[cpus[0]], by_cpu[cpus[1]]
    assert max(slow) < 0.7 * min(fast) and cv(fast) < 1 and cv(slow) < 1, by_cpu
    assert doc["reportable"] == expected, (doc["reportable"], by_cpu)
else:
    print("one CPU: no case of two CPUs of different speeds")

# Passes that keep slowing: 5 more runs, and still an estimate.
doc = run(SLOWING, "--seconds", "10", slowing="growing")
assert len(doc["runs"]) == 8, [r["run"] for r in doc["runs"]]
assert [r["run"] for r in doc["runs"]] == list(range(1, 9))
said = doc["reportable"]
assert said.startswith("estimate: a spread of ") and said.find(
    "% in Dhrystone's sustained scores, above 3.50 %") > 0, said

# On a terminal, the runs it adds are named as such: "run 4 of at most 8",
# never "run 4 of 3"; the count of runs goes on past the three planned.
script = shutil.which("script")
if script:
    command = " ".join(shlex.quote(a) for a in programs.command(
        EMULATOR, SLOWING, "--only", "dhrystone", "--sensors", "off", "--reportable",
        "--seconds", "10"))
    shown = subprocess.run([script, "-qec", command + " >/dev/null", "/dev/null"],
                           env=dict(os.environ, CPUBENCH_FIXTURE_SLOWING="growing"),
                           capture_output=True, text=True, check=False).stdout
    assert "[3/3] dhrystone run 3 of 3, 10 CPU seconds" in shown, shown
    for i in range(4, 9):
        assert f"[{i}] dhrystone run {i} of at most 8, 10 CPU seconds" in shown, shown
    assert not re.search(r"run [4-9] of 3", shown), shown

# Each of these rules missed in turn, with the words that name it.
with tempfile.TemporaryDirectory() as root:
    cases = [
        (["--seconds", "9.5"], None, "runs of 9.5 CPU seconds, below 10"),
        (["--seconds", "10", "--repeat", "2"], None,
         "2 checked runs of Dhrystone, fewer than 3"),
        (["--seconds", "10"], root, "a fake sysfs root"),
    ]
    for args, tree, words in cases:
        said = run(SLOWING, *args, root=tree)["reportable"]
        assert said.startswith("estimate: ") and words in said, (args, said)
    os.makedirs(os.path.join(root, "sys/class/power_supply/usb"))
    with open(os.path.join(root, "sys/class/power_supply/usb/online"), "w") as f:
        f.write("1\n")
    said = run(SLOWING, "--seconds", "10", root=root)["reportable"]
    assert said == "estimate: a fake sysfs root; on a charger", said
print("ok")
