"""The README and the documents in docs/ against the programs they describe.

options: every long option that README.md and docs/*.md name for
cpubench-timed is one that `cpubench-timed --help` lists, every option
named for a bench/ script one that its --help lists, and `cpubench` is
named with none (it ignores its arguments).  An option is named for the
program whose command it follows, in a shell block or a code span (the
options of `--args "..."` are cpubench-timed's); a code span that starts
with an option, and a block of output, name cpubench-timed's.  An option
outside code is an error, since nothing says whose it is.  Every path of
the tree that they name (from the top, or a source file from src/ or
src/timed/), and every link between them, exists.

setup: every command of the README's first block works on a copy of the
source: the build command is run as written, in a folder without a build,
and must leave both programs and print cpubench's report; the test command
must be a script that parses, and every leg it runs by default must be a
step of its own or a preset with configure, build and test presets.

Usage: docs_test.py --emulator=COMMAND <source folder> <cpubench-timed> options|setup"""
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
import programs

PART = sys.argv.pop() if len(sys.argv) > 1 else ""
EMULATOR, ROOT, TIMED = programs.arguments(["source folder", "cpubench-timed"])
if PART not in ("options", "setup"):
    sys.exit("the last argument is the part to run: options or setup")

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
FENCE = re.compile(r"^```([\w-]*)\n(.*?)^```$", re.M | re.S)
SPAN = re.compile(r"`([^`]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
SHELL = ("sh", "bash", "shell")
BENCH_OPTION = re.compile(r"(bench/[\w-]+) (--[\w-]+)")
TIMED_NAME = "cpubench-timed"
# The files of the tree a document may name: a path below one of these, or
# a source file named from src/ or src/timed/, as the design names them.
TREE = re.compile(r"^(src|include|tests|bench|cmake|docs|\.ci)/[\w./+-]*$")
SOURCE = re.compile(r"^[\w+-]+(/[\w.+-]+)+\.(h|cpp|py|sh|md|cmake)$")
BASES = ("", "src", os.path.join("src", "timed"))


def documents():
    return [os.path.join(ROOT, "README.md")] + sorted(
        glob.glob(os.path.join(ROOT, "docs", "*.md")))


def owner_of(word):
    """Whose options follow a command word: cpubench-timed, cpubench, a
    bench/ script, or another program's (not checked)."""
    base = os.path.basename(word.strip("'\""))
    if base in (TIMED_NAME, "cpubench"):
        return base
    if base.startswith(TIMED_NAME + "_"):  # a fixture build, same options
        return TIMED_NAME
    if re.fullmatch(r"bench/[\w-]+", word):
        return word
    return "other:" + word


def words(text):
    # A placeholder such as <cpubench-timed> is a word, not a redirection.
    text = re.sub(r"<[^<>\s]+>", "X", text)
    lexer = shlex.shlex(text, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    try:
        return list(lexer)
    except ValueError:  # an unbalanced quote in a span of prose
        return text.split()


def named_options(text, owner, found):
    """Adds (owner, option) for each option of one command line."""
    expect_program = owner is None
    previous = None
    for word in words(text):
        if re.fullmatch(r"[();<>|&]+", word):
            owner, expect_program = None, True
        elif re.search(r"\s", word):  # a quoted command or argument list
            inner = TIMED_NAME if previous in ("--args", "--args-b") else None
            named_options(word, inner, found)
        elif word == "--" and owner == "bench/phones":
            owner = TIMED_NAME  # what follows is the program's on the phones
        elif OPTION.match(word):
            found.append((owner or TIMED_NAME, word.split("=")[0]))
        elif expect_program and re.fullmatch(r"[A-Z_]+=.*", word):
            pass  # an environment variable for the command
        elif expect_program:
            owner, expect_program = owner_of(word), False
        elif owner_of(word) in (TIMED_NAME, "cpubench"):
            owner = owner_of(word)  # after a prefix: time, taskset, adb
        previous = word


def scan(path):
    """The options a document names, with their owners; the paths of the
    tree it names; and the problems found on the way."""
    text = open(path, encoding="utf-8").read()
    found, paths, problems = [], [], []
    prose = []
    last = 0
    for fence in FENCE.finditer(text):
        prose.append(text[last:fence.start()])
        last = fence.end()
        lang, body = fence.group(1), fence.group(2)
        if lang in SHELL:
            for line in body.replace("\\\n", " ").splitlines():
                named_options(line, None, found)
                paths += line.split()
        else:
            # A program's output: its options are the program's, but for
            # one that names a script of bench/ before it ("bench/repeat
            # --compare" in bench/compare's footnote).
            for line in body.splitlines():
                for script, option in BENCH_OPTION.findall(line):
                    found.append((script, option))
                found += [(TIMED_NAME, o)
                          for o in OPTION.findall(BENCH_OPTION.sub("", line))]
    prose.append(text[last:])
    prose = "".join(prose)
    for span in SPAN.findall(prose):
        named_options(span, TIMED_NAME if span.startswith("-") else None, found)
        paths += span.split()
    for option in OPTION.findall(SPAN.sub("", prose)):
        problems.append(f"{option} is named outside code, for no program")
    for target in LINK.findall(prose):
        if not re.match(r"[a-z]+:|#", target):
            linked = os.path.join(os.path.dirname(path), target.split("#")[0])
            if not os.path.exists(linked):
                problems.append(f"the link {target} leads nowhere")
    return found, paths, problems


def help_options(command):
    proc = subprocess.run(command, capture_output=True, text=True, check=False)
    assert proc.returncode == 0, f"{command}: status {proc.returncode}\n{proc.stderr}"
    return set(OPTION.findall(proc.stdout))


def check_options():
    timed_help = help_options(programs.command(EMULATOR, TIMED, "--help"))
    assert "--seconds" in timed_help, timed_help
    helps = {TIMED_NAME: timed_help, "cpubench": set()}
    problems, checked = [], 0
    for path in documents():
        name = os.path.relpath(path, ROOT)
        found, paths, own = scan(path)
        problems += [f"{name}: {p}" for p in own]
        for owner, option in found:
            if owner.startswith("other:"):
                continue
            if owner not in helps:
                helps[owner] = help_options([os.path.join(ROOT, owner), "--help"])
            checked += 1
            if option not in helps[owner]:
                problems.append(f"{name}: {owner} {option}: no such option")
        for word in paths:
            word = word.strip("'\"()").rstrip(".,:;")
            if TREE.match(word) or SOURCE.match(word):
                if not any(os.path.exists(os.path.join(ROOT, base, word))
                           for base in BASES):
                    problems.append(f"{name}: {word}: no such file")
    assert not problems, "\n".join(problems)
    # The scan must have seen the options that the README's own examples use.
    assert checked >= 20, f"only {checked} options found: the scan is broken"
    print(f"ok: {checked} options named in {len(documents())} documents, "
          "each in its program's --help")


def first_block():
    text = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    body = FENCE.search(text).group(2)
    lines = [line.split("#")[0].strip() for line in body.splitlines()]
    return [line for line in lines if line]


def check_test_command(command):
    script = os.path.join(ROOT, shlex.split(command)[1])
    assert os.path.isfile(script), f"{command}: no such script"
    parsed = subprocess.run(["bash", "-n", script], capture_output=True, text=True)
    assert parsed.returncode == 0, f"{script} does not parse: {parsed.stderr}"
    source = open(script, encoding="utf-8").read()
    # The default legs, the list after the legs named on the command line.
    legs = re.search(r"legs=\(([a-z][^)]*)\)", source).group(1).split()
    steps = set(re.findall(r"^ {4}([\w-]+)\)$", source, re.M))
    presets = json.load(open(os.path.join(ROOT, "CMakePresets.json")))
    for leg in legs:
        if leg in steps:
            continue
        for kind in ("configurePresets", "buildPresets", "testPresets"):
            names = [p["name"] for p in presets.get(kind, [])]
            assert leg in names, f"leg {leg}: no {kind} entry of that name"
    print(f"ok: {command}: {len(legs)} legs, each a step or a preset")


def check_build_command(command):
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "cpubench")
        shutil.copytree(ROOT, copy, symlinks=True, ignore=lambda d, names: [
            n for n in names if d == ROOT and n in ("build", ".git")])
        proc = subprocess.run(["sh", "-c", command], cwd=copy,
                              capture_output=True, text=True, check=False)
        assert proc.returncode == 0, f"{command}: status {proc.returncode}\n" \
            f"{proc.stdout[-3000:]}\n{proc.stderr[-3000:]}"
        report = proc.stdout.splitlines()[-4:]
        patterns = [r"C Converted Double Precision Whetstones: [\d.]+ [MK]IPS",
                    r" +16000 runs +[\d.]+ seconds ",
                    r"Dhrystones per Second: +\d+ ",
                    r"VAX  MIPS rating = +[\d.]+ "]
        for pattern, line in zip(patterns, report):
            assert re.fullmatch(pattern, line), f"{line!r} is no report line"
        timed = os.path.join(copy, "build", TIMED_NAME)
        version = subprocess.run([timed, "--version"], capture_output=True,
                                 text=True, check=False)
        assert version.returncode == 0 and TIMED_NAME in version.stdout, version
    print(f"ok: {command}: both programs built, cpubench's report printed")


def check_setup():
    commands = first_block()
    assert len(commands) == 2, commands
    for command in commands:
        if command.startswith("bash tests/"):
            check_test_command(command)
        else:
            check_build_command(command)


check_options() if PART == "options" else check_setup()
