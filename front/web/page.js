// The story page: the story's files into the program's file system, the
// canvas, keys and touches, the synthesizer, the files the story writes kept
// in the browser's storage. The program (storyplay.js, storyplay.wasm) calls
// the page through Module.qsk (front/web/web.cpp).
//
// Address parameters: ?keys=ENTER%20DOWN (scripted keys, the language of
// --keys), ?load=N (start from save slot N), ?fast (virtual time unpaced, as
// a headless run; the music is given to the synthesizer but not heard),
// ?nosound, ?speak (the text read aloud by the browser; F4 turns it on and off).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const fast = params.has('fast');
  const withSound = !params.has('nosound');
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d');
  const start = document.getElementById('start');

  // Tests set window.qskRecord = {} before the page loads: each prompt's
  // canvas (PNG data URLs) and the messages given to the synthesizer then
  // gather there.
  const record = window.qskRecord || null;
  if (record) {
    record.prompts = [];
    record.midi = [];
  }
  // What the page is doing, for tests: its state, the program's exit status,
  // errors, frames presented and prompts reached, when the start was clicked
  // and the first picture shown (performance.now()).
  const page = (window.qskPage = { state: 'loading', exit: null, errors: [], presented: 0, waits: 0 });
  page.midiPending = () => music.queue.length;
  page.stored = 0; // changes of the story's files stored in IndexedDB
  const storedNames = new Set(); // ... and the names stored by this load
  page.storedNames = () => [...storedNames];
  page.readFile = (name) => Array.from(program.FS.readFile(storyDir + '/' + name));

  // ------------------------------------------------------------- keys
  // KeyboardEvent.code to USB HID usage ids (the key's position).
  const usages = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
    Comma: 54, Period: 55, Slash: 56, Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77,
    PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumpadDivide: 84,
    NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, NumpadDecimal: 99,
  };
  for (let i = 0; i < 26; i++) usages['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; i++) usages['Digit' + i] = 29 + i;
  usages.Digit0 = 39;
  for (let i = 1; i <= 10; i++) usages['F' + i] = 57 + i;
  for (let i = 1; i <= 9; i++) usages['Numpad' + i] = 88 + i;
  usages.Numpad0 = 98;
  // Keys the browser keeps: reload, full screen, its tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);

  const keyQueue = [];
  function mods(e) {
    let m = 0;
    const shift = e.getModifierState('Shift');
    if (shift && e.code === 'ShiftRight') m |= 0x002;
    else if (shift) m |= 0x001;
    if (e.ctrlKey) m |= 0x004;
    if (e.altKey) m |= 0x008;
    if (e.getModifierState('NumLock')) m |= 0x010;
    if (e.getModifierState('CapsLock')) m |= 0x020;
    if (e.getModifierState('ScrollLock')) m |= 0x040;
    return m;
  }
  function queueKey(usage, letter, m) {
    if (page.state !== 'running') return;
    keyQueue.push(usage | (letter + 1) << 8 | m << 16);
    if (sleeper) sleeper();
  }

  // The program's sleeps (every yield to the browser). One at a prompt ends
  // as soon as the reader gives a key, so the program may sleep long there.
  let sleeper = null; // ends the sleep under way, if a key may end it
  function sleep(ms, stopOnKey) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => { sleeper = null; resolve(0); }, ms);
      if (stopOnKey)
        sleeper = () => { sleeper = null; clearTimeout(timer); resolve(1); };
    });
  }
  const kEnter = 40, kEscape = 41, kDown = 81, kUp = 82;

  window.addEventListener('keydown', (e) => {
    if (page.state === 'ready') {
      e.preventDefault();
      begin();
      return;
    }
    if (browserKeys.has(e.code) || e.metaKey) return;
    if (e.code === 'Enter' && e.altKey) {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (e.code === 'F4') {
      e.preventDefault();
      toggleSpeech();
      return;
    }
    const usage = usages[e.code] || 0;
    const letter = /^[a-zA-Z]$/.test(e.key) ? e.key.toLowerCase().charCodeAt(0) - 97 : -1;
    if (usage || letter >= 0) e.preventDefault();
    queueKey(usage, letter, mods(e));
  });
  window.addEventListener('keyup', (e) => queueKey(0, -1, mods(e)));

  // ------------------------------------------------------------ touch
  // By what the program waits at (it tells at each yield, web.cpp): a tap is
  // Enter at a page or a menu, a long press ESC anywhere, a swipe up or down
  // the Up or Down key in a menu. A program that never tells takes them all.
  const kLongPressMs = 600, kSwipePx = 40;
  const kToldNothing = -1, kPage = 1, kList = 2;
  const waitKind = () => Module.qsk.waitKind;
  page.waitKind = waitKind;
  let touch = null;
  const screen = document.getElementById('screen');
  screen.addEventListener('pointerdown', (e) => {
    if (page.state === 'ready') {
      begin();
      return;
    }
    if (page.state !== 'running') return;
    const t = { x: e.clientX, y: e.clientY, long: false, id: e.pointerId };
    t.timer = setTimeout(() => {
      t.long = true;
      queueKey(kEscape, -1, 0);
    }, kLongPressMs);
    touch = t;
  });
  screen.addEventListener('pointermove', (e) => {
    if (!touch || touch.id !== e.pointerId) return;
    if (Math.abs(e.clientY - touch.y) > kSwipePx) clearTimeout(touch.timer);
  });
  function endTouch(e, cancelled) {
    if (!touch || touch.id !== e.pointerId) return;
    const t = touch;
    touch = null;
    clearTimeout(t.timer);
    if (t.long || cancelled) return;
    const dy = e.clientY - t.y, kind = waitKind();
    if (Math.abs(dy) >= kSwipePx) {
      if (kind === kList || kind === kToldNothing) queueKey(dy < 0 ? kUp : kDown, -1, 0);
    } else if (kind === kPage || kind === kList || kind === kToldNothing) {
      queueKey(kEnter, -1, 0);
    }
  }
  screen.addEventListener('pointerup', (e) => endTouch(e, false));
  screen.addEventListener('pointercancel', (e) => endTouch(e, true));
  screen.addEventListener('contextmenu', (e) => e.preventDefault());

  // -------------------------------------------------------- full screen
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  document.getElementById('full').addEventListener('click', (e) => {
    e.stopPropagation();
    toggleFullscreen();
  });

  // ------------------------------------------------- the text shown
  // What the program shows as text (web.cpp, qsk_page_shown), for readers
  // who do not see the canvas: a page, notice or caption in a live region
  // their screen reader reads, a menu's entries as a list box whose selection
  // follows the story's, and, with ?speak or F4, read aloud by the browser.
  const kShownPage = 1, kShownList = 2, kShownSelection = 3;
  const said = document.getElementById('said');
  const entries = document.getElementById('entries');
  const text = { speak: params.has('speak'), log: [] };
  page.text = text;
  function koreanVoice() {
    const voices = window.speechSynthesis ? speechSynthesis.getVoices() : [];
    return voices.find((v) => /^ko\b/i.test(v.lang)) || null;
  }
  function speak(spoken) {
    if (!text.speak || !window.speechSynthesis) return;
    speechSynthesis.cancel();
    if (!spoken) return;
    const u = new SpeechSynthesisUtterance(spoken);
    u.lang = 'ko-KR';
    const voice = koreanVoice();
    if (voice) u.voice = voice;
    speechSynthesis.speak(u);
  }
  function select(current) {
    const items = entries.children;
    for (let i = 0; i < items.length; i++)
      items[i].setAttribute('aria-selected', i === current ? 'true' : 'false');
    if (items[current]) entries.setAttribute('aria-activedescendant', items[current].id);
  }
  function shown(kind, current, lines, spoken) {
    const list = lines.split('\n');
    list.pop(); // each line ends with a newline
    text.log.push({ kind, current, lines: list });
    if (kind === kShownList) {
      entries.replaceChildren(...list.map((entry, i) => {
        const item = document.createElement('li');
        item.id = 'entry-' + i;
        item.setAttribute('role', 'option');
        item.textContent = entry;
        return item;
      }));
      entries.hidden = false;
      select(current);
      said.textContent = list[current] || '';
    } else if (kind === kShownSelection) {
      select(current);
      said.textContent = list[current] || '';
    } else {
      entries.hidden = true;
      entries.replaceChildren();
      said.textContent = list.join('\n');
    }
    speak(spoken);
  }
  function toggleSpeech() {
    text.speak = !text.speak;
    if (!text.speak && window.speechSynthesis) speechSynthesis.cancel();
  }

  // ------------------------------------------------------------ music
  // Messages come placed on the audio stream (a frame number) by the program;
  // the script processor renders up to each one, applies it, and renders on.
  const kBlock = 4096;
  const music = {
    synth: null,
    frames: 0, // the first frame not yet rendered
    queue: [],
    stopping: false,
    frame() { return this.frames; },
    add(frame, us, status, data1, data2, sysex) {
      this.queue.push({ frame, us, status, data1, data2, sysex });
      if (!this.synth) this.drain(); // no sound: the messages go nowhere, in order
    },
    stop() { this.stopping = true; if (!this.synth) this.drain(); },
    drain() {
      for (const m of this.queue) this.apply(m, false);
      this.queue.length = 0;
    },
    apply(m, play) {
      const ch = m.status & 15, d1 = m.data1, d2 = m.data2;
      if (record) {
        const bytes = m.status === 0xF0 ? [0xF0, ...m.sysex, 0xF7] : [m.status, d1, d2];
        record.midi.push([m.us, ...bytes.slice(0, messageLength(m.status, m.sysex))]);
      }
      if (!play) return;
      const s = this.synth;
      switch (m.status >> 4) {
        case 0x8: s.midiNoteOff(ch, d1); break;
        case 0x9: s.midiNoteOn(ch, d1, d2); break;
        case 0xA: s.midiKeyPressure(ch, d1, d2); break;
        case 0xB: s.midiControl(ch, d1, d2); break;
        case 0xC: s.midiProgramChange(ch, d1); break;
        case 0xD: s.midiChannelPressure(ch, d1); break;
        case 0xE: s.midiPitchBend(ch, d1 | d2 << 7); break;
        case 0xF: if (m.status === 0xF0) s.midiSysEx(m.sysex); break;
      }
    },
    silentFrames: 0,
    fill(left, right) {
      const end = this.frames + left.length;
      // After a second of silence, with nothing to play, the synthesizer
      // rests, as the desktop's does.
      if (!this.queue.length && this.silentFrames >= kRestFrames) {
        left.fill(0);
        right.fill(0);
        this.frames = end;
        return;
      }
      let pos = this.frames;
      if (this.stopping) for (const m of this.queue) m.frame = pos;
      while (pos < end) {
        while (this.queue.length && this.queue[0].frame <= pos) this.apply(this.queue.shift(), true);
        const until = this.queue.length ? Math.min(end, this.queue[0].frame) : end;
        const a = pos - this.frames, b = until - this.frames;
        this.synth.render([left.subarray(a, b), right.subarray(a, b)]);
        pos = until;
      }
      this.frames = end;
      this.silentFrames = silent(left) && silent(right) ? this.silentFrames + left.length : 0;
      if (this.stopping && !this.queue.length && !this.silenced) {
        this.silenced = true;
        this.synth.midiAllSoundsOff();
      }
    },
  };
  // Nothing a 16-bit sample would hear.
  const kRestFrames = 44100, kQuietest = 1 / 32768;
  function silent(samples) {
    for (const v of samples) if (v >= kQuietest || v <= -kQuietest) return false;
    return true;
  }
  function messageLength(status, sysex) {
    if (status === 0xF0) return sysex.length + 2;
    const kind = status >> 4;
    return kind === 0xC || kind === 0xD ? 2 : 3;
  }

  let audio = null;
  const soundfont = withSound
    ? fetch('TimGM6mb.sf2').then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(r.statusText)))
    : null;
  // Starts the synthesizer inside the reader's first gesture.
  async function startSound() {
    // Background music needs no short delay: with buffers of 8192 frames
    // rather than the default's 1024 the browser's audio threads wake an
    // eighth as often (at a prompt with a song, 3.0 -> 0.3 % of a core).
    audio = new AudioContext({ sampleRate: 44100, latencyHint: 0.2 });
    const resumed = audio.resume();
    await JSSynth.waitForReady();
    const synth = new JSSynth.Synthesizer();
    // The desktop's synthesizer: FluidSynth's own gain (the wrapper's is
    // louder) and 128 voices.
    synth.init(audio.sampleRate, { initialGain: 0.2, polyphony: 128 });
    await synth.loadSFont(await soundfont);
    // A browser without an audio device never lets the context run.
    const kResumeMs = 2000;
    await Promise.race([resumed, new Promise((resolve) => setTimeout(resolve, kResumeMs))]);
    if (audio.state !== 'running') throw new Error('the audio does not start');
    const node = audio.createScriptProcessor(kBlock, 0, 2);
    node.onaudioprocess = (e) =>
      music.fill(e.outputBuffer.getChannelData(0), e.outputBuffer.getChannelData(1));
    const volume = audio.createGain();
    volume.gain.value = fast ? 0 : 1;
    node.connect(volume).connect(audio.destination);
    music.synth = synth;
  }

  // ------------------------------------------------------------ saves
  // Every file the story writes in its folder (QUON.SAV, the save slots ...)
  // is kept in IndexedDB, one database a story, and put back at the next load.
  const storyDir = '/story';
  const saves = {
    db: null,
    known: new Map(), // file name -> mtime as last stored or loaded
    open(id) {
      return new Promise((resolve) => {
        if (!window.indexedDB) return resolve();
        const req = indexedDB.open('quonfield-story-kit:' + id, 1);
        req.onupgradeneeded = () => req.result.createObjectStore('files');
        req.onsuccess = () => { this.db = req.result; resolve(); };
        req.onerror = () => { page.errors.push('IndexedDB: ' + req.error); resolve(); };
      });
    },
    restore() {
      return new Promise((resolve) => {
        if (!this.db) return resolve();
        const req = this.db.transaction('files').objectStore('files').openCursor();
        req.onsuccess = () => {
          const cursor = req.result;
          if (!cursor) return resolve();
          program.FS.writeFile(storyDir + '/' + cursor.key, cursor.value);
          cursor.continue();
        };
        req.onerror = () => resolve();
      });
    },
    // The folder's files as they are now: what is new or changed since the
    // last look is stored, what has gone is removed.
    note(initial) {
      const seen = new Set();
      for (const name of program.FS.readdir(storyDir)) {
        if (name === '.' || name === '..') continue;
        const stat = program.FS.stat(storyDir + '/' + name);
        if (!program.FS.isFile(stat.mode)) continue;
        seen.add(name);
        const mtime = stat.mtime.getTime();
        if (this.known.get(name) === mtime) continue;
        this.known.set(name, mtime);
        if (!initial) this.put(name, program.FS.readFile(storyDir + '/' + name));
      }
      for (const name of [...this.known.keys()]) {
        if (seen.has(name)) continue;
        this.known.delete(name);
        this.put(name, null);
      }
    },
    put(name, bytes) {
      if (!this.db) return;
      const transaction = this.db.transaction('files', 'readwrite');
      const store = transaction.objectStore('files');
      if (bytes) store.put(bytes, name);
      else store.delete(name);
      transaction.oncomplete = () => {
        page.stored++;
        if (bytes) storedNames.add(name);
        else storedNames.delete(name);
      };
      transaction.onerror = () => page.errors.push('IndexedDB: ' + transaction.error);
    },
  };

  // ---------------------------------------------------------- program
  let story = null;
  function present(pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    page.presented++;
    if (!page.firstPicture && pixels.some((v, i) => i % 4 !== 3 && v !== 0))
      page.firstPicture = performance.now(); // the first frame that is not all black
  }

  let program = null; // the instance of storyplay
  const Module = {
    canvas,
    noInitialRun: true,
    qsk: {
      fast,
      waitKind: kToldNothing,
      music,
      present,
      sleep,
      nextKey: () => (keyQueue.length ? keyQueue.shift() : -1),
      shown,
      promptKey: () => { if (record) record.prompts.push(canvas.toDataURL('image/png')); },
      atPrompt: () => {
        page.waits++;
        saves.note(false);
      },
    },
    print: (text) => console.log(text),
    printErr: (text) => { console.warn(text); page.errors.push(text); },
    preRun: [(module) => {
      program = module;
      module.addRunDependency('story');
      loadStory().then(() => module.removeRunDependency('story'), (e) => fail('' + e));
    }],
    onRuntimeInitialized: () => {
      page.state = 'ready';
      start.textContent = '클릭하여 시작';
    },
    onExit: (status) => {
      saves.note(false);
      music.stop();
      page.exit = status;
      page.state = 'ended';
    },
  };

  function fail(message) {
    page.state = 'failed';
    page.errors.push(message);
    start.style.display = 'flex';
    start.textContent = message;
  }

  async function loadStory() {
    const index = await (await fetch('story.json')).json();
    const data = new Uint8Array(await (await fetch('story.dat')).arrayBuffer());
    story = index;
    document.title = index.title || index.name;
    program.FS.mkdir(storyDir);
    let at = 0;
    for (const file of index.files) {
      program.FS.writeFile(storyDir + '/' + file.name, data.subarray(at, at + file.size));
      at += file.size;
    }
    await saves.open(new URL('.', location.href).pathname + index.name);
    await saves.restore();
    saves.note(true);
  }

  async function begin() {
    page.clicked = performance.now();
    page.state = 'starting';
    start.textContent = '';
    let sound = withSound;
    if (withSound) {
      try {
        await startSound();
      } catch (e) {
        sound = false;
        page.errors.push('sound: ' + e);
      }
    }
    start.style.display = 'none';
    const args = ['-C', storyDir];
    if (!sound) args.push('--no-sound');
    if (params.has('keys')) args.push('--keys', params.get('keys'));
    // storyplay's own option, after the platform's, before the story.
    if (params.has('load')) args.push('--load', params.get('load'));
    args.push(story.name);
    page.state = 'running';
    page.started = performance.now();
    program.callMain(args);
  }

  const script = document.createElement('script');
  script.src = 'storyplay.js';
  script.onload = () => QskStoryplay(Module).catch((e) => fail('' + e));
  script.onerror = () => fail('storyplay.js did not load');
  document.body.appendChild(script);
})();
