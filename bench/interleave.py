#!/usr/bin/env python3
"""interleave.py - times whole-process runs of several commands side by side.

    interleave.py [--runs N] [--warmup N] [--prepare CMD] [--env NAME=VALUE]
                  [--goal 'NAME / ANCHOR <= X'] ... -- NAME CMD [NAME CMD ...]

Each round runs every command once, in turn, so that a change in the
machine's load falls on all of them alike; the figures are the minimum and
the median of the rounds. CMD is split like a shell line; a trailing
"> FILE" or "< FILE" redirects (no shell runs, so its start-up is not
timed). A command may be prefixed with "env NAME=VALUE ..." to change its
environment, or "unset NAME ..." (a kit extension of this script) to run
without those variables. --prepare runs (through the shell, untimed) before
every run. A goal compares two commands' medians and minimums.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def parse_command(text):
    words = shlex.split(text)
    env = dict(os.environ)
    if words and words[0] == "unset":
        words.pop(0)
        while words and words[0] != "--":
            env.pop(words.pop(0), None)
        if words:
            words.pop(0)
    if words and words[0] == "env":
        words.pop(0)
        while words and "=" in words[0]:
            name, value = words.pop(0).split("=", 1)
            env[name] = value
    stdin = stdout = None
    while len(words) >= 2 and words[-2] in (">", "<"):
        op, path = words[-2], words[-1]
        words = words[:-2]
        if op == ">":
            stdout = path
        else:
            stdin = path
    return words, env, stdin, stdout


def run_once(cmd, prepare):
    words, env, stdin, stdout = cmd
    if prepare:
        subprocess.run(prepare, shell=True, check=True)
    fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        subprocess.run(words, env=env, stdin=fin, stdout=fout, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start
    finally:
        if stdin:
            fin.close()
        if stdout:
            fout.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--prepare", default="")
    ap.add_argument("--goal", action="append", default=[])
    ap.add_argument("pairs", nargs="+")
    args = ap.parse_args()
    if len(args.pairs) % 2:
        sys.exit("interleave.py: NAME CMD pairs expected")
    names = args.pairs[0::2]
    cmds = [parse_command(c) for c in args.pairs[1::2]]
    times = {n: [] for n in names}
    for r in range(args.warmup + args.runs):
        for n, c in zip(names, cmds):
            t = run_once(c, args.prepare)
            if r >= args.warmup:
                times[n].append(t)
    width = max(len(n) for n in names)
    print(f"{'':{width}}  {'min':>10}  {'median':>10}   ({args.runs} interleaved rounds)")
    for n in names:
        print(f"{n:{width}}  {min(times[n]) * 1e3:8.1f}ms  {statistics.median(times[n]) * 1e3:8.1f}ms")
    failed = False
    for goal in args.goal:
        left, limit = goal.split("<=")
        a, b = (s.strip() for s in left.split(" / "))
        limit = float(limit)
        med = statistics.median(times[a]) / statistics.median(times[b])
        lo = min(times[a]) / min(times[b])
        ok = med <= limit
        failed |= not ok
        print(f"{a} / {b}: {lo:.2f}x min, {med:.2f}x median (goal <= {limit:g}x): "
              f"{'met' if ok else 'NOT MET'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
