"""CPUBENCH_LAYOUT_SEED, configured and built as a user would, with the
compiler and flags of this build: seed 3 links the functions in another
order than seed 2 and than the linker's own (read with nm -n), and both
programs still give their known answers, cpubench-timed naming its seed.
A seed of 0, one that is no number, a missing LLD and GCC's link-time
optimisation are refused at configure time, each with one message.
Both seeds' programs are left in <seeds folder>/seed-3 and seed-2 (the
folder emptied first), where placement_test reads their placement: one
build of them serves both tests.
Usage: layout_seed_test.py --emulator=COMMAND <cmake> <nm> <source folder>
         <this build's cpubench> <compiler id> <seconds per run>
         <seeds folder> [configure options...]"""
import os
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
import programs

EMULATOR = shlex.split(sys.argv[1][len("--emulator="):])
CMAKE, NM, SOURCE, DEFAULT_CPUBENCH, COMPILER_ID, SECONDS, SEEDS = sys.argv[2:9]
OPTIONS = sys.argv[9:]


def configure(build, *more):
    return subprocess.run([CMAKE, "-S", SOURCE, "-B", build, "-DCPUBENCH_BUILD_TESTS=OFF",
                           *OPTIONS, *more], capture_output=True, text=True, check=False)


def refused(proc, message):
    """Configuration failed, with the message, once."""
    text = " ".join((proc.stdout + proc.stderr).split())
    assert proc.returncode != 0, proc.stdout
    assert text.count("CMake Error") == 1 and message in text, text


def text_symbols(exe):
    out = subprocess.run([NM, "-n", exe], capture_output=True, text=True, check=True).stdout
    return [f[2] for f in (line.split() for line in out.splitlines())
            if len(f) == 3 and f[1] in "tT"]


def common_order(a, b):
    """The functions that both have, in each one's order."""
    both = set(a) & set(b)
    return [s for s in a if s in both], [s for s in b if s in both]


def run(exe, *args):
    return subprocess.run(EMULATOR + [exe, *args], capture_output=True, text=True,
                          check=False)


# This build's own folder for them, emptied first, so that no program of
# an earlier run is ever taken for this one's.
shutil.rmtree(SEEDS, ignore_errors=True)
os.makedirs(SEEDS)
build = os.path.join(SEEDS, "build")
if "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON" in OPTIONS and COMPILER_ID == "GNU":
    refused(configure(build, "-DCPUBENCH_LAYOUT_SEED=3"),
            "LLD, which cannot link GCC's link-time optimisation objects")
    print("ok: refused with GCC's link-time optimisation")
    sys.exit(0)

for seed in ("0", "x1", "-2", "1234567890"):
    refused(configure(build, f"-DCPUBENCH_LAYOUT_SEED={seed}"),
            f"CPUBENCH_LAYOUT_SEED must be a whole number from 1 to 999999999, not '{seed}'")
# No ld.lld wherever CMake looks for programs (the compilers and make
# are in the cache of the configuration above).
hidden = sorted({*os.environ.get("PATH", "").split(os.pathsep), "/usr/bin", "/bin",
                 "/usr/local/bin", "/usr/sbin", "/sbin", "/usr/local/sbin"} - {""})
refused(configure(build, "-DCPUBENCH_LAYOUT_SEED=2", "-UCPUBENCH_LLD",
                  "-DCMAKE_IGNORE_PATH=" + ";".join(hidden)),
        "CPUBENCH_LAYOUT_SEED needs LLD (ld.lld), which was not found")

orders = {}
for seed in ("3", "2"):
    # The second seed reconfigures the same folder: only the links and
    # the unit that names the seed are made again.
    proc = configure(build, f"-DCPUBENCH_LAYOUT_SEED={seed}", "-DCMAKE_IGNORE_PATH=")
    assert proc.returncode == 0, proc.stdout + proc.stderr
    proc = subprocess.run([CMAKE, "--build", build, "-j", "4", "--target", "cpubench",
                           "cpubench-timed"], capture_output=True, text=True, check=False)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    kept = os.path.join(SEEDS, f"seed-{seed}")
    os.makedirs(kept)
    for name in ("cpubench", "cpubench-timed"):
        shutil.copy2(os.path.join(build, name), kept)
    cpubench = os.path.join(kept, "cpubench")
    timed = os.path.join(kept, "cpubench-timed")
    orders[seed] = text_symbols(cpubench)
    # The known answers hold: cpubench exits 1 on any difference.
    r = run(cpubench)
    assert r.returncode == 0 and "Dhrystones per Second:" in r.stdout, (seed, r)
    r = run(timed, "--seconds", SECONDS, "--repeat", "1", "--format", "json",
            "--sensors", "off")
    assert r.returncode == 0, (seed, r.stderr)
    doc = programs.parse_json(r.stdout)
    assert doc["layout_seed"] == int(seed), doc["layout_seed"]
    assert [x["status"] for x in doc["runs"]] == ["checked", "checked"], doc["runs"]
    r = run(timed, "--seconds", SECONDS, "--repeat", "1", "--only", "dhrystone",
            "--sensors", "off")
    assert r.returncode == 0, (seed, r.stderr)
    built = next(x for x in r.stdout.splitlines() if x.startswith("Built with "))
    assert built.startswith("Built with ") and f", layout seed {seed}, for " in built, built

three, two = common_order(orders["3"], orders["2"])
assert len(three) > 30, three  # the benchmarks' functions and the drivers'
assert three != two, "seeds 3 and 2 gave one order"
three, default = common_order(orders["3"], text_symbols(DEFAULT_CPUBENCH))
assert len(three) > 30 and three != default, "seed 3 gave the linker's own order"
for name in ("_Z9whetstoneRdS_d", "main"):
    assert name in orders["3"], name
print("ok")
