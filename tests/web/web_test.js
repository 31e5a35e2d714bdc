// SPDX-License-Identifier: Zlib
// The page in headless Chromium: the demo files through the file choosers,
// the keys and the mouse of steps.txt with the canvas compared after each
// step against the headless host's shot, "Save picture" and PrintScreen
// against the same shot by index, a damaged sprite file, and Escape.
// Prints the first-view time, the idle CPU share and Pointer Lock's fate.
// Usage: node web_test.js URL WORK_DIR (WORK_DIR holds the shots and demo files)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const [url, work] = process.argv.slice(2);
const kWaitMs = 5000;
// Script key names to KeyboardEvent.code.
const kKeys = { down: 'ArrowDown', right: 'ArrowRight', pgup: 'PageUp', b: 'KeyB', period: 'Period', esc: 'Escape' };

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// An 8-bit indexed PNG: its size, palette (RGB triples) and indices.
function readPng(bytes) {
  let width = 0, height = 0, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error('not an 8-bit indexed PNG');
    } else if (type === 'PLTE') palette = Buffer.from(body);
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indices = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const left = x ? indices[y * width + x - 1] : 0;
      const up = y ? indices[(y - 1) * width + x] : 0;
      const corner = x && y ? indices[(y - 1) * width + x - 1] : 0;
      const p = left + up - corner;
      const paeth = [left, up, corner].sort((a, b) => Math.abs(p - a) - Math.abs(p - b))[0];
      const predictor = [0, left, up, (left + up) >> 1, paeth][filter];
      indices[y * width + x] = (raw[y * (width + 1) + 1 + x] + predictor) & 0xFF;
    }
  }
  return { width, height, palette, indices };
}

// Pixels of the canvas whose colour is not the shot's palette entry.
async function canvasDifference(page, shot) {
  const rgba = Buffer.from(await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  }));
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
  const shot = readPng(fs.readFileSync(path.join(work, file)));
  let differing = 0;
  for (const start = Date.now(); Date.now() - start < kWaitMs; await sleep(50))
    if ((differing = await canvasDifference(page, shot)) === 0) break;
  const seen = file.replace(/\.png$/, '-canvas.png');
  if (differing) await (await page.$('#canvas')).screenshot({ path: path.join(work, seen) });
  check(differing === 0, `${what}: canvas equals ${file}` + (differing ? ` (${differing} pixels differ, see ${seen})` : ''));
  return shot;
}

async function waitFor(page, test, arg) {
  try {
    await page.waitForFunction(test, { timeout: kWaitMs }, arg);
    return true;
  } catch {
    return false;
  }
}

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
  const ended = () => document.body.dataset.state === 'ended';
  if (!mouse.locked || await waitFor(page, ended)) return;
  console.log('Escape under Pointer Lock: the first press let the pointer go');
  await page.keyboard.press('Escape');
}

async function main() {
  const steps = fs.readFileSync(path.join(__dirname, 'steps.txt'), 'utf8').split('\n')
    .map((line) => line.replace(/#.*/, '').trim().split(/\s+/)).filter((words) => words[0]);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morvit-chromium-'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: false, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 900 });
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.goto(url, { waitUntil: 'load' });
    check(await waitFor(page, () => window.morvitFirstView !== undefined), 'the demo appears without any file chosen');
    console.log(`first view: ${Math.round(await page.evaluate(() => window.morvitFirstView))} ms after navigation`);
    await expectCanvas(page, 'web-0-start.png', 'demo at load');

    // The demo files through the file choosers: each choice starts a new run.
    const runs = Number(await page.evaluate(() => document.body.dataset.runs));
    await (await page.$('#palette')).uploadFile(path.join(work, 'demo.pal'));
    await (await page.$('#sprite')).uploadFile(path.join(work, 'demo.spr'));
    check(await waitFor(page, (n) => Number(document.body.dataset.runs) === n + 2 &&
                        document.getElementById('status').textContent === 'morvit demo.pal demo.spr', runs),
          'choosing the files starts the viewer on them');

    let shot = null;
    const mouse = {};
    for (const [command, a, b] of steps) {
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

    // A damaged sprite file: the viewer's own message, status 1.
    await (await page.$('#sprite')).uploadFile(path.join(work, 'damaged.spr'));
    check(await waitFor(page, () => document.getElementById('log').textContent.includes(
                        'Error loading sprite file damaged.spr\n') &&
                        document.getElementById('status').textContent === 'morvit ended with status 1.'),
          'a damaged sprite file shows "Error loading sprite file damaged.spr" and status 1');

    // View again, on the demo, and the end once more.
    await (await page.$('#sprite')).uploadFile(path.join(work, 'demo.spr'));
    await expectCanvas(page, 'web-0-start.png', 'view again');
    await page.keyboard.press(kKeys.esc);
    check(await waitFor(page, () => document.getElementById('view').textContent === 'View again'),
          'Escape ends it again');
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failures ? `${failures} checks failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
