"""Small update media for the checker's tests: a sound two-disk medium, made once by the real tools
(jlha, ImageMagick) and copied for each case, which then puts one mistake into its copy."""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gui"))
import update_media as media  # noqa: E402

SYSTEM_TITLE = "建築設備積算 Ver8.0S"


def sound_header():
    header = {1: "建築設備積算システム", 16: "C:\\建築設備積算\\", 17: "0", 18: "1", 19: "corvik1.ini", 20: "3",
              21: "9.0S", 22: "back.bmp", 23: "notice.bmp", 24: "target.bmp", 25: "confirm.bmp",
              26: "・注意事項です。\t ・二つ目の注意です。", 27: "インストール先を選んでください。",
              28: "建築設備積算"}
    header.update({n: "未使用" for n in range(29, 43)})
    return header


SOUND_ENTRIES = ["1,1,program,bin", "1,1,start,bin", "1,2,readme.txt,doc\\", "2,1,data,data"]


def make_template(folder, program_dir):
    """The sound medium: disk1 and disk2 under folder."""
    disk1, disk2 = os.path.join(folder, "disk1"), os.path.join(folder, "disk2")
    media.lay_out(disk1, sound_header(), SOUND_ENTRIES,
                  archives=[("PROGRAM.lzh", {"KENSETSU.TXT": "建設単価\r\n" * 40, "図面.TXT": "図面\r\n"}),
                            ("START1.lzh", {"KIND.TXT": "種類 1\r\n"})],
                  files={"README.TXT": "お読みください\r\n"},
                  pictures={"back.bmp": ("gradient:#0a2a5a-#5a8ac8", "64x48"),
                            **{name + ".bmp": ("xc:#e0a020", "32x32") for name in ("notice", "target", "confirm")}})
    media.lay_out(disk2, archives=[("DATA.lzh", {"KIGU.DAT": "器具 " * 500}, {"method": 7})])
    for name in ("Tovrin.exe", "UNLHA32.dll"):
        shutil.copy(os.path.join(program_dir, name), disk1)


class Medium:
    """A copy of the sound medium; its plan is written again by write()."""

    def __init__(self, template, folder):
        shutil.copytree(template, folder)
        self.folder = folder
        self.header = sound_header()
        self.entries = list(SOUND_ENTRIES)
        self.raw_plan = None
        self.disks = 2

    def disk(self, n):
        path = os.path.join(self.folder, "disk%d" % n)
        os.makedirs(path, exist_ok=True)
        return path

    def path(self, disk, name):
        return os.path.join(self.disk(disk), name)

    def remove(self, disk, name):
        os.remove(self.path(disk, name))

    def write_file(self, disk, name, data):
        with open(self.path(disk, name), "wb") as f:
            f.write(data)

    def archive(self, disk, name, files, lang="ja_JP.UTF-8"):
        """An archive by jlha run under the given locale."""
        work = self.path(disk, name + ".src")
        os.makedirs(work)
        for member, data in files.items():
            with open(os.path.join(work, member), "wb") as f:
                f.write(media.sjis(data))
        env = dict(os.environ, LANG=lang)
        env.pop("LC_ALL", None)
        subprocess.run(["jlha", "cq", os.path.abspath(self.path(disk, name))] + sorted(files), cwd=work, env=env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(work)

    def set_header(self, line, text):
        self.header[line] = text

    def set_entry(self, index, line):
        self.entries[index] = line

    def edit_plan_bytes(self, edit):
        """The plan's bytes as written, handed to edit(lines) as a list of byte lines to change."""
        self.write()
        with open(self.path(1, "info.txt"), "rb") as f:
            lines = f.read().split(b"\r\n")
        edit(lines)
        self.raw_plan = b"\r\n".join(lines)

    def write(self):
        if self.raw_plan is not None:
            self.write_file(1, "info.txt", self.raw_plan)
        else:
            media.write_plan(self.disk(1), self.header, self.entries)
        return [self.disk(n) for n in range(1, self.disks + 1)]
