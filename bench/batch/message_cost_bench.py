#!/usr/bin/env python3
"""What one message costs pendrel-export, for hostile shapes and for large
ordinary content, against the bound of 20 s and 1 GB for the process tree.

Each shape is made here as one .eml file (nothing is stored) and exported on
its own, a whole process each time, ROUNDS times, the shapes alternating within
a round. Prints per shape the median time and peak memory of the whole process
tree (PSS) with their range, and the report's status and reason.

    bench/batch/message_cost_bench.py [BUILD_DIR] [--rounds R] [--only NAME...]
"""
import argparse
import csv
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from batch_bench import run_sampled  # noqa: E402

csv.field_size_limit(sys.maxsize)
BOUND_SECONDS = 20
BOUND_MIB = 1024


def eml(body, subject="shape", content_type="text/html; charset=utf-8", extra=b""):
    head = (f"From: a@example.org\r\nTo: b@example.org\r\nSubject: {subject}\r\n"
            "Date: Tue, 1 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
            f"Content-Type: {content_type}\r\n").encode() + extra + b"\r\n"
    return head + (body if isinstance(body, bytes) else body.encode())


def png(width, height):
    """A one-bit grey PNG: a few KB on disk, width x height pixels decoded."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    row = b"\0" + b"\0" * ((width + 7) // 8)
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def with_picture(picture):
    import base64
    encoded = base64.encodebytes(picture)
    body = (b"--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
            b"<p>before</p><img src=\"cid:pic@x\"><p>after</p>\r\n"
            b"--b\r\nContent-Type: image/png\r\nContent-ID: <pic@x>\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\n" + encoded + b"\r\n--b--\r\n")
    return eml(body, content_type='multipart/related; boundary="b"')


def ordinary_html(megabytes):
    """Paragraphs, lists and tables as a long newsletter or a thread holds them."""
    para = ("<p>The quarterly figures were <b>higher</b> than planned, see "
            "<a href=\"https://example.org/report\">the report</a> and the table below. "
            "Please check the numbers before the meeting on Thursday.</p>\n"
            "<table border=1><tr><td>North</td><td>1,204</td><td>+3%</td></tr>"
            "<tr><td>South</td><td>987</td><td>-1%</td></tr></table>\n"
            "<ul><li>first point</li><li>second point</li></ul>\n")
    count = int(megabytes * 1024 * 1024) // len(para)
    return eml("<html><body>" + para * count + "</body></html>")


def plain_text(megabytes, line_length=72):
    line = ("word " * (line_length // 5))[:line_length] + "\n"
    return eml(line * (megabytes * 1024 * 1024 // len(line)), content_type="text/plain; charset=utf-8")


def nested_mime(depth):
    parts = []
    for level in range(depth):
        parts.append(f"--b{level}\r\nContent-Type: multipart/mixed; boundary=\"b{level + 1}\"\r\n\r\n")
    parts.append(f"--b{depth}\r\nContent-Type: text/plain\r\n\r\ndeep text\r\n--b{depth}--\r\n")
    for level in reversed(range(depth)):
        parts.append(f"--b{level}--\r\n")
    return eml("".join(parts), content_type='multipart/mixed; boundary="b0"')


def many_parts(count):
    body = "".join(f"--b\r\nContent-Type: text/plain\r\n\r\npart {n}\r\n" for n in range(count))
    return eml(body + "--b--\r\n", content_type='multipart/mixed; boundary="b"')


def many_recipients(count):
    to = ",\r\n ".join(f"person{n}@example.org" for n in range(count))
    return eml("<p>hello</p>", extra=f"Cc: {to}\r\n".encode())


SHAPES = {
    "parse-error bomb": lambda: eml("<div>" * 4000 + "</x>" * 200000),
    "comments hide end tags": lambda: eml("<div><!--</a>-->" * 120000 + "</div>" * 120000),
    "stray end tags": lambda: eml("<div></b>" * 20000),
    "1 MB subject": lambda: eml("<p>x</p>", subject="s" * (1 << 20)),
    "20000x20000 PNG": lambda: with_picture(png(20000, 20000)),
    "10,000 MIME levels": lambda: nested_mime(10000),
    "100,000 parts": lambda: many_parts(100000),
    "50,000 recipients": lambda: many_recipients(50000),
    "ordinary HTML 0.5 MB": lambda: ordinary_html(0.5),
    "ordinary HTML 1 MB": lambda: ordinary_html(1),
    "ordinary HTML 5 MB": lambda: ordinary_html(5),
    "ordinary HTML 19 MB": lambda: ordinary_html(19),
    "plain text 5 MB": lambda: plain_text(5),
    "plain text 19 MB": lambda: plain_text(19),
    "plain text, one 1 MB line": lambda: plain_text(1, line_length=1 << 20),
}


def export(program, message, scratch):
    out = scratch / "out"
    report = scratch / "report.csv"
    subprocess.run(["rm", "-rf", str(out)], check=True)
    command = [str(program), str(message), "--output", str(out), "--report", str(report),
               "--jobs", "1", "--quiet"]
    seconds, peak, status, _ = run_sampled(command)
    rows = list(csv.DictReader(open(report, newline="", encoding="utf-8"))) if report.exists() else []
    outcome = "; ".join(f"{r['status']} {r['reason']}".strip() for r in rows) or f"exit {status}"
    return seconds, peak, outcome


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(Path(__file__).resolve().parents[2] / "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", nargs="*", help="shape names (substrings)")
    args = parser.parse_args()
    program = Path(args.build) / "bin" / "pendrel-export"
    names = [n for n in SHAPES if not args.only or any(o in n for o in args.only)]
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    with tempfile.TemporaryDirectory(prefix="pendrel-cost-") as folder:
        scratch = Path(folder)
        os.environ["HOME"] = str(scratch / "home")
        os.environ["XDG_DATA_HOME"] = str(scratch / "home" / "data")
        os.environ["XDG_CONFIG_HOME"] = str(scratch / "home" / "config")
        os.environ["XDG_CACHE_HOME"] = str(scratch / "home" / "cache")
        messages = {}
        for n, name in enumerate(names):
            messages[name] = scratch / f"shape{n}.eml"
            messages[name].write_bytes(SHAPES[name]())
        results = {name: ([], [], "") for name in names}
        for _ in range(args.rounds):
            for name in names:
                seconds, mib, outcome = export(program, messages[name], scratch)
                results[name][0].append(seconds)
                results[name][1].append(mib)
                results[name] = (results[name][0], results[name][1], outcome)
        print(f"One message through pendrel-export, {args.rounds} rounds, median [min-max]; "
              f"bound {BOUND_SECONDS} s and {BOUND_MIB} MiB")
        print(f"{'shape':28} {'size':>8} {'seconds':>18} {'MiB (tree PSS)':>20}  report")
        for name in names:
            times, mibs, outcome = results[name]
            over = "" if max(times) <= BOUND_SECONDS and max(mibs) <= BOUND_MIB else "  OVER THE BOUND"
            size = messages[name].stat().st_size / (1 << 20)
            print(f"{name:28} {size:6.1f}MB {statistics.median(times):7.1f} [{min(times):.1f}-{max(times):.1f}]"
                  f" {statistics.median(mibs):9.0f} [{min(mibs):.0f}-{max(mibs):.0f}]  {outcome[:60]}{over}")


if __name__ == "__main__":
    main()
