"""Checks the sample simulator home that tools/make-sample-home writes.

Usage: MakeSampleHomeTest.py PATH-TO-make-sample-home
"""

import glob
import hashlib
import os
import plistlib
import re
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
DEVICES = "Library/Developer/CoreSimulator/Devices"
PREVIEWS = "Library/Developer/Xcode/UserData/Previews/Simulator Devices"
TEST_DEVICES = "Library/Developer/XCTestDevices"
MAP = "data/Library/MobileInstallation/LastLaunchServicesMap.plist"
BUNDLES = "data/Containers/Bundle/Application"
DATA = "data/Containers/Data/Application"
GROUPS = "data/Containers/Shared/AppGroup"
METADATA = ".com.apple.mobile_container_manager.metadata.plist"
XCENT = "archived-expanded-entitlements.xcent"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def listed_devices(directory):
    """The device folders with a description, but for the one the simulator is deleting."""
    return [e for e in os.listdir(directory) if os.path.isfile(os.path.join(directory, e, "device.plist"))
            and not load(os.path.join(directory, e, "device.plist")).get("isDeleted", False)]


def deleted_devices(directory):
    return [e for e in os.listdir(directory) if os.path.isfile(os.path.join(directory, e, "device.plist"))
            and load(os.path.join(directory, e, "device.plist")).get("isDeleted", False)]


def generate(home, *args):
    return subprocess.run([sys.executable, GENERATOR, home, *args],
                          capture_output=True, text=True)


def run(*args, **options):
    """The generator with exactly these arguments."""
    return subprocess.run([sys.executable, GENERATOR, *args], capture_output=True, text=True, **options)


def load(path):
    with open(path, "rb") as f:
        return plistlib.load(f)


def png_side(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head.startswith(PNG_SIGNATURE) and head[12:16] == b"IHDR", path
    width, height = struct.unpack(">II", head[16:24])
    assert width == height, path
    return width


def macho_entitlements(data):
    """("thin" or "universal", the __TEXT,__entitlements bytes) of a little-endian 64-bit image or a fat file."""
    if struct.unpack(">I", data[:4])[0] == 0xCAFEBABE:
        count = struct.unpack(">I", data[4:8])[0]
        offset, size = struct.unpack(">2I", data[8 + 8:8 + 16])
        images = [struct.unpack(">2I", data[8 + 20 * i + 8:8 + 20 * i + 16]) for i in range(count)]
        found = {macho_entitlements(data[o:o + n])[1] for o, n in images}
        assert len(found) == 1 and (offset, size) == images[0]
        return "universal", found.pop()
    magic, _, _, _, commands, _, _, _ = struct.unpack("<8I", data[:32])
    assert magic == 0xFEEDFACF
    position = 32
    for _ in range(commands):
        command, size = struct.unpack("<2I", data[position:position + 8])
        if command == 0x19:
            sections = struct.unpack("<I", data[position + 64:position + 68])[0]
            for index in range(sections):
                start = position + 72 + 80 * index
                name, segment, _, length, offset = struct.unpack("<16s16s2QI", data[start:start + 52])
                if name.rstrip(b"\0") == b"__entitlements" and segment.rstrip(b"\0") == b"__TEXT":
                    return "thin", data[offset:offset + length]
        position += size
    raise AssertionError("no __TEXT,__entitlements section")


def tree(home):
    """Relative path → (digest, mtime) of every file and Documents folder; the maps with home-relative paths."""
    result = {}
    for root, dirs, files in os.walk(home):
        for name in files + [d for d in dirs if d == "Documents"]:
            path = os.path.join(root, name)
            digest = None
            if name == "LastLaunchServicesMap.plist":
                digest = repr(load(path)).replace(home, "HOME")
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha1(f.read()).hexdigest()
            mtime = os.stat(path).st_mtime if "Documents" in path else None
            result[os.path.relpath(path, home)] = (digest, mtime)
    return result


class MakeSampleHomeTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.temp.name, "home")

    def tearDown(self):
        self.temp.cleanup()

    def test_layout_ties_every_application_to_its_data(self):
        result = generate(self.home, "--devices", "3", "--apps", "4", "--packages", "6", "--seed", "7")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("3 devices with 4 applications each and 6 packages", result.stdout)

        devices_dir = os.path.join(self.home, DEVICES)
        entries = os.listdir(devices_dir)
        devices = listed_devices(devices_dir)
        self.assertEqual(len(devices), 3)
        self.assertEqual(len(deleted_devices(devices_dir)), 1)
        # plus device_set.plist, a folder without description and the device being deleted
        self.assertEqual(len(entries), 6)

        junk_bundles = 0
        modern_devices = 0
        for udid in devices:
            device = os.path.join(devices_dir, udid)
            info = load(os.path.join(device, "device.plist"))
            self.assertEqual(info["UDID"], udid)
            self.assertTrue(info["deviceType"].startswith("com.apple.CoreSimulator.SimDeviceType."))
            self.assertTrue(info["runtime"].startswith("com.apple.CoreSimulator.SimRuntime."))
            # Newer devices have no launch-services map: their containers are known by metadata only.
            modern = not os.path.exists(os.path.join(device, MAP))
            user = {} if modern else load(os.path.join(device, MAP))["User"]
            described = {load(os.path.join(root, METADATA))["MCMMetadataIdentifier"]
                         for root, _, files in os.walk(os.path.join(device, DATA)) if METADATA in files}
            modern_devices += modern
            identifiers = []
            for container in os.listdir(os.path.join(device, BUNDLES)):
                container = os.path.join(device, BUNDLES, container)
                apps = [e for e in os.listdir(container) if e.endswith(".app")]
                self.assertTrue(os.path.isfile(
                    os.path.join(container, ".com.apple.mobile_container_manager.metadata.plist")))
                if not apps:
                    junk_bundles += 1
                    continue
                bundle = os.path.join(container, apps[0])
                app = load(os.path.join(bundle, "Info.plist"))
                identifiers.append(app["CFBundleIdentifier"])
                for key in ("CFBundleIcons", "CFBundleIcons~ipad"):
                    for icon_set in app.get(key, {}).values():
                        for base in icon_set["CFBundleIconFiles"]:
                            sides = [png_side(os.path.join(bundle, base + suffix))
                                     for suffix in ("@2x.png", ".png")
                                     if os.path.exists(os.path.join(bundle, base + suffix))]
                            self.assertTrue(sides, base)
            self.assertEqual(len(identifiers), 4)
            for identifier in identifiers:
                if identifier in user:
                    entry = user[identifier]
                    self.assertEqual(entry["CFBundleIdentifier"], identifier)
                    self.assertTrue(os.path.isdir(os.path.join(entry["Container"], "Documents")))
                else:
                    markers = [root for root, _, files in os.walk(os.path.join(device, "data/Containers/Data"))
                               if ".simneedle." + identifier in files]
                    self.assertEqual(len(markers), 0 if modern else 1, identifier)
                    self.assertIn(identifier, described)
        self.assertEqual(junk_bundles, 1)
        self.assertEqual(modern_devices, 1)

        downloads = os.path.join(self.home, "Downloads")
        packages = [e for e in os.listdir(downloads) if e.endswith("xcappdata")]
        described = [p for p in packages
                     if "CFBundleIdentifier" in load(os.path.join(downloads, p, "AppDataInfo.plist"))]
        self.assertEqual(len(described), 6)
        self.assertEqual(len(packages), 7)
        for package in packages:
            self.assertTrue(os.listdir(os.path.join(downloads, package, "AppData", "Documents")))

    def test_entitlements_in_both_forms_name_the_app_groups(self):
        result = generate(self.home, "--devices", "2", "--apps", "8", "--packages", "0")
        self.assertEqual(result.returncode, 0, result.stderr)
        forms = set()
        devices_dir = os.path.join(self.home, DEVICES)
        for udid in os.listdir(devices_dir):
            device = os.path.join(devices_dir, udid)
            if not os.path.isdir(os.path.join(device, BUNDLES)):
                continue
            containers = {load(os.path.join(device, GROUPS, name, METADATA))["MCMMetadataIdentifier"]
                          for name in os.listdir(os.path.join(device, GROUPS))}
            entitled = set()
            for container in os.listdir(os.path.join(device, BUNDLES)):
                for bundle in glob.glob(os.path.join(device, BUNDLES, container, "*.app")):
                    executable = os.path.join(bundle, load(os.path.join(bundle, "Info.plist"))["CFBundleExecutable"])
                    if os.path.exists(os.path.join(bundle, XCENT)):
                        forms.add("xcent")
                        groups = load(os.path.join(bundle, XCENT))["com.apple.security.application-groups"]
                    elif os.path.exists(executable):
                        with open(executable, "rb") as f:
                            form, entitlements = macho_entitlements(f.read())
                        forms.add(form)
                        groups = plistlib.loads(entitlements)["com.apple.security.application-groups"]
                    else:
                        continue
                    self.assertTrue(groups)
                    entitled.update(groups)
            retired = {group for group in entitled if group.endswith(".retired")}
            self.assertTrue(retired)
            self.assertEqual(containers, entitled - retired)
        self.assertEqual(forms, {"xcent", "thin", "universal"})

    def test_same_seed_writes_the_same_home(self):
        other = os.path.join(self.temp.name, "other")
        third = os.path.join(self.temp.name, "third")
        for home, seed in ((self.home, "3"), (other, "3"), (third, "4")):
            self.assertEqual(generate(home, "--seed", seed).returncode, 0)
        self.assertEqual(tree(self.home), tree(other))
        self.assertNotEqual(sorted(os.listdir(os.path.join(self.home, DEVICES))),
                            sorted(os.listdir(os.path.join(third, DEVICES))))

    def test_empty_sizes_and_refused_targets(self):
        self.assertEqual(generate(self.home, "--devices", "0", "--apps", "0", "--packages", "0").returncode, 0)
        self.assertEqual(len(os.listdir(os.path.join(self.home, DEVICES))), 3)
        refused = generate(self.home)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("not an empty directory", refused.stderr)
        self.assertNotEqual(generate(self.home + "-x", "--apps", "-1").returncode, 0)

    def test_usage_errors_exit_64_with_the_usage_on_stderr(self):
        for args in ([], ["--devices", "x", self.home], [self.home, "stray"], ["--bogus", self.home],
                     ["--apps", "-1", self.home]):
            refused = run(*args)
            self.assertEqual(refused.returncode, 64, args)
            self.assertEqual(refused.stdout, "", args)
            self.assertTrue(refused.stderr.startswith("usage: make-sample-home "), refused.stderr)
            self.assertIn("--help", refused.stderr)
        self.assertFalse(os.path.exists(self.home))

    def test_help_and_version(self):
        shown = run("--help")
        self.assertEqual(shown.returncode, 0)
        self.assertEqual(shown.stderr, "")
        self.assertTrue(shown.stdout.startswith("usage: make-sample-home "))
        for status in ("exit status: 0 ", ", 1 ", ", 64 "):
            self.assertIn(status, " ".join(shown.stdout.split()))
        version = run("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"^make-sample-home \d+\.\d+\.\d+\n$")
        with open(os.path.join(os.path.dirname(GENERATOR), os.pardir, "CMakeLists.txt"), encoding="utf-8") as f:
            project = re.search(r"project\(Tarnwick VERSION ([0-9.]+)", f.read()).group(1)
        self.assertEqual(version.stdout.split()[1], project)

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full on this system")
    def test_a_failed_write_exits_1_with_a_message(self):
        with open("/dev/full", "w") as full:
            result = subprocess.run([sys.executable, GENERATOR, "--devices", "1", self.home],
                                    stdout=full, stderr=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("make-sample-home: cannot write to standard output:", result.stderr)
        self.assertNotIn("Traceback", result.stderr)

    def test_a_closed_pipe_ends_it_quietly(self):
        reader, writer = os.pipe()
        child = subprocess.Popen([sys.executable, GENERATOR, "--devices", "1", self.home],
                                 stdout=writer, stderr=subprocess.PIPE, text=True)
        os.close(writer)
        os.close(reader)  # long before the home is written and the line printed
        _, errors = child.communicate(timeout=120)
        self.assertEqual(child.returncode, -signal.SIGPIPE)
        self.assertEqual(errors, "")

    def test_extra_device_sets_and_one_booted_device(self):
        self.assertEqual(generate(self.home, "--devices", "3", "--apps", "2", "--extra-sets", "2").returncode, 0)
        states = {}
        for device_set in (DEVICES, PREVIEWS, TEST_DEVICES):
            directory = os.path.join(self.home, device_set)
            devices = listed_devices(directory)
            self.assertEqual(len(devices), 3 if device_set == DEVICES else 2, device_set)
            for udid in devices:
                info = load(os.path.join(directory, udid, "device.plist"))
                self.assertEqual(info["UDID"], udid)
                states.setdefault(info["state"], []).append(device_set)
        self.assertEqual(states[3], [DEVICES])
        self.assertEqual(len(states[1]), 6)

        without = os.path.join(self.temp.name, "without")
        self.assertEqual(generate(without, "--devices", "1", "--extra-sets", "0").returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(without, PREVIEWS)))
        self.assertFalse(os.path.exists(os.path.join(without, TEST_DEVICES)))


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()
