#!/usr/bin/env python3
"""Names the failed tests of a sanitizer run that failed at Chromium's own new/delete type
mismatch (inside libQt6WebEngineCore), as one regular expression for ctest -R, on the first
line; the second line counts the other failed tests (a mismatch in our own code among them),
which must keep the run failing whatever the rerun of the first gives.

    chromium-mismatches.py LastTest.log LastTestsFailed.log"""
import re
import sys


def failed_tests(path):
    names = []
    for line in open(path, errors='replace'):
        if ':' in line:
            names.append(line.split(':', 1)[1].strip())
    return names


def outputs(path):
    log = open(path, errors='replace').read()
    blocks = {}
    pattern = r'^\d+/\d+ Testing: (\S+)\n(.*?)(?=^\d+/\d+ Testing: |\Z)'
    for m in re.finditer(pattern, log, re.M | re.S):
        blocks[m.group(1)] = m.group(2)
    return blocks


def chromium_mismatch(text):
    # The frame that called operator delete is the first after it.
    m = re.search(r'AddressSanitizer: new-delete-type-mismatch.*?\n\s*#1 [^\n]*', text, re.S)
    return bool(m) and 'libQt6WebEngineCore' in m.group(0).splitlines()[-1]


def main():
    failed = failed_tests(sys.argv[2])
    blocks = outputs(sys.argv[1])
    names = [n for n in failed if chromium_mismatch(blocks.get(n, ''))]
    print('|'.join(re.escape(n) for n in names))
    print(len(failed) - len(names))


if __name__ == '__main__':
    main()
