#!/usr/bin/env python3
"""The installed Windows program under wine, driven as a lab would drive it.

Usage: wine_smoke.py --installed DIR --server DEV_LAB_SERVER --out DIR

Runs in the wine prefix of WINEPREFIX (made by the caller) against the
development lab server on loopback, on Xvfb displays of its own:
  1. 1366 x 768 at 96 DPI: the window shows inside the screen, the sign-in is
     typed with real X input (the accessibility bus does not reach wine), the
     server answers the session's requests, session.json holds the token
     only in protected form ("qsec1:") and no file of the data folder holds
     it plain, a report print writes its page under Documents and, with no
     program for .html, says so, and Alt+F4 ends the program with 0;
  2. the next start restores the session: it asks the server with the stored
     token without signing in again, and ends with 0 too; a start without
     APPDATA keeps its data under %USERPROFILE%\\Qor_Lab_ERP instead;
  3. 1920 x 1080 at 144 DPI (wine's LogPixels): the restored window again
     fits the screen;
  4. with the server stopped and the kept session gone, the same account
     signs in offline and its session is kept again, protected.
Screenshots of the signed-in window go into --out. The times from the start
of orvanta.exe to its visible window are printed, as figures, not limits.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

WINDOW_TITLE = "Qor Pathology Lab ERP - Windows 11"
failures = []


def check(ok, what):
    print("  %s %s" % ("ok  " if ok else "FAIL", what), flush=True)
    if not ok:
        failures.append(what)
    return ok


def wine_tool(name):
    for candidate in (shutil.which(name), "/usr/lib/wine/" + name):
        if candidate and os.path.exists(candidate):
            return candidate
    raise SystemExit("wine_smoke: %s not found" % name)


def wait_for(predicate, timeout, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


class Display:
    """An Xvfb of our own, on the first free number from 110."""

    def __init__(self, width, height):
        for number in range(110, 140):
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            self.proc = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % (width, height),
                                          "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number) or self.proc.poll() is not None, 10) \
                    and self.proc.poll() is None:
                self.name = ":%d" % number
                self.size = (width, height)
                return
        raise SystemExit("wine_smoke: no Xvfb display could be started")

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def xdotool(display, *args):
    result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display.name),
                            capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else ""


def window_picture(display, window):
    """The window's pixels as rows of bytes (xwd's header cut off), or None."""
    result = subprocess.run(["xwd", "-display", display.name, "-id", window, "-silent"], capture_output=True)
    data = result.stdout
    if result.returncode != 0 or len(data) < 100:
        return None
    # The header's big-endian words: its size, ..., the width (4), the
    # height (5), ..., the bytes per line (12), then the colour map.
    words = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 100, 4)]
    header, height, line, colours = words[0], words[5], words[12], words[19]
    start = header + 12 * colours
    return [data[start + row * line:start + (row + 1) * line] for row in range(height)]


def changed_pixels(before, after):
    if before is None or after is None or len(before) != len(after):
        return None
    count = 0
    for a, b in zip(before, after):
        if a != b:
            count += sum(1 for i in range(0, len(a), 4) if a[i:i + 4] != b[i:i + 4])
    return count


def wait_until_settled(program, timeout=20, calm=0.6, step=0.15):
    """Waits until the window has painted nothing new for `calm` seconds: the
    program has built its page and waits for input. A text cursor's blink
    (a few dozen pixels) does not count as painting. Returns the seconds
    waited, or None when it did not settle within `timeout`."""
    started = time.monotonic()
    end = started + timeout
    last = window_picture(program.display, program.window)
    calm_since = time.monotonic()
    while time.monotonic() < end:
        time.sleep(step)
        picture = window_picture(program.display, program.window)
        changed = changed_pixels(last, picture)
        last = picture
        if changed is None or changed > 64:
            calm_since = time.monotonic()
        elif time.monotonic() - calm_since >= calm:
            return time.monotonic() - started
    print("  note: the window was still painting after %d s" % timeout, flush=True)
    return None


def screenshot(display, path):
    subprocess.run(["import", "-display", display.name, "-window", "root", path], check=False)
    print("  screenshot %s" % path, flush=True)


class Server:
    def __init__(self, binary, folder):
        self.log_path = os.path.join(folder, "server.log")
        self.state = os.path.join(folder, "server-state.json")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([binary, "--port", "0", "--state", self.state], stdout=self.log,
                                     stderr=subprocess.STDOUT)
        found = wait_for(lambda: re.search(r"Listening on (http://127\.0\.0\.1:\d+)", self.text()), 30)
        if not found:
            raise SystemExit("wine_smoke: the development server did not start")
        self.url = found.group(1)

    def text(self):
        with open(self.log_path) as f:
            return f.read()

    def lines(self):
        return self.text().splitlines()

    def tokens(self):
        with open(self.state) as f:
            return json.load(f).get("tokens", [])

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.log.close()


class Program:
    """orvanta.exe under wine on a display; ends by Alt+F4."""

    def __init__(self, installed, display, server, log_path, unset=()):
        env = dict(os.environ, DISPLAY=display.name, QOR_LAB_ERP_BASE_URL=server.url)
        env.pop("QT_QPA_PLATFORM", None)
        self.display = display
        self.log = open(log_path, "w")
        self.started = time.monotonic()
        exe = os.path.join(installed, "orvanta.exe")
        if unset:
            # Wine sets the profile's variables (APPDATA, USERPROFILE) from
            # its registry whatever the Unix environment holds: a variable
            # is taken away by a batch file, which then runs the program and
            # ends with its exit code.
            batch = os.path.splitext(log_path)[0] + ".bat"
            with open(batch, "w", newline="\r\n") as f:
                f.write("@echo off\n")
                f.writelines("set %s=\n" % name for name in unset)
                f.write('"Z:%s"\nexit /b %%errorlevel%%\n' % exe.replace("/", "\\"))
            command = [wine_tool("wine64"), "cmd", "/c", "Z:" + batch.replace("/", "\\")]
        else:
            command = [wine_tool("wine64"), exe]
        self.proc = subprocess.Popen(command, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.window = wait_for(lambda: xdotool(display, "search", "--onlyvisible", "--name", WINDOW_TITLE)
                               .split("\n")[0] or (self.proc.poll() is not None and "gone"), 60)
        self.shown_after = time.monotonic() - self.started
        if self.window == "gone":
            self.window = None
        else:
            self.park_pointer()

    def geometry(self):
        out = xdotool(self.display, "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return tuple(int(values.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def park_pointer(self):
        # Out of the way in the screen's corner: a tooltip that opens under
        # the pointer is a window of its own and, without a window manager,
        # can take the keyboard from the program's window.
        xdotool(self.display, "mousemove", str(self.display.size[0] - 1), str(self.display.size[1] - 1))

    def keys(self, *keys):
        xdotool(self.display, "windowfocus", "--sync", self.window)
        xdotool(self.display, "key", "--delay", "30", *keys)

    def type(self, text):
        xdotool(self.display, "windowfocus", "--sync", self.window)
        xdotool(self.display, "type", "--delay", "25", text)

    def close(self):
        if self.window is None:
            try:
                code = self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                code = None
            self.log.close()
            return code
        # Keys pressed while the program is still busy building a page can go
        # to no window under wine without a window manager: a settled program
        # gets the keys, and a press that found no focus is made again.
        self.park_pointer()
        wait_until_settled(self)
        code = None
        for attempt in range(1, 4):
            self.keys("alt+F4")
            try:
                code = self.proc.wait(timeout=10 if attempt < 3 else 15)
                if attempt > 1:
                    print("  note: Alt+F4 pressed %d times" % attempt, flush=True)
                break
            except subprocess.TimeoutExpired:
                pass
        if code is None:
            self.proc.kill()
        self.log.close()
        return code


def profile_folder(prefix, *below):
    users = os.path.join(prefix, "drive_c", "users")
    for user in sorted(os.listdir(users)):
        folder = os.path.join(users, user, *below)
        if os.path.isdir(folder):
            return folder
    return None


def appdata_folder(prefix):
    return profile_folder(prefix, "AppData", "Roaming", "Qor_Lab_ERP", "windows11")


def check_protected_session(data, tokens, where):
    """session.json of `data` holds the newest token only as qsec1:, and no file there holds it plain."""
    if not (data and tokens):
        return
    with open(os.path.join(data, "session.json")) as f:
        session = json.load(f)
    check(str(session.get("token", "")).startswith("qsec1:"),
          "%s: session.json holds the token as qsec1: (%s...)" % (where, str(session.get("token", ""))[:12]))
    plain = [name for name in os.listdir(data)
             if os.path.isfile(os.path.join(data, name))
             and any(t.encode() in open(os.path.join(data, name), "rb").read() for t in tokens)]
    check(not plain, "%s: no file of the data folder holds a token in plain form (%s)" % (where, plain))


def sign_in(program, server):
    """Types the demo sign-in; True when the server accepted it and answered the dashboard."""
    mark = len(server.lines())
    wait_until_settled(program)
    program.type("admin@demo.lab")
    program.keys("Tab")
    program.type("demo1234")
    program.keys("Return")
    ok = check(wait_for_requests(server, mark, r"^POST /api/v1/desktop/login -> 200", 30) is not None,
               "the typed sign-in reaches the server and is accepted")
    return check(wait_for_requests(server, mark, r"^GET /api/v1/dashboard -> 200", 30) is not None,
                 "the dashboard is asked for with the session's token and answered") and ok


def check_shown(program, display, what):
    check(program.window is not None, "%s: the window is shown (after %.1f s)" % (what, program.shown_after))
    if program.window is None:
        return False
    print("  figure: window shown %.2f s after orvanta.exe started (%s)" % (program.shown_after, what), flush=True)
    x, y, w, h = program.geometry()
    check(x >= 0 and y >= 0 and x + w <= display.size[0] and y + h <= display.size[1],
          "%s: the window (%d,%d %dx%d) lies inside the %dx%d screen" % (what, x, y, w, h, *display.size))
    return True


def check_refused_report_print(program, server, prefix, out):
    """Reports (Alt+4), the first row's print: the page is written under
    Documents\\Qor_Lab_ERP\\Reports and, as wine opens no .html, the program
    says "Could Not Open the Report Page" (seen in the screenshot)."""
    def pages():
        reports = profile_folder(prefix, "Documents", "Qor_Lab_ERP", "Reports")
        return reports and [os.path.join(reports, n) for n in os.listdir(reports)
                            if n.startswith("Report_") and n.endswith(".html")]
    mark = len(server.lines())
    program.keys("alt+4")
    check(wait_for_requests(server, mark, r"^GET /api/v1/reports\b.* -> 200", 30) is not None,
          "Alt+4 opens Reports, which asks the server for the list")
    wait_until_settled(program)
    # The print button of the first report row of the demo lab, in the
    # window at 1366 x 768 and 96 DPI.
    x, y, _, _ = program.geometry()
    xdotool(program.display, "mousemove", str(x + 1152), str(y + 474), "click", "1")
    page = wait_for(pages, 15)
    check(bool(page), "a report print writes its page under Documents\\Qor_Lab_ERP\\Reports (%s)"
          % (os.path.basename(page[0]) if page else None))
    wait_until_settled(program)
    screenshot(program.display, os.path.join(out, "wine-report-print-refused-1366x768.png"))
    program.park_pointer()
    program.keys("Return")  # the alert's OK
    wait_until_settled(program)
    # Wine's Documents is the Unix home folder: the page is not left there.
    if page:
        shutil.rmtree(os.path.dirname(os.path.dirname(page[0])), ignore_errors=True)


def wait_for_requests(server, after, pattern, timeout):
    return wait_for(lambda: [l for l in server.lines()[after:] if re.search(pattern, l)], timeout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--installed", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    prefix = os.environ["WINEPREFIX"]
    work = os.path.join(args.out, "wine-smoke")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wineserver = wine_tool("wineserver")

    server = Server(args.server, work)
    small = Display(1366, 768)
    try:
        # 1. First start, sign-in, the protected token, a printout, Alt+F4.
        print("wine smoke: first start at 1366x768, 96 DPI", flush=True)
        program = Program(args.installed, small, server, os.path.join(work, "orvanta-1.log"))
        if check_shown(program, small, "first start"):
            sign_in(program, server)
            wait_until_settled(program)
            screenshot(small, os.path.join(args.out, "wine-signed-in-1366x768.png"))

            data = appdata_folder(prefix)
            check(data is not None, "the data folder lies under %APPDATA%\\Qor_Lab_ERP\\windows11")
            tokens = server.tokens()
            check(len(tokens) == 1, "the server issued one token")
            check_protected_session(data, tokens, "%APPDATA%")
            check_refused_report_print(program, server, prefix, args.out)
            code = program.close()
            check(code == 0, "Alt+F4 ends the program with 0 (found %s)" % code)
        else:
            program.close()

        # 2. The next start restores the session with the stored token.
        print("wine smoke: second start restores the session", flush=True)
        mark = len(server.lines())
        program = Program(args.installed, small, server, os.path.join(work, "orvanta-2.log"))
        if check_shown(program, small, "second start"):
            check(wait_for_requests(server, mark, r"^GET /api/v1/dashboard -> 200", 30) is not None,
                  "the restored session asks the server with its token and is answered")
            check(not [l for l in server.lines()[mark:] if "/desktop/login" in l], "no second sign-in")
            code = program.close()
            check(code == 0, "Alt+F4 ends the restored program with 0 (found %s)" % code)
        else:
            program.close()

        # 2b. Without APPDATA the data folder is %USERPROFILE%\Qor_Lab_ERP:
        # no session there yet, so the sign-in shows and its session is kept
        # in that folder, protected as before.
        print("wine smoke: a start without APPDATA keeps its data under %USERPROFILE%", flush=True)
        program = Program(args.installed, small, server, os.path.join(work, "orvanta-noappdata.log"),
                          unset=("APPDATA",))
        if check_shown(program, small, "start without APPDATA"):
            sign_in(program, server)
            def kept_session():
                folder = profile_folder(prefix, "Qor_Lab_ERP", "windows11")
                return folder if folder and os.path.exists(os.path.join(folder, "session.json")) else None
            data = wait_for(kept_session, 10)
            check(data is not None, "without APPDATA the session is kept under %USERPROFILE%\\Qor_Lab_ERP\\windows11")
            check_protected_session(data, server.tokens(), "%USERPROFILE%")
            code = program.close()
            check(code == 0, "Alt+F4 ends the program started without APPDATA with 0 (found %s)" % code)
        else:
            program.close()
    finally:
        small.stop()

    # 3. At 144 DPI on a 1920 x 1080 screen. LogPixels is read when the wine
    # server starts: it is set through the server still up from the last
    # start, which is then ended (saving the registry) and waited for.
    print("wine smoke: third start at 1920x1080, 144 DPI", flush=True)
    subprocess.run([wine_tool("wine64"), "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", "144", "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False)
    subprocess.run([wineserver, "-k"], check=False)
    subprocess.run([wineserver, "-w"], check=False)
    large = Display(1920, 1080)
    try:
        mark = len(server.lines())
        program = Program(args.installed, large, server, os.path.join(work, "orvanta-3.log"))
        if check_shown(program, large, "144 DPI start"):
            check(wait_for_requests(server, mark, r"^GET /api/v1/dashboard -> 200", 30) is not None,
                  "at 144 DPI the restored session is answered")
            wait_until_settled(program)
            screenshot(large, os.path.join(args.out, "wine-signed-in-144dpi.png"))
            code = program.close()
            check(code == 0, "Alt+F4 ends the program with 0 at 144 DPI (found %s)" % code)
        else:
            program.close()

        # 4. Offline: with the server stopped and no kept session, the same
        # account signs in from its offline record (its PBKDF2 verifier is
        # derived by Windows' bcrypt, as no libcrypto is installed), and the
        # session is kept again, protected.
        print("wine smoke: an offline sign-in with the server stopped", flush=True)
        data = appdata_folder(prefix)
        tokens = server.tokens()
        server.stop()
        session_file = os.path.join(data, "session.json") if data else None
        if session_file and os.path.exists(session_file):
            os.remove(session_file)
        program = Program(args.installed, large, server, os.path.join(work, "orvanta-offline.log"))
        if check_shown(program, large, "offline start"):
            wait_until_settled(program)
            # The sign-in offers the last account's address: typed over.
            program.keys("ctrl+a")
            program.type("admin@demo.lab")
            program.keys("Tab")
            program.type("demo1234")
            program.keys("Return")
            kept = wait_for(lambda: session_file and os.path.exists(session_file), 30)
            check(bool(kept), "the offline sign-in is accepted and keeps its session in %APPDATA%")
            wait_until_settled(program)
            screenshot(large, os.path.join(args.out, "wine-offline-144dpi.png"))
            if kept:
                check_protected_session(data, tokens, "offline")
            code = program.close()
            check(code == 0, "Alt+F4 ends the offline program with 0 (found %s)" % code)
        else:
            program.close()
    finally:
        large.stop()
        subprocess.run([wine_tool("wine64"), "reg", "delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        subprocess.run([wineserver, "-k"], check=False)
        if server.proc.poll() is None:
            server.stop()

    if failures:
        print("wine smoke: %d check(s) failed; logs in %s" % (len(failures), work))
        return 1
    print("wine smoke: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
