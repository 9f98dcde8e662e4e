"""The target folder page: the folder proposed from the uninstall registration, the drive and folder
lists walked as a user does, and the ways out (次へ, 戻る, Esc)."""

import os
import shutil
import subprocess
import time
import unittest

from tovrin_gui import IDCANCEL, IDOK, TIMEOUT, Failure, Session, control, wine

UNINSTALL = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall" "\\"
PLANNED = "C:\\EST\\"                                  # plan line 16: the view's folder at start
# The plan marks a line break with a tab and one filler byte.
GUIDE = "更新先のフォルダを選んで下さい。\t 表示能力を確認して下さい。"
GUIDE_SHOWN = "更新先のフォルダを選んで下さい。\r\n表示能力を確認して下さい。"
CONFIRM_PICTURE = (32, 160, 64)


def plan(names=()):
    header = {16: PLANNED, 22: "back.bmp", 23: "notice.bmp", 24: "target.bmp",
              25: "confirm.bmp", 26: "注意", 27: GUIDE}
    for line, name in enumerate(names, 1):
        header[line] = name
    return header


def is_target(w):
    return w["class"] == "#32770" and control(w, 1005) is not None and control(w, 1002) is not None


def is_notice(w):
    return w["class"] == "#32770" and control(w, IDOK) and control(w, IDOK)["text"] == "開始"


def is_confirm(w):
    return w["class"] == "#32770" and control(w, IDOK) and control(w, IDOK)["text"] == "更新"


def open_target_page(s, names=(), start=None):
    s.medium.plan(plan(names))
    s.medium.picture("target.bmp", "#c04020", "32x32")
    s.medium.picture("confirm.bmp", "#%02x%02x%02x" % CONFIRM_PICTURE, "32x32")
    (start or s.start)()
    notice = s.wait_for("notice page", is_notice)
    s.click(notice, IDOK)
    return s.wait_for("target folder page", is_target)


def wait_state(s, what, predicate, timeout=TIMEOUT):
    """Polls the target folder page until predicate(page) holds (the driver's choices are posted)."""
    end = time.monotonic() + timeout
    while True:
        page = s.wait_for("target folder page", is_target)
        if predicate(page):
            return page
        if time.monotonic() > end:
            raise Failure("target folder page: no %s; edit %r, folders %r" % (
                what, control(page, 1005)["text"], control(page, 1003).get("items")))
        time.sleep(0.2)


def choose(s, page, list_id, entry):
    items = control(page, list_id)["items"]
    if entry not in items:
        raise Failure("%r not in list %d: %r" % (entry, list_id, items))
    s.select(page, list_id, items.index(entry))


def walk_to(s, page, list_id, entry, edit_text):
    """Chooses an entry and waits for edit 1005 to show edit_text; returns the page then."""
    choose(s, page, list_id, entry)
    return wait_state(s, "edit %r" % edit_text, lambda p: control(p, 1005)["text"] == edit_text)


class Registrations:
    """Uninstall registrations under names of this test run, removed afterwards."""

    def __init__(self):
        self.keys = []

    def add(self, name, command=None):
        key = UNINSTALL + name
        if command is None:   # a key without "UninstallString"
            wine("reg", "add", key, "/v", "DisplayName", "/d", name, "/f")
        else:
            wine("reg", "add", key, "/v", "UninstallString", "/d", command, "/f")
        self.keys.append(key)
        return name

    def remove(self):
        for key in self.keys:
            wine("reg", "delete", key, "/f", check=False)


class TargetFolderPageTest(unittest.TestCase):

    def test_proposal_from_the_uninstall_registration(self):
        run = os.getpid()
        # The registration names hold 表 and 能, whose trail byte is a backslash.
        good = "建築設備積算 表示能力 %d" % run
        missing = "未登録 %d" % run
        no_value = "値なし %d" % run
        reg = Registrations()
        try:
            reg.add(no_value, None)
            cases = [
                # (plan lines 1.., uninstall command line or None: edit 1005)
                ([good], r"C:\WIN\REMOVE.EXE -fD:\EST\REMOVE.LOG", r"D:\EST"),
                ([good], r"C:\WIN\REMOVE.EXE -fD:\EST\REMOVE.LOG -y", r"D:\EST"),
                ([good], r"C:\WIN\REMOVE.EXE -fD:\REMOVE.LOG", "D:"),
                ([good], r"C:\WIN\REMOVE.EXE /x", PLANNED),
                ([good], r"C:\WIN\REMOVE.EXE -fC:\建築\表示能力\REMOVE.LOG", r"C:\建築\表示能力"),
                # the path quoted after -f: the quotes are not part of the folder
                ([good], r'C:\WIN\REMOVE.EXE -f"C:\DUCTPRO\Uninst.isu"', r"C:\DUCTPRO"),
                # a key that does not open: the next name is tried
                ([missing, good], r"C:\WIN\REMOVE.EXE -fD:\EST\REMOVE.LOG", r"D:\EST"),
                # none found: the plan's folder
                ([missing], None, PLANNED),
                # the first empty name ends the list
                (["", good], r"C:\WIN\REMOVE.EXE -fD:\EST\REMOVE.LOG", PLANNED),
                # the first key that opens ends the search, even without the value
                ([no_value, good], r"C:\WIN\REMOVE.EXE -fD:\EST\REMOVE.LOG", PLANNED),
            ]
            for i, (names, command, shown) in enumerate(cases):
                with self.subTest(names=names, command=command):
                    if command is not None:
                        reg.add(good, command)
                    with Session(self, "proposal-%d" % i) as s:
                        page = open_target_page(s, names)
                        self.assertEqual(shown, control(page, 1005)["text"])
        finally:
            reg.remove()

    def test_walking_drives_and_folders(self):
        with Session(self) as s:
            top = "tovrin-target-%d" % os.getpid()
            root = os.path.join(os.environ["WINEPREFIX"], "drive_c", top)
            shutil.rmtree(root, ignore_errors=True)
            # 表 and 能 end in 0x5C, ソ too.
            os.makedirs(os.path.join(root, "表示能力", "ソフト"))
            os.makedirs(os.path.join(root, "sub"))
            open(os.path.join(root, "file.txt"), "w").close()
            try:
                page = open_target_page(s)
                self.assertEqual(PLANNED, control(page, 1005)["text"])
                self.assertEqual(GUIDE_SHOWN, control(page, 1006)["text"])
                drives = control(page, 1002)
                self.assertIn("[-a-]", drives["items"])
                self.assertIn("[-c-]", drives["items"])
                self.assertEqual(sorted(drives["items"]), drives["items"])
                self.assertEqual(-1, drives["sel"])
                self.assertEqual([], control(page, 1003)["items"])

                # A drive: its root, with the letter as the list shows it, and the root's folders.
                page = walk_to(s, page, 1002, "[-c-]", "c:\\")
                folders = control(page, 1003)["items"]
                self.assertIn("[%s]" % top, folders)
                self.assertEqual(1, folders.count("[..]"))
                self.assertEqual(-1, control(page, 1003)["sel"])

                # Folders: entered, the current directory shown as the system reports it (the
                # drive letter as the drive choice spelt it), folders only.
                here = "c:\\" + top
                page = walk_to(s, page, 1003, "[%s]" % top, here)
                self.assertEqual(["[..]", "[sub]", "[表示能力]"], sorted(control(page, 1003)["items"]))
                page = walk_to(s, page, 1003, "[表示能力]", here + "\\表示能力")
                self.assertEqual(["[..]", "[ソフト]"], sorted(control(page, 1003)["items"]))
                shot = s.screenshot("target-page")
                page = walk_to(s, page, 1003, "[ソフト]", here + "\\表示能力\\ソフト")
                self.assertEqual(["[..]"], control(page, 1003)["items"])
                page = walk_to(s, page, 1003, "[..]", here + "\\表示能力")
                page = walk_to(s, page, 1003, "[..]", here)
                page = walk_to(s, page, 1003, "[..]", "c:\\")
                # "[..]" at the root stays there.
                choose(s, page, 1003, "[..]")
                time.sleep(1)
                page = wait_state(s, "root", lambda p: "[%s]" % top in control(p, 1003)["items"])
                self.assertEqual("c:\\", control(page, 1005)["text"])
                self.assertTrue(os.path.exists(shot))
            finally:
                shutil.rmtree(root, ignore_errors=True)

    def test_ways_out(self):
        typed = "D:\\どこか\\表示能力 "
        with Session(self) as s:
            # 戻る and Esc both lead back to the notice page.
            page = open_target_page(s)
            s.click(page, 1008)
            notice = s.wait_for("notice page", is_notice)
            s.click(notice, IDOK)
            page = s.wait_for("target folder page", is_target)
            s.key(page, "esc")
            notice = s.wait_for("notice page", is_notice)
            s.click(notice, IDOK)
            page = s.wait_for("target folder page", is_target)

            # A typed folder goes to the confirmation page unchanged, whatever the lists show.
            page = walk_to(s, page, 1002, "[-c-]", "c:\\")
            s.set_text(page, 1005, typed)
            s.click(page, IDOK)
            confirm = s.wait_for("confirmation page", is_confirm)
            self.assertEqual(typed, control(confirm, 1006)["text"])
            # ... and is what the page proposes on the next visit.
            s.click(confirm, IDCANCEL)
            page = s.wait_for("target folder page", is_target)
            self.assertEqual(typed, control(page, 1005)["text"])
            s.key(page, "esc")
            notice = s.wait_for("notice page", is_notice)
            s.click(notice, IDCANCEL)
            self.assertEqual(1, s.wait_exit())

    def test_medium_read_from_its_root_after_a_walk_on_its_drive(self):
        # Started from A:\ (current drive A:), the user walks A: into a subfolder and goes on: the
        # confirmation page's picture, "A:confirm.bmp", must still be found on the medium's root.
        with Session(self) as s:
            os.makedirs(s.medium.path("sub"))

            def start_on_the_medium():
                s.medium.install_program()
                s.insert_disk(s.medium.folder)
                s.log = open(os.path.join(s.dir, "wine.log"), "wb")
                s.process = subprocess.Popen(["wine", "A:\\Tovrin.exe"], cwd=s.medium.folder,
                                             stdin=subprocess.DEVNULL, stdout=s.log, stderr=s.log)

            page = open_target_page(s, start=start_on_the_medium)
            page = walk_to(s, page, 1002, "[-a-]", "a:\\")
            page = walk_to(s, page, 1003, "[sub]", "a:\\sub")
            s.click(page, IDOK)
            confirm = s.wait_for("confirmation page", is_confirm)
            self.assertEqual("a:\\sub", control(confirm, 1006)["text"])
            pl, pt, pr, pb = control(confirm, 1007)["rect"]
            ox, oy = confirm["client"][:2]
            s.wait_pixels("confirm", {(ox + (pl + pr) // 2, oy + (pt + pb) // 2): CONFIRM_PICTURE})


if __name__ == "__main__":
    unittest.main()
