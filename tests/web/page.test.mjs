// The demo's web page against the desktop storyplay: the same scripted keys
// through every branch of the demo's menus, given at prompts and at virtual
// times, played in chromium (?fast: virtual time unpaced, as headless) and by
// storyplay --headless. At each prompt the canvas equals the desktop's
// snapshot pixel for pixel, the messages the synthesizer was given equal the
// MIDI log's in order and time, and the run ends the same way. Touches answer
// pages and menus; firefox-esr shows the first page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium, desktop, desktopRun, firefox, openStory, pageErrors, pngPixels, samePixels, serve,
         storyplay, demoFiles, waitForEnd, work } from './support.mjs';

const site = process.env.QSK_SITE;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The demo's branches, as the desktop's end-to-end tests take them: the
// choice menu's two entries and ESC, the reader's menu while a message is
// typed (9 s) and between records (45 s), ending the story or the program.
const kRuns = [
  ['first choice, reader menu while typing',
   'ENTER @9 ESC ENTER  ENTER ENTER ENTER  ENTER ENTER ENTER  ENTER ENTER  ENTER ENTER'],
  ['second choice, reader menu between records',
   'ENTER ENTER ENTER DOWN ENTER  ENTER ENTER ENTER  @45 ESC ESC  ENTER ENTER  ENTER ENTER'],
  ['ESC at the choice', 'ENTER ENTER ENTER ESC  ENTER ENTER  ENTER  ENTER ENTER'],
  ['reader menu ends the story', 'ENTER ENTER ENTER ENTER ENTER ENTER ENTER  @45 ESC DOWN DOWN ENTER'],
  ['reader menu ends the program', 'ENTER @9 ESC DOWN DOWN ENTER'],
  ['keys used up', 'ENTER ENTER'],
];

// What the player wrote in a story's folder (its variables, save slots, a
// slot being written) is not packed: the page starts as the story does. Nor
// is anything else the player cannot open.
test('the site leaves out the files the player writes', () => {
  const from = path.join(work, 'written'), out = path.join(work, 'written-site');
  fs.rmSync(from, { recursive: true, force: true });
  fs.cpSync(demoFiles, from, { recursive: true });
  const written = ['QUON.SAV', 'QSLOT1.SAV', 'qslot9.sav', 'QSLOT2.$$$'];
  for (const name of written) fs.writeFileSync(path.join(from, name), 'saved');
  fs.writeFileSync(path.join(from, 'QSLOT.SAV'), 'a file of the story');
  const run = spawnSync(process.execPath, [path.join(root, 'front/web/make-site.mjs'), site, from, out,
                                           'DEMO'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const names = JSON.parse(fs.readFileSync(path.join(out, 'story.json'), 'utf8')).files.map((f) => f.name);
  for (const name of written) assert.ok(!names.includes(name), name + ' is packed');
  assert.ok(names.includes('DEMO.str') && !names.includes('QSLOT.SAV'), names.join(' '));
});

let server;
before(async () => { server = await serve(site); });
after(() => server.close());

describe('chromium', () => {
  let browser;
  before(async () => { browser = await chromium(); });
  after(async () => { await browser.close(); });

  for (const [name, keys] of kRuns) {
    test(`plays as the desktop does: ${name}`, async () => {
      const want = desktop(name.replace(/\W+/g, '_'), keys);
      const page = await openStory(browser, server.url, 'fast&keys=' + encodeURIComponent(keys));
      try {
        const status = await waitForEnd(page);
        const got = await page.evaluate(() => window.qskRecord);
        assert.equal(status, want.status, 'exit status; ' + (await pageErrors(page)));
        assert.equal(got.prompts.length, want.prompts.length, 'prompts');
        got.prompts.forEach((png, i) => samePixels(png, want.prompts[i], `prompt ${i + 1}`));
        assert.ok(want.midi.length > 100, 'the desktop run played its songs');
        assert.deepEqual(got.midi, want.midi, 'messages to the synthesizer');
      } finally {
        await page.close();
      }
    });
  }

  // The text shown, for screen readers: every text event the desktop's
  // --text-log has, in order and with the same lines; at the end (the keys
  // used up at the choice menu after a Down) the list box holds the menu's
  // entries with the second selected, and the live region says it.
  test('the text shown reaches the live region and the list box as the desktop logs it', async () => {
    const keys = 'ENTER ENTER ENTER DOWN';
    const dir = path.join(work, 'text');
    fs.rmSync(dir, { recursive: true, force: true });
    fs.cpSync(demoFiles, path.join(dir, 'play'), { recursive: true });
    const log = path.join(dir, 'text.log');
    spawnSync(storyplay, ['--headless', '--no-sound', '--text-log', log, '--keys', keys,
                          '-C', path.join(dir, 'play'), 'DEMO']);
    const want = [];
    for (const line of fs.readFileSync(log, 'utf8').split('\n')) {
      if (line.startsWith('| ')) want[want.length - 1].lines.push(line.slice(2));
      else if (line) want.push({ heading: line.split(' ').slice(1).join(' '), lines: [] });
    }
    const page = await openStory(browser, server.url, 'fast&keys=' + encodeURIComponent(keys));
    try {
      assert.equal(await waitForEnd(page), 3, 'the keys are used up at the menu');
      const got = await page.evaluate(() => window.qskPage.text.log);
      const names = { 1: 'page', 2: 'list', 3: 'select', 4: 'notice', 5: 'caption' };
      assert.deepEqual(got.map((t) => {
        const heading = names[t.kind] + (t.kind === 2 || t.kind === 3 ? ' ' + t.current : '');
        return { heading, lines: t.kind === 3 ? [t.lines[t.current]] : t.lines };
      }), want);
      const dom = await page.evaluate(() => ({
        said: document.getElementById('said').textContent,
        live: document.getElementById('said').getAttribute('aria-live'),
        entries: [...document.querySelectorAll('#entries [role=option]')].map((e) => e.textContent),
        selected: [...document.querySelectorAll('#entries [aria-selected=true]')].map((e) => e.id),
        active: document.getElementById('entries').getAttribute('aria-activedescendant'),
      }));
      assert.deepEqual(dom, { said: '내일 다시 온다', live: 'polite',
                              entries: ['감나무에 올라간다', '내일 다시 온다'],
                              selected: ['entry-1'], active: 'entry-1' });
    } finally {
      await page.close();
    }
  });

  test('the files the story writes are there again at the next load', async () => {
    const keys = 'ENTER ENTER ENTER DOWN ENTER  ENTER ENTER ENTER  @45 ESC ESC  ENTER ENTER  ENTER ENTER';
    const want = fs.readFileSync(path.join(desktopRun('saved', keys).dir, 'play', 'QUON.SAV'));
    const first = await openStory(browser, server.url, 'fast&keys=' + encodeURIComponent(keys));
    await waitForEnd(first);
    await first.waitForFunction(() => window.qskPage.stored > 0);
    await first.close();
    const next = await browser.newPage();
    try {
      await next.goto(server.url);
      await next.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      const got = await next.evaluate(() => window.qskPage.readFile('QUON.SAV'));
      assert.deepEqual(Buffer.from(got), want, 'QUON.SAV as the story left it');
      assert.equal(want[5], 2, 'the second choice was taken');
    } finally {
      await next.close();
    }
  });

  // F5 at the third page saves into slot 1; the next load of the page, with
  // ?load=1, goes on from there as `storyplay --load 1` does.
  test('a save in one page load is loaded in the next', async () => {
    const saveKeys = 'ENTER ENTER F5 ENTER', loadKeys = 'ENTER ENTER ENTER';
    const saving = desktopRun('saving', saveKeys);
    const want = desktop('loading', loadKeys, { from: path.join(saving.dir, 'play'), load: 1 });
    const first = await openStory(browser, server.url, 'fast&keys=' + encodeURIComponent(saveKeys));
    await waitForEnd(first);
    await first.waitForFunction(() => window.qskPage.storedNames().includes('QSLOT1.SAV'));
    const slot = await first.evaluate(() => window.qskPage.readFile('QSLOT1.SAV'));
    await first.close();
    const next = await openStory(browser, server.url, 'fast&load=1&keys=' + encodeURIComponent(loadKeys));
    try {
      const status = await waitForEnd(next);
      assert.deepEqual(await next.evaluate(() => window.qskPage.readFile('QSLOT1.SAV')), slot,
                       'the slot as the first load saved it');
      assert.equal(status, want.status, 'exit status; ' + (await pageErrors(next)));
      const got = await next.evaluate(() => window.qskRecord.prompts);
      assert.equal(got.length, want.prompts.length, 'prompts');
      got.forEach((png, i) => samePixels(png, want.prompts[i], `prompt ${i + 1} after the load`));
      const start = desktop('unsaved', loadKeys);
      assert.notDeepEqual(pngPixels(want.prompts[0]).rgb, pngPixels(start.prompts[0]).rgb,
                          'the load starts elsewhere than the story');
    } finally {
      await next.close();
    }
  });

  // Touches by what the program waits at: a swipe on a page does nothing, a
  // tap turns it; in the choice menu swipes move the selection and a tap
  // chooses; a long press is ESC. Each answered prompt shows the desktop's
  // screen of the same keys.
  test('touches answer pages and menus as their keys do', async () => {
    const want = desktop('touch', 'ENTER ENTER ENTER DOWN UP DOWN ENTER ESC ENTER');
    const page = await openStory(browser, server.url, 'fast');
    const box = await (await page.$('#canvas')).boundingBox();
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    const tap = () => page.touchscreen.tap(x, y);
    const swipe = async (dy) => {
      const touch = await page.touchscreen.touchStart(x, y);
      await touch.move(x, y + dy / 2);
      await touch.move(x, y + dy);
      await touch.end();
    };
    const longPress = async () => {
      const touch = await page.touchscreen.touchStart(x, y);
      await new Promise((resolve) => setTimeout(resolve, 900));
      await touch.end();
    };
    const canvas = () => page.evaluate(() => document.getElementById('canvas').toDataURL());
    // The prompt after `n` keys, at a wait of `kind`, shows the desktop's.
    const atPrompt = async (n, kind, what) => {
      await page.waitForFunction((n, kind) => window.qskPage.waits >= n + 1 &&
                                 window.qskPage.waitKind() === kind, { timeout: 60000 }, n, kind);
      assert.equal(await page.evaluate(() => window.qskPage.waits), n + 1, what + ': prompts');
      samePixels(await canvas(), want.prompts[n], what);
    };
    try {
      await atPrompt(0, 1, 'the first page');
      await swipe(-120);
      await new Promise((resolve) => setTimeout(resolve, 500));
      await atPrompt(0, 1, 'the first page after a swipe');
      for (let n = 0; n < 3; n++) {
        await tap();
        await atPrompt(n + 1, n < 2 ? 1 : 2, `tap ${n + 1}`);
      }
      await swipe(120);
      await atPrompt(4, 2, 'swipe down');
      await swipe(-120);
      await atPrompt(5, 2, 'swipe up');
      await swipe(120);
      await atPrompt(6, 2, 'swipe down again');
      await tap();
      await atPrompt(7, 1, 'the second choice');
      await longPress();
      await page.waitForFunction(() => window.qskPage.waits >= 9, { timeout: 60000 });
      samePixels(await canvas(), want.prompts[8], 'long press');
    } finally {
      await page.close();
    }
  });
});

test('firefox shows the first page', async () => {
  const want = desktop('firefox', 'ENTER');
  const browser = await firefox();
  try {
    const page = await openStory(browser, server.url, 'fast&keys=ENTER');
    await page.waitForFunction(() => window.qskPage.state === 'ended', { timeout: 120000 });
    const got = await page.evaluate(() => window.qskRecord.prompts);
    assert.equal(got.length, 1);
    samePixels(got[0], want.prompts[0], 'the first page');
    // What the reader sees: the canvas scaled to the window, in the middle.
    const shot = path.join(work, 'firefox.png');
    await page.screenshot({ path: shot });
    const { width, height, rgb } = pngPixels(shot);
    const at = (x, y) => rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3);
    const sky = at(width >> 1, 10);
    assert.ok(sky[2] > 150 && sky[2] > sky[0], `the sky at the top is blue: ${[...sky]}`);
  } finally {
    await browser.close();
  }
});
