"""The sensors of cpubench-timed against a fake phone whose values a player
rewrites during the run (tests/lib/fake_phone.py): every value reported is
one the player had written before the sample's time, by rename or in place;
a frequency drop shows in the sample after it, and in the run's evidence;
a policy removed mid-run is missing from then on; bad files give their
status and no value; zones this user may not read give the Android hint;
time_in_state gives the run's residency, and a cooling device's
time_in_state_ms its time at each state; no sampler outlives the program,
however it ends; a falling fake frequency alone never makes a slowdown,
while a rate that falls with it (the throttling fixture) is reported with
the frequency beside it.
Caps lowered, cooling states raised and trip points passed are events at
the samples that showed them.
The script's own --help and usage line (in the values part).
In five parts, which CTest runs side by side: values, processes, copies,
slowdown, limits.
Usage: fake_phone_test.py --emulator=COMMAND <cpubench-timed>
                          <cpubench-timed built with the throttling fixture>
                          <part>"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_phone
import programs
from fake_phone import CPUFREQ, THERMAL, BATTERY

EMULATOR, TIMED, THROTTLED, PART = programs.arguments(
    ["cpubench-timed", "cpubench-timed built with the throttling fixture",
     "part: values, processes, copies, slowdown or limits"])
ALLOWED = sorted(os.sched_getaffinity(0))
PIN = max([c for c in ALLOWED if c <= 7], default=ALLOWED[0])
POLICY = fake_phone.policy_of(PIN) or "policy0"
OTHER = "policy7" if POLICY != "policy7" else "policy0"
FREQ = CPUFREQ + POLICY + "/scaling_cur_freq"


def start(root, *args, **options):
    env = dict(os.environ, CPUBENCH_SYSFS_ROOT=root)
    return programs.start(EMULATOR, TIMED, "--repeat", "1", "--only", "dhrystone",
                          *args, env=env, text=True, **options)


def run(root, *args, player=None, user=(), exe=TIMED, env=None, pinned=None):
    """The program to its end, with `player` playing from its start, or
    from where the program pins itself to CPU `pinned` for its run: what
    must come between the readings around a run (its time_in_state) then
    does, however long the start took."""
    proc = subprocess.Popen(list(user) + programs.command(
        EMULATOR, os.path.abspath(exe), "--repeat", "1", "--only", "dhrystone", *args), cwd="/",
        env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root, **(env or {})), encoding="utf-8",
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if pinned is not None:
        programs.wait_until_pinned(proc, pinned)
    if player:
        player.start()
    out, err = proc.communicate(timeout=300)
    if player:
        player.join()
    assert proc.returncode == 0, (proc.returncode, err)
    return programs.parse_json(out) if "json" in args else out


def column(doc, path):
    """The values and statuses of the source read from `path`, with each
    sample's time on the monotonic clock."""
    s = doc["sensors"]
    src = next(x for x in s["sources"] if x["path"] == path)
    times = [s["monotonic_origin"] + t for t in s["t"]]
    return times, src["values"], programs.sample_statuses(src)


def check_played(doc, player, path, statuses):
    times, values, status = column(doc, path)
    seen = set()
    for t, v, st in zip(times, values, status):
        assert st in statuses, (path, st)
        if v is None:
            continue
        assert f"{v}\n" in player.written(path, t), (path, v, t, player.written(path, t)[-3:])
        seen.add(v)
    # The run saw the player's changes, not only the tree's first values.
    assert len(seen) >= 3, (path, seen)


# Every value was written before its sample: by rename, and in place.
def values_written_before_samples():
    for in_place in (False, True):
        with fake_phone.folder() as root:
            fake_phone.build(root)
            zone = THERMAL + "thermal_zone1/temp"
            schedule = [(0.13 * i, FREQ, f"{1000000 + 1000 * i}\n") for i in range(40)]
            schedule += [(0.17 * i, zone, f"{40000 + 100 * i}\n") for i in range(30)]
            player = fake_phone.Player(root, schedule, in_place=in_place)
            doc = run(root, "--seconds", "2.5", "--sensors", "0.1", "--format", "json",
                      player=player)
            allowed = {"ok", "no data"} if in_place else {"ok"}
            check_played(doc, player, FREQ, allowed)
            check_played(doc, player, zone, allowed)
    print("ok   every value was written before its sample, by rename and in place")


# A drop in the right place, a policy removed, and the residency of the run.
def drop_removal_residency():
    with fake_phone.folder() as root:
        fake_phone.build(root)
        steps = fake_phone.STEPS_KHZ[POLICY]
        table = CPUFREQ + POLICY + "/stats/time_in_state"
        player = fake_phone.Player(root, [
            (1.0, CPUFREQ + OTHER, None),
            (1.0, table, f"{steps[0]} 0\n{steps[1]} 200\n{steps[2]} 500\n"),
            (2.0, FREQ, f"{steps[1]}\n")])
        doc = run(root, "--seconds", "3", "--sensors", "0.25", "--cpu", str(PIN),
                  "--format", "json", player=player, pinned=PIN)
        times, values, _ = column(doc, FREQ)
        dropped = next(t for t, p, text in player.log if p == FREQ and t > 0)
        first_new = values.index(steps[1])
        assert all(v == steps[2] for v in values[:first_new]), values
        assert all(v == steps[1] for v in values[first_new:]), values
        assert dropped <= times[first_new] < dropped + 0.25 + 1.0, (dropped, times)
        axis = doc["sensors"]["monotonic_origin"]
        at = f"{times[first_new] - axis:.1f}".removesuffix(".0")
        evidence = doc["runs"][0]["sensors"]
        assert (f"{POLICY} requested {steps[2] // 1000} MHz, then "
                f"{steps[1] // 1000} MHz from {at} s") in evidence, evidence

        times, values, status = column(doc, CPUFREQ + OTHER + "/scaling_cur_freq")
        removed = next(t for t, p, text in player.log if p == CPUFREQ + OTHER)
        gone = status.index("missing")
        assert all(s == "ok" for s in status[:gone]) and times[gone] >= removed, status
        assert set(status[gone:]) == {"missing"} and set(values[gone:]) == {None}, status

        res = next(r for r in doc["runs"][0]["time_in_state"] if r["policy"] == POLICY)
        assert res["status"] == "ok", res
        assert res["khz"] == [steps[2], steps[1], steps[0]], res
        assert [round(s, 6) for s in res["share"]] == [0.75, 0.25, 0.0], res
    print("ok   a drop in its sample and the evidence; a removed policy is missing; residency")


# Bad files: each gives its status and no value, never a crash.
def bad_files():
    with fake_phone.folder() as root:
        fake_phone.build(root)
        os.remove(os.path.join(root, THERMAL.lstrip("/"), "thermal_zone0/temp"))
        os.makedirs(os.path.join(root, THERMAL.lstrip("/"), "thermal_zone0/temp"))
        bad = {THERMAL + "thermal_zone0/temp": "not readable: Is a directory",
               THERMAL + "thermal_zone1/temp": "unparseable: 'garbage'",
               THERMAL + "thermal_zone2/temp": "no data",
               THERMAL + "thermal_zone3/temp": "unparseable: '99999999999'",
               CPUFREQ + "policy7/scaling_cur_freq": "unparseable: '0'",
               BATTERY + "status": "unparseable: 'Exploding batte'...",
               BATTERY + "temp": "unparseable: '-'"}
        texts = {THERMAL + "thermal_zone1/temp": "garbage\n",
                 THERMAL + "thermal_zone2/temp": "",
                 THERMAL + "thermal_zone3/temp": "99999999999\n",
                 CPUFREQ + "policy7/scaling_cur_freq": "0\n",
                 BATTERY + "status": "Exploding battery, run\n",
                 BATTERY + "temp": "-\n"}
        for path, text in texts.items():
            fake_phone.put(root, path, text)
        doc = run(root, "--seconds", "0.5", "--sensors", "0.1", "--format", "json")
        assert doc["sensors"]["t"], doc["sensors"]
        for path, want in bad.items():
            _, values, status = column(doc, path)
            assert set(status) == {want} and set(values) == {None}, (path, status)
        text = run(root, "--seconds", "0.5", "--sensors", "0.1")
        assert "temperatures not readable: Is a directory" in text, text
    print("ok   a folder, garbage, empty, overflowing and negative values")


# Zones that this user may not read: as the user nobody when run as root,
# since root reads every file whatever its mode; nobody runs a copy of the
# program that it can reach, wherever the clone is.
def unreadable_zones():
    user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] \
        if os.geteuid() == 0 else []
    with fake_phone.folder() as root, tempfile.TemporaryDirectory() as bin_dir:
        exe = programs.reachable_copy(TIMED, bin_dir)
        os.chmod(root, 0o755)
        fake_phone.build(root)
        for i in range(len(fake_phone.ZONES)):
            os.chmod(os.path.join(root, THERMAL.lstrip("/"), f"thermal_zone{i}/temp"), 0)
        text = run(root, "--seconds", "0.5", "--sensors", "0.1", user=user, exe=exe)
        hint = ("  thermal zones: not readable: Permission denied; on Android, adb shell "
                "dumpsys thermalservice shows the temperatures\n")
        assert text.count(hint) == 1, text
        doc = run(root, "--seconds", "0.5", "--sensors", "0.1", "--format", "json", user=user,
                  exe=exe)
        _, values, status = column(doc, THERMAL + "thermal_zone2/temp")
        assert set(status) == {"not readable: Permission denied"}, status
        assert set(values) == {None}, values
    print("ok   zones this user may not read, and the hint")


def sampler_of(proc):
    """The sampler, once it is there: the one child of a run without copies."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and proc.poll() is None:
        sampler = programs.children(proc.pid)
        if sampler:
            return sampler
        time.sleep(0.05)
    raise AssertionError("no sampler seen")


# No sampler outlives the program: after its end, SIGINT, SIGTERM, SIGKILL.
# The interval is long, so that a sampler that ended only at its next
# sample (without its parent-death signal, after a SIGKILL) is still there
# at the bound, and one that a stop did not wake would keep the program.
def no_sampler_left():
    with fake_phone.folder() as root:
        fake_phone.build(root)
        for how in (None, signal.SIGINT, signal.SIGTERM, signal.SIGKILL):
            proc = start(root, "--seconds", "1" if how is None else "60",
                         "--sensors", "30", stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 60
            sampler = []
            while not sampler and time.monotonic() < deadline:
                sampler = programs.children(proc.pid)
                time.sleep(0.05)
            assert sampler, f"no sampler seen ({how})"
            if how is not None:
                proc.send_signal(how)
            proc.wait(timeout=120)
            deadline = time.monotonic() + 10
            while any(map(programs.running, sampler)) and time.monotonic() < deadline:
                time.sleep(0.05)
            assert not any(map(programs.running, sampler)), f"sampler left after {how}"
    print("ok   no sampler left after the end, SIGINT, SIGTERM or SIGKILL")


def switches(pid):
    """The times a process went to sleep of its own accord."""
    with open(f"/proc/{pid}/status") as f:
        return int(next(ln for ln in f if ln.startswith("voluntary_ctxt_switches:")).split()[1])


# The sampler runs on the lowest allowed CPU that no run measures, as the
# kernel has it pinned, and as the report says.
def sampler_on_a_cpu_not_measured():
    if len(ALLOWED) < 2 or EMULATOR:
        print("skip the sampler's CPU: one CPU, or an emulator's threads")
        return
    measured = ALLOWED[0]  # the lowest, which a careless choice would take
    with tempfile.TemporaryDirectory() as root:
        fake_phone.build(root)
        proc = start(root, "--seconds", "1", "--sensors", "0.1", "--cpu", str(measured),
                     "--format", "json", stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        (sampler,) = sampler_of(proc)
        pinned = None
        while proc.poll() is None and pinned != {ALLOWED[1]}:
            try:
                pinned = os.sched_getaffinity(sampler)
            except OSError:
                break
            time.sleep(0.02)
        out, err = proc.communicate(timeout=300)
        assert proc.returncode == 0, err
        assert pinned == {ALLOWED[1]}, (pinned, ALLOWED)
        assert programs.parse_json(out)["sensors"]["cpu"] == ALLOWED[1], out
    print("ok   the sampler on a CPU that no run measures")


# A sampler killed during run 1 of two: the sensors' status says when its
# samples stopped, and how it ended; no run claims a frequency throughout,
# run 1's goes until its last sample, and run 2 has none.
def sampler_killed():
    with fake_phone.folder() as root:
        fake_phone.build(root)
        proc = start(root, "--seconds", "2", "--repeat", "2", "--sensors", "0.1",
                     "--cpu", str(PIN), "--format", "json",
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        (sampler,) = sampler_of(proc)
        while programs.cpu_seconds(proc.pid) < 0.5 and proc.poll() is None:
            time.sleep(0.05)
        # Run 1 is under way: once the sampler has slept and woken a few
        # times more, it has samples in it.
        woken = switches(sampler)
        while switches(sampler) < woken + 3 and proc.poll() is None:
            time.sleep(0.05)
        os.kill(sampler, signal.SIGKILL)
        killed = time.monotonic()
        out, err = proc.communicate(timeout=300)
        assert proc.returncode == 0, (proc.returncode, err)
        doc = programs.parse_json(out)
        s = doc["sensors"]
        assert s["t"], s
        assert s["monotonic_origin"] + s["t"][-1] <= killed, (s["t"], killed)
        last = f"{s['t'][-1]:.1f}".removesuffix(".0")
        assert (s["status"], s["detail"]) == ("stopped", "killed by signal 9 (SIGKILL)"), s
        first, second = doc["runs"]
        assert "throughout" not in first["sensors"] + second["sensors"], doc["runs"]
        assert f"{POLICY} requested " in first["sensors"], first["sensors"]
        assert f", until {last} s, the last sample" in first["sensors"], first["sensors"]
        assert f"{POLICY} requested frequency: no sample" in second["sensors"], second
    print("ok   a sampler killed mid-run: stopped at its last sample, nothing claimed past it")


# A round of copies on CPUs of two policies: the round's line gives both
# policies, with a drop in one of them made while the two copies run (the
# sampler and two copies are three children); each copy's own evidence, in
# the JSON, gives the policy of its CPU.
def copy_rounds():
    mine = {}
    for cpu in ALLOWED:
        if cpu <= 7:
            mine.setdefault(fake_phone.policy_of(cpu), cpu)
    pair = sorted(mine.values())[:2] or [ALLOWED[0]]
    policies = [fake_phone.policy_of(c) or "policy0" for c in pair]
    cpus = ",".join(map(str, pair))
    with fake_phone.folder() as root:
        fake_phone.build(root)
        steps = fake_phone.STEPS_KHZ[policies[0]]
        proc = start(root, "--seconds", "3", "--sensors", "0.25", "--copies", "2",
                     "--cpu", cpus, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # The drop comes inside the round of two, after a sample of it: the
        # copy on the first policy's CPU has run a sixth of its time (no
        # setup takes that long), and the sampler, the one other child,
        # has since slept twice, so taken a whole sample.  A fixed wait
        # after the copies appeared fell before the round's start on a
        # loaded machine; so did a wait for both copies, when the other
        # copy's CPU was free and it ended before this one had begun.
        deadline = time.monotonic() + 300
        sampler = None
        two_seen = False
        while sampler is None and time.monotonic() < deadline and proc.poll() is None:
            try:
                kids = {c: (int(programs.stat_fields(c)[19]), programs.cpu_seconds(c),
                            os.sched_getaffinity(c))
                        for c in programs.children(proc.pid)}
            except (OSError, IndexError):
                kids = {}  # one ended while it was read
            # Two copies and the sampler: the rounds of one copy alone
            # are over.
            two_seen = two_seen or len(kids) == 3
            if two_seen and len(kids) >= 2:
                # The sampler started first, before any run; under an
                # emulator it may have used half a CPU second itself.
                first = min(kids, key=lambda c: kids[c][0])
                if any(seconds >= 0.5 and cpus == {pair[0]}
                       for c, (_, seconds, cpus) in kids.items() if c != first):
                    sampler = first
            time.sleep(0.02)
        if sampler is None:
            out, err = proc.communicate(timeout=300)
            raise AssertionError(f"no round of two copies seen; exit {proc.returncode}, "
                                 f"stderr {err!r}, report {out[-3000:]!r}")
        woken = switches(sampler)
        while switches(sampler) < woken + 2 and proc.poll() is None:
            time.sleep(0.02)
        fake_phone.Player(root, []).write(CPUFREQ + policies[0] + "/scaling_cur_freq",
                                          f"{steps[1]}\n")
        text, err = proc.communicate(timeout=300)
        assert proc.returncode == 0, err
        lines = text.splitlines()
        at = next(i for i, ln in enumerate(lines) if ln.startswith("    CPU share of each copy:"))
        line = lines[at + 1]
        assert line.startswith("    sensors: "), text
        assert f"{policies[0]} requested {steps[2] // 1000} MHz, then " in line, line
        for policy in policies:
            assert f"{policy} requested " in line, line
        doc = run(root, "--seconds", "0.5", "--sensors", "0.25", "--copies", "2",
                  "--cpu", cpus, "--format", "json")
        for r in doc["runs"]:
            own = fake_phone.policy_of(r["cpu"]) or "policy0"
            assert r["sensors"].startswith(f"{own} requested "), r
            assert [x["policy"] for x in r["time_in_state"]] == list(fake_phone.POLICIES), r
    print("ok   copies: the round's policies, and each copy's own")


# The fake frequency and temperatures fall and rise while the host's rate
# does not: the report states them, and claims a slowdown only where the
# rate itself fell.
def falling_frequency_alone():
    with fake_phone.folder() as root:
        fake_phone.build(root)
        schedule = []
        for name, steps in fake_phone.STEPS_KHZ.items():
            for i, khz in enumerate(reversed(steps)):
                schedule.append((0.5 + i, CPUFREQ + name + "/scaling_cur_freq", f"{khz}\n"))
        for i in range(8):
            schedule.append((0.4 * i, THERMAL + "thermal_zone1/temp", f"{40000 + 3000 * i}\n"))
        text = run(root, "--seconds", "4", "--sensors", "0.25", "--cpu", str(PIN),
                   player=fake_phone.Player(root, schedule), pinned=PIN)
        trend = float(re.search(r"trend ([-+][0-9.]+) %", text).group(1))
        assert (f"{POLICY} requested " in text and ", then " in text), text
        assert "cpu-1-0 rose from" in text, text
        # A slowdown is a trend below -5 %; one printed as -5.0 may be
        # either side of it.
        if trend != -5.0:
            assert ("rate fell" in text) == (trend < -5.0), (trend, text)
    print("ok   a falling fake frequency alone is no slowdown")


# The same, from a CPU that does slow down when the frequency falls: the
# report says the rate fell, and gives the frequency and the heat beside it.
def rate_falling_with_frequency():
    with fake_phone.folder() as root:
        fake_phone.build(root)
        player = fake_phone.Player(root, fake_phone.throttling(POLICY, 1.5, 5.0))
        text = run(root, "--seconds", "4", "--sensors", "0.25", "--cpu", str(PIN),
                   player=player, exe=THROTTLED, env={"CPUBENCH_THROTTLE": "1.5,0.5"},
                   pinned=PIN)
        steps = fake_phone.STEPS_KHZ[POLICY]
        warning = next((line for line in text.splitlines()
                        if line.startswith("  warning: run 1's rate fell ")), None)
        assert warning is not None, text
        assert (f"; {POLICY} requested {steps[2] // 1000} MHz, then {steps[1] // 1000} "
                f"MHz from ") in warning, warning
        assert "; cpu-1-0 rose from " in warning and "; CPU share " in warning, warning
    print("ok   a rate that falls with the frequency: the warning gives both")


def values_of(doc, path):
    """The samples of the source read from `path`: (time on the monotonic
    clock, time on the axis, value), those with a value only."""
    times, values, _ = column(doc, path)
    axis = doc["sensors"]["t"]
    return [(t, a, v) for t, a, v in zip(times, axis, values) if v is not None]


def first_showing(samples, write):
    """The place of the first sample that can show a write at `write`: its
    reads may have begun before the write, so the one after it may be the
    first to see it."""
    return next(i for i, (t, _, _) in enumerate(samples) if t >= write)


# A zone that warms past its trip point, then a cap lowered and a cooling
# state raised, all in the run: each an event of the run, at the sample
# that showed it, which the run's sensors line names first; every value
# reported was written before its sample.
# They are played on the run's own CPU time, which no load takes from its
# 6 CPU seconds (on the wall clock a loaded machine kept the writes of 4
# and 5 s from the run, or played the trip point late, in the sample of
# the cap); and the cap waits until the sampler has taken a whole sample
# after the trip point, so that the trip point's sample is the earlier.
def limits_mid_run():
    with fake_phone.folder() as root:
        fake_phone.build(root)
        steps = fake_phone.STEPS_KHZ[POLICY]
        cap = CPUFREQ + POLICY + "/scaling_max_freq"
        cooling = THERMAL + fake_phone.cooling_of(POLICY) + "/cur_state"
        zone = THERMAL + "thermal_zone1/temp"  # cpu-1-0, its trip point at 47 °C
        device = fake_phone.cooling_of(POLICY)
        stats = THERMAL + device + "/stats/time_in_state_ms"
        # (CPU seconds of the run, path, text): the zone warms 0.5 °C every
        # 0.2 s, to 46.5 °C; the device's time at each state moves once,
        # where the readings around the run do not see it.
        warming = [(0.2 * i, zone, f"{40000 + 500 * i}\n") for i in range(14)]
        warming.append((1.5, stats, fake_phone.time_in_state_ms([3000, 0, 0])))
        warming.sort(key=lambda e: e[0])
        # At 3 CPU seconds the zone passes 47 °C; after a sample of it, the
        # cap, the cooling state and the time at each state that the
        # reading after the run sees move from [1000, 0, 0]: 4 s at state
        # 0, 1 s at state 2; then the zone warms on.
        limited = [(cap, f"{steps[1]}\n"), (cooling, "2\n"),
                   (stats, fake_phone.time_in_state_ms([5000, 0, 1000]))]
        warmer = [(3.0 + 0.2 * i, zone, f"{47000 + 500 * i}\n") for i in range(1, 6)]
        player = fake_phone.Player(root, warming + [(0, p, t) for p, t in limited] + warmer)
        proc = subprocess.Popen(programs.command(
            EMULATOR, os.path.abspath(TIMED), "--repeat", "1", "--only", "dhrystone",
            "--seconds", "6", "--sensors", "0.25", "--cpu", str(PIN), "--format", "json"),
            cwd="/", env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root), encoding="utf-8",
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        start = programs.wait_until_pinned(proc, PIN)
        (sampler,) = sampler_of(proc)

        def at_cpu(seconds):
            while programs.cpu_seconds(proc.pid) - start < seconds:
                assert proc.poll() is None, "the run ended before its writes"
                time.sleep(0.02)

        for seconds, path, text in warming:
            at_cpu(seconds)
            player.write(path, text)
        at_cpu(3.0)
        player.write(zone, "47000\n")
        woken = switches(sampler)
        while switches(sampler) < woken + 2:
            assert proc.poll() is None, "the run ended before its writes"
            time.sleep(0.02)
        for path, text in limited:
            player.write(path, text)
        for seconds, path, text in warmer:
            at_cpu(seconds)
            player.write(path, text)
        out, err = proc.communicate(timeout=300)
        assert proc.returncode == 0, (proc.returncode, err)
        doc = programs.parse_json(out)
        run_doc = doc["runs"][0]
        events = run_doc["limit_events"]
        assert all(e in doc["sensors"]["events"] for e in events), (events, doc["sensors"])
        for path in (cap, cooling, zone):
            for t, _, v in values_of(doc, path):
                assert f"{v}\n" in player.written(path, t), (path, v, t)
        wrote = {path: t for t, path, text in player.log if t > 0 and path in (cap, cooling)}
        trip_write = next(t for t, path, text in player.log
                          if path == zone and text is not None and int(text) >= 47000)
        want = [(cap, "maximum fell", POLICY, fake_phone.MAX_KHZ[POLICY], steps[1], wrote[cap]),
                (cooling, "cooling state rose", fake_phone.cooling_of(POLICY), 0, 2,
                 wrote[cooling]),
                (zone, "passed a trip point", "thermal_zone1", None, None, trip_write)]
        for path, name, source, before, after, write in want:
            (e,) = [e for e in events if e["event"] == name and e["source"] == source]
            samples = values_of(doc, path)
            at = next(i for i, (_, axis, _) in enumerate(samples) if axis == e["t"])
            # At the sample that showed the change: the first that could
            # see the write or the one after it, and the one before it had
            # the old value.
            assert at - first_showing(samples, write) in (0, 1), (name, e, samples, write)
            assert samples[at - 1][1] == e["after"], (name, e, samples)
            assert (e["from"], e["to"]) == (samples[at - 1][2], samples[at][2]), (e, samples)
            if before is not None:
                assert (e["from"], e["to"]) == (before, after), e
        (trip,) = [e for e in events if e["event"] == "passed a trip point"]
        assert trip["from"] < 47000 <= trip["to"], trip
        assert (trip["trip_point"], trip["trip_type"], trip["trip_temp"]) == (0, "passive", 47000)
        assert trip["text"].startswith("cpu-1-0 passed its passive trip point of 47.0 \u00b0C "
                                       "at "), trip
        first = (f"first of {len(events)} limit events: " if len(events) > 1
                 else "limit event: ") + events[0]["text"]
        assert first in run_doc["sensors"], (first, run_doc["sensors"])
        assert [e["t"] for e in events] == sorted(e["t"] for e in events), events
        # The trip point comes first: a sample showed it before the cap.
        assert events[0]["event"] == "passed a trip point", events
        spent = {c["device"]: c for c in run_doc["cooling_time_in_state"]}
        assert list(spent) == list(fake_phone.COOLING), spent
        assert spent[device]["type"] == fake_phone.COOLING[device], spent
        assert spent[device]["status"] == "ok" and spent[device]["state"] == [2, 1, 0], spent
        assert [round(x, 6) for x in spent[device]["share"]] == [0.2, 0.0, 0.8], spent
        others = [c for name, c in spent.items() if name != device]
        assert all(c["status"] == "no time counted" for c in others), others
    print("ok   a trip point passed, then a cap and a cooling state: events at their samples;"
          " the run's time at each cooling state")


def usage():
    """The docs tell users to run tests/lib/fake_phone.py: --help says how,
    and a command line without the program or OUT gets its usage line and
    status 2, never a traceback."""
    script = fake_phone.__file__
    r = subprocess.run([sys.executable, script, "--help"], capture_output=True, text=True,
                       check=False)
    assert r.returncode == 0 and r.stderr == "", r
    assert r.stdout.startswith("usage: fake_phone.py [--energy | --sweep] "
                               "<cpubench-timed_throttled> OUT [ARGS...]\n"), r.stdout
    for args in ([], [TIMED], ["--energy", TIMED], ["--sweep", TIMED], ["-x", "out"]):
        r = subprocess.run([sys.executable, script, *args], capture_output=True, text=True,
                           check=False)
        assert r.returncode == 2 and r.stdout == "", (args, r)
        assert r.stderr.startswith("usage: fake_phone.py ") and r.stderr.count("\n") == 1, \
            (args, r.stderr)
    # A program that is not there: one line, status 2, and an earlier OUT
    # as it was; the plain build, which never throttles, named in one line.
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.txt")
        with open(out, "w") as f:
            f.write("an earlier report\n")
        for args in ([os.path.join(tmp, "none"), out], ["--energy", tmp, out],
                     ["--sweep", os.path.join(tmp, "none"), out]):
            r = subprocess.run([sys.executable, script, *args], capture_output=True,
                               text=True, check=False)
            assert r.returncode == 2 and r.stdout == "", (args, r)
            assert r.stderr == f"fake_phone.py: {args[-2]}: no such program (build it first)\n", \
                (args, r.stderr)
            assert open(out).read() == "an earlier report\n", args
            assert os.listdir(tmp) == ["out.txt"], os.listdir(tmp)
        if not EMULATOR:  # the programs below run here as they are
            r = subprocess.run([sys.executable, script, TIMED, out, "--version"],
                               capture_output=True, text=True, check=False)
            assert r.returncode == 0, r
            assert r.stderr == (f"fake_phone.py: warning: {TIMED} is not built with the "
                                "throttling fixture (tests/cpubench-timed_throttled): its "
                                "passes will not slow\n"), r.stderr
            assert open(out).read().startswith("cpubench-timed "), open(out).read()
            # While the throttled build runs, OUT is the earlier one; the
            # report replaces it whole at the end.  Read while the program
            # is seen running before and after the read; a run that ended
            # unseen (a machine too busy to look) is tried again.
            with open(out, "w") as f:
                f.write("an earlier report\n")
            seen = None
            for _ in range(3):
                proc = subprocess.Popen([sys.executable, script, THROTTLED, out, "--seconds",
                                         "2", "--repeat", "1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                while seen is None and proc.poll() is None:
                    running = set(programs.children(proc.pid))
                    text = open(out).read()
                    if running and running & set(programs.children(proc.pid)):
                        seen = text
                    time.sleep(0.02)
                _, err = proc.communicate(timeout=300)
                assert proc.returncode == 0 and err == "", (proc.returncode, err)
                if seen is not None:
                    break
            assert seen == "an earlier report\n", seen
            assert "\nDhrystone summary: 1 run, " in open(out).read(), open(out).read()
            assert sorted(os.listdir(tmp)) == ["out.txt"], os.listdir(tmp)
    print("ok   fake_phone.py --help, and its usage line for a command line it cannot run;"
          " a program that is not there, or not throttled")


PARTS = {
    "values": [values_written_before_samples, drop_removal_residency, bad_files, unreadable_zones,
               usage],
    "processes": [no_sampler_left, sampler_killed, sampler_on_a_cpu_not_measured],
    "copies": [copy_rounds],
    "slowdown": [falling_frequency_alone, rate_falling_with_frequency],
    "limits": [limits_mid_run],
}
for test in PARTS[PART]:
    test()
