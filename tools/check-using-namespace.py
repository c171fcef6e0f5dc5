#!/usr/bin/env python3
"""Names the library units that hold `using namespace X;` at namespace scope.

The units of a library are compiled in unity batches (cmake/Corvane.cmake):
a batch is one translation unit that includes its members one after another,
so a using-directive at namespace scope (file scope, or inside a namespace
block, named or not) stays in force for every later unit of the batch and
changes what their unqualified names mean. Inside a function it ends with the
function and is harmless.

Checked: the .cpp, .c and .h files of the subsystem libraries; not their
tests/ and fuzz/ folders (each test program is its own target), nor bench/,
tools/ or app/.

    python3 tools/check-using-namespace.py [SOURCE_ROOT]   # exits 1 naming each offender
    python3 tools/check-using-namespace.py --self-test     # the scanner on small cases
"""

import os
import re
import sys

LIBRARIES = ["platform", "foundation", "editor", "language", "documents", "shell", "search",
             "webtools", "publishing", "extensibility", "ai", "agents"]
SKIPPED_FOLDERS = {"tests", "fuzz"}
EXTENSIONS = (".cpp", ".c", ".h")

# Comments, string and character literals (raw strings too), each replaced by
# blanks of the same shape so that line numbers hold.
LITERALS = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^()\\ ]{0,16})\((?:.|\n)*?\)\1"'
                      r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
# Preprocessor lines, with their continuations: a macro's braces are not blocks.
DIRECTIVE = re.compile(r'^[ \t]*#(?:[^\n\\]|\\.|\\\n)*', re.M)
TOKEN = re.compile(r'using\s+namespace\s+([A-Za-z_][\w:]*)\s*;|[{};]')
# What opens a namespace-scope block: `namespace`, `namespace a::b`,
# `inline namespace v1`, or a linkage block `extern "C"` (its string blanked).
NAMESPACE_HEAD = re.compile(r'(?:\binline\s+)?\bnamespace(?:\s+[A-Za-z_][\w:]*)?\s*$'
                            r'|\bextern\s+"\s*"\s*$')


def blank(match):
    text = match.group(0)
    if text.startswith('"') or text.startswith("R\""):
        # Keeps a linkage block's quotes so that it is still recognised.
        return '"' + re.sub(r'[^\n]', ' ', text[1:-1]) + '"'
    return re.sub(r'[^\n]', ' ', text)


def offenders(text):
    """(line, namespace) of every using-directive at namespace scope in Text."""
    code = LITERALS.sub(blank, text)
    code = DIRECTIVE.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), code)
    found = []
    blocks = []  # True for a namespace or linkage block
    start = 0    # where the statement or head before the next brace begins
    for m in TOKEN.finditer(code):
        token = m.group(0)
        if token == "{":
            blocks.append(bool(NAMESPACE_HEAD.search(code[start:m.start()])))
            start = m.end()
        elif token == "}":
            if blocks:
                blocks.pop()
            start = m.end()
        elif token == ";":
            start = m.end()
        else:
            if all(blocks):
                found.append((code.count("\n", 0, m.start()) + 1, m.group(1)))
            start = m.end()
    return found


def library_files(root):
    for lib in LIBRARIES:
        base = os.path.join(root, lib)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS)
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    yield os.path.join(folder, name)


def check(root):
    bad = 0
    for path in library_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, name in offenders(text):
            rel = os.path.relpath(path, root)
            print(f"{rel}:{line}: `using namespace {name};` at namespace scope leaks into the "
                  f"later units of its unity batch: qualify the names instead")
            bad += 1
    if bad:
        print(f"{bad} using-directive(s) at namespace scope in library units")
        return 1
    print("no using-directive at namespace scope in library units")
    return 0


SELF_TEST = [
    ("file scope", "using namespace a;\n", [1]),
    ("in a named namespace", "namespace n {\nusing namespace a;\n}\n", [2]),
    ("in nested and inline namespaces", "namespace n::m { inline namespace v {\n"
     "using namespace a::b; } }\n", [2]),
    ("in the unnamed namespace", "namespace n { namespace {\n\nusing namespace a;\n} }\n", [3]),
    ("in a linkage block", 'extern "C" {\nusing namespace a;\n}\n', [2]),
    ("in a function", "void f()\n{\n    using namespace a;\n}\n", []),
    ("in a lambda at file scope", "auto f = [] { using namespace a; };\n", []),
    ("in a function inside a namespace", "namespace n {\nint f() { if (x) { using namespace a; "
     "} return 0; }\nusing namespace b;\n}\n", [3]),
    ("after a class", "namespace n {\nstruct S { void g() {} };\nusing namespace a;\n}\n", [3]),
    ("in comments and strings", "// using namespace a;\n/* using namespace b; */\n"
     'const char *s = "using namespace c;";\nconst char *r = R"x(using namespace d;)x";\n', []),
    ("a brace in a macro", "#define OPEN {\nnamespace n {\nusing namespace a;\n}\n", [3]),
    ("a namespace alias", "namespace fs = std::filesystem;\nusing namespace a;\n", [2]),
]


def self_test():
    failed = 0
    for name, text, lines in SELF_TEST:
        got = [line for line, _ in offenders(text)]
        if got != lines:
            print(f"FAILED {name}: lines {got}, expected {lines}")
            failed += 1
    print(f"{len(SELF_TEST) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else os.getcwd()))
