#!/usr/bin/env python3
"""Prints "<extension> <type>" for each extension given, as Python's mimetypes module knows it
from the system's media-types table (/etc/mime.types) alone; "-" when it has none."""
import mimetypes
import sys

table = mimetypes.MimeTypes(filenames=(), strict=True)
table.types_map = ({}, {})
table.read("/etc/mime.types")
for ext in sys.argv[1:]:
    kind, _ = table.guess_type("x." + ext)
    print(ext, kind or "-")
