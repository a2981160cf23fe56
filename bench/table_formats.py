"""bench/compare's table of many files as text, CSV, Markdown or JSON.

Text and Markdown show a label, a path or a value of a file with each
control character escaped as cpubench-timed's reports escape it
("\\u001b"): an ESC sequence in a label never reaches the terminal, and a
newline never breaks a row.  CSV quotes and JSON escapes on their own."""
import csv
import io
import json

from results import JsonObject, printable

FORMATS = ("text", "csv", "markdown", "json")


def cell_text(c: JsonObject | None) -> str:
    if c is None:
        return "-"
    spread = "n/a" if c["spread_percent"] is None else f"{c['spread_percent']:.1f}%"
    return f"{c['median']:.2f} \u00b1{spread} ({c['runs']})"


def ratio_text(c: JsonObject | None) -> str:
    if c is None or "ratio" not in c:
        return "-"
    if c["ratio"] is None:
        return f"({c['verdict']})"
    if c["p"] is None:
        return f"{c['ratio']:.4f} ({c['verdict']})"
    return f"{c['ratio']:.4f} p {c['p']:.3f} {c['verdict']}"


def flagged(note: JsonObject, label: str, base: str) -> bool:
    """Whether a footnote concerns a column: the columns it names (the
    CPUs pooled, the estimates), a fake sysfs root wherever it stands, any
    other value where it is not the base's."""
    v = note["values"][label]
    if "columns" in note:  # a note that names the columns it concerns
        return label in note["columns"]
    if note["about"] == "sysfs root":
        return v not in ("none", "not in the file")
    return v != note["values"][base]


def marks(table: JsonObject) -> dict[str, list[str]]:
    """The footnote numbers of each column."""
    labels = [c["label"] for c in table["columns"]]
    return {label: [str(n) for n, note in enumerate(table["footnotes"], 1)
                    if flagged(note, label, labels[0])] for label in labels}


def header(table: JsonObject) -> list[str]:
    labels = [c["label"] for c in table["columns"]]
    mark = marks(table)
    head = ["benchmark", "figure", "unit"]
    for i, label in enumerate(labels):
        shown = label + (" (base)" if i == 0 else "")
        shown += f" [{','.join(mark[label])}]" if mark[label] else ""
        head.append(shown)
        if i:
            head.append(f"{label}/{labels[0]}")
    return head


def grid(table: JsonObject) -> list[list[str]]:
    """The table as rows of texts, the header first."""
    out = [header(table)]
    for row in table["rows"]:
        line = [row["name"], row["figure"], row["unit"]]
        for i, c in enumerate(row["cells"]):
            line.append(cell_text(c))
            if i:
                line.append(ratio_text(c))
        out.append(line)
    for g in table["geometric_mean"]:
        if g["ratios"] is None:
            continue
        line = ["geometric mean", g["figure"], "ratio"]
        for i, r in enumerate(g["ratios"]):
            line.append("1" if i == 0 else "")
            if i:
                line.append(f"{r:.4f}")
        out.append(line)
    return out


def notes(table: JsonObject) -> list[str]:
    """The lines under the table: the geometric means' rows, the
    footnotes, and what the figures are."""
    labels = [c["label"] for c in table["columns"]]
    lines = []
    for g in table["geometric_mean"]:
        left = "; left out: " + "; ".join(g["left_out"]) if g["left_out"] else \
            "; none left out"
        over = f"over the {len(g['rows'])} rows that every column has" if g["rows"] \
            else "none, no row is in every column"
        lines.append(f"geometric mean of {g['figure']}: {over}{left}")
    for n, note in enumerate(table["footnotes"], 1):
        lines.append(f"[{n}] {note['about']}: " + "; ".join(
            f"{label} {note['values'][label]}" for label in labels))
    for c in table["columns"]:
        lines.append(f"{c['label']}: {c['path']}")
    lines.append("cell: median \u00b1spread (coefficient of variation) (runs); ratio: "
                 f"the column's median over the base's, p: two-sided Mann-Whitney U "
                 f"over the runs, a difference counts below {table['alpha']:g}, "
                 "~: no difference")
    lines.append("samples: the runs of each file share one process, and the files were "
                 "measured at different times; bench/repeat --compare alternates two "
                 "builds, a process each.")
    return lines


def shown_grid(table: JsonObject) -> list[list[str]]:
    return [[printable(v) for v in r] for r in grid(table)]


def text(table: JsonObject) -> str:
    rows = shown_grid(table)
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    out = []
    for r in rows:
        out.append("  ".join(v.ljust(w) if i < 3 else v.rjust(w)
                             for i, (v, w) in enumerate(zip(r, widths))).rstrip())
    return "\n".join(out + [printable(n) for n in notes(table)]) + "\n"


def markdown(table: JsonObject) -> str:
    rows = shown_grid(table)

    def line(r: list[str]) -> str:
        return "| " + " | ".join(v.replace("|", "\\|") for v in r) + " |"
    out = [line(rows[0]), "|" + "|".join("---" if i < 3 else "---:"
                                          for i in range(len(rows[0]))) + "|"]
    out += [line(r) for r in rows[1:]]
    return "\n".join(out + [""] + [f"- {printable(n)}" for n in notes(table)]) + "\n"


def as_csv(table: JsonObject) -> str:
    labels = [c["label"] for c in table["columns"]]
    f = io.StringIO()
    w = csv.writer(f, lineterminator="\n")
    head = ["row", "benchmark", "copies", "place", "figure", "unit"]
    for i, label in enumerate(labels):
        head += [f"{label} median", f"{label} spread %", f"{label} runs"]
        if i:
            head += [f"{label} ratio", f"{label} p", f"{label} verdict"]
    w.writerow(head)

    def blank(v: object) -> object:
        return "" if v is None else v
    for row in table["rows"]:
        line = [row["name"], row["benchmark"], row["copies"], blank(row["place"]),
                row["figure"], row["unit"]]
        for i, c in enumerate(row["cells"]):
            c = c or {}
            line += [blank(c.get("median")), blank(c.get("spread_percent")),
                     blank(c.get("runs"))]
            if i:
                line += [blank(c.get("ratio")), blank(c.get("p")), blank(c.get("verdict"))]
        w.writerow(line)
    for g in table["geometric_mean"]:
        if g["ratios"] is None:
            continue
        line = ["geometric mean", "", "", "", g["figure"], "ratio"]
        for i, r in enumerate(g["ratios"]):
            line += ["", "", len(g["rows"])]
            if i:
                line += [r, "", ""]
        w.writerow(line)
    for n in notes(table)[:len(table["geometric_mean"]) + len(table["footnotes"])]:
        w.writerow(["note", n])
    return f.getvalue()


def render(table: JsonObject, fmt: str) -> str:
    if fmt == "json":
        return json.dumps(table, indent=1) + "\n"
    return {"text": text, "csv": as_csv, "markdown": markdown}[fmt](table)
