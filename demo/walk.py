"""The demo's simulated user: walks the wizard as a person would, swaps the floppy when asked,
saves a screenshot of every page and message box into demo-output/, and prints what the update
changed. Exits 0 only when the update succeeded.

    python3 demo/walk.py DISK1 DISK2          walk the wizard (the program must not be running)
    python3 demo/walk.py --summary-only ...   only print what changed (after a run by hand)
"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
import layout  # noqa: E402
import tovrin_gui as gui  # noqa: E402

OUTPUT = os.path.join(ROOT, "demo-output")
SUCCESS = "システムは正常に更新されました。"


def insert_disk(folder):
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "a:")
    tmp = link + ".new"
    if os.path.lexists(tmp):
        os.remove(tmp)
    os.symlink(folder, tmp)
    os.replace(tmp, link)


class Walk:
    def __init__(self):
        self.shots = 0
        self.process = subprocess.Popen(["wine", "A:\\Tovrin.exe"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def windows(self):
        _, found = gui.driver("windows")
        return [w for w in found if w["exe"].lower().endswith("\\tovrin.exe")]

    def wait(self, what, predicate, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for w in self.windows():
                if predicate(w):
                    time.sleep(0.5)            # let it paint before the screenshot
                    return w
            if self.process.poll() is not None:
                raise SystemExit("demo: the program ended while waiting for the %s" % what)
            time.sleep(0.2)
        raise SystemExit("demo: no %s within %d s" % (what, timeout))

    def page(self, ok_text, what):
        return self.wait(what, lambda w: w["class"] == "#32770" and gui.control(w, 1) is not None
                         and gui.control(w, 1)["text"] == ok_text)

    def message_box(self):
        return self.wait("message box", lambda w: w["class"] == "#32770" and
                         gui.control(w, 0xFFFF) is not None and gui.control(w, 1006) is None)

    def shot(self, name, quiet=False):
        self.shots += 1
        path = os.path.join(OUTPUT, "%02d-%s.png" % (self.shots, name))
        subprocess.run(["import", "-window", "root", "-display", os.environ["DISPLAY"], path],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        if not quiet:
            print("  screenshot %s" % os.path.relpath(path, ROOT))
        return path

    def watch_until_message_box(self, seen):
        """Polls the screen until a message box shows; screenshots each progress window the first
        time it shows (the library's while it extracts, the program's status with its step, and its
        count while the masters are converted)."""
        while True:
            shown = self.windows()
            for w in shown:
                if w["class"] == "#32770" and gui.control(w, 0xFFFF) is not None and gui.control(w, 1006) is None:
                    time.sleep(0.5)
                    return w
                texts = [c.get("text", "") for c in w.get("controls", [])]
                kind = ("library-progress" if w["title"] == "書庫を展開しています" else
                        "masters-progress" if any(t.startswith("材料マスタを変換") for t in texts) else
                        "status" if w["class"] == "TovrinStatus" else None)
                if kind and kind not in seen:
                    path = self.shot(kind, quiet=True)
                    # Kept only when the window was still there after the picture was taken.
                    if any(x["hwnd"] == w["hwnd"] for x in self.windows()):
                        seen.add(kind)
                        print("  %s window: %s" % (kind, " / ".join(t for t in [w["title"]] + texts if t)))
                        print("  screenshot %s" % os.path.relpath(path, ROOT))
                    else:
                        os.remove(path)
                        self.shots -= 1
            if self.process.poll() is not None:
                raise SystemExit("demo: the program ended while waiting for a message box")
            time.sleep(0.1)

    def click(self, window, control_id):
        gui.driver("click", window["hwnd"], control_id)


def walk(disk1, disk2):
    os.makedirs(OUTPUT, exist_ok=True)
    for old in os.listdir(OUTPUT):
        if old.endswith(".png"):
            os.remove(os.path.join(OUTPUT, old))
    insert_disk(disk1)
    print("demo: the user starts A:\\Tovrin.exe from disk 1")
    w = Walk()
    try:
        page = w.page("開始", "notice page")
        w.shot("notice")
        print("  notice page %r: 開始" % page["title"])
        w.click(page, 1)
        page = w.page("次へ", "target folder page")
        w.shot("target")
        print("  target folder page proposes %s: 次へ" % gui.control(page, 1005)["text"])
        w.click(page, 1)
        page = w.page("更新", "confirmation page")
        w.shot("confirm")
        print("  confirmation page, update destination %s: 更新" % gui.control(page, 1006)["text"])
        w.click(page, 1)
        succeeded = False
        seen = set()
        while True:
            box = w.watch_until_message_box(seen)
            text = gui.control(box, 0xFFFF)["text"]
            print("  message box %s: %s" % (box["title"], text))
            w.shot("message")
            if "2 枚目" in text:
                insert_disk(disk2)
                print("  the user swaps the floppy: disk 2 is in drive A:")
            w.click(box, 1)
            if text == SUCCESS:
                succeeded = True
                break
            if box["title"] == "エラー" or "取消" in text:
                break
        code = w.process.wait(60)
    finally:
        if w.process.poll() is None:
            w.process.kill()
    return succeeded and code == 0


def summary():
    with open(os.path.join(ROOT, "out", "demo", "before.json"), encoding="utf-8") as f:
        before = json.load(f)
    system = os.path.join(os.environ["WINEPREFIX"], "drive_c", layout.SYSTEM_FOLDER)
    after = layout.snapshot(system)
    print("\nWhat the update changed in C:\\%s\\" % layout.SYSTEM_FOLDER)
    print("  files installed:")
    new = sorted((rel, size) for rel, size in after["files"].items() if rel not in before["files"])
    pages = [(rel, size) for rel, size in new if os.path.basename(rel).startswith("P") and rel.endswith(".TXT")]
    for rel, size in new:
        if (rel, size) not in pages:
            print("    %-28s %7d bytes" % (rel.replace("/", "\\"), size))
    if pages:
        print("    and %d generated help pages P0001.TXT... (%d bytes)" % (len(pages), sum(s for _, s in pages)))
    print("  settings file corvik1.ini, section SYSTEM:")
    old, new = before["settings"].get("SYSTEM", {}), after["settings"].get("SYSTEM", {})
    for key in list(old) + [k for k in new if k not in old]:
        if old.get(key) != new.get(key):
            print("    %-10s %s -> %s" % (key, old.get(key, "(none)"), new.get(key, "(none)")))
    print("  material masters:")
    shown = [rel for rel in sorted(after["masters"]) if rel.endswith(("zai001-3.mst", "zai002-3.mst"))]
    for rel in shown:
        lines = after["masters"][rel]
        previous = before["masters"].get(rel, [])
        changed = sum(1 for a, b in zip(previous, lines) if a != b)
        sizes = ", ".join(str(len(l.encode("cp932"))) for l in lines if l)
        print("    %-22s %d of %d records converted (record lengths now %s)"
              % (rel.replace("/", "\\"), changed, len([l for l in lines if l]), sizes))
    others = [rel for rel in after["masters"] if rel not in shown and after["masters"][rel] != before["masters"].get(rel)]
    if others:
        print("    and %d more masters converted the same way" % len(others))


if __name__ == "__main__":
    args = sys.argv[1:]
    if args and args[0] == "--summary-only":
        summary()
        sys.exit(0)
    ok = walk(*args)
    summary()
    print("\ndemo: %s; screenshots in demo-output/" % ("the update succeeded" if ok else "the update FAILED"))
    sys.exit(0 if ok else 1)
