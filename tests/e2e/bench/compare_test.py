"""bench/compare on constructed result files, and once on real runs: a
build at -O0 against the optimised one is slower.
And bench/repeat --compare X X, the A/A noise test, keeps its sides apart.
Usage: compare_test.py --emulator=COMMAND <bench/compare> <cpubench-timed>
                       <cpubench-timed at -O0>"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs  # noqa: E402

EMULATOR, COMPARE, TIMED, TIMED_O0 = programs.arguments(
    ["bench/compare", "cpubench-timed", "cpubench-timed at -O0"])


def doc(sustained, peak=None, version="1.1.0", benchmark="dhrystone"):
    peak = peak or [None] * len(sustained)
    return {"program": "cpubench-timed", "version": version, "seconds": 2,
            "runs": [{"benchmark": benchmark, "status": "checked",
                      "unit": "VAX MIPS", "sustained": s, "peak": p}
                     for s, p in zip(sustained, peak)]}


def compare(tmp, old, new):
    paths = []
    for name, d in (("old.json", old), ("new.json", new)):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            json.dump(d, f)
        paths.append(path)
    return subprocess.run([sys.executable, COMPARE] + paths, capture_output=True,
                          text=True, check=False)


def row(out, figure):
    return next(line for line in out.splitlines() if f" {figure} " in line)


with tempfile.TemporaryDirectory() as tmp:
    base = [100.0, 101.0, 99.0, 100.5, 99.5]
    r = compare(tmp, doc(base), doc([v + 0.25 for v in base[::-1]]))
    assert r.returncode == 0, r.stderr
    assert row(r.stdout, "sustained").endswith("~ no difference"), r.stdout

    # No overlap at all, 5 runs a side: p = 2 / C(10, 5).
    faster = doc([v * 1.10 for v in base], [v * 1.2 for v in base])
    r = compare(tmp, doc(base, base), faster)
    line = row(r.stdout, "sustained")
    assert line.endswith("faster") and " 0.008 " in line, r.stdout
    assert " 1.1000 " in line, line  # ratio of medians
    assert row(r.stdout, "peak").endswith("faster"), r.stdout
    r = compare(tmp, faster, doc(base, base))
    assert row(r.stdout, "sustained").endswith("slower"), r.stdout

    # Noise that overlaps is no difference, even with a shifted median.
    r = compare(tmp, doc([100, 104, 98, 103, 101, 97]),
                doc([102, 99, 105, 100, 103, 98]))
    assert row(r.stdout, "sustained").endswith("~ no difference"), r.stdout

    r = compare(tmp, doc(base[:3]), doc(base))
    assert r.returncode == 2 and "at least 4 on each side" in r.stderr, r
    r = compare(tmp, doc(base), doc(base, version="1.0.0"))
    assert r.returncode == 2 and "different cpubench-timed versions" in r.stderr, r
    r = compare(tmp, {"program": "other"}, doc(base))
    assert r.returncode == 2 and "not a cpubench-timed JSON file" in r.stderr, r

    files = []
    for exe in (TIMED, TIMED_O0):
        path = os.path.join(tmp, os.path.basename(exe) + ".json")
        with open(path, "w") as f:
            r = programs.run(EMULATOR, exe, "--only", "dhrystone", "--seconds",
                             "0.05", "--repeat", "8", "--format", "json",
                             stdout=f, capture_output=False)
            assert r.returncode == 0, r
        files.append(path)
    r = subprocess.run([sys.executable, COMPARE] + files, capture_output=True,
                       text=True, check=True)
    assert row(r.stdout, "sustained").endswith("slower"), r.stdout
    repeat = os.path.join(os.path.dirname(COMPARE), "repeat")
    r = subprocess.run([sys.executable, repeat, "-n", "2", "--args",
                        "--seconds 0.02 --repeat 1", "--compare",
                        TIMED, TIMED],
                       capture_output=True, text=True, check=True)
    assert r.stdout.count("  (2 runs)") == 2, r.stdout
    assert r.stdout.startswith("A: ") and "\nB: " in r.stdout, r.stdout
print("ok: compare")
