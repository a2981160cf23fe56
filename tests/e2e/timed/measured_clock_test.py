"""The clock that the calibrated loop measured before and after each run,
in the real executable's text and JSON: in the JSON each side is a positive
MHz with the status ok, or null with another status; the gap against the
requested frequency is given only beside a figure and a requested
frequency, and called beyond 10 % exactly when it is; the text's sensors
line gives the same shape; with the sensors off nothing is measured.  No
bound on the figure: it is whatever this machine, or its emulator, runs at.
Usage: measured_clock_test.py --emulator=COMMAND <seconds> <cpubench-timed>"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, SECONDS, TIMED = programs.arguments(["seconds", "cpubench-timed"])
STATUSES = {"ok", "not measured", "clock not readable", "clock did not advance",
            "no calibrated loop for this architecture"}
common = ("--seconds", SECONDS, "--repeat", "2", "--only", "dhrystone")


def check_side(clock, when, sensors_on):
    mhz, status = clock[when + "_mhz"], clock[when + "_status"]
    requested = clock[when + "_requested_mhz"]
    gap, beyond = clock[when + "_gap_percent"], clock[when + "_beyond_10_percent"]
    if not sensors_on:
        assert status == "off" and mhz is None, clock
    elif status == "ok":
        assert isinstance(mhz, (int, float)) and mhz > 0 and math.isfinite(mhz), clock
    else:
        assert status in STATUSES and mhz is None, clock
    if mhz is None or requested is None:
        assert gap is None and beyond is False, clock
    else:
        assert math.isclose(gap, (mhz / requested - 1) * 100, rel_tol=1e-9), clock
        assert beyond == (abs(mhz - requested) * 10 > requested), clock


for sensors_on in (True, False):
    extra = () if sensors_on else ("--sensors", "off")
    proc = programs.run(EMULATOR, TIMED, *common, "--format", "json", *extra)
    assert proc.returncode == 0, proc.stderr
    runs = programs.parse_json(proc.stdout)["runs"]
    assert len(runs) == 2, runs
    for run in runs:
        clock = run["measured_clock"]
        assert list(clock) == [f"{w}_{k}" for w in ("before", "after") for k in (
            "mhz", "status", "requested_mhz", "gap_percent",
            "beyond_10_percent")], list(clock)
        for when in ("before", "after"):
            check_side(clock, when, sensors_on)
        said = run["sensors"] is not None and "measured clock" in run["sensors"]
        assert said == sensors_on, run["sensors"]

# The text: one sensors line a run, the measured clock beside the
# frequencies, each side a figure (with the gap when beyond 10 %) or n/a
# with its status.
side = (r"(?:\d+ MHz(?: \(\d+ % (?:below|above) the requested \d+ MHz\))?"
        r"|n/a \((?:" + "|".join(map(re.escape, STATUSES - {"ok"})) + r")\))")
line = re.compile(rf"^    sensors: .*\bmeasured clock before {side}, after {side}(;|$)",
                  re.M)
proc = programs.run(EMULATOR, TIMED, *common)
assert proc.returncode == 0, proc.stderr
assert len(line.findall(proc.stdout)) == 2, proc.stdout
proc = programs.run(EMULATOR, TIMED, *common, "--sensors", "off")
assert proc.returncode == 0, proc.stderr
assert "measured clock" not in proc.stdout, proc.stdout
print("ok: the measured clock stands in the text and JSON of every run")
