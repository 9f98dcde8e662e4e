"""tovrin-check on small broken media, one mistake each: the finding it gives and its exit code.
The same table runs through the Linux build (UTF-8 output) and through TovrinCheck.exe under Wine
(code page 932 output)."""

import os
import shutil
import subprocess
import tempfile
import unittest

import checker_media
from checker_media import Medium, media

NATIVE = os.environ.get("TOVRIN_CHECK")
WINDOWS = os.environ.get("TOVRIN_CHECK_EXE")
PROGRAM_DIR = os.environ.get("TOVRIN_PROGRAM_DIR")

def lzh_suffix(m):
    m.set_entry(0, "1,1,program.lzh,bin")
    os.rename(m.path(1, "PROGRAM.lzh"), m.path(1, "PROGRAM.LZH.lzh"))


def utf8_plan(m):
    m.edit_plan_bytes(lambda lines: None)
    m.raw_plan = m.raw_plan.decode("cp932").encode("utf-8")


def utf8_bom_plan(m):
    utf8_plan(m)
    m.raw_plan = b"\xef\xbb\xbf" + m.raw_plan


def bad_sjis_byte(m):
    def edit(lines):
        lines[26] += b"\x80"                   # line 27: 0x80 is no Shift-JIS character
    m.edit_plan_bytes(edit)


def header_line_missing(m):
    def edit(lines):
        del lines[34]                           # 41 header lines: the entries start at line 42
    m.edit_plan_bytes(edit)


def cut_short(m):
    m.raw_plan = "".join("%s\r\n" % m.header.get(n, "") for n in range(1, 31)).encode("cp932")


def disk_gap(m):
    m.disks = 3
    os.rename(m.path(2, "DATA.lzh"), m.path(3, "DATA.lzh"))
    m.set_entry(3, "3,1,data,data")


def disk1_over_capacity(m):
    m.write_file(1, "BIG.DAT", os.urandom(1400 * 1024))
    m.entries.insert(2, "1,2,big.dat,data\\")


def broken_archive_data(m):
    path = m.path(2, "DATA.lzh")
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        data[len(data) - 20] ^= 0xFF            # inside the compressed data
        f.seek(0)
        f.write(data)


def start_first_on_disk2(m):
    os.rename(m.path(1, "START1.lzh"), m.path(2, "START1.lzh"))
    m.entries = ["1,1,program,bin", "1,2,readme.txt,doc\\", "2,1,start,bin", "2,1,data,data"]


def truncate(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)


def plan_missing(m):
    m.remove(1, "info.txt")
    m.write = lambda: [m.disk(1), m.disk(2)]


# name, mistake, exit code, text the finding holds (None: no error line at all)
CASES = [
    ("sound medium", None, 0, None),
    ("archive named with .lzh", lzh_suffix, 1, "43 行目: 書庫名 PROGRAM.LZH に拡張子 .lzh を付けないでください"),
    ("single file destination without a backslash", lambda m: m.set_entry(2, "1,2,readme.txt,doc"), 1,
     "docREADME.TXT としてシステムのフォルダに置かれます"),
    # 表 is 0x95 0x5C: its second byte is the backslash byte, but it is no separator.
    ("destination ending in a trail byte 0x5C", lambda m: m.set_entry(2, "1,2,readme.txt,表"), 1,
     "展開先「表」が \\ で終わっていません"),
    ("misspelt picture", lambda m: m.set_header(23, "notise.bmp"), 1, "23 行目: 絵 notise.bmp がディスク 1 にありません"),
    ("masters with another settings file", lambda m: m.set_header(19, "TESSUN1.ini"), 0,
     "corvik1.ini の [DIR] MASTER"),
    ("plan in UTF-8", utf8_plan, 1, "UTF-8 で保存されています"),
    ("plan in UTF-8 with a BOM", utf8_bom_plan, 1, "UTF-8 (BOM 付き) で保存されています"),
    ("a byte that is no Shift-JIS", bad_sjis_byte, 1, "27 行目: 33 バイト目 (0x80) が Shift-JIS の文字になっていません"),
    ("a header line missing", header_line_missing, 0, "42 行目: 書庫の行「1,1,program,bin」のようですが見出し行"),
    ("plan cut short", cut_short, 1, "行が 30 行しかありません"),
    ("malformed entry line", lambda m: m.entries.insert(1, "1,1,start"), 1, "44 行目: 「1,1,start」は書庫の行になっていません"),
    ("disk field that is not a number", lambda m: m.set_entry(3, "x,1,data,data"), 1,
     "46 行目: ディスク番号「x」は 1 以上の数ではありません。プログラムはこの計画を起動時に拒否します"),
    ("disk 1 after disk 2", lambda m: m.entries.append("1,2,readme.txt,doc2\\"), 1,
     "47 行目: ディスク 1 の項目がディスク 2 の項目の後にあります"),
    ("disk numbers with a gap", disk_gap, 0, "ディスク 2 の項目がありません"),
    ("tab before a double-byte character", lambda m: m.set_header(26, "・注意事項です。\t・二つ目の注意です。"), 1,
     "26 行目: タブの直後の全角文字「・」は 1 バイト目が改行に置き換わり"),
    ("empty keyword", lambda m: m.set_header(30, ""), 0, "30 行目: キーワードが空です"),
    ("START archive missing for a kind", lambda m: m.set_header(29, "電気設備積算"), 0,
     "ディスク 1 に START2.lzh, START3.lzh がありません。その種類のシステム (29, 30 行目のキーワード)"),
    ("no START archive", lambda m: m.remove(1, "START1.lzh"), 1, "START 書庫が 1 つもありません (START1.lzh, START2.lzh)"),
    ("entry file missing", lambda m: m.remove(2, "DATA.lzh"), 1, "46 行目: ディスク 2 に DATA.lzh がありません"),
    ("library missing", lambda m: m.remove(1, "UNLHA32.dll"), 1, "ディスク 1 UNLHA32.dll: ディスク 1 にありません"),
    ("disk 1 over capacity", disk1_over_capacity, 1, "ディスク 1: 1.44MB に収まりません"),
    ("member name stored without a Japanese locale",
     lambda m: m.archive(2, "DATA.lzh", {"器具.DAT": "器具\r\n"}, lang="C.UTF-8"), 1,
     "に ? があります。日本語の名前が壊れています。jlha は日本語ロケールで"),
    ("member named as a device", lambda m: m.archive(2, "DATA.lzh", {"NUL.DAT": "x\r\n"}), 1,
     "メンバ名 NUL.DAT は展開できません: デバイス名"),
    ("broken archive data", broken_archive_data, 1, "DATA.lzh: メンバ KIGU.DAT を展開できません"),
    ("START first on disk 2", start_first_on_disk2, 1, "START.lzh を探すので、いつまでも先へ進めません"),
    ("NULL in lower case", lambda m: m.set_header(19, "null"), 1, "19 行目: 「null」は NULL と見なされず"),
    ("plan missing", plan_missing, 1, "計画ファイル info.txt がありません"),
    ("picture that is no BMP", lambda m: m.write_file(1, "target.bmp", b"\x89PNG\r\n\x1a\n" + bytes(64)), 1,
     "24 行目: 絵 target.bmp は表示されません: BMP ファイルではありません"),
    ("picture cut short", lambda m: truncate(m.path(1, "confirm.bmp"), 1000), 1,
     "25 行目: 絵 confirm.bmp は表示されません: 画像データがファイルの終わりを越えています"),
    ("page picture far larger than its frame", lambda m: media.make_picture(m.path(1, "notice.bmp"), size="400x300"), 0,
     "23 行目: 絵 notice.bmp は 400×300 画素で、約 45×40 画素の枠に縮めて表示されます"),
]


class CheckerTable:
    """The table, run through one build of the checker (run() is the build's own)."""

    @classmethod
    def setUpClass(cls):
        base = os.environ.get("TOVRIN_CHECK_WORK")
        if base:
            os.makedirs(base, exist_ok=True)
        cls.work = tempfile.mkdtemp(prefix="media-", dir=base)
        cls.template = os.path.join(cls.work, "template")
        checker_media.make_template(cls.template, PROGRAM_DIR)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def medium(self, name):
        return Medium(self.template, os.path.join(self.work, self.__class__.__name__, name.replace(" ", "_")))

    def test_table(self):
        for name, mistake, code, text in CASES:
            with self.subTest(name):
                m = self.medium(name)
                if mistake:
                    mistake(m)
                disks = m.write()
                out, rc = self.run_checker(disks)
                self.assertEqual(code, rc, out)
                self.assertTrue(out.endswith("件"), out)
                if text is None:
                    self.assertNotIn("エラー:", out)
                else:
                    self.assertIn(text, out)

    def test_usage(self):
        m = self.medium("usage")
        disks = m.write()
        for args in (["--capacity", "lots"] + disks, ["--frobnicate"] + disks, [disks[0] + "-missing"], []):
            with self.subTest(args=args):
                out, rc = self.run_checker(args, paths=False)
                self.assertEqual(2, rc, out)

    def test_dry_run_names_a_missing_master_folder(self):
        # The system lies in a folder named like a Wine drive, so that the Linux build can place the
        # settings file's C:\ path; the master folder it names is on no drive.
        m = self.medium("missing master folder")
        disks = m.write()
        system = os.path.join(self.work, self.__class__.__name__, "drive_c", "SYS")
        media.make_installed_system(system, title=checker_media.SYSTEM_TITLE, master_dir="C:\\NOSUCH\\材料\\")
        out, rc = self.run_checker(["--target", system] + disks, paths=False)
        self.assertEqual(0, rc, out)
        self.assertIn("警告: インストール先: corvik1.ini の [DIR] MASTER のフォルダ C:\\NOSUCH\\材料\\ がありません。"
                      "マスタは変換されません", out)

    def test_names_apart_by_a_trail_byte_are_two_files(self):
        # イ is 83 43 and ツ is 83 63: upper-cased byte by byte they were one name. KIGU.DAT and
        # kigu.dat are one name on Windows.
        m = self.medium("trail byte names")
        m.archive(2, "DATA.lzh", {"イ.TXT": "い", "ツ.TXT": "つ", "KIGU.DAT": "器具", "kigu.dat": "器具"})
        out, rc = self.run_checker(m.write())
        self.assertEqual(0, rc, out)
        self.assertIn("ファイル名 kigu.dat が 2 つ以上あります", out)
        self.assertNotIn("ファイル名 ツ.TXT が 2 つ以上あります", out)
        self.assertNotIn("ファイル名 イ.TXT が 2 つ以上あります", out)

    def test_capacity_none_for_a_folder_medium(self):
        # One folder with the files of both disks: no floppy to fill.
        m = self.medium("folder medium")
        m.write()
        shutil.move(m.path(2, "DATA.lzh"), m.path(1, "DATA.lzh"))
        m.write_file(1, "BIG.DAT", os.urandom(1500 * 1024))
        m.entries.append("2,2,big.dat,data\\")
        disks = m.write()[:1]
        out, rc = self.run_checker(disks)
        self.assertEqual(0, rc, out)
        self.assertIn("容量の検査なし", out)
        out, rc = self.run_checker(["--capacity", "1440k"] + disks, paths=False)
        self.assertEqual(1, rc, out)
        self.assertIn("1.44MB に収まりません", out)


@unittest.skipUnless(NATIVE and PROGRAM_DIR, "TOVRIN_CHECK and TOVRIN_PROGRAM_DIR name the Linux build")
class NativeCheckerTest(CheckerTable, unittest.TestCase):

    def run_checker(self, args, paths=True):
        p = subprocess.run([NATIVE] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        return p.stdout.decode("utf-8").strip(), p.returncode


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


@unittest.skipUnless(WINDOWS and PROGRAM_DIR and os.environ.get("WINEPREFIX"),
                     "TOVRIN_CHECK_EXE and the Wine environment (scripts/wine-env)")
class WindowsCheckerTest(CheckerTable, unittest.TestCase):

    def run_checker(self, args, paths=True):
        args = [windows_path(a) if paths or os.path.isabs(a) else a for a in args]
        p = subprocess.run(["wine", WINDOWS] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=120)
        return p.stdout.decode("cp932").replace("\r\n", "\n").strip(), p.returncode


if __name__ == "__main__":
    unittest.main()
