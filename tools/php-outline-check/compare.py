#!/usr/bin/env python3
"""Sets the PHP outline beside PHP's own tokenizer, file by file.

    compare.py REFERENCE.jsonl OURS.jsonl [--show KIND] [--limit N]

Both files hold one JSON object per file (reference.php and
corvane_php_outline). Per kind: the names the tokenizer lists that the outline
misses, and the names the outline lists that the tokenizer does not."""
import collections, json, sys

def load(path):
    out = {}
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            line = line.strip()
            if line:
                o = json.loads(line)
                out[o['file']] = o
    return out

args = sys.argv[1:]
show = args[args.index('--show') + 1] if '--show' in args else None
limit = int(args[args.index('--limit') + 1]) if '--limit' in args else 20
ref, ours = load(args[0]), load(args[1])
kinds = ['class', 'function', 'method', 'property', 'constant', 'define']
missing = collections.Counter()
extra = collections.Counter()
total = collections.Counter()
examples = collections.defaultdict(list)
for f, r in ref.items():
    o = ours.get(f)
    if o is None:
        continue
    for k in kinds:
        a = collections.Counter(r.get(k, []))
        b = collections.Counter(o.get(k, []))
        total[k] += sum(a.values())
        m = a - b
        e = b - a
        missing[k] += sum(m.values())
        extra[k] += sum(e.values())
        if show == k:
            for name in m:
                examples['missing'].append((f, name))
            for name in e:
                examples['extra'].append((f, name))
print(f'files compared: {sum(1 for f in ref if f in ours)}')
print(f'{"kind":10} {"tokenizer":>10} {"missing":>8} {"extra":>8}')
for k in kinds:
    print(f'{k:10} {total[k]:10} {missing[k]:8} {extra[k]:8}')
for what in ('missing', 'extra'):
    for f, name in examples[what][:limit]:
        print(f'{what}: {name}  {f}')
