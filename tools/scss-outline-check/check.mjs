// Sets our outline of Sass and Less sources beside postcss-scss, postcss-less
// and sass-parser (for the indented syntax), and checks that the highlighter
// colours no declaration that holds an interpolation as a selector. Run through check.sh, which installs
// the pinned packages into a scratch folder; usage:
//   node check.mjs --bin PATH/corvane_scss_outline --modules PATH/node_modules [--json] [--list]
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const modules = path.resolve(opt('--modules', 'node_modules'));
const bin = path.resolve(opt('--bin', '../../build/bin/corvane_scss_outline'));
const require = createRequire(path.join(modules, 'noop.js'));
const scss = require('postcss-scss');
const less = require('postcss-less');
// The Sass team's own parser, the one reference that reads the indented syntax.
const sassParser = await import(pathToFileURL(require.resolve('sass-parser')).href);
const parsers = { '.scss': scss, '.less': less, '.sass': sassParser.sass };

// The sources of each framework: every file of its language under a folder.
const sources = [
  ['bootstrap', 'bootstrap/scss', '.scss'],
  ['bulma', 'bulma/sass', '.scss'],
  ['foundation-sites', 'foundation-sites/scss', '.scss'],
  ['bootstrap 3 (Less)', 'bootstrap-less/less', '.less'],
  ['bulma 0.9 (indented Sass)', 'bulma-sass/sass', '.sass'],
];

function filesUnder(dir, ext) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) out.push(...filesUnder(full, ext));
    else if (name.endsWith(ext)) out.push(full);
  }
  return out;
}

// The reference's rules in the outline's terms: style rules, and at-rules
// that hold declarations themselves (@font-face, an @include or @media block
// in a rule), as the CSS check counts them; and every Sass @mixin, which the
// outline lists whatever it holds. A Less mixin call (".m();") is no rule.
function referenceRules(root) {
  const starts = [];
  root.walk((node) => {
    const decls = (node.nodes ?? []).some((n) => n.type === 'decl' && !/^[$@]/.test(n.prop));
    const isRule = (node.type === 'rule' && !node.mixin) ||
      (node.type === 'atrule' && node.nodes && (decls || node.name === 'mixin' || (node.name === 'at-root' && node.params && !node.params.startsWith('('))) && !node.mixin);
    if (isRule) starts.push(node.source.start.offset + 1);
  });
  return starts;
}

// Declarations whose property or value holds an interpolation, as spans
// [start, end) of the text.
function interpolatedDeclarations(root, opener) {
  const spans = [];
  root.walk((node) => {
    if (node.type !== 'decl' || /^[$@]/.test(node.prop)) return;
    if (!node.prop.includes(opener) && !node.value.includes(opener) &&
        !(node.raws.value?.raw ?? '').includes(opener)) return;
    spans.push([node.source.start.offset, node.source.end.offset, node.prop]);
  });
  return spans;
}

const rows = [];
const lists = [];
for (const [name, rel, ext] of sources) {
  const files = filesUnder(path.join(modules, rel), ext);
  const row = { name, files: files.length, ref: 0, ours: 0, decls: 0, wrong: 0, outlineMs: 0, highlightMs: 0, examples: [] };
  // The binary reads a few files per call.
  for (let i = 0; i < files.length; i += 16) {
    const batch = files.slice(i, i + 16);
    const lines = execFileSync(bin, ['--tokens', ...batch], { encoding: 'utf8', maxBuffer: 1 << 30 }).trim().split('\n');
    for (const line of lines) {
      const ours = JSON.parse(line);
      const text = readFileSync(ours.file, 'utf8').replace(/^\uFEFF/, '');
      const root = parsers[ext].parse(text, { from: ours.file });
      const ref = referenceRules(root);
      row.ref += ref.length;
      row.ours += ours.outline.length;
      row.outlineMs += ours.outlineMs;
      row.highlightMs += ours.highlightMs;
      const oursStarts = new Set(ours.outline.map((r) => r.start));
      const refStarts = new Set(ref);
      for (const s of ref) if (!oursStarts.has(s)) lists.push(`${path.relative(modules, ours.file)}:${s} postcss only: ${text.slice(s - 1, s + 50).split('\n')[0]}`);
      for (const r of ours.outline) if (!refStarts.has(r.start)) lists.push(`${path.relative(modules, ours.file)}:${r.start} ours only: ${r.name.slice(0, 70)}`);
      for (const [a, b, prop] of interpolatedDeclarations(root, ext === '.less' ? '@{' : '#{')) {
        ++row.decls;
        const letters = ours.tokens.slice(a, b);
        if (letters.includes('s')) {
          ++row.wrong;
          if (row.examples.length < 5) row.examples.push(`${path.relative(modules, ours.file)}: ${text.slice(a, b).split('\n')[0]}  [${letters}]`);
        }
      }
    }
  }
  rows.push(row);
}

if (args.includes('--json')) {
  console.log(JSON.stringify(rows, null, 1));
} else {
  console.log('| sources | files | rules postcss / ours | differ | declarations with an interpolation | coloured as a selector | outline ms | highlight ms |');
  console.log('|---|---:|---|---:|---:|---:|---:|---:|');
  let bad = 0;
  for (const r of rows) {
    const differ = Math.abs(r.ref - r.ours) / Math.max(1, r.ref);
    if (differ > 0.01 || r.wrong > 0) ++bad;
    console.log(`| ${r.name} | ${r.files} | ${r.ref} / ${r.ours} | ${(100 * differ).toFixed(2)}% | ${r.decls} | ${r.wrong} | ${r.outlineMs.toFixed(1)} | ${r.highlightMs.toFixed(1)} |`);
    for (const e of r.examples) console.log(`  ${e}`);
  }
  if (args.includes('--list')) for (const l of lists) console.log(l);
  process.exitCode = bad ? 1 : 0;
}
