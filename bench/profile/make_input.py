#!/usr/bin/env python3
"""make_input.py N FILE - writes N rc2ini entries spread over 1,000 applications."""
import sys

n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as out:
    out.write("; benchmark input\n")
    for i in range(n):
        out.write(f'"Application{i % 1000:04d}" "Key{i:06d}" "C:\\\\PATH\\\\VALUE {i} of the run"\n')
