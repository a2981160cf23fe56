#!/usr/bin/env python3
"""A fake adb, for the tests of bench/phones: put on PATH as `adb` (see
install), it answers from folders that stand for devices, and runs a pushed
ARM binary under the qemu of its machine, with CPUBENCH_SYSFS_ROOT set to
the device's fake tree.

$FAKE_ADB_ROOT/devices/<n>/ is a device (named by a number, so that no
path the program reports names its serial):
  device.json  its serial, its state (device, unauthorized, offline; gone once it
               vanished), ABI list, getprop values, whether it has a
               sha256sum, whether a push arrives corrupt (`corrupt_push`),
               `vanish_after`: seconds into a run after which it
               disconnects, killing what runs there, and `old_adb`: its
               adbd predates Android 7, so that shell and exec-out end with
               status 0 whatever the command's status was
  sys/         its fake /sys and /proc (tests/lib/fake_phone.py builds one)
  fs/          its files: fs/data/local/tmp is /data/local/tmp
  procs/       one file per program running there, named by its pid
  log          one line per push (with the ELF class of the file) and
               per command, for the tests to read

Commands: devices [-l], -s SERIAL, get-state, push, pull, shell (through
a pseudo-terminal, as adb shell is: every line end comes out as \\r\\n and
standard error is mixed in), exec-out (the bytes as they are), kill-server.
The device's shell knows what bench/phones and a user send: commands
joined by ; or &&, redirections (>, 2>, 2>&1, <), `exec`, `nohup ... &`,
`echo` (with $$ and $!), getprop, mkdir -p, chmod, rm, cat, sha256sum,
kill, ls.  As on a phone whose ABI list has no 32-bit ABI, a 32-bit
binary does not start there: `Exec format error`, status 126 (and a
64-bit one on a 32-bit phone).  A program
started by exec-out runs in a session of its own, so a client that dies
(Ctrl-C) leaves it running, as adbd does: only `kill` on the device stops
it."""
import hashlib
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import time

TMP = "/data/local/tmp"
QEMU = {40: "qemu-arm", 183: "qemu-aarch64"}  # by e_machine
ABIS_32 = ("armeabi-v7a", "armeabi")


# --- setting devices up, for the tests ------------------------------------
def install(bin_dir):
    """Puts `adb` in bin_dir, a link to this file."""
    os.makedirs(bin_dir, exist_ok=True)
    link = os.path.join(bin_dir, "adb")
    os.symlink(os.path.realpath(__file__), link)
    return link


def add_device(root, serial, abilist, manufacturer, model, state="device",
               vanish_after=None, sha256sum=True, corrupt_push=False, old_adb=False,
               tree=None):
    """A device folder; `tree` writes its /sys (given the folder)."""
    os.makedirs(os.path.join(root, "devices"), exist_ok=True)
    base = os.path.join(root, "devices", str(len(os.listdir(os.path.join(root, "devices")))))
    os.makedirs(os.path.join(base, "fs", TMP.lstrip("/")))
    os.makedirs(os.path.join(base, "procs"))
    os.makedirs(os.path.join(base, "sys"))
    if tree is not None:
        tree(os.path.join(base, "sys"))
    props = {"ro.product.cpu.abilist": abilist,
             "ro.product.manufacturer": manufacturer,
             "ro.product.model": model,
             "ro.product.name": model.lower().replace(" ", "_"),
             "ro.product.device": model.lower().replace(" ", "")[:8],
             "ro.serialno": serial}
    write_json(os.path.join(base, "device.json"),
               {"serial": serial, "state": state, "props": props, "vanish_after": vanish_after,
                "sha256sum": sha256sum, "corrupt_push": corrupt_push, "old_adb": old_adb})
    return base


def folder_of(root, serial):
    folder = os.path.join(root, "devices")
    return next(os.path.join(folder, n) for n in os.listdir(folder)
                if json.load(open(os.path.join(folder, n, "device.json")))["serial"] == serial)


def log_lines(root, serial):
    try:
        with open(os.path.join(folder_of(root, serial), "log")) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def running_pids(root, serial):
    """The programs still running on a device."""
    procs = os.path.join(folder_of(root, serial), "procs")
    return [int(p) for p in os.listdir(procs) if alive(int(p))]


def set_state(root, serial, state):
    d = Device(folder_of(root, serial))
    d.info["state"] = state
    d.save()


# --- the device's side ----------------------------------------------------
def write_json(path, value):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(value, f)
    os.replace(tmp, path)


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


class Device:
    def __init__(self, base):
        self.base = base
        self.info = json.load(open(os.path.join(base, "device.json")))
        self.serial = self.info["serial"]

    def save(self):
        write_json(os.path.join(self.base, "device.json"), self.info)

    def log(self, line):
        with open(os.path.join(self.base, "log"), "a") as f:
            f.write(line + "\n")

    def path(self, device_path):
        """The host's path of a device path (absolute, or under /data/local/tmp)."""
        if not device_path.startswith("/"):
            device_path = TMP + "/" + device_path
        norm = os.path.normpath(device_path)
        return os.path.join(self.base, "fs", norm.lstrip("/"))

    def abis(self):
        return self.info["props"]["ro.product.cpu.abilist"].split(",")


def devices(root):
    folder = os.path.join(root, "devices")
    found = [Device(os.path.join(folder, n)) for n in sorted(os.listdir(folder), key=int)]
    return [d for d in found if d.info["state"] != "gone"]


def elf_machine(path):
    """(class, e_machine) of an ELF file, or None."""
    try:
        with open(path, "rb") as f:
            head = f.read(20)
    except OSError:
        return None
    if len(head) < 20 or head[:4] != b"\x7fELF":
        return None
    return head[4], int.from_bytes(head[18:20], "little")


class Shell:
    """The device's shell, as far as the runner and a user need it."""

    def __init__(self, device, out, err):
        self.device = device
        self.out = out  # binary files
        self.err = err
        self.last_bg = None
        self.pending_echo = None
        self.execs = False

    def say(self, stream, text):
        stream.write(text.encode())
        stream.flush()

    def run(self, line):
        """Runs a command line; its exit status."""
        status = 0
        commands = split_commands(line)
        self.execs = any(w and w[0] == "exec" for _, w in commands)
        for op, words in commands:
            if op == "&&" and status != 0:
                continue
            status = self.simple(words)
        return status

    def simple(self, words):
        words, redirects, background = redirections(words)
        out, err = self.out, self.err
        files = []
        try:
            for fd, target in redirects:
                if target == "&1":
                    err = out
                    continue
                mode = "rb" if fd == 0 else ("ab" if target.startswith(">") else "wb")
                f = open(self.device.path(target.lstrip(">")) if target != "/dev/null"
                         else os.devnull, mode)
                files.append(f)
                if fd == 1:
                    out = f
                elif fd == 2:
                    err = f
            if not words:
                return 0
            if words[0] == "exec":
                words = words[1:]
            if words[0] == "nohup":
                return self.program(words[1:], out, err, background=True)
            if background:
                return self.program(words, out, err, background=True)
            builtin = getattr(self, "cmd_" + words[0].replace("-", "_"), None)
            if builtin is not None and "/" not in words[0]:
                return builtin(words[1:], out, err)
            return self.program(words, out, err)
        except OSError as e:
            self.say(err, f"/system/bin/sh: {e.strerror}\n")
            return 1
        finally:
            for f in files:
                f.close()

    def program(self, words, out, err, background=False):
        """Runs a pushed binary under qemu, as the device would."""
        name = words[0]
        host = self.device.path(name)
        if "/" not in name or not os.path.isfile(host):
            self.say(err, f"/system/bin/sh: {name}: inaccessible or not found\n")
            return 127
        if not os.access(host, os.X_OK):
            self.say(err, f"/system/bin/sh: {name}: can't execute: Permission denied\n")
            return 126
        elf = elf_machine(host)
        if elf is None or elf[1] not in QEMU:
            self.say(err, f"/system/bin/sh: {name}: Exec format error\n")
            return 126
        if (elf[0] == 1 and not any(a in ABIS_32 for a in self.device.abis())) or \
                (elf[0] == 2 and "arm64-v8a" not in self.device.abis()):
            self.say(err, f"/system/bin/sh: {name}: Exec format error\n")
            return 126
        env = dict(os.environ, CPUBENCH_SYSFS_ROOT=os.path.join(self.device.base, "sys"))
        # A device is its own CPU, with no sysroot: not the test leg's
        # choice of core, which names an AArch64 one qemu-arm has not.
        env.pop("QEMU_LD_PREFIX", None)
        env.pop("QEMU_CPU", None)
        self.device.log("run " + " ".join(words))
        proc = subprocess.Popen([QEMU[elf[1]], host] + words[1:], env=env,
                                cwd=self.device.path(TMP), stdin=subprocess.DEVNULL,
                                stdout=out if out is not self.out or background else subprocess.PIPE,
                                stderr=err if err is not self.out else subprocess.STDOUT,
                                start_new_session=True)
        open(os.path.join(self.device.base, "procs", str(proc.pid)), "w").close()
        if background:
            self.last_bg = proc.pid
            return 0
        started = time.monotonic()
        if self.pending_echo is not None:
            # `echo $$; exec PROGRAM`: the shell's pid is the program's.
            self.say(self.out, self.pending_echo.replace("\0", str(proc.pid)))
            self.pending_echo = None
        status = self.follow(proc)
        self.device.log(f"ran {time.monotonic() - started:.3f} s")
        return status

    def follow(self, proc):
        """Passes the program's output on to the end; the device may vanish."""
        vanish = self.device.info.get("vanish_after")
        deadline = time.monotonic() + vanish if vanish is not None else None
        if proc.stdout is not None:
            os.set_blocking(proc.stdout.fileno(), False)
        while True:
            if proc.stdout is not None:
                chunk = proc.stdout.read(65536)
                if chunk:
                    self.out.write(chunk)
                    self.out.flush()
            if proc.poll() is not None and (proc.stdout is None or not chunk):
                if proc.stdout is not None:
                    rest = proc.stdout.read()
                    if rest:
                        self.out.write(rest)
                        self.out.flush()
                break
            if deadline is not None and time.monotonic() >= deadline:
                proc.kill()
                proc.wait()
                self.device.info["state"] = "gone"
                self.device.save()
                self.device.log("vanished")
                # The client sees the stream end, and says nothing more.
                sys.exit(1)
            if server_killed():
                sys.stderr.write("error: protocol fault (couldn't read status): "
                                 "Connection reset by peer\n")
                sys.exit(1)
            time.sleep(0.02)
        status = proc.returncode
        return 128 - status if status < 0 else status

    # Builtins and the device's toys.
    def cmd_echo(self, args, out, err):
        words = []
        if "$$" in args and self.execs and out is self.out:
            self.pending_echo = " ".join("\0" if a == "$$" else a for a in args) + "\n"
            return 0
        for a in args:
            if a == "$$":
                a = str(os.getpid())
            elif a == "$!":
                a = str(self.last_bg) if self.last_bg else ""
            words.append(a)
        self.say(out, " ".join(words) + "\n")
        return 0

    def cmd_getprop(self, args, out, err):
        props = self.device.info["props"]
        if args:
            self.say(out, props.get(args[0], "") + "\n")
        else:
            self.say(out, "".join(f"[{k}]: [{v}]\n" for k, v in sorted(props.items())))
        return 0

    def cmd_mkdir(self, args, out, err):
        for a in args:
            if a != "-p":
                os.makedirs(self.device.path(a), exist_ok=True)
        return 0

    def cmd_chmod(self, args, out, err):
        mode = int(args[0], 8)
        for a in args[1:]:
            os.chmod(self.device.path(a), mode)
        return 0

    def cmd_rm(self, args, out, err):
        for a in args:
            if a.startswith("-"):
                continue
            p = self.device.path(a)
            if os.path.isdir(p):
                shutil.rmtree(p)
            elif os.path.lexists(p):
                os.unlink(p)
        return 0

    def cmd_cat(self, args, out, err):
        status = 0
        for a in args:
            try:
                with open(self.device.path(a), "rb") as f:
                    out.write(f.read())
            except OSError:
                self.say(err, f"cat: {a}: No such file or directory\n")
                status = 1
        out.flush()
        return status

    def cmd_ls(self, args, out, err):
        for a in args or [TMP]:
            p = self.device.path(a)
            if not os.path.exists(p):
                self.say(err, f"ls: {a}: No such file or directory\n")
                return 1
            self.say(out, "".join(n + "\n" for n in sorted(os.listdir(p)))
                     if os.path.isdir(p) else a + "\n")
        return 0

    def cmd_sha256sum(self, args, out, err):
        if not self.device.info.get("sha256sum", True):
            self.say(err, "/system/bin/sh: sha256sum: inaccessible or not found\n")
            return 127
        status = 0
        for a in args:
            try:
                with open(self.device.path(a), "rb") as f:
                    self.say(out, f"{hashlib.sha256(f.read()).hexdigest()}  {a}\n")
            except OSError:
                self.say(err, f"sha256sum: {a}: No such file or directory\n")
                status = 1
        return status

    def cmd_kill(self, args, out, err):
        sig = signal.SIGTERM
        status = 0
        for a in args:
            if a.startswith("-"):
                name = a[1:]
                sig = int(name) if name.isdigit() else getattr(signal, "SIG" + name.upper())
                continue
            pid = int(a) if a.isdigit() else -1
            mine = os.path.exists(os.path.join(self.device.base, "procs", str(pid)))
            if sig == 0 and mine and alive(pid):
                continue
            if not mine or not alive(pid):
                self.say(err, f"kill: {a}: No such process\n")
                status = 1
                continue
            os.kill(pid, sig)
        return status


def split_commands(line):
    """[(operator before it, words)] for commands joined by ; && and &."""
    lex = shlex.shlex(line, posix=True, punctuation_chars=";&|<>")
    lex.whitespace_split = True
    commands, words, op = [], [], ";"
    for tok in lex:
        if tok in (";", "&&"):
            commands.append((op, words))
            words, op = [], tok
        elif tok == "&":
            words.append("&")
            commands.append((op, words))
            words, op = [], ";"
        else:
            words.append(tok)
    if words:
        commands.append((op, words))
    return commands


def redirections(words):
    """(words, [(fd, target)], background); `2 >` is standard error."""
    out, redirects, background = [], [], False
    i = 0
    while i < len(words):
        w = words[i]
        if w == "&" and i == len(words) - 1:
            background = True
        elif w in (">", ">>", "<", ">&") and i + 1 < len(words):
            fd = 0 if w == "<" else 1
            if out and out[-1] == "2" and w != "<":
                out.pop()
                fd = 2
            target = words[i + 1]
            if w == ">&":
                target = "&" + target
            elif w == ">>":
                target = ">" + target
            redirects.append((fd, target))
            i += 1
        else:
            out.append(w)
        i += 1
    return out, redirects, background


def server_killed():
    return os.path.exists(os.path.join(os.environ["FAKE_ADB_ROOT"], "server-killed"))


# --- the client -----------------------------------------------------------
def fail(text, status=1):
    sys.stderr.write(text + "\n")
    sys.exit(status)


def pick(root, serial):
    listed = devices(root)
    if serial is None:
        serial = os.environ.get("ANDROID_SERIAL")
    if serial is None:
        if not listed:
            fail("adb: no devices/emulators found")
        if len(listed) > 1:
            fail("adb: more than one device/emulator")
        d = listed[0]
    else:
        found = [d for d in listed if d.serial == serial]
        if not found:
            fail(f"adb: device '{serial}' not found")
        d = found[0]
    if d.info["state"] == "unauthorized":
        fail("adb: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
             "Try 'adb kill-server' if that seems wrong.\n"
             "Otherwise check for a confirmation dialog on your device.")
    if d.info["state"] == "offline":
        fail("adb: device offline")
    return d


def devices_list(root, long):
    lines = ["List of devices attached"]
    for i, d in enumerate(devices(root), 1):
        state = d.info["state"]
        extra = ""
        if long:
            extra = f" usb:1-{i}"
            if state == "device":
                p = d.info["props"]
                extra += (f" product:{p['ro.product.name']} "
                          f"model:{p['ro.product.model'].replace(' ', '_')} "
                          f"device:{p['ro.product.device']}")
            extra += f" transport_id:{i}"
        lines.append(f"{d.serial:<22} {state}{extra}")
    sys.stdout.write("\n".join(lines) + "\n\n")


class PtyOut:
    """What a pseudo-terminal makes of the output: \\r\\n line ends."""

    def __init__(self, raw):
        self.raw = raw

    def write(self, data):
        self.raw.write(data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))

    def flush(self):
        self.raw.flush()


def main(argv):
    root = os.environ["FAKE_ADB_ROOT"]
    serial = None
    while argv and argv[0] == "-s":
        serial = argv[1]
        argv = argv[2:]
    if not argv:
        fail("adb: no command given")
    cmd, args = argv[0], argv[1:]
    if cmd == "devices":
        devices_list(root, "-l" in args)
        return 0
    if cmd == "kill-server":
        open(os.path.join(root, "server-killed"), "w").close()
        return 0
    if cmd == "start-server":
        return 0
    if server_killed():
        # The next command starts the server again.
        os.unlink(os.path.join(root, "server-killed"))
        sys.stderr.write("* daemon not running; starting now at tcp:5037\n"
                         "* daemon started successfully\n")
    device = pick(root, serial)
    if cmd == "get-state":
        print(device.info["state"])
        return 0
    if cmd == "push":
        *sources, target = args
        for src in sources:
            dest = device.path(target)
            if os.path.isdir(dest):
                dest = os.path.join(dest, os.path.basename(src))
            if not os.path.isdir(os.path.dirname(dest)):
                fail(f"adb: error: failed to copy '{src}' to '{target}': remote "
                     "couldn't create file: No such file or directory")
            shutil.copy(src, dest)
            if device.info.get("corrupt_push"):
                # A bad cable or a full disk: the last byte arrives wrong.
                with open(dest, "r+b") as f:
                    f.seek(-1, os.SEEK_END)
                    last = f.read(1)
                    f.seek(-1, os.SEEK_END)
                    f.write(bytes([last[0] ^ 0xFF]))
            elf = elf_machine(dest)
            bits = {1: "32-bit", 2: "64-bit"}.get(elf[0], "?") if elf else "not ELF"
            device.log(f"push {target} {bits}")
            print(f"{src}: 1 file pushed, 0 skipped. 100.0 MB/s "
                  f"({os.path.getsize(src)} bytes in 0.010s)")
        return 0
    if cmd == "pull":
        src, dest = args
        host = device.path(src)
        if not os.path.isfile(host):
            fail(f"adb: error: failed to stat remote object '{src}': No such file or directory")
        if os.path.isdir(dest):
            dest = os.path.join(dest, os.path.basename(src))
        shutil.copy(host, dest)
        print(f"{src}: 1 file pulled, 0 skipped. 100.0 MB/s")
        return 0
    if cmd in ("shell", "exec-out"):
        if not args:
            fail("adb: an interactive shell is not faked")
        line = " ".join(args)
        device.log(f"{cmd} {line}")
        raw = sys.stdout.buffer
        if cmd == "shell":
            out = PtyOut(raw)
            status = Shell(device, out, out).run(line)
        else:
            # exec-out: one stream; the device's standard error goes into it.
            status = Shell(device, raw, raw).run(line)
        return 0 if device.info.get("old_adb") else status
    fail(f"adb: unknown command {cmd}")
    return 1


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        sys.exit(130)
