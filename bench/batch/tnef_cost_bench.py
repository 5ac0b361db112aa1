#!/usr/bin/env python3
"""What a winmail.dat costs pendrel-export: streams of many attributes and of
many tiny files (saved with --attachments save), against the bound of 20 s and
1 GB for the process tree.

Each shape is made here as one .eml message carrying the stream (nothing is
stored) and exported on its own, a whole process each time, ROUNDS times, the
shapes alternating within a round. The output folder is on the build's disk,
where flushing a file costs what it costs a user. Prints per shape the median
time and peak memory of the process tree (PSS) with their range, the files
written and the report's status and reason; with --before PROGRAM, the same
for another build's pendrel-export and the ratio of the medians.

    bench/batch/tnef_cost_bench.py [BUILD_DIR] [--rounds R] [--before PROGRAM] [--only NAME...]
"""
import argparse
import base64
import csv
import os
import shutil
import statistics
import struct
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from batch_bench import run_sampled  # noqa: E402

csv.field_size_limit(sys.maxsize)
BOUND_SECONDS = 20
BOUND_MIB = 1024


def attribute(level, ident, data):
    return (struct.pack("<BII", level, ident, len(data)) + data
            + struct.pack("<H", sum(data) & 0xFFFF))


def stream(attributes):
    return struct.pack("<IH", 0x223E9F78, 0) + attributes


def attachment(title, data):
    return (attribute(2, 0x00069002, b"\0" * 14) + attribute(2, 0x00018010, title + b"\0")
            + attribute(2, 0x0006800F, data))


def message(tnef):
    encoded = base64.encodebytes(tnef)
    return (b"From: a@example.org\r\nTo: b@example.org\r\nSubject: shape\r\n"
            b"Date: Tue, 1 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
            b"Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
            b"--b\r\nContent-Type: text/plain\r\n\r\nSee the files.\r\n"
            b"--b\r\nContent-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n"
            b"Content-Disposition: attachment; filename=\"winmail.dat\"\r\n\r\n"
            + encoded + b"\r\n--b--\r\n")


def many_attributes(count):
    # Renderings of five bytes: sixteen bytes an attribute.
    return stream(b"".join(attribute(2, 0x00069002, b"\1" * 5) for _ in range(count)))


def many_files(count, same_name):
    return stream(b"".join(
        attachment(b"file.txt" if same_name else b"file%d.txt" % n, b"x%d" % n)
        for n in range(count)))


SHAPES = {
    "100,000 attributes": (lambda: many_attributes(100000), []),
    # The same message listed only: what saving adds is the difference.
    "10,000 files, list": (lambda: many_files(10000, False), []),
    "10,000 files, save": (lambda: many_files(10000, False), ["--attachments", "save"]),
    "10,000 files of one name, save": (lambda: many_files(10000, True), ["--attachments", "save"]),
}


def export(program, source, options, scratch):
    out = scratch / "out"
    report = scratch / "report.csv"
    shutil.rmtree(out, ignore_errors=True)
    command = [str(program), str(source), "--output", str(out), "--report", str(report),
               "--jobs", "1", "--quiet"] + options
    seconds, peak, status, _ = run_sampled(command)
    files = len(os.listdir(out)) if out.exists() else 0
    rows = list(csv.DictReader(open(report, newline="", encoding="utf-8"))) if report.exists() else []
    outcome = "; ".join(f"{r['status']} {r['reason']}".strip() for r in rows) or f"exit {status}"
    return seconds, peak, f"{files} files; {outcome}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(Path(__file__).resolve().parents[2] / "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--before", help="another build's pendrel-export, to compare with")
    parser.add_argument("--only", nargs="*", help="shape names (substrings)")
    args = parser.parse_args()
    programs = {"now": Path(args.build) / "bin" / "pendrel-export"}
    if args.before:
        programs = {"before": Path(args.before), **programs}
    names = [n for n in SHAPES if not args.only or any(o in n for o in args.only)]
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    with tempfile.TemporaryDirectory(prefix="pendrel-tnef-cost-", dir=args.build) as folder:
        scratch = Path(folder)
        home = scratch / "home"
        os.environ["HOME"] = str(home)
        for variable, sub in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                              ("XDG_CACHE_HOME", "cache")):
            os.environ[variable] = str(home / sub)
        sources = {}
        for n, name in enumerate(names):
            sources[name] = scratch / f"shape{n}.eml"
            sources[name].write_bytes(message(SHAPES[name][0]()))
        results = {(p, n): ([], [], "") for p in programs for n in names}
        for _ in range(args.rounds):
            for name in names:
                for label, program in programs.items():
                    seconds, mib, outcome = export(program, sources[name], SHAPES[name][1], scratch)
                    times, mibs, _ = results[(label, name)]
                    results[(label, name)] = (times + [seconds], mibs + [mib], outcome)
        print(f"One winmail.dat message through pendrel-export, {args.rounds} rounds, "
              f"median [min-max]; bound {BOUND_SECONDS} s and {BOUND_MIB} MiB")
        print(f"{'shape':32} {'build':7} {'size':>7} {'seconds':>18} {'MiB (tree PSS)':>18}  outcome")
        for name in names:
            for label in programs:
                times, mibs, outcome = results[(label, name)]
                over = "" if max(times) <= BOUND_SECONDS and max(mibs) <= BOUND_MIB else "  OVER THE BOUND"
                size = sources[name].stat().st_size / (1 << 20)
                print(f"{name:32} {label:7} {size:5.1f}MB {statistics.median(times):7.2f} "
                      f"[{min(times):.2f}-{max(times):.2f}] {statistics.median(mibs):8.0f} "
                      f"[{min(mibs):.0f}-{max(mibs):.0f}]  {outcome[:70]}{over}")
            if args.before:
                ratio = (statistics.median(results[("before", name)][0])
                         / statistics.median(results[("now", name)][0]))
                print(f"{'':32} before/now: {ratio:.1f} times")


if __name__ == "__main__":
    main()
