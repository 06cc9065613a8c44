#!/usr/bin/env node
// Makes the static web site that plays a story:
//   make-site.mjs WEB_BIN STORY_DIR OUT [NAME]
//   make-site.mjs --check STORY_DIR OUT [NAME]
// WEB_BIN holds the web build's storyplay.js and storyplay.wasm (and, where
// the package installs it, the synthesizer in js-synthesizer/). The story's
// files are packed into story.dat, listed in story.json: the files the player
// can open, the story files, pictures, palettes and songs (NAME.str, .GDF,
// .PAL, .MID, the logo's among them) under DOS names, and nothing else (not
// the author's scripts, PNGs and tunes, not hidden files, not what the player
// writes itself). NAME is the story to play (default: the one named like the
// folder, or the folder's only story). OUT gets index.html, page.js, the
// program, the synthesizer, the soundfont and the story, an icon, the web
// app's manifest and the service worker that keeps them for offline
// reading (sw.js, with the list of the site's files); it may not be
// STORY_DIR or lie inside it. Its total size is printed, with and without
// the soundfont, as served gzip-compressed.
// --check looks at the arguments only (what `./kit web` does before it
// builds anything). Every failure is one line on stderr: status 2 for the
// arguments, 1 for a file that cannot be read or written.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const kSoundfont = process.env.QSK_SOUNDFONT || '/usr/share/sounds/sf2/TimGM6mb.sf2';
// What the player opens: an 8.3 name with one of these extensions. Its
// variables and save slots (QUON.SAV, QSLOTn.SAV) are none of them.
const kPlayerFile = /^[A-Za-z0-9_$~!#%&'(){}^@`-]{1,8}\.(STR|GDF|PAL|MID)$/i;
// No file of a story is larger: a GDF holds at most 255 records of 64 KB.
const kMaxFile = 64 * 1024 * 1024;

function die(message, status = 1) {
  console.error('make-site: ' + message);
  process.exit(status);
}

// A file system error as a line: the path and the reason, without a trace.
function reason(error) {
  const why = { ENOENT: 'no such file or folder', EACCES: 'permission denied',
                ENOTDIR: 'not a folder', EISDIR: 'a folder', ENOSPC: 'no space left on the disk',
                EROFS: 'a read-only file system', EEXIST: 'exists already' }[error.code];
  return why || error.message.split('\n')[0];
}

// The path with every part that exists resolved (links, "..").
function resolved(p) {
  const abs = path.resolve(p);
  let existing = abs, rest = '';
  while (!fs.existsSync(existing)) {
    rest = path.join(path.basename(existing), rest);
    const up = path.dirname(existing);
    if (up === existing) break;
    existing = up;
  }
  return path.join(fs.realpathSync(existing), rest);
}

// The arguments, checked before anything is built or written: the story's
// folder, its files, the story to play and the output folder.
function check(storyDir, out, nameArg) {
  if (!storyDir || !out) die('usage: make-site.mjs WEB_BIN STORY_DIR OUT [NAME]', 2);
  if (!fs.statSync(storyDir, { throwIfNoEntry: false })?.isDirectory())
    die(storyDir + ': not a folder', 2);
  let entries;
  try {
    entries = fs.readdirSync(storyDir, { withFileTypes: true });
  } catch (e) {
    die(storyDir + ': ' + reason(e));
  }
  // Regular files only: a link or a FIFO is no file of the story.
  const files = entries.filter((e) => e.isFile() && kPlayerFile.test(e.name)).map((e) => e.name)
    .sort();
  for (const file of files) {
    const size = fs.statSync(path.join(storyDir, file)).size;
    if (size > kMaxFile)
      die(`${path.join(storyDir, file)}: ${(size / 1048576).toFixed(0)} MB, larger than any file ` +
          `of a story (${kMaxFile / 1048576} MB)`, 2);
  }
  const dir = resolved(storyDir), to = resolved(out);
  if (to === dir || to.startsWith(dir + path.sep))
    die(out + ': the site would be written into the story\'s folder ' + storyDir +
        ' (and packed into the next site); give a folder outside it', 2);
  const outStat = fs.statSync(out, { throwIfNoEntry: false });
  if (outStat && !outStat.isDirectory()) die(out + ': not a folder', 2);
  // The nearest folder that exists must let us make OUT or write into it.
  let parent = path.resolve(out);
  while (!fs.existsSync(parent)) parent = path.dirname(parent);
  try {
    fs.accessSync(parent, fs.constants.W_OK | fs.constants.X_OK);
  } catch (e) {
    die(out + ': cannot be written (' + parent + ': ' + reason(e) + ')', 2);
  }
  const stories = files.filter((n) => /\.STR$/i.test(n)).map((n) => n.slice(0, -4));
  let name = nameArg;
  if (!name) {
    const folder = path.basename(path.resolve(storyDir)).toUpperCase();
    name = stories.find((s) => s.toUpperCase() === folder) || (stories.length === 1 ? stories[0] : '');
    if (!name)
      die(storyDir + ': which story? name one of: ' + (stories.join(' ') || '(no .STR file)'), 2);
  }
  if (!stories.some((s) => s.toUpperCase() === name.toUpperCase()))
    die(storyDir + ': no story ' + name + '.STR', 2);

  return { files, name };
}

// Writes `bytes` as OUT/NAME: aside first, then renamed over the name, so a
// link there is replaced, never written through.
function put(out, name, bytes) {
  const temp = path.join(out, `.${name}.${process.pid}.part`);
  try {
    fs.writeFileSync(temp, bytes, { flag: 'wx' });
    fs.renameSync(temp, path.join(out, name));
  } catch (e) {
    fs.rmSync(temp, { force: true });
    die(path.join(out, name) + ': ' + reason(e));
  }
}

function read(file) {
  try {
    return fs.readFileSync(file);
  } catch (e) {
    die(file + ': ' + reason(e));
  }
}

const args = process.argv.slice(2);
if (args[0] === '--check') {
  check(args[1], args[2], args[3]);
  process.exit(0);
}
const [webBin, storyDir, out, nameArg] = args;
if (!webBin) die('usage: make-site.mjs WEB_BIN STORY_DIR OUT [NAME]', 2);
const { files: names, name } = check(storyDir, out, nameArg);

// The synthesizer: installed beside the web build (storyweb), or the
// checkout's npm package.
let synth = path.join(webBin, 'js-synthesizer');
if (!fs.existsSync(synth)) synth = path.join(root, 'node_modules/js-synthesizer');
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
for (const [from] of copies)
  if (!fs.existsSync(from)) die(from + ' is missing');

try {
  fs.mkdirSync(out, { recursive: true });
} catch (e) {
  die(out + ': ' + reason(e));
}
const files = [];
const chunks = [];
for (const file of names) {
  const bytes = read(path.join(storyDir, file));
  files.push({ name: file, size: bytes.length });
  chunks.push(bytes);
}
put(out, 'story.dat', Buffer.concat(chunks));

// The story's own title: a record TITLE ... among those before its first
// command (story/storycaption.h), in Johab, which glibc's iconv turns into
// UTF-8. Empty when the story names none.
function storyTitle(file) {
  const bytes = read(file);
  const command = /^(PM|TAS|TAE|VR|VW|VN|GT|M|MN|PS|TS|PI|SPI|TPI|TAT|BAND|FSPI|FPI)( |$)|^(CLS|SM|FI|FO|END)/i;
  for (let at = 27; at < bytes.length; at += 1 + bytes[at]) {
    const record = Buffer.from(bytes.subarray(at + 1, at + 1 + Math.min(bytes[at], 80)))
      .map((b) => (b - 0xF0) & 0xFF);
    let end = record.indexOf(0);
    if (end < 0) end = record.length;
    const nl = record.indexOf(0x0A);
    const text = record.subarray(0, nl >= 0 && nl < end ? nl : end);
    const head = text.toString('latin1');
    if (/^TITLE /i.test(head) && text.length > 6) {
      const r = spawnSync('iconv', ['-f', 'JOHAB', '-t', 'UTF-8'], { input: text.subarray(6) });
      return r.status === 0 ? r.stdout.toString('utf8') : '';
    }
    if (command.test(head)) return '';
  }
  return '';
}
const storyFile = names.find((n) => n.toUpperCase() === name.toUpperCase() + '.STR');
const title = storyFile ? storyTitle(path.join(storyDir, storyFile)) : '';
const escaped = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
put(out, 'story.json', JSON.stringify(title ? { name, title, files } : { name, files }, null, 1) + '\n');
for (const [from, to] of copies)
  put(out, to, to === 'index.html' && title
    ? read(from).toString('utf8').replace(/<title>[^<]*<\/title>/, '<title>' + escaped(title) + '</title>')
    : read(from));

// The icon (the favicon, the home screen's), the web app's manifest with the
// story's name, and the service worker with the site's files and a version
// that is the sum of their bytes, so that a new site replaces what is kept.
put(out, 'icon.svg',
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">' +
    '<rect width="64" height="64" rx="12" fill="#1a2a6c"/>' +
    '<path d="M14 46V16h14a10 10 0 0 1 0 20h-6v10z" fill="#fff"/>' +
    '<circle cx="46" cy="40" r="8" fill="#f6c945"/></svg>\n');
put(out, 'manifest.webmanifest', JSON.stringify({
  name: title || name, short_name: name, lang: 'ko', start_url: './', scope: './', display: 'fullscreen',
  background_color: '#000000', theme_color: '#000000',
  icons: [{ src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' }],
}, null, 1) + '\n');
const siteFiles = [...copies.map(([, to]) => to), 'story.dat', 'story.json', 'icon.svg',
                   'manifest.webmanifest'].sort();
const sum = crypto.createHash('sha256');
for (const file of siteFiles) sum.update(file).update(read(path.join(out, file)));
put(out, 'sw.js', read(path.join(here, 'sw.js')).toString()
  .replace('QSK_SITE_VERSION', JSON.stringify(sum.digest('hex').slice(0, 16)))
  .replace('QSK_SITE_FILES', JSON.stringify(siteFiles)));

let total = 0, compressed = 0, soundfont = 0;
for (const [, file] of [...copies, [null, 'story.dat'], [null, 'story.json']]) {
  const bytes = read(path.join(out, file));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  if (file === 'TimGM6mb.sf2') soundfont = gz;
  total += bytes.length;
  compressed += gz;
}
const kb = (n) => (n / 1024).toFixed(0) + ' KB';
console.log(`${out}: ${kb(total)} (${kb(compressed)} compressed; ` +
            `${kb(compressed - soundfont)} without the soundfont)`);
