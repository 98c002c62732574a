#!/usr/bin/env python3
"""Conformance sweep: every device operation of tavrin-cli against
tavrin-panelsim, clean and under each fault kind at several positions.

Invariant checked for every run:
  exit 0      -> the destination (database file or folder, journal or
                 dustiness file, list printed, the panel's memory afterwards)
                 is byte-exact against what the simulator holds or was given,
                 compared through the simulator's own decoding (its --offline
                 --dump reading of a database), never through the product;
  other exit  -> a documented result code (1..25) with its text on the
                 result line, and every file the user had is unchanged and no
                 destination file is left behind (a write's backup of the
                 panel's database in backups/ is kept on purpose).

A failed write is also told apart by what it left in the panel: "kept"
(the old database), "written" (the new one) or "partly" (something in
between: the failure must then say so; today that is reported, not judged).

Prints a table operation x fault -> outcome counts and lists each violation
(operation, fault, position, what happened). Exit status: 0 when no case
violated the invariant, 1 otherwise.
"""

import argparse
import datetime
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

RESULT_TEXTS = {
    1: "Неизвестная ошибка!", 2: "Неизвестная ошибка прибора!", 3: "Порт не открыт!",
    4: "Прибор не отвечает!", 5: "Передано не все!", 6: "Ошибка CRC конфигуратора!",
    7: "Отказ прибора выполнить команду(crc или ошибка в команде)", 8: "Переполнение базы!",
    9: "Некорректная длина данных!", 10: "Неверная команда к прибору!",
    11: "Нет прав на выполнение команды!", 12: "Получена не та запись базы!",
    13: "Неизвестное сообщение от прибора", 14: "Нет связи с прибором",
    15: "Ошибка в ответе от прибора", 16: "Нет связи с целевым устройством",
    17: "Ошибка КС в строке БД", 18: "Отмена", 19: "Ошибка в исходном файле.",
    20: "Ошибка записи ПО прибора.", 21: "Команда отменена пользователем.",
    22: "Прерывание сеанса связи прибором.", 23: "Неудачный обмен, КС не совпадают.",
    24: "", 25: "Запись не подтверждена",
}

# The console's event texts of the codes its generated journals use.
S5_EVENT_TEXTS = {2: "Пожар", 65: "Неисправность (от любого АУ)", 33: "Постановка на охрану",
                  34: "Снятие с охраны", 146: "LCP подключен", 173: "Добавлен ключ пульта",
                  11: "", 250: "Посылка не принята"}


class Env:
    def __init__(self, cli, sim, keep):
        self.cli, self.sim, self.keep = cli, sim, keep

    def offline(self, family, args, dump):
        subprocess.run([self.sim, "--family", family, "--offline", "--dump", dump] + args,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def snapshot(root):
    out = {}
    for d, _, files in os.walk(root):
        for name in files:
            p = os.path.join(d, name)
            out[os.path.relpath(p, root)] = hashlib.sha1(read(p)).hexdigest()
    return out


def same_tree(a, b):
    """Byte-exact comparison of two folders: None when equal, else why."""
    sa, sb = snapshot(a), snapshot(b)
    if sa.keys() != sb.keys():
        return "files differ: %s" % sorted(set(sa) ^ set(sb))
    for k in sa:
        if sa[k] != sb[k]:
            return "%s differs" % k
    return None


# ---------------------------------------------------------------- s5 oracles

def text_field(s):
    data = s.encode("utf-16-le") + b"\0\0"
    if not s:
        return struct.pack("<I", 2)
    return struct.pack("<I", len(data)) + data


def cp1251_name(raw):
    return raw.rstrip(b" \0").split(b"\0")[0].decode("cp1251")


def s5_records(folder, pattern, size, lcp):
    path = os.path.join(folder, pattern % lcp)
    if not os.path.exists(path):
        return []
    data = read(path)
    return [data[i:i + size] for i in range(0, len(data) - size + 1, size)]


def s5_expected_journal(events, folder):
    n = len(events) // 16 - 3
    out = struct.pack("<IH", 2, n & 0xFFFF)
    common = s5_records(folder, "Keys.conf%s", 32, "")
    for i in range(n):
        e = events[48 + 16 * i:64 + 16 * i]
        when = "%02d/%02d/%02d %02d:%02d:%02d" % (e[9], e[4] & 15, e[5] & 127, e[6] & 127,
                                                  e[7] & 127, e[8] & 127)
        fields = [when, S5_EVENT_TEXTS.get(e[0], "?%d" % e[0]), "", "", "", ""]
        lcp = e[1]
        if 1 <= lcp <= 64:
            devs = s5_records(folder, "DBAU.0%02d", 63, lcp)
            objs = s5_records(folder, "DBOBJ.0%02d", 96, lcp)
            keys = s5_records(folder, "DBKEY.0%02d", 32, lcp)
            if 1 <= e[2] <= len(objs):
                fields[2] = cp1251_name(objs[e[2] - 1][2:22])
            if e[3] < len(devs):
                fields[3] = cp1251_name(devs[e[3]][41:61])
            fields[4] = "LCP %d" % lcp
            if 1 <= e[14] <= len(keys):
                fields[5] = cp1251_name(keys[e[14] - 1][3:23])
        else:
            k = e[15] * 256 + e[14] - 1
            if 0 <= k < len(common):
                fields[5] = cp1251_name(common[k][3:23])
        out += b"".join(text_field(f) for f in fields)
    return out


def check_s5_journal(run, source, produced):
    if not os.path.exists(produced):
        return "no journal file"
    want = s5_expected_journal(read(source), run.console_db)
    return None if read(produced) == want else "journal differs from the console's events"


# ------------------------------------------------------------------ the run

class Run:
    """One operation against one simulator: prepared, run, judged."""

    def __init__(self, env, family, op, fault, sim_args):
        self.env, self.family, self.op, self.fault = env, family, op, fault
        self.dir = tempfile.mkdtemp(prefix="tavrin-sweep-")
        self.sim_args = list(sim_args)
        self.dump = os.path.join(self.dir, ".panel")
        self.console_db = None
        self.code = None

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def start_sim(self):
        args = [self.env.sim, "--family", self.family] + self.sim_args + ["--dump", self.dump]
        if self.fault:
            args += ["--fault", self.fault]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.port = self.proc.stdout.readline().decode().strip()

    def stop_sim(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def cli(self, args, timeout):
        t = time.time()
        try:
            p = subprocess.run([self.env.cli] + args + ["--port", self.port], cwd=self.dir,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=timeout)
            return p.returncode, p.stdout.decode(errors="replace"), \
                p.stderr.decode(errors="replace"), time.time() - t
        except subprocess.TimeoutExpired:
            return None, "", "", time.time() - t

    def cleanup(self):
        if not self.env.keep:
            shutil.rmtree(self.dir, ignore_errors=True)


def judge(run, op, code, out, err, before, after, destinations):
    """The outcome word and, for a violation, what happened."""
    if code is None:
        return "VIOLATION", "the cli hung (killed after its time limit)"
    if code == 0 or code in op.verdicts:
        # A comparison's "different" (1) is a result too: it must be exact.
        run.code = code
        why = op.check(run, out)
        return ("ok", None) if why is None else ("VIOLATION", "exit %d but %s" % (code, why))
    if code not in RESULT_TEXTS:
        return "VIOLATION", "undocumented exit code %d: %s" % (code, (out + err).strip()[-200:])
    text = RESULT_TEXTS[code]
    if text and text not in out + err:
        return "VIOLATION", "exit %d without its text %r: %s" % (code, text,
                                                                (out + err).strip()[-200:])
    changed = [k for k in before if after.get(k) != before[k]]
    if changed:
        return "VIOLATION", "exit %d changed the user's files %s" % (code, changed)
    left = [d for d in destinations if d not in before and any(
        k == d or k.startswith(d + os.sep) for k in after)]
    if left:
        return "VIOLATION", "exit %d left %s behind" % (code, left)
    return "fail %d" % code, None


class Op:
    def __init__(self, name, args, check, prepare=None, destinations=(), sim_args=(),
                 timeout=150, panel=None, verdicts=()):
        self.panel = panel
        self.verdicts = tuple(verdicts)  # exit codes besides 0 that report a result
        self.name, self.args, self.check_fn = name, args, check
        self.prepare = prepare
        self.destinations = list(destinations)
        self.sim_args = list(sim_args)
        self.timeout = timeout

    def check(self, run, out):
        return self.check_fn(run, out)


def run_case(env, family, base_sim_args, op, fault, seed=None):
    extra = ["--seed", str(seed)] if seed is not None else []
    run = Run(env, family, op, fault, list(base_sim_args) + op.sim_args + extra)
    try:
        if op.prepare:
            op.prepare(run)
        run.start_sim()
        before = {k: v for k, v in snapshot(run.dir).items() if not k.startswith(".")}
        code, out, err, took = run.cli(op.args(run), op.timeout)
        run.stop_sim()
        after = {k: v for k, v in snapshot(run.dir).items() if not k.startswith(".")}
        outcome, why = judge(run, op, code, out, err, before, after, op.destinations)
        if op.panel and code not in (0, None) and not why:
            # What a failed write left in the panel: its old database, the
            # new one, or a part of the new one.
            state = op.panel(run)
            outcome += {True: " kept", False: " partly", None: " written"}[state]
        return outcome, why, took
    finally:
        run.cleanup()


# ----------------------------------------------------------------- families

S5_SIM = ["--idle", "5", "--repeat", "200", "--journal", "9", "--archives", "2"]


def s5_console_folder(run, lcps=2, records=3):
    """The console's database, a folder written by the simulator itself."""
    run.console_db = run.path(".console")
    run.env.offline("s5", ["--lcps", str(lcps), "--records", str(records)], run.console_db)
    run.sim_args += ["--db", run.console_db, "--ops-log", run.path(".ops")]


def s5_prepare_same(run):
    s5_console_folder(run)
    shutil.copytree(run.console_db, run.path("db"))


def s5_prepare_other(run):
    s5_console_folder(run)
    run.env.offline("s5", ["--lcps", "3", "--records", "2"], run.path("db"))


def s5_check_read_db(run, out):
    if not os.path.isdir(run.path("out")):
        return "no folder"
    got, want = run.path(".got"), run.path(".want")
    run.env.offline("s5", ["--db", run.path("out")], got)
    run.env.offline("s5", ["--db", run.console_db], want)
    return None if s5_db_files(got) == s5_db_files(want) else \
        "the folder's records differ from the console's"


def s5_db_files(folder):
    return {f: read(os.path.join(folder, f)) for f in os.listdir(folder)
            if f.startswith("DB") or f == "Keys.conf"}


def s5_check_write_db(run, out):
    want = run.path(".want")
    run.env.offline("s5", ["--db", run.path("db")], want)
    got, exp = s5_db_files(run.dump), s5_db_files(want)
    if got != exp:
        return "the console holds %s, the folder %s" % (sorted(got), sorted(exp)) \
            if got.keys() != exp.keys() else "the console's records differ from the folder's"
    return None


def s5_panel_state(run):
    """True: the console kept its database; None: it holds the new one;
    False: something in between."""
    got = s5_db_files(run.dump)
    if got == s5_db_files(run.console_db):
        return True
    return None if s5_check_write_db(run, "") is None else False


def s5_check_compare(run, out):
    if "Отличается" in out or run.code != 0:
        return "equal databases reported as different"
    if "Команда выполнена" not in out:
        return "no result line"
    return None


def s5_check_compare_other(run, out):
    """Every LCP and kind whose records differ from the console's is
    reported as different (the folder has 3 LCPs of 2 records, the console
    2 LCPs of 3)."""
    if run.code != 1:
        return "different databases did not exit 1"
    rows = [l for l in out.splitlines() if l.startswith("LCP ")]
    differing = [l for l in rows if "Отличается" in l or "Нет в приборе" in l]
    if not rows:
        return "no rows"
    if len(differing) != len(rows):
        return "%d of %d rows of different databases said equal" % (len(rows) - len(differing),
                                                                  len(rows))
    return None


def s5_check_journal(run, out):
    return check_s5_journal(run, os.path.join(run.dump, "EVENTS.dat"), run.path("j.vsj"))


def s5_check_archive(run, out):
    return check_s5_journal(run, os.path.join(run.dump, "ARC00002.DAT"), run.path("ARC00002.vsj"))


def s5_check_archive_list(run, out):
    data = read(os.path.join(run.dump, "ARCH.dat"))
    names = [data[i:i + 12].rstrip(b"\0").decode("cp1251") for i in range(0, len(data), 12)]
    lines = out.strip("\n").split("\n")
    return None if lines[:-1] == names else "names printed %r, console has %r" % (lines[:-1],
                                                                                  names)


S5_DETECTORS = {12, 36, 17, 25, 32, 33, 42, 37}


def s5_check_dust(run, out):
    p = run.path("Zap.conf")
    if not os.path.exists(p):
        return "no Zap.conf"
    data = read(p)
    want = []
    for lcp in range(1, 65):
        devs = s5_records(run.console_db, "DBAU.0%02d", 63, lcp)
        if not devs:
            break
        for slot, d in enumerate(devs):
            if d[1] in S5_DETECTORS:
                want.append((lcp, d[41:61], (slot * 3 + lcp) % 11))
    head = struct.unpack("<III", data[:12])
    if head != (0, 1, len(want)) or len(data) != 12 + 22 * len(want):
        return "header %r for %d detectors" % (head, len(want))
    for i, (lcp, name, value) in enumerate(want):
        r = data[12 + 22 * i:34 + 22 * i]
        if r[0] != lcp or r[21] != value or r[1:21].rstrip(b" \0") != name.rstrip(b" \0"):
            return "record %d differs" % i
    return None


def s5_check_time(run, out):
    p = run.path(".ops")
    lines = [l for l in (read(p).decode().splitlines() if os.path.exists(p) else [])
             if l.startswith("clock ")]
    if len(lines) != 1:
        return "%d clock frames reached the console" % len(lines)
    when = datetime.datetime.strptime(lines[0][6:25], "%Y-%m-%d %H:%M:%S")
    if abs((datetime.datetime.now() - when).total_seconds()) > 120:
        return "the clock was set to %s" % when
    return None


def s5_check_autoconfig(run, out):
    p = run.path(".ops")
    lines = [l for l in (read(p).decode().splitlines() if os.path.exists(p) else [])
             if l.startswith("autoconfig ")]
    # A console that restarts before it answers hears the command again (the
    # link sends a request up to three times): starting is the same again.
    if not lines or any(l != "autoconfig start 1" for l in lines):
        return "the console was told %r" % lines
    return None


def s5_check_read_devices(run, out):
    """LCP 1's devices as the LCP holds them (here: the console's), in no
    object; its objects and keys gone; LCP 2 as it was."""
    if not os.path.isdir(run.path("out")):
        return "no folder"
    got, want = run.path(".got"), run.path(".want")
    run.env.offline("s5", ["--db", run.path("out")], got)
    run.env.offline("s5", ["--db", run.console_db], want)
    def devices(folder, lcp):
        return [r[:8] + r[9:61] for r in s5_records(folder, "DBAU.0%02d", 63, lcp)]
    if devices(got, 1) != devices(want, 1):
        return "the LCP's devices differ from those it holds"
    if any(r[8] != 0 for r in s5_records(got, "DBAU.0%02d", 63, 1)):
        return "a device read from the LCP kept its object"
    if s5_records(got, "DBOBJ.0%02d", 96, 1) or s5_records(got, "DBKEY.0%02d", 32, 1):
        return "the LCP's objects or keys were kept"
    for name in ("DBAU.002", "DBKEY.002", "Keys.conf"):
        if read(os.path.join(got, name)) != read(os.path.join(want, name)):
            return name + " changed"
    # Object types follow the devices (recomputed on every edit): the rest of
    # LCP 2's objects is as it was.
    def objects(folder):
        return [bytes([r[0] & 0xF8]) + r[1:59] + r[61:94]
                for r in s5_records(folder, "DBOBJ.0%02d", 96, 2)]
    if objects(got) != objects(want):
        return "the objects of LCP 2 changed"
    return None


def s5_ops():
    return [
        Op("read-db", lambda r: ["read-db", "--family", "s5", "-o", "out"], s5_check_read_db,
           s5_console_folder, ["out"]),
        Op("write-db", lambda r: ["write-db", "db", "--family", "s5", "--yes"],
           s5_check_write_db, s5_prepare_other, [], panel=s5_panel_state),
        Op("compare", lambda r: ["compare", "db"], s5_check_compare, s5_prepare_same,
           verdicts=(1,)),
        Op("compare-other", lambda r: ["compare", "db"], s5_check_compare_other,
           s5_prepare_other, verdicts=(1,)),
        Op("read-journal", lambda r: ["read-journal", "--family", "s5", "--db", "db", "-o",
                                      "j.vsj"], s5_check_journal, s5_prepare_same,
           ["j.vsj", "EVENTS.dat"]),
        Op("read-archive-list", lambda r: ["read-archive-list"], s5_check_archive_list,
           s5_console_folder, ["ARCH.dat"]),
        Op("read-archive", lambda r: ["read-archive", "ARC00002.DAT", "--db", "db"],
           s5_check_archive, s5_prepare_same, ["ARC00002.vsj", "ARC00002.DAT"]),
        Op("read-dust", lambda r: ["read-dust", "--family", "s5", "--db", "db"], s5_check_dust,
           s5_prepare_same, ["Zap.conf"]),
        Op("set-time", lambda r: ["set-time", "--family", "s5"], s5_check_time,
           s5_console_folder),
        Op("lcp-autoconfig", lambda r: ["lcp", "1", "autoconfig", "start", "--yes"],
           s5_check_autoconfig, s5_console_folder),
        Op("lcp-read-devices", lambda r: ["lcp", "1", "read-devices", "--db", "db", "-o", "out"],
           s5_check_read_devices, s5_prepare_same, ["out"]),
    ]


S5_FAULTS = ["silence=3000", "silence=6000", "lost", "repeat", "badcrc", "badlength", "cut",
             "garbage", "foreign", "split", "long", "wrongtype", "wrongcode", "wrongaddress",
             "badindex", "duplicate", "refuse", "busy", "changedcode", "resync", "restart",
             "badrecord", "lose", "unplug"]


# k2 and r7: panels answering requests; the memory is dumped on exit.

def k2_check_read_db(run, out):
    if not os.path.exists(run.path("out.bta")):
        return "no database file"
    got = run.path(".got")
    run.env.offline("k2", ["--db", run.path("out.bta")], got)
    return None if read(got) == read(run.dump) else "the file's tables differ from the panel's"


def k2_expected_memory(dump):
    """The memory a write leaves: the tables of the file, with the device
    checksums and the panel block's counts and sum as the computer fills
    them in before it sends the block."""
    m = bytearray(dump)
    dev_map, devices = m[0:16], m[16:16 + 1024]
    for i in range(128):
        d = devices[8 * i:8 * i + 8]
        devices[8 * i + 7] = (-sum(d[:7])) & 0xFF
    m[16:16 + 1024] = devices
    loops_at = 16 + 1024
    for i in range(128):
        lo = m[loops_at + 9 * i:loops_at + 9 * i + 9]
        m[loops_at + 9 * i + 8] = (-sum(lo[:8])) & 0xFF
    key_map_at = loops_at + 1152
    key_map = m[key_map_at:key_map_at + 32]
    second_at = key_map_at + 32 + 1536
    block_at = second_at + 1536 + 2048
    used = [i for i in range(128) if dev_map[i // 8] >> (i % 8) & 1]
    keys = [i for i in range(256) if key_map[i // 8] >> (i % 8) & 1]
    employees = sum(1 for k in keys if m[second_at + 6 * k + 1] & 0x80)
    m[block_at + 1] = len(used) & 0xFF
    m[block_at + 2] = (len(keys) - employees) & 0xFF
    m[block_at + 3] = employees & 0xFF
    s = (-sum(devices[8 * i + 7] for i in range(128))) & 0xFFFF
    m[block_at + 20], m[block_at + 21] = s & 0xFF, s >> 8
    return bytes(m)


def k2_check_write_db(run, out):
    src = run.path(".src")
    run.env.offline("k2", ["--db", run.path("db.bta")], src)
    return None if read(run.dump) == k2_expected_memory(read(src)) else \
        "the panel's memory differs from the database written"


def k2_panel_state(run):
    before = run.path(".before")
    run.env.offline("k2", ["--detectors", "3"], before)
    if read(run.dump) == read(before):
        return True
    return None if k2_check_write_db(run, "") is None else False


def k2_prepare_source(run):
    shutil.copy(run.env.k2_source, run.path("db.bta"))


def no_check(run, out):
    return None


def k2_ops():
    return [
        Op("read-db", lambda r: ["read-db", "-o", "out.bta"], k2_check_read_db, None,
           ["out.bta"], ["--demo"]),
        Op("write-db", lambda r: ["write-db", "db.bta", "--yes"], k2_check_write_db,
           k2_prepare_source, [], ["--detectors", "3"], panel=k2_panel_state),
        Op("read-journal", lambda r: ["read-journal", "-o", "j.tvj"], no_check, None,
           ["j.tvj"], ["--demo", "--journal", "30"]),
        Op("set-time", lambda r: ["set-time"], no_check),
        Op("read-version", lambda r: ["read-version"], no_check),
    ]


K2_FAULTS = ["noreply", "delay=500", "delay=2500", "badcrc", "wrongtype", "badindex",
             "duplicate", "cut", "drop", "garbage", "extra", "refuse", "length", "silence",
             "lose", "restart", "unplug"]


def r7_check_read_db(run, out):
    if not os.path.exists(run.path("out.bor")):
        return "no database file"
    got = run.path(".got")
    run.env.offline("r7", ["--db", run.path("out.bor")], got)
    a, b = read(got), read(run.dump)
    # The file holds records 0..2046; the panel's last record is its own.
    return None if a[:38 * 2047] == b[:38 * 2047] else "the file's records differ from the panel's"


def r7_check_write_db(run, out):
    src = run.path(".src")
    run.env.offline("r7", ["--db", run.path("db.bor")], src)
    a, b = read(src), read(run.dump)
    return None if a[:38 * 2047] == b[:38 * 2047] else \
        "the panel's memory differs from the database written"


def r7_panel_state(run):
    before = run.path(".before")
    run.env.offline("r7", ["--address", "1"], before)
    if read(run.dump)[:38 * 2047] == read(before)[:38 * 2047]:
        return True
    return None if r7_check_write_db(run, "") is None else False


def r7_prepare_source(run):
    shutil.copy(run.env.r7_source, run.path("db.bor"))


def r7_ops():
    return [
        Op("read-db", lambda r: ["read-db", "--family", "r7", "-o", "out.bor"], r7_check_read_db,
           lambda r: r.sim_args.extend(["--db", r.env.r7_source]), ["out.bor"]),
        Op("write-db", lambda r: ["write-db", "db.bor", "--family", "r7", "--yes"],
           r7_check_write_db, r7_prepare_source, [], panel=r7_panel_state),
        Op("read-journal", lambda r: ["read-journal", "--family", "r7", "-o", "j.odj"],
           no_check, lambda r: r.sim_args.extend(["--db", r.env.r7_source]), ["j.odj"],
           ["--journal", "40"]),
        Op("set-time", lambda r: ["set-time", "--family", "r7"], no_check),
        Op("read-time", lambda r: ["read-time", "--family", "r7"], no_check),
    ]


R7_FAULTS = K2_FAULTS + ["stale", "oversize"]


FAMILIES = {
    "s5": (s5_ops, S5_FAULTS, S5_SIM),
    "r7": (r7_ops, R7_FAULTS, ["--address", "1"]),
    "k2": (k2_ops, K2_FAULTS, []),
}


def make_sources(env, work):
    """Database files the writes send, made by the product from panels the
    simulator filled (their contents are then checked against the
    simulator's own reading of the same file)."""
    env.k2_source = os.path.join(work, "k2.bta")
    env.r7_source = os.path.join(work, "r7.bor")
    here = os.path.dirname(os.path.abspath(__file__))
    r7_panel = os.path.join(here, "..", "..", "tests", "fuzz", "corpus", "fuzz_r7_file",
                            "v1_full.bor")
    for family, args, out in (("k2", ["--demo"], env.k2_source),
                              ("r7", ["--db", r7_panel, "--address", "1"], env.r7_source)):
        p = subprocess.Popen([env.sim, "--family", family] + args, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        port = p.stdout.readline().decode().strip()
        cmd = [env.cli, "read-db", "-o", out, "--port", port]
        if family == "r7":
            cmd += ["--family", "r7"]
        subprocess.run(cmd, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120)
        p.stdin.close()
        p.wait(timeout=20)
        if not os.path.exists(out):
            sys.exit("sweep: the %s panel could not be read for the database to write" % family)
        if family == "r7":
            # The panel the sweep talks to answers at address 1.
            subprocess.run([env.cli, "set", out, "0", "Сетевой адрес прибора", "1", "-o", out,
                            "--family", "r7"], cwd=work, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--sim", required=True)
    ap.add_argument("--family", default="s5,r7,k2")
    ap.add_argument("--op", default="", help="only these operations (comma-separated)")
    ap.add_argument("--fault", default="", help="only these fault kinds (comma-separated)")
    ap.add_argument("--positions", default="2,5,9",
                    help="fault positions (requests or console frames), comma-separated")
    ap.add_argument("--seeds", default="", help="also one position drawn (@?) per seed")
    ap.add_argument("--cases", default="", help="a file of FAMILY OP FAULT lines: only those")
    ap.add_argument("--keep", action="store_true", help="keep the work folders")
    ap.add_argument("--verbose", action="store_true")
    a = ap.parse_args()
    env = Env(os.path.abspath(a.cli), os.path.abspath(a.sim), a.keep)
    work = tempfile.mkdtemp(prefix="tavrin-sweep-src-")
    make_sources(env, work)

    chosen = None
    if a.cases:
        chosen = []
        for line in open(a.cases, encoding="utf-8"):
            line = line.split("#")[0].split()
            if len(line) == 3:
                chosen.append(tuple(line))

    table, violations = {}, []
    total = 0
    for family in a.family.split(","):
        ops, faults, base = FAMILIES[family]
        for op in ops():
            if a.op and op.name not in a.op.split(","):
                continue
            specs = [("clean", None, None)]
            for kind in faults:
                if a.fault and kind.split("=")[0] not in a.fault.split(","):
                    continue
                for pos in a.positions.split(","):
                    specs.append((kind, "%s@%s" % (kind, pos), None))
                for seed in filter(None, a.seeds.split(",")):
                    specs.append((kind, "%s@?" % kind, int(seed)))
            if chosen is not None:
                specs = [(c[2].split("@")[0], None if c[2] == "clean" else c[2], None)
                         for c in chosen if c[0] == family and c[1] == op.name]
            for kind, spec, seed in specs:
                outcome, why, took = run_case(env, family, base, op, spec, seed)
                if seed is not None:
                    spec += " --seed %d" % seed
                total += 1
                key = ("%s %s" % (family, op.name), kind)
                table.setdefault(key, {}).setdefault(outcome, 0)
                table[key][outcome] += 1
                if why:
                    violations.append("%s %s %s: %s" % (family, op.name, spec or "clean", why))
                if a.verbose:
                    print("%-4s %-18s %-20s %-10s %5.1fs %s" % (family, op.name, spec or "clean",
                                                               outcome, took, why or ""),
                          flush=True)
    shutil.rmtree(work, ignore_errors=True)

    print("\n| operation | fault | outcomes |")
    print("|---|---|---|")
    for (op, kind), counts in table.items():
        text = ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items()))
        print("| %s | %s | %s |" % (op, kind, text))
    print("\n%d runs, %d violations" % (total, len(violations)))
    for v in violations:
        print("VIOLATION " + v)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
