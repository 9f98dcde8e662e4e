"""What the user sees while the update works, and close requests from outside: the library's
progress window during a large extraction, the program's status window with the step and the
conversion count, no answered prompt left on screen, the exit codes, and a WM_CLOSE posted to the
frame at each page and at a disk prompt."""

import os
import unittest

import update_media as media
from test_update_run import INCOMPLETE, SUCCESS, Wizard, keywords, prompt
from tovrin_gui import IDOK, Session, control, driver, snapshot

PROGRESS_TITLE = "書庫を展開しています"


def texts(window):
    return [c.get("text", "") for c in window.get("controls", [])]


class ProgressTest(unittest.TestCase):

    def test_progress_windows_during_a_large_extraction_and_the_conversions(self):
        with Session(self) as s:
            s.make_system(settings_name="corvik1.ini", title="建築設備積算 8.0S",
                          master_dir=s.system_win + "MST\\")
            # 1,000 masters in 1\ and 200 in 21\: the conversions take long enough to be seen.
            record = media.master_record("400400", "000107", "A", 186)
            for sub, count in (("1", 1000), ("21", 200)):
                folder = os.path.join(s.system_dir, "MST", sub)
                os.makedirs(folder)
                for i in range(count):
                    with open(os.path.join(folder, "zai%03d-3.mst" % i), "wb") as f:
                        f.write((record + b"\r\n") * 100)
            s.medium.plan({**keywords(), 16: s.system_win, 18: "1", 19: "corvik1.ini", 28: "建築設備積算"},
                          ["1,1,big,bin"])
            media.make_long_extraction(s.medium.path("BIG.lzh"), 3000)
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()

            # Watch the screen as a user would until the run's last word comes.
            seen = {"progress": None, "step": None, "converting": None, "box during extraction": None}
            while True:
                shown = s.windows()
                progress = [x for x in shown if x["title"] == PROGRESS_TITLE]
                status = [t for x in shown if x["class"] == "TovrinStatus" for t in texts(x)]
                boxes = [x for x in shown if x["class"] == "#32770"]
                if progress and not seen["progress"]:
                    seen["progress"] = progress[0]
                    seen["frame"] = s.frame()["hwnd"]
                    s.screenshot("mid-extraction")
                if progress and boxes:
                    seen["box during extraction"] = boxes
                for t in status:
                    if "展開しています" in t:
                        seen["step"] = t
                    if t.startswith("材料マスタを変換しています（"):
                        seen["converting"] = t
                        s.screenshot("converting")
                if any(control(b, 0xFFFF) and control(b, 0xFFFF)["text"] == SUCCESS[1] for b in boxes):
                    break
                if not s.running():
                    self.fail("the program ended before its success message")

            self.assertIsNotNone(seen["progress"], "the library's progress window never showed")
            self.assertEqual(seen["frame"], seen["progress"]["owner"])
            self.assertTrue(any("BIG" in t.upper() for t in texts(seen["progress"])), texts(seen["progress"]))
            self.assertIsNone(seen["box during extraction"], "a box stayed on screen during the extraction")
            self.assertEqual("ディスク 1 / 1　BIG.LZH を展開しています（1 / 1）", seen["step"])
            self.assertRegex(seen["converting"] or "", r"^材料マスタを変換しています（\d+ / 1200）$")
            self.assertEqual(SUCCESS, w.answer())
            self.assertEqual(0, s.wait_exit())


class CloseRequestTest(unittest.TestCase):

    def close_at(self, s, reach):
        s.make_system(settings_name="corvik1.ini", title="建築設備積算 8.0S")
        s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算"}, ["1,2,new.txt,doc\\"])
        with open(s.medium.path("NEW.TXT"), "wb") as f:
            f.write(b"new")
        before = snapshot(s.system_dir)
        s.start()
        reach(Wizard(s))
        driver("close", s.frame()["hwnd"])
        self.assertEqual(1, s.wait_exit())
        self.assertEqual(before, snapshot(s.system_dir))

    def test_a_close_request_at_each_page_ends_the_program_and_touches_nothing(self):
        for name, reach in (("notice", lambda w: w.notice()), ("target", lambda w: w.to_target()),
                            ("confirm", lambda w: (w.to_target(), w.s.click(w.target(), IDOK), w.confirm()))):
            with self.subTest(page=name), Session(self, "close-" + name) as s:
                self.close_at(s, reach)

    def test_a_close_request_at_a_disk_prompt_is_refused_and_the_run_goes_on(self):
        with Session(self) as s:
            s.make_system(settings_name="corvik1.ini", title="建築設備積算 8.0S")
            disk2 = os.path.join(s.dir, "disk2")
            os.makedirs(disk2)
            s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算"},
                          ["1,1,one,d1", "2,1,two,d2"])
            media.make_archive(s.medium.path("ONE.lzh"), {"ONE.TXT": "disk 1"})
            media.make_archive(os.path.join(disk2, "TWO.lzh"), {"TWO.TXT": "disk 2"})
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()
            box = s.wait_message_box()
            driver("close", s.frame()["hwnd"])
            s.insert_disk(disk2)
            self.assertEqual(prompt(2), w.answer())
            self.assertEqual(SUCCESS, w.answer())
            self.assertEqual(0, s.wait_exit())
            self.assertTrue(os.path.exists(os.path.join(s.system_dir, "d2", "TWO.TXT")))
            self.assertTrue(box)


if __name__ == "__main__":
    unittest.main()
