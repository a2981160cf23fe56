"""What the bench/ scripts share: reading a cpubench-timed result file, the
units of a pass, the coefficient of variation, and ending with one line.

A script never ends in a traceback: `main(run)` turns every bad input and
every failed write into one line on standard error, `<script>: <what>`, and
exit status 2; a reader of standard output that leaves (`| head`) ends
it quietly, by SIGPIPE, as it ends any filter.  A result file is written
beside its target under a temporary name and renamed into place, so that
a failed write leaves no empty or half-written file behind.

The scripts share four modules, which sit beside them: this one,
comparison.py (the table of many result files), table_formats.py (that
table printed) and sweep_curves.py (the curves of --sweep results).  A
script puts its own folder first on sys.path and imports them by name, so
that it runs from a checkout as it stands, with nothing installed; their
public functions carry type hints, with the JSON read as `Json` and
`JsonObject`.
"""
import argparse
import json
import math
import os
import signal
import statistics
import sys
import tempfile
from itertools import combinations
from typing import Any, BinaryIO, Callable, NoReturn, Sequence, TypeAlias

# The versions of the JSON report's fields (its "schema_version") that
# these scripts read; a file of another has other fields or meanings and is
# refused.  A file from before schema_version, which the program's major
# version alone described, reads as version 1 when that major is 1; 2
# gives a figure of energy's status as a code (energy_status reads both);
# 3 gives each status of what was read from the machine as a code with its
# detail (status_text reads both).
KNOWN_SCHEMA_VERSIONS = (1, 2, 3)
KNOWN_MAJOR = 1

# The work of one pass, in the score's unit times seconds: a Whetstone pass
# is 100000 Whetstone instructions (100 MIPS for a second), a Dhrystone pass
# 16000 runs, and 1757 Dhrystones a second are one VAX MIPS.
DHRYSTONE_RUNS = 16000
DHRYSTONES_PER_VAX_MIPS = 1757.0
UNIT_PER_PASS = {"whetstone": 100.0,
                 "dhrystone": DHRYSTONE_RUNS / DHRYSTONES_PER_VAX_MIPS}

# What a run of the figures can be, as cpubench-timed writes them.
FIGURES = ("sustained", "peak")
# No rank test over 3 and 3 samples can reach p < 0.05.
MIN_RUNS = 4

# A value as json.loads gives it (a dict, list, text, number, boolean or
# None), and a JSON object: a result file, a part of one, or a table that
# bench/compare prints as JSON.
Json: TypeAlias = Any
JsonObject: TypeAlias = dict[str, Any]


def name() -> str:
    return os.path.basename(sys.argv[0]) or "bench"


def refuse(message: str) -> NoReturn:
    """One line on standard error, then exit status 2."""
    text = printable(f"{name()}: {message}".replace("\n", " "))
    try:
        print(text, file=sys.stderr, flush=True)
    except OSError:
        pass
    sys.exit(2)


class Parser(argparse.ArgumentParser):
    """argparse, whose errors are one line too."""

    def error(self, message: str) -> NoReturn:
        refuse(f"{message} (see --help)")


def main(run: Callable[[], None]) -> None:
    """Runs a script's main; what it cannot do ends in one line."""
    try:
        run()
        sys.stdout.flush()
    except KeyboardInterrupt:
        quiet_stdout()
        print(f"{name()}: interrupted", file=sys.stderr)
        sys.exit(130)
    except BrokenPipeError as e:
        if e.filename:
            refuse(f"cannot write {e.filename}: {e.strerror or e}")
        # The reader of standard output left (`| head`): end as any Unix
        # filter ends there, quietly and by SIGPIPE, so that the shell
        # gives its usual status (141) and says nothing.
        quiet_stdout()
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGPIPE)
        sys.exit(128 + signal.SIGPIPE)
    except OSError as e:
        # A write to standard output that failed (a full disk): Python
        # would try the flush again at exit and complain.
        quiet_stdout()
        where = e.filename if e.filename else "standard output"
        refuse(f"cannot write {where}: {e.strerror or e}")
    except RecursionError:
        refuse("the input nests too deeply")
    except MemoryError:
        refuse("out of memory")
    except Exception as e:  # a fault of the script: still one line
        refuse(f"internal error, please report: {type(e).__name__}: {e}")


def quiet_stdout() -> None:
    try:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, sys.stdout.fileno())
        os.close(fd)
    except (OSError, ValueError):
        pass


def write_file(path: str, write: Callable[[BinaryIO], object]) -> None:
    """Calls write(binary file) for `path`, through a temporary file beside
    it that is renamed into place; a device or FIFO is written directly."""
    try:
        if os.path.exists(path) and not os.path.isfile(path) and not os.path.isdir(path):
            with open(path, "wb") as f:
                write(f)
            return
        folder = os.path.dirname(path) or "."
        if os.path.isdir(path):
            refuse(f"cannot write {path}: it is a folder")
        if not os.path.isdir(folder):
            why = "not a folder" if os.path.exists(folder) else "missing"
            refuse(f"cannot write {path}: the folder {folder} is {why}")
        fd, tmp = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    except OSError as e:
        refuse(f"cannot write {path}: {e.strerror or e}")
    try:
        with os.fdopen(fd, "wb") as f:
            write(f)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(tmp, 0o666 & ~current_umask())
        os.replace(tmp, path)
    except OSError as e:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        refuse(f"cannot write {path}: {e.strerror or e}")


def current_umask() -> int:
    mask = os.umask(0)
    os.umask(mask)
    return mask


def number(v: object) -> bool:
    """A JSON number: not a boolean, and finite (1e999 reads as infinite)."""
    if not isinstance(v, (int, float)) or isinstance(v, bool):
        return False
    try:
        return math.isfinite(v)
    except OverflowError:  # an integer beyond every double
        return False


def whole(v: object) -> bool:
    return isinstance(v, int) and not isinstance(v, bool)


# Control characters as cpubench-timed's reports write a control byte,
# "\u001b": in a terminal or a table none acts (an ESC sequence, a newline
# that would break a row), and each still shows what was there.  DEL and
# the C1 controls, which a terminal may act on too, the same way.
_CONTROLS = {c: f"\\u{c:04x}" for c in (*range(0x20), *range(0x7f, 0xa0))}


def printable(text: object) -> str:
    """A text from a file as it may be printed or drawn: every control
    character escaped."""
    return str(text).translate(_CONTROLS)


def shown(v: Json) -> str:
    """A value as the file has it, cut short."""
    text = json.dumps(v)
    return text if len(text) <= 40 else text[:37] + "..."


def energy_status(figure: JsonObject) -> str | None:
    """A figure of energy's status in words, from either form a file has:
    a code with its `detail` (`"not measured"`, `"on a charger"`), or, in
    files from before the codes, the one text ("not measured: on a
    charger")."""
    status = figure.get("status")
    detail = figure.get("detail")
    if status is None or not detail:
        return status
    return detail if status == "not read" else f"{status}: {detail}"


def status_text(holder: JsonObject, key: str = "status",
                detail_key: str = "detail") -> Json:
    """A status of what was read from the machine in words, from either form
    a file has: a code with its detail beside it (`"not readable"` and
    `"Permission denied"`, schema version 3), or the one text of older
    files (`"not readable: Permission denied"`).  Anything else as it is."""
    status = holder.get(key)
    detail = holder.get(detail_key)
    if not isinstance(status, str) or not isinstance(detail, str) or not detail:
        return status
    return f"{status}: {detail}"


def no_constant(constant: str) -> NoReturn:
    raise ValueError(f"{constant} is not JSON")


def read_json(path: str, what: str = "a cpubench-timed JSON file") -> Json:
    """The document in `path`, or one line saying why there is none."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except (FileNotFoundError, NotADirectoryError):
        refuse(f"{path}: missing")
    except IsADirectoryError:
        refuse(f"{path}: a folder, not {what}")
    except OSError as e:
        refuse(f"{path}: not readable: {e.strerror or e}")
    return parse_json(path, data, what)


def parse_json(path: str, data: bytes,
               what: str = "a cpubench-timed JSON file") -> Json:
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        refuse(f"{path}: not {what} (not UTF-8 text)")
    if not text.strip():
        refuse(f"{path}: empty, not {what}")
    try:
        return json.loads(text, parse_constant=no_constant)
    except RecursionError:
        refuse(f"{path}: nests too deeply for {what}")
    except ValueError as e:
        refuse(f"{path}: not {what}: {e}")


def schema_version(path: str, doc: JsonObject) -> int:
    """The version of the file's fields, refused unless these scripts know
    it; the program's own version no longer says it."""
    if "schema_version" in doc:
        v = doc["schema_version"]
        if not whole(v):
            refuse(f"{path}: its schema_version is not a whole number: {shown(v)}")
        if v not in KNOWN_SCHEMA_VERSIONS:
            known = ", ".join(map(str, KNOWN_SCHEMA_VERSIONS))
            refuse(f"{path}: schema version {v}, which this script does not "
                   f"know (it reads schema version {known})")
        return v
    version = doc.get("version")
    parts = version.split(".") if isinstance(version, str) else []
    if not parts or not parts[0].isdigit():
        refuse(f"{path}: no cpubench-timed version")
    if int(parts[0]) != KNOWN_MAJOR:
        refuse(f"{path}: cpubench-timed version {version}, which this script "
               f"does not know (it reads version {KNOWN_MAJOR}.x)")
    return 1


def check_run(path: str, i: int, r: Json) -> None:
    """Refuses a run that is not as cpubench-timed writes it."""
    where = f"{path}: run {i + 1}"
    if not isinstance(r, dict):
        refuse(f"{where} is not an object but {shown(r)}")
    for key in ("benchmark", "status"):
        if not isinstance(r.get(key), str):
            refuse(f"{where} has no {key}" if key not in r else
                   f"{where}: its {key} is not a text: {shown(r[key])}")
    if not whole(r.get("copies", 0)) or r.get("copies", 0) < 0:
        refuse(f"{where}: copies is not a whole number: {shown(r.get('copies'))}")
    cpu = r.get("cpu")
    if cpu is not None and (not whole(cpu) or cpu < 0):
        refuse(f"{where}: cpu is not a CPU number: {shown(cpu)}")
    if r["status"] != "checked":
        return
    if not isinstance(r.get("unit"), str):
        refuse(f"{where} has no unit")
    for figure in FIGURES:
        v = r.get(figure)
        if figure == "peak" and v is None:
            continue
        if not number(v) or v <= 0:
            refuse(f"{where}: {figure} is not a positive number: {shown(v)}")


def load(path: str, data: bytes | None = None) -> JsonObject:
    """A cpubench-timed result file, checked: the version of its fields, and
    every run."""
    doc = read_json(path) if data is None else parse_json(path, data)
    if not isinstance(doc, dict) or doc.get("program") != "cpubench-timed":
        refuse(f"{path}: not a cpubench-timed JSON file (no \"program\": "
               "\"cpubench-timed\")")
    schema_version(path, doc)
    if "runs" not in doc:
        refuse(f"{path}: has no runs (no \"runs\" field)")
    if not isinstance(doc["runs"], list):
        refuse(f"{path}: its runs are not a list but {shown(doc['runs'])}")
    for i, r in enumerate(doc["runs"]):
        check_run(path, i, r)
    return doc


def cv_percent(values: Sequence[float]) -> float | None:
    """The coefficient of variation in percent (sample standard deviation
    over the mean), None for fewer than two values or a mean of 0."""
    if len(values) < 2:
        return None
    mean = statistics.fmean(values)
    return statistics.stdev(values) / mean * 100.0 if mean else None


def u_statistic(a: Sequence[float], b: Sequence[float]) -> float:
    """U of sample a: pairs (x, y) with x > y, ties counting a half."""
    return sum(1.0 if x > y else 0.5 if x == y else 0.0 for x in a for y in b)


def mann_whitney_p(a: list[float], b: list[float]) -> float:
    """Two-sided p-value of the Mann-Whitney U test."""
    n, m = len(a), len(b)
    u = u_statistic(a, b)
    mean = n * m / 2.0
    pooled = sorted(a + b)
    ties = len(pooled) != len(set(pooled))
    if not ties and math.comb(n + m, n) <= 200000:
        # Exact: every way of choosing which ranks belong to a.
        extreme = abs(u - mean)
        count = total = 0
        for ranks in combinations(range(n + m), n):
            u_k = sum(ranks) - n * (n - 1) / 2.0
            total += 1
            if abs(u_k - mean) >= extreme - 1e-9:
                count += 1
        return count / total
    # Normal approximation with a tie correction and continuity correction.
    counts = {}
    for v in pooled:
        counts[v] = counts.get(v, 0) + 1
    total = n + m
    tie_term = sum(t ** 3 - t for t in counts.values()) / (total * (total - 1))
    var = n * m / 12.0 * ((total + 1) - tie_term)
    if var <= 0:
        return 1.0
    z = (abs(u - mean) - 0.5) / math.sqrt(var)
    return math.erfc(max(z, 0.0) / math.sqrt(2.0))


def verdict(a: list[float], b: list[float],
            alpha: float) -> tuple[float, float, float, float, str]:
    """(median a, median b, ratio b / a, p, verdict) of two sets of scores."""
    ma, mb = statistics.median(a), statistics.median(b)
    p = mann_whitney_p(a, b)
    if p < alpha:
        word = "faster" if mb > ma else "slower"
    else:
        word = "~ no difference"
    return ma, mb, mb / ma, p, word
