"""A fake phone's /sys and /proc for CPUBENCH_SYSFS_ROOT, and a player that
rewrites its values on a schedule while a program reads them.

The tree: eight CPUs in three cpufreq policies (policy0: CPUs 0-3,
policy4: 4-6, policy7: 7) with related_cpus, the frequencies, their limits
(scaling_max_freq, scaling_min_freq) and stats/time_in_state; four thermal
zones with their types, three of them with trip points; a cooling device
for each policy with its states and stats/time_in_state_ms; a battery.
With energy, also the battery's fuel gauge, a USB supply, and an energy
meter of two power rails, which a Gauge plays from the program's own CPU
use (see Gauge).  For a sweep, four steps a policy that the program can
set: a Cpufreq player follows the writes to the limits, the governor and
scaling_setspeed as a kernel does, and a SweepGauge draws a current that
follows the clock set (see sweep_amps).

The player writes at times of the monotonic clock, the clock the program's
samples are taken on, and logs each write with the time just before it:
a value logged at t can be read from t on, never before.  It writes by
rename (a reader sees the old file or the new one) or in place (truncate,
then write: a reader may also see it empty)."""
import contextlib
import os
import shutil
import tempfile
import threading
import time

CPUFREQ = "/sys/devices/system/cpu/cpufreq/"
THERMAL = "/sys/class/thermal/"
BATTERY = "/sys/class/power_supply/battery/"
USB = "/sys/class/power_supply/usb/"
METER = "/sys/bus/iio/devices/iio:device0/"
RAILS = ["VDD_CPU", "VDD_MEM"]

POLICIES = {"policy0": [0, 1, 2, 3], "policy4": [4, 5, 6], "policy7": [7]}
MAX_KHZ = {"policy0": 1804800, "policy4": 2419200, "policy7": 2841600}
STEPS_KHZ = {"policy0": [300000, 1017600, 1804800],
             "policy4": [710400, 1804800, 2419200],
             "policy7": [844800, 2016000, 2841600]}
ZONES = ["cpu-0-0", "cpu-1-0", "gpu", "battery"]
# Each zone's trip points: (m°C, type), as trip_point_N_temp and _type.
TRIPS = {0: [(75000, "passive"), (95000, "hot")], 1: [(47000, "passive")],
         2: [(85000, "passive")]}
# A cooling device for each policy, as the kernel's cpufreq cooling names
# them, each with states 0 (no limit) to COOLING_MAX.
COOLING = {f"cooling_device{i}": f"thermal-cpufreq-{name[6:]}"
           for i, name in enumerate(POLICIES)}
COOLING_MAX = 2


# For a sweep: four steps a policy; policy0 held by a thermal cap below
# its top step, which it ignores writes above; policy4 with the userspace
# governor and its scaling_setspeed, the others set by their limits.
SWEEP_STEPS_KHZ = {"policy0": [300000, 1017600, 1401600, 1804800],
                   "policy4": [710400, 1401600, 1804800, 2419200],
                   "policy7": [844800, 1420800, 2016000, 2841600]}
SWEEP_CAPS = {"policy0": 1401600}
USERSPACE = {"policy4"}
# Each cluster's current at a clock f, in A: constant + C * f[GHz] * V^2,
# the voltage rising in steps with the clock (up to kHz, V).
SWEEP_MODEL = {"policy0": (0.12, 0.10, [(1100000, 0.60), (1500000, 0.75), (None, 0.90)]),
               "policy4": (0.15, 0.25, [(1000000, 0.65), (1900000, 0.85), (None, 1.05)]),
               "policy7": (0.20, 0.40, [(1500000, 0.70), (2100000, 0.90), (None, 1.10)])}


def sweep_amps(policy, khz):
    """The battery current of a cluster at `khz`, by SWEEP_MODEL."""
    constant, c, steps = SWEEP_MODEL[policy]
    volts = next(v for upto, v in steps if upto is None or khz <= upto)
    return constant + c * khz / 1e6 * volts * volts


def cooling_of(policy):
    return f"cooling_device{list(POLICIES).index(policy)}"


def time_in_state_ms(ms):
    """A cooling device's stats/time_in_state_ms: each state's milliseconds."""
    return "".join(f"state{i}\t{t}\n" for i, t in enumerate(ms))


def folder():
    """A temporary folder for a tree, on a memory filesystem as /sys is,
    where there is one.  On a disk's, the first read of a file after a
    write updates its access time, which waits for the journal: on a busy
    disk a read of 5 to 30 ms, which the sampler rightly calls slow."""
    shm = "/dev/shm"
    memory = os.path.isdir(shm) and os.access(shm, os.W_OK | os.X_OK)
    return tempfile.TemporaryDirectory(prefix="fake_phone.", dir=shm if memory else None)


def put(root, path, text):
    full = os.path.join(root, path.lstrip("/"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def policy_of(cpu):
    for name, cpus in POLICIES.items():
        if cpu in cpus:
            return name
    return None


def build(root, energy=False, sweep=False):
    """Writes the tree under `root`; every policy at its maximum, 35 °C;
    with `energy`, the gauge at rest (a Gauge writes it from then on); with
    `sweep`, the steps of SWEEP_STEPS_KHZ, listed, policy0 at its cap, and
    each policy's hardware clock (cpuinfo_cur_freq)."""
    for name, cpus in POLICIES.items():
        base = CPUFREQ + name + "/"
        steps = SWEEP_STEPS_KHZ[name] if sweep else STEPS_KHZ[name]
        top = SWEEP_CAPS.get(name, MAX_KHZ[name]) if sweep else MAX_KHZ[name]
        put(root, base + "related_cpus", " ".join(map(str, cpus)) + "\n")
        put(root, base + "scaling_governor", "schedutil\n")
        put(root, base + "scaling_max_freq", f"{top}\n")
        put(root, base + "scaling_min_freq", f"{steps[0]}\n")
        put(root, base + "cpuinfo_max_freq", f"{MAX_KHZ[name]}\n")
        put(root, base + "scaling_cur_freq", f"{top}\n")
        put(root, base + "stats/time_in_state",
            "".join(f"{khz} {100 * i}\n" for i, khz in enumerate(steps)))
        if sweep:
            put(root, base + "cpuinfo_cur_freq", f"{top}\n")
            put(root, base + "scaling_available_frequencies",
                " ".join(map(str, steps)) + " \n")
            governors = "performance schedutil powersave"
            if name in USERSPACE:
                governors += " userspace"
                put(root, base + "scaling_setspeed", "<unsupported>\n")
            put(root, base + "scaling_available_governors", governors + "\n")
    if not sweep:
        put(root, CPUFREQ + "policy0/cpuinfo_cur_freq", f"{MAX_KHZ['policy0']}\n")
    for i, kind in enumerate(ZONES):
        put(root, THERMAL + f"thermal_zone{i}/type", kind + "\n")
        put(root, THERMAL + f"thermal_zone{i}/temp", "35000\n")
        for n, (temp, kind) in enumerate(TRIPS.get(i, [])):
            put(root, THERMAL + f"thermal_zone{i}/trip_point_{n}_temp", f"{temp}\n")
            put(root, THERMAL + f"thermal_zone{i}/trip_point_{n}_type", kind + "\n")
    for name, kind in COOLING.items():
        put(root, THERMAL + name + "/type", kind + "\n")
        put(root, THERMAL + name + "/max_state", f"{COOLING_MAX}\n")
        put(root, THERMAL + name + "/cur_state", "0\n")
        put(root, THERMAL + name + "/stats/time_in_state_ms",
            time_in_state_ms([1000] + [0] * COOLING_MAX))
    put(root, BATTERY + "status", "Discharging\n")
    put(root, BATTERY + "temp", "310\n")
    put(root, "/proc/cpuinfo", "processor\t: 0\nHardware\t: Fake SoC\n")
    put(root, "/proc/sys/kernel/osrelease", "5.10.0-fake\n")
    if energy:
        put(root, BATTERY + "voltage_now", "4000000\n")
        put(root, BATTERY + "current_now", "-100000\n")
        put(root, USB + "type", "USB\n")
        put(root, USB + "online", "0\n")
        put(root, METER + "enabled_rails",
            "".join(f"CH{i}[{r}]\n" for i, r in enumerate(RAILS)))
        # Stamped now, as a meter that has just counted nothing more.
        put(root, METER + "energy_value",
            meter_text(int(time.monotonic() * 1000), [0] * len(RAILS)))
        # A sensor of another kind, with no energy_value: not a meter.
        put(root, "/sys/bus/iio/devices/iio:device1/name", "accel\n")


class Player:
    """Plays `schedule`, a list of (seconds after start, path, text or None
    to remove the path), from start(); `log` holds (monotonic time just
    before the write, path, text)."""

    def __init__(self, root, schedule, in_place=False):
        self.root = root
        self.schedule = sorted(schedule, key=lambda e: e[0])
        self.in_place = in_place
        # What the scheduled files hold before the first write.
        self.log = []
        for path in {e[1] for e in schedule}:
            full = os.path.join(root, path.lstrip("/"))
            if os.path.isfile(full):
                with open(full) as f:
                    self.log.append((float("-inf"), path, f.read()))
        self.thread = None
        self.start_time = None

    def write(self, path, text):
        full = os.path.join(self.root, path.lstrip("/"))
        self.log.append((time.monotonic(), path, text))
        if text is None:
            if os.path.isdir(full):
                shutil.rmtree(full)
            else:
                os.remove(full)
        elif self.in_place:
            with open(full, "w") as f:
                f.write(text)
        else:
            with open(full + ".new", "w") as f:
                f.write(text)
            os.replace(full + ".new", full)

    def play(self):
        for at, path, text in self.schedule:
            delay = self.start_time + at - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self.write(path, text)

    def start(self):
        self.start_time = time.monotonic()
        self.thread = threading.Thread(target=self.play, daemon=True)
        self.thread.start()

    def join(self):
        self.thread.join()

    def written(self, path, before):
        """The texts written to `path` up to the time `before`, the first
        one of the tree included."""
        return [text for t, p, text in self.log if p == path and t <= before]


def meter_text(ms, uws):
    """An energy meter's energy_value at `ms`, as the driver prints it."""
    return f"t={ms}\n" + "".join(
        f"CH{i}(T={ms})[{r}], {int(e)}\n" for i, (r, e) in enumerate(zip(RAILS, uws)))


def cpu_and_state(pid):
    """The CPU time of a process's main thread (to the nanosecond where the
    kernel keeps schedstat, else in its ticks), and its state: "S" while it
    sleeps of its own accord, "R" while it runs or waits for a CPU."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            cpu = int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return cpu, fields[0]


class Gauge(Player):
    """A battery and two rails that draw from what the program does: the
    idle current until the program, after its start, has slept for a while
    (0.3 s asleep: its idle baseline) and then used a CPU again, and the
    run current from
    then on, through every run and the time between them.  The gauge
    writes the current every `period` seconds (a little below, at and
    above its value in turn, so that each update differs from the one
    before, and the mean is the value), in `unit`
    ("uA", "mA", "nA") and `sign` ("negative" while discharging, as the
    kernel's ABI has it; "positive", negative while charging; "absolute",
    always positive); with `counter`, also energy_now (µWh).  `plug`
    seconds after the switch to the run current a charger comes online:
    the battery is Charging, at 1 A.  With `unplug`, the phone is on that
    charger from the start, and the charger goes `unplug` seconds after
    the program was seen asleep for 0.3 s (in its idle baseline, then):
    the current first, then the battery Discharging, then the USB supply
    offline, so that a sample that reads either off the charger reads the
    idle current too.  The meter's
    rails (VDD_CPU 0.2 W idle, 1.2 W in the runs; VDD_MEM 0.05 W) count
    their energy every 20 ms.  `switched` is the monotonic time of the
    switch to the run current.
    The gauge holds its idle current in its own unit from its making, and
    is started before the program (start() returns once it has written its
    first update), at the idle current until follow() names the program:
    on a loaded machine this thread may first run long after the program
    has begun its idle baseline, which would then read the tree's current
    in another unit, or one that does not update."""

    VOLTS = 4.0
    IDLE_AMPS, RUN_AMPS, CHARGE_AMPS = 0.1, 0.5, 1.0
    RAIL_WATTS = {"idle": [0.2, 0.05], "runs": [1.2, 0.05]}

    def __init__(self, root, period=0.08, unit="uA", sign="negative", counter=False,
                 plug=None, unplug=None):
        super().__init__(root, [])
        if unplug is not None:
            put(root, BATTERY + "status", "Charging\n")
            put(root, USB + "online", "1\n")
        for path in (BATTERY + "current_now", BATTERY + "voltage_now", BATTERY + "status",
                     BATTERY + "energy_now", USB + "online", METER + "energy_value"):
            full = os.path.join(root, path.lstrip("/"))
            if os.path.isfile(full):
                with open(full) as f:
                    self.log.append((float("-inf"), path, f.read()))
        self.period, self.unit, self.sign, self.counter, self.plug, self.unplug = \
            period, unit, sign, counter, plug, unplug
        self.switched = None
        self.slept_at = None  # when the program was first seen asleep 0.3 s
        self.pid = None
        self.done = threading.Event()
        self.playing = threading.Event()
        self.write(BATTERY + "current_now", self.current_text(
            self.IDLE_AMPS if unplug is None else self.CHARGE_AMPS, unplug is not None, 0))

    def current_text(self, amps, charging, k):
        """The current in the gauge's unit and sign, the k-th update: a
        thousandth (at least one unit) below, at and above the value in
        turn, so that no two updates in a row read the same."""
        scale = {"uA": 1e6, "mA": 1e3, "nA": 1e9}[self.unit]
        raw = round(amps * scale)
        raw += (k % 3 - 1) * max(1, raw // 1000)
        if self.sign == "negative":
            raw = raw if charging else -raw
        elif self.sign == "positive":
            raw = -raw if charging else raw
        return f"{raw}\n"

    def follow(self, pid):
        """Plays while the process `pid` runs, from the idle current on
        (started already, or now)."""
        self.pid = pid
        if self.thread is None:
            self.start()

    def play(self):
        start = time.monotonic()
        cpu = None
        still_since, slept = start, False
        next_gauge, next_meter, k = start, start, 0
        uws = [0.0] * len(RAILS)
        uwh = 4000000.0  # 4 Wh left
        last = start
        plugged = self.unplug is not None  # a charger in from the start
        replugged = False
        while not self.done.is_set():
            now = time.monotonic()
            pid = self.pid
            if pid is not None:
                try:
                    used, state = cpu_and_state(pid)
                except (OSError, IndexError):
                    return  # the program ended
                if cpu is None:  # the program's first look
                    cpu, still_since = used, now
                # Asleep, not merely kept from a CPU on a loaded machine.
                if used > cpu or state != "S":
                    if used > cpu and slept and self.switched is None:
                        self.switched = now
                    still_since = now
                elif now - still_since > 0.3:
                    slept = True
                    if self.slept_at is None:
                        self.slept_at = now
                cpu = used
            phase = "idle" if self.switched is None else "runs"
            watts = [w for w in self.RAIL_WATTS[phase]]
            for i, w in enumerate(watts):
                uws[i] += w * (now - last) * 1e6
            amps = self.IDLE_AMPS if phase == "idle" else self.run_amps()
            uwh -= self.VOLTS * amps * (now - last) / 3600 * 1e6
            last = now
            if (plugged and not replugged and self.unplug is not None
                    and self.slept_at is not None and now - self.slept_at >= self.unplug):
                plugged = False
                k += 1
                self.write(BATTERY + "current_now", self.current_text(amps, False, k))
                self.write(BATTERY + "status", "Discharging\n")
                self.write(USB + "online", "0\n")
            if (self.plug is not None and not replugged and self.switched is not None
                    and now - self.switched >= self.plug):
                plugged = replugged = True
                self.write(USB + "online", "1\n")
                self.write(BATTERY + "status", "Charging\n")
            if now >= next_meter:
                next_meter += 0.02
                self.write(METER + "energy_value", meter_text(int(now * 1000), uws))
            if now >= next_gauge:
                next_gauge += self.period
                k += 1
                self.write(BATTERY + "current_now", self.current_text(
                    self.CHARGE_AMPS if plugged else amps, plugged, k))
                if self.counter:
                    self.write(BATTERY + "energy_now", f"{int(uwh)}\n")
            self.playing.set()
            time.sleep(0.005)

    def run_amps(self):
        return self.RUN_AMPS

    def start(self):
        """Returns once the gauge has written its first update: on a loaded
        machine the thread may first run long after it was started."""
        super().start()
        self.playing.wait()

    def stop(self):
        self.done.set()
        self.join()


def read_text(root, path):
    """A file of the tree, or None where it cannot be read."""
    try:
        with open(os.path.join(root, path.lstrip("/"))) as f:
            return f.read()
    except OSError:
        return None


def number(text):
    """The whole number a file holds, or None (empty, half written)."""
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


class Cpufreq(Player):
    """A kernel's cpufreq behind the sweep tree's files: each policy runs
    at its maximum, or at scaling_setspeed (within the limits) under the
    userspace governor, shown in scaling_cur_freq and cpuinfo_cur_freq;
    scaling_setspeed reads <unsupported> under any other governor; a
    policy of SWEEP_CAPS ignores a limit written above its cap, which then
    reads as before.  It follows the files every 10 ms, from start() to
    stop(); sync() follows them once, at once.  `disorder` records each
    time it saw a minimum above the maximum."""

    def __init__(self, root):
        super().__init__(root, [])
        self.accepted = {}
        for name in POLICIES:
            base = CPUFREQ + name + "/"
            self.accepted[name] = {f: read_text(root, base + f)
                                   for f in ("scaling_min_freq", "scaling_max_freq")}
        self.disorder = []
        self.lock = threading.Lock()
        self.done = threading.Event()

    def follow(self, name):
        base = CPUFREQ + name + "/"

        def read(f):
            return read_text(self.root, base + f)

        cap = SWEEP_CAPS.get(name)
        for f in ("scaling_min_freq", "scaling_max_freq"):
            text = read(f)
            value = number(text)
            if value is None:
                return  # being written: next time
            if cap is not None and value > cap:
                self.write(base + f, self.accepted[name][f])
            else:
                self.accepted[name][f] = text
        low, high = number(read("scaling_min_freq")), number(read("scaling_max_freq"))
        if low is None or high is None:
            return
        if cap is not None and max(low, high) > cap:
            return  # written since the pass above: put back next time
        if low > high:
            self.disorder.append((name, low, high))
        governor = read("scaling_governor")
        khz = high
        if name in USERSPACE:
            setspeed = read("scaling_setspeed")
            if governor == "userspace\n":
                speed = number(setspeed)
                if speed is not None:
                    khz = min(max(speed, low), high)
            elif setspeed != "<unsupported>\n":
                self.write(base + "scaling_setspeed", "<unsupported>\n")
        for f in ("scaling_cur_freq", "cpuinfo_cur_freq"):
            if read(f) != f"{khz}\n":
                self.write(base + f, f"{khz}\n")

    def sync(self):
        with self.lock:
            for name in POLICIES:
                self.follow(name)

    def play(self):
        # Every 10 ms: well within the second the program gives a step to
        # take, and seldom enough to leave the gauge's thread, in the same
        # interpreter, its turns on a loaded machine.
        while not self.done.is_set():
            self.sync()
            time.sleep(0.01)

    def stop(self):
        self.done.set()
        self.join()


class SweepGauge(Gauge):
    """A Gauge whose run current is that of the cluster of the CPU the
    program last ran on, at that cluster's clock (cpuinfo_cur_freq), by
    sweep_amps."""

    def run_amps(self):
        try:
            cpu = int(programs_stat(self.pid)[36])
        except (OSError, IndexError, ValueError):
            return self.RUN_AMPS
        name = policy_of(cpu)
        khz = number(read_text(self.root, CPUFREQ + name + "/cpuinfo_cur_freq"))
        return self.RUN_AMPS if khz is None else sweep_amps(name, khz)


def programs_stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def throttling(policy, at, seconds):
    """A phone that heats: at `at` the thermal framework raises `policy`'s
    cooling device to state 1 and lowers its cap (scaling_max_freq) to the
    next frequency, which the policy then runs at; its time_in_state and
    the device's time_in_state_ms count the time at each; the zones warm
    all along, the CPU's faster (cpu-1-0 passes its 47 °C trip point at
    3 s); the battery warms slowly."""
    steps = STEPS_KHZ[policy]
    cooling = THERMAL + cooling_of(policy)
    schedule = [(at, CPUFREQ + policy + "/scaling_max_freq", f"{steps[1]}\n"),
                (at, cooling + "/cur_state", "1\n"),
                (at, CPUFREQ + policy + "/scaling_cur_freq", f"{steps[1]}\n")]
    ticks = {khz: 100 * i for i, khz in enumerate(steps)}  # as build() wrote
    ms = [1000] + [0] * COOLING_MAX
    for i in range(int(seconds * 4) + 1):
        t = i / 4
        # A quarter of a second, in 10 ms ticks, at the frequency of the time.
        ticks[steps[2] if t < at else steps[1]] += 25
        ms[0 if t < at else 1] += 250
        schedule.append((t, CPUFREQ + policy + "/stats/time_in_state",
                         "".join(f"{khz} {ticks[khz]}\n" for khz in steps)))
        schedule.append((t, cooling + "/stats/time_in_state_ms", time_in_state_ms(ms)))
        for zone, rise in ((0, 2.0), (1, 4.0), (2, 1.0), (3, 0.5)):
            schedule.append((t, THERMAL + f"thermal_zone{zone}/temp",
                             f"{int(35000 + 1000 * rise * t)}\n"))
        schedule.append((t, BATTERY + "temp", f"{int(310 + 2 * t)}\n"))
    return schedule


def energy_run(exe, out, args):
    """The run behind the energy line and picture of docs/energy.md: a
    phone whose gauge and rails draw from what the program does (Gauge),
    three Dhrystone runs on CPU 4 after a 3 s idle baseline, by
    cpubench-timed built with the throttling fixture; the phone throttles
    3 s into the first run (throttling()), and the passes are a quarter
    slower from then on."""
    import subprocess
    import sys
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import programs
    with folder() as root:
        build(root, energy=True)
        gauge = Gauge(root, period=0.2)
        heat = Player(root, throttling("policy4", 3.0, 12.0))
        gauge.start()
        with written_whole(out) as f:
            proc = subprocess.Popen(
                [exe, "--energy", "--idle", "3", "--seconds", "3", "--repeat", "3",
                 "--only", "dhrystone", "--cpu", "4", "--sensors", "0.1"] + args,
                stdout=f, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root,
                                   CPUBENCH_THROTTLE="3,0.75"))
            gauge.follow(proc.pid)
            programs.wait_until_pinned(proc, 4)
            heat.start()
            proc.wait()
            gauge.stop()
            heat.join()
        return proc.returncode


def sweep_run(exe, out, args):
    """The sweep behind the table and picture of docs/sweep.md: every
    policy of the fake phone, Dhrystone, with --energy, by cpubench-timed
    built with the sweep_clock fixture, its pass rate following the clock
    set; the gauge follows the clusters' model (SweepGauge)."""
    import subprocess
    with folder() as root:
        build(root, energy=True, sweep=True)
        kernel = Cpufreq(root)
        kernel.start()
        gauge = SweepGauge(root, period=0.02)
        gauge.start()
        with written_whole(out) as f:
            proc = subprocess.Popen(
                [exe, "--sweep", "--only", "dhrystone", "--seconds", "1.5", "--repeat", "1",
                 "--energy", "--idle", "2", "--sensors", "0.1"] + args,
                stdout=f, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root))
            gauge.follow(proc.pid)
            proc.wait()
            gauge.stop()
        kernel.stop()
        return proc.returncode

USAGE = """usage: fake_phone.py [--energy | --sweep] <cpubench-timed_throttled> OUT [ARGS...]

Runs cpubench-timed, built with the throttling fixture (the build's
tests/cpubench-timed_throttled), on a fake phone that throttles at 3 s:
Dhrystone on CPU 4, its passes a quarter slower from then on, and writes
its report to OUT.  The run behind the samples and pictures of
docs/sensors.md; with --energy, the energy run of docs/energy.md, which
throttles too; with --sweep, the sweep of every policy of docs/sweep.md,
by cpubench-timed built with the sweep_clock fixture (the build's
tests/cpubench-timed_sweep_clock).  ARGS go to the program (default:
--format json)."""

def check_program(exe, mode):
    """One line and status 2 for a program that cannot be run, before OUT
    is touched; one line of warning for the plain build, which never
    throttles: the throttling fixture is told by the variable it reads.
    (The sweep_clock fixture reads nothing that the plain build does not.)"""
    import sys
    if not os.path.isfile(exe) or not os.access(exe, os.X_OK):
        print(f"fake_phone.py: {exe}: no such program (build it first)", file=sys.stderr)
        sys.exit(2)
    if mode == "--sweep":
        return
    with open(exe, "rb") as f:
        throttled = b"CPUBENCH_THROTTLE" in f.read()
    if not throttled:
        print(f"fake_phone.py: warning: {exe} is not built with the throttling fixture "
              "(tests/cpubench-timed_throttled): its passes will not slow", file=sys.stderr)


@contextlib.contextmanager
def written_whole(out):
    """OUT written under a temporary name beside it and renamed at the end:
    a run that fails or is stopped leaves an earlier OUT as it was."""
    where = os.path.dirname(os.path.abspath(out))
    fd, temporary = tempfile.mkstemp(dir=where, prefix="." + os.path.basename(out) + ".")
    umask = os.umask(0)
    os.umask(umask)
    os.fchmod(fd, 0o666 & ~umask)
    try:
        with os.fdopen(fd, "w") as f:
            yield f
        os.replace(temporary, out)
    except BaseException:
        os.unlink(temporary)
        raise


if __name__ == "__main__":
    import subprocess
    import sys
    if sys.argv[1:2] in (["--help"], ["-h"]):
        print(USAGE)
        sys.exit(0)
    mode = sys.argv[1] if sys.argv[1:2] in (["--energy"], ["--sweep"]) else None
    given = sys.argv[2 if mode else 1:]
    if len(given) < 2 or given[0].startswith("-"):
        print(USAGE.splitlines()[0] + " (see --help)", file=sys.stderr)
        sys.exit(2)
    check_program(given[0], mode)
    if mode == "--sweep":
        sys.exit(sweep_run(given[0], given[1], given[2:] or ["--format", "json"]))
    if mode == "--energy":
        sys.exit(energy_run(given[0], given[1], given[2:] or ["--format", "json"]))
    exe, out = sys.argv[1:3]
    args = sys.argv[3:] or ["--format", "json"]
    with folder() as root:
        build(root)
        player = Player(root, throttling("policy4", 3.0, 10.0))
        with written_whole(out) as f:
            proc = subprocess.Popen(
                [exe, "--seconds", "4", "--repeat", "2", "--only", "dhrystone",
                 "--cpu", "4", "--sensors", "0.5"] + args,
                stdout=f, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root,
                                   CPUBENCH_THROTTLE="3,0.75"))
            player.start()
            proc.wait()
            player.join()
        sys.exit(proc.returncode)
