"""bench/plot --sweep on constructed --sweep files: one curve a file,
cluster and benchmark, of its steps that took, lowest clock first (a step
`not set` or without a score left out); two files on one picture, each
line named by its file; the figure read back through matplotlib: three
panels a benchmark, a line a cluster in each, the points as the data has
them, and the energy panels saying so where no step has energy figures.
A file without a sweep, or a step whose clock is not a number, is refused
in one line, exit 2, with no picture left.
Runs under /usr/bin/python3, whose matplotlib the figure checks use.
Usage: sweep_plot_test.py --emulator=COMMAND <bench/plot>"""
import copy
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

_, PLOT = programs.arguments(["bench/plot"])
PLOT = os.path.abspath(PLOT)


def step(mhz, score, jpp=None, spw=None, status="set"):
    return {"requested_mhz": mhz, "status": status, "benchmarks": [
        {"benchmark": "dhrystone", "unit": "VAX MIPS", "score": score,
         "joules_per_pass": jpp, "score_per_watt": spw}]}


def doc(label, clusters):
    return {"program": "cpubench-timed", "version": "1.1.0", "label": label, "runs": [],
            "sweep": {"clusters": clusters}}


PHONE_A = doc("phone A", [
    {"policy": "policy0", "cpu": 0, "steps": [
        step(1017.6, 4600.0, 0.0005, 20000.0), step(300.0, 1360.0, 0.00085, 11000.0),
        step(1804.8, None, status="not set")]},
    {"policy": "policy4", "cpu": 4, "steps": [
        step(710.4, 3200.0, 0.0015, 6400.0), step(2419.2, 11000.0, 0.0028, 3800.0)]}])
PHONE_B = doc("phone B", [
    {"policy": "policy0", "cpu": 0, "steps": [step(500.0, 2000.0), step(1500.0, 6000.0)]}])


def plot(folder, *args):
    return subprocess.run([sys.executable, PLOT, *args], capture_output=True, text=True,
                          cwd=folder)


def write(folder, name, document):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        json.dump(document, f)
    return path


def pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def check_data(folder):
    a, b = write(folder, "a.json", PHONE_A), write(folder, "b.json", PHONE_B)
    got = plot(folder, "--sweep", a, b, "--data")
    assert got.returncode == 0, got.stderr
    curves = json.loads(got.stdout)["curves"]
    names = [(c["file"], c["policy"]) for c in curves]
    assert names == [("phone A", "policy0"), ("phone A", "policy4"), ("phone B", "policy0")], names
    first = curves[0]["points"]
    assert [p["mhz"] for p in first] == [300.0, 1017.6], first  # sorted, not set left out
    assert first[0] == {"mhz": 300.0, "score": 1360.0, "joules_per_pass": 0.00085,
                        "score_per_watt": 11000.0}, first[0]
    assert curves[2]["points"][0]["joules_per_pass"] is None, curves[2]


def check_figure(folder):
    sys.path.insert(0, os.path.dirname(os.path.realpath(PLOT)))
    import sweep_curves
    a, b = write(folder, "a.json", PHONE_A), write(folder, "b.json", PHONE_B)
    lines = sweep_curves.curves([a, b])
    fig = sweep_curves.figure(pyplot(), lines)
    score_ax, joule_ax, watt_ax = fig.axes[:3]
    assert len(fig.axes) == 3, fig.axes
    labels = [l.get_label() for l in score_ax.get_lines()]
    assert labels == ["phone A: policy0 (CPU 0)", "phone A: policy4 (CPU 4)",
                      "phone B: policy0 (CPU 0)"], labels
    x, y = score_ax.get_lines()[1].get_data()
    assert list(x) == [710.4, 2419.2] and list(y) == [3200.0, 11000.0], (x, y)
    # Phone B has no energy: two lines each in the energy panels.
    assert len(joule_ax.get_lines()) == 2 and len(watt_ax.get_lines()) == 2
    x, y = joule_ax.get_lines()[0].get_data()
    assert list(x) == [1360.0, 4600.0] and list(y) == [0.00085, 0.0005], (x, y)
    assert "phone A" in fig._suptitle.get_text() and "phone B" in fig._suptitle.get_text()
    no_energy = sweep_curves.figure(pyplot(), sweep_curves.curves([b]))
    texts = [t.get_text() for t in no_energy.axes[1].texts]
    assert texts == ["no energy figures (run with --energy)"], texts
    out = os.path.join(folder, "sweep.png")
    got = plot(folder, "--sweep", a, b, "-o", out)
    assert got.returncode == 0 and os.path.getsize(out) > 10000, got.stderr


def check_refused(folder):
    plain = write(folder, "plain.json", {"program": "cpubench-timed", "version": "1.1.0",
                                         "runs": []})
    bad = copy.deepcopy(PHONE_A)
    bad["sweep"]["clusters"][0]["steps"][0]["requested_mhz"] = "fast"
    bad_path = write(folder, "bad.json", bad)
    for path, line in ((plain, f"{plain}: has no sweep (it was not written by "
                                "cpubench-timed --sweep)"),
                       (bad_path, f"{bad_path}: a step's requested_mhz is not a number: "
                                  '"fast"')):
        out = os.path.join(folder, "refused.png")
        got = plot(folder, "--sweep", path, "-o", out)
        assert got.returncode == 2, (got.returncode, got.stderr)
        assert got.stderr.splitlines() == [f"plot: {line}"], got.stderr
        assert not os.path.exists(out) and os.listdir(folder).count("refused.png") == 0
    got = plot(folder, "--sweep", "--by", "cluster", plain, "--data")
    assert got.returncode == 2 and got.stderr == "plot: --base and --by are not for --sweep\n", \
        got.stderr


with tempfile.TemporaryDirectory() as tmp:
    for check in (check_data, check_figure, check_refused):
        check(tmp)
print("sweep plot: ok")
