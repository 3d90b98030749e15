#!/usr/bin/env python3
"""The measures of bench/accuracy, printed as Markdown tables and goals.

    accuracy_measures.py SCORES

SCORES holds one line per message and scorer, "EVALUATION SCORER CLASS NAME
SCORE": EVALUATION "A" (the time-ordered split) or "CV" (the pooled
cross-validation), CLASS S (spam), H (easy ham) or D (hard ham), NAME the
message's file name, unique in the corpus, and SCORE the scorer's figure as
it printed it. Every scorer of an evaluation must score the same messages.

A score is read as a float from all the digits printed; two scores are tied
when their texts read as the same float. A message is caught when its score
is at or above the threshold, so a threshold never parts tied messages.

- Spam caught at a ham-loss limit L: the most spam any threshold catches while
  it flags at most floor(L x ham) ham, the thresholds taken in hindsight from
  the scores observed.
- AUC: for every spam, the share of ham scored below it, a tied ham counting
  half.
- Ties at the top: the spam and the ham that share the highest score.
- Paired bootstrap: each resample draws as many spam as there are, with
  replacement, from the spam, and likewise the ham; both scorers of a pair
  are measured on the same draws (a fixed seed gives every scorer the same
  sequence of resamples). The interval is the 2.5th to 97.5th percentile of
  brenwick's catch minus the peer's, in points of spam caught.

Standard library only.
"""

import math
import random
import statistics
import sys

LIMITS = {"A": (0.001, 0.005, 0.01, 0.05), "CV": (0.001, 0.005, 0.01)}
EVALUATIONS = (("A", "Split A (time-ordered)"), ("CV", "10-fold cross-validation, pooled"))
SHORT = {"A": "split A", "CV": "CV"}
MODES = ("mode-0", "mode-1", "mode-2", "mode-3")
PEERS = ("bogofilter", "spamassassin")
NAMES = {
    "mode-0": "brenwick mode 0",
    "mode-1": "brenwick mode 1",
    "mode-2": "brenwick mode 2 (default)",
    "mode-3": "brenwick mode 3",
    "bogofilter": "bogofilter (default parameters)",
    "spamassassin": "SpamAssassin (Bayes alone)",
}
SHORT_NAMES = {"bogofilter": "bogofilter", "spamassassin": "SpamAssassin"}
RESAMPLES = 1000
BOOTSTRAP_SEED = 20020
# The limits of the goals: the first two columns.
GOAL_LIMITS = (0.001, 0.005)
# Slack for floor(L x ham): 0.001 x 4000 must give 4, not 3.
FLOOR_SLACK = 1e-9


class Evaluation:
    """The messages of one evaluation and every scorer's ranking of them.

    Messages are numbered in name order; is_spam[i] tells message i's class.
    A ranking is a list of tie groups from the highest score down, each a
    pair (spam indices, ham indices) of the messages that share one score.
    """

    def __init__(self, key, rows):
        self.key = key
        self.limits = LIMITS[key]
        classes = {}
        scores = {}
        texts = {}
        for scorer, cls, name, text in rows:
            if classes.setdefault(name, cls) != cls:
                sys.exit(f"accuracy_measures: {name} is of two classes")
            if name in scores.setdefault(scorer, {}):
                sys.exit(f"accuracy_measures: {scorer} scored {name} twice ({key})")
            value = float(text)
            if not math.isfinite(value):
                sys.exit(f"accuracy_measures: {scorer} scored {name} {text} ({key})")
            scores[scorer][name] = value
            texts[(scorer, value)] = text
        self.names = sorted(classes)
        self.is_spam = [classes[n] == "S" for n in self.names]
        self.hard = [classes[n] == "D" for n in self.names]
        self.spam = [i for i, s in enumerate(self.is_spam) if s]
        self.ham = [i for i, s in enumerate(self.is_spam) if not s]
        if not self.spam or not self.ham:
            sys.exit(f"accuracy_measures: evaluation {key} lacks spam or ham")
        self.scorers = [s for s in MODES + PEERS if s in scores]
        self.rankings = {}
        self.scores = {}
        for scorer in self.scorers:
            missing = set(self.names) - set(scores[scorer])
            if missing:
                sys.exit(f"accuracy_measures: {scorer} did not score {len(missing)} messages "
                         f"of {key}, {sorted(missing)[0]} among them")
            values = [scores[scorer][n] for n in self.names]
            self.scores[scorer] = values
            self.rankings[scorer] = rank(values, self.is_spam)
        self.texts = texts

    def allowed(self):
        """The ham each limit lets a threshold flag."""
        return [math.floor(limit * len(self.ham) + FLOOR_SLACK) for limit in self.limits]

    def top(self, scorer):
        """(score text, spam, ham, hard ham) at the scorer's highest score."""
        spam, ham = self.rankings[scorer][0]
        value = self.scores[scorer][(spam or ham)[0]]
        return self.texts[(scorer, value)], len(spam), len(ham), sum(self.hard[i] for i in ham)


def rank(values, is_spam):
    """Tie groups of the messages, from the highest score down."""
    order = sorted(range(len(values)), key=lambda i: -values[i])
    groups = []
    last = None
    for i in order:
        if last is None or values[i] != last:
            groups.append(([], []))
            last = values[i]
        groups[-1][0 if is_spam[i] else 1].append(i)
    return groups


def caught(ranking, weight, spam_total, allowed):
    """Spam caught (share of spam_total) at each limit of allowed ham.

    weight[i] is how often message i counts: 1 for the messages as observed,
    its multiplicity in a bootstrap resample.
    """
    best = [0] * len(allowed)
    cap = max(allowed)
    spam = ham = 0
    for spam_group, ham_group in ranking:
        spam += sum(weight[i] for i in spam_group)
        ham += sum(weight[i] for i in ham_group)
        if ham > cap:
            break
        for k, limit in enumerate(allowed):
            if ham <= limit:
                best[k] = spam
    return [100.0 * b / spam_total for b in best]


def auc(ranking, spam_total, ham_total):
    """Area under the ROC curve, ties counting half."""
    area = 0.0
    ham_above = 0
    for spam_group, ham_group in ranking:
        ham_below = ham_total - ham_above - len(ham_group)
        area += len(spam_group) * (ham_below + len(ham_group) / 2)
        ham_above += len(ham_group)
    return area / (spam_total * ham_total)


def resamples(evaluation):
    """Yields RESAMPLES weight lists, the same sequence on every call."""
    rng = random.Random(BOOTSTRAP_SEED)
    size = len(evaluation.names)
    for _ in range(RESAMPLES):
        weight = [0] * size
        for cls in (evaluation.spam, evaluation.ham):
            for i in rng.choices(cls, k=len(cls)):
                weight[i] += 1
        yield weight


def bootstrap(evaluation):
    """{scorer: [per resample, the catch at each limit]}."""
    allowed = evaluation.allowed()
    spam_total = len(evaluation.spam)
    draws = {scorer: [] for scorer in evaluation.scorers}
    for weight in resamples(evaluation):
        for scorer in evaluation.scorers:
            draws[scorer].append(caught(evaluation.rankings[scorer], weight, spam_total, allowed))
    return draws


def interval(ours, peer, k):
    """The 95% percentile interval of ours minus peer at limit k."""
    diffs = [a[k] - b[k] for a, b in zip(ours, peer)]
    cuts = statistics.quantiles(diffs, n=40, method="inclusive")
    return cuts[0], cuts[-1]


def percent_label(limit):
    return f"{100 * limit:g}%"


def measure(evaluation):
    """{scorer: (catch at each limit, AUC)} for the messages as observed."""
    ones = [1] * len(evaluation.names)
    spam_total, ham_total = len(evaluation.spam), len(evaluation.ham)
    return {
        s: (caught(evaluation.rankings[s], ones, spam_total, evaluation.allowed()),
            auc(evaluation.rankings[s], spam_total, ham_total))
        for s in evaluation.scorers
    }


def best_of_modes_0_to_2(figures):
    """The mode of 0 to 2 that catches most at the first limit, then the next."""
    modes = [m for m in MODES[:3] if m in figures]
    return max(modes, key=lambda m: (figures[m][0][0], figures[m][0][1], -MODES.index(m))) if modes else None


def print_table(evaluation, figures):
    limits = evaluation.limits
    heads = [f"spam caught at ≤{percent_label(limits[0])} ham lost"]
    heads += [f"≤{percent_label(l)}" for l in limits[1:]]
    print("| scorer | " + " | ".join(heads) + " | AUC | spam / ham at the top score |")
    print("|---|" + "---:|" * (len(limits) + 2))
    for scorer in evaluation.scorers:
        catch, area = figures[scorer]
        _, spam, ham, _ = evaluation.top(scorer)
        cells = " | ".join(f"{c:.1f}%" for c in catch)
        print(f"| {NAMES[scorer]} | {cells} | {area:.4f} | {spam} / {ham} |")
    print()


def print_intervals(evaluations, figures, draws):
    widest = max((e.limits for e in evaluations), key=len)
    print("| evaluation | brenwick − peer | " +
          " | ".join(f"≤{percent_label(l)}" for l in widest) + " |")
    print("|---|---|" + "---:|" * len(widest))
    for evaluation in evaluations:
        fig = figures[evaluation.key]
        ours = [m for m in ("mode-3", best_of_modes_0_to_2(fig)) if m in fig]
        for mode in ours:
            for peer in PEERS:
                if peer not in fig:
                    continue
                cells = []
                for k in range(len(widest)):
                    if k >= len(evaluation.limits):
                        cells.append("–")
                        continue
                    low, high = interval(draws[evaluation.key][mode], draws[evaluation.key][peer], k)
                    diff = fig[mode][0][k] - fig[peer][0][k]
                    cells.append(f"{diff:+.1f} [{low:+.1f}, {high:+.1f}]")
                label = NAMES[mode].replace("brenwick ", "")
                if mode != "mode-3":
                    label += ", best of 0–2"
                print(f"| {SHORT[evaluation.key]} | {label} − {SHORT_NAMES[peer]} | " +
                      " | ".join(cells) + " |")
    print()


def print_goals(evaluations, figures, table=None):
    print("| goal | measured | met |")
    print("|---|---:|---|")
    for limit in GOAL_LIMITS:
        for evaluation in evaluations:
            fig = figures[evaluation.key]
            k = evaluation.limits.index(limit)
            ours = fig["mode-3"][0][k]
            peers = [p for p in PEERS if p in fig]
            better = max(fig[p][0][k] for p in peers)
            shown = ", ".join(f"{fig[p][0][k]:.1f}% ({SHORT_NAMES[p]})" for p in peers)
            print(f"| mode 3 catches at least as much spam as the better peer at ≤{percent_label(limit)} "
                  f"ham lost, {SHORT[evaluation.key]} | {ours:.1f}% vs {shown} | "
                  f"{'yes' if ours >= better else 'no'} |")
    cv = next(e for e in evaluations if e.key == "CV")
    fig = figures["CV"]
    k = cv.limits.index(GOAL_LIMITS[0])
    ours = fig["mode-3"][0][k]
    peers = [p for p in PEERS if p in fig]
    shown = ", ".join(f"{fig[p][0][k]:.1f}% ({SHORT_NAMES[p]})" for p in peers)
    print(f"| mode 3 catches more spam than both peers at ≤{percent_label(GOAL_LIMITS[0])} "
          f"ham lost, CV | {ours:.1f}% vs {shown} | "
          f"{'yes' if all(ours > fig[p][0][k] for p in peers) else 'no'} |")
    for evaluation in evaluations:
        text, spam, ham, hard = evaluation.top("mode-3")
        met = ham == 0 or spam == 0
        print(f"| no ham tied with spam at mode 3's top score, {SHORT[evaluation.key]} ({text}) | "
              f"{ham} ham ({hard} hard), {spam} spam there | {'yes' if met else 'no'} |")
    if table is not None:
        cleansed, largest = table
        print(f"| mode 3's dictionaries of the CV's training folds fit the 200,000-token table "
              f"without a cleanse | {cleansed} folds cleansed, at most {int(largest):,} tokens | "
              f"{'yes' if cleansed.startswith('0/') else 'no'} |")
    print()


def is_number(text):
    try:
        float(text)
    except ValueError:
        return False
    return True


def read(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields:
                continue
            if (len(fields) != 5 or fields[0] not in LIMITS or fields[1] not in NAMES
                    or fields[2] not in ("S", "H", "D") or not is_number(fields[4])):
                sys.exit(f"accuracy_measures: {path}:{number}: not EVALUATION SCORER CLASS NAME SCORE")
            rows.setdefault(fields[0], []).append(tuple(fields[1:]))
    return rows


def main(argv):
    if len(argv) not in (2, 4):
        sys.exit("usage: accuracy_measures.py SCORES [CLEANSED_FOLDS LARGEST_DICTIONARY]")
    rows = read(argv[1])
    evaluations = [Evaluation(key, rows[key]) for key, _ in EVALUATIONS if key in rows]
    if [e.key for e in evaluations] != [key for key, _ in EVALUATIONS]:
        sys.exit("accuracy_measures: the scores lack an evaluation")
    for evaluation in evaluations:
        if "mode-3" not in evaluation.scorers:
            sys.exit(f"accuracy_measures: no mode 3 scores in {evaluation.key}")
    figures = {e.key: measure(e) for e in evaluations}
    draws = {e.key: bootstrap(e) for e in evaluations}
    for (key, title), evaluation in zip(EVALUATIONS, evaluations):
        print(f"### {title}")
        print()
        print(f"{len(evaluation.spam)} spam, {len(evaluation.ham)} ham "
              f"({sum(evaluation.hard)} of them hard).")
        print()
        print_table(evaluation, figures[key])
    print("### Paired bootstrap: brenwick minus each peer")
    print()
    print(f"Points of spam caught, brenwick minus the peer on the same messages, and in brackets the "
          f"95% interval of {RESAMPLES:,} paired resamples (spam and ham each drawn with replacement, "
          f"the same draws for both scorers, seed {BOOTSTRAP_SEED}). The best of modes 0–2 is the one "
          f"catching most at the first limit.")
    print()
    print_intervals(evaluations, figures, draws)
    print("### Goals")
    print()
    print_goals(evaluations, figures, (argv[2], argv[3]) if len(argv) == 4 else None)


if __name__ == "__main__":
    main(sys.argv)
