"""How the Python tests run the programs of the build.  Every test gets the
emulator as its first argument, --emulator=<command> (empty for a native
build), then the paths it needs; `arguments` splits them."""
import os
import shlex
import subprocess
import sys


def arguments(names):
    """The emulator as a list, then one path for each of `names`."""
    prefix = "--emulator="
    if len(sys.argv) != len(names) + 2 or not sys.argv[1].startswith(prefix):
        sys.exit("usage: " + os.path.basename(sys.argv[0]) + " --emulator=COMMAND "
                 + " ".join(f"<{n}>" for n in names))
    return [shlex.split(sys.argv[1][len(prefix):])] + sys.argv[2:]


def command(emulator, exe, *args):
    return emulator + [exe] + [str(a) for a in args]


def run(emulator, exe, *args, **options):
    """Runs a program to its end; its output is captured as text."""
    options.setdefault("capture_output", True)
    options.setdefault("text", True)
    return subprocess.run(command(emulator, exe, *args), check=False, **options)


def start(emulator, exe, *args, **options):
    """Starts a program and returns at once."""
    return subprocess.Popen(command(emulator, exe, *args), **options)


def running(pid):
    """Alive and not a zombie left for an init that does not reap."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
