"""Unattended updates as a deployment tool or a logon script starts them: Tovrin.exe with
/SILENT or /VERYSILENT from a medium folder that holds every disk's files, the program's windows
watched for the whole run, the exit code and the log read afterwards."""

import os
import subprocess
import time
import unittest

import update_media as media
from tovrin_gui import IDOK, MESSAGE_TEXT, Session, control, snapshot

UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


class UnattendedTest(unittest.TestCase):

    def prepare(self, s, name="TovrinUnattended"):
        """A system of kind 1 on drive C:, and a three-disk medium copied into one folder: two
        archives (one long enough to extract for a while), START1 and a single file of disk 3."""
        s.make_system(title="建築設備積算 Ver8.0S", master_dir=s.system_win + "MST\\")
        m = s.medium
        media.lay_out(m.folder,
                      {**media.keywords(), 1: name, 16: "C:\\NOWHERE\\", 18: "0", 19: "corvik1.ini", 21: "9.1S",
                       22: "back.bmp", 28: "建築設備積算"},
                      ["1,1,program,bin", "1,1,start,bin", "2,1,help,help", "3,2,readme.txt,doc\\"],
                      archives=[("PROGRAM.lzh", {"TANKA.DAT": "単価 100円\r\n"}), ("START1.lzh", {"KIND.TXT": "種別1"})],
                      files={"README.TXT": "お知らせ\r\n"}, pictures={"back.bmp": ("xc:#204080", "64x64")})
        media.make_long_extraction(m.path("HELP.lzh"), 400)

    def watch(self, s, timeout=120):
        """Polls the program's visible windows until it ends: its exit code and every window
        class seen on the screen meanwhile."""
        seen = set()
        end = time.monotonic() + timeout
        while s.running():
            for w in s.windows():
                seen.add(w["class"])
            self.assertLess(time.monotonic(), end, "the program did not end")
            time.sleep(0.05)
        return s.wait_exit(), seen

    def read_log(self, path):
        with open(path, "rb") as f:
            return f.read().decode("cp932")

    def test_verysilent_updates_with_nothing_on_screen(self):
        with Session(self) as s:
            self.prepare(s)
            log_win = "C:\\tovrin-logs\\%s\\deploy\\update.log" % s.name
            log = os.path.join(os.environ["WINEPREFIX"], "drive_c", "tovrin-logs", s.name, "deploy",
                               "update.log")
            s.start(["/VERYSILENT", "/DIR=" + s.system_win, "/LOG=" + log_win])
            code, seen = self.watch(s)
            self.assertEqual(0, code)
            self.assertEqual(set(), seen, "no window of the program may show")
            sysdir = s.system_dir
            with open(os.path.join(sysdir, "bin", "TANKA.DAT"), "rb") as f:
                self.assertEqual("単価 100円\r\n".encode("cp932"), f.read())
            self.assertEqual(400, len(os.listdir(os.path.join(sysdir, "help"))))
            self.assertTrue(os.path.exists(os.path.join(sysdir, "doc", "README.TXT")))
            self.assertEqual("9.1S", media.read_ini(os.path.join(sysdir, "corvik1.ini"))["SYSTEM"]["VERSION"])
            text = self.read_log(log)
            for piece in ("インストール先 " + s.system_win, "PROGRAM", "HELP", "README.TXT",
                          "設定 [SYSTEM] Version", "システムは正常に更新されました。", "終了 成功"):
                self.assertIn(piece, text)
            self.assertFalse(os.path.exists(os.path.join(sysdir, "TOVRIN.LOG")), "the log goes where /LOG= says")

    def test_silent_shows_the_background_and_progress_only(self):
        name = "TovrinSilent建築"
        with Session(self) as s:
            self.prepare(s, name)
            # No /DIR=: the folder of the registration named by plan line 1.
            subprocess.run(["wine", "reg", "add", UNINSTALL + name, "/v", "UninstallString", "/d",
                            "C:\\WIN\\REMOVE.EXE -f%sREMOVE.LOG" % s.system_win, "/f"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(subprocess.run, ["wine", "reg", "delete", UNINSTALL + name, "/f"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            s.start(["-silent"])
            code, seen = self.watch(s)
            self.assertEqual(0, code)
            self.assertIn("TovrinFrame", seen)
            self.assertIn("TovrinStatus", seen)
            self.assertIn("UNLHA32Progress", seen)
            self.assertNotIn("#32770", seen, "no page and no message box")
            self.assertIn("終了 成功", self.read_log(os.path.join(s.system_dir, "TOVRIN.LOG")))

    def test_what_would_need_a_user_ends_before_anything_is_written(self):
        cases = [
            # (what, arrange(session), switches, exit code, in the log)
            ("unknown switch", None, ["/VERYSILENT", "/NORESTART"], 2, "スイッチ /NORESTART が正しくありません"),
            ("missing file of disk 3", lambda s: os.remove(s.medium.path("README.TXT")), ["/VERYSILENT"], 1,
             "README.TXT が見つかりません（計画 46 行目、ディスク 3）"),
            ("folder without the system", lambda s: os.remove(os.path.join(s.system_dir, "corvik1.ini")),
             ["/SILENT"], 1, "ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。"),
        ]
        for what, arrange, switches, expected, logged in cases:
            with self.subTest(what), Session(self, "refused-%d" % expected + what.split()[0]) as s:
                self.prepare(s)
                if arrange:
                    arrange(s)
                before = snapshot(s.system_dir)
                log_win = "C:\\tovrin-logs\\%s.log" % s.name
                log = os.path.join(os.environ["WINEPREFIX"], "drive_c", "tovrin-logs", s.name + ".log")
                if os.path.exists(log):
                    os.remove(log)
                s.start(["/LOG=" + log_win] + switches + ["/DIR=" + s.system_win])
                code, seen = self.watch(s)
                self.assertEqual(expected, code)
                self.assertEqual(set(), seen - {"TovrinFrame", "TovrinStatus"})
                self.assertEqual(before, snapshot(s.system_dir))
                self.assertIn(logged, self.read_log(log))

    def test_help_lists_the_switches_and_exit_codes(self):
        with Session(self) as s:
            self.prepare(s)
            s.start(["/?"])
            box = s.wait_message_box()
            text = control(box, MESSAGE_TEXT)["text"]
            for piece in ("/SILENT", "/VERYSILENT", "/DIR=", "/LOG=", "終了コード", "3　一部だけ更新されています。"):
                self.assertIn(piece, text)
            s.screenshot("help")
            s.click(box, IDOK)
            self.assertEqual(0, s.wait_exit())
            self.assertEqual([], s.windows(), "nothing but the help")


if __name__ == "__main__":
    unittest.main()
