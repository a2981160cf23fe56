"""How the Python tests run the programs of the build and watch their
processes, and what one pass of each benchmark counts for.  Every test gets
the emulator as its first argument, --emulator=<command> (empty for a native
build), then the paths it needs; `arguments` splits them."""
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

# Runs of one Dhrystone pass, and the score of one pass per second in each
# benchmark's unit: MIPS for Whetstone's 100000 units, VAX MIPS (1757
# Dhrystones per second) for Dhrystone.  The bench/ scripts keep them, and
# the tests read them from there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import results

DHRYSTONE_RUNS = results.DHRYSTONE_RUNS
UNIT_PER_PASS = results.UNIT_PER_PASS


def arguments(names):
    """The emulator as a list, then one path for each of `names`."""
    prefix = "--emulator="
    if len(sys.argv) != len(names) + 2 or not sys.argv[1].startswith(prefix):
        sys.exit("usage: " + os.path.basename(sys.argv[0]) + " --emulator=COMMAND "
                 + " ".join(f"<{n}>" for n in names))
    return [shlex.split(sys.argv[1][len(prefix):])] + sys.argv[2:]


def command(emulator, exe, *args):
    return emulator + [exe] + [str(a) for a in args]


def strict_text(options):
    """Output taken as text is UTF-8, decoded strictly whatever the locale:
    a byte that is not UTF-8 fails the test that reads it."""
    if options.get("text") or options.get("universal_newlines"):
        options.setdefault("encoding", "utf-8")
        options.setdefault("errors", "strict")
    return options


def run(emulator, exe, *args, **options):
    """Runs a program to its end; its output is captured as text."""
    options.setdefault("capture_output", True)
    options.setdefault("text", True)
    return subprocess.run(command(emulator, exe, *args), check=False, **strict_text(options))


def start(emulator, exe, *args, **options):
    """Starts a program and returns at once."""
    return subprocess.Popen(command(emulator, exe, *args), **strict_text(options))


def no_constant(name):
    raise ValueError(f"{name} is not JSON")


def no_surrogate(value):
    """Every string of a document is text a UTF-8 writer could write: a
    lone surrogate (an escape such as \\udcff) is none."""
    if isinstance(value, str):
        value.encode("utf-8")
    elif isinstance(value, dict):
        for k, v in value.items():
            no_surrogate(k)
            no_surrogate(v)
    elif isinstance(value, list):
        for v in value:
            no_surrogate(v)


def parse_json(data):
    """A JSON document that the programs (or the scripts) wrote, read as a
    strict reader reads it: bytes decoded as UTF-8 with errors='strict'
    (text is encoded back, so that it went through the same check), no
    NaN or Infinity, no lone surrogate.  Every test reads its JSON here."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    doc = json.loads(data.decode("utf-8", errors="strict"), parse_constant=no_constant)
    no_surrogate(doc)
    return doc


def sample_statuses(source):
    """A source's status of each sample in words, as the text report gives
    them: its code, and ": " and its detail where it has one."""
    assert len(source["status"]) == len(source["detail"]), source
    return [st if d is None else f"{st}: {d}"
            for st, d in zip(source["status"], source["detail"])]


def read_json(path):
    with open(path, "rb") as f:
        return parse_json(f.read())


def stat_fields(pid):
    """The fields of /proc/<pid>/stat after the command name: the state
    first."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def cpu_seconds(pid):
    """User plus system CPU seconds of a process, in the kernel's ticks."""
    fields = stat_fields(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_until_pinned(proc, cpu, timeout=300):
    """Waits until `proc` runs on `cpu` alone, as cpubench-timed pins itself
    at the start of a run with --cpu, and gives its CPU seconds then: what
    it spent before (its start-up, longer under a sanitizer or an emulator)
    is not yet a run's."""
    deadline = time.monotonic() + timeout
    while os.sched_getaffinity(proc.pid) != {cpu}:
        assert proc.poll() is None, "ended before it pinned itself"
        assert time.monotonic() < deadline, "not pinned within the time"
        time.sleep(0.01)
    return cpu_seconds(proc.pid)


def children(pid):
    """The processes whose parent is `pid`, but zombies."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            fields = stat_fields(entry)
        except (OSError, IndexError):
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


def reachable_copy(exe, folder):
    """A copy of `exe` in `folder`, both open to every user: what a test runs
    as another user (nobody) must not lie in a clone that only its owner may
    enter."""
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(exe))
    shutil.copy(exe, copy)
    os.chmod(copy, 0o755)
    return copy


def running(pid):
    """Alive and not a zombie left for an init that does not reap."""
    try:
        return stat_fields(pid)[0] != "Z"
    except OSError:
        return False
