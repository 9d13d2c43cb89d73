#!/usr/bin/env python3
"""Writes a grammar of one shape and size: shapes.py SHAPE N [OUT].

The shapes stress the generator where real grammars rarely do, one direction
each; N is the number of rules (of alternatives for `alternatives`):

  nullable      n1 : n2 | 'a' ; ... nN : | 'a' ;   every level nullable only
                through the next one, which comes later in the file
  unit          u1 : u2 ; ... uN : 'x' ;           a chain of unit rules
  alternatives  list : list item | item ; item : T1 | ... | TN ;
                every reduction has every terminal as look-ahead
  layered       N precedence levels, one non-terminal per level:
                e1 : e1 'o1' e2 | e2 ; ... eN : '(' e1 ')' | 'x' ;
  operators     N binary operators on one non-terminal, one precedence line
                each: e : e 'o1' e | ... | e 'oN' e | 'x' ;
  flat          N rules, each its own statement kind:
                stmts : stmt | stmts ';' stmt ; stmt : s1 | ... ; sK : kK 'id' ;
"""
import sys


def nullable(n):
    rules = ["top : n1 'end' ;"]
    for i in range(1, n):
        rules.append(f"n{i} : n{i + 1} | 'a' ;")
    rules.append(f"n{n} : | 'a' ;")
    return "", rules


def unit(n):
    rules = [f"u{i} : u{i + 1} ;" for i in range(1, n)]
    rules.append(f"u{n} : 'x' ;")
    return "", rules


def alternatives(n):
    rules = ["list : list item | item ;",
             "item : " + " | ".join(f"T{i}" for i in range(1, n + 1)) + " ;"]
    return "", rules


def layered(n):
    prec = "".join(f"%left o{i}\n" for i in range(1, n + 1))
    rules = [f"e{i} : e{i} o{i} e{i + 1} | e{i + 1} ;" for i in range(1, n)]
    rules.append(f"e{n} : e{n} o{n} atom | atom ;")
    rules.append("atom : '(' e1 ')' | 'x' ;")
    return prec, rules


def operators(n):
    prec = "".join(f"%left o{i}\n" for i in range(1, n + 1))
    alts = [f"e o{i} e" for i in range(1, n + 1)] + ["'(' e ')'", "'x'"]
    return prec, ["e : " + "\n  | ".join(alts) + " ;"]


def flat(n):
    kinds = max(1, (n - 3) // 2)
    rules = ["stmts : stmt | stmts ';' stmt ;",
             "stmt : " + "\n  | ".join(f"s{i}" for i in range(1, kinds + 1)) + " ;"]
    rules += [f"s{i} : k{i} 'id' ;" for i in range(1, kinds + 1)]
    return "", rules


SHAPES = {f.__name__: f for f in (nullable, unit, alternatives, layered, operators, flat)}


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in SHAPES:
        sys.stderr.write("usage: shapes.py %s N [OUT]\n" % "|".join(SHAPES))
        return 1
    prec, rules = SHAPES[argv[1]](int(argv[2]))
    text = "%%\n" + prec + "%%\n" + "\n".join(rules) + "\n%%\n"
    if len(argv) == 4:
        with open(argv[3], "w") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
