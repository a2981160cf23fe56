"""cpubench-timed --energy against a fake phone whose gauge and power rails
draw from what the program does (tests/lib/fake_phone.py's Gauge): 4.0 V,
100 mA while the program sleeps through its idle baseline, 500 mA from its
first run on; VDD_CPU 0.2 W idle and 1.2 W in the runs, VDD_MEM 0.05 W.
- signs: the net energy of every run wholly at the run current is within
  1 % of 1.6 W over its time, with the current negative while discharging,
  positive, or always positive; the rails give theirs (VDD_MEM, the same
  idle and busy, 0 J a pass); every value was written before its sample's
  time.
- counter: the same by energy_now, where the gauge has it, on one CPU:
  the cluster's medians.
- units: a gauge in mA read with --current-unit mA, or in nA with nA, gives
  the same; a gauge in mA read as µA is implausible and names mA.
- charger: a charger plugged in mid-run makes the runs after it `not
  measured: on a charger`, while the rails still count.
- unplugged: a phone started on a charger that goes 0.5 s into the idle
  (fake_phone.Gauge's unplug): the baseline is the idle's rest, which its
  line says, every run has its net figures, the result says `on a
  charger` at the start and `not on a charger` during the runs, and
  --reportable does not miss the charger's rule.
- replugged: the same, and the charger back 2 s into the runs: the runs
  after it are `not measured: on a charger`, the runs were on a charger,
  and --reportable misses the rule.
- slow: a gauge that updates every 2 s gives a 5 s run `not measured: N
  gauge updates`, N the updates that fell in it, and its interval.
- rail: a meter that refreshes once a second (1.2 W x 1 s a refresh, its
  T= the refresh's time), read every 0.25 s: a run of 10 s gives 1.2 W
  within 2 %, by the meter's own times; a run of 3 s and an idle baseline
  of 2 s say `not measured: N meter updates`, N the updates their samples
  saw.
Usage: energy_test.py --emulator=COMMAND <cpubench-timed> <part>"""
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_phone
import programs
from fake_phone import BATTERY, METER

EMULATOR, TIMED, PART = programs.arguments(
    ["cpubench-timed", "part: signs, counter, units, charger, unplugged, replugged, slow or rail"])
ALLOWED = sorted(os.sched_getaffinity(0))
PIN = max([c for c in ALLOWED if c <= 7], default=ALLOWED[0])
NET_WATTS = (fake_phone.Gauge.RUN_AMPS - fake_phone.Gauge.IDLE_AMPS) * fake_phone.Gauge.VOLTS
IDLE_WATTS = fake_phone.Gauge.IDLE_AMPS * fake_phone.Gauge.VOLTS


def measure(*args, counter=False, **gauge):
    """The JSON and the text of one set of runs against a fresh phone (run
    twice, once for each format), with the gauge of each."""
    results = []
    for fmt in ("json", "text"):
        with fake_phone.folder() as root:
            fake_phone.build(root, energy=True)
            if counter:
                fake_phone.put(root, BATTERY + "energy_now", "4000000\n")
            g = fake_phone.Gauge(root, counter=counter, **gauge)
            g.start()
            proc = programs.start(
                EMULATOR, os.path.abspath(TIMED), "--energy", "--only", "dhrystone",
                "--sensors", "0.1", "--format", fmt, *args, cwd="/", text=True,
                env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            g.follow(proc.pid)
            out, err = proc.communicate(timeout=600)
            g.stop()
            assert proc.returncode == 0, (proc.returncode, err)
            results.append((programs.parse_json(out) if fmt == "json" else out, g))
    return results


def column(doc, kind, name=None):
    s = doc["sensors"]
    src = next(x for x in s["sources"] if x["kind"] == kind and (name is None or x["type"] == name))
    return [s["monotonic_origin"] + t for t in s["t"]], src["values"], src["path"]


def span(doc, run):
    """A run's span on the monotonic clock."""
    origin = doc["sensors"]["monotonic_origin"]
    return origin + run["timeline"]["start"], origin + run["timeline"]["end"]


def at_run_current(doc, gauge):
    """The runs wholly at the run current: begun a few samples after the
    gauge switched to it (whose first samples smear the switch)."""
    runs = [r for r in doc["runs"] if span(doc, r)[0] > gauge.switched + 0.3]
    assert gauge.switched is not None and runs, (gauge.switched, doc["runs"])
    return runs


def written_before_samples(doc, gauge):
    """Every value of the gauge and the meter was written before the time of
    its sample."""
    times, values, path = column(doc, "battery current")
    for t, v in zip(times, values):
        assert v is not None and f"{v}\n" in gauge.written(path, t), (v, t)
    for rail in fake_phone.RAILS:
        times, values, path = column(doc, "rail energy", rail)
        for t, v in zip(times, values):
            assert any(f"[{rail}], {v}\n" in text for text in gauge.written(path, t)), (rail, v, t)


def check_net(doc, gauge, method, tolerance):
    e = doc["energy"]
    assert e["baseline"]["status"] == "ok", e["baseline"]
    assert abs(e["baseline"]["watts"] - IDLE_WATTS) <= tolerance * IDLE_WATTS, e["baseline"]
    for run in at_run_current(doc, gauge):
        b = run["energy"]["battery"]
        assert b["status"] == "ok" and b["method"] == method, b
        exact = NET_WATTS * b["seconds"]
        assert abs(b["net_joules"] - exact) <= tolerance * exact, (b, exact)
        assert abs(b["joules_per_pass"] * run["passes"] - b["net_joules"]) < 1e-9 * exact, b
        assert abs(b["score_per_watt"] * b["net_watts"] - run["sustained"]) < 1e-6 * run["sustained"]
        # The rails, which count every 20 ms: within a few of those at
        # either end of a run.
        cpu, mem = run["energy"]["rails"]
        assert (cpu["rail"], mem["rail"]) == tuple(fake_phone.RAILS), run["energy"]["rails"]
        assert cpu["energy"]["status"] == "ok", cpu
        assert abs(cpu["energy"]["net_watts"] - 1.0) <= 0.05, cpu


def text_line(text, start):
    return [ln for ln in text.splitlines() if ln.startswith(start)]


# The three conventions of the sign, and the counter.
def signs():
    # An idle of 2.5 s: some 25 samples, 0.1 s apart, of which the
    # baseline needs 10 to read gauge updates, with room for a sampler and
    # a gauge woken late on a loaded machine.
    for sign in ("negative", "positive", "absolute"):
        (doc, gauge), (text, text_gauge) = measure(
            "--idle", "2.5", "--seconds", "1.5", "--repeat", "2", sign=sign)
        check_net(doc, gauge, "voltage x current", 0.01)
        written_before_samples(doc, gauge)
        assert doc["energy"]["current_unit"] == "uA", doc["energy"]
        lines = text_line(text, "    energy: battery ")
        assert len(lines) == 2, text
        assert re.search(r"[0-9.]+ W net \([0-9.]+ W gross\), [0-9.]+ J net, .* VAX MIPS per W "
                         r"\(voltage x current, [0-9]+ gauge updates\); rail VDD_CPU ", lines[-1]), lines
        # VDD_MEM draws the same through the idle and the runs: a net power
        # within rounding of nothing, and so its energy of a pass.
        assert re.search(r"; rail VDD_MEM 0\.000 W net \(0\.050 W gross\), 0\.00 J net, "
                         r"0 J a pass \(energy_value, \d+ meter updates\)$", lines[-1]), lines
        (start,) = text_line(text, "  energy: baseline ")
        # The idle of 2.5 s, or more where a loaded machine woke it late.
        over = re.search(r", over ([0-9.]+) s ", start)
        assert over and 2.5 <= float(over[1]) < 60, start
        assert re.search(r"^  energy: baseline 0\.(39|40)\d W, spread 0\.0\d\d W, over [0-9.]+ s "
                         r"\(voltage x current, \d+ gauge updates\); the gauge updates every "
                         r"[0-9.]+ s; current_now in \u00b5A; rail VDD_CPU 0\.(19|20)\d W; "
                         r"rail VDD_MEM 0\.0[45]\d W$", start), start
        print(f"ok   net energy within 1 %, the current {sign} while discharging")


def counter():
    # The counter; energy_now is in whole µWh, written every 50 ms: within
    # a few of those at either end.
    # On one CPU, for the cluster's line.
    (doc, gauge), (text, _) = measure("--idle", "2.5", "--seconds", "1.5", "--repeat", "2",
                                      "--cpu", str(PIN), counter=True, period=0.05)
    check_net(doc, gauge, "energy_now", 0.04)
    (cluster,) = doc["clusters"]
    (energy,) = cluster["energy"]
    measured = [r for r in doc["runs"] if r["energy"]["battery"]["status"] == "ok"]
    assert energy["runs"] == 2 and energy["measured"] == len(measured), energy
    median = sorted(r["energy"]["battery"]["net_watts"] for r in measured)
    assert abs(energy["net_watts"] - (median[0] + median[-1]) / 2) < 1e-9, (energy, median)
    (line,) = text_line(text, "    energy, Dhrystone: ")
    assert re.fullmatch(r"    energy, Dhrystone: median [0-9.]+ W net, [0-9.e-]+ J a pass, "
                        r"[0-9.]+ VAX MIPS per W, [12] of 2 runs measured", line), line
    print("ok   by energy_now, where the gauge has it; the cluster's medians")


# The units: with --current-unit, the same figure; without it, implausible.
# A baseline of 2.5 s, as signs() has it.
def units():
    for unit in ("mA", "nA"):
        (doc, gauge), _ = measure("--idle", "2.5", "--seconds", "1.5", "--repeat", "2",
                                  "--current-unit", unit, unit=unit)
        check_net(doc, gauge, "voltage x current", 0.01)
        assert doc["energy"]["current_unit"] == unit, doc["energy"]
        print(f"ok   a gauge in {unit} with --current-unit {unit}")
    (doc, gauge), (text, _) = measure("--idle", "1", "--seconds", "1", "--repeat", "2",
                                      unit="mA")
    b = at_run_current(doc, gauge)[-1]["energy"]["battery"]
    assert b["status"] == "implausible" and b["detail"].startswith("0.00") \
        and "in mA it would be 2 W" in b["detail"], b
    assert b["joules"] is None and b["net_joules"] is None, b
    line = text_line(text, "    energy: battery ")[-1]
    assert re.match(r"    energy: battery implausible: 0\.00[0-9]+ W in \u00b5A; in mA it would be "
                    r"(2|0\.4) W; rail VDD_CPU ", line), line
    print("ok   a gauge in mA read as µA: implausible, naming mA")


# A charger plugged in during the second of three runs, 2 s after the
# first began.
def charger():
    (doc, gauge), (text, _) = measure("--idle", "1.5", "--seconds", "1.5", "--repeat", "3",
                                      plug=2.0)
    plugged = next(t for t, p, text in gauge.log if p.endswith("usb/online") and text == "1\n")
    after = [r for r in doc["runs"] if span(doc, r)[0] > plugged]
    # A run's figure is drawn from the sample after its end too, between
    # which and the one before the end is interpolated.
    times = [doc["sensors"]["monotonic_origin"] + t for t in doc["sensors"]["t"]]
    before = [r for r in doc["runs"]
              if next((t for t in times if t > span(doc, r)[1]), float("inf")) < plugged]
    assert after, (plugged, [span(doc, r) for r in doc["runs"]])
    for r in after:
        assert said(r["energy"]["battery"]) == "not measured: on a charger", r["energy"]
    for r in before:
        assert r["energy"]["battery"]["status"] == "ok", r["energy"]
    for r in doc["runs"]:
        for rail in r["energy"]["rails"]:
            assert rail["energy"]["status"] == "ok" and rail["energy"]["joules"] > 0, rail
    lines = text_line(text, "    energy: battery not measured: on a charger; rail VDD_CPU ")
    assert lines and " W net (" in lines[-1], text
    print("ok   on a charger after it was plugged in, and the rails still count")


# Started on a charger, which goes 0.5 s into an idle of 4 s: some 35
# samples after it, of which the baseline needs 10, with room for a gauge
# thread that notices the idle late on a loaded machine.
def unplugged_runs(plug=None):
    (doc, gauge), (text, _) = measure("--idle", "4", "--seconds", "1", "--repeat", "3",
                                      "--reportable", unplug=0.2, plug=plug)
    e = doc["energy"]
    gone = next(t for t, p, text in gauge.log if p.endswith("usb/online") and text == "0\n")
    origin = doc["sensors"]["monotonic_origin"]
    assert origin + e["idle_start"] < gone < origin + e["idle_end"], (gone, e)
    # From the first sample off the charger on.
    times = [origin + t for t in doc["sensors"]["t"]]
    first_off = next(t for t in times if t > gone)
    assert e["baseline_start"] is not None and \
        abs(origin + e["baseline_start"] - first_off) < 1e-6, (e["baseline_start"], first_off)
    assert e["baseline"]["status"] == "ok", e["baseline"]
    assert abs(e["baseline"]["watts"] - IDLE_WATTS) <= 0.01 * IDLE_WATTS, e["baseline"]
    assert abs(e["baseline"]["seconds"] - (e["idle_end"] - e["baseline_start"])) < 1e-9, e
    env = doc["environment"]
    assert env["charger"] == "on a charger", env["charger"]
    (start,) = text_line(text, "  energy: baseline ")
    assert re.search(r" gauge updates\), \d\.\d to \d\.\d s into the idle, after the charger; ",
                     start), start
    (supplies,) = text_line(text, "  power supplies: ")
    return doc, gauge, text, supplies


def unplugged():
    doc, gauge, text, supplies = unplugged_runs()
    for run in at_run_current(doc, gauge):
        b = run["energy"]["battery"]
        assert b["status"] == "ok" and b["net_watts"] is not None, b
        assert abs(b["net_watts"] - NET_WATTS) <= 0.01 * NET_WATTS, b
    assert doc["environment"]["charger_during_runs"] == "not on a charger", doc["environment"]
    assert supplies == "  power supplies: usb online 1; on a charger at the start, " \
        "not on a charger during the runs", supplies
    assert doc["reportable"].startswith("estimate: ") and "charger" not in doc["reportable"], \
        doc["reportable"]
    (verdict,) = [ln for ln in text.splitlines() if "estimate: " in ln]
    assert "charger" not in verdict, verdict
    print("ok   unplugged in the idle: the baseline over its rest, the runs net, "
          "no charger rule missed")


def replugged():
    doc, gauge, text, supplies = unplugged_runs(plug=2.0)
    plugged = next(t for t, p, text in gauge.log if p.endswith("usb/online") and text == "1\n"
                   and t > float("-inf"))
    after = [r for r in doc["runs"] if span(doc, r)[0] > plugged]
    assert after, (plugged, [span(doc, r) for r in doc["runs"]])
    for r in after:
        assert said(r["energy"]["battery"]) == "not measured: on a charger", r["energy"]
    assert doc["environment"]["charger_during_runs"] == "on a charger", doc["environment"]
    assert supplies == "  power supplies: usb online 1; on a charger", supplies
    assert "; on a charger" in doc["reportable"], doc["reportable"]
    (verdict,) = [ln for ln in text.splitlines() if "estimate: " in ln]
    assert "; on a charger" in verdict, verdict
    print("ok   the charger back in the runs: those after it not measured, the rule missed")


# A gauge that updates every 2 s, and a run of 5 CPU seconds: 5 s on an
# idle machine, longer on a loaded one, so that its updates are counted
# from what the samples read, and from the gauge's writes in the run.
def slow():
    (doc, gauge), (text, _) = measure("--idle", "1", "--seconds", "5", "--repeat", "1",
                                      period=2.0)
    (run,) = doc["runs"]
    status = said(run["energy"]["battery"])
    start, end = span(doc, run)
    times, values, path = column(doc, "battery current")
    inside = [i for i, t in enumerate(times) if start <= t <= end]
    seen = sum(1 for i in inside if i > 0 and values[i] != values[i - 1])
    writes = [t for t, p, _ in gauge.log if p == path and start < t <= end]
    # A write just before the run's start is seen by its first sample; one
    # just before its end, by none of its samples.
    assert abs(seen - len(writes)) <= 1, (seen, writes)
    if seen < 10:
        assert status == f"not measured: {seen} gauge updates", (status, seen)
    else:  # a loaded machine stretched the run past 20 s
        assert status == "ok", (status, seen)
    interval = doc["energy"]["gauge_update_seconds"]
    assert 1.5 < interval < 2.5, interval
    (start_line,) = text_line(text, "  energy: baseline ")
    assert re.search(r"; the gauge updates every (1\.[5-9]|2(\.[0-4])?) s;", start_line), start_line
    print(f"ok   a gauge every 2 s: {status}, its interval {interval:.2f} s")


def meter_once_a_second(root, done):
    """Refreshes the meter at each whole second from now until `done`:
    VDD_CPU 1.2 W x 1 s more, VDD_MEM 0.05 W x 1 s, both stamped with the
    refresh's time (ms on the monotonic clock), however late it is written."""
    writer = fake_phone.Player(root, [])
    start = time.monotonic()
    k = 0
    while not done.is_set():
        k += 1
        at = start + k
        while time.monotonic() < at and not done.is_set():
            time.sleep(min(0.05, max(0.0, at - time.monotonic())))
        writer.write(METER + "energy_value",
                     fake_phone.meter_text(int(at * 1000), [1.2e6 * k, 0.05e6 * k]))


def seen_updates(doc, rail, lo, hi):
    """The meter updates that the samples lo+1 ... hi saw."""
    src = next(x for x in doc["sensors"]["sources"] if x.get("type") == rail)
    ms = src["meter_ms"]
    return sum(1 for i in range(lo + 1, hi + 1) if ms[i] != ms[i - 1])


def said(figure):
    """A figure's status code with its detail, as the text report words it."""
    if figure["detail"] is None:
        return figure["status"]
    return f"{figure['status']}: {figure['detail']}"


def meter_updates(n):
    return f"not measured: {n} meter update" + ("" if n == 1 else "s")


def rail():
    with fake_phone.folder() as root:
        fake_phone.build(root, energy=True)
        done = threading.Event()
        meter = threading.Thread(target=meter_once_a_second, args=(root, done), daemon=True)
        meter.start()
        # The two side by side, on one meter.
        procs = [programs.start(
            EMULATOR, os.path.abspath(TIMED), "--energy", "--only", "dhrystone",
            "--sensors", "0.25", "--repeat", "1", "--format", "json", *args, cwd="/",
            text=True, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            for args in (("--idle", "0", "--seconds", "10"), ("--idle", "2", "--seconds", "3"))]
        outs = [p.communicate(timeout=600) for p in procs]
        done.set()
        meter.join()
    for p, (out, err) in zip(procs, outs):
        assert p.returncode == 0, (p.returncode, err)
    long, short = (programs.parse_json(out) for out, _ in outs)
    (run,) = long["runs"]
    assert run["timeline"]["end"] - run["timeline"]["start"] >= 10, run["timeline"]
    cpu, mem = run["energy"]["rails"]
    for figure, watts in ((cpu["energy"], 1.2), (mem["energy"], 0.05)):
        assert figure["status"] == "ok" and figure["updates"] >= 10, figure
        assert abs(figure["watts"] - watts) <= 0.02 * watts, figure
        assert abs(figure["joules"] - figure["watts"] * figure["seconds"]) < 1e-9, figure
    print(f"ok   a run of 10 s: VDD_CPU {cpu['energy']['watts']:.4f} W over "
          f"{cpu['energy']['updates']} meter updates")
    t = short["sensors"]["t"]
    (run,) = short["runs"]
    start, end = run["timeline"]["start"], run["timeline"]["end"]
    # A run's edges fall between samples: the one on each side counts too.
    lo = max([i for i, x in enumerate(t) if x < start], default=0)
    hi = min([i for i, x in enumerate(t) if x > end], default=len(t) - 1)
    n = seen_updates(short, "VDD_CPU", lo, hi)
    figure = run["energy"]["rails"][0]["energy"]
    if n < 10:
        assert said(figure) == meter_updates(n), (n, figure)
        assert figure["watts"] is None and figure["joules"] is None, figure
    else:  # a loaded machine stretched the run past 10 s
        assert figure["status"] == "ok" and figure["updates"] == n, (n, figure)
    # The baseline over its own samples only.
    e = short["energy"]
    inside = [i for i, x in enumerate(t) if e["idle_start"] <= x <= e["idle_end"]]
    n = seen_updates(short, "VDD_CPU", inside[0], inside[-1])
    base = e["rail_baselines"][0]["energy"]
    assert said(base) == meter_updates(n), (n, base)
    print(f"ok   a run of 3 s and a baseline of 2 s: {said(figure)}, {said(base)}")


{"signs": signs, "counter": counter, "units": units, "charger": charger,
 "unplugged": unplugged, "replugged": replugged, "slow": slow, "rail": rail}[PART]()
