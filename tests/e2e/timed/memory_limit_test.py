"""cpubench-timed under an address-space limit (ulimit -v) at every page
from where the dynamic loader refuses to start it up to where it runs, with
the sensors off and on, and with copies: it runs (status 0) or says
"cpubench-timed: out of memory" last and exits with status 1, and never
aborts or dies of a signal, however early the allocation fails (before
main, or where the C++ runtime has no room left to throw).  A refusal by
the loader (status 127 and the loader's words) is told apart.  The edges
are found at run time, stepping down from a limit that works.
Usage: memory_limit_test.py --emulator=COMMAND <cpubench-timed>"""
import collections
import os
import re
import resource
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, TIMED = programs.arguments(["cpubench-timed"])
PAGE_KIB = 4
OUT_OF_MEMORY = "cpubench-timed: out of memory"
LOADER = re.compile(r"error while loading shared libraries|cannot allocate TLS data|"
                    r"failed to map segment|cannot allocate memory in static TLS")
PLANS = {
    "sensors off": ["--seconds", "0.01", "--repeat", "1", "--sensors", "off"],
    "sensors on": ["--seconds", "0.01", "--repeat", "1", "--sensors", "1"],
    "2 copies": ["--seconds", "0.01", "--repeat", "1", "--copies", "2", "--sensors", "off"],
}


def run(kib, args):
    """(outcome, status, standard error) under a limit of `kib` KiB."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
    proc = programs.run(EMULATOR, TIMED, *args, preexec_fn=limit, timeout=300)
    err = proc.stderr
    lines = err.rstrip("\n").split("\n")
    if proc.returncode == 0:
        return "runs", 0, err
    if proc.returncode == 1 and lines[-1] == OUT_OF_MEMORY:
        return "out of memory", 1, err
    if (proc.returncode == 127 and LOADER.search(err) and
            not any(line.startswith("cpubench-timed: ") for line in lines)):
        return "refused by the loader", 127, err
    return "wrong", proc.returncode, err


def lowest_that_runs(args):
    """A limit that works, stepped down by halves, then the edge between it
    and the first that does not, to a page."""
    good = 1 << 20  # 1 GiB
    assert run(good, args)[0] == "runs", run(good, args)
    bad = good // 2
    while run(bad, args)[0] == "runs":
        good, bad = bad, bad // 2
        assert bad > 0, "runs with no memory at all"
    while good - bad > PAGE_KIB:
        middle = (good + bad) // 2 // PAGE_KIB * PAGE_KIB
        if run(middle, args)[0] == "runs":
            good = middle
        else:
            bad = middle
    return good


failed = []
for name, args in PLANS.items():
    top = lowest_that_runs(args) + 16 * PAGE_KIB
    seen = collections.Counter()
    wrong = []
    refused_in_a_row = 0
    kib = top
    # Down a page at a time, until the loader has refused 32 pages in a row.
    while refused_in_a_row < 32 and kib > 0:
        outcome, status, err = run(kib, args)
        seen[outcome] += 1
        if outcome == "wrong":
            wrong.append(f"{kib} KiB: status {status}: {err.strip()[-300:]!r}")
        refused_in_a_row = refused_in_a_row + 1 if outcome == "refused by the loader" else 0
        kib -= PAGE_KIB
    summary = ", ".join(f"{n} {outcome}" for outcome, n in sorted(seen.items()))
    print(f"{name}: {top} KiB down to {kib + PAGE_KIB} KiB: {summary}")
    if wrong:
        failed.append(name)
        print(f"FAIL {name}: " + "\n  ".join(wrong[:10]))
    # Each outcome met, so that the table spanned the edges.
    for outcome in ("runs", "out of memory", "refused by the loader"):
        if seen[outcome] == 0:
            failed.append(name)
            print(f"FAIL {name}: no limit gave '{outcome}'")
if failed:
    sys.exit("FAIL: " + ", ".join(failed))
print("ok: under every limit, it runs, says it is out of memory, or the loader refuses it")
