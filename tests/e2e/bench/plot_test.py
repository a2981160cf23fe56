"""bench/plot on a constructed result file: one point a bin, a gap where a
bin has no rate, each run's rate in percent of its fastest bin, runs
without a timeline left out; the sensors' frequencies in MHz and
temperatures in degrees C, a gap where a sample has no value; and a PNG
and an SVG drawn from it, with the sensors and without.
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
    run({"bin_seconds": 1, "start": 0.2, "end": 3.4, "t": [0, 1, 2, 3],
         "rate": [200.0, None, 100.0, 160.0],
         "cpu_share": [1.0, None, 1.0, 0.5]}, stability_percent=50.0),
    run({"bin_seconds": 1, "t": [], "rate": [], "cpu_share": []}, run=2),
    run({"bin_seconds": 1, "t": [4, 5], "rate": [30.0, 30.0], "cpu_share": [1, 1]},
        run=3, cpu=2, stability_percent=100.0),
], "sensors": {"status": "ok", "t": [0.5, 1.5, 2.5], "sources": [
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
]}}
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "results.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    proc = subprocess.run([PLOT, path, "--data"], capture_output=True, text=True,
                          check=False)
    assert proc.returncode == 0, proc.stderr
    data = json.loads(proc.stdout)
    series = data["runs"]
    assert [s["label"] for s in series] == ["dhrystone run 1", "dhrystone run 3, CPU 2"], series
    assert series[0]["t"] == [0, 1, 2, 3], series[0]
    # Percent of the fastest bin of the benchmark's runs, whichever run.
    assert series[0]["percent"] == [100.0, None, 50.0, 80.0], series[0]
    assert series[1]["percent"] == [15.0, 15.0], series[1]
    assert (series[0]["start"], series[0]["end"]) == (0.2, 3.4), series[0]
    assert (series[1]["start"], series[1]["end"]) == (4, 6), series[1]  # from its bins
    freq, temp = data["frequency"], data["temperature"]
    assert [f["label"] for f in freq] == ["policy4 requested", "policy4 hardware"], freq
    assert freq[0]["t"] == [0.5, 1.5, 2.5], freq
    assert freq[0]["y"] == [2419.2, None, 1804.8] and freq[1]["hardware"], freq
    assert [x["label"] for x in temp] == ["cpu-1-0", "battery (power supply)"], temp
    assert temp[0]["y"] == [39.0, 45.5, None], temp
    assert [round(v, 6) for v in temp[1]["y"]] == [31.0, 31.2, 31.5], temp
    for name, head in (("p.png", b"\x89PNG"), ("p.svg", b"<?xml")):
        out = os.path.join(tmp, name)
        proc = subprocess.run([PLOT, path, "-o", out], capture_output=True,
                              text=True, check=False)
        assert proc.returncode == 0, proc.stderr
        with open(out, "rb") as f:
            assert f.read(5).startswith(head), name
    # Without sensors (an older file, or --sensors off) it still draws.
    del doc["sensors"]
    with open(path, "w") as f:
        json.dump(doc, f)
    out = os.path.join(tmp, "bare.png")
    proc = subprocess.run([PLOT, path, "-o", out], capture_output=True, text=True,
                          check=False)
    assert proc.returncode == 0 and os.path.getsize(out) > 0, proc.stderr
    proc = subprocess.run([PLOT, path, "-o", os.path.join(tmp, "p.jpg")],
                          capture_output=True, text=True, check=False)
    assert proc.returncode == 2 and proc.stderr.startswith("plot: "), proc
print("ok: plot")
