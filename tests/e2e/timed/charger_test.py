"""cpubench-timed --reportable without --energy on a fake phone that is
unplugged at the start and put on a charger that says so by its USB
supply's online alone (the battery still Discharging, as on a weak
charger), once the program has started its sampler, which it starts after
reading the supplies: the start says `not on a charger`, the samples of
the supply say `on a charger` during the runs, and the rule is missed, in
the JSON and the text.
Usage: charger_test.py --emulator=COMMAND <cpubench-timed>"""
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_phone
import programs
from fake_phone import USB

EMULATOR, TIMED = programs.arguments(["cpubench-timed"])


def plug_once_sampling(root, proc, log):
    """Puts the USB supply online once `proc` has a child (its sampler)."""
    writer = fake_phone.Player(root, [])
    while proc.poll() is None:
        if programs.children(proc.pid):
            writer.write(USB + "online", "1\n")
            log.extend(writer.log)
            return
        time.sleep(0.005)


def run(fmt):
    with fake_phone.folder() as root:
        fake_phone.build(root, energy=True)
        # Runs of 2 CPU seconds, three of them: the charger comes within
        # the first, or the second on a machine that wakes this thread late.
        proc = programs.start(
            EMULATOR, os.path.abspath(TIMED), "--reportable", "--only", "dhrystone",
            "--sensors", "0.1", "--seconds", "2", "--repeat", "3", "--format", fmt,
            cwd="/", text=True, env=dict(os.environ, CPUBENCH_SYSFS_ROOT=root),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        log = []
        plug = threading.Thread(target=plug_once_sampling, args=(root, proc, log))
        plug.start()
        out, err = proc.communicate(timeout=600)
        plug.join()
        assert proc.returncode == 0, (proc.returncode, err)
        assert log, "the program ended before its sampler was seen"
        return programs.parse_json(out) if fmt == "json" else out


doc = run("json")
env = doc["environment"]
assert (env["charger"], env["charger_during_runs"]) == ("not on a charger", "on a charger"), env
online = [s for s in doc["sensors"]["sources"] if s["kind"] == "supply online"]
assert [s["name"] for s in online] == ["usb"] and 1 in online[0]["values"], online
assert "; on a charger" in doc["reportable"], doc["reportable"]
text = run("text")
(supplies,) = [ln for ln in text.splitlines() if ln.startswith("  power supplies: ")]
assert supplies == "  power supplies: usb online 0; not on a charger at the start, " \
    "on a charger during the runs", supplies
(figures,) = [ln for ln in text.splitlines() if ln.startswith("Figures: ")]
assert "; on a charger" in figures, figures
print("ok   a charger in during the runs, by the supply's online alone: the rule missed")
