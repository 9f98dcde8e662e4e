"""The whole wizard and the update run, end to end, as a user goes through them: media made by a
real archiver behind drive A:, an installed system on drive C:, every message box answered."""

import os
import stat
import subprocess
import unittest

import update_media as media
from tovrin_gui import IDCANCEL, IDOK, Session, control

SUCCESS = ("確認", "システムは正常に更新されました。")
FOLDER_WRONG = ("エラー", "ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞが正しくないと思われます。")
NOT_THIS_VERSION = ("エラー", "このバージョンへの更新はできません。")
CANCELLED = ("確認", "ｱｯﾌﾟﾃﾞｲﾄを取消しました。")
INCOMPLETE = ("確認", "更新は完了していません。システムは一部だけ更新された状態です。\nもう一度この更新を実行してください。")


def prompt(disk):
    return ("確認", "%d 枚目のｱｯﾌﾟﾃﾞｲﾄFDをｾｯﾄしてください。" % disk)


keywords = media.keywords


def page_with_ok(text):
    return lambda w: w["class"] == "#32770" and control(w, IDOK) and control(w, IDOK)["text"] == text


class Wizard:
    """The user's side of one run of the program: walks the pages, answers the message boxes and
    notes every box seen, in order."""

    def __init__(self, session):
        self.s = session
        self.boxes = []

    def notice(self):
        return self.s.wait_for("notice page", page_with_ok("開始"))

    def target(self):
        return self.s.wait_for("target folder page", page_with_ok("次へ"))

    def confirm(self):
        return self.s.wait_for("confirmation page", page_with_ok("更新"))

    def to_target(self):
        page = self.notice()
        self.s.click(page, IDOK)
        return self.target()

    def run_update(self, folder=None, shot=None):
        """From the target page: (type the folder,) 次へ, 更新."""
        page = self.target()
        if folder is not None:
            self.s.set_text(page, 1005, folder)
        if shot:
            self.s.screenshot(shot + "-target")
        self.s.click(page, IDOK)
        page = self.confirm()
        if shot:
            self.s.screenshot(shot + "-confirm")
        self.s.click(page, IDOK)

    def answer(self, button=IDOK, shot=None, before=None):
        """Waits for the next message box, notes it, and presses button."""
        box = self.s.wait_message_box()
        seen = (box["title"], control(box, 0xFFFF)["text"])
        self.boxes.append(seen)
        if shot:
            self.s.screenshot(shot)
        if before:
            before(seen)
        self.s.click(box, button)
        self.s.wait_gone(box)
        return seen


def master_lines(path):
    with open(path, "rb") as f:
        return f.read()


def converted(record):
    """What the two conversions make of one master record."""
    if record[:6] == b"400400" and record[6:12] in (b"000107", b"000111") and len(record) != 185:
        record = record[:66] + record[67:]
    if record[13:14] in (b"A", b"B"):
        record = record[:13] + b"Z" + record[14:]
    return record


class UpdateRunTest(unittest.TestCase):

    def system(self, s, settings="corvik1.ini", title="建築設備積算 Ver8.0S 8.0S", **kw):
        s.make_system(settings_name=settings, title=title, master_dir=s.system_win + "MST\\", **kw)
        return s.system_dir

    def test_full_update_from_drive_a(self):
        with Session(self) as s:
            sysdir = self.system(s, extra_settings="種別電気=0\r\n")
            records = [media.master_record("400400", "000107", "A", 186),
                       media.master_record("400400", "000111", "B", 185),
                       media.master_record("400400", "000200", "B", 186),
                       media.master_record("500500", "000107", "C", 120)]
            for sub in ("1", "21"):
                os.makedirs(os.path.join(sysdir, "MST", sub))
                with open(os.path.join(sysdir, "MST", sub, "zai001-3.mst"), "wb") as f:
                    f.write(b"\r\n".join(records) + b"\r\n")
            name = "TovrinE2E建築設備積算"
            subprocess.run(["wine", "reg", "add",
                            "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name,
                            "/v", "UninstallString", "/d",
                            "C:\\WIN\\REMOVE.EXE -f%sREMOVE.LOG" % s.system_win, "/f"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(subprocess.run, ["wine", "reg", "delete",
                            "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name,
                            "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

            header = {**keywords(), 1: name, 16: "C:\\NOWHERE\\", 18: "1", 19: "corvik1.ini",
                                         20: "3", 21: "9.1S", 22: "back.bmp", 23: "notice.bmp",
                                         24: "target.bmp", 25: "confirm.bmp",
                                         26: "・更新前に終了してください。\t ・表示能力を確認。",
                                         27: "更新先を選んでください。", 28: "建築設備積算"}
            big = "".join("配管 SGP %dA %d円\r\n" % (i % 90, 800 + i) for i in range(2000))
            media.lay_out(s.medium.folder, header,
                          ["1,1,program,bin", "1,1,start,bin", "1,2,readme.txt,doc表\\", "1,1,help,help表示"],
                          archives=[("PROGRAM.lzh", {"TANKA.DAT": big, "KENSETSU.TXT": "本体"}, {"method": 5}),
                                    ("START1.lzh", {"KIND.TXT": "種別1"}, {"method": 6, "level": 1}),
                                    ("HELP.lzh", {"HELP.TXT": big + "ヘルプ"}, {"method": 7, "level": 0})],
                          files={"README.TXT": "お知らせ\r\n"},
                          pictures={pic: ("xc:" + colour, "64x64") for pic, colour in
                                    (("back.bmp", "#204080"), ("notice.bmp", "#e0a020"),
                                     ("target.bmp", "#20a060"), ("confirm.bmp", "#c03030"))})
            os.chmod(s.medium.path("README.TXT"), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)

            s.start()
            w = Wizard(s)
            s.screenshot("1-notice")
            page = w.to_target()
            self.assertEqual(s.system_win.rstrip("\\"), control(page, 1005)["text"])
            w.run_update(shot="2")
            w.answer(shot="3-success")
            self.assertEqual(0, s.wait_exit())
            self.assertEqual([SUCCESS], w.boxes)

            def read(*parts):
                with open(os.path.join(sysdir, *parts), "rb") as f:
                    return f.read()
            self.assertEqual(big.encode("cp932"), read("bin", "TANKA.DAT"))
            self.assertEqual("本体".encode("cp932"), read("bin", "KENSETSU.TXT"))
            self.assertEqual("種別1".encode("cp932"), read("bin", "KIND.TXT"))
            self.assertEqual((big + "ヘルプ").encode("cp932"), read("help表示", "HELP.TXT"))
            self.assertEqual("お知らせ\r\n".encode("cp932"), read("doc表", "README.TXT"))
            self.assertTrue(os.stat(os.path.join(sysdir, "doc表", "README.TXT")).st_mode & stat.S_IWUSR)

            ini = media.read_ini(os.path.join(sysdir, "corvik1.ini"))["SYSTEM"]
            self.assertEqual("9.1S", ini["VERSION"])
            self.assertEqual("令和", ini["GENGOU"])
            self.assertEqual("建築設備積算 Ver9.1S 9.1S", ini["TITLE"])
            self.assertEqual("1", ini["種別設備"])
            self.assertEqual("0", ini["種別電気"])
            expected = b"\r\n".join(converted(r) for r in records) + b"\r\n"
            for sub in ("1", "21"):
                self.assertEqual(expected, read("MST", sub, "zai001-3.mst"))

    def test_refusals_return_to_the_target_page(self):
        with Session(self) as s:
            sysdir = self.system(s)
            s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算"},
                          ["1,2,readme.txt,doc\\"])
            with open(s.medium.path("README.TXT"), "wb") as f:
                f.write(b"x")
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update(folder=s.system_win + "NOSUCH")
            w.answer()
            os.remove(os.path.join(sysdir, "bmp", "LAYER2L.BMP"))
            w.run_update(folder=s.system_win)          # the layer bitmap is missing
            w.answer()
            os.makedirs(os.path.join(sysdir, "bmp"), exist_ok=True)
            media.make_picture(os.path.join(sysdir, "bmp", "LAYER2L.BMP"), "xc:gray", "8x8")
            with open(os.path.join(sysdir, "corvik1.ini"), "wb") as f:
                f.write("[SYSTEM]\r\nTITLE=別の製品\r\n".encode("cp932"))
            w.run_update(folder=s.system_win)          # no keyword in the title
            w.answer()
            self.assertEqual([FOLDER_WRONG, NOT_THIS_VERSION, NOT_THIS_VERSION], w.boxes)
            w.target()                                   # back on the target page, program running
            self.assertFalse(os.path.exists(os.path.join(sysdir, "doc")))
            self.assertNotIn("GENGOU", media.read_ini(os.path.join(sysdir, "corvik1.ini"))["SYSTEM"])

    def test_null_settings_name_finds_the_dremola_system(self):
        with Session(self) as s:
            sysdir = self.system(s, settings="dremola1.ini", extra_settings="MAKER=2\r\n", menu=False)
            s.medium.plan({**keywords(), 16: s.system_win, 19: "NULL", 21: "9.1S"},
                          ["1,2,readme.txt,\\"])
            with open(s.medium.path("README.TXT"), "wb") as f:
                f.write(b"dremola")
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()
            w.answer()
            self.assertEqual(0, s.wait_exit())
            self.assertEqual([SUCCESS], w.boxes)
            ini = media.read_ini(os.path.join(sysdir, "dremola1.ini"))["SYSTEM"]
            self.assertEqual("令和", ini["GENGOU"])
            self.assertEqual("8.00", ini["VERSION"])     # no START entry: no version stamp
            self.assertFalse(os.path.exists(os.path.join(sysdir, "corvik1.ini")))
            with open(os.path.join(sysdir, "README.TXT"), "rb") as f:
                self.assertEqual(b"dremola", f.read())

    def test_disks_are_swapped_after_each_prompt_and_a_cancel_keeps_what_was_installed(self):
        with Session(self) as s:
            sysdir = self.system(s)
            disks = {n: os.path.join(s.dir, "disk%d" % n) for n in (2, 3)}
            for d in disks.values():
                os.makedirs(d)
            s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 21: "9.1S",
                                              28: "建築設備積算"},
                          ["1,1,one,d1", "2,1,two,d2", "2,2,two.txt,d2\\", "3,1,three,d3"])
            media.make_archive(s.medium.path("ONE.lzh"), {"ONE.TXT": "disk 1"})
            media.make_archive(os.path.join(disks[2], "TWO.lzh"), {"TWO.TXT": "disk 2"})
            with open(os.path.join(disks[2], "TWO.TXT"), "wb") as f:
                f.write(b"single file on disk 2")
            media.make_archive(os.path.join(disks[3], "THREE.lzh"), {"THREE.TXT": "disk 3"})
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()
            w.answer()                                         # too early: disk 1 still in
            w.answer(before=lambda seen: s.insert_disk(disks[2]))
            w.answer(button=IDCANCEL)                          # disk 3: the user gives up
            w.answer()
            w.answer()                                         # the update is not complete
            self.assertEqual(3, s.wait_exit())   # partly updated
            # The second prompt names the archive it looks for.
            self.assertEqual([prompt(2), (prompt(2)[0], prompt(2)[1] + "\n（TWO.LZH が見つかりません）"),
                              prompt(3), CANCELLED, INCOMPLETE], w.boxes)
            self.assertTrue(os.path.exists(os.path.join(sysdir, "d1", "ONE.TXT")))
            self.assertTrue(os.path.exists(os.path.join(sysdir, "d2", "TWO.TXT")))
            with open(os.path.join(sysdir, "d2", "TWO.TXT"), "rb") as f:
                self.assertEqual(b"single file on disk 2", f.read())   # copied after the archive
            self.assertFalse(os.path.exists(os.path.join(sysdir, "d3", "THREE.TXT")))
            ini = media.read_ini(os.path.join(sysdir, "corvik1.ini"))["SYSTEM"]
            self.assertNotIn("GENGOU", ini)
            self.assertIn("8.0S", ini["TITLE"])

    def test_a_damaged_archive_shows_the_library_message(self):
        with Session(self) as s:
            sysdir = self.system(s)
            s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算"},
                          ["1,1,good,bin", "1,1,bad,bin"])
            media.make_archive(s.medium.path("GOOD.lzh"), {"GOOD.TXT": "good"})
            media.make_archive(s.medium.path("BAD.lzh"), {"BAD.TXT": "配管" * 500}, method=5)
            with open(s.medium.path("BAD.lzh"), "r+b") as f:
                f.seek(-8, os.SEEK_END)
                byte = f.read(1)
                f.seek(-8, os.SEEK_END)
                f.write(bytes([byte[0] ^ 0xFF]))
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()
            caption, text = w.answer()
            self.assertEqual(INCOMPLETE, w.answer())
            self.assertEqual(3, s.wait_exit())
            self.assertEqual("確認", caption)
            self.assertIn("BAD", text.upper())
            self.assertEqual(2, len(w.boxes))
            self.assertTrue(os.path.exists(os.path.join(sysdir, "bin", "GOOD.TXT")))
            self.assertFalse(os.path.exists(os.path.join(sysdir, "bin", "BAD.TXT")))
            self.assertNotIn("GENGOU", media.read_ini(os.path.join(sysdir, "corvik1.ini"))["SYSTEM"])

    def test_back_paths_never_lose_the_chosen_folder(self):
        with Session(self) as s:
            sysdir = self.system(s)
            before = media.read_ini(os.path.join(sysdir, "corvik1.ini"))
            s.medium.plan({**keywords(), 16: "C:\\PLAN16\\", 19: "corvik1.ini"}, ["1,2,x.txt,\\"])
            s.start()
            w = Wizard(s)
            page = w.to_target()
            self.assertEqual("C:\\PLAN16\\", control(page, 1005)["text"])
            s.set_text(page, 1005, s.system_win)
            s.click(page, IDOK)
            page = w.confirm()
            self.assertEqual(s.system_win, control(page, 1006)["text"])
            s.click(page, IDCANCEL)                         # 戻る
            page = w.target()
            self.assertEqual(s.system_win, control(page, 1005)["text"])
            s.click(page, 1008)                             # 戻る: the notice page
            page = w.notice()
            s.click(page, IDOK)
            page = w.target()
            self.assertEqual(s.system_win, control(page, 1005)["text"])
            s.key(page, "esc")                              # Esc: back to the notice page too
            page = w.notice()
            s.click(page, IDCANCEL)
            self.assertEqual(1, s.wait_exit())
            self.assertEqual([], w.boxes)
            self.assertEqual(before, media.read_ini(os.path.join(sysdir, "corvik1.ini")))


if __name__ == "__main__":
    unittest.main()
