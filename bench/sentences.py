#!/usr/bin/env python3
"""Random sentences of a ZELKO grammar, for parse benchmarks on big grammars.

    sentences.py g.zy OUT [--tokens N] [--seed S] [--depth D]

Writes OUT (one sentence per line, terminals as their indices into the list
below, separated by blanks) and OUT.names (the grammar's terminals, one per
line, in order of first use).

Each sentence is a random derivation from the start symbol: up to depth D
every alternative is equally likely; deeper, each non-terminal takes the
alternative of its lowest derivation tree, so every sentence is finite.
Alternatives with `error` are never taken. The same seed gives the same
sentences. Sentences are made until N tokens are written.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zy2yacc  # noqa: E402


def read_grammar(path):
    with open(path) as f:
        text = f.read()
    sections, starts = zy2yacc.split_sections(text)
    rules = zy2yacc.read_rules(sections[2], starts[2], text)
    grammar = {}
    order = []
    for left, alternatives in rules:
        if left not in grammar:
            grammar[left] = []
            order.append(left)
        for items in alternatives:
            grammar[left].append([v for k, v in items if k == "sym"])
    return grammar, order[0]


def terminals_in_order(grammar):
    seen, terminals = set(), []
    for alternatives in grammar.values():
        for rhs in alternatives:
            for s in rhs:
                if s not in grammar and s != "error" and s not in seen:
                    seen.add(s)
                    terminals.append(s)
    return terminals


def lowest_alternatives(grammar):
    """Per non-terminal: the index of an alternative of least derivation height."""
    height = {}
    best = {}
    changed = True
    while changed:
        changed = False
        for left, alternatives in grammar.items():
            for i, rhs in enumerate(alternatives):
                if "error" in rhs:
                    continue
                h = 0
                for s in rhs:
                    if s in grammar:
                        if s not in height:
                            break
                        h = max(h, height[s])
                else:
                    if left not in height or h + 1 < height[left]:
                        height[left] = h + 1
                        best[left] = i
                        changed = True
    return best


def sentence(grammar, start, lowest, rng, depth):
    out = []
    stack = [(start, 0)]
    while stack:
        symbol, level = stack.pop()
        if symbol not in grammar:
            out.append(symbol)
            continue
        alternatives = grammar[symbol]
        if level < depth:
            choices = [rhs for rhs in alternatives if "error" not in rhs]
            rhs = rng.choice(choices)
        else:
            rhs = alternatives[lowest[symbol]]
        for s in reversed(rhs):
            stack.append((s, level + 1))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("grammar")
    parser.add_argument("out")
    parser.add_argument("--tokens", type=int, default=2000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--depth", type=int, default=12)
    args = parser.parse_args()
    grammar, start = read_grammar(args.grammar)
    terminals = terminals_in_order(grammar)
    index = {t: i for i, t in enumerate(terminals)}
    lowest = lowest_alternatives(grammar)
    rng = random.Random(args.seed)
    written = 0
    with open(args.out, "w") as out:
        while written < args.tokens:
            words = sentence(grammar, start, lowest, rng, args.depth)
            if not words:
                continue
            out.write(" ".join(str(index[w]) for w in words) + "\n")
            written += len(words)
    with open(args.out + ".names", "w") as out:
        for t in terminals:
            out.write(t + "\n")


if __name__ == "__main__":
    main()
