"""bench/layouts on fake builds: a CMake project whose cpubench-timed is a
script that prints a constructed result for its seed and logs what ran.
The verdict rests on the layouts, never on the runs of one binary; the
layouts run interleaved and pinned; build folders are reused; the A/A
floor takes other seeds; a failing build or run ends it with one line, and
so do build jobs that are not a positive number.
Usage: layouts_test.py --emulator=COMMAND <bench/layouts> <fixture project>
                       <bench/compare>"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

_, LAYOUTS, FIXTURE, COMPARE = programs.arguments(
    ["bench/layouts", "fixture project", "bench/compare"])
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(COMPARE))
import results
CPU = sorted(os.sched_getaffinity(0))[0]


def options(tmp, name, scores, *more):
    table = ",".join(f"{seed}={score}" for seed, score in enumerate(scores, 1))
    return " ".join([f"-DFAKE_NAME={name}", f"-DFAKE_LOG={tmp}/log",
                     f"-DFAKE_SCORES={table}", *more])


def layouts(tmp, *args, fmt="json"):
    r = subprocess.run([sys.executable, LAYOUTS, "--builds", f"{tmp}/builds",
                        "--cpu", str(CPU), "--format", fmt, *args, FIXTURE],
                       capture_output=True, text=True, check=False)
    if fmt == "json" and r.returncode == 0:
        return r, programs.parse_json(r.stdout)
    return r, None


def log(tmp):
    with open(f"{tmp}/log") as f:
        return [line.split() for line in f]


def row(doc, title_word, figure="sustained"):
    table = next(c for c in doc["comparisons"] if title_word in c["title"])
    return next(r for r in table["rows"] if r["figure"] == figure)


# A's layouts close together (K = 4 uses the first four, its A/A floor
# the others); B's the same but for layout 1, slow.
A8 = [100.0, 100.2, 100.4, 100.6, 100.1, 100.3, 100.5, 100.7]
B4_ONE_SLOW = [80.0, 100.1, 100.3, 100.5]
C4_SLOWER = [v * 0.9 for v in A8[:4]]


def ab(tmp, b_name, b_scores, *args, fmt="json"):
    return layouts(tmp, *args, "--cmake=" + options(tmp, "A", A8),
                   "--cmake-b=" + options(tmp, b_name, b_scores), fmt=fmt)


with tempfile.TemporaryDirectory() as tmp:
    r, doc = ab(tmp, "B", B4_ONE_SLOW, "-k", "4", "-n", "4")
    assert r.returncode == 0, r.stderr
    one_slow = row(doc, "B against A")
    # The samples are the layouts' medians, one a layout ...
    assert [round(v, 2) for v in one_slow["b"]["layouts"]] == B4_ONE_SLOW, one_slow
    assert one_slow["a"]["runs"] == one_slow["b"]["runs"] == 16, one_slow
    # ... and over them B is no slower: one slow layout is one sample.
    assert one_slow["verdict"] == "~ no difference", one_slow
    assert one_slow["p"] > 0.3, one_slow
    # The runs of layout 1 alone would have said slower: that is the
    # verdict of one binary, which the script must not give.
    runs_1 = [one_slow[s]["runs_by_seed"]["1"] for s in ("a", "b")]
    assert len(runs_1[0]) == 4 and results.verdict(*runs_1, 0.05)[4] == "slower"
    assert one_slow["b"]["slowest_over_fastest"] < 0.8, one_slow
    assert one_slow["b"]["floor_cv_percent"] > 5, one_slow
    assert one_slow["a"]["floor_cv_percent"] < 0.3, one_slow

    # What the seeds moved, as each layout's nm and readelf say (the build's
    # CMAKE_NM and CMAKE_READELF): the block, aligned, with its procedures
    # at the same offsets; the rest moved but for what lies before it; weak
    # data is no function.
    assert doc["sides"][0]["placement"] == {
        "read": True, "layouts": 4,
        "block": {"section": "cpubench_text", "size": 0x2000, "alignment": 4096,
                  "page_offsets": [0], "addresses": 1, "functions": 3,
                  "same_offsets": True},
        "procedures_moved": [], "procedures_kept": ["whetstone", "pa", "Proc_1"],
        "others_moved": 3, "others_kept": ["_start"], "plt_addresses": 1}, doc["sides"]

    # Interleaved: layout 1 of A, layout 1 of B, layout 2 of A, ..., four
    # rounds, every run on the CPU asked for.
    entries = log(tmp)
    configured = [e[1:] for e in entries if e[0] == "configure"]
    assert sorted(configured) == sorted([[s, str(i)] for s in "AB" for i in range(1, 5)])
    runs = [e[1:] for e in entries if e[0] == "run"]
    order = [[side, str(i), str(CPU)] for i in range(1, 5) for side in "AB"]
    assert runs == order * 4, runs

    # Build folders are kept and reused: nothing is configured again.
    r, doc = ab(tmp, "B", B4_ONE_SLOW, "-k", "4", "-n", "1")
    assert r.returncode == 0, r.stderr
    assert len([e for e in log(tmp) if e[0] == "configure"]) == 8, log(tmp)

    # Every layout of B slower: 4 against 4 without overlap, p = 2 / 70.
    r, doc = ab(tmp, "C", C4_SLOWER, "-k", "4", "-n", "2")
    slower = row(doc, "B against A")
    assert slower["verdict"] == "slower" and abs(slower["p"] - 2 / 70) < 1e-9, slower
    assert abs(slower["ratio"] - 0.9) < 1e-4, slower
    assert row(doc, "B against A", "peak")["verdict"] == "slower", doc

    # Two layouts a side give no verdict at all, however tight their runs.
    r, doc = ab(tmp, "C", C4_SLOWER, "-k", "2", "-n", "4")
    tiny = row(doc, "B against A")
    assert tiny["p"] is None and tiny["verdict"].startswith("none: 2 layouts"), tiny
    assert abs(tiny["ratio"] - 0.9) < 1e-4, tiny

    # The same in the text report: the verdict and the layouts beside it.
    r, _ = ab(tmp, "C", C4_SLOWER, "-k", "2", "-n", "1", fmt="text")
    assert r.returncode == 0, r.stderr
    line = next(x for x in r.stdout.splitlines() if " sustained " in x and "none:" in x)
    assert "0.9000" in line and " 2/2 " in line, r.stdout
    assert "  B dhrystone sustained: 1: 90.00  2: 90.18" in r.stdout, r.stdout

    # A alone: the floor, A against A linked with the seeds K+1 ... 2K.
    before = len(log(tmp))
    r, doc = layouts(tmp, "-k", "4", "-n", "1", "--cmake=" + options(tmp, "A", A8))
    assert r.returncode == 0, r.stderr
    assert [c["title"] for c in doc["comparisons"]] == [
        "the layout floor: A against A with other seeds"], doc
    floor = row(doc, "floor")
    assert floor["b"]["seeds"] == [5, 6, 7, 8] and floor["a"]["seeds"] == [1, 2, 3, 4]
    assert floor["verdict"] == "~ no difference", floor
    runs = [e[1:3] for e in log(tmp)[before:] if e[0] == "run"]
    assert runs == [x for i in range(1, 5) for x in (["A", str(i)], ["A", str(i + 4)])]

    # --floor beside a comparison of two builds: three sides, interleaved.
    r, doc = ab(tmp, "B", B4_ONE_SLOW, "-k", "4", "-n", "1", "--floor")
    assert r.returncode == 0, r.stderr
    assert [c["b"] for c in doc["comparisons"]] == ["B", "A'"], doc
    assert [s["seeds"] for s in doc["sides"]] == [[1, 2, 3, 4]] * 2 + [[5, 6, 7, 8]]

    # No block: the procedures move with the rest; a block whose functions
    # move inside it; both said in words.
    for block, says in (
            ("none", ["A: no benchmark block (no section cpubench_text)",
                      "A: the benchmarks' procedures: 3 moved by the seed: "
                      "whetstone pa Proc_1; 0 not"]),
            ("moved", ["A: the benchmark block cpubench_text: 8192 bytes, aligned to "
                       "4096, at page offset 0x0 in the 2 layouts; its 3 functions at "
                       "other offsets in some layouts",
                       "A: the benchmarks' procedures: 3 moved by the seed"])):
        r, _ = layouts(tmp, "-k", "2", "-n", "1", "--cmake=" + options(
            tmp, "P", A8, f"-DFAKE_BLOCK={block}"), fmt="text")
        assert r.returncode == 0, r.stderr
        for line in says:
            assert f"\n  {line}" in r.stdout, (line, r.stdout)
        assert "A: the libraries' entry points (.plt): at one address" in r.stdout

    # What cannot be measured ends the script with one line naming it.
    cases = [
        # a layout whose program fails
        (["-k", "1", "--cmake=" + options(tmp, "E", [])], "exited with 1: ValueError"),
        # a build folder that holds another layout than its name says
        (["-k", "1", "--cmake=" + options(tmp, "S", A8, "-DFAKE_SAYS_SEED=3")],
         "says layout seed 3, not 1"),
        # a configuration that fails, and a build
        (["-k", "1", "--cmake", "-DFAKE_FAIL=configure"],
         "configuring A seed 1 failed"),
        (["-k", "1", "--cmake=" + options(tmp, "G", A8, "-DFAKE_FAIL=build")],
         "building A seed 1 failed"),
    ]
    for args, message in cases:
        r, _ = layouts(tmp, *args)
        assert r.returncode == 2, (args, r)
        last = r.stderr.strip().splitlines()[-1]
        assert last.startswith("layouts: ") and message in last, (args, r.stderr)
    r = subprocess.run([sys.executable, LAYOUTS, "--builds", f"{tmp}/b", tmp],
                       capture_output=True, text=True, check=False)
    assert r.returncode == 2 and "no CMakeLists.txt" in r.stderr, r
    # Build jobs that CMake cannot take: one line and status 2 before any
    # build, never CMake's usage text.
    for jobs, said in (("0", "-j 0: the build jobs must be a positive whole number"),
                       ("-3", "-j -3: the build jobs must be a positive whole number"),
                       ("x", "argument -j/--jobs: invalid int value: 'x'")):
        r, _ = layouts(tmp, "-j", jobs, "--builds", f"{tmp}/jobs", "-k", "1",
                       "--cmake=" + options(tmp, "J", A8))
        assert r.returncode == 2 and r.stdout == "", (jobs, r)
        assert r.stderr == f"layouts: {said} (see --help)\n", (jobs, r.stderr)
        assert not os.path.exists(f"{tmp}/jobs"), jobs

print("ok")
