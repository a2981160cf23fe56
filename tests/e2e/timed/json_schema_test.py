"""cpubench-timed --format json in every mode, validated against the schema
of its fields (docs/cpubench-timed.schema.json) by Debian's
python3-jsonschema: a plain run; every CPU in turn; copies at once, and
copies that fail; --energy on two CPUs of a fake phone whose gauge and
rails draw from the program and which throttles under it (the clusters'
energy, limit events, cooling states); --reportable; runs that failed
their known-answer check; a run stopped by SIGINT; no clock at all;
--sweep of two policies of a fake phone whose cpufreq files a player
follows, by the fixture whose clock they set (where the build has it:
"none" in its place skips it, and says so); and the sample of
docs/json.md.  Each mode also shows the part of the document
that it is there for, so that a mode that silently stopped producing it
cannot pass.
Usage: json_schema_test.py --emulator=COMMAND <schema> <json.md>
       <cpubench-timed> <wrong second runs> <no clock> <SIGINT at a pass>
       <broken copies> <sweep clock, or none>"""
import json
import os
import re
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import jsonschema

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import fake_phone
import programs

EMULATOR, SCHEMA, DOC, TIMED, WRONG, NO_CLOCK, AT_PASS, BROKEN, SWEEP = programs.arguments(
    ["schema", "json.md", "cpubench-timed", "wrong second runs", "no clock",
     "SIGINT at a pass", "broken copies", "sweep clock, or none"])
# Enough CPU time for a few passes, also under an emulator.
SECONDS = "0.2" if EMULATOR else "0.05"
ALLOWED = sorted(os.sched_getaffinity(0))
# A CPU of each of the phone's last two policies that this machine has.
PHONE_CPUS = sorted({fake_phone.policy_of(c): c for c in ALLOWED
                     if fake_phone.policy_of(c) is not None}.values())[-2:]


def plain_env():
    env = dict(os.environ)
    env.pop("CPUBENCH_SYSFS_ROOT", None)
    return env


def json_of(exe, *args, status=0, env=None):
    proc = programs.run(EMULATOR, exe, "--format", "json", *args,
                        env=env or plain_env(), cwd="/")
    assert proc.returncode == status, (exe, args, proc.returncode, proc.stderr)
    return json.loads(proc.stdout)


def plain():
    return json_of(TIMED, "--seconds", SECONDS, "--repeat", "1")


def every_cpu():
    return json_of(TIMED, "--only", "dhrystone", "--seconds", SECONDS,
                   "--repeat", "1", "--cpu", "all")


def copies():
    return json_of(TIMED, "--seconds", SECONDS, "--repeat", "2", "--copies", "2")


def broken_copies():
    return json_of(BROKEN, "--only", "whetstone", "--seconds", SECONDS,
                   "--repeat", "2", "--copies", "2", status=1)


def energy():
    # The first CPU's policy throttles.
    cpus = PHONE_CPUS or ALLOWED[:1]
    with fake_phone.folder() as root:
        fake_phone.build(root, energy=True)
        gauge = fake_phone.Gauge(root, period=0.05)
        heat = fake_phone.Player(root, fake_phone.throttling(
            fake_phone.policy_of(cpus[0]) or "policy0", 0.3, 3.0))
        proc = programs.start(
            EMULATOR, TIMED, "--energy", "--idle", "1", "--only", "dhrystone",
            "--seconds", "0.4", "--repeat", "2", "--cpu", ",".join(map(str, cpus)),
            "--sensors", "0.1", "--format", "json", cwd="/", text=True,
            env=dict(plain_env(), CPUBENCH_SYSFS_ROOT=root),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        gauge.follow(proc.pid)
        # The heat from the idle baseline on, when the sampler runs: a cap
        # that fell before its first sample would be no limit event.  On a
        # slow build (a sanitizer) on a loaded machine the program may take
        # longer than the heat's 0.3 s to get there.
        while gauge.slept_at is None and proc.poll() is None:
            time.sleep(0.01)
        heat.start()
        out, err = proc.communicate(timeout=600)
        gauge.stop()
        heat.join()
    assert proc.returncode == 0, (proc.returncode, err)
    return json.loads(out)


def reportable():
    return json_of(TIMED, "--seconds", SECONDS, "--repeat", "2", "--reportable")


def failed_check():
    return json_of(WRONG, "--seconds", SECONDS, "--repeat", "2", status=1)


def interrupted():
    return json_of(AT_PASS, "--only", "dhrystone", "--seconds", SECONDS,
                   "--repeat", "3", status=128 + signal.SIGINT)


def no_clock():
    return json_of(NO_CLOCK, "--seconds", SECONDS, "--repeat", "1", status=1)


def sweep():
    # One CPU of each swept policy, as --sweep asks; policy0's top step is
    # above its cap, and is not set.
    with fake_phone.folder() as root:
        fake_phone.build(root, sweep=True)
        player = fake_phone.Cpufreq(root)
        player.start()
        try:
            return json_of(os.path.abspath(SWEEP), "--sweep", "--cpu", "0,4", "--only",
                           "dhrystone", "--seconds", SECONDS, "--repeat", "1",
                           "--cool-to", "40", env=dict(plain_env(), CPUBENCH_SYSFS_ROOT=root))
        finally:
            player.stop()


def sample():
    with open(DOC, encoding="utf-8") as f:
        text = f.read()
    return json.loads(re.search(r"```json\n(.*?)\n```", text, re.S).group(1))


# Each mode, and what its document must show for the mode to be covered.
def energy_lacks(d):
    """What an --energy document lacks of what that mode is for, by name."""
    wants = {
        "energy": d["energy"] is not None,
        "a method of the first run's battery":
            d["runs"][0]["energy"] is not None
            and d["runs"][0]["energy"]["battery"]["method"] is not None,
        "clusters": d["clusters"] is not None or not PHONE_CPUS,
        "each cluster's energy": all(c["energy"] for c in d["clusters"] or []),
        "limit events": bool(d["sensors"]["events"]),
        "policies": bool(d["environment"]["policies"]),
        "trip points": bool(d["environment"]["trip_points"]),
        "not_on_charger": d["environment"]["charger_code"] == "not_on_charger",
    }
    lacks = [what for what, held in wants.items() if not held]
    if lacks:
        LACKS["--energy"] = lacks
    return not lacks


LACKS = {}
MODES = {
    "the sample of docs/json.md": (sample, lambda d: d["runs"]),
    "plain": (plain, lambda d: d["cpus"] is None and d["energy"] is None),
    "--cpu all": (every_cpu, lambda d: len(d["per_cpu"]) == len(ALLOWED)),
    "--copies": (copies, lambda d: d["copy_rounds"] and d["copies_summary"] and all(
        s["scaling_against_code"] == "alone_unpinned" for s in d["copies_summary"])),
    "--copies, failing": (broken_copies,
                          lambda d: any(r["failed_copies"] for r in d["copy_rounds"])),
    "--energy": (energy, energy_lacks),
    "--reportable": (reportable, lambda d: isinstance(d["reportable"], str)
                     and "seconds" in [m["rule"] for m in d["reportable_misses"]]),
    "failed check": (failed_check, lambda d: any(
        r["status"] == "invalid" and "problem" in r for r in d["runs"])),
    "SIGINT": (interrupted, lambda d: d["interrupted_by"] == "SIGINT"
               and d["interrupted_by_signal"] == signal.SIGINT
               and d["runs"][-1]["status"] == "interrupted"),
    "no clock": (no_clock, lambda d: d["runs"]
                 and all(r["status"] == "no clock" for r in d["runs"])),
    "--sweep": (sweep, lambda d: len(d["sweep"]["clusters"]) == 2 and {"set", "not set"} <= {
        s["status"] for c in d["sweep"]["clusters"] for s in c["steps"]}),
}
if SWEEP == "none" or not {0, 4} <= set(ALLOWED):
    print("note: no --sweep here (no sweep fixture in this build, or CPU 0 or 4 "
          "not allowed)")
    del MODES["--sweep"]


def main():
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    with ThreadPoolExecutor(max_workers=4) as pool:
        docs = dict(zip(MODES, pool.map(lambda m: MODES[m][0](), MODES)))
    failures = []
    for mode, doc in docs.items():
        errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
        for e in errors[:5]:
            where = "/".join(str(p) for p in e.absolute_path)
            failures.append(f"{mode}: at /{where}: {e.message[:300]}")
        if not MODES[mode][1](doc):
            lacks = ", ".join(LACKS.get(mode, [])) or "what this mode is for"
            failures.append(f"{mode}: the document lacks {lacks}")
    assert not failures, "\n".join(failures)
    print(f"ok: {len(docs)} modes valid against the schema")


if __name__ == "__main__":
    main()
