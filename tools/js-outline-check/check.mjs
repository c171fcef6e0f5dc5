// Sets the JavaScript outline beside acorn on the scripts of the pinned
// packages: for each form of named function, how many of acorn's the outline
// finds at the same place (recall). Run through check.sh; usage:
//   node check.mjs --bin PATH/corvane_js_outline --modules PATH/node_modules [--files LIST]
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const modules = path.resolve(opt('--modules', 'node_modules'));
const bin = path.resolve(opt('--bin', '../../build/bin/corvane_js_outline'));
const require = createRequire(path.join(modules, 'noop.js'));
const acorn = require('acorn');
const walk = require('acorn-walk');
const pkg = JSON.parse(readFileSync(new URL('./package.json', import.meta.url)));

function scripts(dir, out) {
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    const st = statSync(full);
    if (st.isDirectory()) {
      if (name !== 'node_modules') scripts(full, out);
    } else if (/\.(c|m)?js$/.test(name) && st.size > 0 && st.size < 20e6) {
      out.push(full);
    }
  }
  return out;
}

let files = [];
if (opt('--files')) {
  files = readFileSync(opt('--files'), 'utf8').split('\n').filter(Boolean);
} else {
  for (const name of Object.keys(pkg.dependencies))
    if (!name.startsWith('acorn')) scripts(path.join(modules, name), files);
}

// acorn's named functions, by form: [form, name, 1-based start of the name].
function reference(code) {
  let ast;
  for (const sourceType of ['module', 'script']) {
    try {
      ast = acorn.parse(code, { ecmaVersion: 'latest', sourceType, allowHashBang: true,
        allowReturnOutsideFunction: true, allowAwaitOutsideFunction: true });
      break;
    } catch { /* try the other */ }
  }
  if (!ast) return null;
  const found = [];
  const isFn = (n) => n && n.type === 'FunctionExpression';
  walk.full(ast, (n) => {
    if (n.type === 'FunctionDeclaration' && n.id)
      found.push(['declared', n.id.name, n.id.start + 1]);
    else if (n.type === 'ClassDeclaration' && n.id)
      found.push(['class', n.id.name, n.id.start + 1]);
    else if (n.type === 'MethodDefinition' && n.key.type === 'Identifier')
      found.push(['class method', n.key.name, n.key.start + 1]);
    else if (n.type === 'VariableDeclarator' && n.id.type === 'Identifier' && isFn(n.init) && !n.init.id)
      found.push(['assigned', n.id.name, n.id.start + 1]);
    else if (n.type === 'AssignmentExpression' && isFn(n.right) && n.operator === '=') {
      if (n.left.type === 'Identifier')
        found.push(['assigned', n.left.name, n.left.start + 1]);
      else if (n.left.type === 'MemberExpression' && !n.left.computed &&
               n.left.property.type === 'Identifier')
        found.push(['member', n.left.property.name, n.left.property.start + 1]);
    } else if (n.type === 'Property' && !n.method && !n.shorthand && isFn(n.value) &&
               n.key.type === 'Identifier')
      found.push(['object property', n.key.name, n.key.start + 1]);
  });
  return found;
}

const ours = new Map();
const output = execFileSync(bin, { input: files.join('\n') + '\n', maxBuffer: 1 << 30 });
for (const line of output.toString().split('\n')) {
  if (!line) continue;
  const o = JSON.parse(line);
  ours.set(o.file, o.items);
}

// --max-size N: only files of at most N characters (below the outline's item
// limits, what is missed is missed by the reading itself).
const maxSize = Number(opt('--max-size', 0));
const totals = new Map();
const perFile = [];
let parsed = 0;
for (const f of files) {
  const code = readFileSync(f, 'utf8');
  const ref = reference(code);
  const items = ours.get(f);
  if (!ref || !items) continue;
  if (maxSize && code.length > maxSize) continue;
  parsed++;
  const at = new Set(items.filter((i) => [1, 21, 22].includes(i[0])).map((i) => i[1] + '@' + i[2]));
  // The outline keeps one item per name and scope: a name assigned again
  // (`var f = g; if (x) f = function () {}`) keeps its first place.
  const named = new Set(items.map((i) => i[1]));
  let hit = 0;
  for (const [form, name, start] of ref) {
    const t = totals.get(form) || { total: 0, found: 0, named: 0, missed: [] };
    t.total++;
    if (named.has(name)) t.named++;
    if (at.has(name + '@' + start)) { t.found++; hit++; }
    else if (t.missed.length < 2000 && (!named.has(name) || !args.includes('--unnamed')))
      t.missed.push(`${f}:${start} ${name}`);
    totals.set(form, t);
  }
  perFile.push([f, code.length, ref.length, hit]);
}
console.log(`files: ${parsed} of ${files.length}`);
for (const [form, t] of totals)
  console.log(`${form.padEnd(16)} ${String(t.total).padStart(7)} found ${String(t.found).padStart(7)}  recall ${(t.found / t.total).toFixed(3)}  by name ${(t.named / t.total).toFixed(3)}`);
console.log('\nlargest files:');
for (const [f, size, total, hit] of perFile.sort((a, b) => b[1] - a[1]).slice(0, 12))
  console.log(`${(size / 1024).toFixed(0).padStart(6)} KB  ${String(hit).padStart(6)} / ${String(total).padStart(6)}  ${(total ? hit / total : 1).toFixed(2)}  ${path.relative(modules, f)}`);
const show = opt('--show');
if (show && totals.get(show))
  for (const m of totals.get(show).missed.slice(0, Number(opt('--limit', 30)))) console.log('missed', m);
