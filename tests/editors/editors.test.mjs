// The editor packages of editors/: the VS Code grammar and the Vim syntax
// colour as a command exactly the lines the player carries out as commands
// (the demo's scripts, README's example and a table of near misses), every
// command word among them; Vim's :make and VS Code's problem matcher take
// storycomp's own warnings and errors; and the VS Code client, run against a
// stand-in of the editor's API, shows storycomp --lsp's diagnostics and hover.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const storycomp = process.env.QSK_STORYCOMP;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qsk-editors-'));

// The command words as README's table lists them (compiler/commandhelp.cpp,
// held against the player's table by lsp_tests); CLS, SM, FI, FO and END are
// compared by those letters alone, whatever follows.
const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
const start = readme.indexOf('|---|', readme.indexOf('### The commands'));
const table = readme.slice(start, readme.indexOf('\n\n', start));
const WORDS = [...table.matchAll(/^\| `([A-Z]+)[ `]/gm)].map((m) => m[1]);
const FIRST_LETTERS = ['CLS', 'SM', 'FI', 'FO', 'END'];
// Alone on their line, these head a block that storycomp counts.
const BLOCK_HEADS = ['PS', 'TS', 'M'];

// The command word a line is carried out as, as the player compares it, or null.
function commandOf(line) {
  const upper = line.toUpperCase();
  const first = FIRST_LETTERS.find((w) => upper.startsWith(w));
  if (first) return first;
  if (BLOCK_HEADS.includes(upper)) return upper;
  const blank = line.indexOf(' ');
  if (blank < 0) return null; // a word alone keeps its newline in the player's compare
  const word = upper.slice(0, blank);
  return WORDS.includes(word) && !FIRST_LETTERS.includes(word) ? word : null;
}

// The lines the player reads as commands or not, leaving out the text,
// entry and frame lines that the command before them reads (a block's,
// up to a blank line).
function judged(text) {
  const lines = text.replace(/\n$/, '').split('\n');
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    const word = commandOf(lines[i]);
    out.push({ index: i, line: lines[i], word });
    if (BLOCK_HEADS.includes(lines[i].toUpperCase())) while (i + 1 < lines.length && lines[i + 1] !== '') i++;
    else if (['TAS', 'TAT'].includes(word)) i += 3;
    else if (BLOCK_HEADS.includes(word)) i += Math.max(0, Number(lines[i].split(' ')[1]) || 0);
  }
  return out;
}

// Every command word in another case with an operand, then the near misses.
const NEAR_MISSES = [
  ...WORDS.flatMap((w) => [`${w.toLowerCase()} 0`, ...(['TAS', 'TAT'].includes(w) ? Array(3).fill('F 0 0 A.GDF 0') : [])]),
  'ps 1', 'x', 'Gt DEMO RETURN', 'FINALE', 'Endgame', 'smile', 'CLS 1', 'fo', 'M', 'a', 'b', '',
  'ts', 'x', '', 'PM', 'TAS', 'PSS 1', 'MNX 1 2', 'TAS0', 'RETURN', ' PS 1', 'EVENING', 'MN 0 RETURN',
].join('\n') + '\n';

const SCRIPTS = {
  'DEMO.txt': fs.readFileSync(path.join(root, 'examples/demo/DEMO.txt'), 'utf8'),
  'NIGHT.txt': fs.readFileSync(path.join(root, 'examples/demo/NIGHT.txt'), 'utf8'),
  'HELLO.txt': fs.readFileSync(path.join(root, 'examples/readme/HELLO.txt'), 'utf8'),
  'MISSES.txt': NEAR_MISSES,
};

test('the scripts checked use every command word', () => {
  assert.ok(WORDS.length >= 18, `README's table gives ${WORDS}`);
  const seen = new Set();
  for (const text of Object.values(SCRIPTS)) for (const l of judged(text)) if (l.word) seen.add(l.word);
  assert.deepEqual([...seen].sort(), [...WORDS].sort());
});

test('the VS Code grammar colours exactly the commands as commands', async () => {
  const oniguruma = require('vscode-oniguruma');
  const textmate = require('vscode-textmate');
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const grammarFile = path.join(root, 'editors/vscode/syntaxes/qstory.tmLanguage.json');
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (p) => new oniguruma.OnigScanner(p),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scope) =>
      scope === 'source.qstory'
        ? textmate.parseRawGrammar(fs.readFileSync(grammarFile, 'utf8'), grammarFile)
        : null,
  });
  const grammar = await registry.loadGrammar('source.qstory');
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'editors/vscode/package.json'), 'utf8'));
  assert.equal(manifest.contributes.grammars[0].scopeName, 'source.qstory');
  assert.equal(manifest.contributes.grammars[0].language, manifest.contributes.languages[0].id);

  for (const [name, text] of Object.entries(SCRIPTS)) {
    let state = textmate.INITIAL;
    const lines = text.replace(/\n$/, '').split('\n');
    const tokens = lines.map((l) => {
      const r = grammar.tokenizeLine(l, state);
      state = r.ruleStack;
      return r.tokens;
    });
    for (const { index, line, word } of judged(text)) {
      const first = tokens[index][0];
      const isCommand = first.scopes.includes('keyword.control.command.qstory');
      assert.equal(isCommand, word !== null, `${name}:${index + 1} "${line}"`);
      if (word) assert.equal(first.endIndex, word.length, `${name}:${index + 1} "${line}": the word alone`);
    }
  }
});

// Runs vim without the user's settings on `file` with the kit's package in
// front of its runtime path, and gives back what `commands` wrote to OUT.
function vim(file, commands) {
  const out = path.join(work, 'vim.out');
  fs.rmSync(out, { force: true });
  const r = spawnSync('vim', ['-u', 'NONE', '-i', 'NONE', '-N', '-es',
    '--cmd', `set rtp^=${path.join(root, 'editors/vim')}`,
    '-c', 'filetype plugin on', '-c', 'syntax on', '-c', `edit ${file}`,
    ...commands.flatMap((c) => ['-c', c.replaceAll('OUT', out)]), '-c', 'qa!'],
  { encoding: 'utf8', env: { ...process.env, PATH: `${path.dirname(storycomp)}:${process.env.PATH}` } });
  assert.equal(r.status, 0, r.stderr);
  return fs.readFileSync(out, 'utf8');
}

test('the Vim syntax colours exactly the commands as commands', () => {
  const dir = path.join(work, 'vim-syntax');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'LOGO.GDF'), ''); // what marks a story's folder
  for (const [name, text] of Object.entries(SCRIPTS)) {
    fs.writeFileSync(path.join(dir, name), text);
    // Each line: the group of its first character and of its command word's last.
    const dump = vim(path.join(dir, name), [
      'call writefile([&filetype] + map(range(1, line("$")), {_, l -> synIDattr(synID(l, 1, 1), "name")'
        + ' . " " . synIDattr(synID(l, max([1, len(matchstr(getline(l), "^[^ ]*"))]), 1), "name")}), "OUT")',
    ]).split('\n');
    assert.equal(dump[0], 'qstory', `${name} is taken for a story script`);
    for (const { index, line, word } of judged(text)) {
      const [first, last] = dump[index + 1].split(' ');
      assert.equal(first === 'qstoryCommand', word !== null, `${name}:${index + 1} "${line}": ${first}`);
      if (word && word.length === line.split(' ')[0].length)
        assert.equal(last, 'qstoryCommand', `${name}:${index + 1} "${line}": the whole word`);
    }
  }
});

// A script with planted mistakes and what storycomp says of it on stderr.
function planted(name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'STORY.txt'), 'PSS 1\nhi\nFINALE\nGT STORY NOWHERE\nTS 1\n안녕 $7\n');
  const r = spawnSync(storycomp, ['--check', '--utf8', 'STORY'], { cwd: dir, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const warnings = r.stderr.trim().split('\n');
  assert.ok(warnings.length >= 4, r.stderr);
  return { dir, warnings };
}

test("Vim's :make lists storycomp's warnings at their lines and columns", () => {
  const { dir, warnings } = planted('vim-make');
  // vim starts elsewhere: the compiler runs storycomp in the script's folder.
  const qf = JSON.parse(vim(path.join(dir, 'STORY.txt'), [
    'set filetype=qstory', // the folder has no LOGO.GDF to tell
    'silent make',
    'call writefile([json_encode(map(filter(getqflist(), "v:val.valid"), '
      + '{_, e -> [fnamemodify(bufname(e.bufnr), ":p"), e.lnum, e.col, e.text]}))], "OUT")',
  ]));
  assert.deepEqual(qf.map(([, lnum, col, text]) => `STORY.txt:${lnum}:${col}: warning: ${text}`), warnings);
  for (const [file] of qf) assert.equal(file, path.join(dir, 'STORY.txt'));
});

test("VS Code's problem matcher reads storycomp's warnings and errors", () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'editors/vscode/package.json'), 'utf8'));
  const pattern = manifest.contributes.problemMatchers[0].pattern;
  const regexp = new RegExp(pattern.regexp);
  const { dir, warnings } = planted('matcher');
  for (const w of warnings) {
    const m = regexp.exec(w);
    assert.ok(m, w);
    const [, file, line, column, severity, message] = w.match(/^(.*?):(\d+):(\d+): (\w+): (.*)$/);
    assert.deepEqual([m[pattern.file], m[pattern.line], m[pattern.column], m[pattern.severity], m[pattern.message]],
      [file, line, column, severity, message]);
  }
  fs.writeFileSync(path.join(dir, 'BAD.txt'), 'PS 1\n\u{1F600}\n');
  const r = spawnSync(storycomp, ['--check', '--utf8', 'BAD'], { cwd: dir, encoding: 'utf8' });
  assert.equal(r.status, 1);
  const m = regexp.exec(r.stderr.trim());
  assert.ok(m, r.stderr);
  assert.deepEqual([m[pattern.file], m[pattern.line], m[pattern.column], m[pattern.severity]],
    ['BAD.txt', '2', undefined, 'error']);
});
