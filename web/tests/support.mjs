// What the browser tests share: the system's Chromium under playwright-core (no
// browser of its own), the page served from build/web/ on 127.0.0.1, the native
// editor run headless for the frames and files to compare with, and pictures as
// plain RGB arrays.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { startServer } from '../serve.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const WEB_FOLDER = process.env.QUORIN_WEB_FOLDER || path.join(ROOT, 'build', 'web');
export const PROGRAM = process.env.QUORIN_FACETINE || path.join(ROOT, 'build', 'facetine');
export const ZMDTOOL = process.env.QUORIN_ZMDTOOL || path.join(ROOT, 'build', 'zmdtool');
export const CHROMIUM = process.env.QUORIN_CHROMIUM || '/usr/bin/chromium';
export const SAMPLE = path.join(ROOT, 'samples', 'VOIDSKIFF.ZMD');
export const PHASES = 4; // the flashing markers run through four colours, one a tick

// Why the browser tests cannot run here, or null.
export function missingForBrowserTests() {
  if (!fs.existsSync(path.join(WEB_FOLDER, 'index.html'))) return `no web editor in ${WEB_FOLDER} (scripts/build-web)`;
  if (!fs.existsSync(CHROMIUM)) return `no Chromium at ${CHROMIUM} (scripts/setup installs it)`;
  if (!fs.existsSync(PROGRAM)) return `no native editor at ${PROGRAM} (build it first)`;
  if (!fs.existsSync(ZMDTOOL)) return `no zmdtool at ${ZMDTOOL} (build it first)`;
  return null;
}

export async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch {
    return null;
  }
}

export function freshFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `facetine-web-${name}-`));
}

// A folder for a test's files under build/tests/, emptied first and left for a look
// after a failure.
export function testFolder(name) {
  const folder = path.join(ROOT, 'build', 'tests', name);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

// Chromium headless with a fresh profile of its own; downloads allowed.
export async function launch(playwright, viewport) {
  const profile = freshFolder('profile');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, args, headless: true, viewport, deviceScaleFactor: 1, acceptDownloads: true,
  });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function serve() {
  const server = await startServer(path.resolve(WEB_FOLDER), 0);
  return { server, url: `http://127.0.0.1:${server.address().port}/index.html` };
}

// Runs the native editor headless on script in folder (which may hold a starting
// FACETINE.ZMD); throws on a failure.
export function runHeadless(folder, script) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'script.txt'), script);
  const result = spawnSync(PROGRAM, ['--headless', '--script', 'script.txt'], { cwd: folder, timeout: 120000 });
  if (result.status !== 0) throw new Error(`headless run in ${folder} failed: ${result.stderr}`);
}

// Runs build/zmdtool with args in folder; its exit status and what it printed.
export function runZmdtool(folder, args) {
  const result = spawnSync(ZMDTOOL, args, { cwd: folder, timeout: 120000, encoding: 'utf8' });
  return { status: result.status, out: result.stdout, err: result.stderr };
}

// Script lines writing the screen now and after each following tick, as palette
// indices and palette.
export function phaseDumps(name) {
  let lines = '';
  for (let phase = 0; phase < PHASES; ++phase) {
    if (phase > 0) lines += 'tick 1\nframe\n';
    lines += `raw ${name}-${phase}.raw\npalette ${name}-${phase}.pal\n`;
  }
  return lines;
}

// A dumped screen as RGB, each DAC value as dump gives it: (v * 255 + 31) / 63.
export function readScreen(folder, name) {
  const raw = fs.readFileSync(path.join(folder, `${name}.raw`));
  const palette = fs.readFileSync(path.join(folder, `${name}.pal`));
  const rgb = Buffer.alloc(320 * 200 * 3);
  for (let i = 0; i < 320 * 200; ++i)
    for (let c = 0; c < 3; ++c) rgb[3 * i + c] = Math.floor(((palette[3 * raw[i] + c] & 63) * 255 + 31) / 63);
  return rgb;
}

export function readPhases(folder, name) {
  const phases = [];
  for (let phase = 0; phase < PHASES; ++phase) phases.push(readScreen(folder, `${name}-${phase}`));
  return phases;
}

export function differingPixels(a, b) {
  if (a.length !== b.length) return Infinity;
  let count = 0;
  for (let i = 0; i < a.length; i += 3) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
  return count;
}

// The page's largest canvas read back as RGB (its alpha must be opaque).
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvases = [...document.querySelectorAll('canvas')];
    const canvas = canvases.reduce((a, b) => (b.width * b.height > a.width * a.height ? b : a));
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let i = 0; i < data.data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.data.subarray(i, i + 0x8000));
    return JSON.stringify({ width: canvas.width, height: canvas.height, data: btoa(text) });
  });
  const { width, height, data } = JSON.parse(base64);
  const rgba = Buffer.from(data, 'base64');
  if (width !== 320 || height !== 200) throw new Error(`the canvas is ${width} x ${height}, not 320 x 200`);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    if (rgba[4 * i + 3] !== 255) throw new Error(`canvas pixel ${i} is not opaque`);
    rgba.copy(rgb, 3 * i, 4 * i, 4 * i + 3);
  }
  return rgb;
}

// Reads the canvas until it equals one of the pictures; the last reading and how
// many pixels it differs by from the nearest, when none came within the time.
export async function awaitCanvas(page, pictures, limitMs = 20000) {
  const deadline = Date.now() + limitMs;
  let shot = null;
  do {
    shot = await canvasPixels(page);
    if (pictures.some((picture) => picture.equals(shot))) return { shot, fewest: 0 };
    await page.waitForTimeout(30);
  } while (Date.now() < deadline);
  return { shot, fewest: Math.min(...pictures.map((picture) => differingPixels(picture, shot))) };
}

// An 8-bit RGB or RGBA PNG, not interlaced, as RGB.
export function decodePng(bytes) {
  if (bytes.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') throw new Error('not a PNG');
  let offset = 8, width = 0, height = 0, type = 0;
  const chunks = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const kind = bytes.subarray(offset + 4, offset + 8).toString('latin1');
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error('PNG kind not read here');
    } else if (kind === 'IDAT') chunks.push(body);
    offset += 12 + length;
  }
  const channels = type === 6 ? 4 : 3;
  const stride = width * channels;
  const data = zlib.inflateSync(Buffer.concat(chunks));
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = data[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const raw = data[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = raw;
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = value & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, 3 * i, channels * i, channels * i + 3);
  return { width, height, rgb };
}
