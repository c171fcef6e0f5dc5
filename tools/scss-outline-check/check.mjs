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
const lessParser = require('postcss-less');
// The Sass team's own parser, the one reference that reads the indented syntax.
const sassParser = await import(pathToFileURL(require.resolve('sass-parser')).href);
const parsers = { '.scss': scss, '.less': lessParser, '.sass': sassParser.sass };

// The sources of each framework: every file of its language under a folder.
const sources = [
  ['bootstrap', 'bootstrap/scss', '.scss'],
  ['bulma', 'bulma/sass', '.scss'],
  ['foundation-sites', 'foundation-sites/scss', '.scss'],
  ['primer css', '@primer/css', '.scss'],
  ['uswds', '@uswds/uswds/packages', '.scss'],
  ['govuk-frontend', 'govuk-frontend/dist/govuk', '.scss'],
  ['angular material', '@angular/material', '.scss'],
  ['bootstrap 3 (Less)', 'bootstrap-less/less', '.less'],
  ['semantic ui (Less)', 'semantic-ui-less', '.less'],
  ['fomantic ui (Less)', 'fomantic-ui-less', '.less'],
  ['ant design 4 (Less)', 'antd/lib', '.less'],
  ['uikit (Less)', 'uikit/src/less', '.less'],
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

// A declaration of a variable: "$x", "@x" and Sass's "module.$x" (not a
// property named by an interpolation, "@{name}").
const isVariable = (prop) => /^([\w-]+\.)?[$@](?!\{)/.test(prop);
const holdsDeclarations = (node) =>
  (node.nodes ?? []).some((n) => n.type === 'decl' && !isVariable(n.prop));

// The reference's rules in the outline's terms: style rules, and at-rules
// that hold declarations themselves (@font-face, an @include or @media block
// in a rule), as the CSS check counts them; and every Sass @mixin, which the
// outline lists whatever it holds. A Less mixin call (".m();"), even with a
// ruleset handed to it, is no rule, nor is a Less detached ruleset ("@r: {")
// or what it holds. postcss-less keeps the ruleset of each() as text: it is
// read by postcss-less on its own, its rules counted where they stand, and
// its declarations are those of the block around it (each() itself counts
// as a rule when they stand in it directly, as a Sass @each does).
// Each entry: [start offset + 1, node, the offset in the file of the text
// the node's offsets are in]. Roots receives each parsed text as [root, offset].
function referenceRules(root, parser, text, roots, base = 0) {
  roots.push([root, base]);
  const found = [];
  const less = parser === lessParser;
  // The parsed ruleset of each each() node.
  const rulesets = new Map();
  const ruleset = (node) => {
    if (!rulesets.has(node)) {
      const own = text.slice(node.source.start.offset, node.source.end.offset + 1);
      const open = own.indexOf('{');
      const close = own.lastIndexOf('}');
      rulesets.set(node, open >= 0 && close > open
        ? { text: own.slice(open + 1, close), at: base + node.source.start.offset + open + 1 }
        : null);
      const r = rulesets.get(node);
      if (r) r.root = parser.parse(r.text);
    }
    return rulesets.get(node);
  };
  const isEach = (n) => less && n.type === 'atrule' && n.function && n.name === 'each';
  const visit = (node) => {
    if (less && node.type === 'atrule' && node.variable) return;
    if (isEach(node)) {
      const r = ruleset(node);
      if (!r) return;
      if (holdsDeclarations(r.root)) found.push([base + node.source.start.offset + 1, node, base]);
      found.push(...referenceRules(r.root, parser, r.text, roots, r.at));
      return;
    }
    const decls = holdsDeclarations(node) ||
      (node.nodes ?? []).some((n) => isEach(n) && ruleset(n) && holdsDeclarations(ruleset(n).root));
    const isRule = (node.type === 'rule' && !node.mixin) ||
      (node.type === 'atrule' && node.nodes && (decls || node.name === 'mixin' || (node.name === 'at-root' && node.params && !node.params.startsWith('('))) && !node.mixin);
    if (isRule) found.push([base + startOf(node, text) + 1, node, base]);
    for (const child of node.nodes ?? []) visit(child);
  };
  for (const child of root.nodes ?? []) visit(child);
  return found;
}

// Where a node starts. sass-parser gives an @else the start of its @if (and
// that block's end the end of the @else): its own is the first "@else" after
// the last thing the block before it holds.
function startOf(node, text) {
  const start = node.source.start.offset;
  if (node.type !== 'atrule' || node.name !== 'else' || text.startsWith('@else', start)) return start;
  const before = node.prev();
  const from = before?.last?.source?.end?.offset ?? before?.source?.end?.offset ?? start;
  const own = text.indexOf('@else', from);
  return own >= 0 ? own : start;
}

// Declarations whose property or value holds an interpolation, as spans
// [start, end) of the text.
function interpolatedDeclarations(roots, opener) {
  const spans = [];
  for (const [root, base] of roots) {
    root.walk((node) => {
      if (node.type !== 'decl' || isVariable(node.prop)) return;
      if (!node.prop.includes(opener) && !node.value.includes(opener) &&
          !(node.raws.value?.raw ?? '').includes(opener)) return;
      spans.push([base + node.source.start.offset, base + node.source.end.offset, node.prop]);
    });
  }
  return spans;
}

// The selector of a style rule as written, as a span [start, end) of the text.
function selectorSpan(rule, base) {
  const start = base + rule.source.start.offset;
  return [start, start + (rule.raws.selector?.raw ?? rule.selector).length];
}

const rows = [];
const lists = [];
for (const [name, rel, ext] of sources) {
  const files = filesUnder(path.join(modules, rel), ext);
  const row = { name, files: files.length, ref: 0, ours: 0, differ: 0, decls: 0, wrong: 0, selectors: 0, asDecl: 0, outlineMs: 0, highlightMs: 0, examples: [] };
  // The binary reads a few files per call.
  for (let i = 0; i < files.length; i += 16) {
    const batch = files.slice(i, i + 16);
    const lines = execFileSync(bin, ['--tokens', ...batch], { encoding: 'utf8', maxBuffer: 1 << 30 }).trim().split('\n');
    for (const line of lines) {
      const ours = JSON.parse(line);
      const text = readFileSync(ours.file, 'utf8').replace(/^\uFEFF/, '');
      const root = parsers[ext].parse(text, { from: ours.file });
      const roots = [];
      const ref = referenceRules(root, parsers[ext], text, roots);
      const file = path.relative(modules, ours.file);
      row.ref += ref.length;
      row.ours += ours.outline.length;
      row.outlineMs += ours.outlineMs;
      row.highlightMs += ours.highlightMs;
      // Rule for rule: each start of one outline is one of the other.
      const oursStarts = new Set(ours.outline.map((r) => r.start));
      const refStarts = new Set(ref.map(([s]) => s));
      for (const [s] of ref) if (!oursStarts.has(s)) { ++row.differ; lists.push(`${file}:${s} postcss only: ${text.slice(s - 1, s + 50).split('\n')[0]}`); }
      for (const r of ours.outline) if (!refStarts.has(r.start)) { ++row.differ; lists.push(`${file}:${r.start} ours only: ${r.name.slice(0, 70)}`); }
      for (const [a, b] of interpolatedDeclarations(roots, ext === '.less' ? '@{' : '#{')) {
        ++row.decls;
        const letters = ours.tokens.slice(a, b);
        if (letters.includes('s')) {
          ++row.wrong;
          if (row.examples.length < 5) row.examples.push(`${file}: ${text.slice(a, b).split('\n')[0]}  [${letters}]`);
        }
      }
      // No selector of a style rule may be coloured as a property name.
      for (const [, rule, base] of ref) {
        if (rule.type !== 'rule') continue;
        ++row.selectors;
        const [a, b] = selectorSpan(rule, base);
        const letters = ours.tokens.slice(a, b);
        if (letters.includes('p')) {
          ++row.asDecl;
          if (row.examples.length < 10) row.examples.push(`${file}: ${text.slice(a, b).replace(/\s+/g, ' ').slice(0, 60)}  [${letters.slice(0, 60)}]`);
        }
      }
    }
  }
  rows.push(row);
}

if (args.includes('--json')) {
  console.log(JSON.stringify(rows, null, 1));
} else {
  console.log('| sources | files | rules postcss / ours | not in both | declarations with an interpolation | coloured as a selector | rule selectors | coloured as a declaration | outline ms | highlight ms |');
  console.log('|---|---:|---|---:|---:|---:|---:|---:|---:|---:|');
  let bad = 0;
  for (const r of rows) {
    if (r.differ > 0 || r.wrong > 0 || r.asDecl > 0) ++bad;
    console.log(`| ${r.name} | ${r.files} | ${r.ref} / ${r.ours} | ${r.differ} | ${r.decls} | ${r.wrong} | ${r.selectors} | ${r.asDecl} | ${r.outlineMs.toFixed(1)} | ${r.highlightMs.toFixed(1)} |`);
    for (const e of r.examples) console.log(`  ${e}`);
  }
  if (args.includes('--list')) for (const l of lists) console.log(l);
  process.exitCode = bad ? 1 : 0;
}
