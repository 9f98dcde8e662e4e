"""Lays out the demo: two update floppy disks in out/demo/disk1 and disk2, and the installed system
in the Wine prefix's drive C:. Sources are the files beside this script (UTF-8 texts)."""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
import update_media as media  # noqa: E402

SYSTEM_FOLDER = "建築設備積算"          # C:\建築設備積算\ in the prefix


def text_files(folder):
    """{name: Shift-JIS bytes with CR LF} of the UTF-8 text files in folder."""
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            files[name] = f.read().replace("\n", "\r\n").encode("cp932")
    return files


def price_table(rows, kind="配管"):
    """Rows of a generated price table: enough text for the archiver to compress."""
    lines = ["%s SGP %dA 長さ%dm %d円\r\n" % (kind, 10 + i % 90, 1 + i % 6, 800 + 37 * i) for i in range(rows)]
    return "".join(lines).encode("cp932")


def lay_out_medium(out):
    src = os.path.join(HERE, "medium")
    disk1, disk2 = os.path.join(out, "disk1"), os.path.join(out, "disk2")
    for d in (disk1, disk2):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    with open(os.path.join(src, "info.txt"), encoding="utf-8") as f:
        plan = f.read().replace("\n", "\r\n").encode("cp932")
    with open(os.path.join(disk1, "info.txt"), "wb") as f:
        f.write(plan)
    program = text_files(os.path.join(src, "program"))
    program["TANKA.DAT"] += price_table(800)
    media.make_archive(os.path.join(disk1, "PROGRAM.lzh"), program, method=5)
    media.make_archive(os.path.join(disk1, "START1.lzh"), text_files(os.path.join(src, "start1")), method=5)
    with open(os.path.join(src, "readme.txt"), encoding="utf-8") as f:
        with open(os.path.join(disk1, "README.TXT"), "wb") as g:
            g.write(f.read().replace("\n", "\r\n").encode("cp932"))
    os.chmod(os.path.join(disk1, "README.TXT"), 0o444)
    master = text_files(os.path.join(src, "master"))
    master["KIGU.DAT"] += price_table(1500, "器具")
    media.make_archive(os.path.join(disk2, "MASTER.lzh"), master, method=7)
    # The help: its own pages and a generated page for each item of the price tables, so that the
    # extraction lasts long enough for its progress window to be seen.
    help_pages = text_files(os.path.join(src, "help"))
    for n in range(1, 1201):
        help_pages["P%04d.TXT" % n] = ("品番 %04d の説明\r\n" % n + "配管 継手 保温 施工手順\r\n" * 8).encode("cp932")
    media.make_archive(os.path.join(disk2, "HELP.lzh"), help_pages, method=7)
    media.make_picture(os.path.join(disk1, "back.bmp"), "gradient:#0a2a5a-#5a8ac8", "400x300",
                       "建築設備積算システム 9.0S 更新", palette=True)
    media.make_picture(os.path.join(disk1, "notice.bmp"), "xc:#e0a020", "32x32")
    media.make_picture(os.path.join(disk1, "target.bmp"), "xc:#20a060", "32x32")
    media.make_picture(os.path.join(disk1, "confirm.bmp"), "xc:#c03030", "32x32")
    for name in ("Tovrin.exe", "UNLHA32.dll"):
        shutil.copy(os.path.join(ROOT, "out", name), disk1)
    return disk1, disk2


def lay_out_system(prefix):
    folder = os.path.join(prefix, "drive_c", SYSTEM_FOLDER)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "bmp"))
    for name, data in text_files(os.path.join(HERE, "system")).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "formater.exe"), "wb") as f:
        f.write(b"MZ")
    media.make_picture(os.path.join(folder, "bmp", "LAYER2L.BMP"), "xc:#808080", "16x16")
    # Material masters: selected records of 186 bytes lose a byte, type letters A and B become Z.
    for sub in ("1", "21"):
        masters = os.path.join(folder, "材料", sub)
        os.makedirs(masters)
        # Two masters to read in the summary, and more of the same so that the conversions last
        # long enough for their progress to be seen.
        for n in (1, 2) + (tuple(range(100, 1000)) if sub == "1" else ()):
            records = [
                media.master_record("400400", "000107", "A", 186),
                media.master_record("400400", "000111", "B", 186),
                media.master_record("400400", "000200", "A", 186),
                media.master_record("500500", "000107", "C", 120),
            ]
            with open(os.path.join(masters, "zai%03d-3.mst" % n), "wb") as f:
                f.write(b"".join(r + b"\r\n" for r in records))
    return folder


def snapshot(system):
    """What the summary compares after the update: files with their sizes, settings, master lines."""
    files = {}
    for dirpath, _, filenames in os.walk(system):
        for name in filenames:
            path = os.path.join(dirpath, name)
            files[os.path.relpath(path, system)] = os.path.getsize(path)
    masters = {}
    for rel in files:
        if rel.endswith(".mst"):
            with open(os.path.join(system, rel), "rb") as f:
                masters[rel] = f.read().decode("cp932").split("\r\n")
    return {"files": files, "settings": media.read_ini(os.path.join(system, "corvik1.ini")),
            "masters": masters}


if __name__ == "__main__":
    import json
    out = os.path.join(ROOT, "out", "demo")
    disk1, disk2 = lay_out_medium(out)
    system = lay_out_system(os.environ["WINEPREFIX"])
    with open(os.path.join(out, "before.json"), "w", encoding="utf-8") as f:
        json.dump(snapshot(system), f, ensure_ascii=False)
    print(disk1)
    print(disk2)
    print(system)
