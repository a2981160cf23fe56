"""Both programs call Dhrystone at one place of the stack in every process:
the string that its runs compare lies at the same offset within its page
whatever the size of the environment (which moves a 32-bit ARM process's
stack) and wherever address-space randomisation put the stack, copies
included; and it never crosses a 64-byte line.  The watching fixture
(tests/fixtures/watch_strcmp.cpp) prints where the string lay.
Usage: stack_place_test.py --emulator=COMMAND <cpubench> <cpubench-timed>"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
import programs

EMULATOR, CPUBENCH, TIMED = programs.arguments(["cpubench", "cpubench-timed"])
LINE = re.compile(r"^strcmp: page offset (\d+), line offset (\d+)$")

places = set()
for pad in range(0, 33 * 16, 16 * 3):  # environments 48 bytes apart
    env = dict(os.environ, CPUBENCH_TEST_PAD="x" * pad)
    for exe, args in ((CPUBENCH, []),
                      (TIMED, ["--only", "dhrystone", "--seconds", "0.01",
                               "--repeat", "1", "--copies", "2"])):
        proc = programs.run(EMULATOR, exe, *args, env=env)
        assert proc.returncode == 0, (exe, proc.returncode, proc.stderr)
        found = [LINE.match(line) for line in proc.stderr.splitlines()]
        assert found and all(found), (exe, proc.stderr)
        for m in found:
            page, line = int(m.group(1)), int(m.group(2))
            assert line + 31 <= 64, (exe, pad, "the string crosses a line", line)
            places.add((os.path.basename(exe), page))
by_program = {}
for name, page in places:
    by_program.setdefault(name, set()).add(page)
for name, pages in by_program.items():
    assert len(pages) == 1, (name, "the string moved within its page", sorted(pages))
print("ok:", {name: sorted(pages) for name, pages in by_program.items()})
