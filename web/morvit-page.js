// SPDX-License-Identifier: Zlib
// The page around the viewer: each run is a new instance of the module
// (createMorvit, from morvit.js) with the chosen files in its in-memory file
// system and on its command line. The host (host/web.cpp) calls back
// showFrame and savePicture and reads stopRequested; the run's end comes
// through onExit. Everything else here only adds around the viewer: it
// presses the viewer's own keys (on-screen keys, playback, the address) and
// reads the palette on display.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  let canvas = $('canvas');
  let context = canvas.getContext('2d');
  const screen = $('screen');
  const form = $('files');
  const choosers = { palette: $('palette'), sprite: $('sprite') };
  const viewButton = $('view');
  const forgetButton = $('forget');
  const exportButtons = document.querySelectorAll('[data-file]');
  const spriteExports = document.querySelectorAll('[data-export]');
  const pad = $('pad');
  const playButton = $('play');
  const fpsInput = $('fps');
  const zoomChoice = $('zoom');
  const swatch = $('swatch');
  const statusLine = $('status');
  const log = $('log');
  const demo = { palette: 'demo.pal', sprite: 'demo.spr' };
  const kScreenName = "The viewer's screen";

  let run = null;        // the module of the run on screen
  let next = null;       // the run to start once the current one has ended
  let pictures = 0;      // pictures saved from this page
  let wasm = null;       // the compiled module, shared by every run
  let viewed = {};       // the palette and sprite file of the run on screen, {name, bytes} each
  let view = null;       // what the viewer shows, as its keys have set it (null: unknown)
  let pending = [];      // keys to press once the run shows its first picture
  let shown = false;     // the run has shown its first picture
  let player = 0;        // the playback timer
  let palette = '';      // the palette last drawn in the swatch

  // For the tests: WebAssembly memories not yet collected.
  window.morvitMemories = 0;
  const memories = new FinalizationRegistry(() => { window.morvitMemories--; });

  function say(text) { log.textContent += text + '\n'; }
  function setStatus(text) { statusLine.textContent = text; }

  // The automatic fit: whole device pixels a picture pixel, as many as fit
  // the room; a picture wider than the room is shrunk smoothly. A chosen
  // zoom is that many CSS pixels, rounded to whole device pixels.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const box = screen.getBoundingClientRect();
    const left = box.left + window.scrollX, top = box.top + window.scrollY;
    const roomX = screen.clientWidth;
    const roomY = Math.max(window.innerHeight - top - 8, window.innerHeight / 2);
    const fit = Math.min(roomX / canvas.width, roomY / canvas.height);
    const zoom = Number(zoomChoice.value);
    let scale;
    if (zoom) scale = Math.max(1, Math.round(zoom * ratio)) / ratio;
    else if (fit < 1) scale = fit;
    else scale = Math.floor(fit * ratio) / ratio;
    canvas.classList.toggle('smooth', scale < 1);
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
    // Centred, at a place that is a whole number of both CSS and device
    // pixels (every 4 CSS pixels at 1.25), so that every picture pixel gets
    // whole device pixels.
    const step = [1, 2, 3, 4, 5, 8].find((n) => Math.abs(n * ratio - Math.round(n * ratio)) < 1e-6) || 1;
    const x = Math.floor((left + Math.max(0, (roomX - canvas.width * scale) / 2)) / step) * step - left;
    canvas.style.marginLeft = Math.max(0, x) + 'px';
    canvas.style.marginTop = Math.ceil(top / step) * step - top + 'px';
  }

  // The viewer's picture rather than the blank page the mode starts with:
  // its status lines make it more than one colour.
  function isPicture(rgba) {
    const pixels = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length / 4);
    return pixels.some((pixel) => pixel !== pixels[0]);
  }

  function showFrame(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitCanvas();
    }
    const picture = new Uint8ClampedArray(rgba);
    context.putImageData(new ImageData(picture, width, height), 0, 0);
    if (!shown && isPicture(picture)) {
      shown = true;
      if (window.morvitFirstView === undefined) window.morvitFirstView = performance.now();
      // The viewer now takes keys; calls into the program wait for the browser's turn.
      setTimeout(pressPending, 0);
    }
    if ($('palette-view').open) setTimeout(drawSwatch, 0);
  }

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function savePicture(png) {
    const name = 'morvit-' + String(++pictures).padStart(4, '0') + '.png';
    download(png, name, 'image/png');
    say('Picture saved as ' + name);
  }

  // The wasm is compiled once; each run instantiates it afresh.
  function instantiateWasm(imports, receive) {
    wasm = wasm || fetch('morvit.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile);
    wasm.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => {
      const memory = Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory);
      if (memory) {
        window.morvitMemories++;
        memories.register(memory, null);
      }
      receive(instance);
    }, (error) => ended(null, 'cannot load morvit.wasm: ' + error));
    return {};
  }

  // A new canvas in place of the old one, whose listeners an aborted run
  // left behind (an ended run takes its own away).
  function replaceCanvas() {
    const fresh = canvas.cloneNode(false);
    canvas.replaceWith(fresh);
    canvas = fresh;
    context = canvas.getContext('2d');
    fitCanvas();
  }

  // After a failure the old picture goes, and the canvas says why.
  function showFailure(text) {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.fillStyle = '#fc8';
    context.font = '20px sans-serif';
    context.textAlign = 'center';
    context.fillText(text, canvas.width / 2, canvas.height / 2 - 12);
    context.fillText('See the messages below the picture.', canvas.width / 2, canvas.height / 2 + 20);
    canvas.setAttribute('aria-label', kScreenName + ': ' + text + ' See the messages below the picture.');
  }

  // ---- The artists' files, converted by the tools' own readers ----

  // Palettes the page converts, besides palettestuff files (which pass as
  // they are): told by their content, else by their extension.
  const kPaletteSources = /^(JASC-PAL|GIMP Palette|\x89PNG)/;
  const kPaletteNames = /\.(pal|gpl|act|hex|txt)$/i;
  const kSpriteFiles = /\.(spr|aseprite|ase)$/i;
  let converter = null;
  let converterMessages = [];  // what the converter printed during the call
  let jobs = 0;                // the converter's jobs so far, each in a folder of its own

  // The converter module, loaded the first time a file needs it.
  function loadConverter() {
    converter = converter || new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'morvit-convert.js';
      const printed = (text) => converterMessages.push(text);
      script.onload = () => createMorvitConvert({ print: printed, printErr: printed }).then(resolve, reject);
      script.onerror = () => reject(new Error('morvit-convert.js did not load'));
      document.head.append(script);
    });
    return converter;
  }

  // The converter, or {refusal} naming file when it cannot load.
  async function converterFor(file) {
    try {
      return { module: await loadConverter() };
    } catch (error) {
      converter = null;
      return { refusal: `${file.name}: ${error.message}` };
    }
  }

  // {bytes} of what the tool's build makes of file, or {refusal} with the
  // tool's message.
  async function convert(kind, file) {
    const { module, refusal } = await converterFor(file);
    if (refusal) return { refusal };
    const at = module._malloc(Math.max(file.bytes.length, 1));
    module.HEAPU8.set(file.bytes, at);
    const built = module.ccall('morvit_convert_' + kind, 'number', ['number', 'number', 'string'],
                               [at, file.bytes.length, file.name]);
    module._free(at);
    if (!built) return { refusal: `morvit-${kind}: ` + module.UTF8ToString(module._morvit_convert_message()) };
    const out = module._morvit_convert_output();
    return { bytes: module.HEAPU8.slice(out, out + module._morvit_convert_output_size()) };
  }

  // The palette as the viewer reads it: a palettestuff file as it is, any
  // other palette converted as "morvit-palette build STEM.pal FILE" would.
  async function viewerPalette(file) {
    const head = String.fromCharCode(...file.bytes.subarray(0, 16));
    if (/\.pal$/i.test(file.name) && !kPaletteSources.test(head)) return file;
    const { bytes, refusal } = await convert('palette', file);
    return refusal ? { refusal } : { name: stem(file.name) + '.pal', role: 'palette', bytes };
  }

  const stem = (name) => name.replace(/\.[^.]*$/, '');

  // morvit-sprite's args (the subcommand first), run in a folder of its own
  // holding inputs ({name, bytes} each): its status and the files it made,
  // {path in the folder: bytes}. What it printed is in converterMessages;
  // the folder is gone afterwards.
  function spriteTool(module, inputs, args) {
    const folder = '/job-' + ++jobs;
    module.FS.mkdir(folder);
    inputs.forEach((f) => module.FS.writeFile(folder + '/' + f.name, f.bytes));
    module.FS.chdir(folder);
    converterMessages = [];
    const status = module.ccall('morvit_convert_sprite', 'number', ['string'], [args.join('\n')]);
    module.FS.chdir('/');
    const made = {};
    const empty = (dir) => module.FS.readdir(folder + dir).filter((n) => n !== '.' && n !== '..').forEach((n) => {
      const file = folder + dir + n;
      if (module.FS.isDir(module.FS.stat(file).mode)) {
        empty(dir + n + '/');
        module.FS.rmdir(file);
        return;
      }
      if (!inputs.some((f) => f.name === dir.slice(1) + n)) made[dir.slice(1) + n] = module.FS.readFile(file);
      module.FS.unlink(file);
    });
    empty('/');
    module.FS.rmdir(folder);
    return { status, made };
  }

  // What the tool said when it failed with status.
  const failure = (tool, status) => converterMessages.join('\n') || `${tool} ended with status ${status}`;

  // The sprite as the viewer reads it: a sprite file as it is; an Aseprite
  // file, sheet data or a description with its PNGs, or frame PNGs (one
  // rotation, in name order) built as "morvit-sprite build" would, colours
  // mapped to palette's when one is chosen.
  async function viewerSprite(files, palette) {
    const sprite = files.find((f) => /\.spr$/i.test(f.name));
    if (sprite || !files.length) return sprite || null;
    const { module, refusal } = await converterFor(files[0]);
    if (refusal) return { refusal };
    const main = files.find((f) => /\.(aseprite|ase|json)$/i.test(f.name));
    const frames = files.filter((f) => /\.png$/i.test(f.name)).map((f) => f.name).sort();
    const name = stem((main || files[0]).name) + '.spr';
    const args = ['build', '--quiet', ...(palette ? ['--palette', palette.name] : []), name,
                  ...(main ? [main.name] : ['--frames', String(frames.length), '--rotations', '1', ...frames])];
    const { status, made } = spriteTool(module, palette ? [...files, palette] : files, args);
    if (status !== 0 || !made[name]) return { refusal: failure('morvit-sprite build', status) };
    return { name, role: 'sprite', bytes: made[name], notes: converterMessages };
  }

  // The files on view as "morvit-sprite export" makes them, each a download:
  // the sheet with its data in Aseprite's schema (sheet.png, sheet.json),
  // the picture of the frame and rotation on view, or the rotation's
  // pictures as a looping GIF.
  async function exportSprite(kind) {
    const { palette, sprite } = viewed;
    const { module, refusal } = await converterFor(sprite);
    if (refusal) return say(refusal);
    const sheet = kind === 'sheet';
    const options = sheet ? ['--sheet', '--format', 'aseprite'] : [];
    const { status, made } = spriteTool(module, [sprite, palette],
                                        ['export', '--quiet', ...options, sprite.name, palette.name, 'out']);
    if (status !== 0) return say(failure('morvit-sprite export', status));
    converterMessages.forEach(say);
    const { f = 0, r = 0 } = view || {};
    if (sheet) {
      download(made['out/sheet.png'], 'sheet.png', 'image/png');
      return download(made['out/sheet.json'], 'sheet.json', 'application/json');
    }
    // The cells of rotation r, frame by frame.
    const cells = Object.keys(made).map((n) => n.match(/^out\/f(\d+)_r(\d+)\.png$/))
      .filter((m) => m && Number(m[2]) === r).sort((a, b) => a[1] - b[1]);
    if (kind === 'frame') return download(made[cells[f][0]], cells[f][0].slice(4), 'image/png');
    const gif = await rotationGif(await Promise.all(cells.map((m) => readIndexedPng(made[m[0]]))));
    download(gif, `${stem(sprite.name)}-r${r}.gif`, 'image/gif');
  }

  // An 8-bit indexed PNG as export writes them: {width, height, palette
  // ([r, g, b] each), transparent (the index tRNS clears), indices}.
  async function readIndexedPng(bytes) {
    const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    const png = { palette: [], transparent: -1 };
    const idat = [];
    for (let at = 8; at < bytes.length; at += 12 + data.getUint32(at)) {
      const body = bytes.subarray(at + 8, at + 8 + data.getUint32(at));
      const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
      if (type === 'IHDR') [png.width, png.height] = [data.getUint32(at + 8), data.getUint32(at + 12)];
      else if (type === 'PLTE') for (let i = 0; i < body.length; i += 3) png.palette.push([...body.subarray(i, i + 3)]);
      else if (type === 'tRNS') png.transparent = body.indexOf(0);
      else if (type === 'IDAT') idat.push(body);
    }
    const inflated = new Blob(idat).stream().pipeThrough(new DecompressionStream('deflate'));
    const raw = new Uint8Array(await new Response(inflated).arrayBuffer());
    const { width, height } = png;
    png.indices = new Uint8Array(width * height);
    for (let y = 0; y < height; y++) {
      const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
      for (let x = 0; x < width; x++) {
        const left = x ? png.indices[y * width + x - 1] : 0, up = y ? png.indices[(y - 1) * width + x] : 0;
        const corner = x && y ? png.indices[(y - 1) * width + x - 1] : 0;
        const p = left + up - corner;
        const paeth = [left, up, corner].sort((a, b) => Math.abs(p - a) - Math.abs(p - b))[0];
        const predictor = [0, left, up, (left + up) >> 1, paeth][raw[y * (width + 1)]];
        png.indices[y * width + x] = (row[x] + predictor) & 0xFF;
      }
    }
    return png;
  }

  // The frames as morvit-sprite export --gif writes them: looping for ever,
  // at the chosen rate, each replacing the last, with the cells' palette
  // and transparent index.
  async function rotationGif(frames) {
    const { GIFEncoder } = await import('./gifenc.esm.js');
    const fps = Math.min(60, Math.max(1, Number(fpsInput.value) || 8));
    const centiseconds = Math.floor((100 + Math.floor(fps / 2)) / fps);
    const gif = GIFEncoder();
    frames.forEach(({ width, height, palette, transparent, indices }, i) => gif.writeFrame(indices, width, height, {
      palette: i ? null : palette, delay: centiseconds * 10, repeat: 0, dispose: 2,
      transparent: transparent >= 0, transparentIndex: Math.max(0, transparent),
    }));
    gif.finish();
    return gif.bytes();
  }

  function ended(code, why) {
    const aborted = code === null;
    run = null;
    stopPlayback();
    pad.disabled = true;
    if (document.pointerLockElement) document.exitPointerLock();
    if (aborted) replaceCanvas();
    if (next) {
      // From a fresh task, so that nothing of the old run is on the stack.
      const { files, args, fromAddress, said } = next;
      next = null;
      setTimeout(() => start(files, args, fromAddress, said), 0);
      return;
    }
    const text = why || 'morvit ended with status ' + code + '.';
    setStatus(text);
    if (code !== 0) showFailure(text);
    viewButton.textContent = 'View again';
    document.body.dataset.state = 'ended';
  }

  // The frames and rotations of a sprite file, for the address; null when
  // its header does not say.
  function spriteSize(bytes) {
    if (!bytes || bytes.length < 24) return null;
    const header = new DataView(bytes.buffer, bytes.byteOffset, 24);
    const frames = header.getInt32(8, true);
    const rotations = header.getInt32(12, true);
    return frames > 0 && rotations > 0 ? { frames, rotations } : null;
  }

  // files: [{name, bytes}] written beside the built-in demo files and font.
  // What the converter said: refusal, a message that ends the view before
  // any run, or notes (its warnings), shown before the viewer's messages.
  function start(files, args, fromAddress, said = {}) {
    if (run) {
      next = { files, args, fromAddress, said };
      run.stopRequested = true;
      if (run.wakeHost) run.wakeHost();
      return;
    }
    log.textContent = '';
    viewed = {};
    (said.notes || []).forEach(say);
    if (said.refusal) {
      say(said.refusal);
      ended(1, 'The file could not be used.');
      return;
    }
    viewButton.textContent = 'View';
    canvas.setAttribute('aria-label', kScreenName);
    document.body.dataset.state = 'running';
    document.body.dataset.runs = Number(document.body.dataset.runs || 0) + 1;
    setStatus('morvit ' + args.join(' '));
    const module = {
      arguments: args,
      canvas,
      print: say,
      printErr: say,
      showFrame,
      savePicture,
      instantiateWasm,
      // After the built-in files have arrived, so that a chosen file wins.
      onRuntimeInitialized: () => {
        files.forEach((f) => module.FS.writeFile('/' + f.name, f.bytes));
        const [palette, sprite] = args.slice(0, 2).map((name) => {
          try { return { name, bytes: module.FS.readFile('/' + name) }; } catch { return null; /* the viewer says so */ }
        });
        viewed = { palette, sprite };
        exportButtons.forEach((button) => { button.disabled = !viewed[button.dataset.file]; });
        spriteExports.forEach((button) => { button.disabled = !palette || !sprite; });
        beginView(sprite && sprite.bytes, args, fromAddress);
      },
      onExit: (code) => ended(code),
      onAbort: (what) => ended(null, 'morvit stopped: ' + what),
    };
    run = module;
    shown = false;
    pad.disabled = false;
    canvas.focus();
    createMorvit(module);
  }

  // ---- The viewer's keys, pressed by the page ----

  // A key pressed and let go on the picture, as the keyboard does.
  function press(code) {
    for (const type of ['keydown', 'keyup'])
      canvas.dispatchEvent(new KeyboardEvent(type, { code, key: code, bubbles: true, cancelable: true }));
  }

  const wrap = (value, count) => ((value % count) + count) % count;

  // The key table, as far as the address follows it.
  function follow(code) {
    if (!view) return;
    const { frames, rotations } = view;
    switch (code) {
      case 'ArrowUp': case 'Numpad8': view.f = wrap(view.f - 1, frames); break;
      case 'ArrowDown': case 'Numpad2': view.f = wrap(view.f + 1, frames); break;
      case 'Comma': view.f = view.f > 1 ? view.f - 1 : frames - 1; break;
      case 'Period': view.f = view.f === frames - 1 ? (frames === 1 ? 0 : 1) : view.f + 1; break;
      case 'ArrowLeft': case 'Numpad4': view.r = wrap(view.r - 1, rotations); break;
      case 'ArrowRight': case 'Numpad6': view.r = wrap(view.r + 1, rotations); break;
      case 'PageUp': case 'Numpad9': view.b = wrap(view.b + 1, 8); break;
      case 'PageDown': case 'Numpad3': view.b = wrap(view.b - 1, 8); break;
      case 'KeyB': view.m ^= 1; break;
      default: return;
    }
    writeAddress();
  }

  // The address's frame, bank and marks: {f, r, b, m}, each a number or
  // undefined.
  function addressState() {
    const fields = new URLSearchParams(location.hash.slice(1));
    const state = {};
    for (const key of ['f', 'r', 'b', 'm']) {
      const value = parseInt(fields.get(key), 10);
      if (Number.isFinite(value)) state[key] = value;
    }
    return state;
  }

  function writeAddress() {
    if (view) history.replaceState(null, '', `#f=${view.f}&r=${view.r}&b=${view.b}&m=${view.m}`);
  }

  // A run's start. The first view of an address presses its bank and marks
  // once the first frame shows (frame and rotation came on the command
  // line); the address then follows the run.
  function beginView(spriteBytes, args, fromAddress) {
    const size = spriteSize(spriteBytes);
    const number = (text) => parseInt(text, 10) || 0;
    view = size && {
      ...size,
      f: wrap(args.length > 2 ? number(args[2]) : 0, size.frames),
      r: wrap(args.length > 2 ? number(args[3]) : 0, size.rotations),
      b: 0,
      m: 0,
    };
    pending = [];
    const wanted = fromAddress ? addressState() : {};
    for (let b = 0; b < wrap(wanted.b || 0, 8); b++) pending.push('PageUp');
    if (wanted.m === 1) pending.push('KeyB');
    if (location.hash || (view && (view.f || view.r))) writeAddress();
  }

  function pressPending() {
    const keys = pending;
    pending = [];
    keys.forEach(press);
  }

  function startPlayback() {
    stopPlayback();
    const fps = Math.min(60, Math.max(1, Number(fpsInput.value) || 8));
    player = setInterval(() => press('ArrowDown'), 1000 / fps);
    playButton.textContent = 'Pause';
    playButton.setAttribute('aria-pressed', 'true');
  }

  function stopPlayback() {
    clearInterval(player);
    player = 0;
    playButton.textContent = 'Play';
    playButton.setAttribute('aria-pressed', 'false');
  }

  // ---- The palette view ----

  function drawSwatch() {
    if (!run || !run._morvit_palette_rgb || !run.HEAPU8) return;
    const at = run._morvit_palette_rgb();
    const rgb = run.HEAPU8.subarray(at, at + 768);
    const key = rgb.join(',');
    if (key === palette) return;
    palette = key;
    swatch.dataset.rgb = key;
    const image = new ImageData(256, 1);
    for (let i = 0; i < 256; i++) image.data.set([rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255], 4 * i);
    const cells = swatch.getContext('2d');
    for (let row = 0; row < 16; row++) cells.putImageData(image, -16 * row, row, 16 * row, 0, 16, 1);
  }

  let chosenColour = 0;
  function showColour(index) {
    chosenColour = index;
    if (!palette) return;
    const rgb = palette.split(',').slice(3 * index, 3 * index + 3).map(Number);
    const hex = '#' + rgb.map((v) => v.toString(16).padStart(2, '0')).join('');
    $('colour').textContent = `Colour ${index}: ${hex} (red ${rgb[0]}, green ${rgb[1]}, blue ${rgb[2]})`;
  }

  function colourAt(event) {
    const box = swatch.getBoundingClientRect();
    const x = Math.min(15, Math.floor((event.clientX - box.left) / box.width * 16));
    const y = Math.min(15, Math.floor((event.clientY - box.top) / box.height * 16));
    showColour(16 * y + x);
  }

  // ---- Files: chosen, dropped, remembered ----

  // The last files viewed, in IndexedDB: one record, {palette, sprite}.
  function database() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open('morvit', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function remembered(action, value) {
    try {
      const db = await database();
      return await new Promise((resolve, reject) => {
        const store = db.transaction('files', action === 'get' ? 'readonly' : 'readwrite').objectStore('files');
        const request = action === 'get' ? store.get('last') : action === 'put' ? store.put(value, 'last')
          : store.delete('last');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      }).finally(() => db.close());
    } catch {
      return undefined;  // no IndexedDB here (a private window): nothing remembered
    }
  }

  function setChooser(chooser, files) {
    const transfer = new DataTransfer();
    files.forEach((file) => transfer.items.add(file));
    chooser.files = transfer.files;
  }

  async function filesOf(chooser, role) {
    return Promise.all(Array.from(chooser.files, async (file) =>
      ({ name: file.name, role, bytes: new Uint8Array(await file.arrayBuffer()) })));
  }

  // The command line: the chosen files (the demo's where none is chosen),
  // then frame and rotation when either is given.
  async function viewFiles(fromAddress) {
    const [source] = await filesOf(choosers.palette, 'palette');
    const sources = await filesOf(choosers.sprite, 'sprite');
    const palette = source && await viewerPalette(source);
    const sprite = palette && palette.refusal ? null : await viewerSprite(sources, palette);
    if (palette && sprite && palette.name === sprite.name) sprite.name = 'sprite-' + sprite.name;
    const args = [palette ? palette.name : demo.palette, sprite ? sprite.name : demo.sprite];
    const frame = $('frame').value.trim();
    const rotation = $('rotation').value.trim();
    if (frame || rotation) args.push(frame || '0', rotation || '0');
    const files = [palette, sprite].filter(Boolean);
    forgetButton.hidden = !files.length;
    if (files.length) remembered('put', { palette: source, sprites: sources });
    const refusal = files.map((f) => f.refusal).find(Boolean);
    start(files, args, fromAddress === true, { refusal, notes: files.flatMap((f) => f.notes || []) });
  }

  // Dropped files: a palette's name is the palette (and a PNG is, beside a
  // sprite or Aseprite file and nothing else); the others are the sprite's.
  function dropFiles(list) {
    const files = Array.from(list);
    const pngs = files.filter((f) => /\.png$/i.test(f.name));
    const pngPalette = pngs.length === 1 && files.length === 2 && files.some((f) => kSpriteFiles.test(f.name));
    const palette = files.find((f) => kPaletteNames.test(f.name)) || (pngPalette ? pngs[0] : null);
    const sprites = files.filter((f) => f !== palette);
    if (palette) setChooser(choosers.palette, [palette]);
    if (sprites.length) setChooser(choosers.sprite, sprites);
    viewFiles();
  }

  async function forget() {
    await remembered('delete');
    setChooser(choosers.palette, []);
    setChooser(choosers.sprite, []);
    viewFiles();
  }

  // The address's frame and rotation become the fields, and the view
  // starts: on the remembered files, if any.
  async function firstView() {
    const { f, r } = addressState();
    if (f !== undefined || r !== undefined) {
      $('frame').value = String(f || 0);
      $('rotation').value = String(r || 0);
    }
    const last = await remembered('get');
    const asFiles = (files) => files.filter(Boolean).map((f) => new File([f.bytes], f.name));
    if (last) setChooser(choosers.palette, asFiles([last.palette]));
    if (last) setChooser(choosers.sprite, asFiles(last.sprites || []));
    viewFiles(true);
  }

  // ---- Wiring ----

  form.addEventListener('submit', (event) => { event.preventDefault(); viewFiles(); });
  choosers.palette.addEventListener('change', viewFiles);
  choosers.sprite.addEventListener('change', viewFiles);
  forgetButton.addEventListener('click', forget);
  exportButtons.forEach((button) => button.addEventListener('click', () => {
    const file = viewed[button.dataset.file];
    if (file) download(file.bytes, file.name, 'application/octet-stream');
  }));
  spriteExports.forEach((button) => button.addEventListener('click', () => exportSprite(button.dataset.export)));
  pad.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-code]');
    if (button) press(button.dataset.code);
  });
  playButton.addEventListener('click', () => (player ? stopPlayback() : run && startPlayback()));
  fpsInput.addEventListener('change', () => { if (player) startPlayback(); });
  zoomChoice.addEventListener('change', fitCanvas);
  $('surroundings').addEventListener('change', (event) => { document.body.className = event.target.value; });
  $('palette-view').addEventListener('toggle', () => { palette = ''; drawSwatch(); showColour(chosenColour); });
  swatch.addEventListener('pointermove', colourAt);
  swatch.addEventListener('pointerdown', colourAt);
  swatch.addEventListener('keydown', (event) => {
    const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    showColour(wrap(chosenColour + step, 256));
  });

  // The picture's keys, seen on their way to the canvas (the listeners sit
  // on its box, which outlives a replaced canvas). Tab is the page's: it
  // moves the focus on and never reaches the viewer.
  screen.addEventListener('keydown', (event) => {
    if (event.code === 'Tab') event.stopPropagation();
  }, true);
  screen.addEventListener('keyup', (event) => {
    if (event.code === 'Tab') event.stopPropagation();
  }, true);
  screen.addEventListener('keydown', (event) => { if (run && event.target === canvas) follow(event.code); });
  screen.addEventListener('mousedown', () => canvas.focus());

  // A finger dragged over the picture moves the sprite as the mouse does:
  // its motion in picture pixels, whole ones, none lost to rounding.
  let drag = null;
  screen.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch' || event.target !== canvas) return;
    event.preventDefault();  // no mouse events made up from the touch
    canvas.setPointerCapture(event.pointerId);
    drag = { id: event.pointerId, x: event.clientX, y: event.clientY, sentX: 0, sentY: 0 };
  });
  screen.addEventListener('pointermove', (event) => {
    if (!drag || event.pointerId !== drag.id || !run || !run._morvit_pointer_motion) return;
    const box = canvas.getBoundingClientRect();
    const x = Math.round((event.clientX - drag.x) * canvas.width / box.width);
    const y = Math.round((event.clientY - drag.y) * canvas.height / box.height);
    run._morvit_pointer_motion(x - drag.sentX, y - drag.sentY);
    drag.sentX = x;
    drag.sentY = y;
  });
  for (const type of ['pointerup', 'pointercancel'])
    screen.addEventListener(type, (event) => { if (drag && event.pointerId === drag.id) drag = null; });

  document.addEventListener('dragover', (event) => { event.preventDefault(); screen.classList.add('drop'); });
  document.addEventListener('dragleave', () => screen.classList.remove('drop'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    screen.classList.remove('drop');
    if (event.dataTransfer.files.length) dropFiles(event.dataTransfer.files);
  });
  window.addEventListener('resize', fitCanvas);
  new ResizeObserver(() => fitCanvas()).observe(form);  // the fields wrap onto more lines
  window.addEventListener('hashchange', () => firstView());
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('morvit-worker.js').catch(() => {});

  fitCanvas();
  firstView();
})();
