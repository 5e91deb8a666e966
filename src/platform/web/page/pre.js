// The page's side of the game (browser build), run inside the module before the game starts. The page
// (index.html) sets Module.canvas, Module.tessarineFiles (the files the page fetches: [path in the
// game, URL, size] in the order they are wanted, with a fourth element 1 for the title's pictures,
// fetched at once) and Module.tessarineWasm (the code's URL).
(function () {
  const t = {
    downloads: {total: 0, done: 0, failed: false, bytes: 0, totalBytes: 0},
    fullscreen: false,
    storage: true,
    firstFrameAt: 0,
  };
  Module['tessarine'] = t;
  const files = Module['tessarineFiles'] || [];
  t.downloads.total = files.length;
  for (const f of files) t.downloads.totalBytes += f[2];
  const status = (text) => { if (Module['tessarineStatus']) Module['tessarineStatus'](text); };
  // The page's progress bar until the first frame: the code and the title's pictures, by their bytes.
  const loading = {code: 0, codeTotal: 0, title: 0, titleTotal: 0};
  for (const f of files) if (f[3] === 1) loading.titleTotal += f[2];
  loading.show = () => {
    const all = loading.codeTotal + loading.titleTotal;
    if (Module['tessarineProgress']) Module['tessarineProgress'](all ? Math.min(1, (loading.code + loading.title) / all) : 0);
  };

  // The code, with a progress bar (the page shows nothing else until the first frame). The page has
  // already asked for it; it is compiled while it downloads.
  Module['instantiateWasm'] = function (imports, done) {
    const url = Module['tessarineWasm'];
    Promise.resolve(Module['tessarineWasmResponse'] || fetch(url)).then((response) => {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      // A compressed response's length is not that of the code it unpacks to.
      const sent = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length'));
      const total = sent || Module['tessarineWasmSize'] || 0;
      loading.codeTotal = total;
      const counted = new Response(response.body.pipeThrough(new TransformStream({
        transform(chunk, out) {
          loading.code += chunk.length;
          loading.show();
          out.enqueue(chunk);
        },
      })), {headers: {'Content-Type': 'application/wasm'}});
      if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(counted, imports);
      return counted.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
    }).then((result) => done(result.instance, result.module)).catch((e) => {
      status('The game could not be loaded: ' + e.message);
      throw e;
    });
    return {};
  };

  // Saves, settings and the player's pictures live in the browser's IndexedDB, mounted where the game
  // keeps them; the game asks for a write-through after each change. Storage that cannot be used leaves the game playing
  // without keeping anything, said once in the console.
  let warned = false;
  const storageFailed = (err) => {
    t.storage = false;
    if (!warned) {
      warned = true;
      console.warn('Tessarine: the browser\'s storage cannot be used, so progress and pictures will not be kept (' +
                   (err && err.message ? err.message : err) + ')');
    }
  };
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    ENV['LOCALAPPDATA'] = '/save';
    FS.mkdir('/save');
    try {
      FS.mount(IDBFS, {}, '/save');
    } catch (e) {
      storageFailed(e);
      return;
    }
    addRunDependency('tessarine-save');
    try {
      FS.syncfs(true, (err) => {
        if (err) storageFailed(err);
        removeRunDependency('tessarine-save');
      });
    } catch (e) {
      storageFailed(e);
      removeRunDependency('tessarine-save');
    }
  });
  let syncing = false;
  let again = false;
  t.persist = function () {
    if (!t.storage) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) storageFailed(err);
      if (again) { again = false; t.persist(); }
    });
  };

  // The larger files, fetched into the virtual file system where the game looks for them. The title's
  // pictures are fetched at once, beside the code (see "The title's pictures" below). The others once
  // the title shows: what the game asks for (t.want: a stage's pictures, then its music) comes first, a
  // few at a time, and stops the background ones in flight (they are fetched again later) so that what
  // the player waits for has the whole line; the others follow in the order of `files`, two at a
  // time. A failure stops the background (the line is likely down) until the game asks again.
  const entries = new Map();
  files.forEach((f) => entries.set(f[0], {f: f, state: 'queued', token: null, now: f[3] === 1}));
  const wanted = [];  // entries asked for, first first
  let shown = false;
  const failedFiles = new Set();
  let holdBackground = false;  // a stage in play: its frames come first
  t.holdBackground = function (on) {
    holdBackground = on;
    pump();
  };
  const fetchBytes = (url, stop) => fetch(url, stop ? {signal: stop.signal} : {}).then((response) => {
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return response.arrayBuffer();
  });
  // The title's pictures of the same content (the locked stages' buttons) share one fetch.
  const sharedFetches = new Map();  // URL -> its fetch, while in flight
  const fetchShared = (url) => {
    if (!sharedFetches.has(url)) {
      const bytes = fetchBytes(url, null);
      const drop = () => sharedFetches.delete(url);
      bytes.then(drop, drop);
      sharedFetches.set(url, bytes);
    }
    return sharedFetches.get(url);
  };
  const fetchOne = (e, urgent) => {
    const stop = typeof AbortController === 'function' ? new AbortController() : null;
    const token = {urgent: urgent, stop: stop};
    e.state = 'loading';
    e.token = token;
    const mine = () => e.token === token;  // false once stopped (and perhaps asked for again)
    (e.now ? fetchShared(e.f[1]) : fetchBytes(e.f[1], stop)).then((buffer) => {
      if (!mine()) return;
      if (e.now) {
        arrivedNow(e, buffer);
        return;
      }
      stored(e, buffer);
      if (token.urgent) wake();
    }).catch((err) => {
      if (!mine()) return;
      console.warn('Tessarine: download failed: ' + err.message);
      e.state = 'failed';
      failedFiles.add(e);
      t.downloads.failed = true;
      if (e.now) retryNow();
      wake();
    }).finally(() => {
      pump();
    });
  };
  // Into the virtual file system, where the game reads it: only then is the file here.
  const stored = (e, buffer) => {
    const path = '/' + e.f[0];
    FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
    FS.writeFile(path, new Uint8Array(buffer));
    e.state = 'done';
    t.downloads.done++;
    t.downloads.bytes += e.f[2];
  };
  const loadingUrgent = (e) => e.state === 'loading' && e.token.urgent;
  const pump = () => {
    for (const e of entries.values()) if (e.now && e.state === 'queued') fetchOne(e, true);
    // What the game asks for comes even before its first frame (its first screen waits for it; the
    // title's pictures in flight count among the few at a time); the background only after it.
    while (wanted.length && wanted[0].state !== 'queued' && !loadingUrgent(wanted[0])) wanted.shift();
    let urgentRunning = 0;
    for (const e of entries.values()) if (loadingUrgent(e)) urgentRunning++;
    for (const e of wanted) {
      if (urgentRunning >= 3) break;
      if (e.state !== 'queued') continue;
      fetchOne(e, true);
      urgentRunning++;
    }
    if (!shown) return;
    if (wanted.some((e) => e.state === 'queued' || loadingUrgent(e)) || failedFiles.size || holdBackground) return;
    let background = 0;
    for (const e of entries.values()) if (e.state === 'loading') background++;
    for (const e of entries.values()) {
      if (background >= 2) break;
      if (e.state === 'queued' && !e.now) {
        fetchOne(e, false);
        background++;
      }
    }
  };
  const named = (joined) => joined.split('\n').filter((p) => p).map((p) => entries.get(p)).filter((e) => e);
  t.want = function (joined) {
    // Failed files are tried again, and the background gives way (what it had in flight is queued
    // again; a browser that cannot stop a fetch lets it finish).
    for (const e of failedFiles) e.state = 'queued';
    failedFiles.clear();
    t.downloads.failed = false;
    const asked = named(joined).filter((e) => e.state !== 'done');
    for (const e of asked.length ? entries.values() : []) {
      if (e.state !== 'loading' || e.token.urgent) continue;
      if (asked.includes(e)) {
        e.token.urgent = true;  // already on its way
      } else if (e.token.stop) {
        const stop = e.token.stop;
        e.state = 'queued';
        e.token = null;
        stop.abort();
      }
    }
    const rest = wanted.filter((e) => !asked.includes(e));
    wanted.length = 0;
    wanted.push(...asked, ...rest);
    pump();
  };
  // 0: all here, 1: some still coming, 2: one failed.
  t.fileState = function (joined) {
    let state = 0;
    for (const e of named(joined)) {
      if (e.state === 'failed') return 2;
      if (e.state !== 'done') state = 1;
    }
    return state;
  };
  t.fileProgress = function (joined) {
    let got = 0;
    let all = 0;
    for (const e of named(joined)) {
      all += e.f[2];
      if (e.state === 'done') got += e.f[2];
    }
    return all ? got / all : 1;
  };
  // A stage's pictures, decoded off the main thread by the browser's own decoders before the game
  // reads them: the stage then starts without a long pause for its decoding. The game asks when it
  // waits for files (t.readyState: as t.fileState, and 1 while a picture among them is still decoding);
  // a picture decoded here is handed over once (t.takeDecoded) and dropped, or dropped unclaimed after
  // a minute. A browser without workers or OffscreenCanvas, or a picture the browser cannot read,
  // leaves the decoding to the game. The 2D canvas keeps alpha exact; straight colours of partly
  // transparent pixels may differ by a step or so from the game's own decoder.
  const decodes = new Map();  // path -> {state: 'decoding' | 'done' | 'failed', width, height, rgba, timer}
  let decoder = null;
  let decoderBroken = typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function' ||
                      typeof createImageBitmap !== 'function';
  const decoderSource = 'onmessage = (m) => {' +
    ' const {id, bytes} = m.data;' +
    ' createImageBitmap(new Blob([bytes]), {premultiplyAlpha: "none", colorSpaceConversion: "none"}).then((bitmap) => {' +
    '  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);' +
    '  const ctx = canvas.getContext("2d", {willReadFrequently: true});' +
    '  ctx.globalCompositeOperation = "copy";' +
    '  ctx.drawImage(bitmap, 0, 0);' +
    '  const data = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;' +
    '  postMessage({id, width: bitmap.width, height: bitmap.height, rgba: data.buffer}, [data.buffer]);' +
    '  bitmap.close();' +
    ' }).catch((e) => postMessage({id, error: String(e)}));' +
    '};';
  const asked = new Map();  // id -> [resolve, reject]
  let nextId = 0;
  // PNG or JPEG bytes (an ArrayBuffer, given away) to {width, height, rgba: straight RGBA pixels}.
  t.decodePicture = function (bytes) {
    if (!startDecoder() || decoderBroken) return Promise.reject(new Error('no decoder'));
    const id = nextId++;
    return new Promise((resolve, reject) => {
      asked.set(id, [resolve, reject]);
      decoder.postMessage({id: id, bytes: bytes}, [bytes]);
    });
  };
  const startDecoder = () => {
    if (decoder || decoderBroken) return true;
    try {
      decoder = new Worker(URL.createObjectURL(new Blob([decoderSource], {type: 'text/javascript'})));
    } catch (err) {  // a page whose policy forbids such workers
      decoderBroken = true;
      return false;
    }
    decoder.onmessage = (m) => {
      const [resolve, reject] = asked.get(m.data.id);
      asked.delete(m.data.id);
      if (m.data.error) reject(new Error(m.data.error));
      else resolve({width: m.data.width, height: m.data.height, rgba: new Uint8Array(m.data.rgba)});
    };
    decoder.onerror = () => {
      decoderBroken = true;
      for (const pair of asked.values()) pair[1](new Error('the decoder stopped'));
      asked.clear();
    };
    return true;
  };
  const decodable = (path) => !decoderBroken && !decodes.has(path) && /^assets\/.*\.(png|jpg)$/.test(path);
  const startDecode = (e) => {
    const path = e.f[0];
    if (!decodable(path)) return;
    let bytes;
    try {
      bytes = FS.readFile('/' + path).buffer;
    } catch (err) {
      decodes.set(path, {state: 'failed'});
      return;
    }
    decode(path, bytes);
  };
  // Decodes `bytes` (given away) as the picture at `path`, kept for the game to take.
  // Several paths may share one decoded picture (the same content); each takes it once.
  const decode = (path, bytes) => {
    const d = {state: 'decoding'};
    decodes.set(path, d);
    t.decodePicture(bytes).then((picture) => {
      Object.assign(d, {state: 'done'}, picture);
      d.timer = setTimeout(() => decodes.forEach((x, p) => { if (x === d) decodes.delete(p); }), 60000);
    }).catch(() => {
      d.state = 'failed';
    }).finally(wake);
    return d;
  };
  t.readyState = function (joined) {
    const state = t.fileState(joined);
    if (state !== 0) return state;
    // Started here only for a stage's start, where the decoding was longest (its background and
    // foreground, the pieces and the inset at once); a screen of one picture decodes it itself rather
    // than show the loading screen meanwhile. The title's pictures are decoded as they arrive.
    if (/\/game_front_image\.png(\n|$)/.test(joined)) for (const e of named(joined)) startDecode(e);
    for (const e of named(joined)) if (decodes.has(e.f[0]) && decodes.get(e.f[0]).state === 'decoding') return 1;
    return 0;
  };
  // Writes the picture's width and height at `sizeAt` (two ints), 0 when it is not decoded here.
  t.decodedSize = function (path, sizeAt) {
    const d = decodes.get(path);
    const here = d && d.state === 'done';
    HEAP32[sizeAt >> 2] = here ? d.width : 0;
    HEAP32[(sizeAt >> 2) + 1] = here ? d.height : 0;
  };
  t.takeDecoded = function (path, at) {
    const d = decodes.get(path);
    if (!d || d.state !== 'done') return;
    HEAPU8.set(d.rgba, at);
    decodes.delete(path);
    let wanted = false;
    decodes.forEach((x) => { if (x === d) wanted = true; });
    if (!wanted) clearTimeout(d.timer);
  };
  // The title's pictures: fetched as soon as this script runs, while the code downloads and compiles,
  // and each handed to the decoder as it arrives (a copy: the file system keeps the bytes too, for a
  // later screen or a browser that cannot decode). The file system is there from the module's preRun
  // on; a picture that comes sooner waits for it, and is here for the game only once written. A failed
  // one is fetched again after a pause (the game draws nothing meanwhile), or when the game asks.
  let fsReady = false;
  const waitingForFs = [];
  const decodedFrom = new WeakMap();  // fetched bytes -> their decoding
  const arrivedNow = (e, buffer) => {
    loading.title += e.f[2];
    loading.show();
    if (decodable(e.f[0])) {
      if (decodedFrom.has(buffer)) decodes.set(e.f[0], decodedFrom.get(buffer));
      else decodedFrom.set(buffer, decode(e.f[0], buffer.slice(0)));
    }
    if (fsReady) stored(e, buffer);
    else waitingForFs.push({e: e, buffer: buffer});
    wake();
  };
  Module['preRun'].push(function () {
    fsReady = true;
    for (const arrived of waitingForFs.splice(0)) if (arrived.e.state === 'loading') stored(arrived.e, arrived.buffer);
  });
  let retryTimer = 0;
  const retryNow = () => {
    if (retryTimer) return;
    status('A download failed; trying again…');
    retryTimer = setTimeout(() => {
      retryTimer = 0;
      status('Loading Tessarine…');
      for (const e of failedFiles) if (e.now) { e.state = 'queued'; failedFiles.delete(e); }
      t.downloads.failed = failedFiles.size > 0;
      pump();
    }, 2000);
  };
  startDecoder();
  pump();

  t.firstFrame = function () {
    t.firstFrameAt = performance.now();
    if (Module['tessarineShown']) Module['tessarineShown']();
    shown = true;
    pump();
  };

  // A still screen lets the page rest: the game's loop stops and asks to be woken after `ms`, or at
  // once when the player gives any input (or the page is shown, hidden or resized).
  let restTimer = 0;
  const wake = () => {
    if (!restTimer) return;
    clearTimeout(restTimer);
    restTimer = 0;
    Module['_tessarine_wake'](0);
  };
  t.rest = function (ms) {
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      restTimer = 0;
      Module['_tessarine_wake'](1);
    }, ms);
  };
  for (const type of ['pointermove', 'pointerdown', 'pointerup', 'mousemove', 'mousedown', 'mouseup', 'wheel',
                      'keydown', 'keyup', 'touchstart', 'touchmove', 'touchend', 'focus', 'blur', 'resize',
                      'visibilitychange', 'fullscreenchange', 'gamepadconnected', 'drop']) {
    window.addEventListener(type, wake, {capture: true, passive: true});
  }
  t.wake = wake;

  // Fullscreen is the page's: the canvas keeps its size and the page scales it.
  t.setFullscreen = function (on) {
    t.fullscreen = on;
    const request = on ? document.documentElement.requestFullscreen() : document.exitFullscreen();
    if (request) request.catch(() => { t.fullscreen = !!document.fullscreenElement; });
  };
  document.addEventListener('fullscreenchange', () => { t.fullscreen = !!document.fullscreenElement; });

  // Files the player gives the game go into the virtual file system under `folder`; their paths, in
  // the order given (files that cannot be read are left out, said in the console).
  const copyIn = (files, folder) => Promise.all(Array.from(files).map((file) => file.arrayBuffer().then((buffer) => {
    FS.mkdirTree(folder);
    const path = folder + '/' + file.name.replace(/\//g, '_');
    FS.writeFile(path, new Uint8Array(buffer));
    return path;
  }).catch((e) => {
    console.warn('Tessarine: the picture ' + file.name + ' cannot be read: ' + e.message);
    return null;
  }))).then((paths) => paths.filter((p) => p !== null));

  // Pictures dropped on the page, or picked with the page's button, reach the game as one drop onto
  // its window (the title plays the first and keeps the others).
  t.playFiles = function (files) {
    copyIn(files, '/dropped').then((paths) => {
      for (const path of paths) ccall('tessarine_file_dropped', null, ['string'], [path]);
      wake();
    });
  };
  t.playFile = (file) => t.playFiles([file]);

  // The game's "Add a picture": a hidden file input. Browsers open a file chooser only during the
  // player's click or key press; the game asks a tick after the press, which is still within it in
  // current browsers, and where it is not (no activation left), the chooser opens at the player's next
  // press or release. The answer goes back through tessarine_files_chosen: the chosen files' paths, or
  // none when cancelled. One chooser at a time.
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = 'image/png,image/jpeg,.png,.jpg,.jpeg';
  input.multiple = true;
  input.id = 'tessarine-chooser';
  input.style.display = 'none';
  const chooser = {state: 'idle', waitingForPress: false, openedAt: 0};
  t.chooser = chooser;
  const answer = (paths) => {
    if (chooser.state === 'idle') return;  // forgotten meanwhile
    chooser.state = 'idle';
    ccall('tessarine_files_chosen', null, ['string'], [paths.join('\n')]);
    wake();
  };
  const show = () => {
    chooser.waitingForPress = false;
    chooser.openedAt = performance.now();
    input.value = '';
    try {
      input.click();
    } catch (e) {
      answer([]);
    }
  };
  chooser.open = function () {
    if (chooser.state !== 'idle') return true;
    if (!input.parentNode) document.body.appendChild(input);
    chooser.state = 'open';
    const activation = navigator.userActivation;
    if (!activation || activation.isActive) show();
    else chooser.waitingForPress = true;
    return true;
  };
  chooser.forget = function () {
    chooser.state = 'idle';
    chooser.waitingForPress = false;
  };
  input.addEventListener('change', () => {
    if (chooser.state !== 'open') return;
    chooser.state = 'reading';
    const files = Array.from(input.files);
    input.value = '';
    copyIn(files, '/chosen').then((paths) => {
      chooser.state = 'open';
      answer(paths);
    });
    if (Module['canvas']) Module['canvas'].focus();
  });
  input.addEventListener('cancel', () => {
    if (chooser.state === 'open') answer([]);
  });
  const onPress = () => {
    if (chooser.waitingForPress) show();
  };
  for (const type of ['pointerup', 'keyup', 'touchend']) document.addEventListener(type, onPress, true);
  // A browser that tells of no cancel: the page gets the focus back when its chooser closes, and a
  // chooser that gave no files by a second later was cancelled.
  window.addEventListener('focus', () => {
    if (chooser.state !== 'open' || chooser.waitingForPress) return;
    const openedAt = chooser.openedAt;
    setTimeout(() => {
      if (chooser.state === 'open' && chooser.openedAt === openedAt) answer([]);
    }, 1000);
  });
})();
