#!/usr/bin/env python3
"""configparser_write.py IN.rc OUT.ini - the same job as rc2ini, with the standard
library: read the quoted triples, collect them, write them with configparser."""
import configparser
import sys

src, dst = sys.argv[1], sys.argv[2]
cp = configparser.RawConfigParser()
cp.optionxform = str  # keep key names as written, like a profile
with open(src) as f:
    for line in f:
        q = [i for i, c in enumerate(line) if c == '"'][:6]
        if len(q) < 6:
            continue
        app, key, value = (line[q[k] + 1 : q[k + 1]] for k in (0, 2, 4))
        if not cp.has_section(app):
            cp.add_section(app)
        cp.set(app, key, value)
with open(dst, "w") as f:
    cp.write(f)
