#!/usr/bin/env python3
"""Runs moc for AUTOMOC through a cache shared by every clone of the tree.

moc preprocesses the whole include graph of a header (Qt's and the standard
library's headers too) and takes a second or two a header; a fresh build
folder runs it for every header, as ccache would run the compiler. This keeps
its output keyed by the header, the moc options and the predefined macros,
each entry with the files moc read: project files by content, others by size
and time. Paths under the source root are stored relative to it, so a clone
in another folder hits.

    moc-cache.py <moc> <source root> <cache folder> <moc arguments...>

Anything unexpected (options not understood, a build folder outside the
source tree, an unreadable entry) runs moc itself: the cache never decides
whether a build works.
"""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT_MARK = "@ROOT@"
# Bump when the entry layout or the key changes.
FORMAT = "2"


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            h.update(block)
    return h.hexdigest()


def parse_depfile(text):
    """The prerequisites of a make rule as moc writes it ("out: a \\ b ...")."""
    text = text.replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    deps, cur, i = [], "", 0
    while i < len(rest):
        c = rest[i]
        if c == "\\" and i + 1 < len(rest) and rest[i + 1] == " ":
            cur += " "
            i += 2
            continue
        if c.isspace():
            if cur:
                deps.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    if cur:
        deps.append(cur)
    return deps


class Call:
    def __init__(self, moc, root, args):
        self.moc, self.root, self.args = moc, root.rstrip("/") + "/", args
        self.out = self.predefs = None
        self.depfile = False
        i = 0
        while i < len(args):
            a = args[i]
            if a == "-o" and i + 1 < len(args):
                self.out = args[i + 1]
                i += 1
            elif a == "--include" and i + 1 < len(args):
                self.predefs = args[i + 1]
                i += 1
            elif a == "--output-dep-file":
                self.depfile = True
            elif a.startswith("@") or a.startswith("--dep-file-path") or a == "-f":
                raise ValueError("unexpected option " + a)
            i += 1
        self.header = args[-1] if args else None

    def cacheable(self):
        return (self.out and self.header and self.depfile and self.predefs
                and self.out.startswith(self.root) and self.header.startswith(self.root))

    def rel(self, path):
        return ROOT_MARK + path[len(self.root) - 1:] if path.startswith(self.root) else path

    def rel_arg(self, arg):
        """An option with this clone's folder in it ("-I<root>/x") made the same in every clone."""
        arg = arg.replace(self.root, ROOT_MARK + "/")
        if arg.endswith(self.root[:-1]):
            arg = arg[:-len(self.root) + 1] + ROOT_MARK
        return arg

    def abs(self, path):
        return self.root[:-1] + path[len(ROOT_MARK):] if path.startswith(ROOT_MARK) else path

    def key(self):
        st = os.stat(self.moc)
        h = hashlib.sha256()
        for part in [FORMAT, self.moc, str(st.st_size), str(st.st_mtime_ns),
                     digest(self.header), digest(self.predefs)] + [self.rel_arg(a) for a in self.args]:
            h.update(part.encode() + b"\0")
        return h.hexdigest()

    def fingerprint(self, path):
        if path.startswith(self.root):
            return digest(path)
        st = os.stat(path)
        return "%d:%d" % (st.st_size, st.st_mtime_ns)


def write_atomic(path, data):
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".moc-cache.")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def lookup(call, entry):
    with open(os.path.join(entry, "manifest.json")) as f:
        manifest = json.load(f)
    for path, print_ in manifest["deps"]:
        if call.fingerprint(call.abs(path)) != print_:
            return False
    with open(os.path.join(entry, "moc.cpp"), "rb") as f:
        code = f.read()
    with open(os.path.join(entry, "moc.d"), "rb") as f:
        dep = f.read().replace(ROOT_MARK.encode(), call.root[:-1].encode())
    write_atomic(call.out, code)
    write_atomic(call.out + ".d", dep)
    return True


def store(call, entry):
    with open(call.out + ".d") as f:
        dep = f.read()
    deps = []
    for path in parse_depfile(dep):
        if path in (call.header, call.predefs):
            continue  # in the key already
        deps.append([call.rel(path), call.fingerprint(path)])
    with open(call.out, "rb") as f:
        code = f.read()
    if call.root[:-1].encode() in code:
        return  # output that names this clone serves no other
    parent = os.path.dirname(entry)
    os.makedirs(parent, exist_ok=True)
    tmp = tempfile.mkdtemp(dir=parent, prefix=".new.")
    with open(os.path.join(tmp, "moc.cpp"), "wb") as f:
        f.write(code)
    with open(os.path.join(tmp, "moc.d"), "w") as f:
        f.write(dep.replace(call.root[:-1], ROOT_MARK))
    with open(os.path.join(tmp, "manifest.json"), "w") as f:
        json.dump({"deps": deps}, f)
    try:
        # An entry whose files changed since is replaced.
        shutil.rmtree(entry, ignore_errors=True)
        os.rename(tmp, entry)
    except OSError:  # another build stored it at the same time
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    moc, root, cache, args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    call = entry = None
    try:
        call = Call(moc, root, args)
        if call.cacheable():
            key = call.key()
            entry = os.path.join(cache, key[:2], key)
            if os.path.isdir(entry) and lookup(call, entry):
                return 0
    except Exception:
        entry = None
    rc = subprocess.call([moc] + args)
    if rc == 0 and entry:
        try:
            store(call, entry)
        except Exception:
            pass
    return rc


if __name__ == "__main__":
    sys.exit(main())
