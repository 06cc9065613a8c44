// Quonfield Story Kit for VS Code: story scripts get their colours from the
// grammar, and storycomp's checks, hover, go-to and completion from
// `storycomp --lsp`, the kit's language server. The client is this file
// alone (the messages are few), so the folder needs nothing installed beside
// it.
'use strict';

const vscode = require('vscode');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const LANGUAGE = 'qstory';

// One storycomp --lsp: JSON-RPC messages after a Content-Length header.
class Server {
  constructor(command, onNotify) {
    this.pending = new Map();
    this.nextId = 1;
    this.input = Buffer.alloc(0);
    this.onNotify = onNotify;
    this.process = childProcess.spawn(command, ['--lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.process.on('error', (err) => {
      vscode.window.showErrorMessage(`Quonfield Story Kit: cannot start ${command}: ${err.message}`);
      for (const p of this.pending.values()) p.resolve(null);
      this.pending.clear();
    });
    this.process.stdout.on('data', (chunk) => this.read(chunk));
  }

  read(chunk) {
    this.input = Buffer.concat([this.input, chunk]);
    for (;;) {
      const head = this.input.indexOf('\r\n\r\n');
      if (head < 0) return;
      const found = /Content-Length: *(\d+)/i.exec(this.input.subarray(0, head).toString('ascii'));
      const length = found ? Number(found[1]) : 0;
      if (this.input.length < head + 4 + length) return;
      const body = this.input.subarray(head + 4, head + 4 + length).toString('utf8');
      this.input = this.input.subarray(head + 4 + length);
      this.receive(JSON.parse(body));
    }
  }

  receive(message) {
    if (message.id !== undefined && this.pending.has(message.id)) {
      const p = this.pending.get(message.id);
      this.pending.delete(message.id);
      p.resolve(message.error ? null : message.result);
    } else if (message.method) {
      this.onNotify(message.method, message.params);
    }
  }

  send(message) {
    const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }), 'utf8');
    this.process.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.process.stdin.write(body);
  }

  request(method, params) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, { resolve });
      this.send({ id, method, params });
    });
  }

  notify(method, params) {
    this.send({ method, params });
  }
}

// A .txt file is taken for a story script when its folder holds LOGO.GDF
// (every story needs it) or the script's story file NAME.str.
function isStoryScript(document) {
  if (document.uri.scheme !== 'file' || !/\.txt$/i.test(document.fileName)) return false;
  let names;
  try {
    names = fs.readdirSync(path.dirname(document.fileName)).map((n) => n.toUpperCase());
  } catch {
    return false;
  }
  const story = path.basename(document.fileName).replace(/\.txt$/i, '.STR').toUpperCase();
  return names.includes('LOGO.GDF') || names.includes(story);
}

const range = (r) => new vscode.Range(r.start.line, r.start.character, r.end.line, r.end.character);
const position = (document, p) => ({
  textDocument: { uri: document.uri.toString() },
  position: { line: p.line, character: p.character },
});

function activate(context) {
  const settings = vscode.workspace.getConfiguration('quonfieldStory');
  const diagnostics = vscode.languages.createDiagnosticCollection('storycomp');
  context.subscriptions.push(diagnostics);

  const server = new Server(settings.get('storycomp', 'storycomp'), (method, params) => {
    if (method !== 'textDocument/publishDiagnostics') return;
    diagnostics.set(
      vscode.Uri.parse(params.uri),
      params.diagnostics.map((d) => {
        const shown = new vscode.Diagnostic(
          range(d.range),
          d.message,
          d.severity === 1 ? vscode.DiagnosticSeverity.Error : vscode.DiagnosticSeverity.Warning,
        );
        shown.source = d.source;
        // The kind of the warning, which -Wno-KIND names.
        if (d.code !== undefined) shown.code = d.code;
        return shown;
      }),
    );
  });
  const started = server.request('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: {},
    initializationOptions: { utf8: settings.get('utf8', true) },
  });
  started.then(() => server.notify('initialized', {}));

  const open = (document) => {
    if (document.languageId !== LANGUAGE) {
      if (document.languageId === 'plaintext' && isStoryScript(document))
        vscode.languages.setTextDocumentLanguage(document, LANGUAGE);
      return;
    }
    started.then(() =>
      server.notify('textDocument/didOpen', {
        textDocument: {
          uri: document.uri.toString(),
          languageId: LANGUAGE,
          version: document.version,
          text: document.getText(),
        },
      }),
    );
  };
  const ours = (document) => document.languageId === LANGUAGE;
  context.subscriptions.push(
    vscode.workspace.onDidOpenTextDocument(open),
    vscode.workspace.onDidChangeTextDocument((e) => {
      if (!ours(e.document)) return;
      server.notify('textDocument/didChange', {
        textDocument: { uri: e.document.uri.toString(), version: e.document.version },
        contentChanges: [{ text: e.document.getText() }],
      });
    }),
    vscode.workspace.onDidSaveTextDocument((document) => {
      if (ours(document))
        server.notify('textDocument/didSave', { textDocument: { uri: document.uri.toString() } });
    }),
    vscode.workspace.onDidCloseTextDocument((document) => {
      if (!ours(document)) return;
      server.notify('textDocument/didClose', { textDocument: { uri: document.uri.toString() } });
    }),
    vscode.languages.registerHoverProvider(LANGUAGE, {
      async provideHover(document, p) {
        const h = await server.request('textDocument/hover', position(document, p));
        return h ? new vscode.Hover(new vscode.MarkdownString(h.contents.value), range(h.range)) : null;
      },
    }),
    vscode.languages.registerDefinitionProvider(LANGUAGE, {
      async provideDefinition(document, p) {
        const d = await server.request('textDocument/definition', position(document, p));
        return d ? new vscode.Location(vscode.Uri.parse(d.uri), range(d.range)) : null;
      },
    }),
    vscode.languages.registerCompletionItemProvider(
      LANGUAGE,
      {
        async provideCompletionItems(document, p) {
          const items = (await server.request('textDocument/completion', position(document, p))) || [];
          return items.map((i) => {
            // LSP numbers its kinds from 1, VS Code from 0.
            const item = new vscode.CompletionItem(i.label, i.kind - 1);
            item.detail = i.detail;
            if (i.documentation) item.documentation = new vscode.MarkdownString(i.documentation.value);
            return item;
          });
        },
      },
      ' ',
    ),
    {
      dispose() {
        server.request('shutdown', null).then(() => server.notify('exit', null));
      },
    },
  );
  vscode.workspace.textDocuments.forEach(open);
}

function deactivate() {}

module.exports = { activate, deactivate };
