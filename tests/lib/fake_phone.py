"""A fake phone's /sys and /proc for CPUBENCH_SYSFS_ROOT, and a player that
rewrites its values on a schedule while a program reads them.

The tree: eight CPUs in three cpufreq policies (policy0: CPUs 0-3,
policy4: 4-6, policy7: 7) with related_cpus, the frequencies and
stats/time_in_state; four thermal zones with their types; a battery.

The player writes at times of the monotonic clock, the clock the program's
samples are taken on, and logs each write with the time just before it:
a value logged at t can be read from t on, never before.  It writes by
rename (a reader sees the old file or the new one) or in place (truncate,
then write: a reader may also see it empty)."""
import os
import shutil
import tempfile
import threading
import time

CPUFREQ = "/sys/devices/system/cpu/cpufreq/"
THERMAL = "/sys/class/thermal/"
BATTERY = "/sys/class/power_supply/battery/"

POLICIES = {"policy0": [0, 1, 2, 3], "policy4": [4, 5, 6], "policy7": [7]}
MAX_KHZ = {"policy0": 1804800, "policy4": 2419200, "policy7": 2841600}
STEPS_KHZ = {"policy0": [300000, 1017600, 1804800],
             "policy4": [710400, 1804800, 2419200],
             "policy7": [844800, 2016000, 2841600]}
ZONES = ["cpu-0-0", "cpu-1-0", "gpu", "battery"]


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


def build(root):
    """Writes the tree under `root`; every policy at its maximum, 35 °C."""
    for name, cpus in POLICIES.items():
        base = CPUFREQ + name + "/"
        put(root, base + "related_cpus", " ".join(map(str, cpus)) + "\n")
        put(root, base + "scaling_governor", "schedutil\n")
        put(root, base + "scaling_max_freq", f"{MAX_KHZ[name]}\n")
        put(root, base + "cpuinfo_max_freq", f"{MAX_KHZ[name]}\n")
        put(root, base + "scaling_cur_freq", f"{MAX_KHZ[name]}\n")
        put(root, base + "stats/time_in_state",
            "".join(f"{khz} {100 * i}\n" for i, khz in enumerate(STEPS_KHZ[name])))
    put(root, CPUFREQ + "policy0/cpuinfo_cur_freq", f"{MAX_KHZ['policy0']}\n")
    for i, kind in enumerate(ZONES):
        put(root, THERMAL + f"thermal_zone{i}/type", kind + "\n")
        put(root, THERMAL + f"thermal_zone{i}/temp", "35000\n")
    put(root, BATTERY + "status", "Discharging\n")
    put(root, BATTERY + "temp", "310\n")
    put(root, "/proc/cpuinfo", "processor\t: 0\nHardware\t: Fake SoC\n")
    put(root, "/proc/sys/kernel/osrelease", "5.10.0-fake\n")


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


def throttling(policy, at, seconds):
    """A phone that heats: `policy` steps down from its maximum to the next
    frequency at `at`, and its time_in_state counts the time at each; the
    zones warm all along, the CPU's faster; the battery warms slowly."""
    steps = STEPS_KHZ[policy]
    schedule = [(at, CPUFREQ + policy + "/scaling_cur_freq", f"{steps[1]}\n")]
    ticks = {khz: 100 * i for i, khz in enumerate(steps)}  # as build() wrote
    for i in range(int(seconds * 4) + 1):
        t = i / 4
        # A quarter of a second, in 10 ms ticks, at the frequency of the time.
        ticks[steps[2] if t < at else steps[1]] += 25
        schedule.append((t, CPUFREQ + policy + "/stats/time_in_state",
                         "".join(f"{khz} {ticks[khz]}\n" for khz in steps)))
        for zone, rise in ((0, 2.0), (1, 4.0), (2, 1.0), (3, 0.5)):
            schedule.append((t, THERMAL + f"thermal_zone{zone}/temp",
                             f"{int(35000 + 1000 * rise * t)}\n"))
        schedule.append((t, BATTERY + "temp", f"{int(310 + 2 * t)}\n"))
    return schedule


if __name__ == "__main__":
    # The run behind the picture and sample of docs/sensors.md: a fake
    # phone that throttles at 3 s, measured on CPU 4 by cpubench-timed built
    # with the throttling fixture, its passes a quarter slower from then on.
    # Usage: fake_phone.py <cpubench-timed_throttled> OUT [ARGS...]
    # (ARGS default: --format json)
    import subprocess
    import sys
    exe, out = sys.argv[1:3]
    args = sys.argv[3:] or ["--format", "json"]
    with folder() as root:
        build(root)
        player = Player(root, throttling("policy4", 3.0, 10.0))
        with open(out, "w") as f:
            proc = subprocess.Popen(
                [exe, "--seconds", "4", "--repeat", "2", "--only", "dhrystone",
                 "--cpu", "4", "--sensors", "0.5"] + args,
                stdout=f, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root,
                                   CPUBENCH_THROTTLE="3,0.75"))
            player.start()
            proc.wait()
            player.join()
        sys.exit(proc.returncode)
