#!/usr/bin/env python3
"""Does a run stay as fast and as small at 100,000 messages as at 1,000?

Makes an mbox of N messages for each size (the fixtures' real messages, taken out
of their Outlook Express folder file by the converter and repeated), then runs
pendrel-export on it as a whole process:
  - the whole run, for sizes up to --whole-up-to: messages per second and the
    peak memory of the whole process tree (PSS, so pages the engine's processes
    share count once);
  - one shard, --shard 1/S with S = N / SHARE_MESSAGES, so that it exports about
    SHARE_MESSAGES messages whatever N: its rate, its peak memory (it numbers all
    N messages: the index of the whole mbox is in it) and the time it spends
    before its first PDF (reading the index), as a share of its run.
Each measure is taken ROUNDS times, the sizes alternating; prints medians with
their range.

    bench/batch/scale_bench.py [BUILD_DIR] [--sizes 1000,10000,100000]
                               [--whole-up-to 10000] [--rounds R]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from batch_bench import FIXTURES, ROOT, run_measured  # noqa: E402

SHARE_MESSAGES = 1000


def fixture_messages(build, scratch):
    found = scratch / "found"
    found.mkdir()
    subprocess.run([str(build / "bin" / "DBXToEML"), str(FIXTURES / "dbx" / "inbox-sample.dbx"),
                    str(found)], check=True, stdout=subprocess.DEVNULL)
    return [p.read_bytes() for p in sorted(found.glob("*.eml"))]


def make_mbox(messages, count, path):
    with open(path, "wb") as box:
        for i in range(count):
            box.write(b"From bench@example.org Mon Jan  1 00:00:00 2024\n")
            for line in messages[i % len(messages)].replace(b"\r\n", b"\n").split(b"\n"):
                box.write((b">" + line if line.startswith(b"From ") else line) + b"\n")
            box.write(b"\n")


def run(program, arguments, out, env):
    """(seconds, seconds before the first PDF, peak tree PSS in MiB, PDFs written)."""
    shutil.rmtree(out, ignore_errors=True)
    first = None

    def watch(seconds):
        nonlocal first
        if first is None and out.is_dir() and any(out.glob("*.pdf")):
            first = seconds

    seconds, peak = run_measured([str(program)] + arguments + ["--output", str(out), "--quiet"],
                                 env, watch)
    written = sum(1 for _ in out.glob("*.pdf"))
    return seconds, first if first is not None else seconds, peak, written


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(ROOT / "build"))
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--whole-up-to", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    build = Path(args.build).resolve()
    program = build / "bin" / "pendrel-export"
    sizes = [int(s) for s in args.sizes.split(",")]

    with tempfile.TemporaryDirectory(prefix="pendrel-scale-bench-") as tmp:
        scratch = Path(tmp)
        messages = fixture_messages(build, scratch)
        boxes = {}
        for size in sizes:
            boxes[size] = scratch / f"{size}.mbox"
            make_mbox(messages, size, boxes[size])
        home = scratch / "home"
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=str(home),
                   XDG_DATA_HOME=str(home / "data"), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_CACHE_HOME=str(home / "cache"))
        whole = {size: [] for size in sizes if size <= args.whole_up_to}
        shard = {size: [] for size in sizes}
        out = scratch / "out"
        run(program, [str(boxes[sizes[0]])], out, env)  # warms the caches; not counted
        for _ in range(args.rounds):
            for size in sizes:
                if size in whole:
                    whole[size].append(run(program, [str(boxes[size])], out, env))
                shards = max(1, size // SHARE_MESSAGES)
                shard[size].append(run(program, [str(boxes[size]), "--shard", f"1/{shards}"],
                                       out, env))

        def spread(values, digits=1):
            return (f"{statistics.median(values):.{digits}f} "
                    f"[{min(values):.{digits}f}-{max(values):.{digits}f}]")

        print(f"scale: mboxes of the fixtures' {len(messages)} real messages repeated, "
              f"{os.cpu_count()} cores, median [range] of {args.rounds} alternating rounds")
        for size in sizes:
            if size in whole:
                runs = whole[size]
                print(f"  whole run, {size:>7} messages: "
                      f"{spread([size / r[0] for r in runs])} messages/s, "
                      f"peak {spread([r[2] for r in runs], 0)} MiB")
            runs = shard[size]
            print(f"  one shard of {runs[0][3]:>5} of {size:>7}: "
                  f"{spread([r[3] / r[0] for r in runs])} messages/s, "
                  f"peak {spread([r[2] for r in runs], 0)} MiB, "
                  f"{spread([r[1] for r in runs], 2)} s before the first PDF "
                  f"({spread([100 * r[1] / r[0] for r in runs])} % of the run)")


if __name__ == "__main__":
    main()
