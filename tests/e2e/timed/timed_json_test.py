"""Runs cpubench-timed --format json briefly, reads its output with Python's
JSON parser (refusing NaN and Infinity, which JSON does not have), and
checks every number it gives against the others, and each warning against
the figures that call for it; then two copies on one CPU, whose warning the
JSON gives in the words of the text report.  Only what holds whatever the
speed of the machine is asserted: a slow emulator may fit a single
Whetstone pass in the run.
The architecture is the one the build targets: x86_64, aarch64 (Android's
arm64-v8a), or armv7 with its calling convention (hard-float for armhf,
soft-float for softfp and Android's armeabi-v7a), so that a result file
says which of a phone's two builds it came from; the linking is static
where CPUBENCH_STATIC built it so, the one build that runs on any phone
without the NDK.
Usage: timed_json_test.py --emulator=COMMAND <seconds> <project version>
                          <architecture> <static|dynamic> <cpubench-timed>"""
import math
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs


def close(a, b, rel=1e-9):
    return math.isclose(a, b, rel_tol=rel, abs_tol=1e-12)


def check_figure(fig, values):
    assert fig["runs"] == len(values), (fig, values)
    if not values:
        assert fig["median"] is None and fig["cv_percent"] is None, fig
        return
    assert close(fig["median"], statistics.median(values)), fig
    assert fig["min"] == min(values) and fig["max"] == max(values), fig
    assert fig["min"] <= fig["median"] <= fig["max"], fig
    if len(values) == 1:
        assert fig["cv_percent"] is None, fig
    else:
        cv = statistics.stdev(values) / statistics.fmean(values) * 100.0
        assert close(fig["cv_percent"], cv, 1e-6), (fig, cv)
        assert fig["unstable"] == (cv > 5.0), fig


EMULATOR, SECONDS, VERSION, ARCH, LINKING, TIMED = programs.arguments(
    ["seconds", "project version", "architecture", "linking", "cpubench-timed"])
seconds = float(SECONDS)
proc = programs.run(EMULATOR, TIMED, "--seconds", SECONDS, "--repeat", "2",
                    "--format", "json")
assert proc.returncode == 0, proc.stderr
assert proc.stderr == "", proc.stderr
doc = programs.parse_json(proc.stdout)

for key in ("compiler", "flags", "arch"):
    assert isinstance(doc[key], str) and doc[key], key
assert doc["arch"] == ARCH, (doc["arch"], ARCH)
assert doc["linking"] == LINKING, (doc["linking"], LINKING)
# The benchmark units are built without contraction of a * b + c.
assert "-ffp-contract=off" in doc["flags"].replace(",", " ").split(), doc["flags"]
# The version is the project's, as --version gives it.
assert doc["version"] == VERSION, (doc["version"], VERSION)
version = programs.run(EMULATOR, TIMED, "--version")
assert version.stdout == f"cpubench-timed {VERSION}\n", version.stdout
assert doc["seconds"] == seconds and doc["repeat"] == 2
assert doc["interrupted_by"] is None
# The sampler runs at the interval asked for, 1 s unless told otherwise.
assert doc["sensors"]["status"] == "ok", doc["sensors"]["status"]
assert doc["sensors"]["interval_seconds"] == 1.0, doc["sensors"]["interval_seconds"]
# The figure to quote: each benchmark's median sustained score.
assert [h["benchmark"] for h in doc["headline"]] == ["whetstone", "dhrystone"], doc["headline"]
runs = doc["runs"]
assert [r["benchmark"] for r in runs] == ["whetstone"] * 2 + ["dhrystone"] * 2
for r in runs:
    assert r["run"] in (1, 2)
    assert r["status"] == "checked" and r["checked"] is True, r
    assert r["too_short"] is False, r
    assert r["passes"] >= 1, r
    assert r["seconds"] >= seconds, r
    # The sustained score is the run's passes over its seconds.
    want = r["passes"] * programs.UNIT_PER_PASS[r["benchmark"]] / r["seconds"]
    assert close(r["sustained"], want), (r, want)
    if r["benchmark"] == "dhrystone":
        assert close(r["dhrystones_per_second"], r["passes"] * programs.DHRYSTONE_RUNS / r["seconds"]), r
    # A peak exists exactly when there are 50 windows of 10 ms or more.
    assert isinstance(r["windows"], int) and r["windows"] >= 0, r
    assert r["windows"] <= r["passes"], r
    assert r["windows"] <= r["seconds"] / 0.010 + 1, r
    if r["windows"] >= 50:
        assert r["peak"] > 0 and r["window_low_high_ratio"] <= 1.0, r
        assert isinstance(r["disturbed"], bool), r
        assert r["disturbed"] == (r["window_low_high_ratio"] < 0.9), r
    else:
        assert r["peak"] is None and r["disturbed"] is None, r
        assert r["peak_needs_seconds"] > 0, r
    assert r["trend"] is None or r["trend"] > 0, r
    # Wall time is at least the CPU time the run had, on its one thread.
    assert r["wall_seconds"] > 0 and 0 < r["cpu_share"] <= 1.0 + 1e-3, r
    assert r["wall_seconds"] * r["cpu_share"] <= r["seconds"] + 0.001, r
    # The timeline: one entry a bin in each column, bins one after another.
    tl = r["timeline"]
    assert tl["t"] and len(tl["t"]) == len(tl["rate"]) == len(tl["cpu_share"]), r
    assert all(b - a == tl["bin_seconds"] for a, b in zip(tl["t"], tl["t"][1:])), tl
    assert all(x is None or x > 0 for x in tl["rate"]), tl
    assert all(x is None or 0 < x <= 1.05 for x in tl["cpu_share"]), tl

summary = {s["benchmark"]: s for s in doc["summary"]}
assert set(summary) == {"whetstone", "dhrystone"}
for name, s in summary.items():
    mine = [r for r in runs if r["benchmark"] == name and r["status"] == "checked"]
    assert s["runs"] == len(mine) == 2 and s["invalid_runs"] == 0, s
    assert s["passes"] == sum(r["passes"] for r in mine), s
    assert close(s["seconds"], sum(r["seconds"] for r in mine)), s
    check_figure(s["sustained"], [r["sustained"] for r in mine])
    (head,) = [h for h in doc["headline"] if h["benchmark"] == name]
    assert head["value"] == s["sustained"]["median"] and head["runs"] == 2, head
    assert head["processes"] == 1 and head["figure"] == "sustained", head
    check_figure(s["peak"], [r["peak"] for r in mine if r["peak"] is not None])
    trends = [r["trend"] for r in mine if r["trend"] is not None]
    assert s["slowest_trend"] == (min(trends) if trends else None), s
    assert s["slowdown"] == (bool(trends) and min(trends) < 0.95), s

# The warnings, each where the figures call for it and nowhere else: what
# the runs show decides which appear, so every kind is checked either way.
warned = {}
for w in doc["warnings"]:
    assert w["cpu"] is None and w["round"] is None, w
    warned[(w["benchmark"], w["kind"])] = w
for name, s in summary.items():
    mine = [r for r in runs if r["benchmark"] == name and r["status"] == "checked"]
    shared = [r for r in mine if r["cpu_share"] < 0.95]
    moved = [r for r in mine if r["migrated"]]
    kinds = {"shared_cpu": len(shared), "moved": len(moved),
             "disturbed": s["disturbed_runs"],
             "unstable": s["sustained"]["unstable"] or s["peak"]["unstable"],
             "slowdown": s["slowdown"]}
    for kind, due in kinds.items():
        assert bool(due) == ((name, kind) in warned), (name, kind, due, warned)
    for kind in ("shared_cpu", "moved", "disturbed"):
        if (name, kind) in warned:
            assert warned[(name, kind)]["runs"] == kinds[kind], warned[(name, kind)]
    if (name, "slowdown") in warned:
        w = warned[(name, "slowdown")]
        (slowest,) = [r for r in mine if r["run"] == w["run"]]
        assert slowest["trend"] == s["slowest_trend"], (w, slowest)
        assert close(w["fell_percent"], (1 - s["slowest_trend"]) * 100), w
        assert w["cpu_share"] == slowest["cpu_share"], w
print("ok:", len(runs), "runs,", [r["passes"] for r in runs], "passes;",
      len(doc["warnings"]), "warnings")

# Two copies on one CPU always share it: the one warning of the round, with
# its numbers, and its words as the text report gives them.
cpu = str(min(os.sched_getaffinity(0)))
args = ["--only", "dhrystone", "--seconds", SECONDS, "--repeat", "1",
        "--copies", "2", "--cpu", cpu]
proc = programs.run(EMULATOR, TIMED, *args, "--format", "json")
assert proc.returncode == 0, proc.stderr
(w,) = [w for w in programs.parse_json(proc.stdout)["warnings"]
        if w["kind"] == "copies_shared_cpus"]
assert (w["benchmark"], w["cpu"], w["round"], w["copies"], w["cpus"]) == (
    "dhrystone", None, 1, 2, 1), w
text = programs.run(EMULATOR, TIMED, *args)
assert text.returncode == 0, text.stderr
assert f"\n    warning: {w['text']}\n" in text.stdout, (w["text"], text.stdout)
assert w["text"] == ("2 copies shared 1 CPU; each gave its work over wall "
                     "time, so together they give what that CPU gives."), w
print("ok: two copies on CPU", cpu, "warned of in the JSON as in the text")
