// SPDX-License-Identifier: Zlib
// The page around the viewer: each run is a new instance of the module
// (createMorvit, from morvit.js) with the chosen files in its in-memory file
// system and on its command line. The host (host/web.cpp) calls back
// showFrame and savePicture and reads stopRequested; the run's end comes
// through onExit.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const screen = $('screen');
  const form = $('files');
  const choosers = { palette: $('palette'), sprite: $('sprite') };
  const viewButton = $('view');
  const saveButton = $('save');
  const statusLine = $('status');
  const log = $('log');
  const context = canvas.getContext('2d');
  const demo = { palette: 'demo.pal', sprite: 'demo.spr' };

  let run = null;      // the module of the run on screen
  let next = null;     // the run to start once the current one has ended
  let pictures = 0;    // pictures saved from this page
  let wasm = null;     // the compiled module, shared by every run

  function say(text) { log.textContent += text + '\n'; }
  function setStatus(text) { statusLine.textContent = text; }

  // 640 x 480 (or the mode's size) times the largest whole factor that fits.
  function fitCanvas() {
    const top = screen.getBoundingClientRect().top + window.scrollY;
    const roomX = document.documentElement.clientWidth - 32;
    const roomY = window.innerHeight - top - 8;
    const scale = Math.max(1, Math.floor(Math.min(roomX / canvas.width, roomY / canvas.height)));
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
  }

  function showFrame(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitCanvas();
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    if (window.morvitFirstView === undefined) window.morvitFirstView = performance.now();
  }

  function savePicture(png) {
    const name = 'morvit-' + String(++pictures).padStart(4, '0') + '.png';
    const url = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    say('Picture saved as ' + name);
  }

  // The wasm is compiled once; each run instantiates it afresh.
  function instantiateWasm(imports, receive) {
    wasm = wasm || fetch('morvit.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile);
    wasm.then((module) => WebAssembly.instantiate(module, imports))
      .then((instance) => receive(instance), (error) => ended(null, 'cannot load morvit.wasm: ' + error));
    return {};
  }

  function ended(code, why) {
    run = null;
    saveButton.disabled = true;
    if (document.pointerLockElement) document.exitPointerLock();
    if (next) {
      const { files, args } = next;
      next = null;
      start(files, args);
      return;
    }
    setStatus(why || 'morvit ended with status ' + code + '.');
    viewButton.textContent = 'View again';
    document.body.dataset.state = 'ended';
  }

  // files: [{name, bytes}] written beside the built-in demo files and font.
  function start(files, args) {
    if (run) {
      next = { files, args };
      run.stopRequested = true;
      if (run.wakeHost) run.wakeHost();
      return;
    }
    log.textContent = '';
    viewButton.textContent = 'View';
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
      onRuntimeInitialized: () => files.forEach((f) => module.FS.writeFile('/' + f.name, f.bytes)),
      onExit: (code) => ended(code),
      onAbort: (what) => ended(null, 'morvit stopped: ' + what),
    };
    run = module;
    saveButton.disabled = false;
    canvas.focus();
    createMorvit(module);
  }

  async function fileOf(chooser) {
    const file = chooser.files[0];
    return file ? { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) } : null;
  }

  // The command line: the chosen files (the demo's where none is chosen),
  // then frame and rotation when either is given.
  async function view() {
    const palette = await fileOf(choosers.palette);
    const sprite = await fileOf(choosers.sprite);
    if (palette && sprite && palette.name === sprite.name) sprite.name = 'sprite-' + sprite.name;
    const args = [palette ? palette.name : demo.palette, sprite ? sprite.name : demo.sprite];
    const frame = $('frame').value.trim();
    const rotation = $('rotation').value.trim();
    if (frame || rotation) args.push(frame || '0', rotation || '0');
    start([palette, sprite].filter(Boolean), args);
  }

  // Dropped files: a ".pal" name is the palette, any other the sprite.
  function dropFiles(list) {
    const files = Array.from(list);
    const palette = files.find((f) => /\.pal$/i.test(f.name)) || (files.length > 1 ? files[0] : null);
    const sprite = files.find((f) => f !== palette);
    for (const [chooser, file] of [[choosers.palette, palette], [choosers.sprite, sprite]]) {
      if (!file) continue;
      const transfer = new DataTransfer();
      transfer.items.add(file);
      chooser.files = transfer.files;
    }
    view();
  }

  form.addEventListener('submit', (event) => { event.preventDefault(); view(); });
  choosers.palette.addEventListener('change', view);
  choosers.sprite.addEventListener('change', view);
  saveButton.addEventListener('click', () => { if (run && run._morvit_save_picture) run._morvit_save_picture(); });
  canvas.addEventListener('mousedown', () => canvas.focus());
  document.addEventListener('dragover', (event) => { event.preventDefault(); screen.classList.add('drop'); });
  document.addEventListener('dragleave', () => screen.classList.remove('drop'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    screen.classList.remove('drop');
    if (event.dataTransfer.files.length) dropFiles(event.dataTransfer.files);
  });
  window.addEventListener('resize', fitCanvas);

  fitCanvas();
  view();
})();
