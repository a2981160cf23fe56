"""The JSON sample of docs/json.md against a real run of cpubench-timed: the
same fields in the same order, at the top level, in every run, summary and
headline, each of the same kind (a field that may be null may be a number
in one and null in the other), so that the sample cannot drift from the
program.
Usage: json_sample_test.py --emulator=COMMAND <json.md> <cpubench-timed>"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, DOC, TIMED = programs.arguments(["json.md", "cpubench-timed"])

text = open(DOC, encoding="utf-8").read()
sample = json.loads(re.search(r"```json\n(.*?)\n```", text, re.S).group(1))
proc = programs.run(EMULATOR, TIMED, "--seconds", "0.05", "--repeat", "1",
                    "--format", "json")
assert proc.returncode == 0, proc.stderr
real = programs.parse_json(proc.stdout)


def kind(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return "bool"
    if isinstance(v, (int, float)):
        return "number"
    return type(v).__name__


def same_shape(a, b, where):
    """Same keys in the same order, values of the same kind, recursively."""
    if isinstance(a, dict) and isinstance(b, dict):
        assert list(a) == list(b), f"{where}: sample {list(a)}\nprogram {list(b)}"
        for key in a:
            same_shape(a[key], b[key], f"{where}.{key}")
    elif isinstance(a, list) and isinstance(b, list):
        for i, (x, y) in enumerate(zip(a, b)):
            same_shape(x, y, f"{where}[{i}]")
    else:
        ka, kb = kind(a), kind(b)
        assert ka is None or kb is None or ka == kb, f"{where}: {a!r} against {b!r}"


same_shape(sample, real, "top level")
for key in ("runs", "summary", "headline"):
    got = [x["benchmark"] for x in real[key]]
    want = [x["benchmark"] for x in sample[key]]
    assert got == want, (key, want, got)
print("ok: the JSON sample of the documents has the program's fields")
