"""A plan that is missing or malformed is reported before any page opens, and the program ends
(an update must never run on a plan that could not be read)."""

import unittest

import update_media
from tovrin_gui import IDOK, MESSAGE_TEXT, Session, control, snapshot


class PlanRefusedTest(unittest.TestCase):

    def refused(self, s):
        """Answers the error message and returns its text; no page may have opened."""
        box = s.wait_message_box()
        self.assertEqual("エラー", box["title"])
        self.assertFalse(any(w["class"] == "#32770" and control(w, 1006) for w in s.windows()))
        shot = s.screenshot("refused")
        self.assertTrue(shot)
        text = control(box, MESSAGE_TEXT)["text"]
        s.click(box, IDOK)
        self.assertEqual(2, s.wait_exit())   # the plan's own exit code
        return text

    def test_missing_plan(self):
        with Session(self) as s:
            s.start()
            text = self.refused(s)
            self.assertEqual("更新情報ファイル A:info.txt が見つかりません。\n更新を中止します。", text)

    def test_malformed_archive_line(self):
        with Session(self) as s:
            s.make_system()
            s.medium.plan({1: "建築設備積算", 16: s.system_win, 18: "1", 26: "注意"},
                          ["1,1,program,bin", "", "1,1,help"])
            before = snapshot(s.system_dir)
            s.start()
            text = self.refused(s)
            # Lines 43 and 44 are good (44 is blank); line 45 has three fields.
            self.assertEqual("更新情報ファイル A:info.txt の 45 行目が正しくありません。\n更新を中止します。",
                             text)
            self.assertEqual(before, snapshot(s.system_dir))

    def test_disk_field_that_is_not_a_number(self):
        # Read as disk 0, it would ask for "0 枚目のｱｯﾌﾟﾃﾞｲﾄFD".
        with Session(self) as s:
            s.make_system()
            s.medium.plan({1: "建築設備積算", 16: s.system_win, 18: "1"}, ["1,1,program,bin", "x,1,master,master"])
            before = snapshot(s.system_dir)
            s.start()
            self.assertEqual("更新情報ファイル A:info.txt の 44 行目が正しくありません。\n更新を中止します。",
                             self.refused(s))
            self.assertEqual(before, snapshot(s.system_dir))

    def test_short_plan_is_read_as_far_as_it_goes(self):
        # A plan with fewer than 42 lines and no archive line is not malformed: the notice page opens.
        with Session(self) as s:
            s.medium.plan_bytes(update_media.sjis("建築設備積算\r\n") * 3)
            s.start()
            page = s.wait_page()
            s.key(page, "esc")
            self.assertEqual(1, s.wait_exit())


if __name__ == "__main__":
    unittest.main()
