// make-site.mjs (what `./kit web DIR OUT` runs) on a story folder as an
// author leaves it: only the files the player opens are packed, and an OUT
// in the story's folder, an OUT that is a file or a file too large for any
// story is refused in one line before anything is written. The web build's
// program is stood in for by two small files: the site is not played here.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const makeSite = path.join(root, 'front/web/make-site.mjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qsk-site-'));
const webBin = path.join(work, 'bin');
fs.mkdirSync(webBin);
fs.writeFileSync(path.join(webBin, 'storyplay.js'), '// the program\n');
fs.writeFileSync(path.join(webBin, 'storyplay.wasm'), 'wasm');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// The player's files, and what else an author keeps beside them.
const kPacked = ['BYE.MID', 'DEMO.str', 'LOGO.GDF', 'LOGO.MID', 'LOGO.PAL', 'NIGHT.gdf'];
const kLeftOut = ['DEMO.txt', 'NIGHT.png', 'SONG.abc', '.env', 'QUON.SAV', 'QSLOT1.SAV',
                  'notes.md', 'LONGERNAME.GDF', 'TWO WORDS.PAL'];
function storyFolder(name) {
  const dir = path.join(work, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir);
  for (const f of [...kPacked, ...kLeftOut]) fs.writeFileSync(path.join(dir, f), 'bytes of ' + f);
  fs.symlinkSync('/etc/passwd', path.join(dir, 'LINK.GDF'));
  return dir;
}
// Every file of the folder and its bytes.
function contents(dir) {
  return fs.readdirSync(dir).sort().map((f) => {
    const p = path.join(dir, f);
    return [f, fs.lstatSync(p).isSymbolicLink() ? 'link' : fs.readFileSync(p, 'latin1')];
  });
}
function site(...args) {
  return spawnSync(process.execPath, [makeSite, webBin, ...args], { encoding: 'utf8' });
}
// One line of its own on stderr, no trace of the script's insides.
function refusedInOneLine(run, says) {
  assert.equal(run.status, 2, run.stderr);
  assert.match(run.stderr, /^make-site: [^\n]*\n$/, 'one line: ' + run.stderr);
  assert.ok(run.stderr.includes(says), run.stderr);
}

test('packs only the files the player opens, under DOS names', () => {
  const dir = storyFolder('story'), out = path.join(work, 'site');
  const run = site(dir, out, 'DEMO');
  assert.equal(run.status, 0, run.stderr);
  const list = JSON.parse(fs.readFileSync(path.join(out, 'story.json'), 'utf8'));
  assert.equal(list.name, 'DEMO');
  assert.deepEqual(list.files.map((f) => f.name), kPacked);
  const want = Buffer.concat(kPacked.map((f) => fs.readFileSync(path.join(dir, f))));
  assert.deepEqual(fs.readFileSync(path.join(out, 'story.dat')), want);
});

test('an OUT that is the story folder or inside it is refused and the folder stays', () => {
  const dir = storyFolder('same');
  const before = contents(dir);
  for (const out of [dir, dir + '/', path.join(dir, 'site'), path.join(dir, '..', 'same')]) {
    refusedInOneLine(site(dir, out, 'DEMO'), "the story's folder");
    assert.deepEqual(contents(dir), before, out);
  }
  fs.symlinkSync(dir, path.join(work, 'alias'));
  refusedInOneLine(site(dir, path.join(work, 'alias'), 'DEMO'), "the story's folder");
  assert.deepEqual(contents(dir), before);
  // The check alone, as ./kit web makes it before it builds.
  const check = spawnSync(process.execPath, [makeSite, '--check', dir, dir, 'DEMO'],
                          { encoding: 'utf8' });
  refusedInOneLine(check, "the story's folder");
});

test('other bad arguments are one line each', () => {
  const dir = storyFolder('bad');
  fs.writeFileSync(path.join(work, 'a-file'), 'x');
  refusedInOneLine(site(dir, path.join(work, 'a-file'), 'DEMO'), 'not a folder');
  refusedInOneLine(site(path.join(work, 'nowhere'), path.join(work, 'o1'), 'DEMO'), 'not a folder');
  refusedInOneLine(site(dir, path.join(work, 'o2'), 'OTHER'), 'no story OTHER.STR');
  fs.writeFileSync(path.join(dir, 'NIGHT.str'), 'a second story');
  refusedInOneLine(site(dir, path.join(work, 'o3')), 'which story? name one of: DEMO NIGHT');
  // A picture file of 3 GiB (sparse), larger than any story's.
  fs.truncateSync(path.join(dir, 'LOGO.GDF'), 3 * 1024 ** 3);
  refusedInOneLine(site(dir, path.join(work, 'o4'), 'DEMO'), 'larger than any file of a story');
  for (const out of ['o1', 'o2', 'o3', 'o4']) assert.ok(!fs.existsSync(path.join(work, out)), out);
});

// The story's own title (a record TITLE before its first command, in Johab)
// is the page's and its tab's title; a story without one keeps the kit's.
test("the story's own title is the page's title", () => {
  const dir = storyFolder('titled'), out = path.join(work, 'site-titled');
  const shift = (t) => Buffer.from(t, 'latin1').map((b) => (b + 0xF0) & 0xFF);
  const record = (t) => Buffer.concat([Buffer.from([t.length]), shift(t)]);
  const header = Buffer.concat([Buffer.from('Quonfield Story Data File\0\x1A', 'latin1')]);
  // TITLE 감나무 & co, then a command, then a TITLE the player passes over
  fs.writeFileSync(path.join(dir, 'DEMO.str'), Buffer.concat([header,
    record('OPENING x\n'), record('TITLE \x88\x71\x90\x61\xa2\x81 & co\n'), record('PS 0\n'),
    record('TITLE later\n')]));
  const run = site(dir, out, 'DEMO');
  assert.equal(run.status, 0, run.stderr);
  const list = JSON.parse(fs.readFileSync(path.join(out, 'story.json'), 'utf8'));
  assert.equal(list.title, '감나무 & co');
  assert.match(fs.readFileSync(path.join(out, 'index.html'), 'utf8'), /<title>감나무 &amp; co<\/title>/);

  const plain = storyFolder('plain'), out2 = path.join(work, 'site-plain');
  assert.equal(site(plain, out2, 'DEMO').status, 0);
  assert.equal(JSON.parse(fs.readFileSync(path.join(out2, 'story.json'), 'utf8')).title, undefined);
  assert.match(fs.readFileSync(path.join(out2, 'index.html'), 'utf8'), /<title>Quonfield Story Kit<\/title>/);
});
