"""cpubench-timed --sweep against a fake phone whose cpufreq files a player
follows as a kernel does (tests/lib/fake_phone.py's Cpufreq), run by the
fixture whose CPU runs at the clock those files set (sweep_clock.cpp).
- curve: a sweep of policy0 (set by its limits, held by a cap below its
  top step) and policy4 (userspace and scaling_setspeed), four steps each:
  each step's rate is within 2 % of the fixture's at that clock, its J a
  pass and score per W within 2 % of the gauge's model (SweepGauge), the
  capped step is `not set` with what was read, the limits were never out
  of order, and every cpufreq file is put back to the byte; the text has a
  table of each cluster with its columns.  The fixture's rate at a clock f
  is a pass each 2 ms at 1 GHz, 2 ms x 1 GHz / f at f.
- exits: every way out (a normal end, a failed known-answer check, SIGINT,
  SIGTERM, SIGHUP and SIGXCPU mid-step, `timeout`, SIGKILL mid-step, a
  second signal while it stops) leaves every cpufreq file of the tree
  byte for byte as it was; and a file that cannot be written back is
  named on standard error with its value, exit 1.
- cool: with --cool-to 40, a step waits until the hottest zone, at 45 °C
  when the program pins itself, is at 38 °C, written a second later; the
  wait and the start's temperature are in the JSON and the table; and
  --cool-to on a tree without zones is refused, exit 2.
- refused: with the tree's files read-only, and run as a user who cannot
  write them (nobody, where the test runs as root), the sweep is refused
  in one line naming the files, exit 2, and nothing changes.  Without
  --cpu, each policy is swept on its first CPU, and --frequencies keeps
  the policies that have one of its steps; a frequency that is a step of
  none is refused, exit 2.
Usage: sweep_test.py --emulator=COMMAND <sweep_clock> <sweep_wrong> <part>"""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_phone
import programs
from fake_phone import CPUFREQ

EMULATOR, CLOCK, WRONG, PART = programs.arguments(
    ["cpubench-timed_sweep_clock", "cpubench-timed_sweep_wrong",
     "part: curve, exits, cool or refused"])
CLOCK, WRONG = os.path.abspath(CLOCK), os.path.abspath(WRONG)
SWEPT = ["policy0", "policy4"]
# The fixture's CPU seconds a Dhrystone pass at 1 GHz (sweep_clock.cpp).
STEP_SECONDS = 0.002
CPUS = "0,4"


def cpufreq_files(root):
    """Every file of the tree's cpufreq folder, path to bytes."""
    files = {}
    top = os.path.join(root, CPUFREQ.lstrip("/"))
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


def changed(before, after):
    return {p: (before.get(p), after.get(p)) for p in set(before) | set(after)
            if before.get(p) != after.get(p)}


def environment(root):
    return dict(os.environ, CPUBENCH_SYSFS_ROOT=root)


def pinned_step(root):
    """policy0 is held at one of its steps: a step of the sweep is set."""
    base = CPUFREQ + "policy0/"
    low = fake_phone.read_text(root, base + "scaling_min_freq")
    return low is not None and low == fake_phone.read_text(root, base + "scaling_max_freq")


def pending(pid):
    """The signals waiting for the process, as a mask (bit N-1: signal N)."""
    mask = 0
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(("SigPnd:", "ShdPnd:")):
                    mask |= int(line.split()[1], 16)
    except OSError:
        pass
    return mask


def wait_for(condition, proc, what, timeout=300):
    deadline = time.monotonic() + timeout
    while not condition():
        assert proc.poll() is None, f"ended before {what}"
        assert time.monotonic() < deadline, f"not {what} within the time"
        time.sleep(0.005)


def check_curve():
    with fake_phone.folder() as root:
        fake_phone.build(root, energy=True, sweep=True)
        player = fake_phone.Cpufreq(root)
        player.start()
        before = cpufreq_files(root)
        gauge = fake_phone.SweepGauge(root, period=0.02)
        gauge.start()  # playing before the program reads it
        proc = programs.start(
            EMULATOR, CLOCK, "--sweep", "--cpu", CPUS, "--only", "dhrystone",
            "--seconds", "3", "--repeat", "1", "--energy", "--idle", "8",
            "--sensors", "0.1", "--format", "json", cwd="/", text=True,
            env=environment(root), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        gauge.follow(proc.pid)
        out, err = proc.communicate(timeout=900)
        gauge.stop()
        assert proc.returncode == 0, (proc.returncode, err)
        doc = json.loads(out)
        sweep = doc["sweep"]
        assert [c["policy"] for c in sweep["clusters"]] == SWEPT, sweep["clusters"]
        methods = [c["method"] for c in sweep["clusters"]]
        assert methods == ["scaling_min_freq and scaling_max_freq",
                           "userspace and scaling_setspeed"], methods
        # The idle baseline, which every net figure below is drawn against:
        # 8 s, as under an emulator on a busy machine the sampler and the
        # gauge's thread may see one update of the gauge's 20 ms in ten.
        baseline = doc["energy"]["baseline"]
        assert baseline["status"] == "ok", baseline
        volts = fake_phone.Gauge.VOLTS
        idle_amps = fake_phone.Gauge.IDLE_AMPS
        for cluster in sweep["clusters"]:
            name = cluster["policy"]
            steps = cluster["steps"]
            want = [k / 1000 for k in fake_phone.SWEEP_STEPS_KHZ[name]]
            assert [s["requested_mhz"] for s in steps] == want, (name, steps)
            cap = fake_phone.SWEEP_CAPS.get(name)
            for s in steps:
                khz = round(s["requested_mhz"] * 1000)
                if cap is not None and khz > cap:
                    assert s["status"] == "not set", s
                    assert f"scaling_max_freq reads {cap}" in s["detail"], s
                    assert s["runs"] == [], s
                    continue
                assert s["status"] == "set", s
                assert s["measured_by"] == "loop" and abs(
                    s["measured_mhz"] - s["requested_mhz"]) < 0.01, s
                f = s["benchmarks"][0]
                rate = programs.UNIT_PER_PASS["dhrystone"] / (STEP_SECONDS * 1e6 / khz)
                assert abs(f["score"] / rate - 1) <= 0.02, (name, khz, f["score"], rate)
                assert abs(f["score_per_mhz"] - f["score"] / s["requested_mhz"]) < 1e-9
                [index] = s["runs"]
                run = doc["runs"][index]
                battery = run["energy"]["battery"]
                assert battery["status"] == "ok", battery
                watts = volts * (fake_phone.sweep_amps(name, khz) - idle_amps)
                model = watts * battery["seconds"] / run["passes"]
                assert abs(f["joules_per_pass"] / model - 1) <= 0.02, (name, khz, f, model)
                assert abs(f["score_per_watt"] / (f["score"] / watts) - 1) <= 0.02, (f, watts)
                assert s["start"]["c"] == 35.0 and s["end"]["c"] == 35.0, s
            found = cluster["found"]
            assert found["scaling_governor"] == "schedutil\n", found
            assert all(r["status"] == "restored" for r in cluster["restored"]), cluster
        written = {os.path.basename(r["file"]) for c in sweep["clusters"] for r in c["restored"]}
        assert written == {"scaling_min_freq", "scaling_max_freq", "scaling_governor"}, written
        player.sync()
        assert changed(before, cpufreq_files(root)) == {}, changed(before, cpufreq_files(root))

        # The text: a table a cluster, the capped step not set.
        text = programs.run(EMULATOR, CLOCK, "--sweep", "--cpu", CPUS, "--only", "dhrystone",
                            "--frequencies", "300,1804.8,2419.2", "--seconds", "0.3",
                            "--repeat", "1", "--sensors", "off", env=environment(root))
        player.stop()
        assert text.returncode == 0, text.stderr
        lines = text.stdout.splitlines()
        for name, cpu, method in (("policy0", 0, "scaling_min_freq and scaling_max_freq"),
                                  ("policy4", 4, "userspace and scaling_setspeed")):
            head = f"Sweep of {name} (CPUs {cpu}-{cpu + (3 if cpu == 0 else 2)}) on CPU {cpu}, set by {method}, steps from --frequencies:"
            assert head in lines, text.stdout
        columns = ["MHz", "measured", "score", "per MHz", "J/pass", "per W", "°C start",
                   "°C end", "status"]
        header = [l for l in lines if l.strip().startswith("MHz")]
        assert len(header) == 2 and all(all(c in h for c in columns) for h in header), header
        rows = [l.split() for l in lines if l.strip()[:1].isdigit() and ("set" in l)]
        assert [(r[0], r[-1] if r[-1] == "set" else " ".join(r[-2:])) for r in rows][:1] == \
            [("300.0", "set")], rows
        capped = next(l for l in lines if l.strip().startswith("1804.8") and "not set" in l)
        # Its writes were ignored: the limits read as the step before left them.
        assert "not set: scaling_min_freq reads 300000; scaling_max_freq reads 300000" \
            in capped, capped
        assert "put back: scaling_min_freq 300000 (restored), scaling_max_freq 1401600 (restored)" \
            in text.stdout, text.stdout
        assert player.disorder == [], player.disorder
        player.sync()
        assert changed(before, cpufreq_files(root)) == {}


# Each way out: its name, the program, how it ends, and the exit status
# (a list where a race may give either).
WAYS_OUT = [
    ("normal end", "clock", None, [0]),
    ("failed known-answer check", "wrong", None, [1]),
    ("SIGINT mid-step", "clock", signal.SIGINT, [130]),
    ("SIGTERM mid-step", "clock", signal.SIGTERM, [143]),
    ("SIGHUP mid-step", "clock", signal.SIGHUP, [129]),
    ("SIGXCPU mid-step", "clock", signal.SIGXCPU, [128 + signal.SIGXCPU]),
    ("timeout", "clock", "timeout", [124]),
    ("SIGKILL mid-step", "clock", signal.SIGKILL, [-signal.SIGKILL]),
    # SIGHUP stops the runs, and SIGINT, sent once the kernel has handed
    # SIGHUP over, ends the program as it stops (a pass at 300 MHz, then
    # the restore and the report): the guardian puts the settings back.
    # On a loaded machine it may have ended just before (129); under an
    # emulator, which takes both signals at once and passes them on in its
    # own order, SIGINT may come first and SIGHUP be the repeated request
    # (130).  Each way, everything must be as it was.
    ("a second signal while it stops", "clock", "twice",
     [-signal.SIGINT, 128 + signal.SIGHUP, 128 + signal.SIGINT]),
]


def way_out(name, exe, how, statuses, first_write):
    with fake_phone.folder() as root:
        fake_phone.build(root, sweep=True)
        player = fake_phone.Cpufreq(root)
        player.start()
        before = cpufreq_files(root)
        args = ["--sweep", "--cpu", CPUS, "--only", "dhrystone", "--seconds", "0.5",
                "--repeat", "1", "--sensors", "off"]
        cmd = programs.command(EMULATOR, CLOCK if exe == "clock" else WRONG, *args)
        if how == "timeout":
            cmd = ["timeout", f"{first_write + 1.0:.2f}"] + cmd
        start = time.monotonic()
        proc = subprocess.Popen(cmd, env=environment(root), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        touched = False
        if how is not None and how != "timeout":
            wait_for(lambda: pinned_step(root), proc, "set a step")
            touched = True
            time.sleep(0.1)
            proc.send_signal(signal.SIGHUP if how == "twice" else how)
            if how == "twice":
                # Both pending at once, the kernel would run the SIGINT
                # handler inside the SIGHUP one, before it: SIGINT first.
                while pending(proc.pid) & (1 << (signal.SIGHUP - 1)):
                    pass
                proc.send_signal(signal.SIGINT)
        else:
            while proc.poll() is None:
                touched = touched or pinned_step(root)
                time.sleep(0.005)
        # The guardian keeps standard error open until it has done.
        out, err = proc.communicate(timeout=600)
        seen = time.monotonic() - start
        player.sync()
        player.stop()
        assert proc.returncode in statuses, (name, proc.returncode, err)
        assert touched, (name, "no step was ever set")
        assert player.disorder == [], (name, player.disorder)
        diff = changed(before, cpufreq_files(root))
        assert diff == {}, (name, diff, err)
        print(f"{name}: exit {proc.returncode}, every cpufreq file as it was")
        return seen


def first_write_seconds():
    """How long the program takes to set its first step here: `timeout`
    ends it a second after that."""
    with fake_phone.folder() as root:
        fake_phone.build(root, sweep=True)
        player = fake_phone.Cpufreq(root)
        player.start()
        start = time.monotonic()
        proc = programs.start(EMULATOR, CLOCK, "--sweep", "--cpu", "0", "--only",
                              "dhrystone", "--seconds", "0.5", "--repeat", "1",
                              "--sensors", "off", "--frequencies", "300",
                              env=environment(root), stdout=subprocess.DEVNULL)
        wait_for(lambda: pinned_step(root), proc, "set a step")
        seconds = time.monotonic() - start
        proc.wait()
        player.stop()
        return seconds


def failed_restore():
    """A file that cannot be written back (policy4's governor, turned into
    a folder once the sweep set it): its path and value on standard error,
    and exit 1."""
    with fake_phone.folder() as root:
        fake_phone.build(root, sweep=True)
        player = fake_phone.Cpufreq(root)
        player.start()
        governor = os.path.join(root, CPUFREQ.lstrip("/"), "policy4", "scaling_governor")
        proc = programs.start(EMULATOR, CLOCK, "--sweep", "--cpu", "4", "--only", "dhrystone",
                              "--seconds", "0.3", "--repeat", "1", "--sensors", "off",
                              env=environment(root), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
        wait_for(lambda: fake_phone.read_text(root, CPUFREQ + "policy4/scaling_governor")
                 == "userspace\n", proc, "set the userspace governor")
        os.remove(governor)
        os.mkdir(governor)
        out, err = proc.communicate(timeout=600)
        player.stop()
        assert proc.returncode == 1, (proc.returncode, err)
        line = (f"cpubench-timed: could not put back {governor} (Is a directory): write "
                f"schedutil to it by hand, as root: echo schedutil > {governor}")
        assert line in err.splitlines(), err
        print("a restore that fails: exit 1, the file and its value on standard error")


def check_exits():
    first_write = first_write_seconds()
    for name, exe, how, statuses in WAYS_OUT:
        way_out(name, exe, how, statuses, first_write)
    failed_restore()


def check_refused():
    with fake_phone.folder() as root:
        fake_phone.build(root, sweep=True)
        for folder, _, names in os.walk(root):
            os.chmod(folder, 0o755)
            for name in names:
                os.chmod(os.path.join(folder, name), 0o444)
        before = cpufreq_files(root)
        exe = CLOCK
        prefix = []
        os.makedirs(os.path.join(root, "bin"))
        if os.geteuid() == 0:
            # Root writes a read-only file all the same: run as nobody.
            setpriv = shutil.which("setpriv")
            assert setpriv, "setpriv (util-linux) is needed to run as nobody"
            exe = programs.reachable_copy(CLOCK, os.path.join(root, "bin"))
            prefix = [setpriv, "--reuid", "nobody", "--regid", "nogroup", "--clear-groups"]
        cmd = prefix + programs.command(EMULATOR, exe, "--sweep", "--cpu", CPUS,
                                        "--only", "dhrystone", "--seconds", "0.3",
                                        "--repeat", "1", "--sensors", "off")
        proc = subprocess.run(cmd, env=environment(root), capture_output=True, text=True,
                              cwd="/")
        assert proc.returncode == 2, (proc.returncode, proc.stderr)
        lines = proc.stderr.splitlines()
        assert len(lines) == 1, lines
        line = lines[0]
        assert line.startswith("cpubench-timed: --sweep needs to write "), line
        for policy, files in (("policy0", ("scaling_min_freq", "scaling_max_freq")),
                              ("policy4", ("scaling_governor", "scaling_setspeed"))):
            for f in files:
                assert os.path.join(root, CPUFREQ.lstrip("/"), policy, f) in line, (f, line)
        assert "run it as root" in line, line
        assert proc.stdout == "", proc.stdout
        assert changed(before, cpufreq_files(root)) == {}
    check_plan()


def check_plan():
    with fake_phone.folder() as root:
        fake_phone.build(root, sweep=True)
        player = fake_phone.Cpufreq(root)
        player.start()
        args = ["--sweep", "--only", "dhrystone", "--seconds", "0.3", "--repeat", "1",
                "--sensors", "off", "--format", "json"]
        got = programs.run(EMULATOR, CLOCK, *args, "--frequencies", "1401.6",
                           env=environment(root))
        assert got.returncode == 0, got.stderr
        clusters = json.loads(got.stdout)["sweep"]["clusters"]
        # policy7's steps hold no 1401.6 MHz.
        assert [(c["policy"], c["cpu"], [s["requested_mhz"] for s in c["steps"]])
                for c in clusters] == [("policy0", 0, [1401.6]), ("policy4", 4, [1401.6])], \
            clusters
        player.stop()
        player.sync()
        before = cpufreq_files(root)
        got = programs.run(EMULATOR, CLOCK, *args, "--frequencies", "300,1000",
                           env=environment(root))
        assert got.returncode == 2, (got.returncode, got.stderr)
        assert got.stderr == "cpubench-timed: --frequencies: 1000 MHz is a step of no " \
                             "policy swept\n", got.stderr
        assert changed(before, cpufreq_files(root)) == {}


def check_cool():
    args = ["--sweep", "--cpu", "0", "--frequencies", "300", "--only", "dhrystone",
            "--seconds", "0.3", "--repeat", "1", "--sensors", "off", "--cool-to", "40"]
    hot = fake_phone.THERMAL + "thermal_zone1/temp"
    for fmt in ("json", "text"):
        with fake_phone.folder() as root:
            fake_phone.build(root, sweep=True)
            fake_phone.put(root, hot, "45000\n")
            player = fake_phone.Cpufreq(root)
            player.start()
            proc = programs.start(EMULATOR, CLOCK, *args, "--format", fmt, env=environment(root),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            # The program pins itself, then waits: the zone cools a second on.
            wait_for(lambda: os.sched_getaffinity(proc.pid) == {0}, proc, "pinned")
            time.sleep(1.0)
            fake_phone.put(root, hot, "38000\n")
            out, err = proc.communicate(timeout=600)
            player.stop()
            assert proc.returncode == 0, (proc.returncode, err)
            if fmt == "json":
                sweep = json.loads(out)["sweep"]
                assert sweep["cool_to"] == 40 and sweep["most_cool_seconds"] == 300, sweep
                [step] = sweep["clusters"][0]["steps"]
                assert step["cooled"] is True and step["cool_seconds"] >= 0.9, step
                assert step["start"] == {"zone": "thermal_zone1", "type": "cpu-1-0", "c": 38}, step
                assert step["status"] == "set", step
            else:
                assert "Before each step: the hottest zone at 40.0 °C or below, waiting at " \
                       "most 300 s." in out, out
                header = next(l for l in out.splitlines() if l.strip().startswith("MHz"))
                row = next(l for l in out.splitlines() if l.strip().startswith("300.0"))
                assert "wait s" in header, header
                wait = float(row.split()[6])
                assert wait >= 0.9 and row.split()[7] == "38.0", row
    with fake_phone.folder() as root:
        fake_phone.build(root, sweep=True)
        shutil.rmtree(os.path.join(root, fake_phone.THERMAL.lstrip("/")))
        before = cpufreq_files(root)
        got = programs.run(EMULATOR, CLOCK, *args, env=environment(root))
        assert got.returncode == 2, (got.returncode, got.stderr)
        assert got.stderr == ("cpubench-timed: --cool-to: no thermal zone can be read under "
                              f"{root}{fake_phone.THERMAL}\n"), got.stderr
        assert changed(before, cpufreq_files(root)) == {}


{"curve": check_curve, "exits": check_exits, "cool": check_cool,
 "refused": check_refused}[PART]()
print(f"sweep {PART}: ok")
