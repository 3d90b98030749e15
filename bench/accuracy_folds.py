#!/usr/bin/env python3
"""Deals the corpus into stratified folds for bench/accuracy.

    accuracy_folds.py SEED FOLDS CORPUS_DIR SOURCE...

Prints one line per message, "FOLD SOURCE NAME", FOLD counted from 0. Each
source folder is dealt on its own, so every fold holds the same share of
every folder (give or take one message): its message files in name order
(hidden files left out) are shuffled by a generator seeded with SEED and the
folder's name, and dealt round-robin from fold 0. A folder's folds so depend
on the seed, its name and its files alone, not on the other folders given.
Python's seeding of random.Random from a string and its shuffle are fixed
across Python 3 releases, so the folds are the same on every machine.
"""

import os
import random
import sys


def deal(seed, folds, names, source):
    """Returns [(fold, name)] for one folder's names."""
    order = sorted(names)
    random.Random(f"{seed}/{source}").shuffle(order)
    return [(i % folds, name) for i, name in enumerate(order)]


def main(argv):
    if len(argv) < 5:
        sys.exit("usage: accuracy_folds.py SEED FOLDS CORPUS_DIR SOURCE...")
    seed, folds, corpus, sources = argv[1], int(argv[2]), argv[3], argv[4:]
    if folds < 2:
        sys.exit("accuracy_folds.py: FOLDS must be 2 or more")
    out = []
    for source in sources:
        folder = os.path.join(corpus, source)
        names = [n for n in os.listdir(folder)
                 if not n.startswith(".") and os.path.isfile(os.path.join(folder, n))]
        out.extend(f"{fold} {source} {name}\n" for fold, name in deal(seed, folds, names, source))
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main(sys.argv)
