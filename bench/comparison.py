"""A table of any number of cpubench-timed result files, one column a
file, for bench/compare (which prints it) and bench/plot (which draws it).

Rows compare like with like: one benchmark, one kind of run (single runs,
one copy alone, or copies of a round of one size), one place (a CPU, or
a cluster with --by cluster, or every CPU together only when asked with
--by all), one figure (sustained, peak, or a round's aggregate).  A cell
is the median of the runs that count, their spread (coefficient of
variation) and count; a column after the base also has its ratio to the
base, the two-sided p of a Mann-Whitney U test over the runs and the
verdict.  A geometric mean of the ratios is taken for each figure over
the rows that every column has, and the rows left out are named.
Footnotes say where the columns differ in what a comparison rests on.
With --by all, a column whose row pooled other CPUs than the base's (CPUs
0 and 7 against CPU 7 alone) gets no ratio and no verdict in that row, for
its difference would be the CPUs', and a footnote names each column's
CPUs.
"""
import json
import math
import os
import statistics
from typing import Callable, Collection, Iterable, TypeAlias

import results
from results import FIGURES, Json, JsonObject, number, refuse, shown, whole

AGGREGATE = "aggregate"
BY = ("cpu", "cluster", "all")
ABSENT = "not in the file"
OTHER_CPUS = "other CPUs"
POOLED = "CPUs pooled (--by all)"

# What a row compares: (benchmark, copies, place, figure), the place None
# for runs that were not pinned or were pooled; and the CPUs of its runs.
RowKey: TypeAlias = tuple[str, int, str | None, str]
Cpus: TypeAlias = set[int | None]


def split_argument(text: str) -> tuple[str | None, str]:
    """`label=FILE` or `FILE`: a label is what stands before the first '='
    when it holds no '/' and the whole is not a file's name."""
    head, sep, tail = text.partition("=")
    if sep and head and "/" not in head and tail and not os.path.exists(text):
        return head, tail
    return None, text


def found(doc: JsonObject, key: str) -> Json:
    """A field at the top, in the environment or in the build block, its
    {status, value} unwrapped; ABSENT where the file does not have it."""
    for holder in (doc, doc.get("environment"), doc.get("build")):
        if isinstance(holder, dict) and key in holder:
            v = holder[key]
            if isinstance(v, dict) and "value" in v and "status" in v:
                return v["value"] if v["status"] == "ok" else f"({results.status_text(v)})"
            return v
    return ABSENT


def check_rounds(path: str, doc: JsonObject) -> list[JsonObject]:
    rounds = doc.get("copy_rounds") or []
    if not isinstance(rounds, list):
        refuse(f"{path}: its copy_rounds are not a list but {shown(rounds)}")
    for i, rnd in enumerate(rounds):
        where = f"{path}: copy round {i + 1}"
        if not isinstance(rnd, dict) or not isinstance(rnd.get("benchmark"), str):
            refuse(f"{where} is not an object with a benchmark: {shown(rnd)}")
        if not whole(rnd.get("copies")) or rnd["copies"] < 1:
            refuse(f"{where}: copies is not a whole number: {shown(rnd.get('copies'))}")
        v = rnd.get(AGGREGATE)
        if v is not None and (not number(v) or v <= 0):
            refuse(f"{where}: aggregate is not a positive number: {shown(v)}")
    return rounds


def clusters_of(path: str, doc: JsonObject) -> dict[int, str]:
    """CPU number -> the name of its cluster, from the file's clusters."""
    out = {}
    clusters = doc.get("clusters") or []
    if not isinstance(clusters, list):
        refuse(f"{path}: its clusters are not a list but {shown(clusters)}")
    for c in clusters:
        if not isinstance(c, dict) or not isinstance(c.get("cpus"), list):
            refuse(f"{path}: a cluster is not an object with cpus: {shown(c)}")
        name = c.get("policy") if isinstance(c.get("policy"), str) else (
            f"{c['max_khz'] / 1000:.0f} MHz" if number(c.get("max_khz")) else "a cluster")
        for cpu in c["cpus"]:
            out[cpu] = name
    return out


def place(run: JsonObject, by: str, clusters: dict[int, str]) -> str | None:
    cpu = run.get("cpu")
    if cpu is None or by == "all":
        return None
    if by == "cluster":
        return f"cluster {clusters[cpu]}" if cpu in clusters else f"CPU {cpu} (no cluster)"
    return f"CPU {cpu}"


def samples(path: str, doc: JsonObject, by: str) -> tuple[
        dict[RowKey, list[float]], dict[RowKey, Cpus], dict[str, str]]:
    """(benchmark, copies, place, figure) -> the scores of the runs that
    count; the same key -> the CPUs of those runs (None: unpinned), those
    of a round's copies for its aggregate; and benchmark -> unit."""
    clusters = clusters_of(path, doc)
    out, units, cpus = {}, {}, {}
    for r in doc["runs"]:
        if r["status"] != "checked":
            continue
        units.setdefault(r["benchmark"], r["unit"])
        if units[r["benchmark"]] != r["unit"]:
            refuse(f"{path}: {r['benchmark']} runs in two units, "
                   f"{units[r['benchmark']]} and {r['unit']}")
        for figure in FIGURES:
            if number(r.get(figure)):
                key = (r["benchmark"], r.get("copies", 0), place(r, by, clusters), figure)
                out.setdefault(key, []).append(r[figure])
                cpus.setdefault(key, set()).add(r.get("cpu"))
    for rnd in check_rounds(path, doc):
        if rnd.get(AGGREGATE) is not None:
            key = (rnd["benchmark"], rnd["copies"], None, AGGREGATE)
            out.setdefault(key, []).append(rnd[AGGREGATE])
            cpus[key] = {r.get("cpu") for r in doc["runs"] if r["benchmark"] == key[0]
                         and r.get("copies", 0) == key[1] and r["status"] == "checked"}
    if not out:
        refuse(f"{path}: no run that counts (none of its {len(doc['runs'])} runs is "
               "checked)")
    return out, cpus, units


def cpus_text(cpus: Collection[int | None]) -> str:
    pinned = sorted(c for c in cpus if c is not None)
    said = (["CPU " + ", ".join(map(str, pinned))] if pinned else []) + \
        (["unpinned"] if None in cpus else [])
    return " and ".join(said) or "none"


def pooled_note(keys: list[RowKey], labels: list[str],
                pooled: list[dict[RowKey, Cpus]]) -> JsonObject | None:
    """With --by all, where a row's columns pooled other CPUs than the
    base's: each column's CPUs in those rows, and the columns that differ;
    None where every column pooled the base's CPUs."""
    differ = [k for k in keys if k in pooled[0] and any(
        k in p and p[k] != pooled[0][k] for p in pooled[1:])]
    if not differ:
        return None
    values = {}
    for label, p in zip(labels, pooled):
        said = {row_name(k): cpus_text(p[k]) for k in differ if k in p}
        values[label] = "none of these rows" if not said else \
            next(iter(said.values())) if len(set(said.values())) == 1 else \
            "; ".join(f"{name}: {cpus}" for name, cpus in said.items())
    return {"about": POOLED, "values": values,
            "columns": [label for label, p in zip(labels[1:], pooled[1:])
                        if any(k in p and p[k] != pooled[0][k] for k in differ)]}


def row_name(key: RowKey) -> str:
    benchmark, copies, where, figure = key
    kind = {0: "", 1: ", one copy alone"}.get(copies, f", copies of {copies}")
    if figure == AGGREGATE:
        kind = f", rounds of {copies}"
    return benchmark + kind + (f", {where}" if where else "")


def cell(values: list[float]) -> JsonObject:
    return {"median": statistics.median(values), "spread_percent": results.cv_percent(values),
            "runs": len(values), "min": min(values), "max": max(values)}


def ratio_to(base_values: list[float], values: list[float], alpha: float) -> JsonObject:
    """The ratio of the medians, p and verdict of a column against the base."""
    ratio = statistics.median(values) / statistics.median(base_values)
    if min(len(values), len(base_values)) < results.MIN_RUNS:
        return {"ratio": ratio, "p": None, "verdict": "too few runs"}
    _, _, _, p, word = results.verdict(base_values, values, alpha)
    return {"ratio": ratio, "p": p, "verdict": "~" if word.startswith("~") else word}


def columns(arguments: Iterable[str], distinct: bool = True) -> list[JsonObject]:
    """Each argument loaded: its label (given, the file's own, or its
    name), path and document; with `distinct`, no two of one label."""
    out = []
    for text in arguments:
        given, path = split_argument(text)
        doc = results.load(path)
        own = doc.get("label") if isinstance(doc.get("label"), str) and doc["label"] else None
        name = os.path.basename(path)
        label = given or own or (name[:-5] if name.endswith(".json") else name)
        out.append({"label": label, "path": path, "doc": doc})
    labels = [c["label"] for c in out]
    for c in out:
        if distinct and labels.count(c["label"]) > 1:
            same = [o["path"] for o in out if o["label"] == c["label"]]
            refuse(f"{same[1]}: its label {c['label']!r} is also {same[0]}'s; "
                   "give each file a label of its own (label=FILE)")
    return out


def base_index(cols: list[JsonObject], base: str | None) -> int:
    if base is None:
        return 0
    for i, c in enumerate(cols):
        if c["label"] == base:
            return i
    refuse(f"--base {base}: no column has that label (the labels: "
           + ", ".join(c["label"] for c in cols) + ")")


def places_of(keys: Iterable[RowKey]) -> str:
    where = sorted({k[2] or "unpinned" for k in keys})
    return ", ".join(where)


def build(cols: list[JsonObject], base: str | None, alpha: float = 0.05,
          by: str = "cpu") -> JsonObject:
    """The table: columns (base first), rows, geometric means, footnotes."""
    b = base_index(cols, base)
    cols = [cols[b]] + cols[:b] + cols[b + 1:]
    per, pooled = [], []
    units = {}
    for c in cols:
        s, p, u = samples(c["path"], c["doc"], by)
        pooled.append(p)
        for benchmark, unit in u.items():
            units.setdefault(benchmark, (unit, c["path"]))
            if units[benchmark][0] != unit:
                refuse(f"{c['path']}: its {benchmark} scores are in {unit}, those of "
                       f"{units[benchmark][1]} in {units[benchmark][0]}")
        per.append(s)
    for c, s in zip(cols[1:], per[1:]):
        if not set(s) & set(per[0]):
            refuse(f"{c['path']}: shares no benchmark, kind of run and place with the "
                   f"base {cols[0]['path']} (it measured {places_of(s)}, the base "
                   f"{places_of(per[0])}); like is compared with like")
    keys = list(dict.fromkeys(k for s in per for k in s))
    rows = []
    for key in keys:
        cells = []
        for i, s in enumerate(per):
            if key not in s:
                cells.append(None)
                continue
            c = cell(s[key])
            if i and key in per[0] and by == "all" and pooled[i][key] != pooled[0][key]:
                c.update({"ratio": None, "p": None, "verdict": OTHER_CPUS})
            elif i and key in per[0]:
                c.update(ratio_to(per[0][key], s[key], alpha))
            cells.append(c)
        rows.append({"name": row_name(key), "benchmark": key[0], "copies": key[1],
                     "place": key[2], "figure": key[3],
                     "unit": units[key[0]][0], "cells": cells})
    labels = [c["label"] for c in cols]
    notes = footnotes(cols)
    if by == "all":
        note = pooled_note(keys, labels, pooled)
        notes += [note] if note else []
    return {"columns": [{"label": c["label"], "path": c["path"]} for c in cols],
            "base": cols[0]["label"], "alpha": alpha, "by": by, "rows": rows,
            "geometric_mean": geometric_means(rows, labels),
            "footnotes": notes}


def geometric_means(rows: list[JsonObject], labels: list[str]) -> list[JsonObject]:
    """For each figure, the geometric mean of each column's ratios to the
    base over the rows that every column has; the others are named."""
    out = []
    for figure in FIGURES + (AGGREGATE,):
        of = [r for r in rows if r["figure"] == figure]
        used = [r for r in of if all(c is not None and c.get("verdict") != OTHER_CPUS
                                     for c in r["cells"])]
        left = [left_out(r, labels) for r in of if r not in used]
        if not used:
            if of:
                out.append({"figure": figure, "rows": [], "left_out": left, "ratios": None})
            continue
        ratios = []
        for i in range(len(labels)):
            logs = [math.log(r["cells"][i]["median"] / r["cells"][0]["median"]) for r in used]
            ratios.append(math.exp(statistics.fmean(logs)))
        out.append({"figure": figure, "rows": [r["name"] for r in used],
                    "left_out": left, "ratios": ratios})
    return out


def left_out(row: JsonObject, labels: list[str]) -> str:
    """A row that the geometric mean leaves out, and why."""
    def named(test: Callable[[JsonObject | None], bool]) -> str:
        return ", ".join(labels[i] for i, c in enumerate(row["cells"]) if test(c))
    absent = named(lambda c: c is None)
    other = named(lambda c: c is not None and c.get("verdict") == OTHER_CPUS)
    why = ([f"not in {absent}"] if absent else []) + \
        ([f"{OTHER_CPUS} in {other}"] if other else [])
    return f"{row['name']} ({'; '.join(why)})"


def governors(doc: JsonObject) -> str:
    policies = found(doc, "policies")
    if not isinstance(policies, list):
        return ABSENT
    said = []
    for p in policies:
        if not isinstance(p, dict):
            continue
        g = p.get("governor")
        g = g.get("value") if isinstance(g, dict) else g
        text = f"{p.get('name')} {g}"
        if p.get("capped") is True:
            text += " (capped)"
        said.append(text)
    return ", ".join(said) or "no cpufreq policy"


def sensors_of(doc: JsonObject) -> Json:
    s = doc.get("sensors")
    if not isinstance(s, dict):
        return ABSENT
    if s.get("status") == "ok" and number(s.get("interval_seconds")):
        return f"every {s['interval_seconds']:g} s"
    return results.status_text(s)


# What a comparison rests on, and how to read it from a file: footnoted
# where the columns differ.  Fields that a later version adds (a label, a
# layout seed, the charger, ...) are read where they exist.
ATTRIBUTES = (
    ("version", lambda d: d.get("version")),
    ("compiler and flags", lambda d: " ".join(str(found(d, k)) for k in ("compiler", "flags")
                                              if found(d, k) is not ABSENT) or ABSENT),
    ("architecture", lambda d: found(d, "arch")),
    ("run length (CPU seconds)", lambda d: found(d, "seconds")),
    ("sysfs root", lambda d: found(d, "sysfs_root")),
    ("sensors", sensors_of),
    ("governors", governors),
    # During the runs where the file tells it (a phone unplugged after the
    # start reads "on a charger" at the start), else at the start.
    ("charger", lambda d: found(d, "charger_during_runs")
     if found(d, "charger_during_runs") is not ABSENT else found(d, "charger")),
    ("stack offset rule", lambda d: found(d, "stack_offset")
     if found(d, "stack_offset") is not ABSENT else found(d, "stack_offset_rule")),
    ("layout seed", lambda d: found(d, "layout_seed")),
    ("binary", lambda d: found(d, "binary_sha256")),
    ("reportable", lambda d: found(d, "reportable")),
)


def is_estimate(doc: JsonObject) -> bool:
    """Whether a file's runs missed a rule of --reportable: by the codes of
    its reportable_misses where it has them, else by the words of its
    reportable field ("estimate: ..."), as older files give it."""
    misses = doc.get("reportable_misses")
    if isinstance(misses, list):
        return bool(misses)
    verdict = found(doc, "reportable")
    return verdict not in (None, ABSENT, "reportable")


def footnotes(cols: list[JsonObject]) -> list[JsonObject]:
    """Where the columns differ, and what no column should hide: a fake
    sysfs root, an estimate."""
    notes = []
    for name, read in ATTRIBUTES:
        values = [read(c["doc"]) for c in cols]
        shown_values = ["none" if v is None else v if isinstance(v, str) else
                        json.dumps(v) for v in values]
        faked = name == "sysfs root" and any(v not in (None, ABSENT) for v in values)
        estimates = [c["label"] for c in cols if is_estimate(c["doc"])]
        estimate = name == "reportable" and bool(estimates)
        if len(set(shown_values)) > 1 or faked or estimate:
            note = {"about": name, "values": dict(
                zip([c["label"] for c in cols], shown_values))}
            if name == "reportable":
                note["columns"] = estimates  # the columns it concerns
            notes.append(note)
    return notes
