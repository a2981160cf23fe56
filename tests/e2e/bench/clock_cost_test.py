"""bench/clock-cost builds its reader of the CPU clock from the program's
own header and sets it beside a Dhrystone pass of the program it is given
(here a fake that prints a constructed result), so a header that moved or
a pass length read wrongly shows.  --help says what it does, and an
option it does not know (or no program) is its usage line and status 2,
never run as the program.
Usage: clock_cost_test.py --emulator=COMMAND <bench/clock-cost>"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

_, CLOCK_COST = programs.arguments(["bench/clock-cost"])

# One Dhrystone run of 4000 passes in 2 CPU seconds: 500000 ns a pass.
FAKE = """#!/bin/sh
echo '{"program": "cpubench-timed", "runs": [
  {"benchmark": "dhrystone", "status": "checked", "passes": 4000, "seconds": 2.0}]}'
"""

for args, status in ((["--help"], 0), (["-h"], 0), ([], 2), (["--seconds"], 2)):
    r = subprocess.run(["bash", CLOCK_COST, *args], capture_output=True, text=True,
                       check=False)
    assert r.returncode == status, (args, r)
    said = r.stdout if status == 0 else r.stderr
    assert "usage: bench/clock-cost <cpubench-timed> [c++ compiler]\n" in said, (args, r)
    assert (r.stderr if status == 0 else r.stdout) == "", (args, r)
    assert status == 0 or said.count("\n") == 1, (args, said)
print("ok   --help, and the usage line for no program or an unknown option")

cxx = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
if not cxx:
    print("skip no C++ compiler for bench/clock-cost")
    sys.exit(0)
tmp = tempfile.mkdtemp(prefix="clock_cost_test.")
try:
    fake = os.path.join(tmp, "cpubench-timed")
    with open(fake, "w") as f:
        f.write(FAKE)
    os.chmod(fake, 0o755)
    r = subprocess.run(["bash", CLOCK_COST, fake, cxx], capture_output=True,
                       text=True, check=False)
    assert r.returncode == 0, (r.returncode, r.stderr)
    lines = r.stdout.splitlines()
    assert len(lines) == 3, r.stdout
    reading = re.fullmatch(r"one CPU-clock reading: +([0-9.]+) ns", lines[0])
    assert reading and float(reading.group(1)) > 0, lines[0]
    assert re.fullmatch(r"one Dhrystone pass: +500000\.0 ns", lines[1]), lines[1]
    share = re.fullmatch(r"reading per pass: +([0-9.]+) %", lines[2])
    assert share, lines[2]
    expected = float(reading.group(1)) / 500000.0 * 100
    assert abs(float(share.group(1)) - expected) <= 0.0001, (lines, expected)
    print("ok   the clock reader builds from its header; a pass is seconds over passes")
finally:
    shutil.rmtree(tmp)
