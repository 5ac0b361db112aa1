#!/usr/bin/env python3
"""What one large mbox message costs pendrel-export: time and peak memory.

The mbox is made here (nothing is stored): one message of SIZE MB, either a
short text with one base64 attachment filling the rest ("attachment"), or one
plain text body ("text"). Each shape is exported ROUNDS times, a whole process
each time; prints the median time and the median peak resident size of the
program (GNU time's maximum RSS) and of its whole process tree (PSS), and the
peak as a multiple of the message's size. Given --before BUILD_DIR (a build of
an earlier commit), the same runs of that build are printed beside them, with
the ratios before/after.

    bench/batch/mbox_message_bench.py [BUILD_DIR] [--before BUILD_DIR]
        [--size MB] [--rounds R] [--only attachment|text]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from batch_bench import run_sampled  # noqa: E402

HEAD = (b"From sender@example.org Tue Dec  1 10:00:00 2026\n"
        b"From: sender@example.org\nTo: b@example.org\nSubject: large\n"
        b"Date: Tue, 1 Dec 2026 10:00:00 +0000\nMIME-Version: 1.0\n")


def write_mbox(path, shape, megabytes):
    """Written in pieces: the bench itself stays small."""
    size = megabytes * 1024 * 1024
    with open(path, "wb") as out:
        out.write(HEAD)
        if shape == "attachment":
            out.write(b'Content-Type: multipart/mixed; boundary="b"\n\n--b\n'
                      b"Content-Type: text/plain\n\nSee the file.\n--b\n"
                      b"Content-Type: application/octet-stream\n"
                      b'Content-Disposition: attachment; filename="data.bin"\n'
                      b"Content-Transfer-Encoding: base64\n\n")
            line = b"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\n"
            end = b"--b--\n"
        else:
            out.write(b"Content-Type: text/plain; charset=utf-8\n\n")
            line = b"The quarterly figures were higher than planned; see the table below.\n"
            end = b""
        block = line * (1024 * 1024 // len(line))
        written = out.tell()
        while written + len(block) < size:
            out.write(block)
            written += len(block)
        out.write(end)


def export(program, mbox, scratch):
    out, report = scratch / "out", scratch / "report.csv"
    subprocess.run(["rm", "-rf", str(out)], check=True)
    command = ["/usr/bin/time", "-f", "%M", "-o", str(scratch / "rss"), str(program), str(mbox),
               "--output", str(out), "--report", str(report), "--jobs", "1", "--quiet"]
    seconds, peak, _, _ = run_sampled(command)
    rss = int((scratch / "rss").read_text().split()[-1]) / 1024
    status = "exported" if ",exported," in report.read_text(errors="replace") else "NOT EXPORTED"
    return seconds, rss, peak, status


def main():
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(root / "build"))
    parser.add_argument("--before", help="a build of an earlier commit to compare with")
    parser.add_argument("--size", type=int, default=512, help="the message's size in MB")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", choices=["attachment", "text"])
    args = parser.parse_args()
    programs = {"after": Path(args.build) / "bin" / "pendrel-export"}
    if args.before:
        programs = {"before": Path(args.before) / "bin" / "pendrel-export", **programs}
    shapes = [args.only] if args.only else ["attachment", "text"]
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    # On the build's disk: a temporary folder in memory would count as memory.
    with tempfile.TemporaryDirectory(prefix="pendrel-mbox-", dir=args.build) as folder:
        scratch = Path(folder)
        for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            os.environ[name] = str(scratch / "home" / name.lower())
        print(f"One {args.size} MB message in an mbox through pendrel-export, "
              f"{args.rounds} rounds, medians")
        print(f"{'shape':11} {'build':7} {'seconds':>8} {'RSS MiB':>8} {'tree PSS':>9} "
              f"{'x size':>7}  report")
        for shape in shapes:
            mbox = scratch / f"{shape}.mbox"
            write_mbox(mbox, shape, args.size)
            mib = mbox.stat().st_size / (1 << 20)
            medians = {}
            for _ in range(args.rounds):
                for build, program in programs.items():
                    medians.setdefault(build, []).append(export(program, mbox, scratch))
            for build, runs in medians.items():
                seconds = statistics.median(r[0] for r in runs)
                rss = statistics.median(r[1] for r in runs)
                pss = statistics.median(r[2] for r in runs)
                medians[build] = (seconds, rss, pss)
                print(f"{shape:11} {build:7} {seconds:8.1f} {rss:8.0f} {pss:9.0f} "
                      f"{rss / mib:7.2f}  {runs[-1][3]}")
            if "before" in medians:
                (bs, br, bp), (as_, ar, ap) = medians["before"], medians["after"]
                print(f"{shape:11} ratio   {bs / as_:7.2f}x {br / ar:7.2f}x {bp / ap:8.2f}x"
                      "  (before / after)")
            mbox.unlink()


if __name__ == "__main__":
    main()
