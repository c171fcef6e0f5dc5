#!/usr/bin/env python3
"""Lists the interface texts of the message table that no code of the program uses.

Every caption and message the program builds in code is a variable of the text
table (foundation/stringsu.*, and the few the shell keeps in
shell/datamodule/mz_messages.*), so that a language switch reaches it. This
prints the variables no source file outside those units and the tests names,
with the translation key and English text of each. Run it from the source root:

    python3 tools/unused-texts.py            # the unused ones
    python3 tools/unused-texts.py --used     # where each used one is read
"""

import os
import re
import sys

TABLE_UNITS = {
    "foundation/stringsu.h", "foundation/stringsu.cpp",
    "shell/datamodule/mz_messages.h", "shell/datamodule/mz_messages.cpp",
}
FOLDERS = ["foundation", "editor", "language", "documents", "shell", "search", "webtools",
           "publishing", "extensibility", "ai", "agents", "platform", "app"]
# Comments and string literals say nothing about use.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"'
                   r"|'(?:\\.|[^'\\\n])*'", re.S)


def variables():
    """(name, key, English) of every text, in table order."""
    names = []
    for header in ("foundation/stringsu.h", "shell/datamodule/mz_messages.h"):
        with open(header, encoding="utf-8") as f:
            names += re.findall(r"^extern QString (\w+);", f.read(), re.M)
    english = {}
    for unit in ("foundation/stringsu.cpp", "shell/datamodule/mz_messages.cpp"):
        with open(unit, encoding="utf-8") as f:
            text = f.read()
        for name, literal in re.findall(
                r'^QString (\w+) =\s*QStringLiteral\(\s*((?:"(?:\\.|[^"\\])*"\s*)+)\);', text, re.M):
            english[name] = "".join(re.findall(r'"((?:\\.|[^"\\])*)"', literal))
    keys = {}
    with open("shell/datamodule/mz_messages.cpp", encoding="utf-8") as f:
        for key, name in re.findall(r'\{"(\w+)", &(?:foundation::)?(\w+)\}', f.read()):
            keys[name] = key
    return [(n, keys.get(n, ""), english.get(n, "")) for n in names]


def sources():
    for folder in FOLDERS:
        for root, _, files in os.walk(folder):
            if "tests" in root.split(os.sep):
                continue
            for name in files:
                path = os.path.join(root, name)
                if name.endswith((".cpp", ".h")) and path not in TABLE_UNITS:
                    with open(path, encoding="utf-8", errors="replace") as f:
                        yield path, NOISE.sub(" ", f.read())


def main():
    show_used = "--used" in sys.argv[1:]
    texts = list(sources())
    unused = 0
    for name, key, english in variables():
        # A qualified name is a use; a bare one only when it is not a member,
        # another namespace's name or a function of the same name.
        pattern = re.compile(r"(?:(?<=foundation::)|(?<=shell::))\b%s\b|(?<![\w.>:])\b%s\b(?!\s*\()"
                             % (name, name))
        users = [path for path, text in texts if pattern.search(text)]
        if show_used and users:
            print("%s: %s" % (name, ", ".join(users)))
        elif not show_used and not users:
            unused += 1
            print("%-42s %-40s %s" % (name, key or "(no key)", english[:70]))
    if not show_used:
        print("%d of the table's texts are used by no code." % unused, file=sys.stderr)


if __name__ == "__main__":
    main()
