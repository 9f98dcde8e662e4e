"""scripts/sign with a certificate made for the test: the three images carry an Authenticode
signature that verifies against that certificate, the signed program and library still run an
update under Wine, and the signed checker still checks."""

import os
import shutil
import subprocess
import unittest

import update_media as media
from test_update_run import SUCCESS, Wizard, keywords
from tovrin_gui import EXE, ROOT, UNLHA32, Session, windows_path

CHECK_EXE = os.path.join(os.path.dirname(EXE), "TovrinCheck.exe")
PASSWORD = "throwaway"


def make_certificate(folder):
    """A self-signed code-signing certificate: (its .pfx, its certificate as PEM)."""
    key, cert, pfx = (os.path.join(folder, n) for n in ("key.pem", "cert.pem", "cert.pfx"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=Tovrin Test Publisher", "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pfx,
                    "-passout", "pass:" + PASSWORD], check=True)
    return pfx, cert


class SigningTest(unittest.TestCase):

    def test_signed_images_verify_and_still_run(self):
        with Session(self) as s:
            signed = os.path.join(s.dir, "signed")
            os.makedirs(signed)
            pfx, cert = make_certificate(s.dir)
            images = [shutil.copy(path, signed) for path in (EXE, UNLHA32, CHECK_EXE)]
            done = subprocess.run([os.path.join(ROOT, "scripts", "sign"), pfx] + images,
                                  env=dict(os.environ, TOVRIN_SIGN_PASSWORD=PASSWORD),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            self.assertEqual(0, done.returncode, done.stdout)
            for image, original in zip(images, (EXE, UNLHA32, CHECK_EXE)):
                verified = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", image],
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
                self.assertEqual(0, verified.returncode, verified.stdout.decode(errors="replace"))
                self.assertIn(b"Signature verification: ok", verified.stdout)
                self.assertGreater(os.path.getsize(image), os.path.getsize(original))
            # Signed again (a new certificate for a new release): one signature, the new one.
            done = subprocess.run([os.path.join(ROOT, "scripts", "sign"), pfx, images[0]],
                                  env=dict(os.environ, TOVRIN_SIGN_PASSWORD=PASSWORD),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            self.assertEqual(0, done.returncode)
            verified = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", images[0]],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            self.assertIn(b"Number of verified signatures: 1", verified.stdout)

            # The signed program and library run a whole update.
            s.make_system(title="建築設備積算 8.0S")
            s.medium.plan({**keywords(), 16: s.system_win, 19: "corvik1.ini", 28: "建築設備積算"}, ["1,1,program,bin"])
            media.make_archive(s.medium.path("PROGRAM.lzh"), {"NEW.TXT": "signed"})
            s.program, s.library_file = images[0], images[1]
            s.start()
            w = Wizard(s)
            w.to_target()
            w.run_update()
            self.assertEqual(SUCCESS, w.answer())
            self.assertEqual(0, s.wait_exit())
            with open(os.path.join(s.system_dir, "bin", "NEW.TXT"), "rb") as f:
                self.assertEqual(b"signed", f.read())
            # The signed checker still checks the medium.
            checked = subprocess.run(["wine", images[2], "--capacity", "none", windows_path(s.medium.folder)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     timeout=120)
            self.assertIn("エラー 0 件", checked.stdout.decode("cp932", "replace"))


if __name__ == "__main__":
    unittest.main()
