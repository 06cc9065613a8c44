// The story page: the story's files into the program's file system, the
// canvas, keys, touches and the pointer, the reader's bar, the synthesizer,
// the files the story writes kept in the browser's storage. The program
// (storyplay.js, storyplay.wasm) calls the page through Module.qsk
// (front/web/web.cpp); the reader's controls (hurry, auto, looking back, the
// volume, the pointer in menus) are the program's own reader's, given to it
// by name, never copied here.
//
// Address parameters: ?keys=ENTER%20DOWN (scripted keys, the language of
// --keys), ?load=N (start from save slot N), ?continue (from the automatic
// save), ?fast (virtual time unpaced, as a headless run; the music's messages
// are taken but no synthesizer plays them), ?nosound (no synthesizer is even
// downloaded), ?speak (the text read aloud by the browser; F4 turns it on and
// off).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const fast = params.has('fast');
  const withSound = !params.has('nosound');
  const playSound = withSound && !fast; // a synthesizer is downloaded and heard
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d');
  const start = document.getElementById('start');
  const notice = document.getElementById('notice');
  const touchDevice = window.matchMedia && matchMedia('(pointer: coarse)').matches;

  // Tests set window.qskRecord = {} before the page loads: each prompt's
  // canvas (PNG data URLs), the messages given to the synthesizer, and where
  // on the audio stream each message was placed once the synthesizer plays
  // (its frame and its time, µs) then gather there.
  const record = window.qskRecord || null;
  if (record) {
    record.prompts = [];
    record.midi = [];
    record.placed = [];
  }
  // What the page is doing, for tests: its state, the program's exit status,
  // errors, notices told the reader, frames presented and prompts reached,
  // when the start was clicked, the first picture shown and the soundfont
  // arrived (performance.now()).
  const page = (window.qskPage = { state: 'loading', exit: null, errors: [], notices: [],
                                   presented: 0, waits: 0 });
  page.midiPending = () => music.queue.length;
  page.level = () => music.level;
  page.stored = 0; // changes of the story's files stored in IndexedDB
  const storedNames = new Set(); // ... and the names stored by this load
  page.storedNames = () => [...storedNames];
  page.readFile = (name) => Array.from(program.FS.readFile(storyDir + '/' + name));
  page.hasFile = (name) => program.FS.analyzePath(storyDir + '/' + name).exists;

  // Told the reader for a few seconds (or until the next one), and kept.
  let noticeTimer = null;
  function tell(message, ms = 6000) {
    page.notices.push(message);
    notice.textContent = message;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    if (ms) noticeTimer = setTimeout(() => { notice.hidden = true; }, ms);
  }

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
  // Keys the browser keeps: full screen, its tools. F5 is the story's (save).
  const browserKeys = new Set(['F11', 'F12']);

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

  // The reader's controls and pointer for the program's reader (web.cpp,
  // qsk_page_next_control): ReaderControl's numbers, 16 on.
  const controlQueue = [];
  const kControls = { hurry: 1, auto: 4, shorter: 5, back: 7, forth: 8, mute: 9, volumeDown: 10,
                      volumeUp: 11, skip: 17 };
  const kPointMoved = 1, kPointClicked = 2, kRightClick = 3, kTapped = 4;
  function queueControl(c) {
    if (page.state !== 'running') return;
    controlQueue.push(c);
    if (sleeper) sleeper();
  }
  const control = (name) => queueControl(16 + kControls[name]);

  // The program's sleeps (every yield to the browser). One at a prompt ends
  // as soon as the reader gives a key, so the program may sleep long there.
  // The time the program runs between its sleeps, and the sleeps, are
  // counted for bench/web.mjs.
  let sleeper = null; // ends the sleep under way, if a key may end it
  let woken = null; // when the program last went on
  page.programMs = 0;
  page.sleeps = 0;
  function sleep(ms, stopOnKey) {
    if (woken !== null) page.programMs += performance.now() - woken;
    page.sleeps++;
    return new Promise((resolve) => {
      const wake = (how) => {
        sleeper = null;
        woken = performance.now();
        resolve(how);
      };
      const timer = setTimeout(() => wake(0), ms);
      if (stopOnKey)
        sleeper = () => { clearTimeout(timer); wake(1); };
    });
  }
  const kEnter = 40, kEscape = 41, kDown = 81, kUp = 82;
  // The window's keys of the reader's controls (front/window/keymap.cpp);
  // F11 stays the browser's full screen, F4 the page's reading aloud.
  const readerKeys = { F2: 'auto', F3: 'hurry', F6: 'mute', F7: 'volumeDown', F8: 'volumeUp',
                       F10: 'shorter', PageUp: 'back', PageDown: 'forth' };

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
    // A program that has never told a prompt gets these keys as the PC's own.
    if (readerKeys[e.code] && !e.altKey && waitKind() !== kToldNothing) {
      e.preventDefault();
      // Shift+F3: hurry passes every page, or only those read before.
      control(e.code === 'F3' && e.shiftKey ? 'skip' : readerKeys[e.code]);
      return;
    }
    const usage = usages[e.code] || 0;
    const letter = /^[a-zA-Z]$/.test(e.key) ? e.key.toLowerCase().charCodeAt(0) - 97 : -1;
    if (usage || letter >= 0 || e.code.startsWith('Control')) e.preventDefault();
    if (e.code.startsWith('Control') && !e.repeat) queueControl(16 + 2); // hurry held
    queueKey(usage, letter, mods(e));
  });
  window.addEventListener('keyup', (e) => {
    if (e.code.startsWith('Control')) queueControl(16 + 3); // let go
    queueKey(0, -1, mods(e));
  });
  window.addEventListener('blur', () => queueControl(16 + 3)); // Ctrl may be let go elsewhere

  // ------------------------------------------------- touch and pointer
  // By what the program waits at (it tells at each yield, web.cpp): a tap is
  // Enter at a page and while a message is typed (it hurries), in a menu it
  // chooses the entry under the finger (Enter outside the entries), a long
  // press ESC anywhere (at a page it opens the reader's menu), a swipe up or
  // down the Up or Down key in a menu. A program that never tells takes them
  // all. The whole page takes touches, but for the bar's buttons. A mouse
  // points: over a menu's entry it selects it, a click picks the entry under
  // it, a right click is ESC, the wheel looks back and forth.
  const kLongPressMs = 600, kSwipePx = 40;
  const kToldNothing = -1, kNone = 0, kPage = 1, kList = 2;
  const waitKind = () => Module.qsk.waitKind;
  page.waitKind = waitKind;
  let touch = null;
  const onBar = (e) => e.target.closest && e.target.closest('button, #bar, #farewell, #notice');
  // A point of the page in pixels of the emulated picture, or null outside it.
  function picturePoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height ? { x, y } : null;
  }
  const pointer = (kind, p) => queueControl(kind | p.x << 8 | p.y << 20);

  document.addEventListener('pointerdown', (e) => {
    if (onBar(e)) return;
    if (page.state === 'ready') {
      begin();
      return;
    }
    if (page.state !== 'running') return;
    showBar();
    if (e.pointerType === 'mouse') {
      const p = picturePoint(e), kind = waitKind();
      if (e.button === 2) queueControl(kRightClick);
      else if (e.button !== 0) return;
      else if (p && (kind === kPage || kind === kList)) pointer(kPointClicked, p);
      else queueKey(kEnter, -1, 0);
      return;
    }
    const t = { x: e.clientX, y: e.clientY, long: false, id: e.pointerId };
    t.timer = setTimeout(() => {
      t.long = true;
      queueKey(kEscape, -1, 0);
    }, kLongPressMs);
    touch = t;
  });
  document.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse') {
      showBar();
      const p = picturePoint(e);
      if (p && waitKind() === kList && page.state === 'running') pointer(kPointMoved, p);
      return;
    }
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
    } else if (kind === kList && picturePoint(e)) {
      pointer(kTapped, picturePoint(e)); // the entry under the finger, or Enter
    } else {
      queueKey(kEnter, -1, 0); // at a page, or a message being typed
    }
    void kNone;
  }
  document.addEventListener('pointerup', (e) => endTouch(e, false));
  document.addEventListener('pointercancel', (e) => endTouch(e, true));
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('wheel', (e) => {
    if (page.state !== 'running' || !e.deltaY) return;
    control(e.deltaY < 0 ? 'back' : 'forth');
  }, { passive: true });

  // -------------------------------------------------- the reader's bar
  // Finger-sized buttons in the space the picture leaves (below it upright,
  // beside it lying), hidden after a few seconds without a touch. Each gives
  // the key or control the window has for it.
  const bar = document.getElementById('bar');
  const kBarMs = 4000;
  let barTimer = null;
  function showBar() {
    if (page.state !== 'running') return;
    bar.classList.remove('hidden');
    clearTimeout(barTimer);
    barTimer = setTimeout(() => bar.classList.add('hidden'), kBarMs);
  }
  const barActions = {
    menu: () => queueKey(kEscape, -1, 0),
    hurry: () => control('hurry'),
    auto: () => control('auto'),
    back: () => control('back'),
    forth: () => control('forth'),
    mute: () => control('mute'),
    volumeDown: () => control('volumeDown'),
    volumeUp: () => control('volumeUp'),
    scale: () => toggleScale(),
    full: () => toggleFullscreen(),
  };
  for (const button of bar.querySelectorAll('button[data-do]')) {
    button.addEventListener('click', (e) => {
      e.stopPropagation();
      showBar();
      barActions[button.dataset.do]();
    });
  }
  page.bar = (name) => barActions[name]();

  // The reader's indicator from the program (web.cpp, qsk_page_indicator).
  const indicator = document.getElementById('indicator');
  function showIndicator(text) {
    page.indicator = text;
    indicator.textContent = text;
    indicator.hidden = !text;
    for (const [name, word] of [['hurry', 'HURRY'], ['auto', 'AUTO']]) {
      const b = bar.querySelector(`[data-do=${name}]`);
      if (b) b.setAttribute('aria-pressed', text.split('\n').includes(word) ? 'true' : 'false');
    }
  }

  // -------------------------------------------------- the picture's size
  // As large as fits at 4:3, or (the reader's choice, kept) the largest whole
  // number of device pixels a picture pixel, so that every stroke is as wide.
  let wholeScale = localStorage_get('qsk-whole-scale') === '1';
  function localStorage_get(key) {
    try { return localStorage.getItem(key); } catch { return null; }
  }
  function fit() {
    const screenBox = document.getElementById('screen');
    if (!wholeScale) {
      screenBox.style.width = '';
      return;
    }
    const dpr = window.devicePixelRatio || 1;
    const w = innerWidth * dpr, h = innerHeight * dpr;
    const n = Math.max(1, Math.floor(Math.min(w / 640, h / 480)));
    screenBox.style.width = (640 * n / dpr) + 'px';
  }
  function toggleScale() {
    wholeScale = !wholeScale;
    try { localStorage.setItem('qsk-whole-scale', wholeScale ? '1' : '0'); } catch {}
    fit();
  }
  window.addEventListener('resize', fit);
  fit();

  // -------------------------------------------------------- full screen
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  // ------------------------------------------------- the text shown
  // What the program shows as text (web.cpp, qsk_page_shown), for readers
  // who do not see the canvas: a page, notice or caption in a live region
  // their screen reader reads, a menu's entries as a list box whose selection
  // follows the story's, and, with ?speak or F4, read aloud by the browser.
  const kShownPage = 1, kShownList = 2, kShownSelection = 3;
  void kShownPage;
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
  // Until the synthesizer is there (its soundfont still on its way) messages
  // are taken in order and dropped, but for the channels' settings (programs,
  // controllers, bends, system exclusive), which it is given when it comes,
  // so the song goes on with its own instruments.
  const kBlock = 8192;
  const music = {
    synth: null,
    frames: 0, // the first frame not yet rendered
    queue: [],
    stopping: false,
    hurrying: false,
    level: 1,
    gain: null, // the gain node, once the sound runs
    settings: new Map(), // what a synthesizer coming late is given first
    frame() { return this.frames; },
    add(frame, us, status, data1, data2, sysex) {
      if (record && this.synth) record.placed.push([frame, us]);
      this.queue.push({ frame, us, status, data1, data2, sysex });
      if (!this.synth) this.drain(); // no sound yet: the messages go nowhere, in order
    },
    stop() { this.stopping = true; if (!this.synth) this.drain(); },
    drain() {
      for (const m of this.queue) {
        this.apply(m, false);
        this.keep(m);
      }
      this.queue.length = 0;
    },
    keep(m) {
      const kind = m.status >> 4;
      if (kind === 0xB) this.settings.set(`${m.status}:${m.data1}`, m);
      else if (kind === 0xC || kind === 0xE) this.settings.set(`${m.status}`, m);
      else if (m.status === 0xF0) this.settings.set('sysex:' + this.settings.size, m);
    },
    arrived(synth) {
      for (const m of this.settings.values()) {
        this.synth = synth;
        this.apply(m, true, false);
      }
      this.settings.clear();
      this.synth = synth;
    },
    setLevel(level) {
      this.level = level;
      if (this.gain) this.gain.gain.value = level;
    },
    setHurry(on) {
      this.hurrying = on;
      if (on) page.hurried = (page.hurried || 0) + 1;
      if (on && this.synth) this.synth.midiAllSoundsOff();
    },
    apply(m, play, recorded = true) {
      const ch = m.status & 15, d1 = m.data1, d2 = m.data2;
      if (record && recorded) {
        const bytes = m.status === 0xF0 ? [0xF0, ...m.sysex, 0xF7] : [m.status, d1, d2];
        record.midi.push([m.us, ...bytes.slice(0, messageLength(m.status, m.sysex))]);
      }
      if (!play) return;
      const s = this.synth;
      switch (m.status >> 4) {
        case 0x8: s.midiNoteOff(ch, d1); break;
        case 0x9: if (!this.hurrying || d2 === 0) s.midiNoteOn(ch, d1, d2); break;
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

  // Fetches `name` with its progress told to `progress(done, total)`.
  async function fetchBytes(name, progress) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !progress) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const parts = [];
    let done = 0;
    for (;;) {
      const { done: end, value } = await reader.read();
      if (end) break;
      parts.push(value);
      done += value.length;
      progress(done, total);
    }
    const bytes = new Uint8Array(done);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return bytes;
  }
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(src));
      document.head.appendChild(s);
    });
  }

  // The synthesizer and its soundfont come while the story loads and plays;
  // ?nosound and ?fast fetch neither.
  const soundStatus = document.getElementById('sound');
  const synthesizer = playSound
    ? loadScript('libfluidsynth-2.4.6.js').then(() => loadScript('js-synthesizer.min.js'))
    : null;
  const soundfont = playSound
    ? fetchBytes('TimGM6mb.sf2', (done, total) => {
      if (total) soundStatus.textContent = `음악 받는 중 ${Math.floor(done * 100 / total)}%`;
    }).then((bytes) => {
      page.soundfontArrived = performance.now();
      soundStatus.textContent = '';
      return bytes.buffer;
    })
    : null;
  if (synthesizer) synthesizer.catch(() => {});
  if (soundfont) soundfont.catch(() => {});

  let audio = null;
  page.audioState = () => audio && audio.state;
  // The audio context is made inside the reader's first gesture; the
  // synthesizer joins the story when it and its soundfont are there.
  function startAudio() {
    // Background music needs no short delay: with buffers of 8192 frames
    // rather than the default's 1024 the browser's audio threads wake an
    // eighth as often (at a prompt with a song, 3.0 -> 0.3 % of a core).
    audio = new AudioContext({ sampleRate: 44100, latencyHint: 0.2 });
    return audio.resume();
  }
  async function startSynth(resumed) {
    await synthesizer;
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
    music.gain = audio.createGain();
    music.gain.gain.value = music.level;
    node.connect(music.gain).connect(audio.destination);
    music.frames = 0;
    music.arrived(synth);
    page.soundStarted = performance.now();
  }
  // A hidden tab is silent; its music goes on when it is seen again.
  document.addEventListener('visibilitychange', () => {
    if (!audio) return;
    if (document.hidden) audio.suspend();
    else audio.resume();
  });

  // ------------------------------------------------------------ saves
  // Every file the story writes in its folder (QUON.SAV, the save slots ...)
  // is kept in IndexedDB, one database a story, and put back at the next
  // load. A file is stored the moment the program has closed or renamed it
  // into place, and all of them again when the page is hidden or left. Tabs
  // of one story share their save slots (each one stored is given to the
  // others), and a tab that finds the story open in another is told.
  const storyDir = '/story';
  // The reader's data of the story (the pages read, which hurry passes) is
  // kept with its files, under the path where the program keeps it, so that
  // pages read before a reload count as read after it, as in the window.
  const readerData = '/home/web_user/.local/share/quonfield-story-kit/';
  const kShared = /^QSLOT[0-9]\.SAV$/i;
  // The site's database `name` with its one object store `store`: a promise
  // of it, or of null where the browser keeps none (storage blocked).
  function openDatabase(name, store) {
    return new Promise((resolve) => {
      let req;
      try {
        req = window.indexedDB && indexedDB.open(name, 1);
      } catch (e) {
        req = null;
      }
      if (!req) return resolve(null);
      req.onupgradeneeded = () => req.result.createObjectStore(store);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => { page.errors.push('IndexedDB: ' + req.error); resolve(null); };
    });
  }
  const saves = {
    db: null,
    channel: null,
    known: new Map(), // file name -> mtime as last stored or loaded
    async open(id) {
      this.db = await openDatabase('quonfield-story-kit:' + id, 'files');
      return this.db !== null;
    },
    share(id) {
      const name = 'quonfield-story-kit:' + id;
      if (window.BroadcastChannel) {
        this.channel = new BroadcastChannel(name);
        this.channel.onmessage = (e) => this.received(e.data);
      }
      if (navigator.locks) {
        // Held for as long as the page lives; a second tab finds it taken.
        navigator.locks.request(name, { ifAvailable: true }, (lock) => {
          if (lock) return new Promise(() => {});
          page.secondTab = true;
          tell('이 이야기는 다른 탭에서도 열려 있습니다. 저장 칸은 두 탭이 함께 씁니다: ' +
               '다른 탭에서 저장한 칸은 여기에도 보입니다.', 10000);
          return null;
        });
      }
    },
    // A slot another tab stored: into this tab's folder as it is.
    received({ name, bytes }) {
      if (!program || !kShared.test(name)) return;
      const file = storyDir + '/' + name;
      if (bytes) program.FS.writeFile(file, bytes);
      else if (program.FS.analyzePath(file).exists) program.FS.unlink(file);
      if (bytes) this.known.set(name, program.FS.stat(file).mtime.getTime());
      else this.known.delete(name);
    },
    restore() {
      return new Promise((resolve) => {
        if (!this.db) return resolve();
        const req = this.db.transaction('files').objectStore('files').openCursor();
        req.onsuccess = () => {
          const cursor = req.result;
          if (!cursor) return resolve();
          try {
            if (cursor.key.startsWith(readerData)) {
              program.FS.mkdirTree(cursor.key.slice(0, cursor.key.lastIndexOf('/')));
              program.FS.writeFile(cursor.key, cursor.value);
            } else {
              program.FS.writeFile(storyDir + '/' + cursor.key, cursor.value);
            }
          } catch (e) {
            page.errors.push(`IndexedDB: ${cursor.key}: ${e}`); // the others are still put back
          }
          cursor.continue();
        };
        req.onerror = () => resolve();
      });
    },
    // The folder's files as they are now: what is new or changed since the
    // last look is stored, what has gone is removed.
    note(initial) {
      if (!program || !story) return;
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
      if (this.channel && kShared.test(name)) this.channel.postMessage({ name, bytes });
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
    // The program's own file calls: a file closed after writing, or renamed
    // (a slot is written aside and renamed over its name), in the story's
    // folder is stored at once, and so is the reader's data of the story.
    watch(FS) {
      const inFolder = (p) => typeof p === 'string' && p.startsWith(storyDir + '/');
      const rename = FS.rename, close = FS.close;
      FS.rename = function (from, to) {
        const r = rename.apply(this, arguments);
        if (inFolder(to)) saves.note(false);
        if (to === settingsFile) settings.store();
        return r;
      };
      FS.close = function (stream) {
        const written = stream && (stream.flags & 3) !== 0 && typeof stream.path === 'string';
        const r = close.apply(this, arguments);
        if (written && inFolder(stream.path)) saves.note(false);
        if (written && stream.path.startsWith(readerData))
          saves.put(stream.path, FS.readFile(stream.path));
        return r;
      };
    },
  };
  // The reader's settings (the volume, the text's speed ...), which the
  // window keeps in its settings file for every story, are kept for every
  // story of the site: the program's file (written aside and renamed into
  // place) stored in one database of the site the moment it is written, and
  // put back before the program starts. The program finds it where it looks
  // in the browser, in its home folder. Another tab of the site is given it
  // as it is stored, so that what it writes next (only the settings it
  // changed, into the file as it finds it) keeps this tab's changes.
  const settingsFile = '/home/web_user/.config/quonfield-story-kit/settings';
  page.settingsText = () => (program.FS.analyzePath(settingsFile).exists
    ? program.FS.readFile(settingsFile, { encoding: 'utf8' }) : '');
  const settings = {
    db: null,
    channel: null,
    async open() {
      if (window.BroadcastChannel) {
        this.channel = new BroadcastChannel('quonfield-story-kit:settings');
        this.channel.onmessage = (e) => this.put(e.data);
      }
      this.db = await openDatabase('quonfield-story-kit', 'reader');
    },
    restore() {
      return new Promise((resolve) => {
        if (!this.db) return resolve();
        const req = this.db.transaction('reader').objectStore('reader').get('settings');
        req.onsuccess = () => {
          if (req.result) this.put(req.result);
          resolve();
        };
        req.onerror = () => resolve();
      });
    },
    put(bytes) {
      program.FS.mkdirTree(settingsFile.slice(0, settingsFile.lastIndexOf('/')));
      program.FS.writeFile(settingsFile, bytes);
    },
    store() {
      const bytes = program.FS.readFile(settingsFile);
      if (this.channel) this.channel.postMessage(bytes);
      if (!this.db) return;
      const transaction = this.db.transaction('reader', 'readwrite');
      transaction.objectStore('reader').put(bytes, 'settings');
      transaction.oncomplete = () => { page.settingsStored = (page.settingsStored || 0) + 1; };
      transaction.onerror = () => page.errors.push('IndexedDB: ' + transaction.error);
    },
  };

  const flush = () => { if (page.state === 'running' || page.state === 'ended') saves.note(false); };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => { if (document.hidden) flush(); });

  // ---------------------------------------------------------- program
  let story = null;
  let storyIsIn;
  const storyLoaded = new Promise((resolve) => { storyIsIn = resolve; });
  function present(pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    page.presented++;
    if (!page.firstPicture && pixels.some((v, i) => i % 4 !== 3 && v !== 0)) {
      page.firstPicture = performance.now(); // the first frame that is not all black
      page.soundfontAtFirstPicture = !!page.soundfontArrived;
    }
  }

  let program = null; // the instance of storyplay
  const stderr = [];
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
      nextControl: () => (controlQueue.length ? controlQueue.shift() : -1),
      indicator: showIndicator,
      shown,
      promptKey: () => { if (record) record.prompts.push(canvas.toDataURL('image/png')); },
      atPrompt: () => {
        page.waits++;
        saves.note(false);
      },
    },
    print: (text) => console.log(text),
    printErr: (text) => { console.warn(text); page.errors.push(text); stderr.push(text); },
    preRun: [(module) => {
      program = module;
      saves.watch(module.FS);
      module.addRunDependency('story');
      loadStory().then(() => module.removeRunDependency('story'), (e) => fail(e.message || '' + e));
    }],
    onRuntimeInitialized: () => {
      page.state = 'ready';
      start.textContent = touchDevice ? '탭하여 시작' : '클릭하여 시작';
      start.disabled = false;
      start.focus();
    },
    onExit: (status) => {
      saves.note(false);
      music.stop();
      page.exit = status;
      page.state = 'ended';
      farewell(status);
    },
    onAbort: (what) => fail('프로그램이 멈췄습니다. 페이지를 다시 불러 주십시오. (' + what + ')'),
  };

  function fail(message) {
    page.state = 'failed';
    page.errors.push(message);
    start.hidden = false;
    start.disabled = true;
    start.classList.add('error');
    start.textContent = message;
  }

  // The end of the program: why, if it failed, and the way on.
  function farewell(status) {
    bar.classList.add('hidden');
    const box = document.getElementById('farewell');
    const why = document.getElementById('why');
    if (status !== 0 && stderr.length) why.textContent = '이야기가 멈췄습니다: ' + stderr.join(' ');
    else why.textContent = '';
    box.hidden = false;
    document.getElementById('continue').hidden = !page.hasFile('QSLOT0.SAV');
  }
  function reopen(query) {
    const p = new URLSearchParams(location.search);
    p.delete('load');
    p.delete('continue');
    p.delete('keys');
    if (query) p.set(query, '');
    const q = p.toString().replace(/=(&|$)/g, '$1');
    location.search = q ? '?' + q : '';
    if (!q) location.reload();
  }
  document.getElementById('restart').addEventListener('click', () => reopen(''));
  document.getElementById('continue').addEventListener('click', () => reopen('continue'));

  // What the address asks for that cannot be: said on the page, in Korean.
  function badParameters() {
    if (params.has('load') && !/^[1-9]$/.test(params.get('load')))
      return `?load=${params.get('load')}: 저장 칸은 1에서 9까지입니다.`;
    return '';
  }

  async function loadStory() {
    storyLoaded.then(() => (soundfont || Promise.resolve()).catch(() => {})).then(keepOffline);
    let index, data;
    const progress = (done, total) => {
      if (total) start.textContent = `불러오는 중… ${Math.floor(done * 100 / total)}%`;
    };
    try {
      const r = await fetch('story.json');
      if (!r.ok) throw new Error();
      index = await r.json();
    } catch {
      throw new Error('이야기 목록 story.json을 읽을 수 없습니다. 사이트를 다시 만들어 주십시오.');
    }
    try {
      data = await fetchBytes('story.dat', progress);
    } catch {
      throw new Error('이야기 파일 story.dat을 받지 못했습니다. 사이트에 story.dat이 있는지 확인해 주십시오.');
    }
    const want = index.files.reduce((n, f) => n + f.size, 0);
    if (data.length !== want)
      throw new Error(`이야기 파일 story.dat이 잘렸거나 다릅니다 (${data.length} 바이트, ` +
                      `${want} 바이트여야 합니다). 사이트를 다시 만들어 주십시오.`);
    story = index;
    document.title = index.title || index.name;
    program.FS.mkdir(storyDir);
    let at = 0;
    for (const file of index.files) {
      program.FS.writeFile(storyDir + '/' + file.name, data.subarray(at, at + file.size));
      at += file.size;
    }
    const id = new URL('.', location.href).pathname + index.name;
    if (!(await saves.open(id)))
      tell('이 브라우저는 저장소를 막고 있어 저장이 꺼져 있습니다: 저장한 것은 이 탭을 닫으면 사라집니다.', 10000);
    saves.share(id);
    await saves.restore();
    await settings.open();
    await settings.restore();
    saves.note(true);
    storyIsIn();
    const bad = badParameters();
    if (bad) throw new Error(bad);
  }

  async function begin() {
    page.clicked = performance.now();
    page.state = 'starting';
    start.hidden = true;
    const args = ['-C', storyDir];
    if (!withSound) args.push('--no-sound');
    if (params.has('keys')) args.push('--keys', params.get('keys'));
    // storyplay's own options, after the platform's, before the story.
    if (params.has('load')) args.push('--load', params.get('load'));
    else if (params.has('continue')) args.push('--continue');
    args.push(story.name);
    page.state = 'running';
    page.started = performance.now();
    showBar();
    program.callMain(args);
    // The sound after the program's first steps (still within the reader's
    // gesture, which the browser's audio needs).
    if (playSound) {
      let resumed;
      try {
        resumed = startAudio();
      } catch (e) {
        resumed = Promise.reject(e);
      }
      startSynth(resumed).catch((e) => {
        page.errors.push('sound: ' + e);
        soundStatus.textContent = '';
        tell('소리를 낼 수 없어 이야기는 소리 없이 이어집니다.');
      });
    }
  }
  start.addEventListener('click', (e) => {
    e.stopPropagation();
    if (page.state === 'ready') begin();
  });

  // The service worker keeps the site for offline reading; it fetches every
  // file once more, so it starts only when the page has what it needs (the
  // soundfont included) and the story shows its first picture (or the reader
  // has not started it for a while), not to share the link or the first
  // moments with them.
  async function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    for (let waited = 0; !page.firstPicture && page.state !== 'ended' && waited < 10000; waited += 250)
      await new Promise((resolve) => setTimeout(resolve, 250));
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready).then(
      () => { page.offline = true; }, (e) => page.errors.push('offline: ' + e));
  }

  const script = document.createElement('script');
  script.src = 'storyplay.js';
  script.onload = () => QskStoryplay(Module).catch((e) => fail('' + e));
  script.onerror = () => fail('프로그램 storyplay.js를 받지 못했습니다. 인터넷 연결을 확인해 주십시오.');
  document.body.appendChild(script);
})();
