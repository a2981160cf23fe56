"""bench/plot on constructed result files: one point a bin, a gap where a
bin has no rate, each run's rate in percent of its fastest bin, runs
without a timeline left out; the sensors' frequencies in MHz and
temperatures in degrees C, a gap where a sample has no value; a PNG and an
SVG drawn from it, with the sensors and without.  Every bad input and
every failed write gives one line and exit status 2 and leaves no file;
and the figure itself (its lines, legends and texts) is read back: gaps,
CPU share, interrupted runs, legends off the data, 30 runs readable, the
power panel with --energy, a rail whose counter went back a gap.  A span
for each run on each CPU, its name over it, and at 10,000 runs names
left out rather than drawn over each other; 100 % the fastest full bin,
as cpubench-timed counts them (checked against a real run of it); every
label drawn as written, a '$' a dollar and a control byte escaped; a
reader of --data that leaves ends it quietly.
Runs under /usr/bin/python3, whose matplotlib the figure checks use.
Usage: plot_test.py --emulator=COMMAND <bench/plot> <cpubench-timed>"""
import copy
import importlib.machinery
import itertools
import json
import math
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import types
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import compare_fixtures
import programs

EMULATOR, PLOT, TIMED = programs.arguments(["bench/plot", "cpubench-timed"])


def run(tl, **fields):
    r = {"benchmark": "dhrystone", "run": 1, "cpu": None, "copies": 0, "copy": 0,
         "status": "checked", "unit": "VAX MIPS", "sustained": 100.0, "peak": 110.0,
         "stability_percent": None, "timeline": tl}
    r.update(fields)
    return r


DOC = {"program": "cpubench-timed", "version": "1.1.0", "runs": [
    run({"bin_seconds": 1, "start": 0.2, "end": 3.4, "t": [0, 1, 2, 3],
         "rate": [200.0, None, 100.0, 160.0],
         "cpu_share": [1.0, None, 1.0, 0.5]}, stability_percent=50.0),
    run({"bin_seconds": 1, "t": [], "rate": [], "cpu_share": []}, run=2),
    run({"bin_seconds": 1, "t": [4, 5], "rate": [30.0, 30.0], "cpu_share": [1, 1]},
        run=3, cpu=2, stability_percent=100.0),
], "environment": {"cpufreq": "ok"},
    "sensors": {"status": "ok", "t": [0.5, 1.5, 2.5], "sources": [
        {"name": "policy4", "kind": "requested frequency", "type": None,
         "values": [2419200, None, 1804800]},
        {"name": "policy4", "kind": "hardware frequency", "type": None,
         "values": [2419200, 2400000, 1800000]},
        {"name": "thermal_zone1", "kind": "temperature", "type": "cpu-1-0",
         "values": [39000, 45500, None]},
        {"name": "battery", "kind": "battery temperature", "type": None,
         "values": [310, 312, 315]},
        {"name": "battery", "kind": "battery status", "type": None,
         "values": ["Discharging", "Discharging", "Discharging"]},
        {"name": "thermal_zone2", "kind": "temperature", "type": None,
         "values": [1000]},  # not one value a sample: left out
    ], "events": [
        {"t": 2.5, "event": "maximum fell", "text": "policy4 maximum fell at 2.5 s"},
        {"t": 2.5, "event": "cooling state rose", "text": "fan rose at 2.5 s"},
        {"t": 1.5, "event": "passed a trip point", "text": "cpu-1-0 passed at 1.5 s"},
    ]}}
# A cap that moved is drawn (dotted); one that held is not.
DOC["sensors"]["sources"][1:1] = [
    {"name": "policy4", "kind": "maximum frequency", "type": None,
     "values": [2419200, 2419200, 1804800]},
    {"name": "policy0", "kind": "maximum frequency", "type": None,
     "values": [1804800, 1804800, 1804800]}]

# Enough runs that --data fills a pipe before its reader leaves.
LONG = dict(DOC, runs=[dict(DOC["runs"][0], run=n) for n in range(1, 2001)])

TMP = tempfile.mkdtemp(prefix="plot_test.")
# matplotlib's caches in a folder of this test, built by the first run.
ENV = dict(os.environ, MPLCONFIGDIR=os.path.join(TMP, "mpl"))


def write(name, doc=None, text=None):
    path = os.path.join(TMP, name)
    with open(path, "w") as f:
        f.write(text if text is not None else json.dumps(doc))
    return path


def plot(*args, **options):
    return subprocess.run([PLOT, *args], capture_output=True, text=True,
                          check=False, env=ENV, **options)


def refused(proc, fragment, why):
    """One line on standard error, exit status 2, and no traceback."""
    assert proc.returncode == 2, (why, proc)
    assert proc.stderr.startswith("plot: ") and proc.stderr.count("\n") == 1, (why, proc.stderr)
    assert fragment in proc.stderr, (why, fragment, proc.stderr)


def data_and_pictures():
    path = write("results.json", DOC)
    proc = plot(path, "--data")
    assert proc.returncode == 0, proc.stderr
    data = programs.parse_json(proc.stdout)
    series = data["runs"]
    assert [s["label"] for s in series] == ["dhrystone run 1", "dhrystone run 3, CPU 2"], series
    assert series[0]["t"] == [0, 1, 2, 3], series[0]
    # Percent of the fastest bin of the benchmark's runs, whichever run.
    assert series[0]["percent"] == [100.0, None, 50.0, 80.0], series[0]
    assert series[0]["cpu_share"] == [1.0, None, 1.0, 0.5], series[0]
    assert series[1]["percent"] == [15.0, 15.0], series[1]
    assert (series[0]["start"], series[0]["end"]) == (0.2, 3.4), series[0]
    assert (series[1]["start"], series[1]["end"]) == (4, 6), series[1]  # from its bins
    freq, temp = data["frequency"], data["temperature"]
    assert [f["label"] for f in freq] == ["policy4 requested", "policy4 maximum",
                                          "policy4 hardware"], freq
    assert freq[1].get("cap") and freq[1]["y"] == [2419.2, 2419.2, 1804.8], freq
    assert [(e["t"], e["event"]) for e in data["events"]] == [
        (2.5, "maximum fell"), (2.5, "cooling state rose"), (1.5, "passed a trip point")], data
    assert freq[0]["t"] == [0.5, 1.5, 2.5], freq
    assert freq[0]["y"] == [2419.2, None, 1804.8] and freq[2]["hardware"], freq
    assert [x["label"] for x in temp] == ["cpu-1-0", "battery (power supply)"], temp
    assert temp[0]["y"] == [39.0, 45.5, None], temp
    assert [round(v, 6) for v in temp[1]["y"]] == [31.0, 31.2, 31.5], temp
    assert data["why_none"] == {"frequency": None, "temperature": None}, data
    for name, head in (("p.png", b"\x89PNG"), ("p.svg", b"<?xml")):
        out = os.path.join(TMP, name)
        proc = plot(path, "-o", out)
        assert proc.returncode == 0, proc.stderr
        with open(out, "rb") as f:
            assert f.read(5).startswith(head), name
    # Without sensors (an older file, or --sensors off) it still draws.
    bare = {k: v for k, v in DOC.items() if k != "sensors"}
    out = os.path.join(TMP, "bare.png")
    proc = plot(write("bare.json", bare), "-o", out)
    assert proc.returncode == 0 and os.path.getsize(out) > 0, proc.stderr
    proc = plot(path, "-o", os.path.join(TMP, "p.jpg"))
    refused(proc, "-o FILE.png or FILE.svg is needed", "a .jpg")


def why_panels_are_empty():
    """A panel without lines says why, in the words of the file: missing is
    not `not readable`, and the sensors off is neither."""
    def sensors(status, sources, cpufreq="ok", **fields):
        return dict(DOC, environment={"cpufreq": cpufreq, **fields.get("environment", {})},
                    sensors={"status": status, "t": [0.5, 1.5], "sources": sources,
                             **fields.get("sensors", {})})
    battery = {"name": "battery", "kind": "battery temperature", "type": None,
               "values": [None, None], "status": ["missing", "missing"]}
    denied = {"name": "policy0", "kind": "requested frequency", "type": None,
              "values": [None, None], "status": ["not readable: Permission denied"] * 2}
    for doc, frequency, temperature in (
            (sensors("ok", [battery], cpufreq="missing"),
             "missing (no cpufreq policy)", "missing"),
            (sensors("ok", [denied, dict(battery, status=["not readable: Permission denied",
                                                          "missing"])]),
             "not readable: Permission denied", "not readable: Permission denied"),
            (sensors("ok", []), "missing (no source)", "missing (no source)"),
            (sensors("off", []), "not read (--sensors off)", "not read (--sensors off)"),
            (sensors("cannot start: EAGAIN", []), "cannot start: EAGAIN",
             "cannot start: EAGAIN"),
            # Schema version 3: a code, and its detail beside it.
            (sensors("ok", [dict(denied, status=["not readable"] * 2,
                                 detail=["Permission denied"] * 2),
                            dict(battery, status=["unparseable", "missing"],
                                 detail=["'4x'", None])]),
             "not readable: Permission denied", "unparseable: '4x'"),
            (sensors("cannot start", [], sensors={"detail": "EAGAIN"}),
             "cannot start: EAGAIN", "cannot start: EAGAIN"),
            (sensors("ok", [battery], cpufreq="not readable",
                     environment={"cpufreq_detail": "Permission denied"}),
             "not readable: Permission denied (no cpufreq policy)", "missing"),
            (sensors("ok", [battery], cpufreq="not readable: Permission denied"),
             "not readable: Permission denied (no cpufreq policy)", "missing"),
            ({k: v for k, v in DOC.items() if k != "sensors"},
             "not in this file", "not in this file")):
        proc = plot(write("why.json", doc), "--data")
        assert proc.returncode == 0, proc.stderr
        why = programs.parse_json(proc.stdout)["why_none"]
        assert why == {"frequency": frequency, "temperature": temperature}, (why, doc)


def bad_inputs():
    """Each refused with one line that says what the file lacks, and no
    picture left behind."""
    good = DOC["runs"][0]
    timeline = good["timeline"]

    def runs(*rs):
        return dict(DOC, runs=list(rs))

    def with_timeline(**fields):
        return runs(dict(good, timeline=dict(timeline, **fields)))

    cases = [
        ("not JSON", "{", "not a cpubench-timed JSON file"),
        ("empty", "", "empty"),
        ("NaN", json.dumps(DOC).replace("200.0", "NaN", 1), "NaN is not JSON"),
        ("1e999 as a score", json.dumps(runs(dict(good, sustained=7.0)))
         .replace("7.0", "1e999"), "sustained is not a positive number: Infinity"),
        ("another program", {"program": "cpubench"}, "not a cpubench-timed JSON file"),
        ("major version 2", dict(DOC, version="2.0.0"),
         "version 2.0.0, which this script does not know (it reads version 1.x)"),
        ("major version 0", dict(DOC, version="0.9.0"),
         "version 0.9.0, which this script does not know (it reads version 1.x)"),
        ("no version", {k: v for k, v in DOC.items() if k != "version"},
         "no cpubench-timed version"),
        ("no runs field", {k: v for k, v in DOC.items() if k != "runs"}, "has no runs"),
        ("an empty runs list", runs(), "has no runs (the runs list is empty)"),
        ("runs not a list", dict(DOC, runs={"a": 1}), "its runs are not a list"),
        ("a run that is not an object", runs(good, 5), "run 2 is not an object but 5"),
        ("a run without a status", runs({k: v for k, v in good.items() if k != "status"}),
         "run 1 has no status"),
        ("a CPU of true", runs(dict(good, cpu=True)), "cpu is not a CPU number: true"),
        ("a timeline that is a list", runs(dict(good, timeline=[1])),
         "run 1's timeline is not an object"),
        ("a rate that is a string", with_timeline(rate=[200.0, "fast", 1.0, 2.0]),
         "the rate of bin 2 is not a number of 0 or more: \"fast\""),
        ("a negative rate", with_timeline(rate=[200.0, -1.0, 1.0, 2.0]),
         "the rate of bin 2 is not a number of 0 or more: -1.0"),
        ("a rate of true", with_timeline(rate=[True, 1.0, 1.0, 2.0]),
         "the rate of bin 1 is not a number"),
        ("rates one short", with_timeline(rate=[1.0, 2.0, 3.0]),
         "rate is not a list of one value a bin (4 bins)"),
        ("a CPU share that is a string", with_timeline(cpu_share=["1", 1, 1, 1]),
         "the cpu_share of bin 1 is not a number"),
        ("t not numbers", with_timeline(t=["0", 1, 2, 3]), "t is not a list of numbers"),
        ("bins of 0 s", with_timeline(bin_seconds=0), "bin_seconds is not a positive number"),
        ("all-zero rates", with_timeline(rate=[0.0, 0.0, None, 0.0]),
         "no dhrystone bin has a rate above 0"),
        ("no run with a timeline", runs(dict(good, timeline=None), DOC["runs"][1]),
         "none of its 2 runs has a timeline"),
        ("sensors that are a list", dict(DOC, sensors=[]), "sensors is not an object"),
        ("sources that are not objects", dict(DOC, sensors={"status": "ok", "t": [],
                                                            "sources": [1]}),
         "sources is not a list of objects"),
        ("a sensors status of true", dict(DOC, sensors={"status": True, "t": [],
                                                        "sources": []}),
         "status is not a text"),
        ("events that are not a list", dict(DOC, sensors=dict(DOC["sensors"], events={})),
         "events is not a list of objects"),
        ("an event without a time", dict(DOC, sensors=dict(DOC["sensors"], events=[
            {"event": "maximum fell"}])), "event 1 has no time"),
        ("an event of no kind", dict(DOC, sensors=dict(DOC["sensors"], events=[
            {"t": 1.0, "event": 3}])), "event 1 has no kind: 3"),
    ]
    for why, doc, fragment in cases:
        path = write("bad.json", text=doc if isinstance(doc, str) else None, doc=doc)
        out = os.path.join(TMP, "bad.png")
        refused(plot(path, "-o", out), fragment, why)
        assert not os.path.exists(out), why
        refused(plot(path, "--data"), fragment, why)
    # What cannot be read: `missing` for what is not there, a path under a
    # file included; a folder is no file.
    for why, path, fragment in (
            ("a missing file", os.path.join(TMP, "none.json"), "none.json: missing"),
            ("a path under a file", os.path.join(write("f", DOC), "x.json"), "x.json: missing"),
            ("a folder", TMP, "a folder, not a cpubench-timed JSON file")):
        refused(plot(path, "--data"), fragment, why)


def failed_writes():
    """Every failed write is one line; a picture that could not be written
    whole leaves nothing, and an older picture stays as it was."""
    path = write("results.json", DOC)
    afile = write("afile", DOC)
    for why, out, fragment in (
            ("a missing folder", os.path.join(TMP, "no", "p.png"),
             "the folder " + os.path.join(TMP, "no") + " is missing"),
            ("a folder that is a file", os.path.join(afile, "p.png"), "is not a folder"),
            ("a folder no one may write (sysfs)", "/sys/p.png", "Permission denied"),
            ("a full disk (/dev/full)", os.path.join(TMP, "full.png"),
             "No space left on device"),
            ("a folder by the picture's name", os.path.join(TMP, "dir.png"), "it is a folder")):
        if why.startswith("a folder by"):
            os.mkdir(out)
        if why.startswith("a full disk"):
            os.symlink("/dev/full", out)
        refused(plot(path, "-o", out), fragment, why)
    folder = os.path.join(TMP, "full")
    os.mkdir(folder)
    old = os.path.join(folder, "old.svg")
    with open(old, "w") as f:
        f.write("older picture")

    def small_files():  # a full disk: writes past 4 KiB fail (EFBIG)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
    for out in (old, os.path.join(folder, "new.svg"), os.path.join(folder, "new.png")):
        refused(plot(path, "-o", out, preexec_fn=small_files), "File too large", out)
    with open(old) as f:
        assert f.read() == "older picture"
    assert os.listdir(folder) == ["old.svg"], os.listdir(folder)
    # --data into a pipe whose reader is gone (`| head`): it ends as a
    # filter ends there, by SIGPIPE (the shell's 141) and without a word;
    # into a full disk, one line.
    r, w = os.pipe()
    os.close(r)
    proc = subprocess.run([PLOT, path, "--data"], stdout=w, stderr=subprocess.PIPE,
                          text=True, check=False, env=ENV)
    os.close(w)
    assert proc.returncode == -signal.SIGPIPE and proc.stderr == "", proc
    proc = subprocess.run(["bash", "-c", '"$0" "$1" --data | head -c 1 >/dev/null; '
                           'echo "${PIPESTATUS[0]}"', PLOT, write("long.json", LONG)],
                          capture_output=True, text=True, check=False, env=ENV)
    assert proc.stdout == "141\n" and proc.stderr == "", proc
    with open("/dev/full", "w") as full:
        proc = subprocess.run([PLOT, path, "--data"], stdout=full, stderr=subprocess.PIPE,
                              text=True, check=False, env=ENV)
    refused(proc, "cannot write standard output: No space left on device", "/dev/full")


def load_plot():
    """bench/plot as a module (it has no .py name to import it by)."""
    module = types.ModuleType("plot")
    module.__file__ = PLOT
    sys.modules["plot"] = module
    importlib.machinery.SourceFileLoader("plot", PLOT).exec_module(module)
    return module


def figure_of(module, doc):
    path = write("figure.json", doc)
    fig = module.timeline_figure(path, module.load(path))
    fig.canvas.draw()
    return fig


def gaps_share_and_marks(module):
    """The lines as drawn: a gap where a bin has no value (no line across),
    the CPU share drawn, an interrupted run dashed and named."""
    doc = copy.deepcopy(DOC)
    doc["runs"][2]["status"] = "interrupted"
    fig = figure_of(module, doc)
    rate, share, freq, temp = fig.axes
    first = [ln for ln in rate.get_lines() if ln.get_gid() == "dhrystone run 1"]
    assert len(first) == 1, [ln.get_gid() for ln in rate.get_lines()]
    y = list(first[0].get_ydata())
    assert len(y) == 4 and y[1] != y[1] and y[2] == 50.0, y  # NaN: a gap
    share_line = [ln for ln in share.get_lines() if ln.get_gid() == "dhrystone run 1"][0]
    y = list(share_line.get_ydata())
    assert y[0] == 1.0 and y[1] != y[1] and y[3] == 0.5, y
    stopped = [ln for ln in rate.get_lines()
               if ln.get_gid() == "dhrystone run 3, CPU 2 (interrupted)"]
    assert stopped and stopped[0].get_linestyle() == "--", rate.get_lines()
    texts = [t.get_text() for t in rate.texts]
    assert "dhrystone 3, CPU 2 (not all checked)" in texts, texts
    labels = [t.get_text() for t in rate.get_legend().get_texts()]
    assert "not checked (interrupted)" in labels, labels
    # The requested and the hardware frequency where they are equal: the
    # first drawn wider, so that neither hides the other; the cap that
    # moved dotted.
    steps = [ln for ln in freq.get_lines() if ln.get_label() in
             ("policy4 requested", "policy4 maximum", "policy4 hardware")]
    widths = [ln.get_linewidth() for ln in steps]
    assert len(widths) == 3 and widths[0] > widths[2], widths
    assert steps[1].get_linestyle() == ":", steps[1].get_linestyle()
    # Each limit event marked at its time, those of one sample at heights
    # of their own, and named once each in the legend.
    marks = {ln.get_gid(): ln for ln in freq.get_lines()
             if ln.get_gid() and "at " in ln.get_gid()}
    assert sorted(marks) == ["cpu-1-0 passed at 1.5 s", "fan rose at 2.5 s",
                             "policy4 maximum fell at 2.5 s"], marks
    assert list(marks["policy4 maximum fell at 2.5 s"].get_xdata()) == [2.5]
    heights = {g: ln.get_ydata()[0] for g, ln in marks.items()}
    assert heights["fan rose at 2.5 s"] != heights["policy4 maximum fell at 2.5 s"], heights
    labels = [t.get_text() for t in freq.get_legend().get_texts()]
    for kind in ("maximum fell", "cooling state rose", "passed a trip point"):
        assert labels.count(kind) == 1, labels
    # The top step stands below the top of the panel.
    top = max(v for ln in freq.get_lines() for v in ln.get_ydata() if v == v)
    assert top < freq.get_ylim()[1], (top, freq.get_ylim())
    legends_off_the_data(fig)
    return fig


def power_panel(module):
    """With --energy, a fifth panel: the battery's gross power at each
    sample (a gap where it has none), each rail's power over its meter's
    updates, by the meter's own times, and the baseline as a line; none
    without it."""
    assert len(figure_of(module, DOC).axes) == 4
    doc = copy.deepcopy(DOC)
    # A meter that refreshed once in the three samples: 2.4 J over its own
    # 2 s, drawn flat at 1.2 W across the samples that saw the two updates,
    # never as a spike of 2.4 W beside 0.
    doc["sensors"]["sources"].append(
        {"name": "iio:device0", "kind": "rail energy", "type": "VDD_CPU",
         "values": [1000000, 1000000, 3400000], "meter_ms": [5000, 5000, 7000]})
    doc["energy"] = {"watts": [0.4, None, 2.0], "baseline": {"status": "ok", "watts": 0.4}}
    proc = plot(write("power.json", doc), "--data")
    assert proc.returncode == 0, proc.stderr
    power = programs.parse_json(proc.stdout)["power"]
    assert [ln["label"] for ln in power["lines"]] == ["battery (gross)", "rail VDD_CPU"], power
    rail_line = power["lines"][1]
    assert (rail_line["t"], rail_line["y"]) == ([0.5, 2.5], [1.2, 1.2]), power
    assert power["baseline"] == 0.4, power
    fig = figure_of(module, doc)
    panel = fig.axes[4]
    battery, rail, baseline = panel.get_lines()
    y = list(battery.get_ydata())
    assert y[0] == 0.4 and y[1] != y[1] and y[2] == 2.0, y
    assert rail.get_linestyle() == "--" and list(baseline.get_ydata()) == [0.4, 0.4]
    labels = [t.get_text() for t in panel.get_legend().get_texts()]
    assert labels == ["battery (gross)", "rail VDD_CPU", "baseline 0.400 W"], labels
    # No baseline (--idle 0): its status in the legend, from the code and
    # its detail, and from the one text of files written before the codes.
    for status in ({"status": "not measured", "detail": "no idle baseline (--idle 0)"},
                   {"status": "not measured: no idle baseline (--idle 0)"}):
        doc["energy"]["baseline"] = dict(status, watts=None)
        labels = [t.get_text() for t in figure_of(module, doc).axes[4].get_legend().get_texts()]
        assert "baseline: not measured: no idle baseline (--idle 0)" in labels, (status, labels)
    doc["energy"]["watts"] = [0.4, None]
    refused(plot(write("power_bad.json", doc), "--data"), "watts is not a list", "watts")


def legends_off_the_data(fig):
    """Every legend stands outside its panel, and every text inside the
    figure; no two panel labels overlap."""
    renderer = fig.canvas.get_renderer()
    figure_box = fig.bbox
    for ax in fig.axes:
        legend = ax.get_legend()
        if legend is not None:
            box = legend.get_window_extent(renderer)
            assert box.x0 >= ax.bbox.x1, (ax.get_ylabel(), box, ax.bbox)
            assert box.x1 <= figure_box.x1 + 1, (ax.get_ylabel(), box, figure_box)
    texts = [fig._suptitle] + [ax.yaxis.label for ax in fig.axes] + \
        [ax.title for ax in fig.axes] + [ax._left_title for ax in fig.axes]
    boxes = []
    for text in texts:
        if text is None or not text.get_text():
            continue
        box = text.get_window_extent(renderer)
        assert box.x0 >= figure_box.x0 - 1 and box.x1 <= figure_box.x1 + 1, text.get_text()
        boxes.append((text.get_text(), box))
    for i, (a, box_a) in enumerate(boxes):
        for b, box_b in boxes[i + 1:]:
            assert not box_a.overlaps(box_b), (a, b)


def thirty_runs(module):
    """--copies 4 --repeat 3 of both benchmarks: 30 runs.  One colour for
    each benchmark and place (10), one legend entry each, not one a run;
    every run labelled over its span; the title within the figure."""
    runs, t = [], 0
    for benchmark in ("whetstone", "dhrystone"):
        for n in (1, 2, 3):
            for copies, copy_list in ((1, [1]), (4, [1, 2, 3, 4])):
                for c in copy_list:
                    runs.append(run({"bin_seconds": 1, "start": t + 0.1, "end": t + 2.1,
                                     "t": [t, t + 1, t + 2], "rate": [90.0 + c, 95.0, 99.0],
                                     "cpu_share": [1.0, 0.9, 1.0]},
                                    benchmark=benchmark, run=n, copies=copies, copy=c,
                                    stability_percent=90.0 + n))
                t += 2
    assert len(runs) == 30
    fig = figure_of(module, dict(DOC, runs=runs, label="phone A, warm"))
    assert fig._suptitle.get_text().startswith("phone A, warm: cpubench-timed "), \
        fig._suptitle.get_text()
    rate = fig.axes[0]
    drawn = [ln for ln in rate.get_lines() if ln.get_gid()]
    assert len(drawn) == 30, len(drawn)
    colours = {}
    for ln in drawn:
        colours.setdefault(ln.get_label(), set()).add(str(ln.get_color()))
    assert len(colours) == 10 and all(len(c) == 1 for c in colours.values()), colours
    assert len({next(iter(c)) for c in colours.values()}) == 10, colours
    assert len(rate.get_legend().get_texts()) == 10
    spans = [t.get_text() for t in rate.texts]
    assert len(spans) == 12 and "dhrystone 2 \u00d74" in spans and \
        "whetstone 3 alone" in spans, spans
    assert "of 30 runs" in fig._suptitle.get_text(), fig._suptitle.get_text()
    legends_off_the_data(fig)
    return fig


def comparison_picture(module):
    """Several files: per benchmark and figure a panel, in it a group for
    each place, and each file's median as a dot with whiskers from its
    slowest to its fastest run, with its ratio to the base."""
    folder = os.path.join(TMP, "devices")
    os.mkdir(folder)
    paths = compare_fixtures.write(folder)
    out = os.path.join(TMP, "compare.png")
    proc = plot(*paths, "-o", out)
    assert proc.returncode == 0, proc.stderr
    with open(out, "rb") as f:
        assert f.read(4) == b"\x89PNG"
    proc = plot(*paths, "--data")
    assert proc.returncode == 0, proc.stderr
    table = programs.parse_json(proc.stdout)
    assert [c["label"] for c in table["columns"]] == ["phone-a", "b-clang", "phone-c",
                                                      "phone-d"], table["columns"]
    fig = module.comparison_figure(table)
    fig.canvas.draw()
    titles = [ax.get_title(loc="left").split(":")[0] for ax in fig.axes]
    assert titles == ["whetstone sustained", "whetstone aggregate", "dhrystone sustained",
                      "dhrystone aggregate"], titles
    ax = fig.axes[2]
    assert [t.get_text() for t in ax.get_xticklabels()] == ["CPU 0", "CPU 7",
                                                            "copies of 4"], ax
    dots = {}
    for c in ax.containers:
        (x,), (y,) = c[0].get_xdata(), c[0].get_ydata()
        (segment,) = c[2][0].get_segments()
        dots[c.get_label()] = dots.get(c.get_label(), []) + [(x, y, segment)]
    assert sorted(dots) == ["b-clang", "phone-a", "phone-c", "phone-d"], dots
    assert len(dots["phone-a"]) == 3 and len(dots["phone-c"]) == 1, dots
    runs = [r["sustained"] for r in compare_fixtures.DEVICES["phone-c"]["runs"]
            if r["benchmark"] == "dhrystone"]
    x, y, segment = dots["phone-c"][0]
    assert 0.5 < x < 1.5 and y == sorted(runs)[3] / 2 + sorted(runs)[4] / 2, dots
    assert [p[1] for p in segment] == [min(runs), max(runs)], segment
    ratios = [t.get_text() for t in ax.texts]
    assert "\u00d71.100" in ratios and "\u00d71.500" in ratios, ratios
    legends_off_the_data(fig)
    # --by all: phone-c pooled CPU 7 alone against phone-a's CPUs 0 and 7,
    # so it has a dot but no ratio, and the footnote says why.
    proc = plot("--by", "all", *paths[:3], "--data")
    table = json.loads(proc.stdout)
    fig = module.comparison_figure(table)
    fig.canvas.draw()
    ax = fig.axes[2]
    assert [t.get_text() for t in ax.get_xticklabels()] == ["all CPUs", "copies of 4"], ax
    assert [t.get_text() for t in ax.texts] == ["\u00d71.066"], [t.get_text() for t in ax.texts]
    assert "phone-c [2,3,5]" in fig._suptitle.get_text(), fig._suptitle.get_text()
    proc = plot("--by", "all", *paths[:3], "-o", os.path.join(TMP, "all.png"))
    assert proc.returncode == 0, proc.stderr
    # A file that cannot be compared: one line, and no picture.
    bad = write("bad.json", dict(compare_fixtures.DEVICES["phone-a"], version="2.0"))
    out = os.path.join(TMP, "none.png")
    refused(plot(paths[0], bad, "-o", out), bad + ": cpubench-timed version 2.0", "v2")
    assert not os.path.exists(out)
    refused(plot(paths[0], "--base", "x", "-o", out), "--base and --by are for a "
            "comparison of several files", "--base of one file")


def help_says_what_it_draws():
    """--help gives the first paragraph whole, never a sentence cut at its
    first line's end."""
    proc = plot("--help")
    assert proc.returncode == 0, proc.stderr
    said = " ".join(proc.stdout.split())
    assert ("Draws how the rate of cpubench-timed's runs moved over time, or a "
            "comparison of several result files.") in said, proc.stdout

def timeline(start, end, rates, share=1.0):
    """A timeline of bins of 1 s from the bin of `start`, one rate each."""
    first = int(start)
    return {"bin_seconds": 1, "start": start, "end": end,
            "t": list(range(first, first + len(rates))), "rate": rates,
            "cpu_share": [share] * len(rates)}


def spans_of_each_cpu_and_run(module):
    """--cpu 0,1 --repeat 2: run 1 on CPU 0, run 2 on CPU 0, then run 1 on
    CPU 1, run 2 on CPU 1.  Each (CPU, run) has a span of its own, named
    over its own bins, and no span covers another run's; a round of
    copies, which run at once, shares one span."""
    runs, t = [], 0.01
    for cpu in (0, 1):
        for n in (1, 2):
            runs.append(run(timeline(t, t + 1.3, [100.0, 99.0]), run=n, cpu=cpu))
            t += 1.31
    for c in (1, 2):
        runs.append(run(timeline(t, t + 1.3, [100.0, 99.0]), run=1, cpu=c - 1,
                        copies=2, copy=c))
    fig = figure_of(module, dict(DOC, runs=runs))
    rate = fig.axes[0]
    names = {x.get_text(): x.get_position()[0] for x in rate.texts}
    assert sorted(names) == ["dhrystone 1 \u00d72", "dhrystone 1, CPU 0",
                             "dhrystone 1, CPU 1", "dhrystone 2, CPU 0",
                             "dhrystone 2, CPU 1"], names
    spans = sorted((min(p.get_xy()[:, 0]), max(p.get_xy()[:, 0])) for p in rate.patches)
    assert len(spans) == 5, spans
    for r in runs:
        name = f"dhrystone {r['run']}, CPU {r['cpu']}" if r["copies"] == 0 else \
            "dhrystone 1 \u00d72"
        lo, hi = r["timeline"]["start"], r["timeline"]["end"]
        assert lo <= names[name] <= hi, (name, names[name], lo, hi)
        holding = [s for s in spans if s[0] < (lo + hi) / 2 < s[1]]
        assert holding == [(lo, hi)], (name, holding)


def hundred_from_full_bins():
    """100 % is the fastest full bin of a benchmark's runs: a bin that a
    run covers for more than half of its time, as cpubench-timed counts
    them for its stability.  An edge bin of a few milliseconds, however
    fast, is drawn but is not the 100 %; a benchmark without any full bin
    falls back to its fastest bin."""
    doc = dict(DOC, runs=[
        run(timeline(0.98, 3.03, [130.0, 100.0, 98.0, 125.0])),
        run(timeline(3.97, 5.60, [140.0, 96.0, 99.0]), run=2),
        run(timeline(5.62, 5.9, [50.0]), run=1, benchmark="whetstone", unit="MIPS"),
        run(timeline(5.92, 6.1, [40.0]), run=2, benchmark="whetstone", unit="MIPS")])
    proc = plot(write("edges.json", doc), "--data")
    assert proc.returncode == 0, proc.stderr
    runs = json.loads(proc.stdout)["runs"]
    assert [r["full"] for r in runs] == [[False, True, True, False], [False, True, True],
                                         [False], [False]], runs
    assert runs[0]["percent"] == [130.0, 100.0, 98.0, 125.0], runs[0]
    assert runs[1]["percent"] == [140.0, 96.0, 99.0], runs[1]
    assert [r["percent"] for r in runs[2:]] == [[100.0], [80.0]], runs
    fig = figure_of(load_plot(), doc)
    assert fig.axes[0].get_ylim()[1] >= 145.0, fig.axes[0].get_ylim()


def full_bins_as_the_program_counts():
    """On a real run of cpubench-timed on two CPUs: the bins bench/plot
    takes as full are those of the program's stability (the slowest full
    bin over the fastest, none under two), and 100 % is the fastest of
    them.  The file gives a run's span, not each bin's share of it, so an
    edge bin within a clock mark or two (10 ms of CPU time each, longer in
    wall time on a loaded machine) of half a bin could go either way and is
    not judged."""
    cpus = sorted(os.sched_getaffinity(0))[:2]
    out = os.path.join(TMP, "real.json")
    r = programs.run(EMULATOR, TIMED, "--only", "dhrystone", "--seconds", "1.3",
                     "--repeat", "2", "--cpu", ",".join(map(str, cpus)), "--format",
                     "json", "--sensors", "off")
    assert r.returncode == 0, r.stderr
    with open(out, "w") as f:
        f.write(r.stdout)
    proc = plot(out, "--data")
    assert proc.returncode == 0, proc.stderr
    drawn = json.loads(proc.stdout)["runs"]
    with open(out) as f:
        doc = json.load(f)
    assert len(drawn) == len(doc["runs"]) == 2 * len(cpus), drawn
    assert sorted(s["group"] for s in drawn) == sorted(
        f"dhrystone {n}, CPU {c}" for c in cpus for n in (1, 2)), drawn
    judged, starved, fastest = 0, 0, 0.0
    for s, r in zip(drawn, doc["runs"]):
        tl = r["timeline"]
        covered = [min(t + 1, tl["end"]) - max(t, tl["start"]) for t in tl["t"]]
        # A mark comes every 10 ms of CPU time, so it lies 10 ms over the
        # CPU share apart in wall time: far more on a machine that starves
        # the run.  An edge bin that close to half could go either way.
        shares = [x for x in tl["cpu_share"] if x]
        mark = 0.02 / min(shares) if shares else 1.0
        unsure = [i for i, c in enumerate(covered) if abs(c - 0.5) < max(0.05, mark)]
        if len(unsure) > 10:
            # Starved so far that a mark spans more than half a bin: any bin
            # could go either way, and 2^N ways to judge them are too many.
            starved += 1
            continue
        sure = [i for i in range(len(covered)) if i not in unsure]
        assert [s["full"][i] for i in sure] == [covered[i] > 0.5 for i in sure], (s, covered)
        stabilities = []
        for pick in itertools.product((False, True), repeat=len(unsure)):
            full = [v for i, v in enumerate(tl["rate"])
                    if (covered[i] > 0.5 if i in sure else pick[unsure.index(i)])]
            stabilities.append(min(full) / max(full) * 100 if len(full) >= 2 else None)
        want = r["stability_percent"]
        assert any(x is None if want is None else
                   x is not None and math.isclose(x, want, rel_tol=1e-9)
                   for x in stabilities), (s, want, stabilities)
        judged += 1
        fastest = max([v for v, f in zip(tl["rate"], s["full"]) if f] + [fastest])
    top = max(p for s in drawn for p, f in zip(s["percent"], s["full"]) if f)
    assert math.isclose(top, 100.0, rel_tol=1e-12), top
    if not judged:
        print(f"note: all {starved} runs were starved of CPU; none could be judged")


def svg_texts(*args, name="texts.svg"):
    """The texts of the picture that bench/plot draws, read back from an
    SVG that keeps them as text (and so must be well-formed XML)."""
    rc = os.path.join(TMP, "svgtext")
    os.makedirs(rc, exist_ok=True)
    with open(os.path.join(rc, "matplotlibrc"), "w") as f:
        f.write("svg.fonttype: none\n")
    out = os.path.join(TMP, name)
    proc = subprocess.run([PLOT, *args, "-o", out], capture_output=True, text=True,
                          check=False, env=dict(ENV, MATPLOTLIBRC=rc))
    assert proc.returncode == 0, proc.stderr
    root = ET.parse(out).getroot()
    return ["".join(e.itertext()) for e in root.iter("{http://www.w3.org/2000/svg}text")]


def labels_as_written():
    """A '$' is a dollar, not matplotlib's mathtext (which drew "cost $5
    and $10" as "cost 5and10" and ended on "$\\frac$"); a control byte is
    escaped as cpubench-timed's reports escape it, never a box or a
    broken line: in the title, a legend, a span's name and the
    comparison picture alike."""
    label = "cost $5 and $10, $\\frac$ \x1b[31m\nred"
    shown = "cost $5 and $10, $\\frac$ \\u001b[31m\\u000ared"
    doc = copy.deepcopy(DOC)
    doc["label"] = label
    doc["sensors"]["sources"][4]["type"] = "cpu-$x$\x07"
    doc["runs"][0]["benchmark"] = "dhry$stone"
    texts = svg_texts(write("dollars.json", doc))
    assert f"{shown}: cpubench-timed 1.1.0" in texts, texts
    assert "cpu-$x$\\u0007" in texts and "dhry$stone 1" in texts, texts
    assert "dhry$stone" in texts, texts  # the legend entry of its colour
    assert not [x for x in texts if any(ord(c) < 0x20 for c in x)], texts
    a = write("a.json", dict(compare_fixtures.DEVICES["phone-a"], label="A $1$ \x1b[2J"))
    b = write("b.json", dict(compare_fixtures.DEVICES["phone-b"], label="B\n$\\frac$"))
    texts = svg_texts(a, b, name="compare_texts.svg")
    assert "A $1$ \\u001b[2J" in texts and "B\\u000a$\\frac$" in texts, texts
    assert not [x for x in texts if any(ord(c) < 0x20 for c in x)], texts


def ten_thousand_runs(module):
    """At 10,000 runs the names of the spans are thinned: never two drawn
    over each other, still a row of them across the panel, and the name
    of a run that did not end checked kept before its neighbours'."""
    runs = []
    for n in range(5000):
        for cpu in (0, 1):
            t = (2 * n + cpu) * 0.05
            runs.append(run(timeline(t, t + 0.05, [100.0]), run=n + 1, cpu=cpu,
                            status="interrupted" if (n, cpu) == (2500, 1) else "checked"))
    fig = figure_of(module, dict(DOC, runs=runs))
    rate = fig.axes[0]
    renderer = fig.canvas.get_renderer()
    boxes = sorted(((x.get_window_extent(renderer), x.get_text()) for x in rate.texts
                    if x.get_visible()), key=lambda b: b[0].x0)
    assert len(boxes) > 20, len(boxes)
    for (a, name_a), (b, name_b) in zip(boxes, boxes[1:]):
        assert a.x1 <= b.x0, (name_a, a, name_b, b)
    names = [name for _, name in boxes]
    assert "dhrystone 2501, CPU 1 (not all checked)" in names, names
    assert boxes[-1][0].x1 - boxes[0][0].x0 > 0.8 * rate.bbox.width, boxes


def rail_that_went_back():
    """A rail whose energy counter went back (a reset, a wrap) leaves a
    gap in the power panel over the interval that holds it, never a
    negative power; the power before and after it stands."""
    doc = copy.deepcopy(DOC)
    doc["sensors"]["t"] = [0.5, 1.5, 2.5, 3.5]
    for src in doc["sensors"]["sources"]:
        src["values"] = (src["values"] * 2)[:4]
    doc["sensors"]["sources"].append(
        {"name": "iio:device0", "kind": "rail energy", "type": "VDD_CPU",
         "values": [1000000, 2200000, 200000, 1400000]})  # 1.2 W, reset, 1.2 W
    doc["energy"] = {"watts": [0.4, 1.0, 1.0, 1.0],
                     "baseline": {"status": "ok", "watts": 0.4}}
    proc = plot(write("reset.json", doc), "--data")
    assert proc.returncode == 0, proc.stderr
    rails = [ln for ln in json.loads(proc.stdout)["power"]["lines"] if ln["rail"]]
    assert len(rails) == 1, rails
    points = list(zip(rails[0]["t"], rails[0]["y"]))
    assert all(v is None or v >= 0 for _, v in points), points
    # Drawn flat from update to update: a segment is two points in a row,
    # both with a value; the interval that holds the reset has none.
    segments = [(a[0], b[0], round(a[1], 6)) for a, b in zip(points, points[1:])
                if a[1] is not None and b[1] is not None and a[0] < b[0]]
    assert segments == [(0.5, 1.5, 1.2), (2.5, 3.5, 1.2)], points
    fig = figure_of(load_plot(), doc)
    drawn = [v for ln in fig.axes[4].get_lines() if ln.get_label() == "rail VDD_CPU"
             for v in ln.get_ydata()]
    assert drawn and all(not v < 0 for v in drawn), drawn
    assert any(v != v for v in drawn), drawn  # NaN: a gap


try:
    help_says_what_it_draws()
    data_and_pictures()
    why_panels_are_empty()
    bad_inputs()
    failed_writes()
    plot_module = load_plot()
    gaps_share_and_marks(plot_module)
    power_panel(plot_module)
    thirty_runs(plot_module)
    comparison_picture(plot_module)
    spans_of_each_cpu_and_run(plot_module)
    hundred_from_full_bins()
    full_bins_as_the_program_counts()
    labels_as_written()
    rail_that_went_back()
    ten_thousand_runs(plot_module)
finally:
    shutil.rmtree(TMP)
print("ok: plot")
