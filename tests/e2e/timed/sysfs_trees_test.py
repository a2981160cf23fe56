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
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_phone
import programs
from fake_phone import CPUFREQ, THERMAL

EMULATOR, TIMED = programs.arguments(["cpubench-timed"])
TIMED = os.path.abspath(TIMED)
# Far beyond what any case takes, even under an emulator on a loaded machine.
LIMIT = 120


def full(root, path):
    return os.path.join(root, path.lstrip("/"))


def run(root, *args, user=()):
    """The program's exit status, standard output (bytes) and error, or a
    failure when it does not end within LIMIT seconds."""
    cmd = list(user) + programs.command(
        EMULATOR, TIMED, "--seconds", "0.3", "--repeat", "1", "--only",
        "dhrystone", *args)
    proc = subprocess.Popen(cmd, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root), cwd="/",
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise AssertionError(f"no end within {LIMIT} s: {' '.join(cmd)}")
    return proc.returncode, out, err.decode("utf-8")


def text_report(root, *args, **options):
    rc, out, err = run(root, *args, **options)
    assert rc == 0, (rc, err)
    return out.decode("utf-8")


def json_report(root, *args, **options):
    rc, out, err = run(root, "--format", "json", *args, **options)
    assert rc == 0, (rc, err)
    return programs.parse_json(out)


def column(doc, path):
    src = next(x for x in doc["sensors"]["sources"] if x["path"] == path)
    return src["values"], programs.sample_statuses(src)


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


def put_bytes(root, path, data):
    with open(full(root, path), "wb") as f:
        f.write(data)


def bytes_not_utf8(root):
    """Bytes of no UTF-8 (a stray 0xff, a sequence cut short, an overlong
    one) read as U+FFFD each, the same text in both reports, whose every
    byte is UTF-8 (run() and parse_json decode strictly)."""
    put_bytes(root, "/proc/cpuinfo", b"processor\t: 0\nHardware\t: Fake \xff SoC \xe2\x82\n")
    put_bytes(root, "/proc/sys/kernel/osrelease", b"5.10.0-\xff\xfe-fake\n")
    put_bytes(root, THERMAL + "thermal_zone1/type", b"cpu-\xc0\xafhot\xff\n")
    fake_phone.put(root, THERMAL + "thermal_zone1/temp", "36000\n")
    supply = os.fsencode(full(root, "/sys/class/power_supply/")) + b"usb\xff"
    os.makedirs(supply)
    put_bytes(root, "/sys/class/power_supply/usb\udcff/online", b"0\n")
    model, kernel, zone = ("Fake \ufffd SoC \ufffd\ufffd", "5.10.0-\ufffd\ufffd-fake",
                           "cpu-\ufffd\ufffdhot\ufffd")
    doc = json_report(root, "--sensors", "0.1")
    env = doc["environment"]
    assert (env["cpu_model"]["value"], env["kernel"]["value"]) == (model, kernel), env
    trip = next(t for t in env["trip_points"] if t["zone"] == "thermal_zone1")
    assert trip["zone_type"] == zone, env["trip_points"]
    source = next(x for x in doc["sensors"]["sources"] if x["name"] == "thermal_zone1")
    assert source["type"] == zone, source
    assert env["power_supplies"][0]["name"] == "usb\ufffd", env
    text = text_report(root, "--sensors", "0.1")
    assert f"  CPU model: {model}\n  kernel: {kernel}\n" in text, text
    assert f"hottest {zone} at 36.0 \u00b0C" in text, text
    assert "  power supplies: usb\ufffd online 0; not on a charger\n" in text, text


def energy_with_no_gauge_and_no_rail(root):
    """--energy on a phone with no gauge and no rail: no idle baseline is
    waited for (its span is null, though 30 s were asked for), and the
    report says there is nothing to measure."""
    doc = json_report(root, "--energy", "--idle", "30")
    e = doc["energy"]
    assert e["idle_start"] is None and e["idle_end"] is None, e
    assert (e["baseline"]["status"], e["baseline"]["detail"]) == \
        ("not measured", "no gauge and no rail to measure"), e
    text = text_report(root, "--energy", "--idle", "30")
    # Said once: no word of the updates of a gauge that is not there.
    (line,) = [ln for ln in text.splitlines() if ln.startswith("  energy: baseline ")]
    assert line == "  energy: baseline not measured: no gauge and no rail to measure; " \
        "current_now in \u00b5A", line


POLICY4 = CPUFREQ + "policy4/"
AS_NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def policy(doc, name):
    return next(p for p in doc["environment"]["policies"] if p["name"] == name)


def residency(doc, name):
    return next(r for r in doc["runs"][0]["time_in_state"] if r["policy"] == name)


def fifo(root, path):
    os.remove(full(root, path))
    os.mkfifo(full(root, path))


def fifo_as_zone_type_and_temp(root):
    fifo(root, THERMAL + "thermal_zone1/type")
    fifo(root, THERMAL + "thermal_zone2/temp")
    doc = json_report(root, "--sensors", "0.1")
    zones = [x for x in doc["sensors"]["sources"] if x["kind"] == "temperature"]
    assert [z["name"] for z in zones] == [f"thermal_zone{i}" for i in range(4)], zones
    assert zones[1]["type"] is None and set(zones[1]["status"]) == {"ok"}, zones[1]
    assert set(programs.sample_statuses(zones[2])) == {"not readable: not a regular file"}, zones[2]
    assert set(zones[2]["values"]) == {None}, zones[2]
    assert "temperatures steady, hottest cpu-0-0 at 35.0" in text_report(root, "--sensors", "0.1")


def fifo_as_governor(root):
    fifo(root, POLICY4 + "scaling_governor")
    for sensors in ("0.1", "off"):
        doc = json_report(root, "--sensors", sensors)
        want = {"status": "not readable", "detail": "not a regular file", "value": None}
        assert policy(doc, "policy4")["governor"] == want, policy(doc, "policy4")
        assert policy(doc, "policy0")["governor"]["value"] == "schedutil", doc["environment"]


def fifo_as_time_in_state(root):
    fifo(root, POLICY4 + "stats/time_in_state")
    doc = json_report(root, "--sensors", "0.1")
    spent = residency(doc, "policy4")
    assert (spent["status"], spent["detail"]) == ("not readable", "not a regular file"), spent
    spent = residency(doc, "policy0")
    assert (spent["status"], spent["detail"]) == ("no time counted", None), spent


def cpuinfo_is_dev_zero(root):
    os.remove(full(root, "/proc/cpuinfo"))
    os.symlink("/dev/zero", full(root, "/proc/cpuinfo"))
    doc = json_report(root, "--sensors", "off")
    want = {"status": "not readable", "detail": "not a regular file", "value": None}
    assert doc["environment"]["cpu_model"] == want, doc["environment"]


# Larger than any machine's /proc/cpuinfo (a sparse file: no disk used).
def cpuinfo_over_its_bound(root):
    with open(full(root, "/proc/cpuinfo"), "r+b") as f:
        f.truncate(17 << 20)
    doc = json_report(root, "--sensors", "off")
    assert doc["environment"]["cpu_model"] == {"status": "unparseable", "detail": "too long",
                                               "value": None}, doc["environment"]


def symlink_loop_policy(root):
    os.symlink("policy9", full(root, CPUFREQ + "policy9"))
    doc = json_report(root, "--sensors", "0.1")
    names = [p["name"] for p in doc["environment"]["policies"]]
    assert names == ["policy0", "policy4", "policy7", "policy9"], names
    assert policy(doc, "policy4")["governor"]["value"] == "schedutil", names
    loop = policy(doc, "policy9")["cpus"]
    assert loop == {"status": "not readable",
                    "detail": "Too many levels of symbolic links", "value": None}, loop
    text = text_report(root, "--sensors", "0.1")
    assert ("  policy4: CPUs 4 5 6, governor schedutil, maximum 2419 of 2419 MHz, "
            "minimum 710 MHz\n") in text, text


def renumber_zones(root, numbers, temp=lambda n: "35000\n"):
    shutil.rmtree(full(root, THERMAL))
    for n in numbers:
        fake_phone.put(root, THERMAL + f"thermal_zone{n}/type", f"zone-{n}\n")
        fake_phone.put(root, THERMAL + f"thermal_zone{n}/temp", temp(n))


def zones_300_and_301(root):
    renumber_zones(root, [301, 300], temp=lambda n: f"{n * 100}\n")
    doc = json_report(root, "--sensors", "0.1")
    zones = [x["name"] for x in doc["sensors"]["sources"] if x["kind"] == "temperature"]
    assert zones == ["thermal_zone300", "thermal_zone301"], zones
    text = text_report(root, "--sensors", "0.1")
    assert "2 thermal zones" in text and "hottest zone-301 at 30.1 \u00b0C" in text, text


def three_thousand_zones(root):
    renumber_zones(root, range(3000),
                   temp=lambda n: "91000\n" if n == 2718 else f"{30000 + n}\n")
    doc = json_report(root, "--sensors", "0.1")
    zones = [x["name"] for x in doc["sensors"]["sources"] if x["kind"] == "temperature"]
    assert zones == [f"thermal_zone{n}" for n in range(3000)], zones[:3] + zones[-3:]
    text = text_report(root, "--sensors", "0.1")
    # The start's line has the hottest of them all; a run's sensors line has
    # its own only where the sampler, reading 3000 files, got a sample in.
    start = ("  thermal zones at the start: 3000 zones, hottest zone-2718 91.0 \u00b0C,"
             " coolest zone-0 30.0 \u00b0C (each in the JSON report)\n")
    assert start in text and "3000 thermal zones" in text, text[:3000]


# Root reads every folder whatever its mode, so root lists it as nobody,
# running a copy of the program that nobody can reach.
def thermal_folder_not_listable(root):
    with tempfile.TemporaryDirectory() as bin_dir:
        global TIMED
        kept, TIMED = TIMED, programs.reachable_copy(TIMED, bin_dir)
        try:
            os.chmod(full(root, THERMAL), 0)
            user = AS_NOBODY if os.geteuid() == 0 else []
            text = text_report(root, "--sensors", "0.1", user=user)
            doc = json_report(root, "--sensors", "0.1", user=user)
        finally:
            TIMED = kept
            os.chmod(full(root, THERMAL), 0o755)
    assert "no thermal zone" not in text, text
    assert "; thermal zones not readable: Permission denied\n" in text, text
    assert "    sensors: " in text and "; thermal zones not readable: Permission denied; " in text, text
    env = doc["environment"]
    assert (env["thermal"], env["thermal_detail"]) == ("not readable", "Permission denied"), env


def zone_values(root, text):
    for i in range(len(fake_phone.ZONES)):
        fake_phone.put(root, THERMAL + f"thermal_zone{i}/temp", text)
    doc = json_report(root, "--sensors", "0.1")
    return column(doc, THERMAL + "thermal_zone0/temp")


def whole_degrees(root):
    values, status = zone_values(root, "41\n")
    assert set(status) == {"implausible: '41'"} and set(values) == {None}, status


def largest_int(root):
    values, status = zone_values(root, "2147483647\n")
    assert set(status) == {"implausible: '2147483647'"} and set(values) == {None}, status


def junk_past_64_bytes(root):
    values, status = zone_values(root, "50000" + " " * 70 + "junk\n")
    assert set(status) == {"unparseable: too long"} and set(values) == {None}, status


# 5000 whole lines of 16 bytes: the first 64 KiB of it end with a whole line.
def time_in_state_over_its_bound(root):
    fake_phone.put(root, POLICY4 + "stats/time_in_state",
                   "".join(f"{1000000 + i} {i:07d}\n" for i in range(5000)))
    doc = json_report(root, "--sensors", "0.1")
    spent = residency(doc, "policy4")
    assert (spent["status"], spent["detail"]) == ("unparseable", "too long"), spent


# A path under a file: nothing is there, as for a path that does not exist.
def path_under_a_file(root):
    shutil.rmtree(full(root, THERMAL + "thermal_zone2"))
    fake_phone.put(root, THERMAL + "thermal_zone2", "a file\n")
    shutil.rmtree(full(root, "/sys/class/power_supply/battery"))
    fake_phone.put(root, "/sys/class/power_supply/battery", "a file\n")
    doc = json_report(root, "--sensors", "0.1")
    values, status = column(doc, THERMAL + "thermal_zone2/temp")
    assert set(status) == {"missing"} and set(values) == {None}, status
    _, status = column(doc, "/sys/class/power_supply/battery/status")
    assert set(status) == {"missing"}, status
    assert doc["environment"]["battery"]["status"]["status"] == "missing", doc["environment"]


# A run on a CPU in no policy names none as its own, even when the policy
# of its CPU appears while it runs (once the sampler is there, the policies
# have been read).
def cpu_in_no_policy(root):
    cpu = sorted(os.sched_getaffinity(0))[0]
    own = fake_phone.policy_of(cpu)
    saved = os.path.join(tempfile.mkdtemp(dir=root), "policy")
    if own is not None:
        shutil.move(full(root, CPUFREQ + own), saved)
    cmd = programs.command(EMULATOR, TIMED, "--seconds", "1", "--repeat", "1", "--only",
                           "dhrystone", "--sensors", "0.1", "--cpu", cpu, "--format", "json")
    proc = subprocess.Popen(cmd, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root), cwd="/",
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)
    try:
        deadline = time.monotonic() + LIMIT
        while not programs.children(proc.pid) and proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        if own is not None:
            shutil.move(saved, full(root, CPUFREQ + own))
        out, err = proc.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise AssertionError(f"no end within {LIMIT} s: {' '.join(cmd)}")
    assert proc.returncode == 0, err
    evidence = programs.parse_json(out)["runs"][0]["sensors"]
    assert evidence.startswith(f"no policy for CPU {cpu}; "), evidence
    assert " requested " not in evidence, evidence
    if own is not None:
        shutil.rmtree(full(root, CPUFREQ + own))
    text = text_report(root, "--sensors", "0.1", "--cpu", str(cpu))
    line = next(ln for ln in text.splitlines() if ln.startswith("    sensors: "))
    assert line.startswith(f"    sensors: no policy for CPU {cpu}; "), line
    assert " requested " not in line and "time at frequency" not in text, text


CASES = [control_bytes, bytes_not_utf8, energy_with_no_gauge_and_no_rail,
         fifo_as_zone_type_and_temp, fifo_as_governor, fifo_as_time_in_state,
         cpuinfo_is_dev_zero, cpuinfo_over_its_bound, symlink_loop_policy, zones_300_and_301,
         three_thousand_zones, thermal_folder_not_listable, whole_degrees, largest_int,
         junk_past_64_bytes, time_in_state_over_its_bound, path_under_a_file, cpu_in_no_policy]


def main():
    failures = []
    for case in CASES:
        with fake_phone.folder() as root:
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
