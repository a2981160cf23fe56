"""What cpubench-timed records of the machine, from a fake tree that
CPUBENCH_SYSFS_ROOT puts in front of /sys and /proc: eight CPUs in three
cpufreq policies, one capped, one whose files are garbage, empty or a
folder; a phone's /proc/cpuinfo, a kernel and a battery; and clusters
that are the tree's policies.  Every value is
the one in the tree or says why it is not, the root in use is shown, and
an empty tree gives "missing" everywhere, never a crash.
Usage: environment_test.py --emulator=COMMAND <cpubench-timed>"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, TIMED = programs.arguments(["cpubench-timed"])


def put(root, path, text):
    full = os.path.join(root, path.lstrip("/"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def report(root, *args):
    env = dict(os.environ, CPUBENCH_SYSFS_ROOT=root)
    proc = programs.run(EMULATOR, TIMED, "--seconds", "0.01", "--repeat", "1",
                        "--only", "dhrystone", *args, env=env)
    assert proc.returncode == 0, proc.stderr
    return proc.stdout


with tempfile.TemporaryDirectory() as root:
    cpufreq = "/sys/devices/system/cpu/cpufreq/"
    for name, cpus, scaling, hardware in (("policy0", "0 1 2 3", "1804800", "1804800"),
                                          ("policy4", "4 5 6", "2016000", "2419200"),
                                          ("policy7", "7", "garbage", "")):
        put(root, cpufreq + name + "/related_cpus", cpus + "\n")
        put(root, cpufreq + name + "/scaling_max_freq", scaling + "\n")
        put(root, cpufreq + name + "/cpuinfo_max_freq", hardware)
    put(root, cpufreq + "policy0/scaling_governor", "schedutil\n")
    put(root, cpufreq + "policy0/scaling_min_freq", "300000\n")
    put(root, cpufreq + "policy7/scaling_min_freq", "0\n")
    put(root, cpufreq + "policy4/scaling_governor", "performance\n")
    os.makedirs(os.path.join(root, cpufreq.lstrip("/"), "policy7/scaling_governor"))
    put(root, "/proc/cpuinfo", "processor\t: 0\nmodel name\t: ARMv8 Processor rev 0 (v8l)\n"
                               "Hardware\t: Qualcomm Technologies, Inc SM8250\n")
    put(root, "/proc/sys/kernel/osrelease", "4.19.157-perf+\n")
    put(root, "/sys/class/power_supply/battery/status", "Discharging\n")
    put(root, "/sys/class/power_supply/battery/temp", "315\n")

    text = report(root)
    want = ("\nEnvironment:\n"
            "  CPU model: Qualcomm Technologies, Inc SM8250\n"
            "  kernel: 4.19.157-perf+\n"
            "  policy0: CPUs 0 1 2 3, governor schedutil, maximum 1804 of 1804 MHz, "
            "minimum 300 MHz\n"
            "  policy4: CPUs 4 5 6, governor performance, maximum 2016 of 2419 MHz, capped, "
            "minimum missing\n"
            "  policy7: CPUs 7, governor not readable: Is a directory, maximum "
            "unparseable: 'garbage' of no data, minimum unparseable: '0'\n"

            "  battery: Discharging, 31.5 \u00b0C\n"
            f"  sysfs root: {root} (a tree given by CPUBENCH_SYSFS_ROOT, not read "
            "from this machine)\n")
    assert want in text, text

    doc = programs.parse_json(report(root, "--format", "json"))
    env = doc["environment"]
    assert env["sysfs_root"] == root, env
    assert [p["name"] for p in env["policies"]] == ["policy0", "policy4", "policy7"], env
    p7 = env["policies"][2]
    assert p7["governor"] == {"status": "not readable", "detail": "Is a directory",
                              "value": None}, p7
    assert p7["scaling_max_freq"] == {"status": "unparseable", "detail": "'garbage'",
                                      "value": None}, p7
    assert p7["cpuinfo_max_freq"] == {"status": "no data", "detail": None, "value": None}, p7
    assert [p["capped"] for p in env["policies"]] == [False, True, False], env
    assert env["battery"]["temp"] == {"status": "ok", "detail": None, "value": "315"}, env

# Clusters are the kernel's policies: two CPUs this process may run on, each
# in a policy of its own, give two clusters named after them.
cpus = sorted(os.sched_getaffinity(0))[:2]
with tempfile.TemporaryDirectory() as root:
    for i, cpu in enumerate(cpus):
        base = f"/sys/devices/system/cpu/cpufreq/policy{cpu}/"
        put(root, base + "related_cpus", f"{cpu}\n")
        put(root, base + "cpuinfo_max_freq", f"{1800000 + 600000 * i}\n")
    listed = ",".join(map(str, cpus))
    text = report(root, "--cpu", listed)
    assert "\nClusters, by cpufreq policy:\n" in text, text
    for i, cpu in enumerate(cpus):
        ghz = (1800000 + 600000 * i) / 1e6
        assert f"\n  policy{cpu}, {ghz:.2f} GHz, CPU {cpu}: Dhrystone median " in text, text
    doc = programs.parse_json(report(root, "--cpu", listed, "--format", "json"))
    assert [c["policy"] for c in doc["clusters"]] == [f"policy{c}" for c in cpus], doc
    assert [c["cpus"] for c in doc["clusters"]] == [[c] for c in cpus], doc

with tempfile.TemporaryDirectory() as empty:
    text = report(empty)
    assert ("  CPU model: missing\n  kernel: missing\n  cpufreq policies: missing\n"
            "  battery: missing, temperature missing\n") in text, text
print("ok: environment")
