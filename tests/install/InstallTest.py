#!/usr/bin/env python3
"""Installs the built tree into a temporary prefix, checks that every file lands
in its standard place, and starts the installed programs there: the window on
the offscreen platform (until its log shows the first scan done) and the
headless inventory.

Usage: InstallTest.py CMAKE BUILD_DIR MAKE_SAMPLE_HOME
"""
import os
import subprocess
import sys
import tempfile
import time

EXPECTED = [
    "bin/tarnwick",
    "bin/tarnwick-inventory",
    "bin/tarnwick-data",
    "share/tarnwick/iphone.png",
    "share/tarnwick/ipad.png",
    "share/tarnwick/missing.png",
    "share/tarnwick/helpdialog.rtf",
    "share/tarnwick/needle.swifttt",
    "share/tarnwick/icons/256.png",
    "share/applications/org.tarnwick.Tarnwick.desktop",
    "share/metainfo/org.tarnwick.Tarnwick.metainfo.xml",
    "share/icons/hicolor/scalable/apps/org.tarnwick.Tarnwick.svg",
] + [f"share/icons/hicolor/{size}x{size}/apps/org.tarnwick.Tarnwick.png" for size in (16, 24, 32, 48, 64, 128, 256)]


def wait_for_scan(window, log, deadline):
    """Whether the running window logged a finished scan before the deadline."""
    while time.monotonic() < deadline and window.poll() is None:
        if os.path.isfile(log):
            with open(log, encoding="utf-8", errors="replace") as lines:
                if "Refresh Done Found" in lines.read():
                    return True
        time.sleep(0.1)
    return False


def main():
    cmake, build, make_sample_home = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        missing = [path for path in EXPECTED if not os.path.isfile(os.path.join(prefix, path))]
        if missing:
            sys.exit("not installed: " + ", ".join(missing))

        home = os.path.join(scratch, "home")
        subprocess.run([sys.executable, make_sample_home, "--devices", "2", "--apps", "3", "--packages", "1", home],
                       check=True, stdout=subprocess.DEVNULL)
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen",
                           TARNWICK_SERVER_URL="http://127.0.0.1:9")
        log = os.path.join(home, "Library/Logs/Tarnwick/Tarnwick.log")
        errors = os.path.join(scratch, "window.err")
        with open(errors, "w") as error_stream:
            window = subprocess.Popen([os.path.join(prefix, "bin/tarnwick")], env=environment,
                                      stdout=subprocess.DEVNULL, stderr=error_stream)
            try:
                scanned = wait_for_scan(window, log, deadline=time.monotonic() + 240)
            finally:
                window.kill()
                window.wait()
        if not scanned:
            with open(errors, encoding="utf-8", errors="replace") as error_text:
                sys.exit(f"the installed window did not show its first scan:\n{error_text.read()}")

        inventory = subprocess.run([os.path.join(prefix, "bin/tarnwick-inventory")], env=environment, timeout=120,
                                   capture_output=True, text=True)
        if inventory.returncode != 0 or not inventory.stdout.strip():
            sys.exit(f"the installed inventory did not run (exit {inventory.returncode}):\n{inventory.stderr}")


if __name__ == "__main__":
    main()
