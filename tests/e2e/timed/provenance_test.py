"""What a result records so that it stands alone, from fake trees that
CPUBENCH_SYSFS_ROOT puts in front of /sys, /proc and Android's getprop:
the device-tree model, getprop's manufacturer and model (a script that
answers, fails, says nothing or hangs), the power supplies' online files
and the charger state, the zones' and the battery's temperatures at the
start, each policy's governor and limits; every value the tree's or its
status.  Also the SHA-256 of the binary against Python's hashlib, and
--label kept as given in JSON, escaped in the text, and refused when empty
or too long.
Usage: provenance_test.py --emulator=COMMAND <cpubench-timed>"""
import hashlib
import os
import stat
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "lib"))
import programs

EMULATOR, TIMED = programs.arguments(["cpubench-timed"])


def put(root, path, text, mode=None):
    full = os.path.join(root, path.lstrip("/"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)
    if mode is not None:
        os.chmod(full, mode)


def getprop(root, body):
    put(root, "/system/bin/getprop", "#!/bin/sh\n" + body, stat.S_IRWXU)


def run(root, *args, fmt="json"):
    env = dict(os.environ, CPUBENCH_SYSFS_ROOT=root)
    proc = programs.run(EMULATOR, TIMED, "--seconds", "0.01", "--repeat", "1",
                        "--only", "dhrystone", "--sensors", "off", "--format", fmt,
                        *args, env=env)
    assert proc.returncode == 0, proc.stderr
    return programs.parse_json(proc.stdout) if fmt == "json" else proc.stdout


def value(v):
    """A value's status as the text words it ("not readable: exit status
    3"), from its code and detail, and the value."""
    assert list(v) == ["status", "detail", "value"], v
    status = v["status"] if v["detail"] is None else f"{v['status']}: {v['detail']}"
    return (status, v["value"])


with tempfile.TemporaryDirectory() as root:
    put(root, "/proc/device-tree/model", "Fake Phone 1 Rev B\0")
    getprop(root, 'case "$1" in\n'
                  '  ro.product.manufacturer) echo Acme ;;\n'
                  '  ro.product.model) printf "X1 \\033[31mPro\\n" ;;\n'
                  'esac\n')
    ps = "/sys/class/power_supply/"
    put(root, ps + "ac/online", "0\n")
    put(root, ps + "usb/online", "1\n")
    put(root, ps + "battery/status", "Charging\n")
    put(root, ps + "battery/temp", "301\n")  # a battery has no online file
    put(root, "/sys/class/thermal/thermal_zone0/type", "cpu-0-0\n")
    put(root, "/sys/class/thermal/thermal_zone0/temp", "36000\n")
    put(root, "/sys/class/thermal/thermal_zone1/type", "gpu\n")
    put(root, "/sys/class/thermal/thermal_zone1/temp", "hot\n")
    policy = "/sys/devices/system/cpu/cpufreq/policy0/"
    put(root, policy + "related_cpus", "0 1\n")
    put(root, policy + "scaling_governor", "schedutil\n")
    put(root, policy + "scaling_min_freq", "300000\n")
    put(root, policy + "scaling_max_freq", "1804800\n")
    put(root, policy + "cpuinfo_max_freq", "2016000\n")

    doc = run(root, "--label", "phone A, \"screen on\"")
    env = doc["environment"]
    assert doc["label"] == "phone A, \"screen on\"", doc["label"]
    with open(TIMED, "rb") as f:
        assert value(doc["binary_sha256"]) == ("ok", hashlib.sha256(f.read()).hexdigest())
    assert value(env["device_model"]) == ("ok", "Fake Phone 1 Rev B"), env
    assert value(env["product_manufacturer"]) == ("ok", "Acme"), env
    assert value(env["product_model"]) == ("ok", "X1 \x1b[31mPro"), env
    assert (env["power_supplies_status"], env["power_supplies_detail"]) == ("ok", None)
    assert env["power_supplies"] == [
        {"name": "ac", "online": {"status": "ok", "detail": None, "value": "0"}},
        {"name": "usb", "online": {"status": "ok", "detail": None, "value": "1"}}], env
    assert env["charger"] == "on a charger", env
    assert value(env["battery"]["status"]) == ("ok", "Charging")
    temps = {t["name"]: t for t in env["temperatures_at_start"]}
    assert (temps["thermal_zone0"]["type"], temps["thermal_zone0"]["value"],
            temps["thermal_zone0"]["status"]) == ("cpu-0-0", 36000, "ok"), temps
    assert (temps["thermal_zone1"]["value"], temps["thermal_zone1"]["status"],
            temps["thermal_zone1"]["detail"]) == (None, "unparseable", "'hot'"), temps
    assert (temps["battery"]["value"], temps["battery"]["unit"]) == (
        301, "tenth of a degree C"), temps
    p = env["policies"][0]
    assert [value(p[k]) for k in ("governor", "scaling_min_freq", "scaling_max_freq")] == [
        ("ok", "schedutil"), ("ok", "300000"), ("ok", "1804800")], p

    text = run(root, "--label", "lab\x1b[2Jel", fmt="text")
    lines = text.splitlines()
    assert "  device model: Fake Phone 1 Rev B; Android product: Acme, "\
           "X1 \\u001b[31mPro" in lines, text
    assert "  power supplies: ac online 0, usb online 1; on a charger" in lines, text
    assert "  thermal zones at the start: cpu-0-0 36.0 \u00b0C, gpu unparseable: 'hot'" \
        in lines, text
    assert "Label: lab\\u001b[2Jel" in lines and "\x1b" not in text, text
    assert any(x.startswith("Binary SHA-256: ") and len(x) == 16 + 64 for x in lines), text

    # Unplugged: every supply read, none online.
    put(root, ps + "usb/online", "0\n")
    assert run(root)["environment"]["charger"] == "not on a charger"
    assert run(root)["label"] is None
    # An online that is neither 0 nor 1 (the kernel's 2: online, its
    # current set by software) says nothing this program knows.
    for odd in ("2", "-1", "yes"):
        put(root, ps + "usb/online", odd + "\n")
        env = run(root)["environment"]
        assert env["power_supplies"][1] == {"name": "usb", "online": {
            "status": "ok", "detail": None, "value": odd}}, env
        assert env["charger"] == "not known", (odd, env)
        assert "  power supplies: ac online 0, usb online " + odd + "; not known" \
            in run(root, fmt="text").splitlines(), odd
    put(root, ps + "usb/online", "0\n")

    # Each value that cannot be read says why, and has none.
    put(root, "/proc/device-tree/model", "\0")
    os.remove(os.path.join(root, (ps + "usb/online").lstrip("/")))
    os.makedirs(os.path.join(root, (ps + "usb/online").lstrip("/")))
    cases = [
        ('exit 3\n', "not readable: exit status 3"),
        ('exit 0\n', "no data"),
        ('kill -9 $$\n', "not readable: ended by signal 9"),
    ]
    for body, status in cases:
        getprop(root, body)
        env = run(root)["environment"]
        assert value(env["product_manufacturer"]) == (status, None), (body, env)
        assert value(env["product_model"]) == (status, None), (body, env)
    assert value(env["device_model"]) == ("no data", None), env
    assert env["power_supplies"][1] == {"name": "usb", "online": {
        "status": "not readable", "detail": "Is a directory", "value": None}}, env
    assert env["charger"] == "not known", env
    # A getprop that never answers is killed after its time, and the run
    # goes on.
    getprop(root, "exec sleep 30\n")
    start = time.monotonic()
    env = run(root)["environment"]
    assert value(env["product_model"]) == ("not readable: no answer within 2.0 s", None), env
    assert time.monotonic() - start < 25, "getprop was waited for to its end"
    # No getprop at all: not Android.
    os.remove(os.path.join(root, "system/bin/getprop"))
    text = run(root, fmt="text")
    assert "; Android product: missing (no getprop)" in text, text

with tempfile.TemporaryDirectory() as root:
    env = run(root)["environment"]
    for key in ("device_model", "product_manufacturer", "product_model"):
        assert value(env[key]) == ("missing", None), (key, env)
    assert (env["power_supplies_status"], env["power_supplies"], env["charger"]) == (
        "missing", [], "no charger"), env
    assert [t["status"] for t in env["temperatures_at_start"]] == ["missing"], env
    # A folder of supplies without an online file: a machine on the mains.
    put(root, "/sys/class/power_supply/battery/status", "Full\n")
    assert run(root)["environment"]["charger"] == "no charger"

# --label: in the help, and refused when empty or longer than 200 bytes.
proc = programs.run(EMULATOR, TIMED, "--help")
assert "--label TEXT" in proc.stdout, proc.stdout
for label, problem in (("", "empty"), ("x" * 201, "longer than 200 bytes")):
    proc = programs.run(EMULATOR, TIMED, "--label", label)
    assert proc.returncode == 2 and f"--label: {problem}" in proc.stderr, proc
with tempfile.TemporaryDirectory() as root:
    assert run(root, "--label", "\u00e9" * 100)["label"] == "\u00e9" * 100  # 200 bytes
print("ok")
