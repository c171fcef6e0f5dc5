// Generates the framework completion data the program ships, from the
// frameworks' published npm packages (see README.md):
//   node generate.mjs --modules NODE_MODULES --out DATA_LIBRARIES_FOLDER
// Writes libraries.ini and one item definition file per library. The output
// depends only on the pinned packages: running it twice gives the same bytes.

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.length) {
    console.error(`usage: node generate.mjs --modules NODE_MODULES --out FOLDER (missing ${name})`);
    process.exit(2);
  }
  return path.resolve(args[i + 1]);
};
const modules = option('--modules');
const out = option('--out');
const require = createRequire(path.join(modules, 'noop.js'));
const postcss = require('postcss');
const selectorParser = require('postcss-selector-parser');
const acorn = require('acorn');

const versionOf = (pkg) =>
  JSON.parse(fs.readFileSync(path.join(modules, pkg, 'package.json'), 'utf8')).version;
const read = (pkg, file) => fs.readFileSync(path.join(modules, pkg, file), 'utf8');

// Names the program can complete and write back as they stand: no escapes,
// nothing that the definition file format would split ("=", ",").
const plainName = /^-?[A-Za-z_][A-Za-z0-9_-]*$/;
const customProperty = /^--[A-Za-z0-9_-]+$/;
const oneLine = (s) => s.replace(/\s+/g, ' ').trim();
const clip = (s, n) => (s.length > n ? s.slice(0, n - 1).trimEnd() + '…' : s);

// Classes, ids and custom properties of a style sheet, each with a short
// description: for a class or id, the declarations of the first rule whose
// selector is that class or id alone; for a custom property, its first value.
function styleSheetItems(css, label) {
  const classes = new Map();
  const ids = new Map();
  const vars = new Map();
  const own = new Map(); // ".name" / "#name" -> declarations of a rule of its own
  postcss.parse(css).walkRules((rule) => {
    if (rule.parent && rule.parent.type === 'atrule' && /keyframes$/i.test(rule.parent.name)) return;
    const decls = rule.nodes.filter((n) => n.type === 'decl');
    rule.walkDecls((d) => {
      if (customProperty.test(d.prop) && !vars.has(d.prop))
        vars.set(d.prop, oneLine(d.value));
    });
    let parsed;
    try {
      parsed = selectorParser().astSync(rule.selector);
    } catch {
      return;
    }
    parsed.each((selector) => {
      const nodes = selector.nodes;
      if (nodes.length === 1 && (nodes[0].type === 'class' || nodes[0].type === 'id')) {
        const key = (nodes[0].type === 'class' ? '.' : '#') + nodes[0].value;
        if (!own.has(key) && decls.length)
          own.set(key, decls.map((d) => `${d.prop}: ${oneLine(d.value)}${d.important ? ' !important' : ''}`).join('; '));
      }
      selector.walk((node) => {
        if (node.type === 'class' && plainName.test(node.value)) classes.set(node.value, true);
        if (node.type === 'id' && plainName.test(node.value)) ids.set(node.value, true);
      });
    });
  });
  const describe = (key) => clip(own.has(key) ? `${label}: ${own.get(key)}` : label, 160);
  const items = [];
  for (const name of [...classes.keys()].sort()) items.push({ type: 'css-class', name, description: describe('.' + name) });
  for (const name of [...ids.keys()].sort()) items.push({ type: 'css-id', name, description: describe('#' + name) });
  for (const [name, value] of [...vars.entries()].sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)))
    items.push({ type: 'css-var', name, description: clip(`${label}: ${value}`, 160) });
  return items;
}

// The data attributes a framework's script and style sheet read.
function dataAttributes(texts, prefix, label) {
  const found = new Set();
  const re = new RegExp(`\\b${prefix}[a-z0-9-]*[a-z0-9]`, 'g');
  for (const t of texts) for (const m of t.matchAll(re)) found.add(m[0]);
  return [...found].sort().map((name) => ({ type: 'html-attribute', name, description: label }));
}

// Sections of an item definition file; items of one kind and description
// share a section through "names".
function itemFile(items, generatedFrom) {
  const lines = ['[generated]', `from=${generatedFrom}`, ''];
  const groups = new Map();
  for (const it of items) {
    const key = it.type + '\u0000' + it.description;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(it.name);
  }
  let n = 0;
  for (const [key, names] of groups) {
    const [type, description] = key.split('\u0000');
    lines.push(`[i${++n}]`, `ittype=${type}`);
    lines.push(names.length === 1 ? `name=${names[0]}` : `names=${names.join(',')}`);
    if (description) lines.push(`description=${description}`);
    lines.push('');
  }
  return lines.join('\r\n');
}

// The public components of Bootstrap's module build: each exported class
// that extends BaseComponent, with its own public methods and those it
// inherits (instance and static).
function bootstrapComponents(source, version) {
  const ast = acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'module' });
  const classes = new Map();
  const exported = new Set();
  for (const node of ast.body) {
    if (node.type === 'ClassDeclaration') classes.set(node.id.name, node);
    if (node.type === 'ExportNamedDeclaration' && !node.declaration)
      for (const s of node.specifiers) exported.add(s.exported.name);
  }
  const params = (fn) =>
    fn.params.map((p) => (p.type === 'AssignmentPattern' ? p.left.name : p.type === 'RestElement' ? '...' + p.argument.name : p.name));
  const members = (cls) => {
    const list = [];
    for (const m of cls.body.body) {
      if (m.type !== 'MethodDefinition' || m.key.type !== 'Identifier') continue;
      const name = m.key.name;
      if (name.startsWith('_') || m.kind === 'constructor' || name === 'jQueryInterface') continue;
      list.push({ name, isStatic: m.static, kind: m.kind, params: m.kind === 'get' ? [] : params(m.value) });
    }
    return list;
  };
  const chain = (cls) => {
    const out = [];
    for (let c = cls; c; c = c.superClass && classes.get(c.superClass.name)) out.push(c);
    return out;
  };
  const lines = ['[Counter]', `from=bootstrap ${version} dist/js/bootstrap.esm.js`, ''];
  const section = (name, body) => lines.push(`[${name}]`, ...body, '');
  const names = [...exported].filter((n) => classes.has(n) && chain(classes.get(n)).some((c) => c.id.name === 'BaseComponent') && n !== 'BaseComponent').sort();
  section('bootstrap', ['ittype=class', 'name=bootstrap', 'signatureCount=1', 'ittype1=class',
    'signaturereturns1=bootstrap', `signatureversion1=${version}`, 'signaturedescr1=The global object of Bootstrap\'s bundle']);
  for (const n of names)
    section(`bootstrap.${n}`, ['ittype=property', `name=bootstrap.${n}`, 'signatureCount=1', 'ittype1=property',
      `signaturereturns1=${n}`, `signatureversion1=${version}`, `signaturedescr1=The ${n} component`]);
  for (const n of names) {
    section(n, ['ittype=class', `name=${n}`, 'signatureCount=1', 'ittype1=class', `signaturereturns1=${n}`,
      `signatureversion1=${version}`, `signaturedescr1=Bootstrap's ${n} component: new bootstrap.${n}(element, config)`]);
    const seen = new Set();
    for (const cls of chain(classes.get(n))) {
      for (const m of members(cls)) {
        if (seen.has(m.name)) continue; // a subclass's own method hides the inherited one
        seen.add(m.name);
        const kind = m.kind === 'get' ? 'property' : 'method';
        const what = `${m.isStatic ? 'static ' : ''}${kind === 'property' ? 'property' : 'method'} of ${n}`;
        section(`${n}.${m.name}`, [`ittype=${kind}`, `name=${n}.${m.name}`, 'signatureCount=1', `ittype1=${kind}`,
          `signatureversion1=${version}`, `signaturedescr1=${what}`,
          ...m.params.map((p, i) => `argument1_${i + 1}=${p}`)]);
      }
    }
  }
  return lines.join('\r\n');
}

function write(file, text) {
  // The files are written whole or not at all: a sibling temporary file,
  // synced, then renamed over the old one.
  const target = path.join(out, file);
  const temp = target + '.tmp~';
  const fd = fs.openSync(temp, 'w');
  try {
    fs.writeSync(fd, text.endsWith('\r\n') ? text : text + '\r\n');
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  fs.renameSync(temp, target);
  console.log(`${file}: ${Buffer.byteLength(text)} bytes`);
}

fs.mkdirSync(out, { recursive: true });

const bs = versionOf('bootstrap');
const bsCss = read('bootstrap', 'dist/css/bootstrap.css');
const bsJs = read('bootstrap', 'dist/js/bootstrap.esm.js');
const bsItems = [
  ...styleSheetItems(bsCss, `Bootstrap ${bs}`),
  ...dataAttributes([bsJs, bsCss], 'data-bs-', `Bootstrap ${bs} data attribute`),
];
write('bootstrap5.ini', itemFile(bsItems, `bootstrap ${bs} dist/css/bootstrap.css, dist/js/bootstrap.esm.js`));
write('bootstrap5-js.ini', bootstrapComponents(bsJs, bs));

const bu = versionOf('bulma');
const buItems = styleSheetItems(read('bulma', 'css/bulma.css'), `Bulma ${bu}`);
write('bulma1.ini', itemFile(buItems, `bulma ${bu} css/bulma.css`));

write('libraries.ini', [
  '[%generated]',
  'from=tools/framework-data/generate.mjs',
  '',
  '[%ext_libraries]',
  'HTML=Bootstrap 5#Bulma 1',
  'JavaScript=Bootstrap 5 (JavaScript)',
  '',
  '[%Bootstrap 5]',
  'filetype=HTML',
  'entries=bootstrap5.ini',
  'links=bootstrap.css;bootstrap.min.css;bootstrap.rtl.css;bootstrap.rtl.min.css',
  '',
  '[%Bulma 1]',
  'filetype=HTML',
  'entries=bulma1.ini',
  'links=bulma.css;bulma.min.css;bulma-rtl.css;bulma-rtl.min.css;bulma-no-dark-mode.css;bulma-no-dark-mode.min.css',
  '',
  '[%Bootstrap 5 (JavaScript)]',
  'filetype=JavaScript',
  'entries=bootstrap5-js.ini',
  '',
].join('\r\n'));
