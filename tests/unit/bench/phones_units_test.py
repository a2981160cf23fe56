"""bench/phones's decisions on constructed inputs: the parsing of `adb
devices -l` (every state adb prints, the daemon's lines, a pty's \\r\\n),
of getprop through a pseudo-terminal, the ABI chosen for each ABI list and
--abi, and the labels (no serial unless two devices share a model or
--label-serial asks), in tables of cases.
Usage: phones_units_test.py <bench/phones>"""
import importlib.machinery
import sys
import types

sys.dont_write_bytecode = True
# bench/phones has no .py, so it is loaded into a plain module by hand.
phones = types.ModuleType("phones")
phones.__file__ = sys.argv[1]
importlib.machinery.SourceFileLoader("phones", sys.argv[1]).exec_module(phones)

listing = ("* daemon not running; starting now at tcp:5037\r\n"
           "* daemon started successfully\r\n"
           "List of devices attached\r\n"
           "R58N90ABCDEF           device usb:1-1 product:dm3qxxx model:SM_S918B device:dm3q transport_id:3\r\n"
           "27151FDH2001           unauthorized usb:1-2 transport_id:4\r\n"
           "0123456789AB           offline transport_id:5\r\n"
           "emulator-5554          device product:sdk_gphone64 model:sdk_gphone64_arm64 device:emu64a transport_id:1\r\n"
           "ZY22FFF                no permissions (missing udev rules? user is in the plugdev group); see [http://developer.android.com/tools/device.html] usb:1-3 transport_id:6\r\n"
           "\r\n")
got = phones.parse_devices(listing)
want = [("R58N90ABCDEF", "device", "SM_S918B", "1-1"),
        ("27151FDH2001", "unauthorized", None, "1-2"),
        ("0123456789AB", "offline", None, None),
        ("emulator-5554", "device", "sdk_gphone64_arm64", None),
        ("ZY22FFF", "no permissions", None, "1-3")]
assert [(d["serial"], d["state"], d.get("model"), d.get("usb")) for d in got] == want, got
assert phones.parse_devices("List of devices attached\n\n") == []
print("ok: adb devices -l, every state")

props = phones.parse_getprop("[ro.product.cpu.abilist]: [arm64-v8a,armeabi-v7a]\r\n"
                             "[ro.product.model]: [Pixel 6]\r\n[ro.empty]: []\r\n")
assert props == {"ro.product.cpu.abilist": "arm64-v8a,armeabi-v7a",
                 "ro.product.model": "Pixel 6", "ro.empty": ""}, props
print("ok: getprop through a pseudo-terminal")

BOTH = "arm64-v8a,armeabi-v7a,armeabi"
for abilist, wanted, abis, error in [
        ("arm64-v8a", "auto", ["arm64-v8a"], None),
        (BOTH, "auto", ["arm64-v8a"], None),
        ("armeabi-v7a,armeabi", "auto", ["armeabi-v7a"], None),
        (BOTH, "all", ["arm64-v8a", "armeabi-v7a"], None),
        ("arm64-v8a", "all", ["arm64-v8a"], None),
        (BOTH, "armeabi-v7a", ["armeabi-v7a"], None),
        ("arm64-v8a", "armeabi-v7a", [], "does not run armeabi-v7a (its ABIs: arm64-v8a)"),
        ("armeabi-v7a", "arm64-v8a", [], "does not run arm64-v8a"),
        ("x86_64,x86", "auto", [], "runs none of arm64-v8a, armeabi-v7a (its ABIs: x86_64,x86)"),
        ("armeabi", "all", [], "runs none of"),
        ("", "auto", [], "none listed")]:
    got_abis, got_error = phones.choose_abis(abilist, wanted)
    assert got_abis == abis, (abilist, wanted, got_abis)
    assert (error is None) == (got_error is None) and (error is None or error in got_error), \
        (abilist, wanted, got_error)
print("ok: the ABI for each list and --abi")


def dev(serial, maker, model):
    return (serial, {"ro.product.manufacturer": maker, "ro.product.model": model})


for devices, with_serial, want in [
        ([dev("R58N90ABCDEF", "samsung", "SM-S918B")], False, ["samsung SM-S918B"]),
        # A model that names its maker is not named twice.
        ([dev("1", "Google", "Pixel 6"), dev("2", "OnePlus", "OnePlus 9 Pro")], False,
         ["Google Pixel 6", "OnePlus 9 Pro"]),
        ([dev("AAAA0000X111", "Google", "Pixel 7"), dev("BBBB0000Y222", "Google", "Pixel 7"),
          dev("CCCC0000Z333", "Google", "Pixel 8")], False,
         ["Google Pixel 7 X111", "Google Pixel 7 Y222", "Google Pixel 8"]),
        ([dev("AAAA0000X111", "Google", "Pixel 8")], True, ["Google Pixel 8 X111"]),
        ([dev("S", "  Fair ", "Phone  4 ")], False, ["Fair Phone 4"]),
        ([dev("S", "", "")], False, ["unknown device"])]:
    got = phones.labels(devices, with_serial)
    assert [got[s] for s, _ in devices] == want, (devices, got)
for label, name in [("Google Pixel 7", "Google Pixel 7"), ("a/b", "a_b"),
                    ("..hidden", "hidden"), ("tab\there", "tab_here")]:
    assert phones.file_name(label) == name, (label, phones.file_name(label))
print("ok: labels, and their file names")
