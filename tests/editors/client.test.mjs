// The VS Code extension's language client (editors/vscode/extension.js),
// loaded with a stand-in for the editor's API and run against the real
// storycomp --lsp: a script of a story's folder is taken for a story, the
// planted mistakes show as storycomp's warnings, a change is checked again,
// and the hover on a command word says what it does.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import Module, { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const storycomp = process.env.QSK_STORYCOMP;

// Just what extension.js uses of the editor's API, recording what it is given.
function standIn() {
  const events = { open: [], change: [], save: [], close: [] };
  const providers = {};
  const published = [];
  let changed = () => {};
  class Range {
    constructor(l1, c1, l2, c2) {
      Object.assign(this, { start: { line: l1, character: c1 }, end: { line: l2, character: c2 } });
    }
  }
  const on = (name) => (f) => {
    events[name].push(f);
    return { dispose() {} };
  };
  const api = {
    Range,
    Diagnostic: class {
      constructor(range, message, severity) {
        Object.assign(this, { range, message, severity });
      }
    },
    DiagnosticSeverity: { Error: 0, Warning: 1 },
    Hover: class {
      constructor(contents, range) {
        Object.assign(this, { contents, range });
      }
    },
    MarkdownString: class {
      constructor(value) {
        this.value = value;
      }
    },
    Location: class {
      constructor(uri, range) {
        Object.assign(this, { uri, range });
      }
    },
    CompletionItem: class {
      constructor(label, kind) {
        Object.assign(this, { label, kind });
      }
    },
    Uri: { parse: (s) => ({ toString: () => s }) },
    window: { showErrorMessage: (m) => published.push({ error: m }) },
    workspace: {
      getConfiguration: () => ({ get: (key, fallback) => (key === 'storycomp' ? storycomp : fallback) }),
      onDidOpenTextDocument: on('open'),
      onDidChangeTextDocument: on('change'),
      onDidSaveTextDocument: on('save'),
      onDidCloseTextDocument: on('close'),
      textDocuments: [],
    },
    languages: {
      createDiagnosticCollection: () => ({
        set(uri, list) {
          published.push({ uri: uri.toString(), list });
          changed();
        },
        dispose() {},
      }),
      setTextDocumentLanguage(document, id) {
        document.languageId = id;
        for (const f of events.open) f(document);
      },
      registerHoverProvider: (lang, p) => ((providers.hover = p), { dispose() {} }),
      registerDefinitionProvider: (lang, p) => ((providers.definition = p), { dispose() {} }),
      registerCompletionItemProvider: (lang, p) => ((providers.completion = p), { dispose() {} }),
    },
  };
  // The next publication that satisfies `ok`.
  const until = (ok) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no such diagnostics: ${JSON.stringify(published)}`)), 10000);
      changed = () => {
        const last = published[published.length - 1];
        if (ok(last)) {
          clearTimeout(timer);
          resolve(last);
        }
      };
    });
  return { api, events, providers, until };
}

function document(file, text) {
  return {
    uri: { scheme: 'file', toString: () => pathToFileURL(file).href },
    fileName: file,
    languageId: 'plaintext',
    version: 1,
    text,
    getText() {
      return this.text;
    },
  };
}

test('the client shows storycomp --lsp diagnostics and hover', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qsk-client-'));
  // Two pictures and two palettes, as every story needs beside it.
  const picture = Buffer.from([0x10, 0, 0, 0, 8, 0, 1, 0, 0, 0, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0]);
  fs.writeFileSync(path.join(dir, 'LOGO.GDF'), Buffer.concat([picture, picture]));
  fs.writeFileSync(path.join(dir, 'LOGO.PAL'), Buffer.alloc(96, 0x20));
  for (const f of ['LOGO.MID', 'BYE.MID']) fs.writeFileSync(path.join(dir, f), 'MThd');
  const script = 'PSS 1\nhi\nFINALE\nEND\n';
  fs.writeFileSync(path.join(dir, 'STORY.txt'), script);
  const r = spawnSync(storycomp, ['--check', '--utf8', 'STORY'], { cwd: dir, encoding: 'utf8' });
  const want = r.stderr.trim().split('\n');
  assert.ok(want.length >= 2, r.stderr);

  const s = standIn();
  const load = Module._load;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? s.api : load.call(this, request, ...rest);
  };
  let extension;
  try {
    extension = require(path.join(root, 'editors/vscode/extension.js'));
  } finally {
    Module._load = load;
  }
  const subscriptions = [];
  extension.activate({ subscriptions });

  const doc = document(path.join(dir, 'STORY.txt'), script);
  let shown = s.until((p) => p.uri === doc.uri.toString());
  for (const f of s.events.open) f(doc);
  assert.equal(doc.languageId, 'qstory', "a .txt beside LOGO.GDF is a story's script");
  const first = await shown;
  const lines = first.list.map(
    (d) =>
      `STORY.txt:${d.range.start.line + 1}:${d.range.start.character + 1}: warning: ${d.message} [-W${d.code}]`,
  );
  assert.deepEqual(lines, want);
  assert.ok(first.list.every((d) => d.severity === s.api.DiagnosticSeverity.Warning));

  shown = s.until((p) => p.uri === doc.uri.toString());
  doc.text = 'PS 1\nhi\nEND\n';
  doc.version = 2;
  for (const f of s.events.change) f({ document: doc });
  assert.deepEqual((await shown).list, [], 'the mended script has no warnings');

  const hover = await s.providers.hover.provideHover(doc, { line: 0, character: 1 });
  assert.match(hover.contents.value, /\*\*PS n\*\*/);
  const words = await s.providers.completion.provideCompletionItems(doc, { line: 2, character: 1 });
  assert.ok(words.some((i) => i.label === 'TAS'), JSON.stringify(words));

  for (const d of subscriptions) d.dispose();
});
