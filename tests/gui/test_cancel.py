"""Leaving at the notice page: 取消 and Esc end the program, and nothing is touched."""

import unittest

from tovrin_gui import IDCANCEL, PROFILE_KEY, Session, reg_query, snapshot, wine


class CancelTest(unittest.TestCase):

    def run_and_leave(self, leave):
        with Session(self) as s:
            s.make_system()
            s.medium.plan({1: "建築設備積算", 16: s.system_win, 18: "1", 19: "corvik1.ini",
                           22: "back.bmp", 23: "notice.bmp", 26: "注意\t 事項"})
            s.medium.picture("back.bmp", "#406080")
            s.medium.picture("notice.bmp", "#804020")
            system_before = snapshot(s.system_dir)
            s.start()
            page = s.wait_page()
            medium_before = snapshot(s.medium.folder)
            leave(s, page)
            self.assertEqual(1, s.wait_exit())   # nothing was changed
            self.assertEqual(system_before, snapshot(s.system_dir))
            self.assertEqual(medium_before, snapshot(s.medium.folder))

    def test_cancel_button_ends_the_program(self):
        self.run_and_leave(lambda s, page: s.click(page, IDCANCEL))

    def test_escape_ends_the_program(self):
        self.run_and_leave(lambda s, page: s.key(page, "esc"))

    def test_the_recent_file_list_is_loaded_and_saved_with_four_entries(self):
        wine("reg", "delete", PROFILE_KEY, "/f", check=False)
        section = PROFILE_KEY + "\\Recent File List"
        for i in range(1, 6):
            wine("reg", "add", section, "/v", "File%d" % i, "/d", "C:\\doc%d.tov" % i, "/f")
        self.run_and_leave(lambda s, page: s.click(page, IDCANCEL))
        self.assertEqual({"File%d" % i: "C:\\doc%d.tov" % i for i in range(1, 5)},
                         reg_query(section))
        wine("reg", "delete", PROFILE_KEY, "/f", check=False)
        self.run_and_leave(lambda s, page: s.click(page, IDCANCEL))
        self.assertIsNotNone(reg_query(PROFILE_KEY))


if __name__ == "__main__":
    unittest.main()
