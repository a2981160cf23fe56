"""What a terminal shows of cpubench-timed, in a real pseudo-terminal: a
tmux pane of its own, 200 or 30 columns wide, in which script(1) runs the
program and keeps every byte that it writes to the terminal.  The progress
line that the sampler redraws must be cleared before anything else is
written (the benchmarks' own report lines and the messages on standard
error included), never wrap, and be gone when the program ends, however
it ends: the screen that tmux draws must be exactly those bytes with every
redraw and clearing of the line taken out.
Usage: timed_terminal_test.py --emulator=COMMAND <cpubench-timed>
                              <cpubench-timed spoiling every second run>"""
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, TIMED, WRONG = programs.arguments(
    ["cpubench-timed", "cpubench-timed spoiling every second run"])
# A redraw of the progress line; the erasures of a redraw and of the
# clearing.
REDRAW = re.compile(r"\r([^\r\n]*?)\x1b\[J\r")
ERASED = re.compile(r"\x1b\[(?:J|2K)")
PLAN = ["--seconds", "0.3", "--repeat", "2", "--sensors", "0.1"]


def wait_for(what, timeout=300):
    end = time.monotonic() + timeout
    while not what():
        assert time.monotonic() < end, "timed out"
        time.sleep(0.02)


class Pane:
    """A tmux server and pane of this test's own, running `command` under
    script(1) once `start` is called."""

    def __init__(self, tmp, columns, command):
        self.socket = os.path.join(tmp, "tmux")
        self.log = os.path.join(tmp, "typescript")
        self.gate = os.path.join(tmp, "gate")
        os.mkfifo(self.gate)
        # The program waits at the gate until the pane is set up.
        inner = 'cat "$0" > /dev/null && exec "$@"'
        script = ["script", "-q", "-f", "-e", "-c",
                  shlex.join(["sh", "-c", inner, self.gate, *command]), self.log]
        self.tmux("new-session", "-d", "-x", str(columns), "-y", "50",
                  shlex.join(script))
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("set-option", "-g", "history-limit", "10000")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                              check=True, capture_output=True, text=True).stdout

    def start(self):
        with open(self.gate, "w"):
            pass

    def written(self):
        """What the program wrote to the terminal so far."""
        text = self.typescript()
        text = text.split("\n", 1)[1] if "\n" in text else ""  # script's header
        return text.split("\nScript done on ", 1)[0]

    def program(self):
        """The program's pid: the child of script's shell, which it replaced."""
        script = int(self.tmux("display-message", "-p", "#{pane_pid}"))
        shells = programs.children(script)
        return shells[0] if shells else None

    def typescript(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace", newline="") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def dead(self):
        """script(1) ended, and tmux read the pane's output to its end.
        (tmux does not always reap script: its exit status is taken from
        the line that script writes last.)"""
        return ("\nScript done on " in self.typescript() and
                self.tmux("display-message", "-p", "#{pane_dead}").strip() == "1")

    def status(self):
        return int(re.search(r'COMMAND_EXIT_CODE="(\d+)"', self.typescript())[1])

    def screen(self):
        text = self.tmux("capture-pane", "-p", "-J", "-S", "-", "-E", "-")
        lines = [l.rstrip() for l in text.split("\n")
                 if not l.startswith("Pane is dead")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def drawn(self):
        """The progress line was drawn at least once."""
        return any(REDRAW.findall(self.written()))

    def close(self):
        """Ends what is left: a failed case leaves its program running."""
        try:
            script = int(self.tmux("display-message", "-p", "#{pane_pid}"))
            for pid in [*programs.children(script), script]:
                if programs.running(pid):
                    os.kill(pid, signal.SIGKILL)
        except (subprocess.CalledProcessError, ValueError, OSError):
            pass
        subprocess.run(["tmux", "-S", self.socket, "kill-server"],
                       capture_output=True, check=False)


def without_the_line(written):
    """The lines written, each redraw and clearing of the progress line
    taken out, with what it covered on its row (the terminal's echo of a
    Ctrl-C): what the screen must show."""
    rows = written.replace("\r\n", "\n").split("\n")
    lines = [ERASED.split(row)[-1].lstrip("\r").rstrip() for row in rows]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def ctrl_c(pane, tmp):
    """Ctrl-C typed once the line was drawn: the run stops and the report
    follows, the line cleared before it."""
    wait_for(pane.drawn)
    pane.tmux("send-keys", "C-c")


def stat(pid):
    return programs.stat_fields(str(pid))


def sigint_pending(pid):
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":\t", 1) for line in f.read().splitlines())
    return int(fields["ShdPnd"], 16) & (1 << (signal.SIGINT - 1)) != 0


def second_ctrl_c(pane, tmp):
    """A second Ctrl-C while a round of copies goes on, its line drawn: the
    copies are stopped (SIGSTOP), so the first Ctrl-C, which reaches them
    through the program, cannot end the round; the second, typed once the
    first has reached the copies, ends the program at once, and it clears
    the line before it goes."""
    wait_for(pane.drawn)
    pid = pane.program()
    copies = []
    # Copies lead process groups of their own; the sampler is in the
    # program's.
    wait_for(lambda: copies.extend(c for c in programs.children(pid)
                                   if int(stat(c)[2]) == c) or copies)
    for c in copies:
        os.kill(c, signal.SIGSTOP)
    # Stopped, not only about to: a copy that runs again before its stop
    # would take the SIGINT first.
    wait_for(lambda: all(stat(c)[0] == "T" for c in copies))
    pane.tmux("send-keys", "C-c")
    wait_for(lambda: all(sigint_pending(c) for c in copies))
    pane.tmux("send-keys", "C-c")


def held_on_tty(pid):
    """Asleep in a write to the terminal (as the kernel names the wait)."""
    try:
        with open(f"/proc/{pid}/wchan") as f:
            wchan = f.read()
    except OSError:
        return False
    return "wait_woken" in wchan or "tty_write" in wchan


def shrink(pane, tmp):
    """The window narrowed from 200 columns to 30 once the long line was
    drawn, and a redraw after that: tmux rewraps the line on its rows, and
    the redraw and the clearing must take all of them, on the screen and
    in its scrollback.  Then Ctrl-C: the report follows."""
    wait_for(lambda: any(len(d) > 45 for d in REDRAW.findall(pane.written())))
    before = len(REDRAW.findall(pane.written()))
    pane.tmux("resize-window", "-x", "30")
    wait_for(lambda: len(REDRAW.findall(pane.written())) > before + 1)
    pane.tmux("send-keys", "C-c")


def ctrl_s(pane, tmp):
    """Output paused (Ctrl-S) once the line was drawn: at the run's end the
    program waits, asleep, in its write to the terminal; the sampler goes
    on, its redraws dropped.  Ctrl-Q, and Ctrl-C: the report follows."""
    wait_for(pane.drawn)
    pane.tmux("send-keys", "C-s")
    pid = pane.program()
    wait_for(lambda: held_on_tty(pid))
    pane.tmux("send-keys", "C-q")
    pane.tmux("send-keys", "C-c")  # runs enough not to end before the pause


CASES = [  # name, columns, program, its arguments, what the test does, status
    ("a default run", 200, TIMED, PLAN, None, 0),
    ("30 columns", 30, TIMED, PLAN, None, 0),
    ("spoilt runs' messages", 30, WRONG, PLAN, None, 1),
    ("Ctrl-S", 30, TIMED, ["--seconds", "0.3", "--repeat", "1000", "--sensors", "0.1"],
     ctrl_s, 130),
    ("Ctrl-C", 30, TIMED, ["--seconds", "600", "--sensors", "0.1"], ctrl_c, 130),
    ("a shrunk window", 200, TIMED, ["--seconds", "600", "--repeat", "2",
                                      "--sensors", "0.1"], shrink, 130),
    ("a second Ctrl-C", 30, TIMED, ["--seconds", "600", "--sensors", "0.1",
                                     "--copies", "2"], second_ctrl_c, 128 + signal.SIGINT),
]

failed = []
for name, columns, exe, args, act, status in CASES:
    with tempfile.TemporaryDirectory() as tmp:
        pane = Pane(tmp, columns, [*EMULATOR, exe, *args])
        try:
            pane.start()
            if act is not None:
                act(pane, tmp)
            wait_for(pane.dead)
            written = pane.written()
            want = without_the_line(written)
            got = pane.screen()
            code = pane.status()
        finally:
            pane.close()
    problems = []
    if code != status:
        problems.append(f"exit status {code}, not {status}")
    if got != want:
        pairs = zip(got + [""] * len(want), want + [""] * len(got))
        differ = [f"  screen {g!r}\n  wrote  {w!r}" for g, w in pairs if g != w]
        problems.append("the screen is not what the program wrote, less its "
                        "progress line:\n" + "\n".join(differ[:6]))
    drawn = [d for d in REDRAW.findall(written) if d]
    if not drawn:
        problems.append("the progress line was never drawn")
    # Room for a ^C after it, and the last column free.
    wide = [d for d in drawn if len(d) > columns - 3]
    if wide:
        problems.append(f"lines of more than {columns - 3} columns: {wide[:3]}")
    if any(d.startswith("\r") or ERASED.search(d) for d in got):
        problems.append("control bytes left on the screen")
    if problems:
        failed.append(name)
        print(f"FAIL {name}: " + "; ".join(problems))
    else:
        print(f"ok   {name}: the screen is the report, no line left "
              f"({len(drawn)} redraws)")
if failed:
    sys.exit(f"FAIL: {', '.join(failed)}")
