"""Runs cpubench-timed --format json briefly and reads its output with
Python's JSON parser, refusing NaN and Infinity, which JSON does not have.
Usage: check_timed_json.py <seconds> [emulator ...] <cpubench-timed>"""
import json
import math
import subprocess
import sys


def no_constants(name):
    raise ValueError(f"not JSON: {name}")


seconds = float(sys.argv[1])
cmd = sys.argv[2:] + ["--seconds", sys.argv[1], "--repeat", "2", "--format", "json"]
proc = subprocess.run(cmd, capture_output=True, text=True, check=False)
assert proc.returncode == 0, proc.stderr
assert proc.stderr == "", proc.stderr
doc = json.loads(proc.stdout, parse_constant=no_constants)

for key in ("version", "compiler", "flags", "arch"):
    assert isinstance(doc[key], str) and doc[key], key
assert doc["seconds"] == seconds and doc["repeat"] == 2
runs = doc["runs"]
assert [r["benchmark"] for r in runs] == ["whetstone"] * 2 + ["dhrystone"] * 2
for r in runs:
    assert r["run"] in (1, 2)
    assert r["passes"] > 1, r
    assert r["seconds"] >= seconds, r
    assert math.isfinite(r["score"]) and r["score"] > 0, r
    assert r["too_short"] is False, r
assert all(r["dhrystones_per_second"] > 0 for r in runs[2:])
summary = {s["benchmark"]: s for s in doc["summary"]}
assert set(summary) == {"whetstone", "dhrystone"}
for name, s in summary.items():
    scores = sorted(r["score"] for r in runs if r["benchmark"] == name)
    assert s["runs"] == 2
    assert s["min"] == scores[0] and s["max"] == scores[1], s
    assert math.isclose(s["median"], (scores[0] + scores[1]) / 2), s
    assert s["cv_percent"] >= 0 and isinstance(s["unstable"], bool)
print("ok:", len(runs), "runs,", [r["passes"] for r in runs], "passes")
