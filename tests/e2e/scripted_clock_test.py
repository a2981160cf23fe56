"""Both programs under a scripted CPU clock (tests/fixtures/
scripted_getrusage.cpp), whose readings are the same on every machine:
what they print, their exit status included, must match the files in
scripted_clock/ to the byte.  Those files were first written by the
programs as they were before their units were reorganised; since then a
report changes only with these files, on purpose and in plain sight
(--write rewrites them).  Only what names the build (compiler, flags,
architecture, linking, version) and the CPU this test runs on are set aside.
Usage: scripted_clock_test.py --emulator=COMMAND <cpubench> <cpubench-timed>
       [--write]  (writes the expected files instead of comparing)"""
import difflib
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
import programs

WRITE = "--write" in sys.argv
if WRITE:
    sys.argv.remove("--write")
EMULATOR, CPUBENCH, TIMED = programs.arguments(["cpubench", "cpubench-timed"])
EXPECTED = os.path.join(os.path.dirname(__file__), "scripted_clock")

CASES = [
    ("cpubench", CPUBENCH, []),
    # The sensors are off: their samples follow the real clock.
    ("text", TIMED, ["--seconds", "0.03", "--repeat", "2", "--sensors", "off"]),
    ("short", TIMED, ["--only", "dhrystone", "--seconds", "0.1", "--repeat", "1",
                      "--sensors", "off"]),
    ("json", TIMED, ["--only", "dhrystone", "--seconds", "0.7", "--repeat", "2",
                     "--format", "json", "--sensors", "off"]),
    ("copies", TIMED, ["--only", "dhrystone", "--seconds", "0.2", "--repeat", "1",
                       "--copies", "2", "--sensors", "off"]),
    ("copies_json", TIMED, ["--only", "dhrystone", "--seconds", "0.2", "--repeat",
                            "2", "--copies", "2", "--format", "json",
                            "--sensors", "off"]),
    ("help", TIMED, ["--help"]),
    ("bad_seconds", TIMED, ["--seconds", "0.01-"]),
    ("bad_copies", TIMED, ["--copies", "1025"]),
]

# The one CPU this test and the programs it starts run on: every CPU that a
# run reports is this one.
cpu = min(os.sched_getaffinity(0))
os.sched_setaffinity(0, {cpu})


# A machine of its own: the environment the report records comes from this
# small tree, the same everywhere.
ROOT = os.path.join(EXPECTED, "sysfs")
os.environ["CPUBENCH_SYSFS_ROOT"] = ROOT


def normalised(text):
    text = text.replace(ROOT, "<root>")
    text = re.sub(r"(?m)^Built with .*$", "Built with <build>", text)
    text = re.sub(r"(?m)^Binary SHA-256: [0-9a-f]{64}$", "Binary SHA-256: <build>", text)
    text = re.sub(r'("binary_sha256": \{"status": "ok", "detail": null, "value": )"[0-9a-f]{64}"',
                  r"\1<build>", text)
    text = re.sub(r'(?m)^(  "(?:version|compiler|flags|layout_seed|arch|linking)": ).*,$', r"\1<build>,", text)
    return re.sub(rf'("cpu_(?:start|end)": ){cpu}\b', r"\1<cpu>", text)


def record(args, proc):
    return (f"$ {' '.join(args)}\nexit {proc.returncode}\n--- stdout\n"
            f"{normalised(proc.stdout)}--- stderr\n{proc.stderr}")


failed = []
for name, exe, args in CASES:
    got = record(args, programs.run(EMULATOR, exe, *args))
    path = os.path.join(EXPECTED, name + ".txt")
    if WRITE:
        with open(path, "w") as f:
            f.write(got)
        continue
    with open(path) as f:
        want = f.read()
    if got != want:
        failed.append(name)
        sys.stdout.writelines(difflib.unified_diff(
            want.splitlines(True), got.splitlines(True), path, "this build"))
assert not failed, f"reports differ: {failed}"
print("ok:", len(CASES), "reports as expected")
