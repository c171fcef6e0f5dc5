#!/usr/bin/env python3
"""Writes data/cssdefs/compat.ini, the browser support the Inspector's
compatibility strip shows, from MDN's browser-compat-data, and lists the
properties that Chrome, Firefox and Safari all ship but the CSS profile
("CSS Actual.ini", whose value grammars are written by hand) lacks.

    tools/make-compat-ini.sh

installs the data pinned in tools/compat-data/package.json into a scratch
folder and runs this script on it:

    tools/make-compat-ini.py PATH/node_modules/@mdn/browser-compat-data/data.json

One section per property of the CSS profile, with the keys CH, IE, FF, SF,
iP and OP (Chrome, Internet Explorer, Firefox, Safari, iOS Safari, Opera):
"0" not supported, "@" partly supported, otherwise the first version that
supports it ("1" when the data says only that it is supported). A prefixed
property ("-webkit-transition") gets the support of that prefixed form.
Properties the data does not know get no section.
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROFILE = os.path.join(ROOT, "data", "cssdefs", "CSS Actual.ini")
OUTPUT = os.path.join(ROOT, "data", "cssdefs", "compat.ini")
BROWSERS = [("CH", "chrome"), ("IE", "ie"), ("FF", "firefox"), ("SF", "safari"),
            ("iP", "safari_ios"), ("OP", "opera")]


def profile_properties(path):
    names, inside = [], False
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                inside = line == "[%properties]"
            elif inside and line and not line.startswith(";"):
                names.append(line)
    return names


def version_text(added):
    if added is True:
        return "1"
    if not isinstance(added, str) or added == "preview":
        return "0"
    # "≤18" (supported by 18 at the latest) and "12.1": the strip and the
    # prefix check read whole versions.
    m = re.match(r"\D*(\d+)", added)
    return m.group(1) if m else "0"


def support_value(statements, wanted):
    """The value for one browser: the first statement of the wanted form."""
    if isinstance(statements, dict):
        statements = [statements]
    for s in statements:
        if s.get("flags") or not wanted(s):
            continue
        removed = s.get("version_removed")
        if removed and removed != "preview":
            return "0"
        value = version_text(s.get("version_added"))
        if value != "0" and s.get("partial_implementation"):
            return "@"
        return value
    return "0"


def compat_for(data, name):
    """(support dict, predicate) for a profile name, or None."""
    properties = data["css"]["properties"]
    plain = lambda s: not s.get("prefix") and not s.get("alternative_name")
    own = properties.get(name, {}).get("__compat")
    if own:
        return own["support"], plain
    m = re.match(r"^(-[a-z]+-)(.+)$", name)
    if m:
        # The prefixed form of a standard property.
        prefix, base = m.groups()
        base_compat = properties.get(base, {}).get("__compat")
        if base_compat and any(
                (s.get("prefix") == prefix)
                for v in base_compat["support"].values()
                for s in (v if isinstance(v, list) else [v])):
            return base_compat["support"], lambda s: s.get("prefix") == prefix
    else:
        # A descriptor of an at-rule (font-display of @font-face).
        for rule in data["css"]["at-rules"].values():
            c = rule.get(name, {}).get("__compat") if isinstance(rule, dict) else None
            if c:
                return c["support"], plain
    # A property listed under another name (word-wrap under overflow-wrap).
    for entry in properties.values():
        c = entry.get("__compat") if isinstance(entry, dict) else None
        if not c:
            continue
        for v in c["support"].values():
            for s in (v if isinstance(v, list) else [v]):
                if s.get("alternative_name") == name:
                    return c["support"], lambda s, n=name: s.get("alternative_name") == n
    return None


def shipped_everywhere(support):
    """Whether Chrome, Firefox and Safari all ship the plain form."""
    plain = lambda s: not s.get("prefix") and not s.get("alternative_name")
    return all(support_value(support.get(b, []), plain) not in ("0", "@")
               for b in ("chrome", "firefox", "safari"))


def profile_gaps(data, names):
    """Properties every engine ships that the profile has no grammar for."""
    known = set(names)
    gaps = []
    for name, entry in sorted(data["css"]["properties"].items()):
        c = entry.get("__compat") if isinstance(entry, dict) else None
        if (not c or name in known or name == "custom-property" or name.startswith("-") or
                c.get("status", {}).get("deprecated")):
            continue
        if shipped_everywhere(c["support"]):
            gaps.append(name)
    return gaps


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    version = data.get("__meta", {}).get("version", "?")
    lines = ["; Browser support of the CSS properties, shown by the Inspector's",
             "; compatibility strip. Written by tools/make-compat-ini.py from MDN's",
             "; browser-compat-data %s: \"0\" not supported, \"@\" partly supported," % version,
             "; else the first version that supports it (\"1\": supported).", ""]
    written = 0
    for name in profile_properties(PROFILE):
        found = compat_for(data, name)
        if not found:
            continue
        support, wanted = found
        values = [(code, support_value(support.get(browser, []), wanted))
                  for code, browser in BROWSERS]
        if all(v == "0" for _, v in values):
            continue
        lines.append("[%s]" % name)
        lines += ["%s=%s" % kv for kv in values]
        lines.append("")
        written += 1
    with open(OUTPUT, "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines))
    print("%s: %d properties" % (os.path.relpath(OUTPUT, ROOT), written))
    gaps = profile_gaps(data, profile_properties(PROFILE))
    if gaps:
        print("shipped by every engine, missing from %s: %s"
              % (os.path.relpath(PROFILE, ROOT), ", ".join(gaps)))


if __name__ == "__main__":
    main()
