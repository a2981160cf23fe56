"""The benchmark units place their code, whatever else a program holds:
in this build's cpubench and cpubench-timed, as its own linker links them,
and in both programs linked by LLD with two layout seeds (configured and
built apart, with this build's compiler and flags, by layout_seed_test,
which leaves them in <seeds folder>/seed-3 and seed-2), the section
cpubench_text starts on a page and holds every function that the
benchmark units define, the same functions at the same offsets from its
start in every one of those programs, while each seed moves the rest.
Read with this build's objdump (that of the target's binutils).
Usage: placement_test.py --emulator=COMMAND <objdump> <benchmark library>
         <cpubench> <cpubench-timed> <seeds: their folder, or a reason they
         cannot be linked>"""
import os
import re
import subprocess
import sys

OBJDUMP, LIBRARY, CPUBENCH, TIMED, SEEDS = sys.argv[2:7]
BLOCK = "cpubench_text"
PAGE = 4096
# The measured procedures and the entry points, which every build defines.
NAMED = ["_Z9whetstoneRdS_d", "_Z2paPddd", "_Z2poPdlll", "_Z2p3PdS_S_ddd",
         "_Z9dhrystoneRdS_S_d", "_Z6Proc_1R7DS_DATAP6Record", "_Z6Proc_7iiPi",
         "_Z6Func_2R7DS_DATAPcS1_", "_Z6Func_311Enumeration"]


def objdump(*args):
    return subprocess.run([OBJDUMP, *args], capture_output=True, text=True,
                          check=True).stdout


def functions(path):
    """(section, address, name) of every function symbol of a file."""
    return functions_in(objdump("-t", path))


def functions_in(text):
    out = []
    for line in text.splitlines():
        m = re.match(r"([0-9a-f]+) .{6}F (\S+)\s+[0-9a-f]+\s+(\S+)$", line)
        if m:
            out.append((m.group(2), int(m.group(1), 16), m.group(3)))
    return out


def block_of(path):
    """The block's address and alignment (objdump -h: 2**n)."""
    for line in objdump("-h", path).splitlines():
        f = line.split()
        if len(f) == 7 and f[1] == BLOCK:
            return int(f[3], 16), 2 ** int(f[6].split("**")[1])
    raise AssertionError(f"{path}: no section {BLOCK}")


def code_of_the_units():
    """What the benchmark units define: in the block, and nothing outside it
    but an inline function of a header (in a section named after it, which
    every unit that uses it may emit) or what runs before main and after
    exit (a sanitizer's constructor and destructor); and the first function
    of each unit's part of the block."""
    placed, outside, firsts = set(), [], {}
    for unit in re.split(r"^(?=\S+:\s+file format )", objdump("-t", LIBRARY), flags=re.M):
        member = unit.split(":")[0]
        for section, address, name in functions_in(unit):
            if section == BLOCK:
                placed.add(name)
                if address == 0:
                    firsts[member] = name
            elif (section not in (f".text.{name}", ".text.startup", ".text.exit")
                  and not re.match(r"_*(asan|ubsan|sanitizer)", name)):
                outside.append((member, section, name))
    assert not outside, f"benchmark functions outside {BLOCK}: {outside}"
    missing = [n for n in NAMED if n not in placed]
    assert not missing, f"not in {BLOCK} of {LIBRARY}: {missing}"
    assert len(firsts) == 3, firsts  # whetstone, dhrystone, dhrystone2
    return placed, firsts


def layout(path, placed, firsts):
    """The block's functions as (offset from its start, name), in order;
    each unit's part of it starts on a page."""
    start, alignment = block_of(path)
    assert alignment >= PAGE and start % PAGE == 0, (path, hex(start), alignment)
    inside = sorted((a - start, n) for s, a, n in functions(path) if s == BLOCK)
    names = [n for _, n in inside]
    assert sorted(names) == sorted(placed), (path, set(names) ^ placed)
    for unit, name in firsts.items():
        offset = next(o for o, n in inside if n == name)
        assert offset % PAGE == 0, (path, unit, name, hex(offset))
    return inside


def others(path):
    return {n: a for s, a, n in functions(path) if s != BLOCK}


placed, firsts = code_of_the_units()
programs = {"cpubench": CPUBENCH, "cpubench-timed": TIMED}
layouts = {name: layout(path, placed, firsts) for name, path in programs.items()}
if os.path.isabs(SEEDS):
    moved = {}
    for seed in ("3", "2"):
        for name in programs:
            path = os.path.join(SEEDS, f"seed-{seed}", name)
            layouts[f"{name}, seed {seed}"] = layout(path, placed, firsts)
            moved.setdefault(name, []).append(others(path))
    # The seeds did shuffle the rest, so that the block stayed put
    # where other code moved.
    for name, (three, two) in moved.items():
        common = [n for n in three if n in two]
        shifted = [n for n in common if three[n] != two[n]]
        assert len(shifted) >= max(5, len(common) // 4), (name, shifted, common)
else:
    print(f"no layout seeds: {SEEDS}")

reference = layouts["cpubench"]
for name, inside in layouts.items():
    assert inside == reference, (name, inside, reference)
print(f"ok: {len(reference)} functions at the same offsets in {BLOCK} of "
      f"{', '.join(layouts)}")
