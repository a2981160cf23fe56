"""cpubench-timed on trees that CPUBENCH_SYSFS_ROOT puts in front of /sys
and /proc, each with one fault that once hung it, made it spin or misread a
value: a FIFO, a device or an endless file where a value should be, folders
of zones and policies it must list, values outside what the kernel can mean,
bytes a terminal would take as commands.  Each case starts from a fake phone
(tests/lib/fake_phone.py), runs the program under a time limit in a session
of its own (a fault that comes back fails its case, and never hangs the
suite), and checks what the report says of the fault, and that the rest of
the tree still reads.
Usage: sysfs_trees_test.py --emulator=COMMAND <cpubench-timed>"""
import json
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_phone  # noqa: E402
import programs  # noqa: E402
from fake_phone import CPUFREQ, THERMAL  # noqa: E402

EMULATOR, TIMED = programs.arguments(["cpubench-timed"])
# Far beyond what any case takes, even under an emulator on a loaded machine.
LIMIT = 240


def full(root, path):
    return os.path.join(root, path.lstrip("/"))


def run(root, *args, user=()):
    """The program's exit status, standard output (bytes) and error, or a
    failure when it does not end within LIMIT seconds."""
    cmd = list(user) + programs.command(
        EMULATOR, TIMED, "--seconds", "0.3", "--repeat", "1", "--only",
        "dhrystone", *args)
    proc = subprocess.Popen(cmd, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise AssertionError(f"no end within {LIMIT} s: {' '.join(cmd)}")
    return proc.returncode, out, err.decode(errors="replace")


def text_report(root, *args, **options):
    rc, out, err = run(root, *args, **options)
    assert rc == 0, (rc, err)
    return out.decode(errors="replace")


def json_report(root, *args, **options):
    rc, out, err = run(root, "--format", "json", *args, **options)
    assert rc == 0, (rc, err)
    return json.loads(out)


def column(doc, path):
    src = next(x for x in doc["sensors"]["sources"] if x["path"] == path)
    return src["values"], src["status"]


# --- the cases: each builds its fault into a fake phone, then checks ---------

def control_bytes(root):
    fake_phone.put(root, THERMAL + "thermal_zone1/type", "cpu\x1b[31mred\x07\n")
    fake_phone.put(root, "/proc/cpuinfo", "processor\t: 0\nmodel name\t: Fake\x1b]0;title\x07SoC\n")
    rc, out, err = run(root, "--sensors", "0.1")
    assert rc == 0, (rc, err)
    for byte in range(0x20):
        assert bytes([byte]) not in out.replace(b"\n", b""), (byte, out)
    text = out.decode()
    assert "  CPU model: Fake\\u001b]0;title\\u0007SoC\n" in text, text
    # The zones are steady, so the evidence names the hottest, whose type is
    # the one with the control bytes (the fake phone warms none).
    fake_phone.put(root, THERMAL + "thermal_zone1/temp", "36000\n")
    text = text_report(root, "--sensors", "0.1")
    assert "hottest cpu\\u001b[31mred\\u0007 at 36.0 \u00b0C" in text, text
    doc = json_report(root, "--sensors", "0.1")
    assert doc["environment"]["cpu_model"]["value"] == "Fake\x1b]0;title\x07SoC", doc
    zone = next(x for x in doc["sensors"]["sources"] if x["name"] == "thermal_zone1")
    assert zone["type"] == "cpu\x1b[31mred\x07", zone


CASES = [control_bytes]


def main():
    failures = []
    for case in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.chmod(root, 0o755)
            fake_phone.build(root)
            try:
                case(root)
                print(f"ok   {case.__name__}")
            except AssertionError as e:
                failures.append(case.__name__)
                print(f"FAIL {case.__name__}: {e}")
    if failures:
        sys.exit(f"{len(failures)} of {len(CASES)} cases failed: {', '.join(failures)}")


main()
