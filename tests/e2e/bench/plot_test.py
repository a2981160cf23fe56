"""bench/plot on a constructed result file: one point a bin, a gap where a
bin has no rate, each run's rate in percent of its fastest bin, runs
without a timeline left out; and a PNG and an SVG drawn from it.
Usage: plot_test.py --emulator=COMMAND <bench/plot>"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs  # noqa: E402

_, PLOT = programs.arguments(["bench/plot"])


def run(tl, **fields):
    r = {"benchmark": "dhrystone", "run": 1, "cpu": None, "copies": 0, "copy": 0,
         "stability_percent": None, "timeline": tl}
    r.update(fields)
    return r


doc = {"program": "cpubench-timed", "runs": [
    run({"bin_seconds": 1, "t": [0, 1, 2, 3], "rate": [200.0, None, 100.0, 160.0],
         "cpu_share": [1.0, None, 1.0, 0.5]}, stability_percent=50.0),
    run({"bin_seconds": 1, "t": [], "rate": [], "cpu_share": []}, run=2),
    run({"bin_seconds": 1, "t": [4, 5], "rate": [30.0, 30.0], "cpu_share": [1, 1]},
        run=3, cpu=2, stability_percent=100.0),
]}
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "results.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    proc = subprocess.run([PLOT, path, "--data"], capture_output=True, text=True,
                          check=False)
    assert proc.returncode == 0, proc.stderr
    series = json.loads(proc.stdout)
    assert [s["label"] for s in series] == ["dhrystone run 1", "dhrystone run 3, CPU 2"], series
    assert series[0]["t"] == [0, 1, 2, 3], series[0]
    assert series[0]["percent"] == [100.0, None, 50.0, 80.0], series[0]
    assert series[1]["percent"] == [100.0, 100.0], series[1]
    for name, head in (("p.png", b"\x89PNG"), ("p.svg", b"<?xml")):
        out = os.path.join(tmp, name)
        proc = subprocess.run([PLOT, path, "-o", out], capture_output=True,
                              text=True, check=False)
        assert proc.returncode == 0, proc.stderr
        with open(out, "rb") as f:
            assert f.read(5).startswith(head), name
    proc = subprocess.run([PLOT, path, "-o", os.path.join(tmp, "p.jpg")],
                          capture_output=True, text=True, check=False)
    assert proc.returncode == 2 and proc.stderr.startswith("plot: "), proc
print("ok: plot")
