#!/usr/bin/env python3
"""Checks the built orvanta.exe: Windows GUI subsystem, icon group 101 with its
seven 32-bit images (16 to 256 px), the version block's numbers and strings,
exactly one manifest with asInvoker, PerMonitorV2 and the one supportedOS
entry. Optionally runs the program and checks its exit code.

Usage: check_exe.py orvanta.exe [--objdump PATH] [--run-with WINE --expect-exit-code N]
Exits 1 and lists every failed check.
"""
import argparse
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
WIN10_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
VERSION_STRINGS = {
    "FileVersion": "1.0.0+1",
    "ProductVersion": "1.0.0+1",
    "ProductName": "Qor Pathology Lab ERP - Windows 11",
    "FileDescription": "Qor Pathology Lab ERP (Windows 11)",
    "InternalName": "orvanta",
    "OriginalFilename": "orvanta.exe",
}

failures = []


def check(condition, what):
    print(("  ok    " if condition else "  FAIL  ") + what)
    if not condition:
        failures.append(what)


class PeFile:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            vsize, vaddr, rawsize, rawptr = struct.unpack_from("<IIII", data, table + i * 40 + 8)
            self.sections.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for vaddr, size, rawptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise ValueError("address outside every section: %#x" % rva)

    def resources(self):
        """{type: {name: {language: bytes}}} with numeric ids (names as text)."""
        if not self.resource_rva:
            return {}
        base = self.offset(self.resource_rva)

        def name_of(value):
            if value & 0x80000000:
                at = base + (value & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return value

        def directory(at, depth):
            named, ids = struct.unpack_from("<12xHH", self.data, base + at)
            out = {}
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + at + 16 + i * 8)
                if target & 0x80000000:
                    out[name_of(name)] = directory(target & 0x7FFFFFFF, depth + 1)
                else:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    start = self.offset(rva)
                    out[name_of(name)] = self.data[start:start + size]
            return out

        return directory(0, 0)


def icon_image_info(blob):
    """(width, height, bits) of one RT_ICON image, PNG or DIB."""
    if blob[:8] == b"\x89PNG\r\n\x1a\n":
        width, height, depth, colour = struct.unpack_from(">IIBB", blob, 16)
        return width, height, depth * 4 if colour == 6 else depth
    _, width, height, _, bits = struct.unpack_from("<IiiHH", blob, 0)
    return width, height // 2, bits


def version_tree(blob, at=0):
    """One node of a version block: (key, value bytes, value type, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", blob, at)
    end = at + length
    key_end = at + 6
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[at + 6:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = blob[pos:pos + value_bytes]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos < end:
        child, child_end = version_tree(blob, pos)
        children.append(child)
        pos = (child_end + 3) & ~3
    return (key, value, value_type, children), end


def check_version(blob):
    (key, fixed, _, children), _ = version_tree(blob)
    check(key == "VS_VERSION_INFO", "version block present")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    check(signature == 0xFEEF04BD, "fixed version info signature")
    check((file_ms, file_ls) == (0x00010000, 0x00000001), "fixed file version 1.0.0.1")
    check((product_ms, product_ls) == (0x00010000, 0x00000001), "fixed product version 1.0.0.1")
    strings, translation = {}, None
    for child_key, child_value, _, grand in children:
        if child_key == "StringFileInfo":
            for table_key, _, _, entries in grand:
                check(table_key.lower() == "040904e4", "string table en-US, code page 1252 (%s)" % table_key)
                for entry_key, entry_value, _, _ in entries:
                    strings[entry_key] = entry_value.decode("utf-16-le").rstrip("\0")
        elif child_key == "VarFileInfo":
            for var_key, var_value, _, _ in grand:
                if var_key == "Translation":
                    translation = struct.unpack_from("<HH", var_value, 0)
    for name, expected in VERSION_STRINGS.items():
        check(strings.get(name) == expected, "%s = %r (found %r)" % (name, expected, strings.get(name)))
    check(translation == (0x0409, 1252), "translation en-US / 1252 (found %r)" % (translation,))


def check_manifest(manifests):
    check(len(manifests) == 1, "exactly one manifest (found %d)" % len(manifests))
    if not manifests:
        return
    root = ET.fromstring(manifests[0])
    found = {el.tag.split("}")[-1]: el for el in root.iter()}
    level = found.get("requestedExecutionLevel")
    check(level is not None and level.get("level") == "asInvoker", "execution level asInvoker")
    check(level is not None and level.get("uiAccess", "false") == "false", "no UI access")
    awareness = found.get("dpiAwareness")
    check(awareness is not None and awareness.text.strip() == "PerMonitorV2", "DPI awareness PerMonitorV2")
    supported = [el.get("Id", "").lower() for el in root.iter() if el.tag.split("}")[-1] == "supportedOS"]
    check(supported == [WIN10_11], "one supportedOS entry, Windows 10 and 11 (found %r)" % supported)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--objdump")
    parser.add_argument("--run-with")
    parser.add_argument("--expect-exit-code", type=int)
    args = parser.parse_args()

    pe = PeFile(open(args.exe, "rb").read())
    print("%s:" % args.exe)
    check(pe.subsystem == 2, "Windows GUI subsystem (found %d)" % pe.subsystem)
    if args.objdump:
        headers = subprocess.run([args.objdump, "-p", args.exe], capture_output=True, text=True).stdout
        check("(Windows GUI)" in headers, "objdump agrees: Windows GUI subsystem")

    resources = pe.resources()
    group = resources.get(RT_GROUP_ICON, {}).get(101)
    check(group is not None and len(group) >= 1, "icon group 101 present")
    if group:
        blob = next(iter(group.values()))
        _, kind, count = struct.unpack_from("<HHH", blob, 0)
        check(kind == 1 and count == len(ICON_SIZES), "icon group holds %d icons (found %d)" % (len(ICON_SIZES), count))
        sizes = []
        for i in range(count):
            width, height, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", blob, 6 + i * 14)
            size = width or 256
            sizes.append(size)
            check(bits == 32 and height == width, "group entry %d px: 32 bits" % size)
            image = next(iter(resources.get(RT_ICON, {}).get(image_id, {}).values()), None)
            check(image is not None, "icon image %d present" % image_id)
            if image is not None:
                info = icon_image_info(image)
                check(info == (size, size, 32), "icon image %d is %d px with 32 bits (found %r)" % (image_id, size, info))
        check(sorted(sizes) == ICON_SIZES, "icon sizes %r (found %r)" % (ICON_SIZES, sorted(sizes)))

    versions = resources.get(RT_VERSION, {})
    check(len(versions) == 1, "one version block")
    if versions:
        check_version(next(iter(next(iter(versions.values())).values())))

    manifests = [blob for names in resources.get(RT_MANIFEST, {}).values() for blob in names.values()]
    check_manifest(manifests)

    if args.run_with and args.expect_exit_code is not None:
        code = subprocess.run([args.run_with, args.exe], timeout=90).returncode
        check(code == args.expect_exit_code, "the program ends with %d (found %d)" % (args.expect_exit_code, code))

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
