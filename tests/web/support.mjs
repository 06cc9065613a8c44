// What the story page's tests share: a static server on the loopback, the
// browsers (Debian's chromium and firefox-esr, headless, through
// puppeteer-core; never a downloaded one), a story page opened and started,
// and PNG pixels.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.json': 'application/json',
  '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// Serves `dir` on 127.0.0.1 at a free port.
export async function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = path.join(dir, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    if (file.endsWith('/')) file += 'index.html';
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// The first of `names` found on PATH.
export function onPath(...names) {
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  return null;
}

// Debian's chromium, headless; the network is closed, so nothing it would
// fetch on its own is asked for.
export async function chromium() {
  const executablePath = process.env.QSK_CHROMIUM || onPath('chromium', 'chromium-browser');
  if (!executablePath) throw new Error('chromium is not installed (./kit test installs it)');
  // puppeteer gives each launch a fresh profile folder and removes it after.
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--autoplay-policy=user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, headless: true, args, pipe: true });
}

// Debian's firefox-esr, headless, through WebDriver BiDi.
export async function firefox() {
  const executablePath = process.env.QSK_FIREFOX || onPath('firefox-esr', 'firefox');
  if (!executablePath) throw new Error('firefox-esr is not installed (./kit test installs it)');
  return puppeteer.launch({ browser: 'firefox', executablePath, headless: true,
                            extraPrefsFirefox: { 'media.autoplay.default': 0 } });
}

// Opens the story page at `url` (with `query`), records each prompt's canvas
// and the synthesizer's messages, and starts the story as the reader's tap
// would. Resolves with the page once the program runs.
export async function openStory(browser, url, query = '', viewport = { width: 800, height: 600 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => { window.qskRecord = {}; });
  await page.goto(url + (query ? '?' + query : ''));
  await page.waitForFunction(() => window.qskPage && window.qskPage.state !== 'loading',
                             { timeout: 60000 });
  const state = await page.evaluate(() => window.qskPage.state);
  if (state !== 'ready') throw new Error('page not ready: ' + (await pageErrors(page)));
  await page.click('#start');
  return page;
}

export async function pageErrors(page) {
  return page.evaluate(() => JSON.stringify(window.qskPage && window.qskPage.errors));
}

// Waits until the program has ended and every message reached the synthesizer.
export async function waitForEnd(page, timeout = 240000) {
  await page.waitForFunction(
    () => window.qskPage.state === 'ended' && window.qskPage.midiPending() === 0,
    { timeout, polling: 100 });
  return page.evaluate(() => window.qskPage.exit);
}

// RGB bytes of a PNG file or data URL, with its size.
export function pngPixels(source) {
  const bytes = source.startsWith('data:')
    ? Buffer.from(source.slice(source.indexOf(',') + 1), 'base64')
    : fs.readFileSync(source);
  const png = PNG.sync.read(bytes);
  const rgb = Buffer.alloc(png.width * png.height * 3);
  for (let i = 0, j = 0; i < png.data.length; i += 4, j += 3) {
    rgb[j] = png.data[i];
    rgb[j + 1] = png.data[i + 1];
    rgb[j + 2] = png.data[i + 2];
  }
  return { width: png.width, height: png.height, rgb };
}

// ------------------------------------------------- the desktop's runs
export const storyplay = process.env.QSK_STORYPLAY;
export const demoFiles = process.env.QSK_DEMO_FILES;
export const work = process.env.QSK_WORK || fs.mkdtempSync('/tmp/qsk-web-');

// The desktop run: status, prompt snapshots (the last one, taken as the run
// ends, is not at a prompt) and the MIDI log, in a fresh copy of the demo.
export function desktop(name, keys, options) {
  const { dir, status } = desktopRun(name, keys, options);
  const snaps = path.join(dir, 'snap'), log = path.join(dir, 'midi.log');
  const pictures = fs.readdirSync(snaps).sort().map((f) => path.join(snaps, f));
  return { status, prompts: pictures.slice(0, -1), midi: midiMessages(log) };
}

// The run itself, in DIR/play; DIR/snap and DIR/midi.log beside it. The
// folder is a copy of the demo's, or of the one an earlier run (`from`) left;
// `load` is a save slot to start from, `resume` the automatic save.
export function desktopRun(name, keys, { from = demoFiles, load = 0, resume = false } = {}) {
  const dir = path.join(work, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.cpSync(from, path.join(dir, 'play'), { recursive: true });
  const snaps = path.join(dir, 'snap'), log = path.join(dir, 'midi.log');
  const run = spawnSync(storyplay, ['--headless', '--no-sound', '--snap', snaps, '--midi-log', log,
                                    '--keys', keys, '-C', path.join(dir, 'play'),
                                    ...(load ? ['--load', String(load)] : []),
                                    ...(resume ? ['--continue'] : []), 'DEMO']);
  return { dir, status: run.status };
}

// The log's bytes gathered into messages as a MIDI cable's receiver does
// (running status, system exclusive to F7, real-time bytes passed over),
// each with the time of the byte that completed it.
export function midiMessages(log) {
  const out = [];
  let status = 0, data = [], sysex = null;
  for (const line of fs.readFileSync(log, 'utf8').split('\n')) {
    if (!line) continue;
    const [us, hex] = line.split(' ');
    const b = parseInt(hex, 16);
    if (b >= 0xF8) continue;
    if (b === 0xF0) { sysex = [0xF0]; continue; }
    if (sysex && b === 0xF7) { out.push([Number(us), ...sysex, 0xF7]); sysex = null; continue; }
    if (sysex && b < 0x80) { sysex.push(b); continue; }
    sysex = null;
    if (b >= 0x80) { status = b < 0xF0 ? b : 0; data = []; continue; }
    if (!status) continue;
    data.push(b);
    const kind = status >> 4;
    if (data.length === (kind === 0xC || kind === 0xD ? 1 : 2)) {
      out.push([Number(us), status, ...data]);
      data = [];
    }
  }
  return out;
}

export function samePixels(canvasPng, desktopPng, what) {
  const a = pngPixels(canvasPng), b = pngPixels(desktopPng);
  assert.equal(`${a.width}x${a.height}`, `${b.width}x${b.height}`, `${what}: size`);
  if (a.rgb.equals(b.rgb)) return;
  let differ = 0;
  for (let i = 0; i < a.rgb.length; i += 3)
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) differ++;
  // The canvas beside the snapshot, to look at.
  const seen = desktopPng.replace(/\.png$/, '') + '.page.png';
  if (canvasPng.startsWith('data:'))
    fs.writeFileSync(seen, Buffer.from(canvasPng.slice(canvasPng.indexOf(',') + 1), 'base64'));
  assert.fail(`${what}: ${differ} pixels differ from ${desktopPng} (the page's: ${seen})`);
}

