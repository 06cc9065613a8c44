#!/usr/bin/env node
// The story page's figures, with the demo's site on a local server and
// Debian's chromium (headless, its audio running):
//   bench/web.mjs SITE [--seconds N] [--runs N] [--query Q]
//   - download: the site's files gzip-compressed, with and without the soundfont;
//   - start-up: from the navigation to the start screen being ready, and from
//     the reader's click to the first picture on the canvas (the synthesizer
//     and its soundfont are set up within it);
//   - CPU at a prompt with a song: the share of one core that all of the
//     browser's processes take while the demo waits at its first page with
//     its song playing (paced to the wall clock, sound on), over N seconds;
//     of it, the program's own share (its time between its sleeps, as the
//     page counts it), and the same browser's share with an empty page open
//     (what the browser takes of itself).
// --query adds to the page's address (nosound: the program's share alone).
// Prints one JSON object.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { chromium, serve } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const site = args[0];
const option = (name, value) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : value;
};
const seconds = option('--seconds', 10), runs = option('--runs', 3);
const query = args.includes('--query') ? '?' + args[args.indexOf('--query') + 1] : '';
if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
  console.error('usage: bench/web.mjs SITE [--seconds N] [--runs N] [--query Q]');
  process.exit(2);
}

function download() {
  let all = 0, soundfont = 0;
  for (const file of fs.readdirSync(site)) {
    const gz = zlib.gzipSync(fs.readFileSync(path.join(site, file)), { level: 9 }).length;
    all += gz;
    if (file.endsWith('.sf2')) soundfont += gz;
  }
  return { compressed_bytes: all, without_soundfont_bytes: all - soundfont };
}

// CPU seconds used so far by the process `pid` and all of its descendants.
const kTicks = 100; // USER_HZ
function treeCpu(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), cpu: (Number(fields[11]) + Number(fields[12])) / kTicks });
    } catch {}
  }
  let total = 0;
  const self = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const f = self.slice(self.lastIndexOf(')') + 2).split(' ');
  total += (Number(f[11]) + Number(f[12])) / kTicks;
  const stack = [pid];
  while (stack.length) {
    for (const c of children.get(stack.pop()) || []) {
      total += c.cpu;
      stack.push(c.pid);
    }
  }
  return total;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

const server = await serve(site);
const results = { download: download(), ready_ms: [], first_picture_ms: [], prompt_cpu_percent: [],
                  program_percent: [], empty_page_cpu_percent: [] };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The share of a core the browser's processes take over the measured seconds.
async function browserCpu(browser) {
  const pid = browser.process().pid;
  const c0 = treeCpu(pid), w0 = Date.now();
  await pause(seconds * 1000);
  const c1 = treeCpu(pid), w1 = Date.now();
  return (100 * (c1 - c0)) / ((w1 - w0) / 1000);
}
try {
  for (let run = 0; run < runs; run++) {
    const browser = await chromium();
    try {
      const page = await browser.newPage();
      const t0 = Date.now();
      await page.goto(server.url + query);
      await page.waitForFunction(() => window.qskPage && window.qskPage.state === 'ready',
                                 { timeout: 60000, polling: 5 });
      results.ready_ms.push(Date.now() - t0);
      await page.click('#start');
      await page.waitForFunction(() => window.qskPage.firstPicture > 0, { timeout: 60000 });
      results.first_picture_ms.push(
        await page.evaluate(() => window.qskPage.firstPicture - window.qskPage.clicked));
      await page.waitForFunction(() => window.qskPage.waits >= 1, { timeout: 60000 });
      await pause(2000); // the prompt settles
      const counted = () => page.evaluate(() => [window.qskPage.programMs, performance.now()]);
      const p0 = await counted();
      results.prompt_cpu_percent.push(await browserCpu(browser));
      const p1 = await counted();
      results.program_percent.push((100 * (p1[0] - p0[0])) / (p1[1] - p0[1]));
      const state = await page.evaluate(() => [window.qskPage.waits, window.qskPage.errors]);
      if (state[0] !== 1 || state[1].length) throw new Error('not at the first prompt: ' + state);
    } finally {
      await browser.close();
    }
    const empty = await chromium();
    try {
      await (await empty.newPage()).goto('about:blank');
      await pause(2000);
      results.empty_page_cpu_percent.push(await browserCpu(empty));
    } finally {
      await empty.close();
    }
  }
} finally {
  server.close();
}
for (const key of ['ready_ms', 'first_picture_ms', 'prompt_cpu_percent', 'program_percent',
                   'empty_page_cpu_percent'])
  results[key] = { median: median(results[key]), min: Math.min(...results[key]),
                   max: Math.max(...results[key]) };
console.log(JSON.stringify(results, null, 1));
