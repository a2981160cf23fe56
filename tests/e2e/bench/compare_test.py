"""bench/compare on constructed result files, and on real runs: a build
at -O0 against the optimised one is slower, and two files of rounds of
copies are judged in every row of their table, the aggregate too.
And bench/repeat --compare X X, the A/A noise test, keeps its sides apart,
and --args-b gives B's runs options of their own.
Usage: compare_test.py --emulator=COMMAND <bench/compare> <cpubench-timed>
                       <cpubench-timed at -O0>"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, COMPARE, TIMED, TIMED_O0 = programs.arguments(
    ["bench/compare", "cpubench-timed", "cpubench-timed at -O0"])


def doc(sustained, peak=None, version="1.1.0", benchmark="dhrystone"):
    peak = peak or [None] * len(sustained)
    return {"program": "cpubench-timed", "version": version, "seconds": 2,
            "runs": [{"benchmark": benchmark, "status": "checked",
                      "unit": "VAX MIPS", "sustained": s, "peak": p}
                     for s, p in zip(sustained, peak)]}


def compare(tmp, old, new, *options):
    paths = []
    for name, d in (("old.json", old), ("new.json", new)):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            json.dump(d, f)
        paths.append(path)
    return subprocess.run([sys.executable, COMPARE, *options] + paths,
                          capture_output=True, text=True, check=False)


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
    r = compare(tmp, doc(base), doc(base, version="2.0.0"))
    assert r.returncode == 2 and "version 2.0.0, which this script does not know" in r.stderr, r
    # A minor version adds fields: the files are compared.
    r = compare(tmp, doc(base), doc(base, version="1.2.0"))
    assert r.returncode == 0 and "differ only in fields that were added" in r.stdout, r
    # The schema version, not the program's, says what the fields are: a
    # program of another major version with fields of version 1 is read,
    # beside a file from before schema_version.
    for known in (1, 2, 3):
        r = compare(tmp, doc(base), dict(doc(base, version="2.0.0"), schema_version=known))
        assert r.returncode == 0 and "differ only in fields that were added" in r.stdout, r

    # p between 0.05 and 0.1 (U = 4 of 25, exact p = 24 / 252): no
    # difference at the default threshold, faster at 0.1; the footer says
    # which threshold counts.
    a, b = [100, 101, 102, 105, 106], [103, 104, 107, 108, 109]
    r = compare(tmp, doc(a), doc(b))
    line = row(r.stdout, "sustained")
    assert " 0.095 " in line and line.endswith("~ no difference"), r.stdout
    assert "a difference counts below 0.05.\n" in r.stdout, r.stdout
    r = compare(tmp, doc(a), doc(b), "--alpha", "0.1")
    assert row(r.stdout, "sustained").endswith("faster"), r.stdout
    assert "a difference counts below 0.1.\n" in r.stdout, r.stdout
    assert "drift of the machine" in r.stdout, r.stdout

    # Malformed input: one line on standard error and status 2, never a
    # traceback.
    good = doc(base)
    for why, bad in (
            ("score of 0", dict(good, runs=[dict(good["runs"][0], sustained=0)] * 5)),
            ("true as a score", dict(good, runs=[dict(good["runs"][0], sustained=True)] * 5)),
            ("no unit", dict(good, runs=[{k: v for k, v in good["runs"][0].items()
                                          if k != "unit"}] * 5)),
            ("a run that is a string", dict(good, runs=["checked"] * 5)),
            ("no version", {k: v for k, v in good.items() if k != "version"})):
        r = compare(tmp, good, bad)
        assert r.returncode == 2, (why, r)
        assert r.stderr.count("\n") == 1 and r.stderr.startswith("compare: "), (why, r.stderr)
        assert "Traceback" not in r.stderr, (why, r.stderr)
    # Each refused in words of its own.
    for why, bad, said in (
            ("an infinite score", json.dumps(doc([7.0] + base[1:])).replace("7.0", "1e999"),
             "run 1: sustained is not a positive number: Infinity"),
            ("an integer past every double", json.dumps(doc([7.0] + base[1:]))
             .replace("7.0", "1" + "0" * 400), "run 1: sustained is not a positive number"),
            ("a CPU of true", dict(good, runs=[dict(good["runs"][0], cpu=True)] * 5),
             "run 1: cpu is not a CPU number: true"),
            ("a negative CPU", dict(good, runs=[dict(good["runs"][0], cpu=-1)] * 5),
             "run 1: cpu is not a CPU number: -1"),
            ("copies of 1.5", dict(good, runs=[dict(good["runs"][0], copies=1.5)] * 5),
             "run 1: copies is not a whole number: 1.5"),
            ("a run without a benchmark", dict(good, runs=[{"status": "checked"}] * 5),
             "run 1 has no benchmark"),
            ("major version 2", doc(base, version="2.0.0"),
             "version 2.0.0, which this script does not know (it reads version 1.x)"),
            ("schema version 4", dict(good, schema_version=4),
             "schema version 4, which this script does not know (it reads schema version 1, 2, 3)"),
            ("schema version 0 of a 1.x program", dict(good, version="1.1.0", schema_version=0),
             "schema version 0, which this script does not know"),
            ("a schema version in words", dict(good, schema_version="1"),
             'its schema_version is not a whole number: "1"'),
            ("a schema version of true", dict(good, schema_version=True),
             "its schema_version is not a whole number: true"),
            ("no runs", {k: v for k, v in good.items() if k != "runs"}, "has no runs"),
            ("not JSON", "{", "not a cpubench-timed JSON file")):
        path = os.path.join(tmp, "bad.json")
        with open(path, "w") as f:
            f.write(bad if isinstance(bad, str) else json.dumps(bad))
        r = subprocess.run([sys.executable, COMPARE, os.path.join(tmp, "old.json"), path],
                           capture_output=True, text=True, check=False)
        assert r.returncode == 2 and r.stderr.count("\n") == 1, (why, r)
        assert r.stderr.startswith(f"compare: {path}: ") and said in r.stderr, (why, r.stderr)
    for why, path, said in (("a missing file", os.path.join(tmp, "none.json"), "missing"),
                            ("a folder", tmp, "a folder, not a cpubench-timed JSON file")):
        r = subprocess.run([sys.executable, COMPARE, path, path], capture_output=True,
                           text=True, check=False)
        assert r.returncode == 2 and r.stderr == f"compare: {path}: {said}\n", (why, r)

    # Files pinned to different CPUs share no group: said so, not "needs at
    # least 4 on each side" when each side has 4.
    def on_cpu(cpu, d):
        return dict(d, runs=[dict(x, cpu=cpu) for x in d["runs"]])
    r = compare(tmp, on_cpu(13, doc(base[:4])), on_cpu(12, doc(base[:4])))
    assert r.returncode == 2 and "at least 4" not in r.stderr, r
    assert r.stderr == (f"compare: nothing to compare: {tmp}/old.json measured CPU 13 "
                        f"and {tmp}/new.json CPU 12; runs are compared on the same CPU "
                        "only\n"), r.stderr
    # One CPU in common: compared; the other named as only one file's.
    both = on_cpu(12, doc(base[:4]))
    both["runs"] += on_cpu(13, doc(base[:4]))["runs"]
    r = compare(tmp, both, on_cpu(12, doc(base[:4])))
    assert r.returncode == 0 and "at least 4" not in r.stdout, r
    assert (f"\nnot compared: dhrystone, CPU 13 sustained: 4 runs in {tmp}/old.json and "
            f"0 in {tmp}/new.json; only one file measured it\n") in r.stdout, r.stdout
    with open("/dev/full", "w") as full:
        r = subprocess.run([sys.executable, COMPARE, f"{tmp}/old.json", f"{tmp}/old.json"],
                           stdout=full, stderr=subprocess.PIPE, text=True, check=False)
    assert r.returncode == 2 and r.stderr == (
        "compare: cannot write standard output: No space left on device\n"), r
    path = os.path.join(tmp, "nan.json")
    with open(path, "w") as f:
        f.write(json.dumps(good).replace("100.0", "NaN", 1))
    r = subprocess.run([sys.executable, COMPARE, path, path], capture_output=True,
                       text=True, check=False)
    assert r.returncode == 2 and "NaN is not JSON" in r.stderr, r

    # Like with like: single runs apart from copies, each CPU apart.
    mixed = doc(base)
    mixed["runs"] += [dict(x, copies=4, copy=1) for x in doc([400.0] * 5)["runs"]]
    mixed["runs"] += [dict(x, cpu=3) for x in doc([50.0] * 5)["runs"]]
    r = compare(tmp, mixed, doc(base))
    assert r.returncode == 0, r.stderr
    assert row(r.stdout, "sustained").split()[:5] == [
        "dhrystone", "sustained", "VAX", "MIPS", "100.00"], r.stdout
    for other in ("dhrystone, copies of 4", "dhrystone, CPU 3"):
        assert f"\nnot compared: {other} sustained: 5 runs in " in r.stdout, r.stdout
    r = compare(tmp, mixed, mixed)
    lines = [line for line in r.stdout.splitlines()
             if " sustained " in line and not line.startswith("not compared")]
    assert [line.split(" sustained ")[0].strip() for line in lines] == [
        "dhrystone", "dhrystone, copies of 4", "dhrystone, CPU 3"], r.stdout
    assert all(" 1.0000 " in line for line in lines), r.stdout
    r = compare(tmp, {"program": "other"}, doc(base))
    assert r.returncode == 2 and "not a cpubench-timed JSON file" in r.stderr, r
    # Scores of one benchmark in two units are not compared, as in a table.
    r = compare(tmp, doc(base), dict(doc(base), runs=[dict(x, unit="KIPS")
                                                      for x in doc(base)["runs"]]))
    assert r.returncode == 2 and r.stderr == (
        f"compare: {tmp}/new.json: its dhrystone scores are in KIPS, those of "
        f"{tmp}/old.json in VAX MIPS\n"), r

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
    # Real rounds of 2 copies: the verdict lines are the rows of the table
    # of the same files, the rounds' aggregate among them.
    cpus = sorted(os.sched_getaffinity(0))[:2]
    if len(cpus) == 2:
        files = []
        for i in range(2):
            path = os.path.join(tmp, f"copies{i}.json")
            with open(path, "w") as f:
                r = programs.run(EMULATOR, TIMED, "--copies", "2", "--cpu",
                                 ",".join(map(str, cpus)), "--seconds", "0.05",
                                 "--repeat", "4", "--only", "dhrystone", "--format", "json",
                                 stdout=f, capture_output=False)
                assert r.returncode == 0, r
            files.append(path)
        r = subprocess.run([sys.executable, COMPARE] + files, capture_output=True,
                           text=True, check=True)
        names = [line.split(" aggregate ")[0].split(" sustained ")[0].strip()
                 for line in r.stdout.splitlines()[1:] if line.startswith("dhrystone")]
        table = programs.parse_json(subprocess.run(
            [sys.executable, COMPARE, "--format", "json"] + files, capture_output=True,
            text=True, check=True).stdout)
        assert names == [t["name"] for t in table["rows"]], (r.stdout, table["rows"])
        assert "dhrystone, rounds of 2" in names, r.stdout
    repeat = os.path.join(os.path.dirname(COMPARE), "repeat")
    r = subprocess.run([sys.executable, repeat, "-n", "2", "--args",
                        "--seconds 0.02 --repeat 1", "--compare",
                        TIMED, TIMED],
                       capture_output=True, text=True, check=True)
    assert r.stdout.count("  (2 processes)") == 2, r.stdout
    assert r.stdout.startswith("A: ") and "\nB: " in r.stdout, r.stdout
    verdicts = r.stdout.split("B / A: ratio of medians, and the rank test over "
                              "the processes\n")[1]
    assert "  Dhrystone sustained " in verdicts and " p " in verdicts, r.stdout
    assert "too few processes" in verdicts, r.stdout

    # --args-b: B's runs get their own options.
    r = subprocess.run([sys.executable, repeat, "-n", "1", "--args",
                        "--seconds 0.02 --repeat 1 --only dhrystone", "--args-b",
                        "--seconds 0.02 --repeat 1 --only whetstone", "--compare",
                        TIMED, TIMED], capture_output=True, text=True, check=True)
    a, b = r.stdout.split("\nB: ", 1)
    b = b.split("B / A:")[0]
    assert "--only dhrystone" in a.splitlines()[0] and "--only whetstone" in b.splitlines()[0], r.stdout
    assert "Dhrystone sustained" in a and "Whetstone" not in a, r.stdout
    assert "Whetstone" in b and "Dhrystone sustained" not in b, r.stdout

    # Every run of every process, and every CPU apart.
    cpus = sorted(os.sched_getaffinity(0))[:2]
    r = subprocess.run([sys.executable, repeat, "-n", "2", "--args",
                        f"--seconds 0.02 --repeat 2 --only dhrystone --cpu "
                        f"{','.join(map(str, cpus))}", TIMED],
                       capture_output=True, text=True, check=True)
    for cpu in cpus:
        line = next(l for l in r.stdout.splitlines()
                    if l.startswith(f"  Dhrystone sustained, CPU {cpu} "))
        assert line.split()[-1] == "4", line  # 2 processes, 2 runs each
    for args, error in ((["--args", "'x", TIMED], "repeat: --args: No closing quotation"),
                        ([os.path.join(tmp, "none")], "repeat: ")):
        r = subprocess.run([sys.executable, repeat] + args, capture_output=True,
                           text=True, check=False)
        assert r.returncode == 2 and r.stderr.startswith(error), r
        assert r.stderr.count("\n") == 1, r.stderr
print("ok: compare")
