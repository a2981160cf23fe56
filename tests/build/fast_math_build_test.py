"""The whole program built as a user would, with -ffast-math and with
-Ofast (this build's compiler), each in a folder of its own: the Whetstone
runs fail their known-answer check and are invalid, the Dhrystone runs are
checked, and the report is whole, in text and in JSON (read by a strict
parser), alone and with copies, with exit status 1.  cpubench gives its
diagnostic, its whole report and status 1.  Only the benchmark units are
compiled with the flags as given; every other unit turns them off after
them (-fno-fast-math -fno-finite-math-only), as its compile command shows.
Usage: fast_math_build_test.py --emulator=COMMAND <cmake> <source folder>
         <seconds per run> [configure options...]"""
import json
import os
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

EMULATOR = shlex.split(sys.argv[1][len("--emulator="):])
CMAKE, SOURCE, SECONDS = sys.argv[2:5]
OPTIONS = sys.argv[5:]
FLAG_SETS = {"fast-math": "-O3 -DNDEBUG -ffast-math", "Ofast": "-Ofast -DNDEBUG"}
WRONG = "Whetstone benchmark gave a wrong result: extern_array["


def build(folder, flags):
    """Configured and built in `folder`; the failure's output, or None."""
    for cmd in ([CMAKE, "-S", SOURCE, "-B", folder, "-DCPUBENCH_BUILD_TESTS=OFF", *OPTIONS,
                 "-DCMAKE_BUILD_TYPE=Release", f"-DCMAKE_CXX_FLAGS_RELEASE={flags}",
                 "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                [CMAKE, "--build", folder, "-j", "3", "--target", "cpubench", "cpubench-timed"]):
        proc = subprocess.run(cmd, capture_output=True, text=True, check=False)
        if proc.returncode != 0:
            return " ".join(cmd) + "\n" + proc.stdout + proc.stderr
    return None


def run(exe, *args):
    return subprocess.run(EMULATOR + [exe, *args], capture_output=True, text=True,
                          check=False, timeout=600)


def refuse_constant(name):
    raise ValueError(f"not JSON: {name}")


def strict_json(text):
    return json.loads(text, parse_constant=refuse_constant)


def check_runs(runs, repeat, copies):
    """Every run of the JSON: Whetstone's invalid with its problem, Dhrystone's checked."""
    names = [(r["benchmark"], r["run"], r["copies"], r["copy"]) for r in runs]
    for benchmark in ("whetstone", "dhrystone"):
        alone = [r["run"] for r in runs if r["benchmark"] == benchmark and r["copies"] <= 1]
        assert alone == list(range(1, repeat + 1)), names
        together = [r for r in runs if r["benchmark"] == benchmark and r["copies"] > 1]
        assert len(together) == repeat * copies, names
    for r in runs:
        if r["benchmark"] == "whetstone":
            assert r["status"] == "invalid" and r["checked"] is False, r
            assert r["problem"].startswith("extern_array["), r
        else:
            assert r["status"] == "checked" and r.get("problem") is None, r


def check_text(name, flags, out, err, invalid):
    assert out.count("\nWhetstone summary:") == 1, out
    assert out.count("\nDhrystone summary:") == 1, out
    assert out.count(": invalid (extern_array[") == 2, out
    assert "Whetstone  no " in out, out
    assert "\nDhrystone  " in out, out
    tail = out.rstrip("\n").split("\n")[-2:]
    assert tail[0].startswith("Built with ") and flags.split()[0] in tail[0], tail
    assert tail[1].startswith("Binary SHA-256: "), tail
    lines = err.rstrip("\n").split("\n")
    assert len(lines) == invalid and all(WRONG in line for line in lines), (name, err)


BENCHMARK_UNITS = {"whetstone.cpp", "dhrystone.cpp", "dhrystone2.cpp"}
FAST = {"-ffast-math", "-Ofast", "-ffinite-math-only"}
STRICT = {"-fno-fast-math", "-fno-finite-math-only"}


def check_compile_commands(name, folder):
    """The user's flags rule the benchmark units, and the strict ones, after
    them, every other unit."""
    with open(os.path.join(folder, "compile_commands.json")) as f:
        commands = json.load(f)
    units = 0
    for c in commands:
        words = shlex.split(c["command"]) if "command" in c else c["arguments"]
        unit = os.path.basename(c["file"])
        fast = [i for i, w in enumerate(words) if w in FAST]
        strict = [i for i, w in enumerate(words) if w in STRICT]
        assert fast, (name, unit, words)
        if unit in BENCHMARK_UNITS:
            assert not strict, (name, unit, "compiled without the user's flags", words)
        else:
            assert len(strict) == 2 and min(strict) > max(fast), (
                name, unit, "compiled with the user's floating-point flags", words)
            units += 1
    assert units > 10 and BENCHMARK_UNITS <= {os.path.basename(c["file"]) for c in commands}
    print(f"ok: {name}: the benchmark units with the flags as given, {units} others without")


def check_build(name, folder, flags):
    check_compile_commands(name, folder)
    timed = os.path.join(folder, "cpubench-timed")
    for copies in (0, 2):
        args = ["--seconds", SECONDS, "--repeat", "2", "--sensors", "off"]
        if copies:
            args += ["--copies", str(copies)]
        invalid = 2 * (1 + copies)  # each run alone, and each copy
        text = run(timed, *args)
        assert text.returncode == 1, (name, copies, text.returncode, text.stdout, text.stderr)
        check_text(name, flags, text.stdout, text.stderr, invalid)
        proc = run(timed, *args, "--format", "json")
        assert proc.returncode == 1, (name, copies, proc.returncode, proc.stdout, proc.stderr)
        doc = strict_json(proc.stdout)
        assert flags.split()[0] in doc["flags"], doc["flags"]
        assert doc["interrupted_by"] is None, doc["interrupted_by"]
        check_runs(doc["runs"], 2, copies)
        for key in ("summary", "headline", "environment", "sensors", "energy"):
            assert key in doc, (name, key)
        print(f"ok: {name}, {copies} copies: invalid Whetstone runs, whole reports, status 1")

    classic = run(os.path.join(folder, "cpubench"))
    assert classic.returncode == 1, (name, classic.returncode, classic.stdout, classic.stderr)
    assert classic.stderr.startswith("cpubench: " + WRONG), classic.stderr
    assert len(classic.stdout.splitlines()) == 4, classic.stdout
    print(f"ok: {name}: cpubench gives its diagnostic, its whole report and status 1")


with tempfile.TemporaryDirectory() as tmp:
    folders = {name: os.path.join(tmp, name) for name in FLAG_SETS}
    with ThreadPoolExecutor(len(FLAG_SETS)) as pool:
        failed = dict(zip(FLAG_SETS, pool.map(build, folders.values(), FLAG_SETS.values())))
    for name, failure in failed.items():
        assert failure is None, failure
    for name, flags in FLAG_SETS.items():
        check_build(name, folders[name], flags)
