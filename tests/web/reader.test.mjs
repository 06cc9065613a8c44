// The story page as a reader uses it: touches on a phone, the mouse in
// menus, the reader's bar, saves that outlive a reload and are shared between
// tabs, a slow link, offline reading, and the messages a reader is given when
// something is wrong. Where a control shows a screen, the canvas is compared
// with the desktop storyplay's snapshot of the same keys.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { chromium, desktop, desktopRun, openStory, pageErrors, pngPixels, samePixels, serve,
         work } from './support.mjs';

const site = process.env.QSK_SITE;
const kPhone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const kPage = 1, kList = 2;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const canvas = (page) => page.evaluate(() => document.getElementById('canvas').toDataURL());
// The page at its prompt after `n` answered ones, waiting at `kind`.
async function atPrompt(page, n, kind) {
  await page.waitForFunction((n, kind) => window.qskPage.waits >= n + 1 &&
                             window.qskPage.waitKind() === kind, { timeout: 60000 }, n, kind);
  assert.equal(await page.evaluate(() => window.qskPage.waits), n + 1, 'prompts');
}
async function longPress(page, x, y) {
  const touch = await page.touchscreen.touchStart(x, y);
  await pause(900);
  await touch.end();
}

let server, browser;
before(async () => {
  server = await serve(site);
  browser = await chromium();
});
after(async () => {
  await browser.close();
  server.close();
});

describe('touch and pointer', () => {
  // On an upright phone the picture fills the top third; a tap below it turns
  // the page, a long press there opens the reader's menu (ESC at a page).
  test('a tap anywhere turns the page and a long press opens the reader\'s menu', async () => {
    const want = desktop('phone', 'ENTER ESC ESC');
    const page = await openStory(browser, server.url, 'fast', kPhone);
    try {
      await atPrompt(page, 0, kPage);
      await page.touchscreen.tap(195, 600);
      await atPrompt(page, 1, kPage);
      samePixels(await canvas(page), want.prompts[1], 'the second page');
      await longPress(page, 195, 620);
      await atPrompt(page, 2, kList);
      samePixels(await canvas(page), want.prompts[2], 'the reader\'s menu');
    } finally {
      await page.close();
    }
  });

  // In the choice menu (its entries at the top left, a line of 16 pixels
  // each from y 16) a tap on the second entry chooses it, though the first
  // is the one selected; a tap outside the entries is Enter, which chooses
  // the one selected.
  const kTaps = [
    ['a tap in a menu chooses the entry under the finger', [40, 40], 'ENTER ENTER ENTER DOWN ENTER ENTER'],
    ['a tap in a menu outside its entries chooses the selected one', [320, 240], 'ENTER ENTER ENTER ENTER ENTER'],
  ];
  for (const [name, [px, py], keys] of kTaps) {
    test(name, async () => {
      const want = desktop('tap-' + px, keys);
      const page = await openStory(browser, server.url, 'fast', kPhone);
      try {
        await atPrompt(page, 0, kPage);
        for (let n = 0; n < 3; n++) {
          await page.touchscreen.tap(195, 600);
          await atPrompt(page, n + 1, n < 2 ? kPage : kList);
        }
        const box = await (await page.$('#canvas')).boundingBox();
        await page.touchscreen.tap(box.x + box.width * (px + 0.5) / 640, box.y + box.height * (py + 0.5) / 480);
        await atPrompt(page, 4, kPage);
        samePixels(await canvas(page), want.prompts[want.prompts.length - 1], 'the entry chosen');
      } finally {
        await page.close();
      }
    });
  }

  // Taps while a message is typed are keys, each taking a letter's delay
  // away (as Enter does in the window): a run of taps types the first talk
  // message in a fraction of its time untouched, and the page
  // still waits at the message's end, as the desktop shows it.
  test('taps while a message is typed hurry it', async () => {
    const want = desktop('typed', 'ENTER ENTER');
    const typing = async (taps) => {
      const page = await openStory(browser, server.url, 'nosound&nooffline', kPhone);
      try {
        await atPrompt(page, 0, kPage);
        await page.touchscreen.tap(195, 600);
        const began = Date.now();
        await page.evaluate(async (taps) => {
          for (let i = 0; i < taps; i++) {
            const touch = { pointerType: 'touch', pointerId: 7, clientX: 195, clientY: 600, bubbles: true };
            document.body.dispatchEvent(new PointerEvent('pointerdown', touch));
            document.body.dispatchEvent(new PointerEvent('pointerup', touch));
            await new Promise((resolve) => setTimeout(resolve, 20));
          }
        }, taps);
        await atPrompt(page, 1, kPage);
        const took = Date.now() - began;
        await pause(500);
        await atPrompt(page, 1, kPage); // no tap was left over to turn the page
        samePixels(await canvas(page), want.prompts[1], 'the message typed');
        return took;
      } finally {
        await page.close();
      }
    };
    // Fewer taps than the message's delays: none is left for its prompt.
    const untouched = await typing(0), tapped = await typing(60);
    assert.ok(tapped < untouched * 3 / 4, `typed in ${tapped} ms with taps, ${untouched} ms without`);
  });

  // The mouse over the choice menu's second entry selects it, a click there
  // chooses it; a right click is ESC.
  const kPointer = [
    ['hover and click choose the entry under the pointer', 'ENTER ENTER ENTER DOWN ENTER', 'click'],
    ['a right click is ESC', 'ENTER ENTER ENTER ESC', 'right'],
  ];
  for (const [name, keys, how] of kPointer) {
    test(name, async () => {
      const want = desktop('pointer-' + how, keys + ' ENTER');
      const page = await openStory(browser, server.url, 'fast');
      try {
        await atPrompt(page, 0, kPage);
        for (let n = 0; n < 3; n++) {
          await page.keyboard.press('Enter');
          await atPrompt(page, n + 1, n < 2 ? kPage : kList);
        }
        const box = await (await page.$('#canvas')).boundingBox();
        const x = box.x + box.width * 40 / 640; // the menu is at the top left
        if (how === 'right') {
          await page.mouse.click(x, box.y + 10, { button: 'right' });
          await atPrompt(page, 4, kPage);
          samePixels(await canvas(page), want.prompts[4], 'after the right click');
          return;
        }
        // Down the picture until the selection follows the pointer.
        let y = box.y;
        const selected = () => page.evaluate(() => {
          const log = window.qskPage.text.log;
          return log[log.length - 1].current;
        });
        for (; y < box.y + box.height / 2 && (await selected()) !== 1; y += box.height / 120) {
          await page.mouse.move(x, y);
          await pause(60);
        }
        assert.equal(await selected(), 1, 'the pointer selected the second entry');
        samePixels(await canvas(page), want.prompts[4], 'the second entry selected');
        await page.mouse.click(x, y);
        await atPrompt(page, 4, kPage);
        samePixels(await canvas(page), want.prompts[5], 'the second entry chosen');
      } finally {
        await page.close();
      }
    });
  }
});

// Each of the bar's buttons does what the window's key or the --keys name
// does: the screen it shows is the desktop's, the indicator says what is on.
describe('the reader\'s bar', () => {
  const kButtons = [
    // button, pages turned before the tap that shows the bar, the desktop's
    // keys of the same, what it shows
    ['menu', 1, 'ENTER ENTER ESC ESC', { prompt: 3, kind: kList }],
    ['back', 1, 'ENTER ENTER', { shows: 1 }],
    ['auto', 0, '', { indicator: '자동' }],
    ['hurry', 0, '', { hurried: true }],
    ['mute', 0, '', { indicator: '음소거', level: 0 }],
    ['volumeDown', 0, '', { indicator: '음량 90%', level: 0.81 }],
  ];
  for (const [button, n, keys, what] of kButtons) {
    test(button, async () => {
      const want = keys ? desktop('bar-' + button, keys) : null;
      // A browser of its own: the volume and the mute are kept as the
      // reader's settings, which the next test should not start with.
      const context = await browser.createBrowserContext();
      const page = await openStory(context, server.url, 'fast', kPhone);
      try {
        await atPrompt(page, 0, kPage);
        for (let i = 0; i < n; i++) {
          await page.touchscreen.tap(195, 600);
          await atPrompt(page, i + 1, kPage);
        }
        await page.touchscreen.tap(5, 5); // a tap shows the bar (and turns the page)
        await atPrompt(page, n + 1, kPage);
        const visible = await page.$eval('#bar', (b) => !b.classList.contains('hidden'));
        assert.ok(visible, 'the bar shows after a touch');
        await page.tap(`#bar [data-do=${button}]`);
        if (what.prompt) {
          await atPrompt(page, what.prompt, what.kind);
          samePixels(await canvas(page), want.prompts[what.prompt], button);
        }
        if ('shows' in what) {
          await page.waitForFunction(() => window.qskPage.indicator === '뒤로 1', { timeout: 20000 });
          await pause(200);
          samePixels(await canvas(page), want.prompts[what.shows], 'looking back');
        }
        if (what.indicator) {
          await page.waitForFunction((w) => (window.qskPage.indicator || '').split('\n').includes(w),
                                     { timeout: 20000 }, what.indicator);
        }
        if (what.hurried) {
          // The music is told (its notes stop), the pages read are passed.
          await page.waitForFunction(() => window.qskPage.hurried > 0, { timeout: 20000 });
        }
        if ('level' in what) {
          const level = await page.evaluate(() => window.qskPage.level());
          assert.ok(Math.abs(level - what.level) < 1e-6, `level ${level}`);
        }
      } finally {
        await context.close();
      }
    });
  }
});

// Enter on a screen looked back at takes the story back there: from the
// choice menu two screens back to the first talk message, whose next page is
// the second message again, as on the desktop.
describe('going back', () => {
  test('Enter on a screen looked back at goes on from there', async () => {
    const want = desktop('going-back', 'ENTER ENTER ENTER PAGEUP PAGEUP ENTER ENTER ENTER');
    const page = await openStory(browser, server.url, 'fast');
    try {
      await atPrompt(page, 0, kPage);
      for (let n = 0; n < 3; n++) {
        await page.keyboard.press('Enter');
        await atPrompt(page, n + 1, n < 2 ? kPage : kList);
      }
      await page.keyboard.press('PageUp');
      await page.keyboard.press('PageUp');
      await page.waitForFunction(() => window.qskPage.indicator === '뒤로 2', { timeout: 20000 });
      await pause(200);
      samePixels(await canvas(page), want.prompts[5], 'looking back two screens');
      await page.keyboard.press('Enter');
      await atPrompt(page, 4, kPage);
      samePixels(await canvas(page), want.prompts[6], 'back at the first message');
      await page.keyboard.press('Enter');
      await atPrompt(page, 5, kPage);
      samePixels(await canvas(page), want.prompts[7], 'the second message again');
    } finally {
      await page.close();
    }
  });
});

// What the page does with the picture and the sound around the story.
describe('the picture and the sound', () => {
  // The bar's whole-number scale: each picture pixel takes as many device
  // pixels across (at 2 device pixels a CSS pixel on 1000x700, 2 rather than
  // 2.9), kept for the next load, and off again at the next tap.
  test('the whole-number scale', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1000, height: 700, deviceScaleFactor: 2 });
    const perPixel = async () => (await (await page.$('#canvas')).boundingBox()).width * 2 / 640;
    const start = async () => {
      await page.waitForFunction(() => window.qskPage && window.qskPage.state === 'ready', { timeout: 60000 });
      await page.click('#start');
      await atPrompt(page, 0, kPage);
    };
    try {
      await page.goto(server.url + '?fast&nooffline');
      await start();
      const fitted = await perPixel();
      assert.ok(fitted > 2.5 && !Number.isInteger(fitted), `${fitted} device pixels a picture pixel`);
      await page.click('#bar [data-do=scale]');
      assert.equal(await perPixel(), 2);
      await page.reload();
      await start();
      assert.equal(await perPixel(), 2, 'after a reload');
      await page.click('#bar [data-do=scale]');
      assert.equal(await perPixel(), fitted);
    } finally {
      await context.close();
    }
  });

  // At a still prompt the program runs a quarter second ahead and sleeps; the
  // song's messages, placed on the audio stream, keep the spacing of their
  // times all the while (none is moved by the clocks being lined up afresh).
  test('the music keeps its time at a still prompt', async () => {
    const context = await browser.createBrowserContext();
    const page = await openStory(context, server.url, 'nooffline');
    try {
      await atPrompt(page, 0, kPage);
      await page.waitForFunction(() => window.qskPage.soundStarted > 0 &&
                                 window.qskRecord.placed.length > 0 &&
                                 window.qskRecord.placed.at(-1)[1] > 10e6, { timeout: 60000 });
      const placed = await page.evaluate(() => window.qskRecord.placed);
      assert.equal(await page.evaluate(() => window.qskPage.waits), 1, 'still at the first page');
      const offset = ([frame, us]) => frame - Math.round(us * 44100 / 1e6);
      const moved = placed.filter((m) => Math.abs(offset(m) - offset(placed[0])) > 1);
      assert.ok(placed.length > 50, `${placed.length} messages`);
      assert.deepEqual(moved.slice(0, 3), [], 'messages off the first one\'s spacing');
    } finally {
      await context.close();
    }
  });

  // A tab the reader leaves stops its music (the audio suspended), and it
  // plays again when the tab is seen.
  test('a hidden tab pauses the music', async () => {
    const context = await browser.createBrowserContext();
    const page = await openStory(context, server.url, 'nooffline');
    try {
      await page.waitForFunction(() => window.qskPage.soundStarted > 0, { timeout: 60000 });
      assert.equal(await page.evaluate(() => window.qskPage.audioState()), 'running');
      const other = await context.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden && window.qskPage.audioState() === 'suspended',
                                 { timeout: 20000 });
      await page.bringToFront();
      await page.waitForFunction(() => !document.hidden && window.qskPage.audioState() === 'running',
                                 { timeout: 20000 });
    } finally {
      await context.close();
    }
  });
});

// Four taps give the second page of the third; F5 there saves in slot 1.
describe('saves', () => {
  test('a save is there after a reload 300 ms later', async () => {
    const page = await openStory(browser, server.url, 'fast&nooffline');
    try {
      await atPrompt(page, 0, kPage);
      await page.keyboard.press('Enter');
      await atPrompt(page, 1, kPage);
      await page.keyboard.press('F5');
      await page.waitForFunction(() => window.qskPage.hasFile('QSLOT1.SAV'), { timeout: 20000 });
      const slot = await page.evaluate(() => window.qskPage.readFile('QSLOT1.SAV'));
      await pause(300);
      await page.reload();
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      assert.deepEqual(await page.evaluate(() => window.qskPage.hasFile('QSLOT1.SAV') &&
                                           window.qskPage.readFile('QSLOT1.SAV')), slot);
    } finally {
      await page.close();
    }
  });

  // The first tab saves in slot 1 while the second is open: the second sees
  // it at once; the second saves in slot 2; a third load has both.
  test('two tabs of one story share their slots, the second told', async () => {
    const context = await browser.createBrowserContext();
    const a = await openStory(context, server.url, 'fast&nooffline');
    const b = await openStory(context, server.url, 'fast&nooffline');
    try {
      await atPrompt(a, 0, kPage);
      await atPrompt(b, 0, kPage);
      assert.ok(!(await a.evaluate(() => window.qskPage.secondTab)), 'the first tab is not told');
      const told = await b.evaluate(() => window.qskPage.notices.join(' '));
      assert.match(told, /다른 탭/);
      await a.bringToFront();
      for (const key of ['Escape', 'Enter', 'Enter']) {
        await a.keyboard.press(key);
        await pause(300);
      }
      await a.waitForFunction(() => window.qskPage.hasFile('QSLOT1.SAV'), { timeout: 20000 });
      const one = await a.evaluate(() => window.qskPage.readFile('QSLOT1.SAV'));
      await b.waitForFunction(() => window.qskPage.hasFile('QSLOT1.SAV'), { timeout: 20000 });
      assert.deepEqual(await b.evaluate(() => window.qskPage.readFile('QSLOT1.SAV')), one,
                       'the second tab sees the first one\'s slot');
      await b.bringToFront();
      for (const key of ['Escape', 'Enter', 'ArrowDown', 'Enter']) {
        await b.keyboard.press(key);
        await pause(300);
      }
      await b.waitForFunction(() => window.qskPage.hasFile('QSLOT2.SAV'), { timeout: 20000 });
      const two = await b.evaluate(() => window.qskPage.readFile('QSLOT2.SAV'));
      await a.waitForFunction(() => window.qskPage.hasFile('QSLOT2.SAV'), { timeout: 20000 });
      await pause(300);
      const c = await context.newPage();
      await c.goto(server.url + '?nooffline');
      await c.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      assert.deepEqual(await c.evaluate(() => [window.qskPage.readFile('QSLOT1.SAV'),
                                               window.qskPage.readFile('QSLOT2.SAV')]), [one, two]);
    } finally {
      await context.close();
    }
  });

  // The reader's settings are kept for the site: the volume lowered twice
  // (80 %) is where the next load starts, and raised there it is 90 %.
  test('the reader\'s settings are there after a reload', async () => {
    const context = await browser.createBrowserContext();
    const page = await openStory(context, server.url, 'fast&nooffline');
    try {
      await atPrompt(page, 0, kPage);
      await page.keyboard.press('F7');
      await page.keyboard.press('F7');
      await page.waitForFunction(() => window.qskPage.indicator === '음량 80%' &&
                                 window.qskPage.settingsStored >= 2, { timeout: 20000 });
      await page.reload();
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await page.click('#start');
      await atPrompt(page, 0, kPage);
      const level = await page.evaluate(() => window.qskPage.level());
      assert.ok(Math.abs(level - 0.64) < 1e-6, `level ${level} after the reload`);
      await page.keyboard.press('F8');
      await page.waitForFunction(() => window.qskPage.indicator === '음량 90%', { timeout: 20000 });
    } finally {
      await context.close();
    }
  });

  // The pages read are the reader's data of the story, kept with its files:
  // after a reload hurry (F3) passes the two pages read before and stops at
  // the first one unread, the desktop's third screen.
  test('the pages read count as read after a reload', async () => {
    const want = desktop('read-pages', 'ENTER ENTER ENTER');
    const context = await browser.createBrowserContext();
    const page = await openStory(context, server.url, 'fast&nooffline');
    try {
      await atPrompt(page, 0, kPage);
      const stored = await page.evaluate(() => window.qskPage.stored);
      await page.keyboard.press('Enter');
      await atPrompt(page, 1, kPage);
      await page.waitForFunction((n) => window.qskPage.stored > n &&
                                 window.qskPage.storedNames().some((f) => f.endsWith('/read')),
                                 { timeout: 20000 }, stored);
      await pause(300);
      await page.reload();
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await page.click('#start');
      await atPrompt(page, 0, kPage);
      await page.keyboard.press('F3');
      const third = pngPixels(want.prompts[2]).rgb;
      for (let i = 0; i < 100 && !pngPixels(await canvas(page)).rgb.equals(third); i++) await pause(100);
      samePixels(await canvas(page), want.prompts[2], 'the first page unread');
    } finally {
      await context.close();
    }
  });

  // Two tabs change a setting each: the file a third load finds has both
  // (the volume one lowered, the pause of pages turning by themselves one
  // shorter than its 1 s).
  test('two tabs keep each other\'s settings', async () => {
    const context = await browser.createBrowserContext();
    const a = await openStory(context, server.url, 'fast&nooffline');
    const b = await openStory(context, server.url, 'fast&nooffline');
    try {
      await atPrompt(a, 0, kPage);
      await atPrompt(b, 0, kPage);
      await a.bringToFront();
      await a.keyboard.press('F7');
      // Polled by a timer: the tab behind draws no frames.
      await b.waitForFunction(() => /^volume = 90$/m.test(window.qskPage.settingsText()),
                              { timeout: 20000, polling: 100 });
      await b.bringToFront();
      await b.keyboard.press('F10');
      await b.waitForFunction(() => window.qskPage.settingsStored >= 1, { timeout: 20000 });
      const c = await context.newPage();
      await c.goto(server.url + '?nooffline');
      await c.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      const text = await c.evaluate(() => window.qskPage.settingsText());
      assert.match(text, /^volume = 90$/m);
      assert.match(text, /^auto-pause = 0\.\d+$/m);
    } finally {
      await context.close();
    }
  });

  test('blocked storage: the story plays and the reader is told saves are off', async () => {
    const page = await browser.newPage();
    try {
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('blocked', 'SecurityError'); } });
      });
      await page.goto(server.url + '?fast&nooffline');
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await page.click('#start');
      await atPrompt(page, 0, kPage);
      assert.match(await page.evaluate(() => window.qskPage.notices.join(' ')), /저장이 꺼져/);
    } finally {
      await page.close();
    }
  });
});

describe('loading', () => {
  test('a touch screen is asked to tap', async () => {
    const page = await browser.newPage();
    try {
      await page.setViewport(kPhone);
      await page.goto(server.url + '?nooffline');
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      assert.equal(await page.$eval('#start', (s) => s.textContent), '탭하여 시작');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'start');
    } finally {
      await page.close();
    }
  });

  // A browser whose audio cannot start: the reader is told, the story plays
  // (paced, with its music's messages) and its first page is the desktop's.
  test('a sound that does not start: told, and the story plays silent', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    try {
      await page.evaluateOnNewDocument(() => {
        window.qskRecord = {};
        window.AudioContext = function () { throw new Error('no audio device'); };
      });
      await page.goto(server.url + '?keys=ENTER&nooffline');
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await page.click('#start');
      await page.waitForFunction(() => window.qskPage.notices.length > 0, { timeout: 60000 });
      assert.match(await page.evaluate(() => window.qskPage.notices.join(' ')), /소리 없이/);
      await page.waitForFunction(() => window.qskRecord.prompts.length >= 1, { timeout: 60000 });
      samePixels(await page.evaluate(() => window.qskRecord.prompts[0]),
                 desktop('silent', 'ENTER').prompts[0], 'the first page');
    } finally {
      await context.close();
    }
  });

  // 4 Mbit/s: the program and the story (1.6 MB) in a few seconds, the
  // soundfont (5.7 MB) and the synthesizer after; the story starts without
  // them and its first page is the desktop's.
  test('a slow link: the first picture before the soundfont, as the desktop draws it', async () => {
    const want = desktop('slow', 'ENTER');
    const context = await browser.createBrowserContext(); // nothing cached
    const page = await context.newPage();
    try {
      await page.setViewport({ width: 800, height: 600 });
      await page.evaluateOnNewDocument(() => { window.qskRecord = {}; });
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 40, downloadThroughput: 4e6 / 8, uploadThroughput: 1e6 / 8 });
      await page.goto(server.url + '?keys=ENTER&nooffline');
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 120000 });
      await page.click('#start');
      await page.waitForFunction(() => window.qskRecord.prompts.length >= 1, { timeout: 120000 });
      const got = await page.evaluate(() => ({ first: window.qskPage.firstPicture,
                                               soundfont: window.qskPage.soundfontArrived || null,
                                               prompt: window.qskRecord.prompts[0] }));
      assert.ok(got.soundfont === null || got.first < got.soundfont,
                `first picture at ${got.first} ms, the soundfont at ${got.soundfont} ms`);
      samePixels(got.prompt, want.prompts[0], 'the first page');
    } finally {
      await context.close();
    }
  });

  test('?nosound downloads no synthesizer and no soundfont', async () => {
    const page = await browser.newPage();
    const asked = [];
    page.on('request', (r) => asked.push(new URL(r.url()).pathname));
    try {
      await page.goto(server.url + '?nosound&nooffline');
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await page.click('#start');
      await atPrompt(page, 0, kPage);
      assert.ok(asked.includes('/story.dat'), asked.join(' '));
      assert.deepEqual(asked.filter((p) => /fluidsynth|synthesizer|\.sf2$/.test(p)), []);
    } finally {
      await page.close();
    }
  });

  test('offline after one visit: the page loads and plays', async () => {
    const context = await browser.createBrowserContext();
    try {
      const first = await context.newPage();
      await first.goto(server.url + '?nosound');
      await first.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await first.click('#start');
      await first.waitForFunction(() => window.qskPage.offline === true, { timeout: 120000 });
      const manifest = await first.$eval('link[rel=manifest]', (l) => l.href);
      const asked = await first.evaluate(async (url) => (await fetch(url)).json(), manifest);
      assert.equal(asked.name, 'DEMO');
      await first.close();
      const again = await context.newPage();
      await again.setOfflineMode(true);
      await again.evaluateOnNewDocument(() => { window.qskRecord = {}; });
      await again.goto(server.url + '?fast&keys=ENTER');
      await again.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await again.click('#start');
      await again.waitForFunction(() => window.qskPage.state === 'ended', { timeout: 60000 });
      const got = await again.evaluate(() => window.qskRecord.prompts);
      samePixels(got[0], desktop('offline', 'ENTER').prompts[0], 'the first page offline');
    } finally {
      await context.close();
    }
  });
});

// The farewell screen: the reader who ended the story in its menu may go on
// from the automatic save, which plays as storyplay --continue does; a story
// read to its end offers only to begin again.
describe('the farewell screen', () => {
  const kEnded = 'ENTER ENTER ENTER ENTER ENTER ENTER ENTER  @45 ESC DOWN DOWN ENTER';
  test('continue after ending in the menu', async () => {
    const ended = desktopRun('farewell', kEnded);
    const want = desktop('farewell-continue', 'ENTER', { from: path.join(ended.dir, 'play'), resume: true });
    const context = await browser.createBrowserContext();
    const page = await openStory(context, server.url, 'fast&nooffline&keys=' + encodeURIComponent(kEnded));
    try {
      await page.waitForFunction(() => window.qskPage.state === 'ended', { timeout: 120000 });
      assert.ok(await page.$eval('#farewell', (f) => !f.hidden), 'the farewell buttons show');
      assert.ok(await page.$eval('#continue', (c) => !c.hidden), 'continue is offered');
      await pause(300);
      await Promise.all([page.waitForNavigation(), page.click('#continue')]);
      assert.equal(new URL(page.url()).search, '?fast&nooffline&continue');
      await page.waitForFunction(() => window.qskPage.state === 'ready', { timeout: 60000 });
      await page.click('#start');
      await atPrompt(page, 0, kPage);
      samePixels(await canvas(page), want.prompts[0], 'continued');
      assert.notDeepEqual(pngPixels(want.prompts[0]).rgb,
                          pngPixels(desktop('farewell-start', 'ENTER').prompts[0]).rgb,
                          'the continued story starts elsewhere than the story');
    } finally {
      await context.close();
    }
  });

  test('restart after the end', async () => {
    const context = await browser.createBrowserContext();
    const page = await openStory(context, server.url, 'fast&nooffline&keys=ENTER');
    try {
      await page.waitForFunction(() => window.qskPage.state === 'ended', { timeout: 60000 });
      assert.ok(await page.$eval('#continue', (c) => c.hidden), 'nothing to continue');
      await Promise.all([page.waitForNavigation(), page.click('#restart')]);
      assert.equal(new URL(page.url()).search, '?fast&nooffline');
    } finally {
      await context.close();
    }
  });
});

// A site with story.dat deleted or cut, and addresses the page cannot follow:
// the reader is told in Korean what is wrong.
describe('errors the reader is told', () => {
  let broken;
  before(async () => {
    const dir = path.join(work, 'broken-sites');
    fs.rmSync(dir, { recursive: true, force: true });
    for (const [name, change] of [['missing', (f) => fs.rmSync(f)],
                                  ['cut', (f) => fs.truncateSync(f, 1000)]]) {
      fs.cpSync(site, path.join(dir, name), { recursive: true });
      change(path.join(dir, name, 'story.dat'));
    }
    broken = await serve(dir);
  });
  after(() => broken.close());
  const kErrors = [
    ['a deleted story.dat', 'missing/', '', /story\.dat을 받지 못했습니다/],
    ['a cut story.dat', 'cut/', '', /story\.dat이 잘렸거나/],
    ['a slot that is not one', '', 'load=0', /저장 칸은 1에서 9까지/],
  ];
  for (const [name, where, query, message] of kErrors) {
    test(name, async () => {
      const page = await browser.newPage();
      try {
        const url = (where ? broken.url + where : server.url) + '?nooffline' + (query ? '&' + query : '');
        await page.goto(url);
        await page.waitForFunction(() => window.qskPage.state === 'failed', { timeout: 60000 });
        assert.match(await page.$eval('#start', (s) => s.textContent), message,
                     await pageErrors(page));
      } finally {
        await page.close();
      }
    });
  }

  test('bad ?keys= stop the story with why', async () => {
    const page = await openStory(browser, server.url, 'fast&nooffline&keys=NOSUCHKEY');
    try {
      await page.waitForFunction(() => window.qskPage.state === 'ended', { timeout: 60000 });
      const why = await page.$eval('#why', (w) => w.textContent);
      assert.match(why, /^이야기가 멈췄습니다: .*NOSUCHKEY/);
    } finally {
      await page.close();
    }
  });
});

// The window's keys of the reader's controls work on the page too: Shift+F3
// has hurry pass every page, and again only those read before.
describe('the window\'s keys', () => {
  test('Shift+F3 switches what hurry passes', async () => {
    // A browser of its own: what hurry passes is kept with the reader's
    // settings, and this one starts from the default.
    const context = await browser.createBrowserContext();
    const page = await openStory(context, server.url, 'fast&nooffline');
    try {
      await atPrompt(page, 0, kPage);
      for (const want of ['모두 건너뛰기', '읽은 것만 건너뛰기']) {
        await page.keyboard.down('Shift');
        await page.keyboard.press('F3');
        await page.keyboard.up('Shift');
        await page.waitForFunction((w) => (window.qskPage.indicator || '').split('\n').includes(w),
                                   { timeout: 20000 }, want);
      }
      assert.equal(await page.evaluate(() => window.qskPage.waits), 1, 'no page was turned');
    } finally {
      await context.close();
    }
  });
});
