"""What the milter's tests share: held-out messages cut into what a transfer
agent hands a milter, brenwick's own score of the same bytes, and a milter
started in the background with its log kept."""
import os
import pathlib
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import time

FILTER_KEY = r"HKLM\SOFTWARE\Wow6432Node\Quillmere\Quillmere\Agents\MTA\Filters\MTAFILTER"
# The held-out folders and the share of them sampled: every 50th message.
HELD_OUT = ("spam-2", "easy-ham-2", "hard-ham-1")
SAMPLE_STEP = 50
TIMEOUT = 30  # seconds any one step may take before the test fails rather than hang


def packet(command, data=b""):
    """One packet of the milter protocol: its length, the command byte, the data."""
    return struct.pack(">I", len(data) + 1) + command + data


def skip(reason):
    """Exits with CTest's skip status, saying why."""
    print(f"SKIPPED: {reason}")
    sys.exit(77)


def sample(corpus):
    """Every SAMPLE_STEP-th message of each held-out folder, in name order."""
    files = []
    for folder in HELD_OUT:
        names = sorted(os.listdir(os.path.join(corpus, folder)))
        files += [os.path.join(corpus, folder, name) for name in names[::SAMPLE_STEP]]
    return files


def split_message(raw, forged=()):
    """The headers (name, value as after the colon) and body of a message
    file, as a transfer agent hands them over: a folded value keeps its line
    ends (LF), body lines end in CR LF. Each value starts with one space (as
    "Name: value"; see send_messages.lua), and an mbox "From " line, which
    an agent never passes on, is left out. forged fields go after the others."""
    raw = raw.replace(b"\r\n", b"\n")
    if raw.startswith(b"From "):
        raw = raw.partition(b"\n")[2]
    head, _, body = raw.partition(b"\n\n")
    headers = []
    for line in head.split(b"\n") if head else []:
        if line[:1] in (b" ", b"\t") and headers:
            headers[-1][1] += b"\n" + line
        elif b":" in line:
            name, _, value = line.partition(b":")
            headers.append([name, value if value.startswith(b" ") else b" " + value])
    headers += [[name, value] for name, value in forged]
    return headers, body.replace(b"\n", b"\r\n")


def write_message(stem, headers, body):
    """Writes STEM.hdrs and STEM.body for send_messages.lua, and STEM.eml,
    the same bytes as the message file they make."""
    with open(stem + ".hdrs", "wb") as out:
        out.write(b"".join(name + b"\0" + value + b"\0" for name, value in headers))
    with open(stem + ".body", "wb") as out:
        out.write(body)
    with open(stem + ".eml", "wb") as out:
        for name, value in headers:
            out.write(name + b":" + value.replace(b"\n", b"\r\n") + b"\r\n")
        out.write(b"\r\n" + body)


def train(brenwick, dictionary, spam, ham):
    """brenwick -c (which always exits with 1): the dictionary must be there after."""
    if os.path.exists(dictionary):
        os.remove(dictionary)
    subprocess.run([brenwick, "-c", dictionary, spam, ham], capture_output=True, timeout=TIMEOUT)
    if not os.path.exists(dictionary):
        raise AssertionError(f"brenwick -c {dictionary} {spam} {ham} wrote no dictionary")


def score(brenwick, dictionary, message):
    """SP of brenwick -s for the message file."""
    out = subprocess.run([brenwick, "-s", dictionary, message], capture_output=True,
                         timeout=TIMEOUT).stdout
    found = re.search(rb"<SP>([^<]*)</SP>", out)
    if not found:
        raise AssertionError(f"brenwick -s {dictionary} {message}: no SP in {out[:300]!r}")
    return found.group(1).decode()


def set_dword(reg, name, value):
    subprocess.run([reg, "add", FILTER_KEY, "/v", name, "/t", "REG_DWORD", "/d", str(value), "/f"],
                   check=True, capture_output=True, timeout=TIMEOUT)


def query_dword(reg, name):
    out = subprocess.run([reg, "query", FILTER_KEY, "/v", name], capture_output=True, text=True,
                         timeout=TIMEOUT).stdout
    found = re.search(r"REG_DWORD\s+0x([0-9a-fA-F]+)", out)
    return int(found.group(1), 16) if found else None


class Milter:
    """brenwick-milter in the background, its standard error in a file."""

    def __init__(self, program, arguments, log_path):
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen([program] + arguments, stdout=subprocess.DEVNULL,
                                        stderr=self.log)

    def log_text(self):
        return pathlib.Path(self.log_path).read_text(errors="replace")

    def wait_for_log(self, text, seconds=TIMEOUT):
        deadline = time.monotonic() + seconds
        while text not in self.log_text():
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"milter never logged {text!r}; its log:\n{self.log_text()}")
            time.sleep(0.02)

    def wait_serving(self):
        self.wait_for_log(" serving ")

    def kill(self):
        """Ends it at once: an orderly stop waits for libmilter's 5-second tick."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=TIMEOUT)
        self.log.close()


def send(lua, socket, stems, folder):
    """Sends the messages with miltertest; returns {stem: fields}."""
    listing = os.path.join(folder, "list")
    results = os.path.join(folder, "results")
    with open(listing, "w") as out:
        out.write("".join(stem + "\n" for stem in stems))
    env = dict(os.environ, MILTER_SOCKET=socket, MILTER_LIST=listing, MILTER_RESULTS=results)
    run = subprocess.run(["miltertest", "-s", lua], env=env, capture_output=True, text=True,
                         timeout=TIMEOUT)
    if run.returncode != 0:
        raise AssertionError(f"miltertest failed ({run.returncode}): {run.stdout}{run.stderr}")
    answers = {}
    for line in pathlib.Path(results).read_text(errors="replace").splitlines():
        fields = line.split("\t")
        answers[fields[0]] = fields[1:]
    return answers


def need(*commands):
    for command in commands:
        if shutil.which(command) is None:
            skip(f"{command} is not installed (scripts/bootstrap filter)")
