#!/usr/bin/env node
// Makes the static web site that plays a story:
//   make-site.mjs WEB_BIN STORY_DIR OUT [NAME]
// WEB_BIN holds the web build's storyplay.js and storyplay.wasm. The story's
// files (every regular file of STORY_DIR but what the player writes itself)
// are packed into story.dat, listed in story.json; NAME is the story to play
// (default: the one named like the folder, or the folder's only story).
// OUT gets index.html, page.js, the program, the synthesizer, the soundfont
// and the story; its total size is printed, with and without the soundfont,
// as served gzip-compressed.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const kSoundfont = process.env.QSK_SOUNDFONT || '/usr/share/sounds/sf2/TimGM6mb.sf2';
// Files the player writes in the story's folder (the variables, the save
// slots and a slot being written); a play of the folder on the desktop must
// not decide the page's first state.
const kWritten = /^(QUON\.SAV|QSLOT[1-9]\.(SAV|\$\$\$))$/i;

function die(message) {
  console.error('make-site: ' + message);
  process.exit(1);
}

const [webBin, storyDir, out, nameArg] = process.argv.slice(2);
if (!webBin || !storyDir || !out) die('usage: make-site.mjs WEB_BIN STORY_DIR OUT [NAME]');
if (!fs.statSync(storyDir, { throwIfNoEntry: false })?.isDirectory())
  die(storyDir + ': not a folder');

const entries = fs.readdirSync(storyDir, { withFileTypes: true })
  .filter((e) => e.isFile() && !kWritten.test(e.name))
  .map((e) => e.name)
  .sort();
const stories = entries.filter((n) => /\.STR$/i.test(n)).map((n) => n.slice(0, -4));
let name = nameArg;
if (!name) {
  const folder = path.basename(path.resolve(storyDir)).toUpperCase();
  name = stories.find((s) => s.toUpperCase() === folder) || (stories.length === 1 ? stories[0] : '');
  if (!name)
    die(storyDir + ': which story? name one of: ' + (stories.join(' ') || '(no .STR file)'));
}
if (!stories.some((s) => s.toUpperCase() === name.toUpperCase()))
  die(storyDir + ': no story ' + name + '.STR');

fs.mkdirSync(out, { recursive: true });
const files = [];
const chunks = [];
for (const file of entries) {
  const bytes = fs.readFileSync(path.join(storyDir, file));
  files.push({ name: file, size: bytes.length });
  chunks.push(bytes);
}
fs.writeFileSync(path.join(out, 'story.dat'), Buffer.concat(chunks));
fs.writeFileSync(path.join(out, 'story.json'), JSON.stringify({ name, files }, null, 1) + '\n');

const synth = path.join(root, 'node_modules/js-synthesizer');
if (!fs.existsSync(synth)) die('node_modules/js-synthesizer is missing: run ./kit deps');
const copies = [
  [path.join(here, 'index.html'), 'index.html'],
  [path.join(here, 'page.js'), 'page.js'],
  [path.join(webBin, 'storyplay.js'), 'storyplay.js'],
  [path.join(webBin, 'storyplay.wasm'), 'storyplay.wasm'],
  [path.join(synth, 'externals/libfluidsynth-2.4.6.js'), 'libfluidsynth-2.4.6.js'],
  [path.join(synth, 'dist/js-synthesizer.min.js'), 'js-synthesizer.min.js'],
  [path.join(synth, 'externals/LICENSE.fluidsynth.txt'), 'LICENSE.fluidsynth.txt'],
  [path.join(synth, 'LICENSE'), 'LICENSE.js-synthesizer.txt'],
  [kSoundfont, 'TimGM6mb.sf2'],
];
for (const [from, to] of copies) {
  if (!fs.existsSync(from)) die(from + ' is missing');
  fs.copyFileSync(from, path.join(out, to));
}

let total = 0, compressed = 0, soundfont = 0;
for (const file of fs.readdirSync(out)) {
  const bytes = fs.readFileSync(path.join(out, file));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  if (file === 'TimGM6mb.sf2') soundfont = gz;
  total += bytes.length;
  compressed += gz;
}
const kb = (n) => (n / 1024).toFixed(0) + ' KB';
console.log(`${out}: ${kb(total)} (${kb(compressed)} compressed; ` +
            `${kb(compressed - soundfont)} without the soundfont)`);
