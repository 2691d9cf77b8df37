#!/usr/bin/env python3
"""The .zip package without unzip: `zip_package.py list ZIP` prints its names, one
a line; `zip_package.py extract ZIP FOLDER` unpacks it into FOLDER."""
import sys
import zipfile


def main(argv):
    if len(argv) == 3 and argv[1] == "list":
        print("\n".join(zipfile.ZipFile(argv[2]).namelist()))
    elif len(argv) == 4 and argv[1] == "extract":
        zipfile.ZipFile(argv[2]).extractall(argv[3])
    else:
        sys.exit("usage: zip_package.py list ZIP | zip_package.py extract ZIP FOLDER")


main(sys.argv)
