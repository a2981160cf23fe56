"""Constructed cpubench-timed result files of four devices, for the tests
of bench/compare's table and bench/plot's comparison picture, and for
docs/compare.png:

  python3 tests/lib/compare_fixtures.py OUT_FOLDER   (made if missing)

- phone-a: the base; CPUs 0 (little) and 7 (big) in two clusters, 8
  runs of each benchmark on each, and 4 rounds of 4 unpinned copies; GCC
  -O3, sensors every 1 s.
- phone-b: the same CPUs 10 % faster on CPU 7 and as fast on CPU 0,
  built by Clang, policy7 capped, and with a label of its own, "b-clang".
- phone-c: 20 % slower, measured only on CPU 7, its runs four times as
  spread (+-6 %), with the sensors off, on a fake sysfs root.
- phone-d: 5 % faster on CPU 7, and its rounds of 4 copies 1.5 times
  phone-a's; no CPU 0.

The scores are fixed: each run's score is its device's level times a
factor that cycles through eight values within +-1.5 %, so that medians,
spreads and rank tests are known.

COPIES is a pair of its own, as `cpubench-timed --copies 2 --cpu 1-2
--repeat 4 --only dhrystone` writes them: each round a copy alone on CPU
1 and on CPU 2, then the two together; every copy's score the same in
both files, and copies-new's aggregates 1.25 times copies-old's (its
copies overlapped in time where copies-old's took turns), so that only
the aggregate differs."""
import json
import os
import sys

WAVE = [1.000, 1.010, 0.990, 1.015, 0.985, 1.005, 0.995, 1.012]
LEVEL = {"whetstone": (3500.0, "MIPS"), "dhrystone": (16000.0, "VAX MIPS")}


def runs(levels, cpus, n=8, noise=1.0):
    out = []
    for benchmark, (level, unit) in LEVEL.items():
        for cpu in cpus:
            for i in range(n):
                v = level * levels[cpu] * (1.0 + noise * (WAVE[i % len(WAVE)] - 1.0))
                out.append({"benchmark": benchmark, "run": i + 1, "status": "checked",
                            "unit": unit, "sustained": v, "peak": v * 1.02,
                            "cpu": cpu, "copies": 0, "copy": 0})
    return out


def policy(name, cpus, governor="schedutil", capped=False):
    return {"name": name, "cpus": cpus,
            "governor": {"status": "ok", "value": governor},
            "scaling_max_freq": {"status": "ok", "value": 1800000 if capped else 2400000},
            "cpuinfo_max_freq": {"status": "ok", "value": 2400000}, "capped": capped}


def device(levels, cpus, compiler="GCC 12.2.0", capped=False, sensors="ok",
           sysfs_root=None, noise=1.0, **extra):
    doc = {"program": "cpubench-timed", "version": "1.1.0", "compiler": compiler,
           "flags": "-O3 -DNDEBUG", "arch": "armv7l", "seconds": 10, "repeat": 8,
           "runs": runs(levels, cpus, noise=noise),
           "clusters": [{"policy": "policy0", "max_khz": 1800000, "cpus": [0, 1, 2, 3]},
                        {"policy": "policy7", "max_khz": 2400000, "cpus": [7]}],
           "environment": {"sysfs_root": sysfs_root,
                           "policies": [policy("policy0", [0, 1, 2, 3]),
                                        policy("policy7", [7], capped=capped)]},
           "sensors": {"status": sensors, "interval_seconds": 1 if sensors == "ok" else None,
                       "t": [], "sources": []}}
    doc.update(extra)
    return doc


def with_copies(doc, level):
    """Adds 4 rounds of 4 unpinned copies, each copy at `level` of the
    benchmark's level, to a device."""
    doc["runs"] += [{"benchmark": b, "run": r + 1, "status": "checked", "unit": LEVEL[b][1],
                     "sustained": LEVEL[b][0] * level * WAVE[r], "peak": None, "cpu": None,
                     "copies": 4, "copy": c} for b in LEVEL for r in range(4)
                    for c in range(1, 5)]
    doc["copy_rounds"] = [{"benchmark": b, "round": r + 1, "copies": 4,
                           "aggregate": 4 * LEVEL[b][0] * level * WAVE[r]}
                          for b in LEVEL for r in range(4)]
    return doc


def copies_of_two(overlap):
    """4 rounds of 2 copies pinned to CPUs 1 and 2, each copy at Dhrystone's
    level alone and together, the aggregate `overlap` times one copy's."""
    level, unit = LEVEL["dhrystone"]
    doc = device({1: 1.0, 2: 1.0}, [], copies=2)
    for r in range(4):
        for copies in (1, 2):
            doc["runs"] += [{"benchmark": "dhrystone", "run": r + 1, "status": "checked",
                             "unit": unit, "sustained": level * WAVE[r + cpu],
                             "peak": None, "cpu": cpu, "copies": copies,
                             "copy": cpu if copies > 1 else 1} for cpu in (1, 2)]
    doc["copy_rounds"] = [{"benchmark": "dhrystone", "round": r + 1, "copies": 2,
                           "single": level, "aggregate": overlap * level * WAVE[r],
                           "scaling": overlap * WAVE[r], "failed_copies": 0}
                          for r in range(4)]
    return doc


COPIES = {"copies-old": copies_of_two(1.2), "copies-new": copies_of_two(1.5)}

DEVICES = {
    "phone-a": with_copies(device({0: 0.5, 7: 1.0}, [0, 7]), 0.6),
    "phone-b": device({0: 0.5, 7: 1.1}, [0, 7], compiler="Clang 14.0.6", capped=True,
                      label="b-clang"),
    "phone-c": device({7: 0.8}, [7], sensors="off", sysfs_root="/tmp/fake", noise=4.0),
    "phone-d": with_copies(device({7: 1.05}, [7]), 0.9),
}


def write(folder, devices=None):
    """Writes each device's file (of DEVICES, or of `devices`) into
    `folder`, made if it is missing; returns their paths."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name, doc in (DEVICES if devices is None else devices).items():
        path = os.path.join(folder, name + ".json")
        with open(path, "w") as f:
            json.dump(doc, f)
        paths.append(path)
    return paths


if __name__ == "__main__":
    if sys.argv[1:] in (["--help"], ["-h"]):
        print(__doc__)
        sys.exit(0)
    if len(sys.argv) != 2:
        sys.exit("usage: compare_fixtures.py OUT_FOLDER (see --help)")
    try:
        print("\n".join(write(sys.argv[1])))
    except OSError as e:
        sys.exit(f"compare_fixtures.py: cannot write {e.filename or sys.argv[1]}: "
                 f"{e.strerror or e}")
