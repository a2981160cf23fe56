"""bench/repeat and bench/aslr-spread on fake benchmarks (shell scripts that
print a report of chosen scores): repeat --compare takes each process as
one sample, never the pooled runs; rows that only one side gave (two
sides pinned to different CPUs) are named, not dropped; aslr-spread's
coefficient of variation; and every bad input or failed write of both is
one line and exit status 2.
Usage: repeat_test.py --emulator=COMMAND <bench/repeat> <bench/aslr-spread>"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

_, REPEAT, SPREAD = programs.arguments(["bench/repeat", "bench/aslr-spread"])

# cpubench-timed: FAKE BASE [CPU] gives four Dhrystone runs at
# BASE + 4 n + 0..3, n counting the processes started so far, in its JSON
# report with --format json (the last --format counts), else in a text
# summary whose words are not the program's: bench/repeat reads the JSON,
# so no rewording of the text can change what it finds.
FAKE_TEXT = """#!/bin/sh
n=$(cat "$COUNTER" 2>/dev/null || echo 0)
echo $((n + 1)) > "$COUNTER"
base=$1 cpu=null per_cpu=
case $2 in [0-9]*) cpu=$2 per_cpu='"per_cpu": [],' ;; esac
format=text
while [ $# -gt 0 ]; do
  [ "$1" = --format ] && format=$2
  shift
done
if [ "$format" = json ]; then
  echo '{"program": "cpubench-timed", "version": "1.1.0",' "$per_cpu" '"runs": ['
  for i in 0 1 2; do
    echo '{"benchmark": "dhrystone", "status": "checked", "unit": "VAX MIPS", "cpu": '$cpu','
    echo ' "copies": 0, "sustained": '$((base + 4 * n + i))', "peak": null},'
  done
  echo '{"benchmark": "dhrystone", "status": "checked", "unit": "VAX MIPS", "cpu": '$cpu','
  echo ' "copies": 0, "sustained": '$((base + 4 * n + 3))', "peak": null}]}'
  exit 0
fi
[ "$cpu" != null ] && echo "Processor $cpu:"
echo "Dhrystone results: 4 runs"
for i in 0 1 2 3; do
  echo "  run $((i + 1)): steady $((base + 4 * n + i)).0 VAX MIPS, best n/a, checked"
done
"""

# cpubench-timed --format json: one Dhrystone run, its sustained score
# the next of the scores given in $SCORES, and $RUN's fields in it.
FAKE_JSON = """#!/bin/sh
n=$(cat "$COUNTER" 2>/dev/null || echo 0)
echo $((n + 1)) > "$COUNTER"
set -- $SCORES
shift $((n % $#))
echo '{"program": "cpubench-timed", "version": "'"${VERSION:-1.1.0}"'", "runs": [
  {"benchmark": "dhrystone", "status": "checked", "unit": "VAX MIPS",
   "sustained": '"$1"', "peak": null '"$RUN"'}]}'
"""


def script(tmp, name, text):
    path = os.path.join(tmp, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


def run(tool, args, tmp, stdout=subprocess.PIPE, **env):
    counter = os.path.join(tmp, "counter")
    if os.path.exists(counter):
        os.remove(counter)
    return subprocess.run([sys.executable, tool] + args, stdout=stdout,
                          stderr=subprocess.PIPE, text=True, check=False,
                          env=dict(os.environ, COUNTER=counter, **env))


def refused(proc, prefix, fragment, why):
    assert proc.returncode == 2, (why, proc)
    assert proc.stderr.startswith(prefix) and proc.stderr.count("\n") == 1, (why, proc.stderr)
    assert fragment in proc.stderr, (why, fragment, proc.stderr)
    assert "Traceback" not in proc.stderr, (why, proc.stderr)


def verdict_line(out, key):
    verdicts = out.split("B / A:")[1]
    return next(line for line in verdicts.splitlines() if line.startswith(f"  {key}"))


def repeat_samples_are_processes(tmp, fake):
    # A: 100..123, B: 200..223, four runs a process, three processes a
    # side.  Over the process medians (3 against 3, no overlap) the exact p
    # is 2 / C(6, 3) = 0.100: no difference can be shown.  Pooled, the 12
    # runs against 12 would give p < 0.001 and "faster".
    r = run(REPEAT, ["-n", "3", "--args", "100", "--args-b", "200", "--compare",
                     fake, fake], tmp)
    assert r.returncode == 0, r
    line = verdict_line(r.stdout, "Dhrystone sustained")
    assert " p 0.100  ~ no difference" in line, r.stdout
    assert "too few processes" in line, line
    # The tables still count every run of every process.
    table = r.stdout.split("\nB: ")[0]
    row = next(x for x in table.splitlines() if x.startswith("  Dhrystone sustained"))
    assert row.split()[-1] == "12", row


def repeat_names_rows_one_side_lacks(tmp, fake):
    r = run(REPEAT, ["-n", "2", "--args", "100 13", "--args-b", "200 12", "--compare",
                     fake, fake], tmp)
    assert r.returncode == 0, r
    assert "not compared: only A gave it" in verdict_line(
        r.stdout, "Dhrystone sustained, CPU 13"), r.stdout
    assert "not compared: only B gave it" in verdict_line(
        r.stdout, "Dhrystone sustained, CPU 12"), r.stdout


def repeat_refusals(tmp, fake):
    failing = script(tmp, "failing", "#!/bin/sh\necho 'no such option' >&2\n"
                                     "echo second line >&2\nexit 3\n")
    silent = script(tmp, "silent", "#!/bin/sh\necho hello\n")
    for why, args, fragment in (
            ("a binary that fails", [failing], "exited with 3: no such option"),
            ("a binary without scores", [silent], "its report has no Whetstone or Dhrystone score"),
            ("no such binary", [os.path.join(tmp, "none")], "no such executable"),
            ("-n 0", ["-n", "0", fake], "--runs must be at least 1"),
            ("an unknown option", ["--bogus", fake], "unrecognized arguments: --bogus"),
            ("one binary to compare", ["--compare", fake], "give one binary, or two"),
            ("--args-b alone", ["--args-b", "1", fake], "--args-b needs --compare"),
            ("unbalanced --args", ["--args", "'x", fake], "--args: No closing quotation")):
        refused(run(REPEAT, args, tmp), "repeat: ", fragment, why)
    with open("/dev/full", "w") as full:
        refused(run(REPEAT, ["-n", "1", "--args", "100", fake], tmp, stdout=full),
                "repeat: ", "cannot write standard output: No space left on device",
                "/dev/full")


def aslr_spread(tmp, fake):
    # Scores in turn 100, 100, 102, 102: each way (two a step) gets one of each,
    # so each CV is the sample deviation of 100 and 102 over 101: 1.40 %.
    r = run(SPREAD, ["-n", "2", fake], tmp, SCORES="100 100 102 102")
    assert r.returncode == 0, r
    lines = r.stdout.splitlines()
    assert lines[0] == f"{fake} (dhrystone)", r.stdout
    for way in ("ASLR on", "ASLR off"):
        line = next(x for x in lines if x.startswith(f"  {way} "))
        assert "sustained median     101.00 CV  1.40 % slowest/median  0.990" in line, line
        assert "peak n/a" in line, line


def aslr_spread_refusals(tmp, fake):
    classic = script(tmp, "cpubench", "#!/bin/sh\necho 'C Converted Double Precision "
                                      "Whetstones: 3793.8 MIPS'\n")
    for why, args, env, fragment in (
            ("cpubench, not cpubench-timed", [classic], {}, "wrote no JSON: bench/aslr-spread "
             "measures cpubench-timed (--format json), not cpubench"),
            ("major version 2", [fake], {"VERSION": "2.0.0"},
             "version 2.0.0, which this script does not know"),
            ("an interrupted run", [fake], {"RUN": ', "status": "interrupted"'},
             "its dhrystone run is interrupted, not checked"),
            ("a score of 1e999", [fake], {"SCORES": "1e999"},
             "sustained is not a positive number: Infinity"),
            ("a score of true", [fake], {"SCORES": "true"},
             "sustained is not a positive number: true"),
            ("no Whetstone run", ["--only", "whetstone", fake], {}, "no whetstone run"),
            ("no such binary", [os.path.join(tmp, "none")], {}, "no such executable"),
            ("-n 1", ["-n", "1", fake], {}, "-n must be at least 2"),
            ("a benchmark it does not know", ["--only", "x", fake], {}, "invalid choice")):
        env = dict({"SCORES": "100"}, **env)
        refused(run(SPREAD, ["-n", "2"] + args if args[0] != "-n" else args, tmp, **env),
                "aslr-spread: ", fragment, why)
    with open("/dev/full", "w") as full:
        refused(run(SPREAD, ["-n", "2", fake], tmp, stdout=full, SCORES="100"),
                "aslr-spread: ", "cannot write standard output: No space left on device",
                "/dev/full")


tmp = tempfile.mkdtemp(prefix="repeat_test.")
try:
    text = script(tmp, "fake-timed", FAKE_TEXT)
    repeat_samples_are_processes(tmp, text)
    repeat_names_rows_one_side_lacks(tmp, text)
    repeat_refusals(tmp, text)
    if shutil.which("setarch"):
        fake_json = script(tmp, "fake-timed-json", FAKE_JSON)
        aslr_spread(tmp, fake_json)
        aslr_spread_refusals(tmp, fake_json)
    else:
        print("bench/aslr-spread not tested: it needs setarch (util-linux)")
finally:
    shutil.rmtree(tmp)
print("ok: repeat")
