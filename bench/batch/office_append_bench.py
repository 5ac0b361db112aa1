#!/usr/bin/env python3
"""What office attachments cost the --attachments append road, and whether the
documents built to cost past any bound stay within it.

Rate: a folder of messages, each with small Word documents attached, exported
with a box started for each document (PENDREL_OFFICE_BOX_PER_DOCUMENT=1, as
every conversion started its own LibreOffice before) and with the boxes that
serve the run, alternating within each of ROUNDS rounds; prints the median time,
documents per second and the ratio. Both ways convert in the same box with the
same limits: only the LibreOffice starts differ.

Bound: a zip-bomb .docx, a .docx with two million paragraphs and forty small
.docx in one message, each exported alone; prints its time and the peak
proportional set size of the whole process tree (pendrel-export, the web
engine's helpers and the boxes), against the bound of 20 s and 1 GB.

    bench/batch/office_append_bench.py [BUILD_DIR] [--rounds R] [--messages M] [--per-message K]
"""
import argparse
import base64
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from batch_bench import run_measured  # noqa: E402

SHAPES = HERE.parent.parent / "tests" / "fixtures" / "office" / "make-office-shapes.py"


def message(subject, paths):
    parts = []
    for path in paths:
        data = base64.encodebytes(Path(path).read_bytes()).decode()
        parts.append(f"--b\nContent-Type: application/octet-stream; name=\"{path.name}\"\n"
                     f"Content-Transfer-Encoding: base64\n"
                     f"Content-Disposition: attachment; filename=\"{path.name}\"\n\n{data}")
    return (f"From: a@example.org\nTo: b@example.org\nSubject: {subject}\n"
            "Date: Tue, 1 Dec 2026 10:00:00 +0000\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
            "See attached.\n" + "".join(parts) + "--b--\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(HERE.parent.parent / "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--messages", type=int, default=10)
    parser.add_argument("--per-message", type=int, default=4)
    args = parser.parse_args()
    program = str(Path(args.build).resolve() / "bin" / "pendrel-export")
    if not shutil.which("soffice"):
        sys.exit("LibreOffice (soffice) is not installed")

    with tempfile.TemporaryDirectory(prefix="pendrel-office-bench-") as tmp:
        scratch = Path(tmp)
        shapes = scratch / "shapes"
        subprocess.run([sys.executable, str(SHAPES), str(shapes), "9", str(scratch / "none.png"),
                        str(max(40, args.messages * args.per_message))], check=True)
        plain = sorted(shapes.glob("plain-*.docx"), key=lambda p: int(p.stem.split("-")[1]))
        letters = scratch / "letters"
        letters.mkdir()
        for i in range(args.messages):
            chosen = plain[i * args.per_message:(i + 1) * args.per_message]
            (letters / f"{i:03d}.eml").write_text(message(f"Letter {i}", chosen))
        home = scratch / "home"
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=str(home),
                   XDG_CACHE_HOME=str(home / "cache"), XDG_CONFIG_HOME=str(home / "config"))
        out = scratch / "out"

        def export(source, extra_env=None):
            shutil.rmtree(out, ignore_errors=True)
            report = scratch / "report.csv"
            seconds, peak = run_measured(
                [program, str(source), "--output", str(out), "--attachments", "append", "--quiet",
                 "--report", str(report)], env=dict(env, **(extra_env or {})))
            return seconds, peak, report.read_text()

        variants = [("a box per document", {"PENDREL_OFFICE_BOX_PER_DOCUMENT": "1"}),
                    ("boxes serving the run", {})]
        seconds = {name: [] for name, _ in variants}
        export(letters)  # warms the disk and font caches for both
        for _ in range(args.rounds):
            for name, extra in variants:
                s, _, report = export(letters, extra)
                if "not appended" in report:
                    sys.exit(f"{name}: a document was not appended:\n{report[-2000:]}")
                seconds[name].append(s)
        documents = args.messages * args.per_message
        print(f"office attachments, {args.messages} messages with {args.per_message} small .docx "
              f"each ({documents} documents), {os.cpu_count()} cores, median of {args.rounds} "
              "alternating rounds:")
        before = statistics.median(seconds[variants[0][0]])
        for name, _ in variants:
            s = seconds[name]
            m = statistics.median(s)
            print(f"  {name:22} {m:6.2f} s (rounds {min(s):.2f} to {max(s):.2f})  "
                  f"{documents / m:5.1f} documents/s  x{before / m:4.2f} the rate of a box per "
                  "document")

        print("against the bound (20 s, 1 GB for the whole process tree), each alone:")
        single = scratch / "single"
        forty = plain[:40]
        for name, paths in [("zip-bomb .docx", [shapes / "bomb.docx"]),
                            ("2,000,000 paragraphs .docx", [shapes / "paragraphs.docx"]),
                            ("40 small .docx in one message", forty)]:
            single.write_text(message(name, paths))
            s, peak, report = export(single)
            said = "appended" if "not appended" not in report else report.split(
                "not appended: ", 1)[1].split(";", 1)[0]
            print(f"  {name:30} {s:6.2f} s  peak {peak:6.0f} MiB  ({said})")


if __name__ == "__main__":
    main()
