"""The wizard, the program's status window and the library's progress window at 144 DPI (150 %, the
scaling most laptops run at): every control inside its window and every one-line text whole in its
control. The screenshots are also saved into demo-output/144dpi/, to be looked at."""

import os
import shutil
import unittest

import update_media as media
from test_update_run import SUCCESS, Wizard, keywords
from tovrin_gui import ROOT, Session, control, driver, reg_query, wine

DPI = 144
FACE = "ＭＳ Ｐゴシック"
PAGE_POINTS = 11        # the pages' dialog font
WINDOW_POINTS = 9       # the status window's and the progress window's font
DESKTOP = r"HKCU\Control Panel\Desktop"
SHOTS = os.path.join(ROOT, "demo-output", "144dpi")
SS_ELLIPSIS_MASK = 0xC000   # end, path or word ellipsis: a long text is shortened, not cut
PROGRESS_TITLE = "書庫を展開しています"


def extent(points, text):
    """Width and height of one line of text in the font at the screen's DPI."""
    _, out = driver("extent", FACE, points, text)
    return out[0]


class HighDpiTest(unittest.TestCase):

    def setUp(self):
        # Wine takes the DPI from this value for every program started after it is set.
        before = (reg_query(DESKTOP) or {}).get("LogPixels")
        wine("reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(DPI), "/f")
        if before is None:
            self.addCleanup(wine, "reg", "delete", DESKTOP, "/v", "LogPixels", "/f")
        else:
            self.addCleanup(wine, "reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                            str(int(before, 0)), "/f")
        self.assertEqual(DPI, extent(WINDOW_POINTS, "x")["dpi"])
        os.makedirs(SHOTS, exist_ok=True)

    def shot(self, s, name):
        shutil.copy(s.screenshot(name), os.path.join(SHOTS, name + ".png"))

    def check_window(self, window, points):
        """Every visible control inside the window's client area; the one-line text of every
        static and button whole in it."""
        width = window["client"][2] - window["client"][0]
        height = window["client"][3] - window["client"][1]
        checked = 0
        for c in window.get("controls", []):
            if not c["visible"]:
                continue
            left, top, right, bottom = c["rect"]
            where = "%s / %s %r" % (window["title"], c["class"], c["text"])
            self.assertTrue(left >= 0 and top >= 0 and right <= width and bottom <= height,
                            "%s: %s outside %dx%d" % (where, c["rect"], width, height))
            text = c["text"].replace("&", "")
            if c["class"].lower() in ("static", "button") and text and "\n" not in text:
                need = extent(points, text)
                if not c["style"] & SS_ELLIPSIS_MASK or c["class"].lower() == "button":
                    self.assertLessEqual(need["cx"], right - left, "%s: too narrow" % where)
                self.assertLessEqual(need["cy"], bottom - top, "%s: too low" % where)
                checked += 1
        self.assertGreater(checked, 0, window["title"])

    def test_wizard_and_both_progress_windows_at_144_dpi(self):
        # A short name: the confirmation page shows the system's folder, which is named after it.
        with Session(self, "dpi") as s:
            s.make_system(settings_name="corvik1.ini", title="建築設備積算 8.0S", master_dir=s.system_win + "MST\\")
            record = media.master_record("400400", "000107", "A", 186)
            folder = os.path.join(s.system_dir, "MST", "1")
            os.makedirs(folder)
            for i in range(400):
                with open(os.path.join(folder, "zai%03d-3.mst" % i), "wb") as f:
                    f.write((record + b"\r\n") * 50)
            s.medium.plan({**keywords(), 1: "建築設備積算システム", 16: s.system_win, 18: "1", 19: "corvik1.ini",
                           22: "back.bmp", 23: "notice.bmp", 24: "target.bmp", 25: "confirm.bmp",
                           26: "・更新の前に建築設備積算システムを終了してください。\t ・所要時間は約5分です。",
                           27: "建築設備積算システムがインストールされているフォルダを選んでください。",
                           28: "建築設備積算"}, ["1,1,big,bin"])
            media.make_picture(s.medium.path("back.bmp"), size="320x240")
            for name, colour in (("notice", "#e0a020"), ("target", "#20a060"), ("confirm", "#c03030")):
                s.medium.picture(name + ".bmp", colour, "45x40")
            media.make_long_extraction(s.medium.path("BIG.lzh"), 2000)
            s.start()
            w = Wizard(s)

            page = w.notice()
            self.check_window(page, PAGE_POINTS)
            self.shot(s, "1-notice")
            s.click(page, 1)
            page = w.target()
            self.check_window(page, PAGE_POINTS)
            self.shot(s, "2-target")
            s.click(page, 1)
            page = w.confirm()
            self.check_window(page, PAGE_POINTS)
            self.shot(s, "3-confirm")
            s.click(page, 1)

            # Watch the run until its last word, checking each window the first time it shows.
            seen = set()
            while True:
                shown = s.windows()
                for window in shown:
                    texts = [c["text"] for c in window.get("controls", [])]
                    if window["title"] == PROGRESS_TITLE and "progress" not in seen:
                        seen.add("progress")
                        self.check_window(window, WINDOW_POINTS)
                        self.shot(s, "4-extracting")
                    if window["class"] == "TovrinStatus" and any("展開しています" in t for t in texts) \
                            and "step" not in seen:
                        seen.add("step")
                        self.check_window(window, WINDOW_POINTS)
                    if window["class"] == "TovrinStatus" and any(t.startswith("材料マスタを変換しています（")
                                                                 for t in texts) and "converting" not in seen:
                        seen.add("converting")
                        self.check_window(window, WINDOW_POINTS)
                        self.shot(s, "5-converting")
                if any(control(x, 0xFFFF) and control(x, 0xFFFF)["text"] == SUCCESS[1] for x in shown):
                    break
                if not s.running():
                    self.fail("the program ended before its success message")
            self.assertEqual({"progress", "step", "converting"}, seen)
            self.shot(s, "6-success")
            self.assertEqual(SUCCESS, w.answer())
            self.assertEqual(0, s.wait_exit())


if __name__ == "__main__":
    unittest.main()
