"""The dry run on the demo's installed system lists exactly what the demo's update then changes,
through the wizard and unattended (/VERYSILENT from a folder holding both disks):
the files added or replaced (with their sizes), the settings keys stamped, the masters converted.
Both builds of the checker give the same plan. Needs the Wine environment (scripts/wine-env)."""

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
    """From the dry run's lines: {file: size} written, {KEY: value} stamped, [master file] converted."""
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
            masters.append(m.group(1)[len(system_win):])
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

if __name__ == "__main__":
    unittest.main()
