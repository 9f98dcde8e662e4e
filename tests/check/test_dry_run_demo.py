"""The dry run lists exactly what the update then changes: the files added or replaced (with their
sizes), the settings keys stamped, the masters converted, or the refusal that changes nothing. On
the demo's installed system through the wizard and unattended (/VERYSILENT from a folder holding
both disks), and for a table of systems and plans unattended. Both builds of the checker give the
same plan. Needs the Wine environment (scripts/wine-env)."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "demo"))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
import layout  # noqa: E402
import update_media as media  # noqa: E402
import walk  # noqa: E402

NATIVE = os.environ.get("TOVRIN_CHECK")
WINDOWS = os.environ.get("TOVRIN_CHECK_EXE")
UNINSTALL_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\建築設備積算システム"


def files_of(system):
    """{relative path with '\\': (size, digest)} of every file under the system folder."""
    found = {}
    for dirpath, _, names in os.walk(system):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                data = f.read()
            found[os.path.relpath(path, system).replace("/", "\\")] = (len(data), hashlib.sha1(data).hexdigest())
    return found


def planned(lines, system_win):
    """From the dry run's lines: {file: size} written, {KEY: value} stamped, [master file] converted
    (below the system's folder, or as printed when elsewhere)."""
    files, keys, masters = {}, {}, []
    for line in lines:
        if re.match(r"\s+記録 TOVRIN.LOG ", line):
            files["TOVRIN.LOG"] = None           # the update log: its size is the run's own
        m = re.match(r"\s+(追加|置換) (.+) \((?:[\d,]+ → )?([\d,]+) バイト\)$", line)
        if m:
            files[m.group(2)] = int(m.group(3).replace(",", ""))
        m = re.match(r"\s+設定 \S+ \[SYSTEM\] (\S+): .* → (.*)$", line)
        if m:
            keys[m.group(1).upper()] = m.group(2)
        m = re.match(r"\s+マスタ変換 (.+\.mst)$", line)
        if m:
            path = m.group(1)
            masters.append(path[len(system_win):] if path.startswith(system_win) else path)
    return files, keys, sorted(masters)


@unittest.skipUnless(NATIVE and WINDOWS and os.environ.get("WINEPREFIX"),
                     "TOVRIN_CHECK, TOVRIN_CHECK_EXE and the Wine environment (scripts/wine-env)")
class DryRunDemoTest(unittest.TestCase):

    def check_against(self, run_update):
        """The dry run on a fresh demo system, then the update as run_update(disk1, disk2,
        system_win) makes it: the dry run's list must be what the update changed, file by file and
        key by key."""
        disk1, disk2 = layout.lay_out_medium(os.path.join(ROOT, "out", "demo"))
        system = layout.lay_out_system(os.environ["WINEPREFIX"])
        system_win = "C:\\%s\\" % layout.SYSTEM_FOLDER
        subprocess.run(["wine", "reg", "add", UNINSTALL_KEY, "/v", "UninstallString", "/d",
                        "C:\\WINDOWS\\UNINST.EXE -f%sUNINST.LOG" % system_win, "/f"],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

        native = subprocess.run([NATIVE, "--target", system, disk1, disk2], stdout=subprocess.PIPE)
        self.assertEqual(0, native.returncode, native.stdout.decode())
        native_lines = native.stdout.decode("utf-8").splitlines()
        win = subprocess.run(["wine", WINDOWS, "--target", system_win.rstrip("\\"), "Z:" + disk1.replace("/", "\\"),
                              "Z:" + disk2.replace("/", "\\")], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        self.assertEqual(0, win.returncode)
        win_lines = win.stdout.decode("cp932").replace("\r\n", "\n").splitlines()
        files, keys, masters = planned(native_lines, system_win)
        self.assertEqual((files, keys, masters), planned(win_lines, system_win))
        self.assertTrue(files and keys and masters, "\n".join(native_lines))

        before_files = files_of(system)
        before_settings = media.read_ini(os.path.join(system, "corvik1.ini"))["SYSTEM"]
        self.assertEqual(before_files, files_of(system), "the dry run wrote into the system")
        self.assertTrue(run_update(disk1, disk2, system_win), "the demo update did not succeed")

        after_files = files_of(system)
        changed = {rel: size for rel, (size, digest) in after_files.items()
                   if before_files.get(rel, (None, None))[1] != digest}
        # The settings file is compared by its keys, the masters by name.
        self.assertEqual(files, {rel: None if rel == "TOVRIN.LOG" else size for rel, size in changed.items()
                                 if not rel.endswith(".mst") and rel != "corvik1.ini"})
        master_root = os.path.relpath(os.path.join(system, "材料"), system)
        self.assertEqual(masters, sorted(rel for rel in changed if rel.endswith(".mst")))
        self.assertTrue(all(rel.startswith(master_root) for rel in masters))
        after_settings = media.read_ini(os.path.join(system, "corvik1.ini"))["SYSTEM"]
        old = {k.upper(): v for k, v in before_settings.items()}
        stamped = {k.upper(): v for k, v in after_settings.items() if old.get(k.upper()) != v}
        self.assertEqual(keys, stamped)

    def test_dry_run_lists_what_the_wizard_update_changes(self):
        self.check_against(lambda disk1, disk2, system_win: walk.walk(disk1, disk2))

    def test_dry_run_lists_what_an_unattended_update_changes(self):
        def unattended(disk1, disk2, system_win):
            # Both disks copied into one folder, as an administrator puts them on a share.
            folder = os.path.join(ROOT, "out", "demo", "share")
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(disk1, folder)
            for name in os.listdir(disk2):
                shutil.copy(os.path.join(disk2, name), folder)
            exe = "Z:" + os.path.join(folder, "Tovrin.exe").replace("/", "\\")
            done = subprocess.run(["wine", exe, "/VERYSILENT", "/DIR=" + system_win], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            return done.returncode == 0
        self.check_against(unattended)


# ---- the table: one system and plan per case, updated unattended ----

TITLE = "建築設備積算 Ver8.0S"
MASTER_RECORDS = b"".join(r + b"\r\n" for r in (media.master_record("400400", "000107", "A", 186),
                                                 media.master_record("500500", "000107", "C", 120)))
# Archives with and without a final backslash in the destination, the START archive, and a single
# file with and without one (without, it lands beside the folder: "docREADME.TXT").
ENTRIES = ["1,1,program,bin", "1,1,start,bin", "1,2,readme.txt,doc\\", "1,2,readme.txt,doc", "2,1,data,data\\"]


def corvik(master_dir="C:\\tovrin-dry\\%(case)s\\材料\\", **kwargs):
    return dict(settings_name="corvik1.ini", title=TITLE, master_dir=master_dir, **kwargs)


def dremola(maker=None):
    return dict(settings_name="dremola1.ini", title=TITLE, menu=False,
                extra_settings="" if maker is None else "MAKER=%s\r\n" % maker)


# name, plan lines that differ from the sound header, the installed system, the kind its START
# archive is for (None: the folder is refused), where the masters lie ("system", "current", None).
CASES = [
    ("corvik1.ini kind 1", {}, corvik(), 1, "system"),
    ("dremola1.ini kind 0", {19: "dremola1.ini", 18: "0"}, dremola(), 0, None),
    ("dremola1.ini kind 99", {19: "dremola1.ini", 18: "0"}, dremola(maker="7"), 99, None),
    ("NULL finds dremola1.ini", {19: "NULL", 18: "0"}, dremola(maker="1"), 0, None),
    ("NULL finds corvik1.ini", {19: "NULL"}, corvik(), 1, "system"),
    ("refused without the layer bitmap", {}, corvik(layer=False), None, None),
    ("empty MASTER: the current folder's masters", {}, corvik(master_dir=""), 1, "current"),
    ("START without a new version", {21: ""}, corvik(), 1, "system"),
]


def plan_header(changes):
    header = {1: "建築設備積算システム", 16: "C:\\建築設備積算\\", 17: "0", 18: "1", 19: "corvik1.ini", 20: "2",
              21: "9.1S", 28: "建築設備積算"}
    header.update({n: "未使用" for n in range(29, 43)})
    header.update(changes)
    return header


def lay_out_medium(folder, header):
    """Both disks' files in one folder (an unattended update reads no disk by disk)."""
    shutil.rmtree(folder, ignore_errors=True)
    media.lay_out(folder, header, ENTRIES,
                  archives=[("PROGRAM.lzh",
                             {"KENSETSU.TXT": "建設単価\r\n" * 40, "図面.TXT": "図面\r\n", "イ.TXT": "い"})] +
                  [("START%d.lzh" % k, {"KIND.TXT": "種類 %d\r\n" % k, "ツ.TXT": "つ"}) for k in (0, 1, 99)] +
                  [("DATA.lzh", {"KIGU.DAT": "器具 " * 500}, {"method": 7})],
                  files={"README.TXT": "お読みください\r\n"})
    for name in ("Tovrin.exe", "UNLHA32.dll"):
        shutil.copy(os.path.join(ROOT, "out", name), folder)


def lay_out_masters(folder):
    for sub in ("1", "21"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        with open(os.path.join(folder, sub, "zai00%s-3.mst" % sub[-1]), "wb") as f:
            f.write(MASTER_RECORDS)


@unittest.skipUnless(NATIVE and WINDOWS and os.environ.get("WINEPREFIX"),
                     "TOVRIN_CHECK, TOVRIN_CHECK_EXE and the Wine environment (scripts/wine-env)")
class DryRunTableTest(unittest.TestCase):

    def dry_run(self, system, system_win, medium, current):
        native = subprocess.run([NATIVE, "--capacity", "none", "--target", system, medium], cwd=current,
                                stdout=subprocess.PIPE)
        native_out = native.stdout.decode("utf-8")
        win = subprocess.run(["wine", WINDOWS, "--capacity", "none", "--target", system_win.rstrip("\\"),
                              "Z:" + medium.replace("/", "\\")], cwd=current, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        win_out = win.stdout.decode("cp932").replace("\r\n", "\n")
        self.assertEqual(native.returncode, win.returncode, native_out + win_out)
        self.assertEqual(planned(native_out.splitlines(), system_win), planned(win_out.splitlines(), system_win))
        return native_out, native.returncode

    def test_dry_run_lists_what_the_update_changes(self):
        work = os.path.join(os.environ.get("TOVRIN_CHECK_WORK", os.path.join(ROOT, "out")), "dry-run-table")
        for number, (name, changes, system_kwargs, kind, masters_at) in enumerate(CASES):
            with self.subTest(name):
                case = "case%d" % number
                system = os.path.join(os.environ["WINEPREFIX"], "drive_c", "tovrin-dry", case)
                system_win = "C:\\tovrin-dry\\%s\\" % case
                medium, current = os.path.join(work, case, "medium"), os.path.join(work, case, "current")
                shutil.rmtree(system, ignore_errors=True)
                shutil.rmtree(current, ignore_errors=True)
                os.makedirs(current)
                kwargs = dict(system_kwargs)
                if kwargs.get("master_dir"):
                    kwargs["master_dir"] %= {"case": case}
                media.make_installed_system(system, **kwargs)
                if masters_at:
                    lay_out_masters(os.path.join(system, "材料") if masters_at == "system" else current)
                lay_out_medium(medium, plan_header(changes))

                out, rc = self.dry_run(system, system_win, medium, current)
                files, keys, masters = planned(out.splitlines(), system_win)
                before = {"system": files_of(system), "current": files_of(current)}
                settings_file = os.path.join(system, system_kwargs["settings_name"])
                before_settings = media.read_ini(settings_file)["SYSTEM"]
                done = subprocess.run(["wine", "Z:" + os.path.join(medium, "Tovrin.exe").replace("/", "\\"),
                                       "/VERYSILENT", "/DIR=" + system_win], cwd=current, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
                changed = {where: {rel for rel, (_, digest) in files_of(root).items()
                                   if before[where].get(rel, (None, None))[1] != digest}
                           for where, root in (("system", system), ("current", current))}
                if kind is None:
                    self.assertEqual(1, rc, out)
                    self.assertIn("で拒否されます", out)
                    self.assertEqual(1, done.returncode)
                    self.assertEqual({"system": set(), "current": set()}, changed)
                    continue
                # (rc is 1: the plan checks call the single file without its backslash an error.)
                self.assertNotIn("で拒否されます", out)
                self.assertEqual(0, done.returncode, out)
                self.assertIn("bin\\KIND.TXT", files)
                with open(os.path.join(system, "bin", "KIND.TXT"), encoding="cp932") as f:
                    self.assertIn("種類 %d" % kind, f.read())
                # イ.TXT (83 43) and ツ.TXT (83 63) are two files of bin: each is added, neither
                # replaces the other.
                self.assertIn("追加 bin\\イ.TXT", out)
                self.assertIn("追加 bin\\ツ.TXT", out)
                sizes = {rel: None if rel == "TOVRIN.LOG" else size
                         for rel, (size, _) in files_of(system).items() if rel in changed["system"]}
                self.assertEqual(files, {rel: size for rel, size in sizes.items()
                                         if not rel.endswith(".mst") and rel != system_kwargs["settings_name"]})
                converted = sorted(rel for rel in changed["system"] if rel.endswith(".mst")) + \
                    sorted(changed["current"])
                self.assertEqual(sorted(masters), converted)
                self.assertEqual(bool(masters_at), bool(converted), out)
                after_settings = media.read_ini(settings_file)["SYSTEM"]
                old = {k.upper(): v for k, v in before_settings.items()}
                self.assertEqual(keys, {k.upper(): v for k, v in after_settings.items() if old.get(k.upper()) != v})


if __name__ == "__main__":
    unittest.main()
