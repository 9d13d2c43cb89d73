#!/usr/bin/env python3
"""Writes the yacc form of a ZELKO grammar: the precedence lines and the rules.

    zy2yacc.py g.zy [-o g.y] [--none right|nonassoc|precedence]
               [--token-prefix PFX] [--map FILE] [--actions]

For comparisons with the yacc family: the yacc form has the same rules, the
same symbols in the same order and the same precedence levels, so a yacc tool
builds the same LR(0) states. Our grammar format differs from yacc's in a few
ways that the conversion takes care of:

- terminals are the names without a rule; they become %token declarations in
  the order of their first use (one-character punctuation stays a character
  literal, '\\n', '\\r', '\\t' become the literals of _NEWLINE_, _CR_, _TAB_,
  longer punctuation gets a made-up name);
- every line of the precedence section is a level of its own; "%none" shifts
  at equal precedence, which yacc spells %right (the default here), while
  "--none nonassoc" gives yacc's error entries instead;
- names may contain '-', which becomes '_' (made unique when that collides);
- a mid-rule action stays as an empty action "{}" so that the states match;
  final actions are dropped unless --actions keeps them as they stand.

The declarations and supporting-code sections are not copied.

byacc builds exactly our LR(0) states from the result (one state more in its
count). bison 3.8 reports more states on grammars with unresolved conflicts
and fewer when precedence settles more of them, so compare conflict counts
with it, not state counts.
"""

import argparse
import re
import sys

C_KEYWORDS = set("""
auto break case char const continue default do double else enum extern float
for goto if inline int long register restrict return short signed sizeof
static struct switch typedef union unsigned void volatile while bool true false
NULL EOF BEGIN END TRUE FALSE
""".split())

ESCAPES = {"n": "_NEWLINE_", "r": "_CR_", "t": "_TAB_"}
ESCAPE_LITERAL = {"_NEWLINE_": "'\\n'", "_CR_": "'\\r'", "_TAB_": "'\\t'"}
PUNCT = r"!-/:-@\[-`{-~"


class GrammarText:
    """Tokens of the precedence and rules sections: (kind, text, line)."""

    TOKEN = re.compile(
        r"(?P<ws>[\t\r\n ]+)"
        r"|(?P<comment>//[^\n]*|/\*.*?\*/)"
        r"|(?P<escape>'\\[nrt]')"
        r"|(?P<quoted>'[" + PUNCT + r"]+'|'[0-9A-Za-z]+')"
        r"|(?P<prec>%prec\b)"
        r"|(?P<name>[A-Za-z][-0-9A-Z_a-z]*)"
        r"|(?P<punct>.)",
        re.S,
    )

    def __init__(self, text, first_line):
        self.tokens = []
        line = first_line
        for m in self.TOKEN.finditer(text):
            kind, value = m.lastgroup, m.group()
            if kind == "escape":
                self.tokens.append(("sym", ESCAPES[value[2]], line))
            elif kind == "quoted":
                self.tokens.append(("sym", value[1:-1], line))
            elif kind == "name":
                self.tokens.append(("sym", value, line))
            elif kind in ("punct", "prec"):
                self.tokens.append((kind, value, line))
            line += value.count("\n")


def split_sections(text):
    """The four sections; a section ends at a line that begins with %%."""
    sections, current, line, starts = [], [], 1, [1]
    for raw in text.splitlines(keepends=True):
        if raw.startswith("%%") and len(sections) < 3:
            sections.append("".join(current))
            current = [raw[2:]]
            starts.append(line)
        else:
            current.append(raw)
        line += 1
    sections.append("".join(current))
    while len(sections) < 4:
        sections.append("")
        starts.append(line)
    return sections, starts


def read_precedence(text, first_line):
    """One (keyword, [symbols]) group per keyword; a new line starts a new level."""
    levels = []
    for offset, line in enumerate(text.splitlines()):
        line = re.sub(r"//.*", "", line)
        groups = []
        for word in re.findall(r"'\\[nrt]'|'[^']+'|%\w+|\S+", line):
            if word.startswith("%") and len(word) > 1 and word[1].isalpha():
                groups.append((word[1:], []))
            elif groups:
                if word.startswith("'\\"):
                    word = ESCAPES[word[2]]
                elif word.startswith("'"):
                    word = word[1:-1]
                groups[-1][1].append(word)
            else:
                sys.exit(f"zy2yacc: line {first_line + offset}: symbol before a keyword")
        if len(groups) > 1:
            print(f"zy2yacc: line {first_line + offset}: several keywords on one level; "
                  "yacc gives each its own level", file=sys.stderr)
        if groups:
            levels.append(groups)
    return levels


def skip_action(tokens, i):
    """Index after the action that starts at tokens[i] ('{'), braces counted by text."""
    depth = 0
    while i < len(tokens):
        if tokens[i][1] == "{":
            depth += 1
        elif tokens[i][1] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def read_rules(text, first_line, source):
    """[(left, [[item, ...], ...])] where an item is ('sym', name), ('prec', name) or ('act', text)."""
    tokens = GrammarText(text, first_line).tokens
    rules, i = [], 0
    while i < len(tokens):
        kind, left, line = tokens[i]
        if kind != "sym" or not starts_rule(tokens, i):
            sys.exit(f"zy2yacc: line {line}: expected a rule")
        i += 2
        alternatives, items = [], []
        while i < len(tokens):
            kind, value, line = tokens[i]
            if kind == "sym":
                if starts_rule(tokens, i):
                    break  # the next rule begins: the ';' was left out
                items.append(("sym", value))
                i += 1
            elif kind == "prec":
                items.append(("prec", tokens[i + 1][1]))
                i += 2
            elif kind == "punct" and value == "{":
                end = skip_action(tokens, i)
                items.append(("act", source_text(tokens, i, end)))
                i = end
            elif kind == "punct" and value in "|;":
                alternatives.append(items)
                items = []
                i += 1
                if value == ";":
                    break
            else:
                sys.exit(f"zy2yacc: line {line}: unexpected '{value}'")
        else:
            alternatives.append(items)
        if items:
            alternatives.append(items)
        rules.append((left, alternatives))
    return rules


def starts_rule(tokens, i):
    """A name followed by an unquoted ':' begins a rule."""
    return i + 1 < len(tokens) and tokens[i + 1][:2] == ("punct", ":")


def source_text(tokens, begin, end):
    return " ".join(t[1] for t in tokens[begin:end])


class Names:
    """yacc spellings of our symbol names."""

    def __init__(self, nonterminals, prefix):
        self.nonterminals = nonterminals
        self.prefix = prefix
        self.spelling = {"error": "error"}
        self.taken = {"error"}
        self.made_up = 0

    def identifier(self, name, terminal):
        base = name.replace("-", "_")
        if terminal:
            base = self.prefix + base
        if base in C_KEYWORDS or base.startswith("yy") or base.startswith("YY"):
            base = "T_" + base
        spelled = base
        while spelled in self.taken:
            spelled += "_"
        self.taken.add(spelled)
        return spelled

    def of(self, name):
        if name not in self.spelling:
            terminal = name not in self.nonterminals
            if terminal and name in ESCAPE_LITERAL:
                self.spelling[name] = ESCAPE_LITERAL[name]
            elif terminal and len(name) == 1 and not name.isalnum():
                self.spelling[name] = "'\\''" if name == "'" else "'\\\\'" if name == "\\" else f"'{name}'"
            elif terminal and not re.fullmatch(r"[A-Za-z][-0-9A-Z_a-z]*", name):
                self.made_up += 1
                self.spelling[name] = self.identifier(f"PUNCT_{self.made_up}", False)
            else:
                self.spelling[name] = self.identifier(name, terminal)
        return self.spelling[name]


def convert(text, args):
    sections, starts = split_sections(text)
    levels = read_precedence(sections[1], starts[1])
    rules = read_rules(sections[2], starts[2], text)
    if not rules:
        sys.exit("zy2yacc: no rules")
    nonterminals = {left for left, _ in rules}
    names = Names(nonterminals, args.token_prefix)
    terminals = []
    for group in (g for level in levels for g in level):
        terminals.extend(s for s in group[1] if s not in terminals)
    for _, alternatives in rules:
        for items in alternatives:
            terminals.extend(v for k, v in items
                             if k == "sym" and v not in nonterminals and v != "error" and v not in terminals)
    for left, _ in rules:
        names.of(left)
    out = [f"/* yacc form of {args.grammar} */"]
    named = [t for t in terminals if not names.of(t).startswith("'")]
    for t in named:
        out.append(f"%token {names.of(t)}")
    none_keyword = {"right": "right", "nonassoc": "nonassoc", "precedence": "precedence"}[args.none]
    for level in levels:
        for keyword, symbols in level:
            keyword = none_keyword if keyword == "none" else keyword
            out.append(f"%{keyword} " + " ".join(names.of(s) for s in symbols))
    out.append(f"%start {names.of(rules[0][0])}")
    out.append("%%")
    for left, alternatives in rules:
        lines = []
        for items in alternatives:
            parts = []
            for index, (kind, value) in enumerate(items):
                if kind == "sym":
                    parts.append(names.of(value))
                elif kind == "prec":
                    parts.append("%prec " + names.of(value))
                elif any(k == "sym" for k, _ in items[index + 1:]):
                    parts.append("{}")
                elif args.actions:
                    parts.append(value)
            lines.append(" ".join(parts) if parts else "/* empty */")
        out.append(f"{names.of(left)} : " + "\n    | ".join(lines) + "\n    ;")
    out.append("%%")
    if args.map:
        with open(args.map, "w") as f:
            for t in terminals:
                f.write(f"{t} {names.of(t)}\n")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("grammar")
    parser.add_argument("-o", "--output")
    parser.add_argument("--none", choices=["right", "nonassoc", "precedence"], default="right",
                        help="what %%none becomes (default right: shift at equal precedence)")
    parser.add_argument("--token-prefix", default="", help="prefix of every named terminal")
    parser.add_argument("--map", help="write 'our-name yacc-name' for every terminal")
    parser.add_argument("--actions", action="store_true", help="keep final actions as they stand")
    args = parser.parse_args()
    with open(args.grammar, encoding="latin-1") as f:
        text = f.read()
    result = convert(text, args)
    if args.output:
        with open(args.output, "w") as f:
            f.write(result)
    else:
        sys.stdout.write(result)


if __name__ == "__main__":
    main()
