#!/usr/bin/env python3
"""The command-line export at scale, beside the pipeline a user would otherwise
build from Debian's tools.

Makes a scratch store of MESSAGES real messages (the fixtures' messages, taken
out with DBXToEML and readpst and repeated) as a folder of .eml files and as one
mbox, then, alternating, for ROUNDS rounds:
  - pendrel-export on the folder and on the mbox: messages per second and the
    peak memory of the whole process tree (proportional set size, so pages
    shared between the engine's processes count once);
  - the peer: readpst / undbx to .eml (timed on the fixtures, per message),
    then wkhtmltopdf on each message's HTML, on a sample of PEER_SAMPLE
    messages: messages per second.
Prints the medians and the ratio.

    bench/batch/batch_bench.py [BUILD_DIR] [--messages N] [--rounds R] [--peer-sample S]
"""
import argparse
import email
import email.policy
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
FIXTURES = ROOT / "tests" / "fixtures"


def tree_pss_kib(pid):
    """Proportional set size of a process and all its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def run_sampled(command, env=None, watch=None):
    """Runs a command, sampling its process tree's memory; returns (seconds,
    peak tree PSS in MiB, exit status, standard error). `watch`, when given, is
    called with the seconds since the start at every sample."""
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    peak = 0
    stop = threading.Event()

    def sample():
        nonlocal peak
        while not stop.is_set():
            peak = max(peak, tree_pss_kib(process.pid))
            if watch:
                watch(time.monotonic() - start)
            stop.wait(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    _, err = process.communicate()
    stop.set()
    sampler.join()
    return time.monotonic() - start, peak / 1024, process.returncode, err


def run_measured(command, env=None, watch=None):
    """Runs a command that must succeed; returns (seconds, peak tree PSS in MiB)."""
    seconds, peak, status, err = run_sampled(command, env, watch)
    if status != 0:
        sys.exit(f"{command[0]} failed ({status}): {err.decode(errors='replace')[-2000:]}")
    return seconds, peak


def real_messages(build, scratch):
    """The fixtures' messages as .eml files: DBX through our converter, PST through readpst."""
    found = scratch / "found"
    found.mkdir()
    for dbx in sorted((FIXTURES / "dbx").glob("*.dbx")):
        subprocess.run([str(build / "bin" / "DBXToEML"), str(dbx), str(found)], check=True,
                       stdout=subprocess.DEVNULL)
    for pst in ["outlook-sample.pst", "sent-and-inbox.pst"]:
        out = scratch / ("readpst-" + pst)
        out.mkdir()
        subprocess.run(["readpst", "-q", "-e", "-o", str(out), str(FIXTURES / "pst" / pst)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for i, eml in enumerate(sorted(out.rglob("*.eml"))):
            shutil.copy(eml, found / f"{pst}-{i:04d}.eml")
    return sorted(found.glob("*.eml"))


def make_stores(messages, count, scratch):
    folder = scratch / "eml"
    folder.mkdir()
    mbox = scratch / "all.mbox"
    with open(mbox, "wb") as box:
        for i in range(count):
            data = messages[i % len(messages)].read_bytes()
            (folder / f"{i:06d}.eml").write_bytes(data)
            box.write(b"From bench@example.org Mon Jan  1 00:00:00 2024\n")
            for line in data.replace(b"\r\n", b"\n").split(b"\n"):
                box.write((b">" + line if line.startswith(b"From ") else line) + b"\n")
            box.write(b"\n")
    return folder, mbox


def peer_to_eml_seconds_per_message(scratch):
    """readpst and undbx on the fixture stores: what the first step of the peer costs."""
    out = scratch / "peer-eml"
    out.mkdir()
    start = time.monotonic()
    for pst in ["outlook-sample.pst", "sent-and-inbox.pst"]:
        subprocess.run(["readpst", "-q", "-e", "-o", str(out), str(FIXTURES / "pst" / pst)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["undbx", "-v", "0", str(FIXTURES / "dbx"), str(out)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    count = sum(1 for _ in out.rglob("*.eml"))
    shutil.rmtree(out)
    return seconds / max(count, 1)


def message_html(path):
    message = email.message_from_bytes(path.read_bytes(), policy=email.policy.default)
    body = message.get_body(preferencelist=("html", "plain"))
    text = body.get_content() if body else ""
    if body is None or body.get_content_type() != "text/html":
        import html
        text = "<pre>" + html.escape(text) + "</pre>"
    return text


def run_peer(sample, scratch):
    """wkhtmltopdf on each message's HTML, as a loop over the files would run it."""
    out = scratch / "peer-out"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    start = time.monotonic()
    for i, eml in enumerate(sample):
        page = out / f"{i}.html"
        page.write_text(message_html(eml), encoding="utf-8")
        subprocess.run(["wkhtmltopdf", "-q", "--disable-javascript", str(page),
                        str(out / f"{i}.pdf")], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(ROOT / "build"))
    parser.add_argument("--messages", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--peer-sample", type=int, default=60)
    parser.add_argument("--jobs", type=int, default=0)
    parser.add_argument("--sources", choices=["both", "folder", "mbox"], default="both",
                        help="which scratch store pendrel-export reads")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    program = build / "bin" / "pendrel-export"
    for tool in ["readpst", "undbx", "wkhtmltopdf"]:
        if not shutil.which(tool):
            sys.exit(f"batch_bench: {tool} is missing (tools/dev bench installs it)")

    with tempfile.TemporaryDirectory(prefix="pendrel-batch-bench-") as tmp:
        scratch = Path(tmp)
        messages = real_messages(build, scratch)
        folder, mbox = make_stores(messages, args.messages, scratch)
        sample = sorted(folder.glob("*.eml"))[: args.peer_sample]
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        jobs = ["--jobs", str(args.jobs)] if args.jobs else []
        ours_folder, ours_mbox, memory, peer = [], [], [], []
        to_eml = peer_to_eml_seconds_per_message(scratch)
        out = scratch / "out"

        def ours(source, rates):
            shutil.rmtree(out, ignore_errors=True)
            seconds, peak = run_measured([str(program), str(source), "--output", str(out),
                                          "--quiet"] + jobs, env)
            rates.append(args.messages / seconds)
            memory.append(peak)

        for _ in range(args.rounds):
            if args.sources in ("both", "folder"):
                ours(folder, ours_folder)
            if sample:
                peer_seconds = run_peer(sample, scratch) + to_eml * len(sample)
                peer.append(len(sample) / peer_seconds)
            if args.sources in ("both", "mbox"):
                ours(mbox, ours_mbox)

        def median(values):
            return statistics.median(values) if values else float("nan")

        def spread(values, digits):
            # The median and, on a shared machine, how far the rounds strayed.
            if not values:
                return "not measured"
            return (f"{median(values):.{digits}f} (rounds {min(values):.{digits}f}"
                    f" to {max(values):.{digits}f})")
        print(f"batch export of {args.messages} real messages ({len(messages)} distinct), "
              f"{os.cpu_count()} cores, median of {args.rounds} alternating rounds:")
        print(f"  pendrel-export, folder of .eml: {spread(ours_folder, 1)} messages/s")
        print(f"  pendrel-export, mbox:           {spread(ours_mbox, 1)} messages/s")
        print(f"  peak memory (whole process tree, PSS): {max(memory):.0f} MiB")
        print(f"  peer (readpst/undbx to .eml, wkhtmltopdf per message, {len(sample)} messages): "
              f"{spread(peer, 2)} messages/s")
        best = median(ours_folder if ours_folder else ours_mbox)
        print(f"  ratio pendrel-export / peer: {best / median(peer):.1f}x")


if __name__ == "__main__":
    main()
