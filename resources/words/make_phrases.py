#!/usr/bin/env python3
"""Makes the word list that the dice buttons draw names from: 5000 distinct two-word lines.

    make_phrases.py DICTIONARY EXCLUDED OUTPUT

DICTIONARY is a plain word list, one word a line (Debian's wamerican-small). The words kept are
short, lower-case base forms (an inflection whose stem is also listed is dropped) that are not in
EXCLUDED, a committed list of offensive words, nor inflections of one. Pairs are drawn with a
fixed seed, so the same dictionary always gives the same file. Lines are 7 to 25 characters,
separated by CR LF, with no line end after the last.
"""

import os
import sys

LINES = 5000
SEED = 0x5EED_B21D_1E7
MIN_WORD, MAX_WORD = 3, 7
MIN_LINE, MAX_LINE = 7, 25


class SplitMix64:
    """A small generator with a fixed definition, so the list does not change with Python's."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def stems(word):
    """The forms an inflected word may come from."""
    candidates = []
    for suffix, replacements in (("s", [""]), ("es", [""]), ("ed", ["", "e"]), ("ing", ["", "e"]),
                                 ("er", ["", "e"]), ("est", ["", "e"]),
                                 ("ies", ["y"]), ("ied", ["y"]), ("ier", ["y"]), ("iest", ["y"]),
                                 ("ily", ["y"]), ("ness", [""]), ("ful", [""]), ("less", [""])):
        if word.endswith(suffix) and len(word) - len(suffix) >= 2:
            base = word[: -len(suffix)]
            candidates += [base + r for r in replacements]
            # A doubled final consonant: "begged" from "beg".
            if len(base) >= 3 and base[-1] == base[-2]:
                candidates.append(base[:-1])
    return candidates


def read_words(path):
    with open(path, encoding="utf-8", errors="ignore") as f:
        return [line.strip() for line in f if line.strip()]


def usable_words(dictionary, excluded):
    listed = set(dictionary)
    words = []
    for word in dictionary:
        if not (MIN_WORD <= len(word) <= MAX_WORD and word.isascii() and word.isalpha() and word.islower()):
            continue
        if word in excluded or any(s in excluded for s in stems(word)):
            continue
        if any(s in listed for s in stems(word)):
            continue
        words.append(word)
    return sorted(set(words))


def make_phrases(words):
    random = SplitMix64(SEED)
    seen = set()
    phrases = []
    while len(phrases) < LINES:
        first = words[random.below(len(words))]
        second = words[random.below(len(words))]
        phrase = f"{first} {second}"
        if first == second or phrase in seen or not MIN_LINE <= len(phrase) <= MAX_LINE:
            continue
        seen.add(phrase)
        phrases.append(phrase)
    return phrases


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2

    excluded = {w.lower() for w in read_words(argv[2]) if not w.startswith("#")}
    words = usable_words(read_words(argv[1]), excluded)
    if len(words) < 1000:
        print(f"only {len(words)} usable words in {argv[1]}", file=sys.stderr)
        return 1

    text = "\r\n".join(make_phrases(words))
    temporary = argv[3] + ".part"
    with open(temporary, "w", encoding="ascii", newline="") as f:
        f.write(text)
    os.replace(temporary, argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
