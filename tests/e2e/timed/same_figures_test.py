"""The text report and the JSON document of a set of runs give the same
figures.  Under the scripted CPU clock (tests/fixtures/scripted_getrusage.cpp)
a set of runs measures the same every time, so each set is run twice, once
for each format.  Every line of the text from its environment block on must
match one rule of RULES in full; the rule finds each number of the line in
the JSON and writes it as the text does, and the two must read the same.
The numbers that a rule's pattern spells out are the program's constants
(the 50 windows of a peak, the 90 % of a disturbed run...).  A line that no
rule matches fails the test: a figure added to the text needs its place in
the JSON, and a rule here.  The benchmarks' own lines before the summary are
theirs, and go to /dev/null in JSON mode.
Usage: same_figures_test.py --emulator=COMMAND <cpubench-timed_scripted_clock>"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, TIMED = programs.arguments(["cpubench-timed_scripted_clock"])
SCRIPTED_ROOT = os.path.join(os.path.dirname(__file__), "..", "scripted_clock",
                             "sysfs")

# Every CPU that a run reports is this one, in both formats.
CPU = min(os.sched_getaffinity(0))
os.sched_setaffinity(0, {CPU})


def policy_tree(root):
    """The scripted machine with one cpufreq policy, capped, over CPU; a
    thermal zone with two trip points, and a cooling device."""
    shutil.copytree(SCRIPTED_ROOT, root, dirs_exist_ok=True)
    policy = os.path.join(root, "sys/devices/system/cpu/cpufreq/policy0")
    os.makedirs(policy)
    for name, value in [("related_cpus", CPU), ("scaling_governor", "schedutil"),
                        ("scaling_max_freq", 1800000),
                        ("scaling_min_freq", 300000),
                        ("cpuinfo_max_freq", 2000000)]:
        with open(os.path.join(policy, name), "w") as f:
            f.write(f"{value}\n")
    thermal = os.path.join(root, "sys/class/thermal")
    for name, value in [("thermal_zone0/type", "cpu-0-0"), ("thermal_zone0/temp", 40000),
                        ("thermal_zone0/trip_point_0_temp", 75000),
                        ("thermal_zone0/trip_point_0_type", "passive"),
                        ("thermal_zone0/trip_point_1_temp", 95000),
                        ("thermal_zone0/trip_point_1_type", "hot"),
                        ("cooling_device0/type", "thermal-cpufreq-0"),
                        ("cooling_device0/max_state", 3),
                        ("cooling_device0/cur_state", 0)]:
        os.makedirs(os.path.dirname(os.path.join(thermal, name)), exist_ok=True)
        with open(os.path.join(thermal, name), "w") as f:
            f.write(f"{value}\n")


# Each set of runs: the options, and the sysfs tree it reads ("policy": the
# scripted one with a policy).  Together they reach every rule below.  A
# Whetstone pass takes long under an emulator: its runs are a few passes.
SETS = [
    (["--seconds", "0.03", "--repeat", "2"], "scripted"),
    (["--only", "dhrystone", "--seconds", "2.1", "--repeat", "1"], "scripted"),
    (["--only", "dhrystone", "--seconds", "0.2", "--repeat", "2", "--copies",
      "2"], "scripted"),
    (["--only", "dhrystone", "--seconds", "0.1", "--repeat", "1", "--cpu",
      str(CPU)], "scripted"),
    (["--only", "dhrystone", "--seconds", "0.7", "--repeat", "2", "--cpu",
      str(CPU), "--label", "a policy's phone", "--reportable"], "policy"),
]


class Mismatch(Exception):
    pass


class Reading:
    """One text report against its JSON document, line by line: where the
    text is (its CPU block, its benchmark) and the checks made."""

    def __init__(self, doc):
        self.doc = doc
        self.cpu = None  # the "CPU n:" block, with --cpu
        self.benchmark = None  # the summary or copies block
        self.round = None  # the copy round of the last round line
        self.last_run = None  # the run of the last run line
        self.checked = 0
        self.rules = set()

    def same(self, what, text, value, form):
        """The text's `text` is `value` written in `form`."""
        want = "null" if value is None else form % value
        if text != want:
            raise Mismatch(f"{what}: the text has {text!r}, the JSON {want!r}")
        self.checked += 1

    def flag(self, what, seen, value):
        if bool(seen) != bool(value):
            raise Mismatch(f"{what}: the text says {bool(seen)}, the JSON {value!r}")
        self.checked += 1

    # Where a line's figures are in the JSON.
    def summaries(self):
        if self.cpu is None:
            return self.doc["summary"]
        return one(p for p in self.doc["per_cpu"] if p["cpu"] == self.cpu)["summary"]

    def summary(self, title):
        return one(s for s in self.summaries() if s["benchmark"] == title.lower())

    def block_runs(self):
        """The runs of this process in the block: those a summary shows."""
        return [r for r in self.doc["runs"]
                if r["benchmark"] == self.benchmark and r["copies"] <= 1
                and (self.cpu is None or r["cpu"] == self.cpu)]

    def run(self, index):
        return one(r for r in self.block_runs() if r["run"] == index)

    def copies_summary(self):
        return one(s for s in self.doc["copies_summary"]
                   if s["benchmark"] == self.benchmark)


def one(items):
    found = list(items)
    if len(found) != 1:
        raise Mismatch(f"{len(found)} places in the JSON, not one")
    return found[0]


def worded(status, detail):
    """A status's code and detail as the text words them: "not readable:
    Permission denied"."""
    return status if detail is None else f"{status}: {detail}"


def shown(value):
    """A {status, detail, value} of the environment as the text shows it."""
    return value["value"] if value["status"] == "ok" else worded(value["status"],
                                                                 value["detail"])


def full_bins(run):
    """The bins of a run's timeline that more than half their time covers:
    the JSON gives the bins and the run's span, not their count."""
    tl = run["timeline"]
    width = tl["bin_seconds"]
    return sum(1 for t in tl["t"]
               if min(t + width, tl["end"]) - max(t, tl["start"]) > width / 2)


def figure(r, what, f, median, low, high, spread):
    """median, min, max and spread of a figure {runs, median, min, max,
    cv_percent}; the spread n/a for one run."""
    r.same(f"{what} median", median, f["median"], "%.2f")
    r.same(f"{what} min", low, f["min"], "%.2f")
    r.same(f"{what} max", high, f["max"], "%.2f")
    if spread is None:
        r.same(f"{what} runs", "1", f["runs"], "%d")
    else:
        r.same(f"{what} spread", spread, f["cv_percent"], "%.2f")


UNIT = r"(MIPS|VAX MIPS)"
NUM = r"(-?[0-9][0-9.]*)"
RULES = []


def rule(pattern):
    def add(check):
        RULES.append((re.compile(pattern), check))
        return check
    return add


@rule(r"Environment:|")
def blank(r, m):
    pass


@rule(r"  CPU model: (.*)")
def cpu_model(r, m):
    r.same("CPU model", m[1], shown(r.doc["environment"]["cpu_model"]), "%s")


@rule(r"  kernel: (.*)")
def kernel(r, m):
    r.same("kernel", m[1], shown(r.doc["environment"]["kernel"]), "%s")


@rule(r"  cpufreq policies: (.*)")
def no_policies(r, m):
    env = r.doc["environment"]
    r.same("cpufreq", m[1], worded(env["cpufreq"], env["cpufreq_detail"]), "%s")
    r.same("policies", "0", len(r.doc["environment"]["policies"]), "%d")


@rule(r"  (policy\d+): CPUs (.*), governor (.*), maximum (\d+) of (\d+) MHz(, capped)?, "
      r"minimum (?:(\d+) MHz|(.*))")
def policy(r, m):
    p = one(p for p in r.doc["environment"]["policies"] if p["name"] == m[1])
    r.same("related CPUs", m[2], shown(p["cpus"]), "%s")
    r.same("governor", m[3], shown(p["governor"]), "%s")
    r.same("scaling maximum", m[4], int(shown(p["scaling_max_freq"])) // 1000, "%d")
    r.same("hardware maximum", m[5], int(shown(p["cpuinfo_max_freq"])) // 1000, "%d")
    r.flag("capped", m[6], p["capped"])
    if m[7] is not None:
        r.same("scaling minimum", m[7], int(shown(p["scaling_min_freq"])) // 1000, "%d")
    else:
        r.same("scaling minimum", m[8], shown(p["scaling_min_freq"]), "%s")


@rule(r"  cooling devices: (.*)")
def cooling_devices(r, m):
    env = r.doc["environment"]
    devices = env["cooling_devices"]
    listed = ", ".join(
        f"{shown(c['type']) if c['type']['status'] == 'ok' else c['name']} "
        + (f"(states 0 to {shown(c['max_state'])})" if c["max_state"]["status"] == "ok"
           else f"(max_state {shown(c['max_state'])})") for c in devices[:16])
    if len(devices) > 16:
        listed += f", and {len(devices) - 16} more (each in the JSON report)"
    r.same("cooling devices", m[1], listed or worded(env["cooling"], env["cooling_detail"]),
           "%s")


@rule(r"  trip points: (.*)")
def trip_points(r, m):
    trips = r.doc["environment"]["trip_points"]
    parts, zone = [], None
    for t in trips[:16]:
        head = "" if zone == t["zone"] else f"{t['zone_type'] or t['zone']} "
        kind = shown(t["type"]) if t["type"]["status"] == "ok" else f"type {shown(t['type'])}"
        temp = (f"{int(t['temp']['value']) / 1000:.1f} \u00b0C" if t["temp"]["status"] == "ok"
                else shown(t["temp"]))
        parts.append(("; " if parts and head else ", " if parts else "") + f"{head}{kind} {temp}")
        zone = t["zone"]
    listed = "".join(parts)
    if len(trips) > 16:
        listed += f", and {len(trips) - 16} more (each in the JSON report)"
    r.same("trip points", m[1], listed, "%s")


@rule(r"  battery: (.*), temperature (.*)")
def battery(r, m):
    battery = r.doc["environment"]["battery"]
    r.same("battery", m[1], shown(battery["status"]), "%s")
    r.same("battery temperature", m[2], shown(battery["temp"]), "%s")


@rule(r"  sysfs root: (.*) \(a tree given by CPUBENCH_SYSFS_ROOT, not read "
      r"from this machine\)")
def sysfs_root(r, m):
    r.same("sysfs root", m[1], r.doc["environment"]["sysfs_root"], "%s")


@rule(r"  device model: (.*); Android product: (.*)")
def device(r, m):
    env = r.doc["environment"]
    r.same("device model", m[1], shown(env["device_model"]), "%s")
    maker, model = env["product_manufacturer"], env["product_model"]
    if "ok" in (maker["status"], model["status"]):
        product = f"{shown(maker)}, {shown(model)}"
    elif maker["status"] == "missing":
        product = "missing (no getprop)"
    else:
        product = shown(maker)
    r.same("Android product", m[2], product, "%s")


@rule(r"  power supplies: (.*); (on a charger|not on a charger|no charger|not known)")
def power_supplies(r, m):
    env = r.doc["environment"]
    supplies = ", ".join(f"{s['name']} online {shown(s['online'])}"
                         for s in env["power_supplies"])
    if env["power_supplies_status"] != "ok":
        supplies = worded(env["power_supplies_status"], env["power_supplies_detail"]) + supplies
    r.same("power supplies", m[1], supplies or "none with an online file", "%s")
    r.same("charger", m[2], env["charger"], "%s")


@rule(r"  thermal zones at the start: (.*)")
def zones_at_start(r, m):
    def zone(t):
        return f"{t['type'] or t['name']} " + (
            f"{t['value'] / 1000:.1f} \u00b0C" if t["value"] is not None else t["status"])
    zones = [t for t in r.doc["environment"]["temperatures_at_start"] if t["name"] != "battery"]
    valued = [t for t in zones if t["value"] is not None]
    if len(zones) <= 16:
        shown = ", ".join(zone(t) for t in zones) or "none"
    else:
        shown = f"{len(zones)} zones"
        if valued:
            shown += (f", hottest {zone(max(valued, key=lambda t: t['value']))}"
                      f", coolest {zone(min(valued, key=lambda t: t['value']))}")
        if len(valued) < len(zones):
            shown += f", {len(zones) - len(valued)} without a value"
        shown += " (each in the JSON report)"
    r.same("zones at the start", m[1], shown, "%s")


@rule(r"  sensors: off \(--sensors off\)")
def sensors_off(r, m):
    r.same("sensors", "off", r.doc["sensors"]["status"], "%s")


@rule(r"One copy alone \(runs below\), then (\d+) at once\.")
def copies(r, m):
    r.same("copies", m[1], r.doc["copies"], "%d")


@rule(r"CPU (\d+):")
def cpu_block(r, m):
    r.cpu = int(m[1])
    r.same("CPU", m[1], one(p for p in r.doc["per_cpu"] if p["cpu"] == r.cpu)["cpu"], "%d")


@rule(r"(\w+) summary: (\d+) runs?, (\d+) pass(?:es)?, " + NUM + " CPU seconds")
def summary(r, m):
    r.benchmark = m[1].lower()
    s = r.summary(m[1])
    r.same("runs", m[2], s["runs"], "%d")
    r.same("passes", m[3], s["passes"], "%d")
    r.same("CPU seconds", m[4], s["seconds"], "%.2f")


@rule(r"  run (\d+): sustained " + NUM + " " + UNIT + r", peak (?:" + NUM +
      r"|n/a \((\d+) windows; --seconds " + NUM + r" gives 50\))"
      r", trend ([+-][0-9.]+) %, wall " + NUM + r" s, CPU share " + NUM +
      r", checked(, disturbed)?")
def checked_run(r, m):
    r.last_run = None
    run = r.run(int(m[1]))
    r.last_run = run
    r.same("status", "checked", run["status"], "%s")
    r.same("sustained", m[2], run["sustained"], "%.2f")
    r.same("unit", m[3], run["unit"], "%s")
    if m[4] is not None:
        r.same("peak", m[4], run["peak"], "%.2f")
    else:
        r.same("peak", "null", run["peak"], "%.2f")
        r.same("windows", m[5], run["windows"], "%d")
        r.same("seconds for a peak", m[6], run["peak_needs_seconds"], "%g")
    r.same("trend", m[7], (run["trend"] - 1.0) * 100.0, "%+.1f")
    r.same("wall seconds", m[8], run["wall_seconds"], "%.2f")
    r.same("CPU share", m[9], run["cpu_share"], "%.2f")
    r.flag("disturbed", m[10], run["disturbed"])
    r.flag("migrated", False, run["migrated"])
    r.same("sensors", "null", run["sensors"], "%s")


@rule(r"    over time: (\d+) bins of " + NUM + r" s, stability " + NUM +
      r" %, not below 90 % of the fastest bin at its end")
def over_time(r, m):
    run = r.last_run
    if run is None:
        raise Mismatch("no run line of a known run before it")
    r.same("full bins", m[1], full_bins(run), "%d")
    r.same("bin seconds", m[2], run["timeline"]["bin_seconds"], "%g")
    r.same("stability", m[3], run["stability_percent"], "%.1f")
    r.same("slow from", "null", run["slow_from"], "%g")


@rule(r"  (sustained|peak|aggregate) " + UNIT + r": median " + NUM + ", min " +
      NUM + ", max " + NUM + r", spread (?:" + NUM + r" %|n/a \(1 run\))")
def figure_line(r, m):
    if m[1] == "aggregate":
        f = r.copies_summary()["aggregate"]
    else:
        f = r.summary(r.benchmark)[m[1]]
    figure(r, m[1], f, m[3], m[4], m[5], m[6])


@rule(r"  (sustained|peak|aggregate) " + UNIT + r": n/a")
def no_figure(r, m):
    r.same(f"{m[1]} runs", "0", r.summary(r.benchmark)[m[1]]["runs"], "%d")


@rule(r"  warning: run (\d+)'s rate fell " + NUM + r" % from its first third "
      r"to its last; CPU share " + NUM + r"; CPU frequency not read\.")
def slowdown(r, m):
    s = r.summary(r.benchmark)
    r.flag("slowdown", True, s["slowdown"])
    r.same("fall", m[2], (1.0 - s["slowest_trend"]) * 100.0, "%.1f")
    run = one(x for x in r.block_runs()
              if x["status"] == "checked" and x["trend"] == s["slowest_trend"])
    r.same("slowest run", m[1], run["run"], "%d")
    r.same("its CPU share", m[3], run["cpu_share"], "%.2f")
    r.same("its sensors", "null", run["sensors"], "%s")


@rule(r"  warning: (\d+) runs? (?:was|were) disturbed: the slowest tenth of "
      r"(?:its|their) windows ran below 90 % of the fastest tenth\.")
def disturbed(r, m):
    r.same("disturbed runs", m[1], r.summary(r.benchmark)["disturbed_runs"], "%d")


@rule(r"(\w+), (\d+) copies at once against (.+), each copy's work over its "
      r"wall time:")
def copies_block(r, m):
    r.benchmark = m[1].lower()
    r.same("copies", m[2], r.copies_summary()["copies"], "%d")
    r.same("scaling against", m[3], r.copies_summary()["scaling_against"], "%s")


@rule(r"  round (\d+): one copy " + NUM + r", (\d+) copies (.+) = " + NUM +
      " " + UNIT + ", " + NUM + r" x one copy; together " + NUM + " of " +
      NUM + " wall seconds")
def round_line(r, m):
    rd = one(x for x in r.doc["copy_rounds"]
             if x["benchmark"] == r.benchmark and x["round"] == int(m[1]))
    r.round = rd
    r.same("one copy", m[2], rd["single"], "%.2f")
    r.same("copies", m[3], rd["copies"], "%d")
    copies = r.round_copies()
    rates = m[4].split(" + ")
    r.same("copies in the sum", str(len(rates)), len(copies), "%d")
    for rate, run in zip(rates, copies):
        # Each copy's work over its wall time: its passes, from the JSON's
        # run, over its wall seconds.
        work = run["passes"] * programs.UNIT_PER_PASS[run["benchmark"]]
        r.same(f"copy {run['copy']}", rate, work / run["wall_seconds"], "%.2f")
    r.same("aggregate", m[5], rd["aggregate"], "%.2f")
    r.same("unit", m[6], copies[0]["unit"], "%s")
    r.same("scaling", m[7], rd["scaling"], "%.2f")
    r.same("together", m[8], rd["together_seconds"], "%.2f")
    r.same("longest", m[9], rd["longest_seconds"], "%.2f")


def round_copies(r):
    return sorted((x for x in r.doc["runs"]
                   if x["benchmark"] == r.benchmark and x["run"] == r.round["round"]
                   and x["copies"] == r.round["copies"]), key=lambda x: x["copy"])


Reading.round_copies = round_copies


@rule(r"    CPU share of each copy: (.*)")
def copy_shares(r, m):
    shares = m[1].split(" ")
    copies = r.round_copies()
    r.same("copies", str(len(shares)), len(copies), "%d")
    for share, run in zip(shares, copies):
        r.same(f"copy {run['copy']}'s CPU share", share, run["cpu_share"], "%.2f")


@rule(r"    warning: (\d+) copies shared (\d+) CPUs?; each gave its work over "
      r"wall time, so together they give what (?:that CPU gives|those CPUs give)\.")
def shared_cpus(r, m):
    r.same("copies", m[1], r.round["copies"], "%d")
    r.same("their CPUs", m[2], r.round["cpus"], "%d")
    r.flag("more copies than CPUs", True, r.round["copies"] > r.round["cpus"])


@rule(r"  scaling over one copy: median " + NUM + ", min " + NUM + ", max " + NUM)
def scaling(r, m):
    f = r.copies_summary()["scaling"]
    r.same("scaling median", m[1], f["median"], "%.2f")
    r.same("scaling min", m[2], f["min"], "%.2f")
    r.same("scaling max", m[3], f["max"], "%.2f")


@rule(r"Clusters, by (cpufreq policy|maximum frequency):")
def clusters(r, m):
    r.cpu = None
    by_policy = bool(r.doc["clusters"]) and r.doc["clusters"][0]["policy"] is not None
    r.flag("by policy", m[1] == "cpufreq policy", by_policy)


@rule(r"  not known: /sys/devices/system/cpu/cpuN/cpufreq/cpuinfo_max_freq "
      r"cannot be read here, so CPUs are not grouped\.")
def no_clusters(r, m):
    r.same("clusters", "null", r.doc["clusters"], "%s")


@rule(r"  (policy\d+), " + NUM + r" GHz, CPUs? ([0-9,-]+):(.*)")
def cluster(r, m):
    c = one(c for c in r.doc["clusters"] if c["policy"] == m[1])
    r.same("maximum", m[2], c["max_khz"] / 1e6, "%.2f")
    r.same("CPUs", m[3], ",".join(str(x) for x in c["cpus"]), "%s")
    parts = m[4].split(";")
    r.same("benchmarks", str(len(parts)), len(c["summary"]), "%d")
    for part, s in zip(parts, c["summary"]):
        got = re.fullmatch(r" (\w+) median sustained " + NUM + " peak " + NUM +
                           " " + UNIT, part)
        if not got:
            raise Mismatch(f"a cluster's medians: {part!r}")
        r.same("benchmark", got[1].lower(), s["benchmark"], "%s")
        r.same("sustained median", got[2], s["sustained"]["median"], "%.2f")
        r.same("peak median", got[3], s["peak"]["median"], "%.2f")
        r.same("unit", got[4], s["unit"], "%s")


@rule(r"(\w+) +(?:CPU (\d+)  )?" + NUM + " " + UNIT +
      r" (sustained|aggregate)(?: of (\d+) copies)?, median of (\d+) "
      r"(?:runs?|rounds?) in (\d+) process(?:es)?, spread (?:" + NUM + r" %|n/a)")
def headline(r, m):
    h = one(h for h in r.doc["headline"] if h["benchmark"] == m[1].lower()
            and h["cpu"] == (None if m[2] is None else int(m[2])))
    r.same("value", m[3], h["value"], "%.2f")
    r.same("unit", m[4], h["unit"], "%s")
    r.same("figure", m[5], h["figure"], "%s")
    if m[6] is not None:
        r.same("copies", m[6], r.doc["copies"], "%d")
    r.same("runs", m[7], h["runs"], "%d")
    r.same("processes", m[8], h["processes"], "%d")
    r.same("spread", m[9] or "null", h["spread_percent"], "%.2f")


@rule(r"Sustained: a whole run's rate in CPU time; peak: its fastest tenth of "
      r"10 ms windows; trend: its last third over its first; aggregate: the "
      r"copies' work over wall time\.")
def legend(r, m):
    pass


@rule(r"Built with (.*), flags (.*?)(?:, layout seed (\d+))?, for (.*?)"
      r"(, statically linked)?")
def build(r, m):
    r.same("compiler", m[1], r.doc["compiler"], "%s")
    r.same("flags", m[2], r.doc["flags"], "%s")
    r.same("layout seed", m[3] or "null", r.doc["layout_seed"], "%d")
    r.same("architecture", m[4], r.doc["arch"], "%s")
    r.same("linking", "static" if m[5] else "dynamic", r.doc["linking"], "%s")


@rule(r"Figures: (.*)")
def reportable(r, m):
    r.same("reportable", m[1], r.doc["reportable"], "%s")


@rule(r"Binary SHA-256: (.*)")
def binary(r, m):
    r.same("binary SHA-256", m[1], shown(r.doc["binary_sha256"]), "%s")


@rule(r"Label: (.*)")
def label(r, m):
    r.same("label", m[1], r.doc["label"], "%s")


def compare(text, doc):
    """Every line of the text from its environment block on, against the
    document; the problems found."""
    problems = []
    reading = Reading(doc)
    lines = text.splitlines()
    lines = lines[lines.index("Environment:"):]
    for line in lines:
        matched = [(p, check) for p, check in RULES if p.fullmatch(line)]
        if not matched:
            problems.append(f"no rule for the line {line!r}")
            continue
        pattern, check = matched[0]
        reading.rules.add(check.__name__)
        try:
            check(reading, pattern.fullmatch(line))
        except Mismatch as e:
            problems.append(f"{line!r}: {e}")
    return problems, reading


def main():
    problems, used, checked = [], set(), 0
    with tempfile.TemporaryDirectory() as tmp:
        policy_tree(os.path.join(tmp, "policy"))
        roots = {"scripted": SCRIPTED_ROOT, "policy": os.path.join(tmp, "policy")}
        for args, tree in SETS:
            env = dict(os.environ, CPUBENCH_SYSFS_ROOT=roots[tree])
            args = args + ["--sensors", "off"]
            text = programs.run(EMULATOR, TIMED, *args, env=env)
            doc = programs.run(EMULATOR, TIMED, *args, "--format", "json", env=env)
            assert text.returncode == doc.returncode == 0, (args, text.stderr, doc.stderr)
            found, reading = compare(text.stdout, programs.parse_json(doc.stdout))
            problems += [f"{' '.join(args)}: {p}" for p in found]
            used |= reading.rules
            checked += reading.checked
    unused = sorted(check.__name__ for _, check in RULES if check.__name__ not in used)
    assert not problems, "\n".join(problems)
    assert not unused, f"rules that no set of runs reached: {unused}"
    print(f"ok: {checked} figures of the text as the JSON gives them, in "
          f"{len(SETS)} sets of runs")


main()
