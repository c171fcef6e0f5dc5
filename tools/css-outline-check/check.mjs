// Sets our style-sheet outline and validator beside postcss on the full style
// sheets of popular CSS frameworks. Run through check.sh, which installs the
// pinned packages into a scratch folder; usage:
//   node check.mjs --bin PATH/corvane_css_outline --modules PATH/node_modules [--json]
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const modules = path.resolve(opt('--modules', 'node_modules'));
const bin = path.resolve(opt('--bin', '../../build/bin/corvane_css_outline'));
const require = createRequire(path.join(modules, 'noop.js'));
const postcss = require('postcss');

// The full (unminified where one ships) style sheet of each package.
const sheets = [
  ['bulma', 'bulma/css/bulma.css'],
  ['foundation-sites', 'foundation-sites/dist/css/foundation.css'],
  ['@picocss/pico', '@picocss/pico/css/pico.css'],
  ['uikit', 'uikit/dist/css/uikit.css'],
  ['spectre.css', 'spectre.css/dist/spectre.css'],
  ['materialize-css', 'materialize-css/dist/css/materialize.css'],
  ['fomantic-ui-css', 'fomantic-ui-css/semantic.css'],
  ['@primer/css', '@primer/css/dist/primer.css'],
  ['open-props', 'open-props/open-props.min.css'],
  ['open-props normalize', 'open-props/normalize.min.css'],
  ['water.css', 'water.css/out/water.css'],
  ['milligram', 'milligram/dist/milligram.css'],
  ['tachyons', 'tachyons/css/tachyons.css'],
  ['@carbon/styles', '@carbon/styles/css/styles.css'],
  ['tailwindcss (built)', null],
  // Minified sheets put at-rules, nesting and blocks on one line.
  ['bulma (minified)', 'bulma/css/bulma.min.css'],
  ['uikit (minified)', 'uikit/dist/css/uikit.min.css'],
  ['@carbon/styles (minified)', '@carbon/styles/css/styles.min.css'],
  ['@picocss/pico (minified)', '@picocss/pico/css/pico.min.css'],
];

// Tailwind ships no finished sheet: build one from a broad set of utilities
// and variants, as a project would.
function buildTailwind() {
  const dir = path.join(path.dirname(modules), 'tailwind-build');
  mkdirSync(dir, { recursive: true });
  const input = path.join(dir, 'input.css');
  const output = path.join(dir, 'tailwind.css');
  writeFileSync(input, `@import "tailwindcss";
@source inline("{,hover:,focus:,md:,lg:,dark:,group-hover:,peer-checked:,aria-selected:,motion-safe:,print:,*:}{flex,grid,hidden,block,inline-flex,items-center,justify-between,p-{0,1,2,4,8},m-{0,1,2,4,8},px-4,py-2,rounded{,-md,-lg,-full},shadow{,-md,-lg},text-{xs,sm,base,lg,xl,2xl},font-{medium,bold},bg-{red,blue,green,gray,slate}-{50,{100..900..100}},bg-blue-500/50,text-{red,blue,gray}-{500,700},border,border-{gray,blue}-{200,500},w-{full,1/2,1/3,64},h-{full,screen,10},size-8,gap-{2,4,8},grid-cols-{1,2,3,4},space-x-4,space-y-2,divide-y,opacity-{0,50,100},transition,duration-{150,300},ease-in-out,translate-x-1/2,rotate-45,scale-95,ring-2,ring-blue-500,outline-none,truncate,underline,sr-only,container,mx-auto,max-w-{sm,md,lg,xl},backdrop-blur,blur-sm,bg-linear-to-r,from-blue-500,to-green-500,animate-{spin,pulse,bounce},aspect-video,line-clamp-2,columns-3,snap-x,touch-pan-x,select-none,cursor-pointer,z-{10,50},inset-0,absolute,relative,sticky,top-0,overflow-{hidden,auto},@container,@md:flex}");
`);
  const cli = path.join(modules, '@tailwindcss/cli/dist/index.mjs');
  execFileSync(process.execPath, [cli, '-i', input, '-o', output], { stdio: 'ignore', cwd: dir });
  return output;
}

// postcss's counts in the outline's terms: a rule is a style rule, or an
// at-rule that holds declarations itself (@font-face, @page, @property, an
// @media nested in a rule); every declaration counts. "stored" applies the
// outline's per-rule limits: at most 200 properties, names under 200 and
// values under 1,000 characters (custom properties: only the name limit).
// Per rule, the position of its first character (1-based, as ours) and the
// number of declarations it stores.
function postcssCounts(css, file) {
  const root = postcss.parse(css, { from: file });
  let rules = 0, declarations = 0, custom = 0, stored = 0;
  const perRule = new Map();
  root.walk((node) => {
    const isRule = node.type === 'rule' ||
      (node.type === 'atrule' && node.nodes && node.nodes.some((n) => n.type === 'decl'));
    if (isRule) ++rules;
    if (node.type !== 'rule' && node.type !== 'atrule') return;
    let props = 0, kept = 0;
    for (const d of node.nodes ?? []) {
      if (d.type !== 'decl') continue;
      ++declarations;
      if (d.prop.startsWith('--')) {
        ++custom;
        ++kept;
        continue;
      }
      const raw = (d.raws.value?.raw ?? d.value) + (d.important ? (d.raws.important ?? ' !important') : '');
      if (d.prop.length < 200 && raw.trim().length < 1000 && props < 200) {
        ++props;
        ++kept;
      }
    }
    stored += kept;
    if (isRule) perRule.set(node.source.start.offset + 1, kept);
  });
  return { rules, declarations, custom, stored, perRule };
}

// Rules that start where postcss has none, or hold another number of
// declarations.
function ruleDifferences(ref, outline) {
  const ours = new Map(outline.map((r) => [r.start, r.declarations.length]));
  let differ = 0;
  const examples = [];
  for (const [start, count] of ref.perRule) {
    if (ours.get(start) === count) continue;
    ++differ;
    if (examples.length < 3) examples.push(`${start}: postcss ${count}, ours ${ours.get(start) ?? 'none'}`);
  }
  for (const start of ours.keys()) if (!ref.perRule.has(start)) {
    ++differ;
    if (examples.length < 3) examples.push(`${start}: ours only`);
  }
  return { differ, examples };
}

const rows = [];
for (const [name, rel] of sheets) {
  let file;
  try {
    file = rel ? path.join(modules, rel) : buildTailwind();
  } catch (e) {
    rows.push({ name, failure: `cannot build: ${e.message.split('\n')[0]}` });
    continue;
  }
  if (!existsSync(file)) {
    rows.push({ name, failure: `missing ${rel}` });
    continue;
  }
  const css = readFileSync(file, 'utf8').replace(/^\uFEFF/, '');
  const version = rel ? require(`${rel.startsWith('@') ? rel.split('/').slice(0, 2).join('/') : rel.split('/')[0]}/package.json`).version
                      : require('tailwindcss/package.json').version;
  const ref = postcssCounts(css, file);
  const ours = JSON.parse(execFileSync(bin, ['--rules', file], { encoding: 'utf8', maxBuffer: 1 << 30 }).trim());
  const diff = ruleDifferences(ref, ours.outline);
  delete ours.outline;
  ref.perRule = ref.perRule.size;
  rows.push({ name, version, bytes: Buffer.byteLength(css), ref, ours, diff });
}

if (args.includes('--json')) {
  console.log(JSON.stringify(rows, null, 1));
} else {
  console.log('| style sheet | version | KB | rules postcss / ours | declarations postcss (stored) / ours | rules differing | errors | warnings | validate ms |');
  console.log('|---|---|---:|---|---|---:|---:|---:|---:|');
  let mismatches = 0;
  for (const r of rows) {
    if (r.failure) {
      console.log(`| ${r.name} | | | ${r.failure} | | | | | |`);
      ++mismatches;
      continue;
    }
    const ruleOk = r.ref.rules === r.ours.rules;
    const declOk = r.ref.stored === r.ours.declarations;
    if (!ruleOk || !declOk || r.diff.differ) ++mismatches;
    const mark = (ok) => (ok ? '' : ' **≠**');
    console.log(`| ${r.name} | ${r.version} | ${Math.round(r.bytes / 1024)} | ${r.ref.rules} / ${r.ours.rules}${mark(ruleOk)} | ` +
      `${r.ref.declarations} (${r.ref.stored}) / ${r.ours.declarations}${mark(declOk)} | ${r.diff.differ} | ` +
      `${r.ours.errors.length} | ${r.ours.warnings} | ${Math.round(r.ours.validateMs)} |`);
  }
  for (const r of rows)
    for (const e of r.diff?.examples ?? []) console.log(`\n${r.name} rule at ${e}`);
  // The remaining errors, one line per message with its count and the
  // first place it occurs.
  for (const r of rows) {
    const groups = new Map();
    for (const e of r.ours?.errors ?? []) {
      // One group per rejected value, whatever property it was given to.
      const m = /^(.*) is not a valid value for "([^"]*)"$/.exec(e.message);
      const key = m ? `${m[1]} is not a valid value for` : e.message;
      const g = groups.get(key) ?? { count: 0, first: e, properties: new Set() };
      ++g.count;
      if (m) g.properties.add(m[2]);
      groups.set(key, g);
    }
    for (const [key, g] of groups) {
      const props = g.properties.size ? ` ${[...g.properties].join(', ')}` : '';
      console.log(`\n${r.name}: ${g.count} × ${key}${props}\n    @${g.first.start}: ${g.first.text.replace(/\s+/g, ' ').slice(0, 90)}`);
    }
  }
  process.exitCode = mismatches ? 1 : 0;
}
