#!/usr/bin/env python3
"""C tables of bison's token codes by our terminal names, from the map that
zy2yacc.py --map writes ('our-name yacc-name' per line). The output is
appended to the bison side's code, where the token names are defined.

    bison_codes.py MAP >> side.y
"""

import sys


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    names, codes = [], []
    with open(sys.argv[1]) as f:
        for line in f:
            ours, _, theirs = line.rstrip("\n").partition(" ")
            if ours == "error":
                continue
            names.append(c_string(ours))
            codes.append(theirs)
    print("const char *const bison_side_names[] = {")
    for name in names:
        print(f"   {name},")
    print("   0 };")
    print("const int bison_side_codes[] = {")
    for code in codes:
        print(f"   {code},")
    print("   0 };")


if __name__ == "__main__":
    main()
