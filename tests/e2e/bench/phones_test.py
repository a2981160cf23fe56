"""bench/phones against the fake adb (tests/lib/fake_adb.py on PATH as
adb), running the static builds under qemu as the devices, in parts:
  three      a 64-bit-only, a two-ABI and a 32-bit-only device and an
             unauthorized fourth: three results, each of the build its
             device should run and labelled from getprop with no serial,
             no 32-bit build ever pushed to the 64-bit-only device, the
             fourth named and skipped, one table; --abi all gives the
             two-ABI device two results; a missing build is named with the
             command that makes it; two devices of one model get their
             serials' last four characters
  vanish     one device disconnects mid-run: its reason, and the other
             two still make the table
  interrupt  Ctrl-C during the runs: no program left running on any
             device, exit status 130
  detach     --detach then collect: the same files as an attached run,
             from an adbd older than Android 7 too (no shell exit status),
             and a device lost while collect waits for it is left to
             collect again
  twelve     twelve devices at once: every result, a table of twelve
             columns
Usage: phones_test.py --emulator=COMMAND <bench/phones> <arm64-v8a build>
                      <armeabi-v7a build> <part>"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_adb
import fake_phone
import programs

_, PHONES, BUILD64, BUILD32, PART = programs.arguments(
    ["bench/phones", "arm64-v8a build", "armeabi-v7a build", "part"])
# As short as a run can be: qemu is slow, and only the plumbing is tested.
QUICK = ["--seconds", "0.05", "--repeat", "1"]
ARCH = {"arm64-v8a": "aarch64", "armeabi-v7a": "armv7, VFP, hard-float ABI"}
THREE = [("R58N90ABCDEF", "arm64-v8a", "samsung", "SM-S918B"),
         ("27151FDH2001", "arm64-v8a,armeabi-v7a,armeabi", "Google", "Pixel 6"),
         ("0123456789AB", "armeabi-v7a,armeabi", "motorola", "moto e5 play")]


def setup(tmp, devices):
    root = os.path.join(tmp, "root")
    os.makedirs(root)
    for d in devices:
        fake_adb.add_device(root, *d[:4], tree=fake_phone.build, **(d[4] if len(d) > 4 else {}))
    bin_dir = os.path.join(tmp, "bin")
    fake_adb.install(bin_dir)
    env = dict(os.environ, FAKE_ADB_ROOT=root, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    return root, env


def phones(env, out, *args, program=QUICK, **options):
    cmd = [PHONES, "--out", out, "--build", f"arm64-v8a={BUILD64}",
           "--build", f"armeabi-v7a={BUILD32}", *args, "--", *program]
    return subprocess.run(cmd, env=env, capture_output=True, text=True, check=False, **options)


def result_files(out):
    if not os.path.isdir(out):
        return []
    return sorted(f for f in os.listdir(out) if f.endswith(".json") and not f.startswith("."))


def check_results(out, devices, stdout):
    """Each device's file: its label, the arch it should run, no serial."""
    files = result_files(out)
    want = {f"{maker} {model}": abis.split(",")[0] for _, abis, maker, model in devices}
    assert files == sorted(f"{label}.json" for label in want), (files, stdout)
    for label, abi in want.items():
        text = open(os.path.join(out, f"{label}.json")).read()
        doc = json.loads(text)
        assert doc["label"] == label and doc["arch"] == ARCH[abi], (label, doc["arch"])
        assert doc["linking"] == "static", doc["linking"]
        for serial, *_ in devices:
            assert serial not in text and serial[-4:] not in label, (serial, label)
        assert os.path.exists(os.path.join(out, f"{label}.stderr")), label
        assert all(r["status"] == "checked" for r in doc["runs"]), doc["runs"]
    return want


def table_columns(stdout):
    """The labels of bench/compare's table, from its footnote lines."""
    return [line.split(": ", 1)[0].removeprefix("- ") for line in stdout.splitlines()
            if line.endswith(".json") and ": /" in line]


def part_three(tmp):
    root, env = setup(tmp, THREE + [("UNAUTH000001", "arm64-v8a", "Google", "Pixel 8",
                                     {"state": "unauthorized"})])
    out = os.path.join(tmp, "out")
    p = phones(env, out)
    assert p.returncode == 0, p.stdout + p.stderr
    want = check_results(out, THREE, p.stdout)
    skipped = [x for x in p.stdout.splitlines() if x.startswith("UNAUTH000001")]
    assert len(skipped) == 1 and "unauthorized" in skipped[0] and "accept" in skipped[0], p.stdout
    assert sorted(table_columns(p.stdout)) == sorted(want), p.stdout
    # Nothing 32-bit ever reached the 64-bit-only device.
    pushes = [x for x in fake_adb.log_lines(root, "R58N90ABCDEF") if x.startswith("push ")]
    assert pushes and all(x.endswith(" 64-bit") for x in pushes), pushes
    assert any(x.endswith(" 32-bit") for x in fake_adb.log_lines(root, "0123456789AB"))
    print("ok: three devices, three results of the right builds, the fourth skipped")

    # Again: the programs are there already, and not pushed twice.
    p = phones(env, out)
    assert p.returncode == 0 and p.stdout.count("already on the device") == 3, p.stdout
    # --abi all: both builds on the device that runs both, one on the others.
    out_all = os.path.join(tmp, "all")
    p = phones(env, out_all, "-s", "27151FDH2001", "-s", "R58N90ABCDEF", "--abi", "all")
    assert p.returncode == 0, p.stdout + p.stderr
    assert result_files(out_all) == ["Google Pixel 6 arm64-v8a.json",
                                     "Google Pixel 6 armeabi-v7a.json",
                                     "samsung SM-S918B.json"], os.listdir(out_all)
    # --abi armeabi-v7a on a 64-bit-only device: said, and nothing pushed.
    before = len(fake_adb.log_lines(root, "R58N90ABCDEF"))
    p = phones(env, os.path.join(tmp, "v7"), "-s", "R58N90ABCDEF", "--abi", "armeabi-v7a")
    assert p.returncode == 1, p.stdout + p.stderr
    assert "does not run armeabi-v7a (its ABIs: arm64-v8a)" in p.stdout, p.stdout
    assert not [x for x in fake_adb.log_lines(root, "R58N90ABCDEF")[before:]
                if x.startswith("push")]
    # A missing build: named, with the command that makes it.
    p = subprocess.run([PHONES, "--out", os.path.join(tmp, "none"), "--build",
                        f"arm64-v8a={tmp}/nothing", "-s", "R58N90ABCDEF", "--", *QUICK],
                       env=env, capture_output=True, text=True, check=False)
    assert p.returncode == 1, p.stdout + p.stderr
    assert ("no arm64-v8a build" in p.stdout and
            "cmake --preset static-aarch64 && cmake --build --preset static-aarch64"
            in p.stdout), p.stdout
    print("ok: --abi all, --abi refused, a missing build named with its command")


def part_twins(tmp):
    """Two devices of one model: the last four characters of each serial;
    a device without sha256sum runs unchecked, one whose push arrives
    corrupt is failed and runs nothing."""
    twins = [("AAAA0000X111", "arm64-v8a", "Google", "Pixel 7", {"sha256sum": False}),
             ("BBBB0000Y222", "arm64-v8a", "Google", "Pixel 7"),
             ("CCCC0000Z333", "arm64-v8a", "Fair", "Phone 5", {"corrupt_push": True})]
    root, env = setup(tmp, twins)
    out = os.path.join(tmp, "out")
    p = phones(env, out)
    assert p.returncode == 1, p.stdout + p.stderr
    assert result_files(out) == ["Google Pixel 7 X111.json", "Google Pixel 7 Y222.json"], \
        os.listdir(out)
    lines = p.stdout.splitlines()
    assert "Google Pixel 7 X111 [arm64-v8a]: pushed; not checked: the device has no sha256sum" \
        in lines, p.stdout
    assert "Google Pixel 7 Y222 [arm64-v8a]: pushed, SHA-256 checked" in lines, p.stdout
    bad = [x for x in lines if x.startswith("Fair Phone 5") and "failed" in x]
    assert len(bad) == 1 and "SHA-256" in bad[0], p.stdout
    assert not [x for x in fake_adb.log_lines(root, "CCCC0000Z333") if x.startswith("run ")]
    print("ok: twins told apart; unchecked without sha256sum; a corrupt push runs nothing")


def part_vanish(tmp):
    devices = list(THREE)
    devices[1] = devices[1] + ({"vanish_after": 0.3},)
    _, env = setup(tmp, devices)
    out = os.path.join(tmp, "out")
    # Long enough that the device goes before its program ends.
    p = phones(env, out, program=["--seconds", "2", "--repeat", "1"])
    assert p.returncode == 1, p.stdout + p.stderr
    failed = [x for x in p.stdout.splitlines() if x.startswith("Google Pixel 6")
              and "failed" in x]
    assert len(failed) == 1 and "disconnected" in failed[0], p.stdout
    assert result_files(out) == ["motorola moto e5 play.json", "samsung SM-S918B.json"]
    assert sorted(table_columns(p.stdout)) == ["motorola moto e5 play", "samsung SM-S918B"]
    print("ok: a device that vanished is failed with its reason, the others tabled")

    # adb dies mid-run (its server killed): every device fails with what
    # adb said, and the programs it lost are stopped on the devices.
    tmp2 = os.path.join(tmp, "dies")
    root, env = setup(tmp2, THREE)
    cmd = [PHONES, "--out", os.path.join(tmp2, "out"), "--build", f"arm64-v8a={BUILD64}",
           "--build", f"armeabi-v7a={BUILD32}", "--", "--seconds", "30", "--repeat", "3"]
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    while sum(len(fake_adb.running_pids(root, s)) for s, *_ in THREE) < 3:
        assert p.poll() is None, p.communicate()
        time.sleep(0.05)
    subprocess.run(["adb", "kill-server"], env=env, check=True)
    stdout, stderr = p.communicate(timeout=300)
    assert p.returncode == 1, (stdout, stderr)
    failed = [x for x in stdout.splitlines() if "failed: no result (error: protocol fault" in x]
    assert len(failed) == 3 and not result_files(os.path.join(tmp2, "out")), stdout
    for serial, *_ in THREE:
        assert fake_adb.running_pids(root, serial) == [], (serial, stdout)
    print("ok: an adb that dies fails every device with its words, and stops their programs")


def part_interrupt(tmp):
    root, env = setup(tmp, THREE)
    out = os.path.join(tmp, "out")
    cmd = [PHONES, "--out", out, "--build", f"arm64-v8a={BUILD64}",
           "--build", f"armeabi-v7a={BUILD32}", "--", "--seconds", "30", "--repeat", "3"]
    # In a session of its own, as a terminal's foreground job: Ctrl-C is
    # SIGINT to its whole process group.
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, start_new_session=True)
    deadline = time.monotonic() + 300
    while sum(len(fake_adb.running_pids(root, s)) for s, *_ in THREE) < 3:
        assert p.poll() is None and time.monotonic() < deadline, p.communicate()
        time.sleep(0.05)
    os.killpg(p.pid, signal.SIGINT)
    stdout, stderr = p.communicate(timeout=300)
    assert p.returncode == 130, (p.returncode, stdout, stderr)
    for serial, *_ in THREE:
        assert fake_adb.running_pids(root, serial) == [], (serial, stdout)
    # What finished is kept: each program wrote its JSON, interrupted.
    assert len(result_files(out)) == 3, (stdout, os.listdir(out))
    for name in result_files(out):
        doc = json.load(open(os.path.join(out, name)))
        assert doc["interrupted_by"] == "SIGINT", (name, doc["interrupted_by"])
    print(f"ok: Ctrl-C left nothing running; {len(result_files(out))} results kept")


def part_detach(tmp):
    # The first device's adbd predates Android 7: its shell ends with
    # status 0 whatever the command did, so only what it prints tells.
    devices = list(THREE)
    devices[0] = devices[0] + ({"old_adb": True},)
    root, env = setup(tmp, devices)
    # Runs long enough to be still going when collect starts, most times:
    # a collect that did not wait for them would find no result.
    longer = ["--only", "dhrystone", "--seconds", "2", "--repeat", "1"]
    attached = os.path.join(tmp, "attached")
    p = phones(env, attached, program=longer)
    assert p.returncode == 0, p.stdout + p.stderr
    detached = os.path.join(tmp, "detached")
    p = phones(env, detached, "--detach", "--poll", "0.05", program=longer)
    assert p.returncode == 0, p.stdout + p.stderr
    assert "unplug" in p.stdout and "bench/phones collect" in p.stdout, p.stdout
    collect = [PHONES, "collect", "--out", detached, "--poll", "0.05"]
    # The second device goes offline while collect waits for it: it is
    # left to collect again, not taken as ended with no result.
    lost = THREE[1][0]
    asked = len(fake_adb.log_lines(root, lost))
    c = subprocess.Popen(collect, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True)
    while len(fake_adb.log_lines(root, lost)) == asked:
        assert c.poll() is None, c.communicate()
        time.sleep(0.01)
    fake_adb.set_state(root, lost, "offline")
    stdout, stderr = c.communicate(timeout=600)
    lines = [x for x in stdout.splitlines() if x.startswith("Google Pixel 6")]
    # Offline before its first check, collect finds it not attached; after,
    # lost while it waited: either way it is left, with what to do.
    assert c.returncode == 1 and lines and "collect again" in lines[-1], stdout
    assert len(result_files(detached)) == 2, (stdout, stderr)
    fake_adb.set_state(root, lost, "device")
    p = subprocess.run(collect, env=env, capture_output=True, text=True, check=False,
                       timeout=600)
    assert p.returncode == 0, p.stdout + p.stderr
    assert result_files(detached) == result_files(attached)
    for name in result_files(attached):
        a = json.load(open(os.path.join(attached, name)))
        d = json.load(open(os.path.join(detached, name)))
        assert list(a) == list(d) and a["label"] == d["label"] and a["arch"] == d["arch"], name
        assert a["environment"]["charger"] == d["environment"]["charger"], name
        assert d["runs"] and all(r["status"] == "checked" for r in d["runs"]), name
    # Collected: nothing is left to collect.
    again = subprocess.run([PHONES, "collect", "--out", detached], env=env,
                           capture_output=True, text=True, check=False)
    assert again.returncode == 2 and "no detached runs" in again.stderr, again.stderr
    print("ok: --detach then collect gives the attached run's files, on an old adbd "
          "too, and a device lost while waited for is collected again")


def part_twelve(tmp):
    abis = ["arm64-v8a", "arm64-v8a,armeabi-v7a,armeabi", "armeabi-v7a,armeabi"]
    devices = [(f"LAB{i:09d}", abis[i % 3], "Lab", f"Phone {i}") for i in range(12)]
    _, env = setup(tmp, devices)
    out = os.path.join(tmp, "out")
    p = phones(env, out)
    assert p.returncode == 0, p.stdout + p.stderr
    check_results(out, devices, p.stdout)
    columns = table_columns(p.stdout)
    assert len(columns) == 12 and len(set(columns)) == 12, p.stdout
    print("ok: twelve devices at once, twelve columns")


with tempfile.TemporaryDirectory(prefix="phones_test.") as tmp:
    if PART == "three":
        part_three(os.path.join(tmp, "a"))
        part_twins(os.path.join(tmp, "b"))
    else:
        globals()["part_" + PART](tmp)
