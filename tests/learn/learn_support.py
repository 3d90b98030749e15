"""What the tests of brenwick-learn share: the programs and the registry of a
run, dictionaries read as sets of counts, the journal as SQLite sees it, the
learner's -v lines, copies of a message that are the same message, and the
dictionary that brenwick -m makes of the same messages, which is what
learning must leave."""
import os
import pathlib
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager
from dataclasses import dataclass, field

FILTER_KEY = r"HKLM\SOFTWARE\Wow6432Node\Quillmere\Quillmere\Agents\MTA\Filters\MTAFILTER"
# The seconds any one program run may take before the test fails rather than hang.
TIMEOUT = 60
# Tokens a dictionary table holds: a test that would pass it compares nothing.
DICTIONARY_CAPACITY = 200_000
# Words a message gives in calculation modes 0 to 2; the walk's joined first
# pair lets -m take one word more of a message that reaches it.
MESSAGE_WORD_LIMIT = 400
# The lengths of a token of one word in modes 0 to 2. A joined pair is its
# first word, a space and as much of the next word as keeps it within the
# longest (the next word may be shorter than a token of its own).
MIN_WORD_LENGTH = 4
MAX_TOKEN_LENGTH = 30
SPAM, HAM = "spam", "ham"
# The journal's numbers of the classes (table messages, column class).
JOURNAL_CLASS = {SPAM: 0, HAM: 1}
OUTCOMES = ("learned as spam", "learned as ham", "moved from ham to spam", "moved from spam to ham",
            "already spam", "already ham", "forgotten", "not known")
VERBOSE_LINE = re.compile(r"^(.*): ([0-9a-f]{16}): (.*)$")


def fail_now(reason):
    print(f"FAIL: {reason}")
    sys.exit(1)


@contextmanager
def work_folder(name):
    """A scratch folder for the test, removed at the end once no learner or
    applier runs in it; BRENWICK_LEARN_KEEP=1 keeps it (its path is printed)."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix=f"brenwick-learn-{name}."))
    try:
        yield folder
    finally:
        wait_for_no_learners(folder)
        if os.environ.get("BRENWICK_LEARN_KEEP"):
            print(f"kept {folder}")
        else:
            shutil.rmtree(folder, ignore_errors=True)


@dataclass
class Programs:
    brenwick: str
    reg: str
    learn: str

    @staticmethod
    def from_arguments(brenwick, reg, learn):
        return Programs(*(os.path.realpath(path) for path in (brenwick, reg, learn)))


def run(command, env, cwd, stdin=None, timeout=TIMEOUT):
    """Runs a program to its end; stdin is bytes or None (then nothing)."""
    try:
        return subprocess.run([str(part) for part in command], env=env, cwd=cwd,
                              input=stdin if stdin is not None else b"",
                              capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        fail_now(f"still running after {timeout} s: {' '.join(map(str, command))}")


def registry_env(programs, folder, mode):
    """An environment whose registry (a store of its own in folder) sets the
    calculation mode."""
    env = dict(os.environ, LC_ALL="C", BRENWICK_REGISTRY=str(pathlib.Path(folder) / "registry.db"))
    done = run([programs.reg, "add", FILTER_KEY, "/v", "Bayesian Calculation Mode", "/t",
                "REG_DWORD", "/d", str(mode), "/f"], env, folder)
    if done.returncode != 0:
        fail_now(f"brenwick-reg could not set mode {mode}: {done.stdout!r} {done.stderr!r}")
    return env


def corpus_sample(corpus, name, step, offset=0):
    """Every step-th message of a corpus set in name order, from offset."""
    files = sorted(path for path in (pathlib.Path(corpus).resolve() / name).iterdir()
                   if path.is_file() and not path.name.startswith("."))
    return files[offset::step]


# ---------------------------------------------------------------- dictionaries


@dataclass
class Dictionary:
    spam_messages: int = 0
    ham_messages: int = 0
    reading: bytes = b""  # what follows "Token" in a text header, R="..." in XML
    tokens: dict = field(default_factory=dict)  # token bytes -> [spam count, ham count]

    def add(self, token, cls, amount):
        counts = self.tokens.setdefault(token, [0, 0])
        counts[0 if cls == SPAM else 1] += amount
        if counts == [0, 0]:
            del self.tokens[token]


XML_HEAD = re.compile(rb'<ELEMENTS><ENTRIES W="(-?\d+)" B="(-?\d+)"(?: R="([^"]*)")?>')
XML_ENTRY = re.compile(rb'<E W="(-?\d+)" B="(-?\d+)">([^<]*)</E>')
XML_TAIL = re.compile(rb"</ENTRIES></ELEMENTS>\s*")
XML_REFERENCE = re.compile(rb"&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);")
XML_NAMED = {b"amp": b"&", b"lt": b"<", b"gt": b">", b"quot": b'"', b"apos": b"'"}


def xml_text(raw):
    def replace(match):
        name = match.group(1)
        if name.startswith(b"#x"):
            return chr(int(name[2:], 16)).encode("utf-8")
        if name.startswith(b"#"):
            return chr(int(name[1:])).encode("utf-8")
        return XML_NAMED[name]
    return XML_REFERENCE.sub(replace, raw)


def read_dictionary(path):
    """The dictionary file at path, text or XML (".xml" in the path, as
    brenwick tells them); None when there is no file. Raises ValueError on a
    file of another shape than brenwick writes."""
    path = pathlib.Path(path)
    if not path.exists():
        return None
    data = path.read_bytes()
    result = Dictionary()
    if ".xml" in str(path).lower():
        head = XML_HEAD.match(data)
        if not head:
            raise ValueError(f"{path}: no <ELEMENTS><ENTRIES ...> head")
        result.ham_messages, result.spam_messages = int(head.group(1)), int(head.group(2))
        result.reading = head.group(3) or b""
        position = head.end()
        while (entry := XML_ENTRY.match(data, position)):
            token = xml_text(entry.group(3))
            if token in result.tokens:
                raise ValueError(f"{path}: token {token!r} twice")
            result.tokens[token] = [int(entry.group(2)), int(entry.group(1))]
            position = entry.end()
        if not XML_TAIL.fullmatch(data, position):
            raise ValueError(f"{path}: unexpected bytes at {position}: "
                             f"{data[position:position + 80]!r}")
        return result
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        raise ValueError(f"{path}: the last line has no CR LF")
    header = lines[0].split(b"\t")
    if len(header) != 3 or not header[0].startswith(b"Token"):
        raise ValueError(f"{path}: header {lines[0]!r}")
    result.reading = header[0][len(b"Token"):].strip()
    result.spam_messages, result.ham_messages = int(header[1]), int(header[2])
    for number, line in enumerate(lines[1:-1], 2):
        parts = line.rsplit(b"\t", 2)
        if len(parts) != 3:
            raise ValueError(f"{path}: line {number} {line!r}")
        if parts[0] in result.tokens:
            raise ValueError(f"{path}: token {parts[0]!r} twice (line {number})")
        result.tokens[parts[0]] = [int(parts[1]), int(parts[2])]
    return result


def differences(expected, path, limit=15):
    """What differs between the expected dictionary and the file at path as
    sets of (token, spam count, ham count), with both message counts and the
    reading: a list of lines, empty when they are the same."""
    try:
        actual = read_dictionary(path)
    except ValueError as error:
        return [f"the dictionary cannot be read: {error}"]
    if actual is None:
        return [f"no dictionary file {path}"]
    found = []
    for what in ("spam_messages", "ham_messages", "reading"):
        if getattr(expected, what) != getattr(actual, what):
            found.append(f"{what}: expected {getattr(expected, what)!r}, "
                         f"found {getattr(actual, what)!r}")
    wrong = [token for token in expected.tokens.keys() | actual.tokens.keys()
             if expected.tokens.get(token) != actual.tokens.get(token)]
    for token in sorted(wrong)[:limit]:
        found.append(f"token {token!r}: expected (spam, ham) {expected.tokens.get(token)}, "
                     f"found {actual.tokens.get(token)}")
    if len(wrong) > limit:
        found.append(f"... {len(wrong)} tokens differ in all "
                     f"({len(expected.tokens)} expected, {len(actual.tokens)} found)")
    return found


# ---------------------------------------------------------------- the journal


def journal_path(dictionary):
    return pathlib.Path(str(dictionary) + ".journal")


def _journal(dictionary):
    return sqlite3.connect(f"file:{journal_path(dictionary)}?mode=ro", uri=True, timeout=30)


def journal_classes(dictionary):
    """The journal's messages: identity (16 hex digits, as -v names it) ->
    class (0 spam, 1 ham, or whatever else the row holds)."""
    with _journal(dictionary) as db:
        rows = db.execute("SELECT identity, class FROM messages").fetchall()
    return {bytes(identity)[:8].hex(): cls for identity, cls in rows}


def waiting_changes(dictionary):
    with _journal(dictionary) as db:
        return db.execute("SELECT count(*) FROM changes").fetchone()[0]


def journal_differences(dictionary, classes):
    """What differs between the journal's messages and classes (identity ->
    SPAM or HAM, the known messages): a list of lines."""
    try:
        found = journal_classes(dictionary)
    except sqlite3.Error as error:
        return [f"journal {journal_path(dictionary)} cannot be read: {error}"]
    lines = []
    for identity in sorted(found.keys() | classes.keys()):
        expected = JOURNAL_CLASS.get(classes.get(identity))
        if found.get(identity) != expected:
            lines.append(f"journal message {identity}: expected class {expected}, "
                         f"found {found.get(identity, 'no row')}")
    return lines


def wait_until_applied(dictionary, timeout):
    """Waits until no change waits in the journal; False when some still
    wait after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            if waiting_changes(dictionary) == 0:
                return True
        except sqlite3.Error:
            pass
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)


def learners_of(folder):
    """The pids of brenwick-learn processes (learners and appliers) whose
    command line names something in folder or that run in it."""
    folder = str(folder)
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not os.path.basename(os.readlink(entry / "exe")).startswith("brenwick-learn"):
                continue
            command = (entry / "cmdline").read_bytes()
            cwd = os.readlink(entry / "cwd")
        except OSError:
            continue
        if folder.encode() in command or (cwd + "/").startswith(folder + "/"):
            pids.append(int(entry.name))
    return pids


def learner_states():
    """What every brenwick-learn process on the machine is doing, for the
    report of a call that did not end: pid, parent, state, where it waits."""
    lines = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not os.path.basename(os.readlink(entry / "exe")).startswith("brenwick-learn"):
                continue
            status = (entry / "stat").read_text().split()
            wchan = (entry / "wchan").read_text()
            syscall = (entry / "syscall").read_text().split()[0]
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        lines.append(f"  pid {entry.name} parent {status[3]} state {status[2]} waits in {wchan} "
                     f"(system call {syscall}): {command[:160]}")
    return "\n".join(lines) or "  no brenwick-learn process"


def wait_for_no_learners(folder, timeout=15):
    """Waits for the background appliers of folder's dictionaries to end, so
    that none finds its files gone; False when one still runs."""
    deadline = time.monotonic() + timeout
    while learners_of(folder):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def files_beside(dictionary):
    """The files beside a dictionary that are neither it nor its journal's:
    a save under way, or one a kill cut short."""
    dictionary = pathlib.Path(dictionary)
    own = {dictionary.name + suffix
           for suffix in ("", ".journal", ".journal-wal", ".journal-shm", ".journal.lock")}
    return [entry for entry in os.listdir(dictionary.parent)
            if entry.startswith(dictionary.name) and entry not in own]


# ---------------------------------------------------------------- the learner


def learn_command(programs, request, dictionary, files, sync=False, verbose=True):
    command = [programs.learn, f"--{request}"]
    if sync:
        command.append("--sync")
    if verbose:
        command.append("-v")
    return command + [str(dictionary)] + [str(name) for name in files]


def verbose_lines(stdout):
    """The learner's -v lines as (file, identity, outcome); a line of another
    shape comes back as (line, None, None)."""
    lines = []
    for line in stdout.decode("utf-8", "replace").splitlines():
        match = VERBOSE_LINE.match(line)
        if match and match.group(3) in OUTCOMES:
            lines.append(match.groups())
        else:
            lines.append((line, None, None))
    return lines


def describe(command, done):
    return (f"$ {' '.join(map(str, command))}\nexit {done.returncode}\nstdout:\n"
            f"{done.stdout.decode('utf-8', 'replace')}stderr:\n"
            f"{done.stderr.decode('utf-8', 'replace')}")


def identities(programs, root, files):
    """Each file's identity, learned once into a scratch dictionary; files
    whose message an earlier file already is (the corpus has such copies)
    are left out. Returns [(file, identity)]."""
    folder = root / "identities"
    folder.mkdir()
    env = registry_env(programs, folder, 2)
    command = learn_command(programs, "spam", folder / "dict.txt", files, sync=True)
    done = run(command, env, folder)
    lines = verbose_lines(done.stdout)
    if done.returncode != 0 or done.stderr or len(lines) != len(files):
        fail_now(f"the identities of {len(files)} messages:\n{describe(command[:8], done)}")
    kept = []
    for source, (name, identity, outcome) in zip(files, lines):
        if name != str(source) or outcome not in ("learned as spam", "already spam"):
            fail_now(f"the identities: line {name}: {identity}: {outcome} for {source}")
        if outcome == "learned as spam":
            kept.append((source, identity))
    if len(kept) < len(files) * 0.95:
        fail_now(f"only {len(kept)} of {len(files)} messages have identities of their own")
    wait_for_no_learners(folder)
    return kept


class Model:
    """What the journal must hold after each request: each message's class
    and the copy that made it known."""

    def __init__(self):
        self.state = {}  # message number -> SPAM / HAM (known messages only)
        self.copy = {}  # message number -> the file that made it known

    def request(self, kind, message, copy):
        """Applies one request; returns the outcome -v must print."""
        now = self.state.get(message)
        if kind == "forget":
            if now is None:
                return "not known"
            del self.state[message], self.copy[message]
            return "forgotten"
        if now == kind:
            return f"already {kind}"
        self.state[message] = kind
        if now is None:
            self.copy[message] = copy
            return f"learned as {kind}"
        return f"moved from {now} to {kind}"


# ---------------------------------------------------------------- copies

# A copy of a message as another recipient gets it or as a mailbox keeps it:
# the same identity. In mode 3 the extra Received field moves the original
# topmost one into what is read, so that copy's tokens are its own.
EXTRA_RECEIVED = (b"Received: from relay7.example.net (relay7.example.net [192.0.2.7])\n"
                  b"\tby mx.example.org with ESMTP id 4F2A1C; Tue, 3 Sep 2002 10:00:00 +0000\n")
VERDICT = (b"X-Brenwick-Score: 97.1234567890\n"
           b"X-Spam-Status: Yes, score=97.1234567890 required=90\nX-Spam-Flag: YES\n")
VARIANTS = ("original", "crlf", "received", "verdict")


def variant_bytes(data, variant):
    lf = data.replace(b"\r\n", b"\n")
    if variant == "original":
        return data
    if variant == "crlf":
        return lf.replace(b"\n", b"\r\n")
    if variant == "received":
        return EXTRA_RECEIVED + data
    if variant == "verdict":
        return VERDICT + data
    raise ValueError(variant)


# ---------------------------------------------------------------- expectations


def train_start(programs, env, folder, name, spam_files, ham_files):
    """The starting dictionary: brenwick -c of the files into folder/name."""
    folder = pathlib.Path(folder)
    for side, files in (("start-spam", spam_files), ("start-ham", ham_files)):
        (folder / side).mkdir()
        for number, source in enumerate(files):
            shutil.copyfile(source, folder / side / f"{number:04d}.eml")
    # Every XML load leaves out the entries seen fewer than 3 times, -m's
    # load of the starting dictionary too, where learning keeps what the file
    # holds: a starting XML dictionary without such entries (the purge of -c
    # takes them out) leaves -m nothing to drop, and the two comparable.
    rare_purged = str(name).endswith(".xml")
    if rare_purged:
        run([programs.reg, "add", FILTER_KEY, "/v", "Bayesian Minimum Token Count", "/t",
             "REG_DWORD", "/d", "3", "/f"], env, folder)
    run([programs.brenwick, "-c", name, "start-spam", "start-ham"], env, folder)
    if rare_purged:
        run([programs.reg, "delete", FILTER_KEY, "/v", "Bayesian Minimum Token Count", "/f"],
            env, folder)
    start = read_dictionary(folder / name)
    if start is None or not start.tokens:
        fail_now(f"brenwick -c made no dictionary {folder / name}")
    return folder / name


def joined_pair(programs, env, folder, source, cls):
    """The first token a walk makes of source in class cls, and the tokens
    learning makes of the same words instead: (the joined pair "w1 w2",
    [w1] or [w1, w2]: w2 only when it is long enough to be a token). None
    when the message gives no pair, a pair that may have been cut to the
    longest token (so w2 is not known whole), or so many words that the pair
    lets one more in."""
    folder = pathlib.Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "spam").mkdir(parents=True)
    (folder / "ham").mkdir()
    # A walk with no ham fetches nothing: a spam message walks first with a
    # copy of it as ham beside it (the walk takes spam first when there is
    # as much), a ham message alone.
    shutil.copyfile(source, folder / cls / "0000.eml")
    if cls == SPAM:
        shutil.copyfile(source, folder / "ham" / "0000.eml")
    run([programs.brenwick, "-m", "pair.txt", "spam", "ham"], env, folder)
    pair = read_dictionary(folder / "pair.txt")
    if pair is None:
        return None
    index = 0 if cls == SPAM else 1
    joined = [token for token in pair.tokens if b" " in token]
    if len(joined) != 1 or pair.tokens[joined[0]][index] != 1:
        return None
    words = joined[0].split(b" ")
    in_class = sum(counts[index] for counts in pair.tokens.values())
    if len(words) != 2 or len(joined[0]) >= MAX_TOKEN_LENGTH or in_class + 1 >= MESSAGE_WORD_LIMIT:
        return None
    return joined[0], [word for word in words if len(word) >= MIN_WORD_LENGTH]


def merged_expectation(programs, env, folder, start, spam_files, ham_files, joins_pair):
    """What learning spam_files as spam and ham_files as ham into the
    dictionary start must give: brenwick -m of them into a copy of start,
    corrected for the one thing -m does that learning does not (with
    joins_pair, modes 0 to 2): the walk's first message gives its first two
    words as one token "w1 w2", where learning counts w1 and w2 (see
    joined_pair). The walk
    takes spam first when there is at least as much spam as ham; the message
    put first is one whose pair is clear (see joined_pair). Returns the
    expected Dictionary."""
    folder = pathlib.Path(folder)
    if not ham_files:
        fail_now("an expectation needs ham: -m walks nothing without it")
    first_class = SPAM if len(spam_files) >= len(ham_files) else HAM
    sides = {SPAM: list(spam_files), HAM: list(ham_files)}
    pair = None
    if joins_pair:
        for position, candidate in enumerate(sides[first_class]):
            pair = joined_pair(programs, env, folder / "pair", candidate, first_class)
            if pair:
                sides[first_class].insert(0, sides[first_class].pop(position))
                break
        else:
            fail_now(f"no {first_class} message of {len(sides[first_class])} "
                     "has a clear joined pair")
    for cls in (SPAM, HAM):
        side = folder / f"expected-{cls}"
        side.mkdir()
        for number, source in enumerate(sides[cls]):
            shutil.copyfile(source, side / f"{number:04d}.eml")
    target = folder / ("expected" + "".join(pathlib.Path(start).suffixes))
    shutil.copyfile(start, target)
    done = run([programs.brenwick, "-m", target.name, "expected-spam", "expected-ham"], env, folder)
    if b"Merge abandoned" in done.stdout:
        fail_now(f"brenwick -m refused {target}: {done.stdout[-400:]!r}")
    expected = read_dictionary(target)
    if pair:
        joined, words = pair
        expected.add(joined, first_class, -1)
        for word in words:
            expected.add(word, first_class, 1)
    return expected
