"""The layers of cpubench-timed's source, as its includes show them:
measuring, the analysis and the sweep take the plan (plan/) and never
the command line (cli/), and the plan sees no folder above it.  The
build enforces this through each library's include path; this test
fails as soon as a unit names such a header, even where a library
added by mistake would let it compile.
Usage: include_layers_test.py <source folder>"""
import os
import re
import sys

TIMED = os.path.join(sys.argv[1], "src", "timed")
# Each folder, and the folders whose headers it may not include.
FORBIDDEN = {
    "plan": ["cli", "machine", "measure", "analysis", "report", "sweep",
             "program"],
    "machine": ["cli"],
    "measure": ["cli"],
    "analysis": ["cli"],
    "sweep": ["cli"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def headers(folder):
    path = os.path.join(TIMED, folder)
    return {name for name in os.listdir(path) if name.endswith(".h")}


def main():
    problems = []
    checked = 0
    for folder, others in FORBIDDEN.items():
        own = headers(folder)
        refused = {}
        for other in others:
            for name in headers(other) - own:
                refused[name] = other
        for name in sorted(os.listdir(os.path.join(TIMED, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(TIMED, folder, name), encoding="utf-8") as f:
                for included in INCLUDE.findall(f.read()):
                    checked += 1
                    if included in refused:
                        problems.append("%s/%s includes %s of %s/" % (
                            folder, name, included, refused[included]))
    # A pattern that matched nothing would pass whatever the tree holds.
    if checked < 50:
        problems.append("only %d includes found under %s" % (checked, TIMED))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
