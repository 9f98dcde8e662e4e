"""The resources of Tovrin.exe as the program's design lays them out: dialog templates 130, 132 and
133 (ids, texts, positions, styles, font), the document resources 128 and string 57344."""

import unittest

from tovrin_gui import EXE, check_environment, driver, windows_path

WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CAPTION, WS_BORDER, WS_SYSMENU = 0x00C00000, 0x00800000, 0x00080000
WS_VSCROLL, WS_TABSTOP = 0x00200000, 0x00010000
DS_MODALFRAME, DS_3DLOOK, DS_CENTER, DS_SETFONT = 0x80, 0x04, 0x800, 0x40
BS_DEFPUSHBUTTON = 0x1
ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, ES_READONLY = 0x4, 0x40, 0x80, 0x800
LBS_NOTIFY, LBS_SORT, LBS_NOINTEGRALHEIGHT, LBS_DISABLENOSCROLL = 0x1, 0x2, 0x100, 0x1000
SS_CENTER, SS_BLACKFRAME, SS_CENTERIMAGE, SS_SUNKEN, SS_TYPEMASK = 0x1, 0x7, 0x200, 0x1000, 0x1F

CLASSES = {128: "BUTTON", 129: "EDIT", 130: "STATIC", 131: "LISTBOX"}

PAGE_EDIT = ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP
LIST = LBS_NOTIFY | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP

# (id, class, text, (x, y, cx, cy), style bits that must be set, style bits that must be clear)
# in template order; -1 is stored as 0xFFFF.
TARGET = [
    (1, "BUTTON", "次へ", (162, 153, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP, 0),
    (1002, "LISTBOX", "", (7, 61, 38, 80), LIST, LBS_SORT),
    (0xFFFF, "STATIC", "ｲﾝｽﾄｰﾙ先\n      ﾄﾞﾗｲﾌﾞ", (7, 41, 38, 17), SS_SUNKEN, SS_TYPEMASK),
    (0xFFFF, "STATIC", "ｲﾝｽﾄｰﾙ先ﾌｫﾙﾀﾞ", (52, 41, 168, 17), SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN, 0),
    (1003, "LISTBOX", "", (52, 77, 168, 64), LIST | LBS_SORT, 0),
    (1005, "EDIT", "", (52, 61, 168, 14), ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
     ES_MULTILINE | ES_READONLY),
    (1008, "BUTTON", "戻る", (16, 153, 50, 14), WS_TABSTOP, BS_DEFPUSHBUTTON),
    (1006, "EDIT", "", (52, 7, 168, 31), PAGE_EDIT, 0),
    (1007, "STATIC", "", (12, 11, 20, 20), SS_BLACKFRAME, 0),
]
NOTICE = [
    (1, "BUTTON", "開始", (158, 108, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP, 0),
    (2, "BUTTON", "取消", (7, 108, 50, 14), WS_TABSTOP, BS_DEFPUSHBUTTON),
    (1006, "EDIT", "", (7, 36, 201, 64), PAGE_EDIT, 0),
    (0xFFFF, "STATIC", "ｲﾝｽﾄｰﾙを開始します。\n下記の注意項目を確認して下さい。", (50, 10, 121, 19), 0,
     SS_TYPEMASK),
    (1007, "STATIC", "", (12, 7, 20, 20), SS_BLACKFRAME, 0),
]
CONFIRM = [
    (1, "BUTTON", "更新", (140, 48, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP, 0),
    (2, "BUTTON", "戻る", (47, 48, 50, 14), WS_TABSTOP, BS_DEFPUSHBUTTON),
    (0xFFFF, "STATIC", "更新先：", (7, 32, 25, 8), 0, SS_TYPEMASK),
    (1006, "STATIC", "", (37, 30, 192, 11), SS_SUNKEN | SS_CENTERIMAGE, SS_TYPEMASK),
    (1007, "STATIC", "", (13, 3, 20, 20), SS_BLACKFRAME, 0),
]


class ResourcesTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        check_environment()
        cls.exe = windows_path(EXE)

    def template(self, dialog_id, caption, size, three_d, controls):
        _, (t,) = driver("template", self.exe, dialog_id)
        self.assertEqual(caption, t["caption"])
        self.assertEqual([0, 0] + list(size), t["rect"])
        self.assertEqual({"size": 11, "name": "ＭＳ Ｐゴシック"}, t["font"])
        style = t["style"]
        for bit in (WS_POPUP, WS_CAPTION, DS_MODALFRAME, DS_CENTER, DS_SETFONT):
            self.assertEqual(bit, style & bit, hex(bit))
        self.assertFalse(style & WS_SYSMENU)
        self.assertEqual(DS_3DLOOK if three_d else 0, style & DS_3DLOOK)
        self.assertEqual(len(controls), len(t["controls"]))
        for want, got in zip(controls, t["controls"]):
            cid, cls, text, rect, on, off = want
            with self.subTest(dialog=dialog_id, control=cid, text=text):
                got_class = CLASSES.get(got["class"], str(got["class"]).upper())
                self.assertEqual((cid, cls, text, list(rect)),
                                 (got["id"], got_class, got["text"], got["rect"]))
                self.assertEqual(WS_CHILD | WS_VISIBLE, got["style"] & (WS_CHILD | WS_VISIBLE))
                self.assertEqual(on, got["style"] & on, hex(got["style"]))
                if cls == "STATIC" and off == SS_TYPEMASK:   # plain left-aligned text
                    self.assertEqual(0, got["style"] & SS_TYPEMASK, hex(got["style"]))
                else:
                    self.assertEqual(0, got["style"] & off, hex(got["style"]))

    def test_target_folder_page_130(self):
        self.template(130, "アップデート", (229, 173), False, TARGET)

    def test_notice_page_132_caption_with_a_0x5c_trail_byte(self):
        self.assertEqual(b"\x94\x5c", "能".encode("cp932"))
        self.template(132, "マスタ調整機能付", (215, 129), True, NOTICE)

    def test_confirmation_page_133(self):
        self.template(133, "アップデート", (236, 69), True, CONFIRM)

    def test_document_resources_128_and_application_title(self):
        _, (r,) = driver("resources", self.exe)
        self.assertEqual("Tovrin\n\nTovrin\n\n\nTovrin.Document\nTovrin Document", r["string128"])
        self.assertEqual("Tovrin", r["string57344"])
        self.assertTrue(r["icon"])
        self.assertTrue(r["menu"])
        virt, shift, ctrl, alt = 1, 4, 8, 16
        expected = {
            (virt | ctrl, ord("N"), 57600), (virt | ctrl, ord("O"), 57601),
            (virt | ctrl, ord("S"), 57603), (virt | ctrl, ord("Z"), 57643),
            (virt | alt, 0x08, 57643), (virt | ctrl, ord("X"), 57635),
            (virt | shift, 0x2E, 57635), (virt | ctrl, ord("C"), 57634),
            (virt | ctrl, 0x2D, 57634), (virt | ctrl, ord("V"), 57637),
            (virt | shift, 0x2D, 57637), (virt, 0x75, 57680), (virt | shift, 0x75, 57681),
        }
        self.assertEqual(expected, {(a["flags"], a["key"], a["cmd"]) for a in r["accelerators"]})


if __name__ == "__main__":
    unittest.main()
