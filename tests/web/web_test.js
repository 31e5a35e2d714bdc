// SPDX-License-Identifier: Zlib
// The page in headless Chromium, served by this script from the built site:
// - a table of viewports: the picture wholly inside the viewport, its canvas
//   equal to the headless host's first shot, its screen pixels whole blocks
//   of it where the fit is crisp, the on-screen keys 44 CSS px or more;
// - a finger's drag against the same mouse move;
// - Tab out of the picture and back, every control's name, the palette view;
// - each on-screen key against its key on the keyboard;
// - playback and the address: the view they leave reopened from the address;
// - the demo files through the file choosers, the keys and the mouse of
//   steps.txt with the canvas compared after each step against the headless
//   host's shot, "Save picture" and PrintScreen against the same shot by
//   index, a damaged sprite file, and Escape;
// - each palette format morvit-palette exports, converted by the page into
//   morvit-palette build's bytes and viewed as the headless shot, and a
//   palette the tool refuses, with its message; the same for each sprite
//   source morvit-sprite exports (frame PNGs, sheets with our description and
//   Aseprite's and TexturePacker's sheet data) and an Aseprite file of the tools tests' writer,
//   against morvit-sprite build and the headless host;
// - the demo's Aseprite sheet, the picture of the frame on view and its
//   rotation's GIF, saved by the page, against morvit-sprite export;
// - 20 choices and 20 drops leave one WebAssembly memory alive;
// - a reload with remembered files, and one with the server gone.
// Prints the size of the page's files, the first-view time, the idle CPU
// share and Pointer Lock's fate.
// Usage: node web_test.js SITE_DIR WORK_DIR (WORK_DIR holds the shots and the files to choose)
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { GifReader } = require('omggif');
const puppeteer = require('puppeteer-core');

const [site, work] = process.argv.slice(2).map((p) => path.resolve(p));
const kWaitMs = 5000;
// Script key names to KeyboardEvent.code.
const kKeys = { down: 'ArrowDown', right: 'ArrowRight', pgup: 'PageUp', b: 'KeyB', period: 'Period', esc: 'Escape' };
const kViewports = [
  { name: '1280 x 800', width: 1280, height: 800 },
  { name: '390 x 844 with touch', width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
  { name: '320 x 568', width: 320, height: 568 },
  { name: 'DPR 1.25', width: 1280, height: 800, deviceScaleFactor: 1.25 },
  { name: 'DPR 1.5', width: 1280, height: 800, deviceScaleFactor: 1.5 },
  { name: 'DPR 2', width: 1280, height: 800, deviceScaleFactor: 2 },
];
const kDesktop = kViewports[0];

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// ---- Serving the site, and taking it away ----

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

function serve() {
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.join(site, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(site + path.sep) || !fs.statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404);
      return response.end();
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    stop: () => { server.close(); sockets.forEach((socket) => socket.destroy()); },
  })));
}

// ---- Pictures ----

// An 8-bit PNG, indexed, RGB or RGBA: its size, channels, palette (RGB
// triples, indexed only) and pixel bytes (indices for indexed).
function readPng(bytes) {
  let width = 0, height = 0, palette = null, channels = 1;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 3: 1, 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12]) throw new Error('not an 8-bit PNG this test reads');
    } else if (type === 'PLTE') palette = Buffer.from(body);
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = left + up - corner;
      const paeth = [left, up, corner].sort((a, b) => Math.abs(p - a) - Math.abs(p - b))[0];
      const predictor = [0, left, up, (left + up) >> 1, paeth][filter];
      pixels[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predictor) & 0xFF;
    }
  }
  return { width, height, channels, palette, indices: pixels };
}

const readShot = (file) => readPng(fs.readFileSync(path.join(work, file)));

async function canvasRgba(page) {
  return Buffer.from(await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  }));
}

// Pixels of the canvas whose colour is not the shot's palette entry.
async function canvasDifference(page, shot) {
  const rgba = await canvasRgba(page);
  if (rgba.length !== shot.width * shot.height * 4) return shot.width * shot.height;
  let differing = 0;
  for (let i = 0; i < shot.indices.length; i++) {
    const k = shot.indices[i] * 3;
    if (rgba[4 * i] !== shot.palette[k] || rgba[4 * i + 1] !== shot.palette[k + 1] ||
        rgba[4 * i + 2] !== shot.palette[k + 2])
      differing++;
  }
  return differing;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the canvas shows the shot (the viewer takes a frame or two).
async function expectCanvas(page, file, what) {
  const shot = readShot(file);
  let differing = 0;
  for (const start = Date.now(); Date.now() - start < kWaitMs; await sleep(50))
    if ((differing = await canvasDifference(page, shot)) === 0) break;
  const seen = file.replace(/\.png$/, '-canvas.png');
  if (differing) await (await page.$('#canvas')).screenshot({ path: path.join(work, seen) });
  check(differing === 0, `${what}: canvas equals ${file}` + (differing ? ` (${differing} pixels differ, see ${seen})` : ''));
  return shot;
}

// The canvas once it has stopped changing.
async function settledCanvas(page) {
  let last = await canvasRgba(page);
  for (const start = Date.now(); Date.now() - start < kWaitMs;) {
    await sleep(120);
    const now = await canvasRgba(page);
    if (now.equals(last)) return now;
    last = now;
  }
  return last;
}

// True once the canvas equals rgba.
async function canvasBecomes(page, rgba) {
  for (const start = Date.now(); Date.now() - start < kWaitMs; await sleep(50))
    if ((await canvasRgba(page)).equals(rgba)) return true;
  return false;
}

async function waitFor(page, test, arg) {
  try {
    await page.waitForFunction(test, { timeout: kWaitMs }, arg);
    return true;
  } catch {
    return false;
  }
}

// ---- Pages ----

let browser = null;
let server = null;

// A new tab on the page (with an address hash), once its first frame shows.
async function openPage(viewport, hash = '') {
  const page = await browser.newPage();
  await page.setViewport({ deviceScaleFactor: 1, ...viewport });
  await page.goto(server.url + hash, { waitUntil: 'load' });
  const shown = await waitFor(page, () => window.morvitFirstView !== undefined);
  if (!shown) check(false, `the page at ${viewport.name}${hash} shows a picture`);
  return page;
}

// A new run of the viewer on the same files: the picture is its start.
async function viewAgain(page) {
  const runs = Number(await page.evaluate(() => document.body.dataset.runs));
  await page.$eval('#view', (b) => b.click());
  await waitFor(page, (n) => Number(document.body.dataset.runs) === n + 1, runs);
  await expectCanvas(page, 'web-0-start.png', 'the new run starts afresh');
}

const ended = () => document.body.dataset.state === 'ended';

// ---- The viewport table ----

// Where the whole-number fit is crisp, every picture pixel is a k x k block
// of screen pixels of the shot's colour: the block centres are compared.
async function crispDifference(page, box, ratio, shot) {
  let k = box.width * ratio / shot.width;
  if (Math.abs(k - Math.round(k)) > 0.01) return null;
  k = Math.round(k);
  const screenShot = readPng(await page.screenshot({ type: 'png' }));
  const left = Math.round(box.x * ratio), top = Math.round(box.y * ratio);
  let differing = 0;
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      const at = ((top + y * k + (k >> 1)) * screenShot.width + left + x * k + (k >> 1)) * screenShot.channels;
      const colour = shot.palette.subarray(shot.indices[y * shot.width + x] * 3);
      if (screenShot.indices[at] !== colour[0] || screenShot.indices[at + 1] !== colour[1] ||
          screenShot.indices[at + 2] !== colour[2])
        differing++;
    }
  }
  return { k, differing };
}

async function viewportCase(viewport) {
  const page = await openPage(viewport);
  const what = viewport.name;
  const shot = await expectCanvas(page, 'web-0-start.png', what);
  await page.$eval('#canvas', (c) => c.scrollIntoView({ block: 'nearest', inline: 'nearest' }));
  const layout = await page.evaluate(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    const pad = Array.from(document.querySelectorAll('#pad button'), (b) => b.getBoundingClientRect());
    return {
      box: { x: box.x, y: box.y, width: box.width, height: box.height },
      inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
      wide: document.documentElement.scrollWidth > document.documentElement.clientWidth,
      smallest: Math.min(...pad.map((b) => Math.min(b.width, b.height))),
    };
  });
  const { x, y, width, height } = layout.box;
  check(layout.inside && !layout.wide,
        `${what}: the picture (${width.toFixed(1)} x ${height.toFixed(1)} at ${x.toFixed(1)}, ${y.toFixed(1)}) ` +
        'lies wholly inside the viewport, and nothing is wider');
  check(layout.smallest >= 44, `${what}: every on-screen key is at least 44 CSS px (${layout.smallest.toFixed(1)})`);
  const crisp = await crispDifference(page, layout.box, viewport.deviceScaleFactor || 1, shot);
  if (crisp)
    check(crisp.differing === 0, `${what}: on screen each picture pixel is ${crisp.k} x ${crisp.k} device pixels of ` +
          `its colour` + (crisp.differing ? ` (${crisp.differing} differ)` : ''));
  else if (width >= 640) check(false, `${what}: a picture ${width} px wide is a whole number of device pixels`);
  else console.log(`${what}: the picture is shrunk to ${width.toFixed(1)} px wide`);
  return page;
}

// The finger moves the sprite as the mouse does: a drag by d after the
// mouse put the pointer at p shows what the mouse at p + d shows (at a fit
// of whole CSS pixels, where both land on whole picture pixels).
async function touchDrag(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  const scale = box.width / 640;
  const at = (x, y) => [Math.ceil(box.x + x * scale), Math.ceil(box.y + y * scale)];
  await page.mouse.move(...at(260, 190));
  const expected = await settledCanvas(page);
  await page.mouse.move(...at(200, 150));
  const before = await settledCanvas(page);
  const [x0, y0] = at(100, 200);
  const touch = await page.touchscreen.touchStart(x0, y0);
  for (let step = 1; step <= 4; step++) await touch.move(x0 + step * 15 * scale, y0 + step * 10 * scale);
  await touch.end();
  check(!before.equals(expected) && await canvasBecomes(page, expected),
        'a finger dragged by (60, 40) picture pixels moves the sprite as the mouse moved by as much');
}

// ---- Keyboard, names, on-screen keys ----

async function keyboardAccess(page) {
  await page.focus('#canvas');
  const outline = await page.$eval('#canvas', (c) => getComputedStyle(c).outlineStyle);
  await page.keyboard.press('Tab');
  const out = await page.evaluate(() => document.activeElement.closest('#pad') !== null);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const back = await page.evaluate(() => document.activeElement.id === 'canvas');
  check(outline !== 'none' && out && back,
        `Tab leaves the picture for the on-screen keys, Shift+Tab comes back, the focus shows (${outline})`);
  const unnamed = [];
  await page.$eval('#palette-view', (details) => { details.open = true; });
  await page.$eval('#forget', (button) => { button.hidden = false; });
  for (const control of await page.$$('button, input, select, summary, [tabindex]')) {
    const node = await page.accessibility.snapshot({ root: control, interestingOnly: false });
    if (!node || !node.name || !node.name.trim())
      unnamed.push(await control.evaluate((e) => e.outerHTML.slice(0, 60)));
  }
  check(unnamed.length === 0, 'every control has a name' + (unnamed.length ? ': not ' + unnamed.join(', ') : ''));
  await page.$eval('#forget', (button) => { button.hidden = true; });
  check(await page.$eval('#messages', (m) => m.getAttribute('aria-live')) === 'polite',
        "the viewer's messages are in a live region");
}

// Each on-screen key leaves the picture its key on the keyboard leaves.
async function onScreenKeys(page) {
  const codes = await page.$$eval('#pad button', (bs) => bs.map((b) => b.dataset.code)
    .filter((c) => c !== 'PrintScreen' && c !== 'Escape'));
  const pictures = [];
  for (const code of codes) {
    await page.click(`#pad button[data-code=${code}]`);
    pictures.push(await settledCanvas(page));
  }
  await viewAgain(page);
  await page.focus('#canvas');
  const differing = [];
  for (const [i, code] of codes.entries()) {
    await page.keyboard.press(code);
    if (!await canvasBecomes(page, pictures[i])) differing.push(code);
  }
  check(differing.length === 0, `the on-screen keys ${codes.join(', ')} do what the keys do` +
        (differing.length ? ` (not ${differing.join(', ')})` : ''));
  await page.click('#pad button[data-code=Escape]');
  check(await waitFor(page, ended), 'the on-screen "End" ends the run');
}

// The palette view shows the shot's palette; a colour pointed at is named.
async function paletteView(page) {
  await page.$eval('#palette-view', (details) => { details.open = true; });
  const palette = readShot('web-0-start.png').palette;
  const swatch = async () => Buffer.from(await page.$eval('#swatch', (c) =>
    Array.from(c.getContext('2d').getImageData(0, 0, 16, 16).data).filter((_, i) => i % 4 !== 3)));
  let shown = false;
  for (const start = Date.now(); !shown && Date.now() - start < kWaitMs; await sleep(50))
    shown = (await swatch()).equals(palette);
  await page.$eval('#swatch', (c) => c.scrollIntoView({ block: 'nearest' }));
  const box = await (await page.$('#swatch')).boundingBox();
  await page.mouse.move(box.x + 3.5 * box.width / 16, box.y + 2.5 * box.height / 16);
  const hex = palette.subarray(35 * 3, 36 * 3).toString('hex');
  const named = await waitFor(page, (h) => document.getElementById('colour').textContent.startsWith(
    `Colour 35: #${h} `), hex);
  check(shown, 'the palette view shows the palette on display');
  check(named, `pointing at colour 35 names it: #${hex}`);
  await page.$eval('#palette-view', (details) => { details.open = false; });
}

// ---- Playback and the address ----

// A new page at the address shows the same picture.
async function reopens(address, picture, what) {
  const page = await openPage(kDesktop, address);
  check(await canvasBecomes(page, picture), `${what}: ${address} reopens the same picture`);
  await page.close();
}

async function playback(page) {
  await page.$eval('#fps', (input) => { input.value = '20'; });
  await page.click('#play');
  const seen = [];
  for (const start = Date.now(); Date.now() - start < 800; await sleep(10)) {
    const f = Number(new URLSearchParams((await page.evaluate(() => location.hash)).slice(1)).get('f'));
    if (seen[seen.length - 1] !== f) seen.push(f);
  }
  await page.click('#play');
  const picture = await settledCanvas(page);
  const address = await page.evaluate(() => location.hash);
  const steps = seen.every((f, i) => i === 0 || f === (seen[i - 1] + 1) % 8);
  check(seen.length >= 5 && steps, `playback at 20 frames a second steps the frames one by one: ${seen.join(' ')}`);
  await reopens(address, picture, 'after playback');
}

async function addressRoundTrip(page) {
  await page.focus('#canvas');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowRight',
                     'ArrowRight', 'ArrowRight', 'PageUp', 'KeyB'])
    await page.keyboard.press(key);
  const picture = await settledCanvas(page);
  const address = await page.evaluate(() => location.hash);
  check(address === '#f=3&r=5&b=1&m=1', `three frames, five rotations, a bank and the marks: ${address}`);
  await reopens(address, picture, 'the address');
}

// ---- The leak ----

async function noLeak(page) {
  const sprite = fs.readFileSync(path.join(work, 'demo.spr')).toString('base64');
  const runs = async () => Number(await page.evaluate(() => document.body.dataset.runs));
  const nextRun = async (n) => waitFor(page, (m) => Number(document.body.dataset.runs) === m + 1, n);
  let started = 0;
  for (let i = 0; i < 20; i++) {
    const n = await runs();
    // Another file each time: the same file again is no change.
    await (await page.$('#sprite')).uploadFile(path.join(work, i % 2 ? 'demo.spr' : 'robot.spr'));
    const ok = await nextRun(n);
    if (!ok) console.log(`choice ${i}: no new run (runs ${n} -> ${await runs()})`);
    started += ok;
  }
  for (let i = 0; i < 20; i++) {
    const n = await runs();
    await page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'demo.spr'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, sprite);
    started += await nextRun(n);
  }
  await expectCanvas(page, 'web-0-start.png', 'after 20 choices and 20 drops');
  const session = await page.createCDPSession();
  for (let i = 0; i < 4; i++) {
    await session.send('HeapProfiler.collectGarbage');
    await sleep(150);
  }
  const alive = await page.evaluate(() => window.morvitMemories);
  check(started === 40 && alive === 1, `${started} runs started, ${alive} WebAssembly memory alive afterwards`);
}

// ---- The steps of steps.txt ----

// The next downloaded file in dir (a picture the page saved).
async function nextDownload(dir, before) {
  for (const start = Date.now(); Date.now() - start < kWaitMs; await sleep(50)) {
    const files = fs.readdirSync(dir).filter((f) => f.endsWith('.png') && !before.includes(f));
    if (files.length) return path.join(dir, files[0]);
  }
  return null;
}

async function expectDownload(page, downloads, action, shot, what) {
  const before = fs.readdirSync(downloads);
  await action();
  const file = await nextDownload(downloads, before);
  if (!file) return check(false, `${what}: a picture is downloaded`);
  await sleep(200);  // the file is complete once renamed; give it a moment
  const picture = readPng(fs.readFileSync(file));
  check(picture.width === 640 && picture.height === 480 && picture.indices.equals(shot.indices) &&
        picture.palette.equals(shot.palette), `${what}: ${path.basename(file)} has the shot's indices and palette`);
}

// CPU time (seconds) of every process of this browser.
function browserCpuSeconds(profile) {
  let ticks = 0;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes(profile)) continue;
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch { /* the process ended meanwhile */ }
  }
  return ticks / 100;
}

async function idleCpu(page, profile) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const taskSeconds = async () =>
    (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const seconds = 3;
  const [task0, cpu0] = [await taskSeconds(), browserCpuSeconds(profile)];
  await sleep(seconds * 1000);
  const [task1, cpu1] = [await taskSeconds(), browserCpuSeconds(profile)];
  console.log(`idle page: main thread busy ${(100 * (task1 - task0) / seconds).toFixed(1)} %, ` +
              `all browser processes ${(100 * (cpu1 - cpu0) / seconds).toFixed(1)} % of a core`);
}

// Pointer Lock from a click where the pointer already is (so the click
// moves nothing); true when granted.
async function lockPointer(page, at) {
  await page.mouse.click(at.x, at.y);
  const locked = await waitFor(page, () => document.pointerLockElement === document.getElementById('canvas'));
  console.log('Pointer Lock: ' + (locked ? 'granted, motion is relative' :
                                  'not granted here; the pointer position is mapped instead'));
  return locked;
}

// Moves to canvas pixel (x, y): over the canvas at first, then under
// Pointer Lock as relative motion from the last place.
async function moveMouse(page, mouse, x, y) {
  const box = await (await page.$('#canvas')).boundingBox();
  const scale = box.width / 640;
  // Whole page pixels inside the canvas pixel: the canvas may sit at a fraction.
  const at = { x: Math.ceil(box.x + x * scale), y: Math.ceil(box.y + y * scale) };
  if (mouse.last && mouse.locked === undefined) mouse.locked = await lockPointer(page, mouse.last);
  if (mouse.locked) at.x = mouse.last.x + (x - mouse.canvas.x), at.y = mouse.last.y + (y - mouse.canvas.y);
  await page.mouse.move(at.x, at.y);
  mouse.last = at;
  mouse.canvas = { x, y };
}

// Escape ends the run; under Pointer Lock the browser may keep the first
// press for itself, to let the pointer go.
async function escape(page, mouse) {
  await page.keyboard.press('Escape');
  if (!mouse.locked || await waitFor(page, ended)) return;
  console.log('Escape under Pointer Lock: the first press let the pointer go');
  await page.keyboard.press('Escape');
}

async function steps(page, profile, downloads) {
  const lines = fs.readFileSync(path.join(__dirname, 'steps.txt'), 'utf8').split('\n')
    .map((line) => line.replace(/#.*/, '').trim().split(/\s+/)).filter((words) => words[0]);
  // The demo files through the file choosers: each choice starts a new run.
  const runs = Number(await page.evaluate(() => document.body.dataset.runs));
  await (await page.$('#palette')).uploadFile(path.join(work, 'demo.pal'));
  await (await page.$('#sprite')).uploadFile(path.join(work, 'demo.spr'));
  check(await waitFor(page, (n) => Number(document.body.dataset.runs) === n + 2 &&
                      document.getElementById('status').textContent === 'morvit demo.pal demo.spr', runs),
        'choosing the files starts the viewer on them');

  let shot = null;
  const mouse = {};
  for (const [command, a, b] of lines) {
    if (command === 'shot') shot = await expectCanvas(page, a, 'after ' + (shot ? 'the step' : 'the choice'));
    else if (command === 'mouse') await moveMouse(page, mouse, Number(a), Number(b));
    else if (command === 'key' && a === 'esc') {
      // The button is pressed without moving the pointer, which may be locked.
      await expectDownload(page, downloads, () => page.$eval('#save', (b) => b.click()), shot, '"Save picture"');
      await page.focus('#canvas');
      await expectDownload(page, downloads, () => page.keyboard.press('PrintScreen'), shot, 'PrintScreen');
      await idleCpu(page, profile);
      await escape(page, mouse);
    } else if (command === 'key') {
      await page.keyboard.press(kKeys[a]);
    }
  }
  check(await waitFor(page, () => document.body.dataset.state === 'ended' &&
                      document.getElementById('view').textContent === 'View again' &&
                      document.getElementById('status').textContent === 'morvit ended with status 0.'),
        'Escape ends the run and the page offers "View again"');

  // A damaged sprite file: the viewer's own message, status 1, and the
  // canvas cleared to say so.
  await (await page.$('#sprite')).uploadFile(path.join(work, 'damaged.spr'));
  check(await waitFor(page, () => document.getElementById('log').textContent.includes(
                      'Error loading sprite file damaged.spr\n') &&
                      document.getElementById('status').textContent === 'morvit ended with status 1.'),
        'a damaged sprite file shows "Error loading sprite file damaged.spr" and status 1');
  check(await page.$eval('#canvas', (c) => c.getAttribute('aria-label').includes('morvit ended with status 1.')) &&
        await canvasDifference(page, readShot('web-0-start.png')) > 0,
        'the canvas no longer shows the old picture and says why');

  await conversions(page, downloads);

  // View again, on the demo, and the end once more.
  await (await page.$('#palette')).uploadFile(path.join(work, 'demo.pal'));
  await (await page.$('#sprite')).uploadFile(path.join(work, 'demo.spr'));
  await expectCanvas(page, 'web-0-start.png', 'view again');
  await spriteExports(page, downloads);
  await page.focus('#canvas');
  await page.keyboard.press(kKeys.esc);
  check(await waitFor(page, () => document.getElementById('view').textContent === 'View again'),
        'Escape ends it again');
}

// ---- The artists' files ----

// Whether the download named name in downloads arrives and equals the
// expected bytes by equal; it is removed afterwards.
async function savedAs(downloads, name, expected, equal = (a, b) => a.equals(b)) {
  const saved = path.join(downloads, name);
  for (const start = Date.now(); Date.now() - start < kWaitMs && !fs.existsSync(saved); await sleep(50));
  await sleep(200);  // the file is complete once renamed; give it a moment
  const same = fs.existsSync(saved) && equal(fs.readFileSync(saved), expected);
  fs.rmSync(saved, { force: true });
  return same;
}

// PNGs alike but for how their image data is compressed (the browser build
// deflates with stb's code, the native one with zlib's): every other chunk
// byte for byte, and the same data, filter bytes included, once inflated.
function samePng(a, b) {
  const parts = (bytes) => {
    const chunks = [], data = [];
    for (let at = 8; at < bytes.length; at += 12 + bytes.readUInt32BE(at)) {
      const chunk = bytes.subarray(at, at + 12 + bytes.readUInt32BE(at));
      if (chunk.toString('latin1', 4, 8) === 'IDAT') data.push(chunk.subarray(8, -4));
      else chunks.push(chunk);
    }
    return [bytes.subarray(0, 8), ...chunks, zlib.inflateSync(Buffer.concat(data))];
  };
  const [x, y] = [parts(a), parts(b)];
  return x.length === y.length && x.every((part, i) => part.equals(y[i]));
}

// GIFs that decode to the same frames: pixels, delays, disposal and
// transparent index, and the same loop count.
function sameGif(a, b) {
  const frames = (bytes) => {
    const reader = new GifReader(new Uint8Array(bytes));
    const all = [reader.loopCount()];
    for (let i = 0; i < reader.numFrames(); i++) {
      const { delay, disposal, transparent_index } = reader.frameInfo(i);
      const rgba = new Uint8Array(reader.width * reader.height * 4);
      reader.decodeAndBlitFrameRGBA(i, rgba);
      all.push(delay, disposal, transparent_index, Buffer.from(rgba).toString('base64'));
    }
    return JSON.stringify(all);
  };
  return frames(a) === frames(b);
}

// One row a format: the demo palette as morvit-palette exports it, chosen
// with the demo sprite. The page converts it to the bytes that
// morvit-palette build makes of the same file (saved through the page's
// export) and the canvas shows the headless host's shot of the demo.
const kConversions = [
  { file: 'demo.gpl', kind: 'a GIMP palette' },
  { file: 'demo-jasc.pal', kind: 'a JASC palette' },
  { file: 'demo.act', kind: 'an .act palette' },
  { file: 'demo.hex', kind: 'a .hex palette' },
  { file: 'demo.txt', kind: 'a Paint.NET palette' },
  { file: 'demo.png', kind: 'an indexed PNG' },
];

async function chooseFile(page, chooser, ...files) {
  const runs = Number(await page.evaluate(() => document.body.dataset.runs));
  await (await page.$(chooser)).uploadFile(...files);
  return waitFor(page, (n) => Number(document.body.dataset.runs) > n || document.body.dataset.state === 'ended', runs);
}

async function conversions(page, downloads) {
  const convert = path.join(work, 'convert');
  await chooseFile(page, '#sprite', path.join(work, 'demo.spr'));
  for (const { file, kind } of kConversions) {
    const name = file.replace(/\.[^.]*$/, '.pal');
    check(await chooseFile(page, '#palette', path.join(convert, file)) &&
          await waitFor(page, (status) => document.getElementById('status').textContent === status,
                        `morvit ${name} demo.spr`), `${kind} (${file}) is viewed as ${name}`);
    await expectCanvas(page, 'web-0-start.png', `${kind} converted`);
    const expected = fs.readFileSync(path.join(convert, file + '.expected'));
    await page.click('#export-palette');
    check(await savedAs(downloads, name, expected),
          `${kind}: the saved palettestuff file equals what morvit-palette build makes of ${file}`);
  }
  // A palette the tool refuses: its message, and no run.
  const message = fs.readFileSync(path.join(convert, 'bad.gpl.expected'), 'latin1');
  await chooseFile(page, '#palette', path.join(convert, 'bad.gpl'));
  check(await waitFor(page, (text) => document.body.dataset.state === 'ended' &&
                      document.getElementById('log').textContent === text, message) &&
        await page.$eval('#canvas', (c) => c.getAttribute('aria-label').includes('could not be used')),
        `a palette morvit-palette refuses gets its message: ${message.trim()}`);
  await spriteConversions(page, downloads, convert);
}

// One row a sprite source, chosen with the demo palette: the page builds it
// into the bytes morvit-sprite build makes of it (saved through the page's
// export) and the canvas shows the headless host's shot of that sprite.
const kSpriteConversions = [
  { folder: 'frames', kind: 'frame PNGs with our description', name: 'sprite.spr' },
  { folder: 'sheet', kind: 'a sheet PNG with our description', name: 'sheet.spr' },
  { folder: 'aseprite-sheet', kind: 'a sheet PNG with Aseprite\'s sheet data', name: 'sheet.spr' },
  { folder: 'texturepacker-sheet', kind: 'a sheet PNG with TexturePacker\'s sheet data', name: 'sheet.spr',
    shot: 'web-texturepacker-sheet.png' },
  { folder: 'aseprite', kind: 'an Aseprite file', name: 'stripes.spr', shot: 'web-aseprite.png' },
];

async function spriteConversions(page, downloads, convert) {
  await chooseFile(page, '#palette', path.join(work, 'demo.pal'));
  const sources = (folder) => fs.readdirSync(path.join(convert, folder)).map((f) => path.join(convert, folder, f));
  for (const { folder, kind, name, shot = 'web-0-start.png' } of kSpriteConversions) {
    check(await chooseFile(page, '#sprite', ...sources(folder)) &&
          await waitFor(page, (status) => document.getElementById('status').textContent === status,
                        `morvit demo.pal ${name}`), `${kind} is viewed as ${name}`);
    await expectCanvas(page, shot, `${kind} built`);
    const notes = fs.readFileSync(path.join(convert, folder + '.messages'), 'latin1');
    check(await page.$eval('#log', (log, text) => log.textContent.startsWith(text), notes),
          `${kind}: the messages start with the tool's` + (notes ? `: ${notes.trim()}` : ' (none)'));
    const expected = fs.readFileSync(path.join(convert, folder + '.spr.expected'));
    await page.click('#export-sprite');
    check(await savedAs(downloads, name, expected),
          `${kind}: the saved sprite file equals what morvit-sprite build makes of it`);
  }
  const message = fs.readFileSync(path.join(convert, 'bad.messages'), 'latin1');
  await chooseFile(page, '#sprite', ...sources('bad'));
  check(await waitFor(page, (text) => document.body.dataset.state === 'ended' &&
                      document.getElementById('log').textContent === text, message),
        `a description morvit-sprite refuses gets its message: ${message.trim()}`);
}

// The demo saved through the page's exports at frame 2, rotation 1: what
// morvit-sprite export makes of it (its Aseprite sheet, that frame's
// picture among its cells, and the rotation's GIF at the page's rate).
async function spriteExports(page, downloads) {
  const convert = path.join(work, 'convert');
  await page.focus('#canvas');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowRight']) await page.keyboard.press(key);
  check(await waitFor(page, () => location.hash.startsWith('#f=2&r=1&')), 'the address has frame 2, rotation 1');
  const cell = fs.readdirSync(path.join(convert, 'frames')).find((f) => /^f0*2_r0*1\.png$/.test(f));
  const cases = [
    { button: '#export-sheet', files: ['aseprite-sheet/sheet.png', 'aseprite-sheet/sheet.json'],
      what: 'morvit-sprite export --sheet --format aseprite' },
    { button: '#export-frame', files: ['frames/' + cell], what: 'morvit-sprite export' },
    { button: '#export-gif', files: ['demo-r1.gif'], what: 'morvit-sprite export --gif --rotation 1 --fps 8' },
  ];
  const kinds = { png: [samePng, ' but for its deflate'], gif: [sameGif, ' as decoded frames'], json: [] };
  for (const { button, files, what } of cases) {
    await page.click(button);
    for (const file of files) {
      const [equal, how = ''] = kinds[file.split('.').pop()];
      check(await savedAs(downloads, path.basename(file), fs.readFileSync(path.join(convert, file)), equal),
            `${button}: the saved ${path.basename(file)} equals ${what}'s${how}`);
    }
  }
}

// ---- Remembered files, and the page offline ----

const statusIs = (text) => document.getElementById('status').textContent.startsWith(text);

async function rememberedFiles(page) {
  await (await page.$('#palette')).uploadFile(path.join(work, 'robot.pal'));
  await (await page.$('#sprite')).uploadFile(path.join(work, 'robot.spr'));
  await waitFor(page, statusIs, 'morvit robot.pal robot.spr');
  await page.reload({ waitUntil: 'load' });
  check(await waitFor(page, statusIs, 'morvit robot.pal robot.spr') &&
        await page.$eval('#forget', (b) => !b.hidden), 'after a reload the remembered files are viewed');
  await expectCanvas(page, 'web-0-start.png', 'the remembered files');
  await page.click('#forget');
  await waitFor(page, statusIs, 'morvit demo.pal demo.spr');
  await page.reload({ waitUntil: 'load' });
  check(await waitFor(page, statusIs, 'morvit demo.pal demo.spr') && await page.$eval('#forget', (b) => b.hidden),
        'forgotten files stay forgotten after a reload');
}

async function offline(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload({ waitUntil: 'load' });
  check(await waitFor(page, () => navigator.serviceWorker.controller !== null), 'the service worker controls the page');
  server.stop();
  await page.reload({ waitUntil: 'load' });
  check(await waitFor(page, () => window.morvitFirstView !== undefined), 'with the server gone the page still opens');
  await expectCanvas(page, 'web-0-start.png', 'offline');
}

function printSizes() {
  const files = fs.readdirSync(site).filter((f) => !f.endsWith('.gz'));
  const size = (names) => names.reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
  const zipped = files.filter((f) => fs.existsSync(path.join(site, f + '.gz'))).map((f) => f + '.gz');
  console.log(`page: ${files.length} files, ${size(files)} bytes (goal under 1572864), ${size(zipped)} gzip'd`);
}

async function main() {
  printSizes();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morvit-chromium-'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid() === 0) args.push('--no-sandbox');
  server = await serve();
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: false, args });
  try {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    for (const viewport of kViewports) {
      const page = await viewportCase(viewport);
      if (viewport === kDesktop)
        console.log(`first view: ${Math.round(await page.evaluate(() => window.morvitFirstView))} ms after navigation`);
      await page.close();
    }
    // At a whole-number fit, where a finger's place is a picture pixel as the mouse's is.
    const tablet = await openPage({ ...kDesktop, hasTouch: true });
    await touchDrag(tablet);
    await tablet.close();
    const page = await openPage(kDesktop);
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, () => window.morvitFirstView !== undefined);
    console.log(`first view, reloaded: ${Math.round(await page.evaluate(() => window.morvitFirstView))} ms`);
    await keyboardAccess(page);
    await paletteView(page);
    await onScreenKeys(page);
    await viewAgain(page);
    await playback(page);
    await viewAgain(page);
    await addressRoundTrip(page);
    await page.goto(server.url, { waitUntil: 'load' });
    await waitFor(page, () => window.morvitFirstView !== undefined);
    await noLeak(page);
    await steps(page, profile, downloads);
    await rememberedFiles(page);
    await offline(page);
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failures ? `${failures} checks failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
