"""Start-up, the main frame and the notice page, with its pictures, as a user sees them."""

import unittest

from tovrin_gui import (IDCANCEL, IDOK, WS_CAPTION, WS_DISABLED, WS_MAXIMIZE,
                        WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_POPUP, WS_SYSMENU, WS_THICKFRAME,
                        Session, control, image_size)

# Plan line 1 holds 能 (94 5C in Shift-JIS): a trail byte that is a backslash.
TITLE = "建築設備積算システム 表示能力"
NOTICE = "・更新前にデータのバックアップを取って下さい。\t ・所要時間は約5分です。\t ・ソフト表示能力を確認して下さい。"
NOTICE_SHOWN = "・更新前にデータのバックアップを取って下さい。\r\n・所要時間は約5分です。\r\n・ソフト表示能力を確認して下さい。"
BACKGROUND = (32, 96, 192)
NOTICE_PICTURE = (224, 64, 32)


def plan(flag="1"):
    return {1: TITLE, 16: "C:\\EST\\", 18: flag, 22: "back.bmp", 23: "notice.bmp",
            24: "target.bmp", 25: "confirm.bmp", 26: NOTICE}


class NoticePageTest(unittest.TestCase):

    def start(self, s, flag="1"):
        s.medium.plan(plan(flag))
        s.medium.picture("back.bmp", "#%02x%02x%02x" % BACKGROUND, "160x120")
        s.medium.picture("notice.bmp", "#%02x%02x%02x" % NOTICE_PICTURE, "32x32")
        s.start()
        return s.wait_page()

    def test_caption_follows_plan_line_18(self):
        for flag, caption in (("1", "マスタ調整機能付"), ("2", "マスタ調整機能付"), ("0", "アップデート"),
                              ("", "アップデート"), ("abc", "アップデート")):
            with self.subTest(flag=flag), Session(self, "caption-%s" % (flag or "empty")) as s:
                page = self.start(s, flag)
                self.assertEqual(caption, page["title"])
                s.click(page, IDCANCEL)
                self.assertEqual(1, s.wait_exit())

    def test_page_shows_the_plan_text_with_tabs_as_line_breaks(self):
        with Session(self) as s:
            page = self.start(s)
            self.assertEqual(NOTICE_SHOWN, control(page, 1006)["text"])
            self.assertEqual("開始", control(page, IDOK)["text"])
            self.assertEqual("取消", control(page, IDCANCEL)["text"])
            self.assertEqual("ｲﾝｽﾄｰﾙを開始します。\n下記の注意項目を確認して下さい。",
                             control(page, 0xFFFF)["text"])
            # A pop-up with caption, no system menu (so no close box).
            self.assertTrue(page["style"] & WS_POPUP)
            self.assertEqual(WS_CAPTION, page["style"] & WS_CAPTION)
            self.assertFalse(page["style"] & WS_SYSMENU)
            # Owned by the main frame, which is disabled while the page is open.
            frame = s.frame()
            self.assertEqual(frame["hwnd"], page["owner"])
            self.assertTrue(frame["style"] & WS_DISABLED)
            s.click(page, IDCANCEL)
            s.wait_exit()

    def test_frame_fills_the_screen_without_menus_and_takes_plan_line_1_as_title(self):
        with Session(self) as s:
            page = self.start(s)
            frame = s.wait_frame_title(TITLE)
            self.assertTrue(frame["zoomed"])
            self.assertTrue(frame["style"] & WS_MAXIMIZE)
            self.assertFalse(frame["menu"])
            self.assertFalse(frame["style"] & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                               WS_MAXIMIZEBOX))
            # What the user sees: the background picture over the whole client area, the page
            # centred on the screen with its picture in the black frame.
            client = frame["client"]
            pl, pt, pr, pb = control(page, 1007)["rect"]
            ox, oy = page["client"][:2]
            shot = s.wait_pixels("notice", {
                (client[0] + 5, client[1] + 5): BACKGROUND,
                (client[2] - 5, client[3] - 5): BACKGROUND,
                (client[0] + 5, client[3] - 5): BACKGROUND,
                (ox + (pl + pr) // 2, oy + (pt + pb) // 2): NOTICE_PICTURE,
            })
            width, height = image_size(shot)
            left, top, right, bottom = frame["rect"]
            self.assertTrue(left <= 0 and top <= 0 and right >= width and bottom >= height,
                            (frame["rect"], width, height))
            centre_x = (page["rect"][0] + page["rect"][2]) // 2
            centre_y = (page["rect"][1] + page["rect"][3]) // 2
            self.assertLessEqual(abs(centre_x - width // 2), 2)
            self.assertLessEqual(abs(centre_y - height // 2), 40)
            s.click(page, IDCANCEL)
            s.wait_exit()

    def test_enter_presses_start_and_leaves_the_notice_page(self):
        # 開始 (the default button) posts the target folder command. Until the target folder page
        # exists the program ends there; with it, that page opens.
        with Session(self) as s:
            page = self.start(s)
            s.key(page, "enter")
            s.wait_gone(page)
            if s.running():
                s.wait_for("target folder page", lambda w: control(w, 1005) is not None)


if __name__ == "__main__":
    unittest.main()
