#!/usr/bin/env python3
"""What the hostile .msg shapes cost pendrel-export, against the bound of 20 s
and 1 GB for the process tree: streams sharing one chain of sectors, 60,000
directory entries, 20,000 recipients, storages nested 60,000 deep, and a plain
message of 4096-byte sectors whose file ends after its directory.

Each shape is written here (nothing is stored) and exported on its own, a whole
process each time, ROUNDS times. Prints per shape and program the median time,
the peak memory of the process tree (PSS), the exit status and the report's
reason; with --before, the ratio of the two programs' medians.

    bench/readers/msg_shapes_bench.py [BUILD_DIR] [--before PENDREL_EXPORT]
        [--rounds R] [--timeout S] [--only NAME...] [--write-seeds DIR]

--write-seeds writes the same shapes at a size for the fuzz target instead.
"""
import argparse
import csv
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "batch"))
from batch_bench import tree_pss_kib  # noqa: E402

csv.field_size_limit(sys.maxsize)
FREE, END, FAT_SECTOR, DIFAT_SECTOR = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
ROOT, STORAGE, STREAM = 5, 1, 2


class Entry:
    def __init__(self, name, kind=STREAM, data=b"", same_as=None):
        self.name, self.kind, self.data, self.same_as = name, kind, data, same_as
        self.left = self.right = self.child = FREE
        self.start, self.size = END, 0


def compound_file(entries, sector_size=512, cut_after_directory=False):
    """A compound file of these directory entries (entry 0 the root), links as
    given; streams under 4096 bytes in the mini stream. cut_after_directory puts
    the directory last and ends the file after its last entry."""
    per = sector_size // 4
    mini, mini_fat, large = bytearray(), [], []
    for e in entries[1:]:
        if e.kind != STREAM or e.same_as is not None or not e.data:
            continue
        if len(e.data) >= 4096:
            large.append(e)
            continue
        count = (len(e.data) + 63) // 64
        e.start, e.size = len(mini_fat), len(e.data)
        mini_fat += [len(mini_fat) + i + 1 for i in range(count - 1)] + [END]
        mini += e.data + b"\0" * (count * 64 - len(e.data))
    def sectors(n):
        return (n + sector_size - 1) // sector_size
    dir_n, mini_fat_n, mini_n = sectors(len(entries) * 128), sectors(len(mini_fat) * 4), sectors(len(mini))
    data = dir_n + mini_fat_n + mini_n + sum(sectors(len(e.data)) for e in large)
    fat_n, difat_n = 1, 0
    while True:
        need_fat = (data + fat_n + difat_n + per - 1) // per
        need_difat = max(0, (need_fat - 109 + per - 2) // (per - 1))
        if (need_fat, difat_n) == (fat_n, need_difat):
            break
        fat_n, difat_n = need_fat, need_difat
    total = data + fat_n + difat_n
    first_dir = total - dir_n if cut_after_directory else fat_n + difat_n
    first_mini_fat = fat_n + difat_n if cut_after_directory else first_dir + dir_n
    first_mini = first_mini_fat + mini_fat_n
    fat = [FREE] * (fat_n * per)
    def chain(first, count):
        for i in range(count):
            fat[first + i] = first + i + 1 if i + 1 < count else END
    fat[:fat_n] = [FAT_SECTOR] * fat_n
    fat[fat_n:fat_n + difat_n] = [DIFAT_SECTOR] * difat_n
    chain(first_dir, dir_n)
    chain(first_mini_fat, mini_fat_n)
    chain(first_mini, mini_n)
    out = bytearray(sector_size * (1 + total))
    def at(sector):
        return sector_size * (1 + sector)
    nxt = first_mini + mini_n
    for e in large:
        e.start, e.size = nxt, len(e.data)
        chain(nxt, sectors(len(e.data)))
        out[at(nxt):at(nxt) + len(e.data)] = e.data
        nxt += sectors(len(e.data))
    for e in entries:
        if e.same_as is not None:
            e.start, e.size = entries[e.same_as].start, entries[e.same_as].size
    entries[0].start, entries[0].size = (first_mini if mini_n else END), len(mini)
    wide = sector_size == 4096
    struct.pack_into("<8s16xHHHHH6xIIIIIIIII", out, 0, bytes.fromhex("d0cf11e0a1b11ae1"),
                     0x3E, 4 if wide else 3, 0xFFFE, 12 if wide else 9, 6,
                     dir_n if wide else 0, fat_n, first_dir, 0, 4096,
                     first_mini_fat if mini_fat_n else END, mini_fat_n,
                     fat_n if difat_n else END, difat_n)
    struct.pack_into("<109I", out, 0x4C, *[i if i < fat_n else FREE for i in range(109)])
    for d in range(difat_n):
        ids = [109 + d * (per - 1) + i for i in range(per - 1)]
        struct.pack_into(f"<{per}I", out, at(fat_n + d), *[i if i < fat_n else FREE for i in ids],
                         fat_n + d + 1 if d + 1 < difat_n else END)
    struct.pack_into(f"<{len(fat)}I", out, at(0), *fat)
    for i in range(dir_n * sector_size // 128):
        base = at(first_dir) + 128 * i
        if i >= len(entries):
            struct.pack_into("<III", out, base + 68, FREE, FREE, FREE)
            continue
        e = entries[i]
        name = e.name.encode("utf-16-le")[:62]
        out[base:base + len(name)] = name
        struct.pack_into("<HBBIII", out, base + 64, len(name) + 2, e.kind, 1, e.left, e.right, e.child)
        if e.kind != STORAGE:
            struct.pack_into("<II", out, base + 116, e.start, e.size)
    struct.pack_into(f"<{len(mini_fat)}I", out, at(first_mini_fat), *mini_fat)
    for i in range(len(mini_fat), mini_fat_n * per):
        struct.pack_into("<I", out, at(first_mini_fat) + 4 * i, FREE)
    out[at(first_mini):at(first_mini) + len(mini)] = mini
    if cut_after_directory:
        per_sector = sector_size // 128
        del out[len(out) - 128 * ((per_sector - len(entries) % per_sector) % per_sector):]
    return bytes(out)


def props(header, tag, value):
    return b"\0" * header + struct.pack("<IIQ", tag, 6, value)


def numbered(prefix, n):
    return f"{prefix}{n:08X}"


class Message:
    """A message's flat directory: its root holds the properties and a subject."""
    def __init__(self, subject):
        self.entries = [Entry("Root Entry", ROOT)]
        self.top = [self.add(Entry("__properties_version1.0", data=props(32, 0x3FFD0003, 1252))),
                    self.add(Entry("__substg1.0_0037001F", data=subject.encode("utf-16-le")))]

    def add(self, entry):
        self.entries.append(entry)
        return len(self.entries) - 1

    def place(self, parent, ids):
        for a, b in zip(ids, ids[1:] + [FREE]):
            self.entries[a].right = b
        self.entries[parent].child = ids[0] if ids else FREE

    def bytes(self, sector_size=512, cut_after_directory=False):
        self.place(0, self.top)
        return compound_file(self.entries, sector_size, cut_after_directory)


def shared_chains(attachments, size):
    m, first = Message("Shared"), None
    for i in range(attachments):
        folder = m.add(Entry(numbered("__attach_version1.0_#", i), STORAGE))
        p = m.add(Entry("__properties_version1.0", data=props(8, 0x37050003, 1)))
        d = m.add(Entry("__substg1.0_37010102", data=b"" if first else b"x" * size, same_as=first))
        first = d if first is None else first
        m.place(folder, [p, d])
        m.top.append(folder)
    return m.bytes()


def many_entries(count):
    m = Message("Many entries")
    m.top += [m.add(Entry(numbered("__substg1.0_", 0x80000102 + i))) for i in range(count)]
    return m.bytes()


def many_recipients(count):
    m = Message("Many recipients")
    for i in range(count):
        folder = m.add(Entry(numbered("__recip_version1.0_#", i), STORAGE))
        m.place(folder, [m.add(Entry("__properties_version1.0", data=props(8, 0x0C150003, 1))),
                         m.add(Entry("__substg1.0_3001001F", data=f"R{i}".encode("utf-16-le")))])
        m.top.append(folder)
    return m.bytes()


def nested(depth):
    m = Message("Nested")
    parent = m.add(Entry("Nest", STORAGE))
    m.top.append(parent)
    for _ in range(depth - 1):
        below = m.add(Entry("Nest", STORAGE))
        m.place(parent, [below])
        parent = below
    return m.bytes()


def plain(sector_size, cut_after_directory=False):
    m = Message("Plain")
    m.top.append(m.add(Entry("__substg1.0_1000001F", data="A plain body".encode("utf-16-le"))))
    folder = m.add(Entry(numbered("__attach_version1.0_#", 0), STORAGE))
    m.place(folder, [m.add(Entry("__properties_version1.0", data=props(8, 0x37050003, 1))),
                     m.add(Entry("__substg1.0_3707001F", data="data.bin".encode("utf-16-le"))),
                     m.add(Entry("__substg1.0_37010102", data=b"a" * 10000))])
    m.top.append(folder)
    return m.bytes(sector_size, cut_after_directory)


SHAPES = {
    "shared-chains": lambda: shared_chains(600, 6 << 20),
    "many-entries": lambda: many_entries(60000),
    "many-recipients": lambda: many_recipients(20000),
    "nested-deep": lambda: nested(60000),
    "sectors-4096": lambda: plain(4096, True),
}

SEEDS = {
    "shared-chains": lambda: shared_chains(4, 5000),
    "shared-mini-chains": lambda: shared_chains(4, 100),
    "many-entries": lambda: many_entries(40),
    "many-recipients": lambda: many_recipients(12),
    "nested-deep": lambda: nested(70),
    "sectors-4096": lambda: plain(4096, True),
    "plain": lambda: plain(512),
}


def export(program, path, scratch, timeout):
    out, report = scratch / "out", scratch / "report.csv"
    shutil.rmtree(out, ignore_errors=True)
    report.unlink(missing_ok=True)
    start = time.monotonic()
    process = subprocess.Popen([str(program), str(path), "--output", str(out), "--report",
                                str(report), "--quiet"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak, stop = 0, threading.Event()

    def sample():
        nonlocal peak
        while not stop.is_set():
            peak = max(peak, tree_pss_kib(process.pid))
            stop.wait(0.1)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        process.communicate(timeout=timeout)
        status = f"exit {process.returncode}" if process.returncode >= 0 else f"signal {-process.returncode}"
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        status = f"killed after {timeout} s"
    stop.set()
    sampler.join()
    seconds = time.monotonic() - start
    reason = ""
    if report.exists():
        with open(report, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        reason = "; ".join(f"{r.get('status', '')}: {r.get('reason', '')[:80]}".strip(": ")
                           for r in rows)
    return seconds, peak / 1024, status, reason


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default=str(Path(__file__).resolve().parents[2] / "build"))
    parser.add_argument("--before", help="another pendrel-export to compare with")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--timeout", type=int, default=200)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--write-seeds")
    args = parser.parse_args()
    if args.write_seeds:
        folder = Path(args.write_seeds)
        folder.mkdir(parents=True, exist_ok=True)
        for name, make in SEEDS.items():
            (folder / f"{name}.msg").write_bytes(make())
        return
    programs = [("after", Path(args.build) / "bin" / "pendrel-export")]
    if not programs[0][1].exists():
        programs[0] = ("after", Path(args.build) / "batch" / "pendrel-export")
    if args.before:
        programs.insert(0, ("before", Path(args.before)))
    print(f"bound: 20 s and 1024 MiB for the process tree; median of {args.rounds}")
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Path(tmp)
        for name, make in SHAPES.items():
            if args.only and name not in args.only:
                continue
            path = scratch / f"{name}.msg"
            path.write_bytes(make())
            size = path.stat().st_size / 2**20
            medians = {}
            for label, program in programs:
                runs = [export(program, path, scratch, args.timeout) for _ in range(args.rounds)]
                seconds = statistics.median(r[0] for r in runs)
                peak = statistics.median(r[1] for r in runs)
                medians[label] = seconds
                print(f"{name:16} {size:5.1f} MB {label:6} {seconds:7.2f} s "
                      f"(range {min(r[0] for r in runs):.2f}-{max(r[0] for r in runs):.2f}) "
                      f"{peak:7.0f} MiB  {runs[-1][2]}  {runs[-1][3][:110]}", flush=True)
            if len(medians) == 2 and medians["after"] > 0:
                print(f"{name:16} before/after: {medians['before'] / medians['after']:.0f}x")


if __name__ == "__main__":
    main()
