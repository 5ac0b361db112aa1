#!/usr/bin/env python3
"""What each of the options that make a PDF fit for evidence or an archive costs a
run, and what a production's load files, Bates names and a counting pass for
sharded Bates numbers cost a Bates-numbered run.

Exports the same sources (the fixtures' stores, their Outlook Express folder
file and their .msg files, and a scratch folder of messages carrying a PDF, a
picture and a text file) once per variant: a plain run, then each option alone,
then all of them together. Every run is a whole pendrel-export process with a
fresh output folder; the variants alternate within each of ROUNDS rounds, so a
slower minute of a shared machine falls on all of them alike. Prints per variant
the median time with its range, the ratio to the plain run's median, and the
median size of the output.

    bench/batch/evidence_options_bench.py [BUILD_DIR] [--rounds R] [--jobs N]
        [--only=NAME,NAME...]   (those variants and the plain run, e.g. --only=--pdfa)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
FIXTURES = ROOT / "tests" / "fixtures"

VARIANTS = [
    ("plain", []),
    ("--timezone utc", ["--timezone", "utc"]),
    ("--embed-original", ["--embed-original"]),
    ("--page-numbers", ["--page-numbers"]),
    ("--bates ACME", ["--bates", "ACME"]),
    # Like with like: the load files against the Bates run they list.
    ("--bates --load-file", ["--bates", "ACME", "--load-file", "{load}", "--custodian", "Ann"]),
    ("--bates --name bates", ["--bates", "ACME", "--name", "bates"]),
    # The first pass of a sharded Bates run: it renders as the run does and
    # writes only the counts, so it costs about what the run costs.
    ("--bates --count-pages", ["--bates", "ACME", "--count-pages", "{load}"]),
    ("--attachments embed", ["--attachments", "embed"]),
    ("--attachments append", ["--attachments", "append"]),
    # An archival PDF: the profile, the associated files and the XMP cost a
    # plain run this much; with the original and attachments inside, more
    # files are associated.
    ("--pdfa", ["--pdfa"]),
    ("original+embed", ["--embed-original", "--attachments", "embed"]),
    ("original+embed --pdfa", ["--embed-original", "--attachments", "embed", "--pdfa"]),
    ("all of them", ["--timezone", "utc", "--embed-original", "--page-numbers", "--bates",
                     "ACME", "--attachments", "append"]),
]


def small_pdf(text):
    """A one-page PDF holding a line of text, with a correct cross-reference table."""
    stream = f"BT /F1 12 Tf 72 720 Td ({text}) Tj ET".encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return bytes(out)


def grey_png(width, height):
    import struct

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes((x * 255 // width) for x in range(width)) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def messages_with_attachments(folder, count):
    """Messages as a records request brings them: a letter with a PDF, a picture
    and a text file attached."""
    import base64
    folder.mkdir()
    picture = base64.encodebytes(grey_png(640, 480)).decode()
    for i in range(count):
        pdf = base64.encodebytes(small_pdf(f"Statement {i}")).decode()
        text = "\n".join(f"line {n} of the minutes of meeting {i}" for n in range(200))
        (folder / f"{i:03d}.eml").write_text(
            f"From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Records {i}\n"
            f"Date: Tue, 1 Dec 2026 10:{i % 60:02d}:00 -0300\nMessage-ID: <r{i}@example.org>\n"
            "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
            f"--b\nContent-Type: text/plain\n\nThe statement and minutes of meeting {i}.\n"
            "--b\nContent-Type: application/pdf; name=\"statement.pdf\"\n"
            "Content-Transfer-Encoding: base64\n"
            f"Content-Disposition: attachment; filename=\"statement.pdf\"\n\n{pdf}"
            "--b\nContent-Type: image/png; name=\"chart.png\"\nContent-Transfer-Encoding: base64\n"
            f"Content-Disposition: attachment; filename=\"chart.png\"\n\n{picture}"
            "--b\nContent-Type: text/plain; name=\"minutes.txt\"\n"
            f"Content-Disposition: attachment; filename=\"minutes.txt\"\n\n{text}\n--b--\n")


def folder_bytes(folder):
    return sum(f.stat().st_size for f in folder.rglob("*") if f.is_file())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(ROOT / "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=0)
    parser.add_argument("--messages", type=int, default=40,
                        help="scratch messages with attachments beside the fixtures")
    parser.add_argument("--only", default="",
                        help="comma-separated variant names to measure beside the plain run")
    args = parser.parse_args()
    only = {name for name in args.only.split(",") if name}
    program = Path(args.build).resolve() / "bin" / "pendrel-export"
    help_text = subprocess.run([str(program), "--help"], capture_output=True, text=True).stdout
    variants = [(name, options) for name, options in VARIANTS
                if all(o in help_text for o in options if o.startswith("--"))
                and ("append" not in options or "append" in help_text)
                and (not only or name == "plain" or name in only)]

    with tempfile.TemporaryDirectory(prefix="pendrel-options-bench-") as tmp:
        scratch = Path(tmp)
        letters = scratch / "letters"
        messages_with_attachments(letters, args.messages)
        sources = ([str(p) for p in sorted((FIXTURES / "pst").glob("*.pst"))
                    if p.name != "passworded.pst"]
                   + [str(FIXTURES / "dbx" / "inbox-sample.dbx")]
                   + [str(p) for p in sorted((FIXTURES / "msg").glob("*.msg"))] + [str(letters)])
        home = scratch / "home"
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=str(home),
                   XDG_DATA_HOME=str(home / "data"), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_CACHE_HOME=str(home / "cache"))
        jobs = ["--jobs", str(args.jobs)] if args.jobs else []
        seconds = {name: [] for name, _ in variants}
        sizes = {name: [] for name, _ in variants}
        out = scratch / "out"
        load = scratch / "load"

        def export(options):
            shutil.rmtree(out, ignore_errors=True)
            shutil.rmtree(load, ignore_errors=True)
            options = [str(load) if o == "{load}" else o for o in options]
            start = time.monotonic()
            run = subprocess.run([str(program)] + sources + ["--output", str(out), "--quiet"]
                                 + jobs + options, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
            if run.returncode not in (0, 1):
                sys.exit(f"pendrel-export {' '.join(options)} failed: "
                         f"{run.stderr.decode()[-2000:]}")
            return time.monotonic() - start

        # The first run of a process warms the disk cache and the font cache for
        # all; it is not counted.
        export([])
        # Counted on the plain run: a counting pass writes no PDF.
        pdfs = len(list(out.rglob("*.pdf")))
        for _ in range(args.rounds):
            for name, options in variants:
                seconds[name].append(export(options))
                sizes[name].append(folder_bytes(out)
                                   + (folder_bytes(load) if load.exists() else 0))

        print(f"evidence options, {pdfs} PDFs per run (the fixtures and {args.messages} letters "
              f"with a PDF, a picture and a text file), {os.cpu_count()} cores, "
              f"median of {args.rounds} alternating rounds:")
        plain = statistics.median(seconds["plain"])
        for name, _ in variants:
            s = seconds[name]
            print(f"  {name:22} {statistics.median(s):6.2f} s (rounds {min(s):.2f} to {max(s):.2f})"
                  f"  x{statistics.median(s) / plain:4.2f} of plain"
                  f"  {statistics.median(sizes[name]) / 1048576:6.1f} MiB written")
        skipped = [name for name, _ in VARIANTS if name not in seconds
                   and (not only or name in only)]
        if skipped:
            print(f"  not measured (this build has no such option): {', '.join(skipped)}")


if __name__ == "__main__":
    main()
