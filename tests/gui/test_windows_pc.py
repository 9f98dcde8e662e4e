"""What a customer's Windows PC does to the program and Wine as root does not show by itself, made
to happen for real: another system code page, a library of the same name elsewhere on the PC, the
medium's pictures gone while the wizard runs, folders the user may not write to."""

import os
import unittest

from tovrin_gui import IDOK, MESSAGE_TEXT, Session, control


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


if __name__ == "__main__":
    unittest.main()
