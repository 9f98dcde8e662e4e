"""A program killed in the middle of a single-file copy: the old file stays whole, and the next run
removes the work file that was left and completes the update."""

import os
import time
import unittest

from test_update_run import SUCCESS, Wizard, keywords
from tovrin_gui import Session


def work_files(folder):
    return [n for n in os.listdir(folder) if n.upper().startswith("~TVR") and n.upper().endswith(".TMP")]


class KilledTest(unittest.TestCase):

    def test_a_copy_killed_half_way_leaves_the_old_file_and_the_next_run_cleans_up(self):
        with Session(self) as s:
            s.make_system(settings_name="corvik1.ini", title="建築設備積算 8.0S")
            dest = os.path.join(s.system_dir, "data")
            os.makedirs(dest)
            old = b"old contents\r\n" * 1000
            with open(os.path.join(dest, "BIG.DAT"), "wb") as f:
                f.write(old)
            s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算"},
                          ["1,2,big.dat,data\\"])
            with open(s.medium.path("BIG.DAT"), "wb") as f:   # 1 GB, sparse on the medium
                f.truncate(1 << 30)
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()
            end = time.monotonic() + 60
            while not work_files(dest):
                self.assertLess(time.monotonic(), end, "no work file appeared")
                time.sleep(0.005)
            s.process.kill()
            s.process.wait(30)
            with open(os.path.join(dest, "BIG.DAT"), "rb") as f:
                self.assertEqual(old, f.read())
            self.assertTrue(work_files(dest))            # what the killed copy left behind

            with open(s.medium.path("BIG.DAT"), "wb") as f:   # a medium the next run copies quickly
                f.write(b"new contents\r\n")
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()
            self.assertEqual(SUCCESS, w.answer())
            self.assertEqual(0, s.wait_exit())
            with open(os.path.join(dest, "BIG.DAT"), "rb") as f:
                self.assertEqual(b"new contents\r\n", f.read())
            self.assertEqual([], work_files(dest))


if __name__ == "__main__":
    unittest.main()
