#!/usr/bin/env python3
"""Writes the two help texts that the agents' ide_info tool hands to a model:
data/scripts/aichat/data/ide_help.dat from docs/user-guide.md, and
ide_preferences_settings.dat from the Preferences dialog's option table
(shell/preferences/prefbindings.cpp). Run it from the repository root after
either changes; both are plain text with CR LF line ends."""
import re
from collections import OrderedDict
from pathlib import Path

root = Path(__file__).resolve().parent.parent
out = root / "data/scripts/aichat/data"
out.mkdir(parents=True, exist_ok=True)


def plain(line):
    line = re.sub(r"\*\*(.+?)\*\*", r"\1", line)
    line = re.sub(r"`([^`]*)`", r"\1", line)
    line = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", line)
    return line.rstrip()


def write(name, lines):
    text = "\r\n".join(lines).rstrip() + "\r\n"
    (out / name).write_bytes(text.encode("utf-8"))


guide = (root / "docs/user-guide.md").read_text(encoding="utf-8").splitlines()
help_lines = []
for raw in guide:
    if raw.startswith("!["):
        continue
    m = re.match(r"^(#+)\s+(.*)$", raw)
    if m:
        title = plain(m.group(2))
        if help_lines and help_lines[-1] != "":
            help_lines.append("")
        help_lines.append(title.upper() if len(m.group(1)) <= 2 else title)
        continue
    help_lines.append(plain(raw))
# The paragraph about the guide's own pictures says nothing about the
# program.
paragraphs, current = [], []
for line in help_lines + [""]:
    if line == "":
        if current:
            paragraphs.append(current)
        paragraphs.append([""])
        current = []
    else:
        current.append(line)
help_lines = [line for para in paragraphs if not any("screenshot" in l for l in para)
              for line in para]
help_lines = [l for i, l in enumerate(help_lines) if l or (i and help_lines[i - 1])]
while help_lines and help_lines[0] == "":
    help_lines.pop(0)
write("ide_help.dat", help_lines)

source = (root / "shell/preferences/prefbindings.cpp").read_text(encoding="utf-8")
entry = re.compile(
    r'\{\s*"(?P<page>[^"]+)",\s*"[^"]+",\s*"(?P<caption>(?:[^"\\]|\\.)*)",\s*"[^"]*",\s*'
    r'"[^"]*",\s*K::(?P<kind>\w+)(?P<rest>[^}]*)\}', re.S)
pages = OrderedDict()
for m in entry.finditer(source):
    caption = m.group("caption").replace("&&", "\0").replace("&", "").replace("\0", "&")
    caption = caption.replace('\\"', '"').rstrip(":").strip()
    kind = m.group("kind")
    choices = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group("rest"))
    line = "- " + caption
    if kind.startswith("Check"):
        line += " (on/off)"
    elif kind == "Spin":
        numbers = re.findall(r"-?\d+", m.group("rest"))
        if len(numbers) >= 2:
            line += " (number %s to %s%s)" % (numbers[0], numbers[1],
                                              " " + choices[-1] if choices else "")
    elif choices and "|" in choices[-1]:
        line += ": one of " + ", ".join(choices[-1].split("|"))
    pages.setdefault(m.group("page"), []).append(line)

prefs = ["Preferences (Options > Preferences) are grouped in pages, chosen in the tree on the "
         "left. Each page and the settings it holds:", ""]
for page, lines in pages.items():
    prefs.append("[" + page + "]")
    prefs.extend(lines)
    prefs.append("")
write("ide_preferences_settings.dat", prefs)
