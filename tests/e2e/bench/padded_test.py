"""bench/padded on a fake tree: a CMake project whose cpubench-timed is a
script that reads the filler of its copy and prints a result that falls
with it.  Each build is a copy of the tree with that filler in the text
report, and without the tree's build folders; the builds run
interleaved and pinned; copies and build folders are reused; each
benchmark's median is given over the unpadded build's; what fails ends
it with one line.
Usage: padded_test.py --emulator=COMMAND <bench/padded> <fixture tree>"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs  # noqa: E402

_, PADDED, FIXTURE = programs.arguments(["bench/padded", "fixture tree"])
CPU = sorted(os.sched_getaffinity(0))[0]


def padded(tmp, tree, *args, fmt="json"):
    r = subprocess.run([sys.executable, PADDED, "--builds", f"{tmp}/builds", "--cpu", str(CPU),
                        "--format", fmt, *args, tree], capture_output=True, text=True,
                       check=False)
    return r, (json.loads(r.stdout) if fmt == "json" and r.returncode == 0 else None)


def log(tmp):
    with open(f"{tmp}/log") as f:
        return [line.split() for line in f]


with tempfile.TemporaryDirectory() as tmp:
    tree = os.path.join(tmp, "tree")
    shutil.copytree(FIXTURE, tree)
    os.makedirs(os.path.join(tree, "build", "old"))  # a build folder, not copied
    cmake = f"--cmake=-DFAKE_LOG={tmp}/log -DFAKE_SLOPE=0.01"
    r, doc = padded(tmp, tree, "-n", "3", "--pad", "0,1024,2048", cmake)
    assert r.returncode == 0, r.stderr
    dhrystone, = [b for b in doc["benchmarks"] if b["benchmark"] == "dhrystone"]
    # 1 % lower per KiB: each build's median over the unpadded one's.
    ratios = [round(b["over_unpadded"], 4) for b in dhrystone["builds"]]
    assert ratios == [1.0, 0.99, 0.98], dhrystone
    assert [b["padding_bytes"] for b in dhrystone["builds"]] == [0, 1024, 2048]
    assert [b["runs"] for b in dhrystone["builds"]] == [3, 3, 3], dhrystone
    assert abs(dhrystone["slowest_over_fastest"] - 0.98) < 1e-4, dhrystone
    whetstone, = [b for b in doc["benchmarks"] if b["benchmark"] == "whetstone"]
    assert abs(whetstone["slowest_over_fastest"] - 1.0) < 1e-4, whetstone

    # Interleaved, each build once a round, each round starting one build
    # later, every run on the CPU asked for.
    runs = [e[1:] for e in log(tmp) if e[0] == "run"]
    rounds = [(0, 1024, 2048), (1024, 2048, 0), (2048, 0, 1024)]
    assert runs == [[str(n), str(CPU)] for r in rounds for n in r], runs
    configured = [e[1] for e in log(tmp) if e[0] == "configure"]
    assert len(configured) == 3 and all(tree not in c for c in configured), configured
    for copy in configured:
        assert not os.path.exists(os.path.join(copy, "build")), copy
    with open(os.path.join(configured[1], "src/timed/report/text_report.cpp")) as f:
        assert ".skip 1024" in f.read()

    # Copies and builds are reused: nothing is configured again.
    r, _ = padded(tmp, tree, "-n", "1", "--pad", "0,1024,2048", cmake)
    assert r.returncode == 0, r.stderr
    assert len([e for e in log(tmp) if e[0] == "configure"]) == 3, log(tmp)

    # The text report: a line a build and benchmark, and the spread.
    r, _ = padded(tmp, tree, "-n", "1", "--pad", "0,1024,2048", cmake, fmt="text")
    assert r.returncode == 0, r.stderr
    assert "  dhrystone   1024 B     29700." in r.stdout, r.stdout
    assert "  dhrystone slowest/fastest build 0.9800" in r.stdout, r.stdout

    # What cannot be done ends the script with one line naming it.
    for args, message in (
            (["--pad", "0,x"], "not a list of byte counts"),
            (["--pad", "0,16,16"], "a padding given twice"),
            (["-n", "0"], "-n must be at least 1"),
            (["--cmake", "-G NoSuchGenerator", "--pad", "0,32"],
             "configuring the build padded by 0 bytes failed")):
        r, _ = padded(tmp, tree, *args)
        assert r.returncode == 2, (args, r)
        last = r.stderr.strip().splitlines()[-1]
        assert last.startswith("padded: ") and message in last, (args, r.stderr)
    r, _ = padded(tmp, tmp)
    assert r.returncode == 2 and "not a cpubench source tree" in r.stderr, r
print("ok")
