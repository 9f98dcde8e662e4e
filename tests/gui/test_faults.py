"""Faults during a real run of the program, with its real exit code: no success is claimed, every file is
old or new, and a second run after the fault is gone completes."""

import os
import unittest

import update_media as media
from test_update_run import INCOMPLETE, SUCCESS, Wizard, converted, keywords
from tovrin_gui import Holder, Session, snapshot

FILE_READ_ATTRIBUTES = 0x80
SHARE_ALL = 0x7
SIZE_WARNING = ("確認", "材料ｻｲｽﾞ変換が正常に更新されませんでした。")
TYPE_WARNING = ("確認", "材料ﾀｲﾌﾟ変換が正常に更新されませんでした。")


class FaultsTest(unittest.TestCase):

    def header(self, s, lines=None):
        return {**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算", **(lines or {})}

    def run_once(self, s):
        s.start()
        w = Wizard(s)
        w.to_target()
        w.run_update()
        return w

    def test_a_conversion_that_fails_ends_the_update_unfinished(self):
        with Session(self) as s:
            s.make_system(master_dir=s.system_win + "MST\\")
            records = [media.master_record("400400", "000107", "A", 186),
                       media.master_record("500500", "000111", "B", 120)]
            content = b"\r\n".join(records) + b"\r\n"
            folder = os.path.join(s.system_dir, "MST", "1")
            os.makedirs(folder)
            for name in ("zai001-3.mst", "zai002-3.mst"):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(content)
            s.medium.plan(self.header(s, {18: "1", 21: "9.1S"}), ["1,2,readme.txt,doc\\"])
            with open(s.medium.path("README.TXT"), "wb") as f:
                f.write(b"readme")
            new = b"\r\n".join(converted(r) for r in records) + b"\r\n"

            # A handle on zai002's attributes only, sharing everything: no check can see it, but the
            # master cannot be replaced while it is open (Wine refuses the rename).
            with Holder(s.system_win + "MST\\1\\zai002-3.mst", FILE_READ_ATTRIBUTES, SHARE_ALL):
                w = self.run_once(s)
                for _ in range(3):
                    w.answer()
                self.assertEqual(3, s.wait_exit())   # partly updated
                self.assertEqual([SIZE_WARNING, TYPE_WARNING, INCOMPLETE], w.boxes)
            with open(os.path.join(folder, "zai002-3.mst"), "rb") as f:
                self.assertEqual(content, f.read())   # old, whole
            with open(os.path.join(folder, "zai001-3.mst"), "rb") as f:
                self.assertEqual(new, f.read())
            self.assertEqual("令和", media.read_ini(os.path.join(s.system_dir, "corvik1.ini"))["SYSTEM"]["GENGOU"])
            with open(os.path.join(s.system_dir, "TOVRIN.LOG"), "rb") as f:
                log = f.read().decode("cp932")
            self.assertIn("zai002-3.mstを変換した内容と置き換えられません", log)
            self.assertIn("変換されていないマスタ 1 ファイル: %sMST\\1\\zai002-3.mst" % s.system_win, log)

            w = self.run_once(s)
            self.assertEqual(SUCCESS, w.answer())
            self.assertEqual(0, s.wait_exit())
            for name in ("zai001-3.mst", "zai002-3.mst"):
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(new, f.read())

    def test_a_damaged_first_archive_changes_nothing(self):
        with Session(self) as s:
            s.make_system()
            s.medium.plan(self.header(s), ["1,1,bad,bin", "1,1,good,bin"])
            media.make_archive(s.medium.path("GOOD.lzh"), {"GOOD.TXT": "good"})
            data = {"BAD.TXT": "配管" * 500}
            media.make_archive(s.medium.path("BAD.lzh"), data, method=5)
            with open(s.medium.path("BAD.lzh"), "r+b") as f:
                f.seek(-8, os.SEEK_END)
                byte = f.read(1)
                f.seek(-8, os.SEEK_END)
                f.write(bytes([byte[0] ^ 0xFF]))
            before = snapshot(s.system_dir)
            w = self.run_once(s)
            caption, text = w.answer()
            self.assertEqual(1, s.wait_exit())   # nothing was changed
            self.assertEqual("確認", caption)
            self.assertIn("BAD", text.upper())
            self.assertEqual(1, len(w.boxes))    # no "not complete": there is nothing to complete
            self.assertEqual(before, {k: v for k, v in snapshot(s.system_dir).items() if k != "TOVRIN.LOG"})

            media.make_archive(s.medium.path("BAD.lzh"), data, method=5)   # the medium mended
            w = self.run_once(s)
            self.assertEqual(SUCCESS, w.answer())
            self.assertEqual(0, s.wait_exit())
            self.assertTrue(os.path.exists(os.path.join(s.system_dir, "bin", "BAD.TXT")))
            self.assertTrue(os.path.exists(os.path.join(s.system_dir, "bin", "GOOD.TXT")))


if __name__ == "__main__":
    unittest.main()
