"""bench/compare of many files (tests/lib/compare_fixtures.py): one column
a file with its label, the base first, each cell's median, spread and
count, the ratio to the base with p and verdict, the geometric mean over
the rows every column has (and the rows left out named), footnotes where
the columns differ, marked on the columns that differ from the base
whichever it is, rows by CPU, by cluster or all together (no verdict
where the columns pooled other CPUs); too few runs on either side, no
verdict; labels with control bytes escaped in text and Markdown, and
kept in CSV and JSON; every format parsed back; a reader that leaves
ends it quietly; two files judged old against new in the rows of their
table (a copies pair that differs in its aggregate alone), and the
options that make a table of them instead; and each file that
cannot be compared refused (a major version older or newer), named, with
its reason.
Usage: compare_table_test.py --emulator=COMMAND <bench/compare>"""
import copy
import csv
import io
import json
import math
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import compare_fixtures
import programs

_, COMPARE = programs.arguments(["bench/compare"])
DEVICES = compare_fixtures.DEVICES


def compare(*args):
    return subprocess.run([sys.executable, COMPARE, *args], capture_output=True,
                          text=True, check=False)


def scores(name, benchmark, cpu, figure="sustained"):
    return [r[figure] for r in DEVICES[name]["runs"]
            if r["benchmark"] == benchmark and r["cpu"] == cpu and r["copies"] == 0]


def ratio(name, benchmark, cpu, base="phone-a"):
    return (statistics.median(scores(name, benchmark, cpu))
            / statistics.median(scores(base, benchmark, cpu)))


def close(a, b):
    return math.isclose(a, b, rel_tol=1e-9)


def table_json(paths, *options):
    r = compare("--format", "json", *options, *paths)
    assert r.returncode == 0, r
    return programs.parse_json(r.stdout)


def row_of(table, name, figure="sustained"):
    return next(r for r in table["rows"] if r["name"] == name and r["figure"] == figure)


def check_json(paths):
    t = table_json(paths)
    labels = [c["label"] for c in t["columns"]]
    # The label of phone-b is its own; the others are the files' names.
    assert labels == ["phone-a", "b-clang", "phone-c", "phone-d"], labels
    assert t["base"] == "phone-a"
    row = row_of(t, "dhrystone, CPU 7")
    a, b, c, d = row["cells"]
    assert close(a["median"], statistics.median(scores("phone-a", "dhrystone", 7)))
    assert a["runs"] == 8 and "ratio" not in a, a
    assert close(a["spread_percent"], statistics.stdev(scores("phone-a", "dhrystone", 7))
                 / statistics.fmean(scores("phone-a", "dhrystone", 7)) * 100), a
    assert close(b["ratio"], 1.1) and b["verdict"] == "faster" and b["p"] < 0.001, b
    assert close(c["ratio"], ratio("phone-c", "dhrystone", 7)) and c["verdict"] == "slower", c
    assert close(d["ratio"], 1.05) and d["verdict"] == "faster", d
    # Equal scores: no difference, p 1.
    row = row_of(t, "dhrystone, CPU 0")
    assert row["cells"][1]["verdict"] == "~" and row["cells"][1]["p"] == 1.0, row
    assert row["cells"][2] is None and row["cells"][3] is None, row
    # Aggregate rows from the rounds: 4 rounds a side, p = 2 / C(8, 4).
    row = row_of(t, "dhrystone, rounds of 4", "aggregate")
    assert row["cells"][0]["runs"] == 4 and close(row["cells"][3]["ratio"], 1.5), row
    assert math.isclose(row["cells"][3]["p"], 2 / 70), row
    # The geometric mean over what every column has: CPU 7 of both
    # benchmarks; CPU 0 and the copies left out, each named.
    g = next(x for x in t["geometric_mean"] if x["figure"] == "sustained")
    assert g["rows"] == ["whetstone, CPU 7", "dhrystone, CPU 7"], g
    want = math.sqrt(ratio("phone-c", "whetstone", 7) * ratio("phone-c", "dhrystone", 7))
    assert close(g["ratios"][2], want) and close(g["ratios"][1], 1.1), g
    assert "dhrystone, CPU 0 (not in phone-c, phone-d)" in g["left_out"], g
    assert "whetstone, copies of 4 (not in b-clang, phone-c)" in g["left_out"], g
    g = next(x for x in t["geometric_mean"] if x["figure"] == "aggregate")
    assert g["ratios"] is None and len(g["left_out"]) == 2, g
    notes = {n["about"]: n["values"] for n in t["footnotes"]}
    assert list(notes) == ["compiler and flags", "sysfs root", "sensors", "governors"], notes
    assert notes["sysfs root"]["phone-c"] == "/tmp/fake", notes
    assert notes["sysfs root"]["phone-a"] == "none", notes
    assert notes["sensors"] == {"phone-a": "every 1 s", "b-clang": "every 1 s",
                                "phone-c": "off", "phone-d": "every 1 s"}, notes
    assert "policy7 schedutil (capped)" in notes["governors"]["b-clang"], notes
    return t


def check_text(paths):
    r = compare(*paths)
    assert r.returncode == 0, r
    lines = r.stdout.splitlines()
    head = lines[0].split("  ")
    head = [h.strip() for h in head if h.strip()]
    assert head == ["benchmark", "figure", "unit", "phone-a (base)", "b-clang [1,4]",
                    "b-clang/phone-a", "phone-c [2,3]", "phone-c/phone-a", "phone-d",
                    "phone-d/phone-a"], head
    row = next(x for x in lines if x.startswith("dhrystone, CPU 7 ") and " sustained " in x)
    assert "1.1000 p 0.000 faster" in row and "1.0500 p 0.000 faster" in row, row
    assert f"{ratio('phone-c', 'dhrystone', 7):.4f} p 0.000 slower" in row, row
    assert "16040.00 \u00b11.1% (8)" in row, row
    geo = next(x for x in lines if x.startswith("geometric mean ") and " sustained " in x)
    assert geo.split()[-3:] == ["1.1000", "0.8060", "1.0500"], geo
    assert ("geometric mean of sustained: over the 2 rows that every column has; left "
            "out: whetstone, CPU 0 (not in phone-c, phone-d)") in r.stdout, r.stdout
    assert "[2] sysfs root: phone-a none; b-clang none; phone-c /tmp/fake; phone-d none" \
        in lines, r.stdout
    assert "b-clang: " + paths[1] in lines, r.stdout


def check_csv(paths, t):
    r = compare("--format", "csv", *paths)
    assert r.returncode == 0, r
    rows = list(csv.reader(io.StringIO(r.stdout)))
    head = rows[0]
    assert head[:6] == ["row", "benchmark", "copies", "place", "figure", "unit"], head
    assert head[6:9] == ["phone-a median", "phone-a spread %", "phone-a runs"], head
    assert head[9:15] == ["b-clang median", "b-clang spread %", "b-clang runs",
                          "b-clang ratio", "b-clang p", "b-clang verdict"], head
    body = [dict(zip(head, x)) for x in rows[1:] if x[0] not in ("note",)]
    assert len(body) == len(t["rows"]) + 2, body  # and two geometric means
    for x, want in zip(body, t["rows"]):
        assert x["row"] == want["name"] and x["figure"] == want["figure"], (x, want)
        for label, c in zip([c["label"] for c in t["columns"]], want["cells"]):
            if c is None:
                assert x[f"{label} median"] == "", x
            else:
                assert close(float(x[f"{label} median"]), c["median"]), x
                assert int(x[f"{label} runs"]) == c["runs"], x
                if "ratio" in c:
                    assert close(float(x[f"{label} ratio"]), c["ratio"]), x
                    assert x[f"{label} verdict"] == c["verdict"], x
    geo = body[-2]
    assert geo["row"] == "geometric mean" and geo["figure"] == "sustained", geo
    assert close(float(geo["phone-c ratio"]), t["geometric_mean"][0]["ratios"][2]), geo
    notes = [x[1] for x in rows if x[0] == "note"]
    assert any(n.startswith("[1] compiler and flags: ") for n in notes), notes
    assert any(n.startswith("geometric mean of sustained: ") for n in notes), notes


def check_markdown(paths, t):
    r = compare("--format", "markdown", *paths)
    assert r.returncode == 0, r
    table = [x for x in r.stdout.splitlines() if x.startswith("|")]
    cells = [[c.strip() for c in x.strip("|").split(" | ")] for x in table]
    del cells[1]  # the line under the header
    assert all(len(c) == len(cells[0]) for c in cells), cells
    assert cells[0][:5] == ["benchmark", "figure", "unit", "phone-a (base)",
                            "b-clang [1,4]"], cells[0]
    assert set(table[1].strip("|").split("|")) <= {"---", "---:"}, table[1]
    assert len(cells) == 1 + len(t["rows"]) + 2, len(cells)
    row = next(c for c in cells if c[0] == "dhrystone, CPU 7" and c[1] == "sustained")
    assert row[5] == "1.1000 p 0.000 faster", row
    assert "- [3] sensors: phone-a every 1 s; b-clang every 1 s; phone-c off; phone-d " \
        "every 1 s" in r.stdout, r.stdout


def check_base_labels_and_places(paths, tmp):
    t = table_json(paths, "--base", "b-clang")
    assert [c["label"] for c in t["columns"]] == ["b-clang", "phone-a", "phone-c",
                                                  "phone-d"], t["columns"]
    cell = row_of(t, "whetstone, CPU 7")["cells"][1]
    assert close(cell["ratio"], 1 / 1.1) and cell["verdict"] == "slower", cell
    # A label given on the command line wins over the file's own.
    t = table_json(["A=" + paths[0], "B=" + paths[1]])
    assert [c["label"] for c in t["columns"]] == ["A", "B"], t["columns"]
    # A file whose name holds '=' is a file, not a label.
    odd = os.path.join(tmp, "x=y.json")
    shutil.copy(paths[0], odd)
    t = table_json([odd, paths[1]])
    assert t["columns"][0]["label"] == "x=y", t["columns"]
    # By cluster: CPU 0 stands for policy0 and CPU 7 for policy7.
    t = table_json(paths[:2], "--by", "cluster")
    names = [r["name"] for r in t["rows"] if r["figure"] == "sustained"]
    assert names[:2] == ["whetstone, cluster policy0", "whetstone, cluster policy7"], names
    # Every CPU together, only when asked: 16 runs in one row.
    t = table_json(paths[:2], "--by", "all")
    row = row_of(t, "dhrystone")
    assert row["cells"][0]["runs"] == 16 and row["place"] is None, row


def check_fields_of_later_files(paths, tmp):
    """Fields that later versions add are footnoted where they differ,
    {status, value} read as the environment block writes them."""
    later = copy.deepcopy(DEVICES["phone-a"])
    later.update(label="later", layout_seed=3, reportable="estimate: 2 runs under 10 s",
                 build={"stack_offset": "one offset a page"})
    later["environment"]["charger"] = {"status": "ok", "value": "online"}
    path = os.path.join(tmp, "later.json")
    with open(path, "w") as f:
        json.dump(later, f)
    t = table_json([paths[0], path])
    notes = {n["about"]: n["values"] for n in t["footnotes"]}
    assert notes["layout seed"] == {"phone-a": "not in the file", "later": "3"}, notes
    assert notes["charger"]["later"] == "online", notes
    # Unplugged after the start: the charger during the runs is the one.
    later["environment"]["charger_during_runs"] = "not on a charger"
    with open(path, "w") as f:
        json.dump(later, f)
    notes = {n["about"]: n["values"] for n in table_json([paths[0], path])["footnotes"]}
    assert notes["charger"]["later"] == "not on a charger", notes
    assert notes["stack offset rule"]["later"] == "one offset a page", notes
    assert notes["reportable"]["later"] == "estimate: 2 runs under 10 s", notes
    r = compare("--format", "text", paths[0], path, paths[1])
    marked = r.stdout.splitlines()[0]
    assert "later [" in marked, marked
    # A fake sysfs root and an estimate are noted even when every column
    # has the same: no column is a real, reportable measurement then.
    t = table_json(["c1=" + paths[2], "c2=" + paths[2]])
    assert [n["about"] for n in t["footnotes"]] == ["sysfs root"], t["footnotes"]
    t = table_json(["l1=" + path, "l2=" + path])
    assert [n["about"] for n in t["footnotes"]] == ["reportable"], t["footnotes"]
    # Where a file has the rules missed as codes, they decide, whatever the
    # words: none missed is no estimate, one missed is.
    for name, verdict, misses in (("met.json", "all rules met", []),
                                  ("missed.json", "rules missed", [{"rule": "seconds"}])):
        coded = copy.deepcopy(later)
        coded.update(reportable=verdict, reportable_misses=misses)
        with open(os.path.join(tmp, name), "w") as f:
            json.dump(coded, f)
    t = table_json(["m1=" + os.path.join(tmp, "met.json"), "m2=" + os.path.join(tmp, "met.json")])
    assert "reportable" not in [n["about"] for n in t["footnotes"]], t["footnotes"]
    t = table_json(["m=" + os.path.join(tmp, "met.json"), "x=" + os.path.join(tmp, "missed.json")])
    note = [n for n in t["footnotes"] if n["about"] == "reportable"]
    assert note and note[0]["columns"] == ["x"], t["footnotes"]
    r = compare("--format", "text", "m=" + os.path.join(tmp, "met.json"),
                "x=" + os.path.join(tmp, "missed.json"), "n=" + os.path.join(tmp, "met.json"))
    head = r.stdout.splitlines()[0]
    assert "x [1]" in head and "m (base) [" not in head and "n [" not in head, head
    r = compare("--format", "text", "c1=" + paths[2], "c2=" + paths[2], "c3=" + paths[2])
    assert r.stdout.startswith("benchmark") and "c1 (base) [1]" in r.stdout \
        and "c2 [1]" in r.stdout, r.stdout
    # Two files keep their verdict lines, with the same notes above them.
    r = compare("c1=" + paths[2], "c2=" + paths[2])
    assert r.stdout.startswith("note: sysfs root: c1 /tmp/fake; c2 /tmp/fake\n"), r.stdout
    assert "~ no difference" in r.stdout, r.stdout


def check_statuses_of_either_schema(paths, tmp):
    """A status of what was read from the machine is one text in files of
    schema version 2 and a code with its detail from version 3: both read
    as the same words, so that a file of each of the same machine differs
    in nothing."""
    def written(name, version, binary, sensors):
        doc = copy.deepcopy(DEVICES["phone-a"])
        doc.update(schema_version=version, binary_sha256=binary)
        doc["sensors"].update(sensors)
        path = os.path.join(tmp, name + ".json")
        with open(path, "w") as f:
            json.dump(doc, f)
        return path
    old = written("v2", 2, {"status": "not readable: Permission denied", "value": None},
                  {"status": "cannot start: Cannot allocate memory"})
    new = written("v3", 3, {"status": "not readable", "detail": "Permission denied",
                            "value": None},
                  {"status": "cannot start", "detail": "Cannot allocate memory"})
    t = table_json([old, new])
    assert t["footnotes"] == [], t["footnotes"]
    notes = {n["about"]: n["values"] for n in table_json([paths[0], old, new])["footnotes"]}
    for label in ("v2", "v3"):
        assert notes["binary"][label] == "(not readable: Permission denied)", notes
        assert notes["sensors"][label] == "cannot start: Cannot allocate memory", notes


def check_refusals(paths, tmp):
    def write(name, doc):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(doc if isinstance(doc, str) else json.dumps(doc))
        return path

    a = DEVICES["phone-a"]
    kips = copy.deepcopy(a)
    for r in kips["runs"]:
        if r["benchmark"] == "whetstone":
            r["unit"] = "KIPS"
    pinned_apart = copy.deepcopy(DEVICES["phone-c"])
    for r in pinned_apart["runs"]:
        r["cpu"] = 12
    bad_round = copy.deepcopy(a)
    bad_round["copy_rounds"][0]["aggregate"] = "fast"
    for why, doc, said in (
            ("not JSON", "{", "not a cpubench-timed JSON file"),
            ("another program", {"program": "other"}, "not a cpubench-timed JSON file"),
            ("major version 2", dict(a, version="2.0.0"),
             "version 2.0.0, which this script does not know"),
            ("major version 0", dict(a, version="0.9.0"),
             "version 0.9.0, which this script does not know (it reads version 1.x)"),
            ("no run that counts", dict(a, runs=[dict(r, status="interrupted")
                                                 for r in a["runs"]], copy_rounds=[]),
             f"no run that counts (none of its {len(a['runs'])} runs is checked)"),
            ("another unit", kips, "its whetstone scores are in KIPS, those of"),
            ("no row in common", pinned_apart, "shares no benchmark, kind of run and place "
             "with the base"),
            ("a round with a string", bad_round,
             "copy round 1: aggregate is not a positive number: \"fast\"")):
        path = write("bad.json", doc)
        r = compare(paths[0], paths[1], path)
        assert r.returncode == 2 and r.stderr.count("\n") == 1, (why, r)
        assert r.stderr.startswith(f"compare: {path}: ") and said in r.stderr, (why, r.stderr)
    twin = write("twin.json", dict(a, label="b-clang"))
    for why, args, said in (
            ("two columns of one label", [paths[0], paths[1], twin],
             f"compare: {twin}: its label 'b-clang' is also {paths[1]}'s"),
            ("an unknown base", ["--base", "nope", paths[0], paths[1], paths[2]],
             "compare: --base nope: no column has that label (the labels: phone-a, "
             "b-clang, phone-c)"),
            ("one file", ["--format", "csv", paths[0]], "compare: give two files or more"),
            ("a format it does not know", ["--format", "xml", paths[0], paths[1]],
             "compare: argument --format: invalid choice: 'xml'"),
            ("a missing file", [paths[0], paths[1], os.path.join(tmp, "none.json")],
             f"compare: {tmp}/none.json: missing")):
        r = compare(*args)
        assert r.returncode == 2 and r.stderr.count("\n") == 1, (why, r)
        assert r.stderr.startswith(said), (why, r.stderr)


def check_fixtures_script(tmp):
    """`python3 tests/lib/compare_fixtures.py out`, as docs/measuring.md
    writes it, in a folder without out/: it makes the folder and writes
    the four files there; a folder that cannot be made is one line."""
    script = compare_fixtures.__file__
    r = subprocess.run([sys.executable, script, "out"], capture_output=True, text=True,
                       check=False, cwd=tmp)
    assert r.returncode == 0 and r.stderr == "", r
    written = r.stdout.split()
    assert written == [f"out/{name}.json" for name in DEVICES], written
    for name in DEVICES:
        with open(os.path.join(tmp, "out", name + ".json")) as f:
            assert json.load(f) == DEVICES[name], name
    r = subprocess.run([sys.executable, script, "out/phone-a.json/x"], capture_output=True,
                       text=True, check=False, cwd=tmp)
    assert r.returncode == 1 and r.stderr.count("\n") == 1, r
    assert r.stderr.startswith("compare_fixtures.py: cannot write out/phone-a.json"), r


def check_closed_pipe(paths):
    """`bench/compare ... | head`: a reader that leaves ends it as it ends
    any filter, by SIGPIPE (the shell's status 141), without a word."""
    r, w = os.pipe()
    os.close(r)
    proc = subprocess.run([sys.executable, COMPARE, "--format", "json", *paths],
                          stdout=w, stderr=subprocess.PIPE, text=True, check=False)
    os.close(w)
    assert proc.returncode == -signal.SIGPIPE and proc.stderr == "", proc


def check_marks_follow_the_base(paths):
    """A footnote's mark goes on each column whose value differs from the
    base's, whichever column is the base: with --base b-clang (the second
    file), phone-a and phone-c are marked for their compiler and
    governors, and b-clang for nothing but what it is alone in."""
    r = compare("--base", "b-clang", *paths[:3])
    assert r.returncode == 0, r
    head = [h.strip() for h in r.stdout.splitlines()[0].split("  ") if h.strip()]
    assert head[3:] == ["b-clang (base)", "phone-a [1,4]", "phone-a/b-clang",
                        "phone-c [1,2,3,4]", "phone-c/b-clang"], head
    lines = r.stdout.splitlines()
    assert "[3] sensors: b-clang every 1 s; phone-a every 1 s; phone-c off" in lines, lines
    # The base last: phone-a differs from it in its sensors alone.
    r = compare("--base", "phone-c", *paths[:3], "--format", "markdown")
    head = [c.strip() for c in r.stdout.splitlines()[0].strip("|").split(" | ")]
    assert head[3:] == ["phone-c (base) [2]", "phone-a [3]", "phone-a/phone-c",
                        "b-clang [1,3,4]", "b-clang/phone-c"], head


def check_too_few_runs(tmp):
    """A rank test needs 4 runs a side: a row with 3 in the base and 8 in
    the column, or 8 and 3, has its ratio but no p and no verdict."""
    def keep(name, benchmark, cpu, n):
        doc = copy.deepcopy(DEVICES[name])
        kept, out = 0, []
        for r in doc["runs"]:
            if r["benchmark"] == benchmark and r["cpu"] == cpu and r["copies"] == 0:
                kept += 1
                if kept > n:
                    continue
            out.append(r)
        doc["runs"] = out
        path = os.path.join(tmp, f"{name}-{n}.json")
        with open(path, "w") as f:
            json.dump(doc, f)
        return path
    few_base = keep("phone-a", "dhrystone", 7, 3)
    few_new = keep("phone-d", "dhrystone", 7, 3)
    full = compare_fixtures.write(tmp)
    for columns, runs in (([few_base, full[1], full[3]], (3, 8, 8)),
                          ([full[0], full[1], few_new], (8, 8, 3))):
        t = table_json(columns)
        cells = row_of(t, "dhrystone, CPU 7")["cells"]
        assert [c["runs"] for c in cells] == list(runs), cells
        for c, n in zip(cells[1:], runs[1:]):
            if min(n, runs[0]) < 4:
                assert c["p"] is None and c["verdict"] == "too few runs", cells
                assert c["ratio"] > 1, c
            else:
                assert c["p"] is not None and c["verdict"] == "faster", cells
        r = compare(*columns)
        line = next(x for x in r.stdout.splitlines() if x.startswith("dhrystone, CPU 7 ")
                    and " sustained " in x)
        assert line.count("(too few runs)") == len([n for n in runs[1:]
                                                     if min(n, runs[0]) < 4]), line
        assert line.count("faster") == len([n for n in runs[1:] if min(n, runs[0]) >= 4]), line


def check_pooled_cpus(paths):
    """--by all pools every CPU of a file in one row: a column that pooled
    CPU 7 alone against a base of CPUs 0 and 7 gets no ratio and no
    verdict (its 'difference' would be the CPUs'), stays out of the
    geometric mean, and a footnote names each column's CPUs, marked on
    that column; columns of the base's CPUs are compared as before."""
    t = table_json(paths[:3], "--by", "all")
    row = row_of(t, "dhrystone")
    a, b, c = row["cells"]
    assert c["runs"] == 8 and c["ratio"] is None and c["p"] is None, c
    assert c["verdict"] == "other CPUs", c
    assert b["verdict"] == "~" and b["p"] is not None, b
    note = t["footnotes"][-1]
    assert note["about"] == "CPUs pooled (--by all)", t["footnotes"]
    assert note["values"] == {"phone-a": "CPU 0, 7", "b-clang": "CPU 0, 7",
                              "phone-c": "CPU 7"}, note
    g = next(x for x in t["geometric_mean"] if x["figure"] == "sustained")
    assert "dhrystone (other CPUs in phone-c)" in g["left_out"], g
    r = compare("--by", "all", *paths[:3])
    lines = r.stdout.splitlines()
    head = [h.strip() for h in lines[0].split("  ") if h.strip()]
    assert head[4] == "b-clang [1,4]" and head[6] == "phone-c [2,3,5]", head
    line = next(x for x in lines if x.startswith("dhrystone ") and " sustained " in x)
    assert "(other CPUs)" in line and "slower" not in line, line
    assert "[5] CPUs pooled (--by all): phone-a CPU 0, 7; b-clang CPU 0, 7; phone-c CPU 7" \
        in lines, lines
    # The same CPUs on every side: no such note, every verdict given.
    t = table_json(paths[:2], "--by", "all")
    assert all(n["about"] != "CPUs pooled (--by all)" for n in t["footnotes"]), t
    assert all(c["verdict"] != "other CPUs" for row in t["rows"] for c in row["cells"][1:]
               if c), t


VERDICT_HEAD = "old median   new median  new/old       p   runs  verdict"


VERDICT_LINE = re.compile(r"(?P<name>.+?) +(?P<figure>sustained|peak|aggregate) .* "
                          r"(?P<old>[\d.]+) +(?P<new>[\d.]+) +(?P<ratio>[\d.]+) +"
                          r"(?P<p>[\d.]+) +(?P<runs>\d+/\d+) +(?P<verdict>.+)$")


def verdict_rows(out):
    """(row, figure) -> the fields of its verdict line, for two files."""
    lines = out.splitlines()
    assert VERDICT_HEAD in lines[0], out
    rows = {}
    for line in lines[1:]:
        if line.startswith(("not compared: ", "p: ", "samples: ")):
            continue
        m = VERDICT_LINE.match(line)
        assert m, line
        rows[(m["name"], m["figure"])] = m.groupdict()
    return rows


def check_two_files_judge_every_row(tmp):
    """Two files, old against new, judge every row that a table of the same
    two files has, the aggregate of rounds of copies too: a copies pair
    whose copies score the same but whose aggregates differ is 'faster'
    in that row alone; and phone-a against phone-d, rows of both kinds."""
    pairs = [compare_fixtures.write(tmp, compare_fixtures.COPIES),
             [os.path.join(tmp, "phone-a.json"), os.path.join(tmp, "phone-d.json")]]
    for pair in pairs:
        r = compare(*pair)
        assert r.returncode == 0, r
        rows = verdict_rows(r.stdout)
        table = table_json(pair)
        both = [(t["name"], t["figure"]) for t in table["rows"] if None not in t["cells"]]
        assert list(rows) == both, (list(rows), both)
        assert any(figure == "aggregate" for _, figure in rows), rows
        for key, line in rows.items():
            a, b = next(t["cells"] for t in table["rows"] if (t["name"], t["figure"]) == key)
            assert (line["old"], line["new"], line["ratio"], line["p"], line["runs"]) == (
                f"{a['median']:.2f}", f"{b['median']:.2f}", f"{b['ratio']:.4f}",
                f"{b['p']:.3f}", f"{a['runs']}/{b['runs']}"), (line, a, b)
            assert line["verdict"].split()[0] == b["verdict"], (line, b)
    rows = verdict_rows(compare(*pairs[0]).stdout)
    aggregate = rows.pop(("dhrystone, rounds of 2", "aggregate"))
    assert [aggregate[k] for k in ("old", "new", "ratio", "p", "runs", "verdict")] == [
        "19296.00", "24120.00", "1.2500", "0.029", "4/4", "faster"], aggregate
    assert len(rows) == 4 and all(x["verdict"] == "~ no difference" for x in rows.values()), rows


def check_switches(tmp):
    """What makes a table of two files: a --format other than text, or a
    --by other than cpu; --format text, --by cpu and --base keep the
    verdict lines, --base naming the old file.  Three files: a table."""
    old, new = compare_fixtures.write(tmp, compare_fixtures.COPIES)
    plain = compare(old, new).stdout
    for options in (["--format", "text"], ["--by", "cpu"], ["--base", "copies-old"]):
        r = compare(*options, old, new)
        assert r.returncode == 0 and r.stdout == plain, (options, r)
    r = compare("--base", "copies-new", old, new)
    line = verdict_rows(r.stdout)[("dhrystone, rounds of 2", "aggregate")]
    assert [line[k] for k in ("old", "new", "ratio", "verdict")] == [
        "24120.00", "19296.00", "0.8000", "slower"], r.stdout
    for options, files in ((["--format", "markdown"], [old, new]),
                           (["--format", "csv"], [old, new]),
                           (["--format", "json"], [old, new]),
                           (["--by", "cluster"], [old, new]),
                           (["--by", "all"], [old, new]),
                           ([], [old, new, "again=" + new])):
        r = compare(*options, *files)
        assert r.returncode == 0 and VERDICT_HEAD not in r.stdout, (options, r)
        assert "copies-old" in r.stdout.splitlines()[0] or options == ["--format", "json"], r
        assert "rounds of 2" in r.stdout, (options, r.stdout)


def check_labels_escaped(paths, tmp):
    """A label (or any text of a file) with control bytes: text and
    Markdown show each as cpubench-timed's reports do, \\u001b, so no ESC
    reaches the terminal (read through a real pseudo-terminal) and a
    newline or a '|' breaks no row; CSV and JSON keep the label whole."""
    red = "red \x1b[31m|\nline"
    shown = "red \\u001b[31m\\|\\u000aline"
    named = os.path.join(tmp, "named.json")
    doc = copy.deepcopy(DEVICES["phone-b"])
    doc["label"] = red
    doc["compiler"] = "Clang\x1b]0;title\x07"
    with open(named, "w") as f:
        json.dump(doc, f)
    columns = [paths[0], named, paths[2]]
    plain = compare(*paths[:3]).stdout.splitlines()
    r = compare(*columns)
    assert r.returncode == 0, r
    assert not [ch for ch in r.stdout if ord(ch) < 0x20 and ch != "\n"], r.stdout
    lines = r.stdout.splitlines()
    assert len(lines) == len(plain), (lines, plain)
    assert shown.replace("\\|", "|") + " [1,4]" in lines[0], lines[0]
    assert "Clang\\u001b]0;title\\u0007" in r.stdout, r.stdout
    r = compare(*columns, "--format", "markdown")
    table = [x for x in r.stdout.splitlines() if x.startswith("|")]
    cells = [[c.strip() for c in x.strip("|").split(" | ")] for x in table]
    del cells[1]  # the line under the header
    assert len(table) == len([x for x in compare(*paths[:3], "--format", "markdown")
                              .stdout.splitlines() if x.startswith("|")]), table
    assert all(len(c) == len(cells[0]) for c in cells), cells
    assert cells[0][4] == shown + " [1,4]", cells[0]
    assert "\x1b" not in r.stdout and "\x07" not in r.stdout, r.stdout
    rows = list(csv.reader(io.StringIO(compare(*columns, "--format", "csv").stdout)))
    assert f"{red} median" in rows[0], rows[0]
    t = table_json(columns)
    assert t["columns"][1]["label"] == red, t["columns"]
    # Two files, old and new: the verdict lines and their notes too.
    old = os.path.join(tmp, "old.json")
    doc = copy.deepcopy(DEVICES["phone-a"])
    for run in doc["runs"]:
        run["benchmark"] = "dhry\x1b[2Jstone" if run["benchmark"] == "dhrystone" else \
            run["benchmark"]
    doc["copy_rounds"] = []
    with open(old, "w") as f:
        json.dump(doc, f)
    r = compare(old, old)
    assert r.returncode == 0 and "dhry\\u001b[2Jstone, CPU 7 " in r.stdout, r
    assert not [ch for ch in r.stdout if ord(ch) < 0x20 and ch != "\n"], r.stdout
    # Through a terminal: what the pseudo-terminal received holds no ESC.
    if shutil.which("script"):
        typescript = os.path.join(tmp, "typescript")
        command = " ".join([sys.executable, COMPARE, *columns])
        t = subprocess.run(["script", "-qec", command, typescript], capture_output=True,
                           check=False, stdin=subprocess.DEVNULL)
        assert t.returncode == 0, t
        with open(typescript, "rb") as f:
            seen = f.read()
        assert b"red \\u001b[31m|" in seen and b"\x1b" not in seen, seen[:400]


tmp = tempfile.mkdtemp(prefix="compare_table_test.")
try:
    files = compare_fixtures.write(tmp)
    table = check_json(files)
    check_text(files)
    check_csv(files, table)
    check_markdown(files, table)
    check_base_labels_and_places(files, tmp)
    check_fields_of_later_files(files, tmp)
    check_statuses_of_either_schema(files, tmp)
    check_refusals(files, tmp)
    check_fixtures_script(tempfile.mkdtemp(dir=tmp))
    check_closed_pipe(files)
    check_marks_follow_the_base(files)
    check_too_few_runs(tmp)
    check_pooled_cpus(files)
    check_labels_escaped(files, tmp)
    check_two_files_judge_every_row(tmp)
    check_switches(tmp)
finally:
    shutil.rmtree(tmp)
print("ok: compare table")
