#!/usr/bin/python3
"""Writes a .zip that depends on nothing but its files' contents and SOURCE_DATE_EPOCH.

    make_zip.py OUT.zip FILE...

Each FILE is stored under its own name, in name order, dated SOURCE_DATE_EPOCH (UTC), with
fixed permissions and no owner or extra fields: who built it, where, when and under which umask
or time zone leaves no trace.
"""

import os
import sys
import time
import zipfile

# The earliest time a zip's DOS date can hold.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def entry_date():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None or not epoch.isdigit():
        sys.exit("make_zip.py: SOURCE_DATE_EPOCH must be set to a time in seconds")
    return max(EARLIEST, time.gmtime(int(epoch))[:6])


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: make_zip.py OUT.zip FILE...")
    out, files = argv[1], argv[2:]
    names = [os.path.basename(f) for f in files]
    if len(set(names)) != len(names):
        sys.exit("make_zip.py: two files share a name: " + " ".join(sorted(names)))
    date = entry_date()
    with zipfile.ZipFile(out + ".tmp", "w") as archive:
        for name, path in sorted(zip(names, files)):
            entry = zipfile.ZipInfo(name, date)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the permissions below are read
            mode = 0o755 if name.endswith(".exe") else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            with open(path, "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main(sys.argv)
