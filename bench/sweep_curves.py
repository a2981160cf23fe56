"""The curves of cpubench-timed --sweep results, for bench/plot --sweep:
for each file, cluster and benchmark, the steps that took (status `set`,
with a score), lowest clock first: the score against the requested MHz,
and with --energy the J a pass and the score per W against the score.
Several files go on one picture, each cluster one line, so that two
devices' clusters can be read side by side."""
from types import ModuleType
from typing import Any, Iterable

import comparison
from results import JsonObject, number, refuse as fail, shown


def curves(arguments: Iterable[str]) -> list[JsonObject]:
    """One line a file, cluster and benchmark: its label and points."""
    lines = []
    for col in comparison.columns(arguments):
        path, doc = col["path"], col["doc"]
        sweep = doc.get("sweep")
        if not isinstance(sweep, dict) or not isinstance(sweep.get("clusters"), list):
            fail(f"{path}: has no sweep (it was not written by cpubench-timed --sweep)")
        for cluster in sweep["clusters"]:
            if not isinstance(cluster, dict) or not isinstance(cluster.get("steps"), list):
                fail(f"{path}: a cluster of the sweep is not as --sweep writes it: "
                     f"{shown(cluster)}")
            by_benchmark = {}
            for step in cluster["steps"]:
                for f in step.get("benchmarks", []):
                    line = by_benchmark.setdefault(f.get("benchmark"), {
                        "file": col["label"], "policy": cluster.get("policy"),
                        "cpu": cluster.get("cpu"), "benchmark": f.get("benchmark"),
                        "unit": f.get("unit"), "points": []})
                    if step.get("status") != "set" or not number(f.get("score")):
                        continue
                    if not number(step.get("requested_mhz")):
                        fail(f"{path}: a step's requested_mhz is not a number: "
                             f"{shown(step.get('requested_mhz'))}")
                    line["points"].append({
                        "mhz": step["requested_mhz"], "score": f["score"],
                        "joules_per_pass": f.get("joules_per_pass")
                        if number(f.get("joules_per_pass")) else None,
                        "score_per_watt": f.get("score_per_watt")
                        if number(f.get("score_per_watt")) else None})
            lines.extend(by_benchmark.values())
    for line in lines:
        line["points"].sort(key=lambda p: p["mhz"])
    return lines


def line_label(line: JsonObject, several_files: bool) -> str:
    name = f"{line['policy']} (CPU {line['cpu']})"
    return f"{line['file']}: {name}" if several_files else name


def figure(plt: ModuleType, lines: list[JsonObject]) -> Any:
    """A row a benchmark: score against MHz, J a pass against score, score
    per W against score; drawn with `plt`, matplotlib.pyplot, into its
    Figure."""
    benchmarks = []
    for line in lines:
        if line["benchmark"] not in benchmarks:
            benchmarks.append(line["benchmark"])
    if not benchmarks:
        fail("no step of the sweep has a score: nothing to draw")
    several = len({line["file"] for line in lines}) > 1
    fig, axes = plt.subplots(len(benchmarks), 3, figsize=(15, 4.2 * len(benchmarks)),
                             squeeze=False)
    files = sorted({line["file"] for line in lines})
    fig.suptitle("cpubench-timed --sweep: " + ", ".join(files))
    styles = ["o-", "s--", "^-.", "D:"]
    for row, benchmark in enumerate(benchmarks):
        score_ax, joule_ax, watt_ax = axes[row]
        mine = [line for line in lines if line["benchmark"] == benchmark]
        unit = mine[0]["unit"]
        energy = {"joules_per_pass": False, "score_per_watt": False}
        for line in mine:
            style = styles[files.index(line["file"]) % len(styles)]
            label = line_label(line, several)
            pts = line["points"]
            score_ax.plot([p["mhz"] for p in pts], [p["score"] for p in pts], style,
                          label=label)
            for key, ax in (("joules_per_pass", joule_ax), ("score_per_watt", watt_ax)):
                with_energy = [p for p in pts if p[key] is not None]
                if with_energy:
                    energy[key] = True
                    ax.plot([p["score"] for p in with_energy],
                            [p[key] for p in with_energy], style, label=label)
        score_ax.set_xlabel("requested MHz")
        score_ax.set_ylabel(f"{benchmark}: {unit}")
        score_ax.set_title("score at each step")
        score_ax.legend(fontsize="small")
        for key, ax, title_text, ylabel in (
                ("joules_per_pass", joule_ax, "energy a pass (net)", "J a pass"),
                ("score_per_watt", watt_ax, "efficiency (net)", f"{unit} per W")):
            ax.set_title(title_text)
            ax.set_xlabel(unit)
            ax.set_ylabel(ylabel)
            if energy[key]:
                ax.legend(fontsize="small")
            else:
                ax.text(0.5, 0.5, "no energy figures (run with --energy)",
                        ha="center", va="center", transform=ax.transAxes)
        for ax in (score_ax, joule_ax, watt_ax):
            ax.grid(True, alpha=0.3)
    fig.tight_layout()
    return fig
