"""The GUI test harness: starts out/Tovrin.exe from an update medium in drive A: under Wine, finds
its windows through the user-simulating driver (driver.exe), answers them as a user would, takes
screenshots, and always ends what it started.

Needs the Wine environment of scripts/wine-env in the calling shell (WINEPREFIX, LANG=ja_JP.UTF-8,
DISPLAY, a running wineserver):  . scripts/wine-env && tovrin_wine_start

    with Session(self) as s:
        s.medium.plan({1: "建築設備積算", 18: "1"})
        s.start()
        page = s.wait_page()
        s.click(page, IDCANCEL)
        s.wait_exit()
"""

import hashlib
import json
import os
import shutil
import subprocess
import time

import update_media

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DRIVER = os.environ.get("TOVRIN_GUI_DRIVER") or os.path.join(ROOT, "out", "build", "tests", "gui", "driver.exe")
EXE = os.environ.get("TOVRIN_EXE") or os.path.join(ROOT, "out", "Tovrin.exe")
UNLHA32 = os.environ.get("TOVRIN_UNLHA32") or os.path.join(ROOT, "out", "UNLHA32.dll")
HOLDER = os.environ.get("TOVRIN_HOLDER") or os.path.join(ROOT, "out", "build", "tests", "support", "holder.exe")
WORK = os.environ.get("TOVRIN_GUI_WORK") or os.path.join(ROOT, "out", "gui-work")

IDOK, IDCANCEL = 1, 2
MESSAGE_TEXT = 0xFFFF          # the text of a message box is its control 0xFFFF
WS_MAXIMIZE, WS_SYSMENU = 0x01000000, 0x00080000
WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00040000, 0x00020000, 0x00010000
WS_CAPTION, WS_POPUP, WS_VISIBLE, WS_DISABLED = 0x00C00000, 0x80000000, 0x10000000, 0x08000000
PROFILE_KEY = r"HKCU\Software\Local AppWizard-Generated Applications\Tovrin"

TIMEOUT = 30.0                  # seconds for anything the program should do by itself


class Failure(AssertionError):
    pass


def check_environment():
    missing = [v for v in ("WINEPREFIX", "DISPLAY") if not os.environ.get(v)]
    if missing or not os.environ.get("LANG", "").startswith("ja_JP"):
        raise Failure("GUI tests need the Wine environment (WINEPREFIX, DISPLAY, LANG=ja_JP.UTF-8): "
                      "run them through scripts/test, or after '. scripts/wine-env && tovrin_wine_start'")
    for path in (DRIVER, EXE):
        if not os.path.exists(path):
            raise Failure("missing %s: build first (scripts/build)" % path)


def wine(*args, timeout=60, check=True):
    """Runs a Windows command under Wine; returns its stdout as text (Wine's own tools print CP932)."""
    done = subprocess.run(["wine"] + list(args), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=timeout)
    if check and done.returncode != 0:
        raise Failure("wine %s failed (%d)" % (" ".join(args), done.returncode))
    return done.stdout.decode("cp932", "replace")


_prefix_ready = False


def prepare_prefix():
    """Once per test process. Xvfb has no window manager, and Wine leaves the size of a maximised
    window that a window manager manages to that window manager: without one the main window would
    stay at its first size. Unmanaged windows are sized by Wine itself."""
    global _prefix_ready
    if not _prefix_ready:
        wine("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f")
        _prefix_ready = True


def driver(*args, timeout=30, check=True):
    """Runs one driver subcommand; returns (exit code, list of JSON objects it printed)."""
    done = subprocess.run(["wine", DRIVER] + [str(a) for a in args], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    lines = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines() if line.strip()]
    if check and done.returncode != 0:
        raise Failure("driver %s: exit %d %s" % (" ".join(map(str, args)), done.returncode, lines))
    return done.returncode, lines


def windows_path(path):
    """A Linux path as Wine's drive Z: sees it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def control(window, control_id):
    """The control of a dialog as the driver listed it, or None."""
    for c in window.get("controls", []):
        if c["id"] == control_id:
            return c
    return None


def snapshot(folder):
    """Every file and folder under folder with size, time and content digest: compare two of these
    to know that nothing was touched."""
    state = {}
    for dirpath, dirnames, filenames in os.walk(folder):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            st = os.lstat(path)
            digest = None
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha1(f.read()).hexdigest()
            state[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns, st.st_mode, digest)
    return state


def pixel(png, x, y):
    """(r, g, b) of one pixel of a screenshot."""
    out = subprocess.run(["/usr/bin/convert", png, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                          "txt:-"], stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
    colour = out.split("#", 2)[-1][:6]   # "0,0: (48,96,192)  #3060C0  srgb(...)"
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def image_size(png):
    """(width, height) of a picture, such as a screenshot of the whole screen."""
    out = subprocess.run(["identify", "-format", "%w %h", png], stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout.decode()
    return tuple(int(v) for v in out.split())


class Medium:
    """An update medium: a folder with the plan, the pictures and the program."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def plan(self, header, entries=("1,1,program,bin",)):
        """header: {plan line (1-42): text}, written in Shift-JIS with CR LF."""
        update_media.write_plan(self.folder, header, list(entries))

    def plan_bytes(self, data):
        with open(self.path("info.txt"), "wb") as f:
            f.write(data)

    def picture(self, name, colour, size="64x64"):
        update_media.make_picture(self.path(name), "xc:" + colour, size)

    def install_program(self, library=True, program=EXE, library_file=UNLHA32):
        shutil.copy(program, self.path("Tovrin.exe"))
        if library and os.path.exists(library_file):
            shutil.copy(library_file, self.path("UNLHA32.dll"))


class Session:
    """One run of the program from a fresh medium. Use it as a context manager: whatever happens,
    the program is ended and drive A: is put back."""

    def __init__(self, test, name=None):
        check_environment()
        prepare_prefix()
        self.name = name or test.id().split(".", 1)[-1]
        self.dir = os.path.join(WORK, self.name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.medium = Medium(os.path.join(self.dir, "medium"))
        # An installed system on drive C:, for tests that check that nothing touched it.
        self.system_dir = os.path.join(os.environ["WINEPREFIX"], "drive_c", "tovrin-gui", self.name)
        shutil.rmtree(self.system_dir, ignore_errors=True)
        self.system_win = "C:\\tovrin-gui\\%s\\" % self.name
        self.process = None
        self._saved_a = None
        # The images put on the medium: the build's, unless a test brings its own (signed ones).
        self.program = EXE
        self.library_file = UNLHA32

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # ---- the program ----

    def make_system(self, **kwargs):
        update_media.make_installed_system(self.system_dir, **kwargs)

    def insert_disk(self, folder):
        link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "a:")
        if self._saved_a is None:
            self._saved_a = os.readlink(link) if os.path.islink(link) else ""
        tmp = link + ".new"
        if os.path.lexists(tmp):
            os.remove(tmp)
        os.symlink(os.path.abspath(folder), tmp)
        os.replace(tmp, link)

    def start(self, args=(), env=None, library=True):
        """Starts A:\\Tovrin.exe from the medium, as a user does from disk 1. env: variables that
        differ from the session's (LANG for another code page); library: whether UNLHA32.dll is
        put beside the program."""
        self.medium.install_program(library, self.program, self.library_file)
        self.insert_disk(self.medium.folder)
        if getattr(self, "log", None):
            self.log.close()   # a second run in the same session
        self.log = open(os.path.join(self.dir, "wine.log"), "ab")
        self.process = subprocess.Popen(["wine", "A:\\Tovrin.exe"] + list(args), cwd=self.dir,
                                        env=dict(os.environ, **(env or {})), stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=TIMEOUT):
        """The program's exit code once it has ended by itself; fails when it does not end."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.screenshot("not-ended")
            raise Failure("the program did not end within %d s" % timeout)

    def stop(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
                try:
                    self.process.wait(30)
                except subprocess.TimeoutExpired:
                    pass
            self.log.close()
        shutil.rmtree(self.system_dir, ignore_errors=True)
        if self._saved_a is not None:
            link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "a:")
            if self._saved_a:
                tmp = link + ".new"
                if os.path.lexists(tmp):
                    os.remove(tmp)
                os.symlink(self._saved_a, tmp)
                os.replace(tmp, link)
            self._saved_a = None

    # ---- looking ----

    def windows(self):
        """The program's visible top-level windows, topmost first."""
        _, found = driver("windows")
        return [w for w in found if w["exe"].lower().endswith("\\tovrin.exe")]

    def wait_for(self, what, predicate, timeout=TIMEOUT):
        """Polls the program's windows until predicate(window) holds for one; returns it."""
        end = time.monotonic() + timeout
        while True:
            for w in self.windows():
                if predicate(w):
                    return w
            if not self.running():
                raise Failure("the program ended while waiting for %s" % what)
            if time.monotonic() > end:
                self.screenshot("timeout")
                raise Failure("no %s within %d s; windows: %s" % (what, timeout, self.windows()))
            time.sleep(0.2)

    def wait_page(self, text_control=1006, timeout=TIMEOUT):
        """A wizard page: a dialog with the page text control 1006 and the picture frame 1007."""
        return self.wait_for("wizard page", lambda w: w["class"] == "#32770" and
                             control(w, text_control) and control(w, 1007), timeout)

    def wait_message_box(self, timeout=TIMEOUT):
        """A message box: its text is control 0xFFFF (which a page's label may also be; a page has
        its text control 1006 besides)."""
        return self.wait_for("message box", lambda w: w["class"] == "#32770" and
                             control(w, MESSAGE_TEXT) and not control(w, 1006), timeout)

    def frame(self):
        for w in self.windows():
            if w["class"] == "TovrinFrame":
                return w
        raise Failure("no main frame")

    def wait_frame_title(self, title, timeout=TIMEOUT):
        return self.wait_for("main frame titled %r" % title,
                             lambda w: w["class"] == "TovrinFrame" and w["title"] == title, timeout)

    def wait_gone(self, window, timeout=TIMEOUT):
        code, _ = driver("wait-gone", window["hwnd"], int(timeout * 1000), timeout=timeout + 30,
                         check=False)
        if code != 0:
            raise Failure("window %r still there" % window.get("title"))

    def screenshot(self, name):
        """The whole screen as a PNG in the test's folder; returns its path."""
        path = os.path.join(self.dir, name + ".png")
        subprocess.run(["import", "-window", "root", "-display", os.environ["DISPLAY"], path],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        return path

    def wait_pixels(self, name, expected, timeout=TIMEOUT):
        """Screenshots until every {(x, y): (r, g, b)} of expected shows (painting comes after a
        window appears); returns the last screenshot's path."""
        end = time.monotonic() + timeout
        while True:
            shot = self.screenshot(name)
            seen = {xy: pixel(shot, *xy) for xy in expected}
            if seen == expected:
                return shot
            if time.monotonic() > end:
                raise Failure("screen %s: expected %s, saw %s" % (shot, expected, seen))
            time.sleep(0.3)

    # ---- answering ----

    def click(self, window, control_id):
        driver("click", window["hwnd"], control_id)

    def key(self, window, name):
        driver("key", window["hwnd"], name)

    def set_text(self, window, control_id, text):
        driver("settext", window["hwnd"], control_id, text)

    def redraw(self, window):
        """Makes the window paint itself anew, as when another window uncovers it."""
        driver("redraw", window["hwnd"])

    def select(self, window, control_id, index, dblclk=False):
        driver("select", window["hwnd"], control_id, index, *(["dblclk"] if dblclk else []))


class Holder:
    """Another Windows program holding a file (tests/support/holder.cpp): opened with the given access
    and sharing (numbers as CreateFile takes them) until release(). Use it as a context manager."""

    def __init__(self, windows_file, access, share):
        self.process = subprocess.Popen(["wine", HOLDER, windows_file, hex(access), hex(share), "600000"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode("ascii", "replace").strip()
        if line != "held":
            self.release()
            raise Failure("holder could not open %s: %s" % (windows_file, line))

    def release(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(30)
        self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()
        return False


def reg_query(key):
    """{value name: data} of a registry key, or None when the key does not exist."""
    done = subprocess.run(["wine", "reg", "query", key], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode("cp932", "replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values
