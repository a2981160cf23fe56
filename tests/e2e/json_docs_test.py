"""docs/json.md against the schema of the JSON report, both ways:
- every key of the schema (each name under a "properties") is named on
  the page in backticks: alone (`key`) or in a list of an object's keys
  (`{key, other}`, `[{key, other}]`);
- every key the page names is a key of the schema: the keys of its JSON
  sample, those of its lists of keys, and the headings of its field
  paragraphs (**`key`**).
Any other word in backticks (a value, a file of /sys, an option) is left
alone: it may name a key or not.
Usage: json_docs_test.py --emulator=COMMAND <schema> <json.md>"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
import programs

_, SCHEMA, DOC = programs.arguments(["schema", "json.md"])


def schema_keys(node, found):
    """Every property name of the schema, wherever it is defined."""
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "properties" and isinstance(value, dict):
                found.update(value)
            schema_keys(value, found)
    elif isinstance(node, list):
        for value in node:
            schema_keys(value, found)
    return found


def sample_keys(node, found):
    if isinstance(node, dict):
        found.update(node)
        for value in node.values():
            sample_keys(value, found)
    elif isinstance(node, list):
        for value in node:
            sample_keys(value, found)
    return found


KEY = re.compile(r"^[a-z][a-z0-9_]*$")


def key_lists(text):
    """The keys of every `{a, b}` or `[{a, b}]` of the page."""
    found = set()
    for inside in re.findall(r"`\[?\{([^`{}]*)\}\]?`", text):
        for word in inside.split(","):
            word = " ".join(word.split())
            assert KEY.match(word), f"not a key in a list of keys: {word!r} in {{{inside}}}"
            found.add(word)
    return found


with open(SCHEMA, encoding="utf-8") as f:
    schema = json.load(f)
with open(DOC, encoding="utf-8") as f:
    text = f.read()

keys = schema_keys(schema, set())
sample = json.loads(re.search(r"```json\n(.*?)\n```", text, re.S).group(1))
lists = key_lists(text)
headings = set(re.findall(r"\*\*`([a-z][a-z0-9_]*)`", text))
backticked = set(re.findall(r"`([a-z][a-z0-9_]*)`", text)) | lists

unnamed = sorted(keys - backticked)
assert not unnamed, f"keys of the schema that docs/json.md does not name: {unnamed}"
for what, named in (("its sample", sample_keys(sample, set())),
                    ("its lists of keys", lists), ("its headings", headings)):
    unknown = sorted(named - keys)
    assert not unknown, f"keys of docs/json.md ({what}) not in the schema: {unknown}"
print(f"ok: docs/json.md names the {len(keys)} keys of the schema, and no other")
