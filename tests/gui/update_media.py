"""Update media and installed systems for the GUI tests and the demo, made the way a release is made:
a plan in Shift-JIS, archives by a real LHA archiver (jlha), pictures by ImageMagick."""

import os
import random
import shutil
import subprocess

HEADER_LINES = 42


def sjis(text):
    return text.encode("cp932")


def write_plan(folder, header, entries):
    """header: {line number (1-42): text}; entries: archive lines such as "1,1,data,bin"."""
    lines = [header.get(n, "") for n in range(1, HEADER_LINES + 1)] + list(entries)
    with open(os.path.join(folder, "info.txt"), "wb") as f:
        f.write(b"".join(sjis(line) + b"\r\n" for line in lines))


def keywords():
    """Plan lines 28-42: title keywords that occur in no title."""
    return {28 + i: "未使用%02d" % i for i in range(15)}


def lay_out(folder, header=None, entries=(), archives=(), files=None, pictures=None):
    """An update medium (or one disk of it) in folder, made as a release is: the plan when header
    ({plan line: text}) is given, with its entries; each archive of archives, (name, {member: data})
    or (name, {member: data}, {make_archive option: value}); each single file of files ({name:
    text or bytes}, text in Shift-JIS); each picture of pictures ({name: (fill, size)})."""
    os.makedirs(folder, exist_ok=True)
    if header is not None:
        write_plan(folder, header, entries)
    for name, members, *options in archives:
        make_archive(os.path.join(folder, name), members, **(options[0] if options else {}))
    for name, data in (files or {}).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(sjis(data) if isinstance(data, str) else data)
    for name, (fill, size) in (pictures or {}).items():
        make_picture(os.path.join(folder, name), fill, size)


def make_archive(lzh_path, files, method=5, level=2):
    """files: {name (may hold '/' for a subfolder): bytes or str}. method 0 stores, 5/6/7 compress."""
    work = lzh_path + ".src"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    names = []
    for name, data in files.items():
        path = os.path.join(work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(sjis(data) if isinstance(data, str) else data)
        names.append(name)
    if os.path.exists(lzh_path):
        os.remove(lzh_path)
    switches = ("z" if method == 0 else "o%d" % method) + "q" + str(level)
    env = dict(os.environ, LANG="ja_JP.UTF-8")
    env.pop("LC_ALL", None)
    subprocess.run(["jlha", "c" + switches, os.path.abspath(lzh_path)] + names,
                   cwd=work, env=env, check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(work)


def make_long_extraction(lzh_path, members):
    """An archive of many small text members: each is written, flushed and renamed into place, which
    takes the extraction several seconds, long enough for its progress windows to be seen."""
    rnd = random.Random(7)
    words = ["配管", "ダクト", "継手", "SGP", "VP", "保温", "円"]
    make_archive(lzh_path, {"F%04d.TXT" % i: "".join(" ".join(rnd.choice(words) for _ in range(12)) + "\r\n"
                                                      for _ in range(20)) for i in range(members)}, method=5)


def make_picture(path, fill="gradient:#2050a0-#a0c0f0", size="64x64", text=None, palette=False):
    """A BMP (version 3 header) made by ImageMagick; text is drawn in a Japanese font; palette makes
    an 8-bit picture with a colour table."""
    cmd = ["/usr/bin/convert", "-size", size, fill]
    if text:
        cmd += ["-font", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", "-pointsize", "24", "-fill", "white", "-gravity", "center",
                "-annotate", "+0+0", text]
    cmd += (["-colors", "64", "-type", "Palette"] if palette else ["-type", "TrueColor"]) + ["BMP3:" + path]
    subprocess.run(cmd, check=True)


def make_installed_system(folder, settings_name="corvik1.ini", title="建築設備積算 Ver8.0S",
                          master_dir=None, extra_settings="", menu=True, layer=True):
    """The marker files and settings file of an installed system."""
    os.makedirs(os.path.join(folder, "bmp"), exist_ok=True)
    if layer:
        make_picture(os.path.join(folder, "bmp", "LAYER2L.BMP"), "xc:#808080", "16x16")
    if menu:
        with open(os.path.join(folder, "cv2menu.ini"), "wb") as f:
            f.write(sjis("[MENU]\r\n1=見積作成\r\n"))
    settings = "[SYSTEM]\r\nTITLE=%s\r\nVERSION=8.00\r\n%s" % (title, extra_settings)
    if master_dir is not None:
        settings += "[DIR]\r\nMASTER=%s\r\n" % master_dir
    with open(os.path.join(folder, settings_name), "wb") as f:
        f.write(sjis(settings))


def master_record(code="400400", sub="000107", type_letter="A", length=186, fill="x"):
    """One material master record of the given length (bytes)."""
    head = code + sub + " " + type_letter
    return (head + fill * (length - len(head))).encode("ascii")


def read_ini(path):
    """{section: {key: value}} of a Shift-JIS settings file, keys as written."""
    sections, current = {}, None
    with open(path, "rb") as f:
        for raw in f.read().decode("cp932").splitlines():
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current[key.strip()] = value.strip()
    return sections
