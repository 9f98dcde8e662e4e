"""The three images that go to customers (Tovrin.exe, UNLHA32.dll, TovrinCheck.exe), read as Windows
reads them: the application manifest of the two programs, a version resource in each, the header
flags for running from a floppy and on a terminal server, a valid checksum, and imports of DLLs that
every Windows from 7 on has, so that no runtime DLL of the compiler is needed beside them."""

import os
import unittest
import xml.etree.ElementTree as ET

import pefile

OUT = os.environ.get("TOVRIN_OUT_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "out")

# DLLs of Windows itself (7 and later). Not among them, and so refused: the compiler's runtimes
# (libgcc_s_*, libstdc++-6, libwinpthread-1), the API sets (api-ms-win-*) and the universal C
# runtime (ucrtbase), which a Windows 7 without its updates lacks.
WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comctl32.dll",
                "comdlg32.dll", "shell32.dll", "shlwapi.dll", "ole32.dll", "oleaut32.dll",
                "version.dll", "msvcrt.dll"}

RUN_FROM_SWAP = (pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP"] |
                 pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_NET_RUN_FROM_SWAP"])
TERMINAL_SERVER_AWARE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"]

SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}

# image: (version resource file type, swap flags, terminal-server aware, manifest)
IMAGES = {
    "Tovrin.exe": (1, True, True, True),
    "UNLHA32.dll": (2, True, False, False),
    "TovrinCheck.exe": (1, False, False, True),
}

NS = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
      "c": "urn:schemas-microsoft-com:compatibility.v1",
      "ws": "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}


def load(name):
    path = os.path.join(OUT, name)
    if not os.path.exists(path):
        raise unittest.SkipTest("missing %s: build first (scripts/build)" % path)
    return pefile.PE(path)


def resource(pe, type_id, name_id):
    """The bytes of a resource (any language), or None."""
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return None
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if rtype.id != type_id:
            continue
        for rname in rtype.directory.entries:
            if rname.id != name_id:
                continue
            for lang in rname.directory.entries:
                data = lang.data.struct
                return pe.get_data(data.OffsetToData, data.Size)
    return None


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


class ImageTest(unittest.TestCase):

    def test_manifest_of_the_programs(self):
        for name, (_, _, _, has_manifest) in IMAGES.items():
            if not has_manifest:
                continue
            with self.subTest(name):
                data = resource(load(name), pefile.RESOURCE_TYPE["RT_MANIFEST"], 1)
                self.assertIsNotNone(data, "no application manifest")
                root = ET.fromstring(data)
                levels = root.findall(".//v3:requestedExecutionLevel", NS)
                self.assertEqual(["asInvoker"], [e.get("level") for e in levels])
                ids = {e.get("Id").lower() for e in root.findall(".//c:supportedOS", NS)}
                self.assertEqual(set(SUPPORTED_OS), ids)
                controls = [e.attrib for e in root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", NS)]
                self.assertEqual([{"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                                   "version": "6.0.0.0", "processorArchitecture": "x86",
                                   "publicKeyToken": "6595b64144ccf1df", "language": "*"}], controls)
                aware = root.findall(".//v3:windowsSettings/ws:dpiAware", NS)
                self.assertEqual(["true"], [e.text.strip().lower() for e in aware])

    def test_version_resource_of_every_image(self):
        for name, (file_type, _, _, _) in IMAGES.items():
            with self.subTest(name):
                pe = load(name)
                strings = version_strings(pe)
                self.assertEqual(name, strings.get("OriginalFilename"))
                self.assertTrue(strings.get("FileDescription"))
                self.assertTrue(strings.get("ProductName"))
                fixed = pe.VS_FIXEDFILEINFO[0]
                self.assertEqual(file_type, fixed.FileType)
                numbers = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                           fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)
                # The text says the same version as the numbers ("1.1.0" for 1.1.0.0).
                text = tuple(int(p) for p in strings.get("FileVersion", "").split("."))
                self.assertEqual(numbers, text + (0,) * (4 - len(text)))
                self.assertEqual(strings["FileVersion"], strings.get("ProductVersion"))

    def test_header_flags_and_checksum(self):
        for name, (_, swap, ts_aware, _) in IMAGES.items():
            with self.subTest(name):
                pe = load(name)
                self.assertEqual(RUN_FROM_SWAP if swap else 0, pe.FILE_HEADER.Characteristics & RUN_FROM_SWAP)
                self.assertEqual(TERMINAL_SERVER_AWARE if ts_aware else 0,
                                 pe.OPTIONAL_HEADER.DllCharacteristics & TERMINAL_SERVER_AWARE)
                # The flags were set after linking: the checksum was worked out again.
                self.assertTrue(pe.verify_checksum())

    def test_imports_only_dlls_of_windows(self):
        for name in IMAGES:
            with self.subTest(name):
                pe = load(name)
                imported = [e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
                imported += [e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
                self.assertIn("kernel32.dll", imported)
                self.assertEqual([], [d for d in imported if d not in WINDOWS_DLLS])


if __name__ == "__main__":
    unittest.main()
