"""What a customer's Windows PC does to the program and Wine as root does not show by itself, made
to happen for real: another system code page, a library of the same name elsewhere on the PC, the
medium's pictures gone while the wizard runs, folders the user may not write to."""

import contextlib
import os
import shutil
import subprocess
import unittest

import update_media as media
from test_update_run import Wizard, keywords, page_with_ok
from tovrin_gui import IDCANCEL, IDOK, MESSAGE_TEXT, Session, control, snapshot, wine

NO_LIBRARY = ("確認", "アーカイブライブラリ UNLHA32.DLL を読み込めませんでした。\n"
              "更新用ディスク1枚目に UNLHA32.DLL があるか確認してください。")

BACKGROUND = (32, 96, 192)
PICTURES = {"notice.bmp": (224, 64, 32), "target.bmp": (32, 160, 96), "confirm.bmp": (192, 48, 48)}


def refused(folder):
    return ("エラー", "フォルダ %s に書き込めません。\nTovrin.exe を右クリックして「管理者として実行」で起動し、"
            "もう一度更新してください。" % folder)


@contextlib.contextmanager
def read_only(test, folder):
    """The folder on a read-only mount of itself while the block runs: as root, permission bits
    would not stop a write, a read-only file system does."""
    if os.geteuid() != 0:
        test.skipTest("a read-only mount needs root")
    subprocess.run(["mount", "--bind", folder, folder], check=True)
    try:
        subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True)
        yield
    finally:
        subprocess.run(["umount", folder], check=True)


def temp_folder():
    """The Linux path of the Windows user's temporary folder."""
    windows = wine("cmd", "/c", "echo %TEMP%").strip()
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *windows[3:].split("\\"))


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def picture_centre(page):
    """The screen point in the middle of a page's picture frame (control 1007)."""
    left, top, right, bottom = control(page, 1007)["rect"]
    return page["client"][0] + (left + right) // 2, page["client"][1] + (top + bottom) // 2


class CodePageTest(unittest.TestCase):

    def test_a_system_code_page_other_than_932_is_told_in_japanese_and_english(self):
        with Session(self) as s:
            s.medium.plan({1: "建築設備積算"})
            # Wine takes the code page from the locale: C.UTF-8 gives 1252.
            s.start(env={"LANG": "C.UTF-8"})
            box = s.wait_message_box()
            text = control(box, MESSAGE_TEXT)["text"]
            self.assertEqual("エラー / Error", box["title"])
            self.assertIn("システム ロケール「日本語 (日本)」（コード ページ 932）が必要です。", text)
            self.assertIn("This program needs the Japanese system locale (code page 932).", text)
            # Nothing else: no frame behind the message, no page after it.
            self.assertEqual([box["hwnd"]], [w["hwnd"] for w in s.windows()])
            s.click(box, IDOK)
            self.assertEqual(2, s.wait_exit())


class PicturesTest(unittest.TestCase):

    def test_pictures_stay_drawn_while_the_medium_is_out_of_the_drive(self):
        with Session(self) as s:
            s.medium.plan({1: "建築設備積算", 16: "C:\\EST\\", 18: "1", 22: "back.bmp", 23: "notice.bmp",
                           24: "target.bmp", 25: "confirm.bmp"})
            s.medium.picture("back.bmp", hex_colour(BACKGROUND), "160x120")
            for name, colour in PICTURES.items():
                s.medium.picture(name, hex_colour(colour), "32x32")
            s.start()
            notice = s.wait_for("notice page", page_with_ok("開始"))
            client = s.frame()["client"]
            corner = (client[0] + 5, client[1] + 5)
            s.wait_pixels("1-notice", {corner: BACKGROUND, picture_centre(notice): PICTURES["notice.bmp"]})

            # Disk 1 comes out: the drive holds a disk without the pictures from now on.
            empty = os.path.join(s.dir, "other-disk")
            os.makedirs(empty)
            s.insert_disk(empty)
            # The target page is painted for the first time now.
            s.click(notice, IDOK)
            target = s.wait_for("target folder page", page_with_ok("次へ"))
            s.wait_pixels("2-target", {picture_centre(target): PICTURES["target.bmp"]})
            s.click(target, IDOK)
            confirm = s.wait_for("confirmation page", page_with_ok("更新"))
            # Where the taller target page stood above the confirmation page, the background is
            # painted again.
            uncovered = ((target["rect"][0] + target["rect"][2]) // 2, target["rect"][1] + 8)
            self.assertLess(uncovered[1], confirm["rect"][1])
            s.wait_pixels("3-confirm", {uncovered: BACKGROUND, picture_centre(confirm): PICTURES["confirm.bmp"]})
            # The whole screen painted anew, as after another window went away.
            s.redraw(s.frame())
            s.redraw(confirm)
            s.wait_pixels("4-redrawn", {corner: BACKGROUND, (client[2] - 5, client[3] - 5): BACKGROUND,
                                        uncovered: BACKGROUND, picture_centre(confirm): PICTURES["confirm.bmp"]})
            s.click(confirm, IDCANCEL)


class WriteAccessTest(unittest.TestCase):
    """A standard user under Program Files: every folder the run writes to refuses new files."""

    def prepare(self, s):
        s.make_system(title="建築設備積算 8.0S")
        os.makedirs(os.path.join(s.system_dir, "bin"))
        with open(os.path.join(s.system_dir, "bin", "OLD.TXT"), "wb") as f:
            f.write(b"old")
        s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 21: "9.1S", 28: "建築設備積算"},
                      ["1,2,readme.txt,doc\\", "1,1,program,bin"])
        with open(s.medium.path("README.TXT"), "wb") as f:
            f.write(b"readme")
        media.make_archive(s.medium.path("PROGRAM.lzh"), {"OLD.TXT": "new", "NEW.TXT": "new"})

    def run_refused(self, s, folder_win):
        s.start()
        w = Wizard(s)
        w.to_target()
        w.run_update()
        self.assertEqual(refused(folder_win), w.answer())
        self.assertEqual(1, s.wait_exit())
        self.assertEqual([refused(folder_win)], w.boxes)

    def test_a_destination_folder_that_refuses_new_files_stops_the_run_before_any_write(self):
        with Session(self) as s:
            self.prepare(s)
            with read_only(self, os.path.join(s.system_dir, "bin")):
                before = snapshot(s.system_dir)
                self.run_refused(s, s.system_win + "bin\\")
                after = snapshot(s.system_dir)
            # The log may go into the system's folder, which takes files; nothing else changed.
            after.pop("TOVRIN.LOG", None)
            self.assertEqual(before, after)

    def test_a_system_folder_that_refuses_new_files_keeps_the_log_in_the_temporary_folder(self):
        with Session(self) as s:
            self.prepare(s)
            log = os.path.join(temp_folder(), "TOVRIN.LOG")
            with read_only(self, s.system_dir):
                before = snapshot(s.system_dir)
                self.run_refused(s, s.system_win)
                self.assertEqual(before, snapshot(s.system_dir))
            with open(log, "rb") as f:
                run = f.read().decode("cp932").split("==== 更新開始")[-1]
            self.assertIn("インストール先 " + s.system_win, run)
            self.assertIn("メッセージ エラー: フォルダ %s に書き込めません。" % s.system_win, run)


class LibraryTest(unittest.TestCase):

    def test_a_library_of_that_name_elsewhere_on_the_pc_is_never_loaded(self):
        fake = os.environ.get("TOVRIN_FAKE_UNLHA32")
        if not fake or not os.path.exists(fake):
            self.fail("TOVRIN_FAKE_UNLHA32 names no library: run through ctest after a build")
        with Session(self) as s:
            s.make_system(title="建築設備積算 8.0S")
            s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算"},
                          ["1,1,program,bin"])
            media.make_archive(s.medium.path("PROGRAM.lzh"), {"NEW.TXT": "new"})
            # The medium lacks the library; another program's lies in the system folder (which a
            # 32-bit program sees in syswow64) and in the current folder.
            places = [os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "syswow64", "UNLHA32.dll"),
                      os.path.join(s.dir, "UNLHA32.dll")]
            for place in places:
                shutil.copy(fake, place)
                self.addCleanup(lambda p=place: [os.remove(f) for f in (p, p + ".called") if os.path.exists(f)])
            before = snapshot(s.system_dir)
            s.start(library=False)
            w = Wizard(s)
            w.to_target()
            w.run_update()
            self.assertEqual(NO_LIBRARY, w.answer())
            self.assertEqual(1, s.wait_exit())
            self.assertEqual([], [p for p in places if os.path.exists(p + ".called")])
            after = snapshot(s.system_dir)
            after.pop("TOVRIN.LOG", None)
            self.assertEqual(before, after)


if __name__ == "__main__":
    unittest.main()
