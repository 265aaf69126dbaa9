// The web editor used the way a person uses it: the page in the system's Chromium,
// real key and pointer events from the DevTools protocol, the canvas read back.
//
// The window test's session is played on the page and written as a headless
// script: at every step the canvas must equal, pixel for pixel, the headless frame
// at that point, and the model that Shift+Enter downloads must equal, byte for
// byte, the one the script saves. The page's timer follows the clock, so the
// flashing markers show whichever of their four colours the tick count gives: each
// reading is compared with the headless frames after 0, 1, 2 and 3 further ticks
// and must equal one of them. Then: a reload opens the saved model again, a model
// dropped on the page opens, and Print Screen downloads the frame as a PNG.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import {
  PROGRAM, ROOT, SAMPLE, WEB_FOLDER, awaitCanvas, decodePng, launch, testFolder, loadPlaywright, missingForBrowserTests, phaseDumps,
  readPhases, runHeadless, runZmdtool, serve,
} from './support.mjs';

const playwright = await loadPlaywright();
const missing = missingForBrowserTests() || (playwright ? null : 'no playwright-core (scripts/setup installs it)');
if (missing) console.log(`# browser tests skipped: ${missing}`);

// The canvas at 5x (1600 x 1200 for 320 x 240): a frame pixel is 5 x 6 CSS pixels,
// so whole mickeys are whole CSS pixels both ways.
const VIEWPORT = { width: 2000, height: 1320 };
const WAIT_MS = 20000;

// One thing the user does, and the same input as headless script lines.
const keys = (names, lines) => ({ kind: 'keys', names, lines });
const keyDown = (name, lines) => ({ kind: 'down', name, lines });
const keyUp = (name, lines) => ({ kind: 'up', name, lines });
const move = (dx, dy, lines) => ({ kind: 'move', dx, dy, lines });
const buttonDown = (button, lines) => ({ kind: 'press', button, lines });
const buttonUp = (button, lines) => ({ kind: 'release', button, lines });
// Waits until the editor has taken in everything sent so far; headless, the frames
// that do the same.
const settle = () => ({ kind: 'settle', lines: 'frame 20\n' });

// The keys the session presses (the DevTools protocol's names) and what each gives
// the editor, as the keyboard mapping has it.
const DOS_KEYS = {
  Space: 'key 32', Enter: 'key 13', '+': 'key 43', '-': 'key 45', '.': 'key 46', ':': 'key 58', '\\': 'key 92',
  n: 'key 110', z: 'key 122', F1: 'ext 59', ArrowUp: 'ext 72', PageUp: 'ext 73', ArrowLeft: 'ext 75',
  ArrowRight: 'ext 77', ArrowDown: 'ext 80', PageDown: 'ext 81', 'Control+ArrowUp': 'ext 141',
  'Control+ArrowDown': 'ext 145', 'Control+z': 'key 26', 'Control+y': 'key 25',
};

// Keys pressed one after the other; name*N stands for N presses.
function type(presses) {
  const names = [];
  let lines = '';
  for (const press of presses) {
    const [name, times] = press.split('*');
    assert.ok(name in DOS_KEYS, `no code for key ${name}`);
    for (let i = 0; i < Number(times || 1); ++i) {
      names.push(name);
      lines += DOS_KEYS[name] + '\n';
    }
  }
  return keys(names, lines);
}

// From an empty model, cursor at the origin, step 5, cursor colour 32: the window
// test's session.
const SESSION = [
  ['start', []],
  ['pointer', [move(25, -12, 'mouse 25 -12\n')]],
  ['closer', [buttonDown('right', 'mouse 0 0 2\n'), move(-150, -50, 'mouse -150 -50 2\n'), settle(),
    buttonUp('right', 'mouse 0 0 0\n')]],
  ['corners', [type(['Space', 'ArrowRight*4', 'Space', 'ArrowDown*4', 'Space'])]],
  ['fourth', [type(['ArrowLeft*4', 'Space'])]],
  ['quad', [type(['+*3', 'Enter'])]],
  ['hinge-corners', [type(['Space', 'ArrowUp*4', 'Space'])]],
  ['hinge', [type(['ArrowLeft*4', 'PageUp*4', 'Space', 'Enter'])]],
  ['welded', [type(['PageDown*4', 'ArrowRight*4', '\\'])]],
  ['dragged', [type(['Control+ArrowDown*2', 'Control+ArrowUp', 'ArrowUp'])]],
  ['loose', [keys(['CapsLock'], 'flags 64\n'), keys(['ArrowLeft', 'z'], 'ext 75\nkey 90\n'), settle(),
    keys(['CapsLock'], 'flags 0\n')]],
  ['recoloured', [type(['\\', 'n', '-*5', ':', 'n', '.'])]],
  ['lifted', [type(['PageUp', 'n'])]],
  // Ctrl+Z twice: polygon 1 back down, polygon 0 back to colour 35, each with the
  // selection of its time (polygon 0 selected now).
  ['undone', [type(['Control+z*2'])]],
  // Ctrl+Y and Ctrl+Shift+Z redo both: the model and the selection (none) as at
  // "lifted".
  ['redone', [type(['Control+y']), keyDown('Shift', 'flags 2\n'), type(['Control+z']), settle(),
    keyUp('Shift', 'flags 0\n')]],
  ['saved', [keyDown('Shift', 'flags 2\n'), type(['Enter']), settle(), keyUp('Shift', 'flags 0\n')]],
  ['keylist', [type(['z*2', 'F1'])]],
  ['turned', [type(['F1']), settle(), buttonDown('left', 'mouse 0 0 1\n'), move(30, 10, 'mouse 30 10 1\n'), settle(),
    buttonUp('left', 'mouse 0 0 0\n')]],
  ['farther', [buttonDown('right', 'mouse 0 0 2\n'), move(60, 40, 'mouse 60 40 2\n'), settle(),
    buttonUp('right', 'mouse 0 0 0\n')]],
];

// The unsaved mark after some of the steps: none while the model is as opened,
// " *" once it has changes, none again after the save.
const UNSAVED_MARKS = { start: '', corners: '', quad: ' *', redone: ' *', saved: '', keylist: '' };

const keyLines = (lines) => lines.split('\n').filter((line) => /^(key|ext) /.test(line)).join('\n');

describe('the web editor in Chromium', { skip: missing || false }, () => {
  let browser, server, url, page, work;
  let serverStopped = false;
  const outsideRequests = [];

  before(async () => {
    work = testFolder('web-page');
    ({ server, url } = await serve());
    browser = await launch(playwright, VIEWPORT);
    page = await browser.context.newPage();
    page.on('pageerror', (error) => console.log(`# page error: ${error.message}`));
    // Everything the page loads comes from build/web/ (no outside scripts, fonts or styles).
    const origin = new URL(url).origin;
    page.on('request', (request) => {
      const address = request.url();
      if (!address.startsWith(origin + '/') && !/^(data|blob):/.test(address)) outsideRequests.push(address);
    });
    await page.goto(url);
    await page.waitForFunction(() => window.facetine && window.facetine.frames > 2, null, { timeout: WAIT_MS });
  });

  it('loads nothing from outside its own folder', () => {
    assert.deepEqual(outsideRequests, []);
  });

  after(async () => {
    await browser?.close();
    if (!serverStopped) server?.close();
  });

  // Waits until the editor has read every key and polled every motion sent, and
  // a few frames more have run; the codes that reached the buffer must be the
  // ones meant.
  async function awaitInput(expectedLines) {
    await page.waitForFunction(() => window.facetine.inputPending() === 0, null, { timeout: WAIT_MS });
    const frames = await page.evaluate(() => window.facetine.frames);
    await page.waitForFunction((f) => window.facetine.frames >= f + 3, frames, { timeout: WAIT_MS });
    const entered = await page.evaluate(() => window.facetine.takeKeyLog());
    assert.equal(keyLines(entered), keyLines(expectedLines), 'the keys that reached the editor');
  }

  it('opens on the sample ship', async () => {
    const folder = path.join(work, 'sample');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `frame\n${phaseDumps('start')}`);
    const { fewest } = await awaitCanvas(page, readPhases(folder, 'start'), WAIT_MS);
    assert.equal(fewest, 0, `${fewest} pixels differ from the headless frame of the sample`);
  });

  it('gives the headless frames and saved model for the window session', async () => {
    // The same input, headless: frames at every step, the saved model.
    let script = '# the window session\'s input\n';
    for (const [name, actions] of SESSION) {
      for (const action of actions) script += action.lines;
      script += 'frame 20\n' + phaseDumps(name);
    }
    const headless = path.join(work, 'headless');
    runHeadless(headless, script);

    // The pointer rests over the middle of the canvas; the page then opens an
    // empty model through its file picker, which starts the editor afresh.
    const box = await page.locator('#screen').boundingBox();
    assert.equal(box.width, 1600, 'the canvas shows 320 x 240 at 5x');
    assert.equal(box.height, 1200);
    let x = box.x + box.width / 2, y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.locator('#open-file').setInputFiles({ name: 'EMPTY.ZMD', mimeType: 'application/octet-stream',
      buffer: Buffer.from([0, 0]) });
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'EMPTY.ZMD');
    await page.evaluate(() => window.facetine.takeKeyLog());

    let download = null;
    page.on('download', (d) => { if (d.suggestedFilename() === 'FACETINE.ZMD') download = d; });

    for (const [name, actions] of SESSION) {
      let linesSoFar = '';
      for (const action of actions) {
        switch (action.kind) {
          case 'keys': for (const key of action.names) await page.keyboard.press(key, { delay: 10 }); break;
          case 'down': await page.keyboard.down(action.name); break;
          case 'up': await page.keyboard.up(action.name); break;
          case 'move':
            x += action.dx * box.width / 320;
            y += action.dy * box.height / 200;
            await page.mouse.move(x, y);
            break;
          case 'press': await page.mouse.down({ button: action.button }); break;
          case 'release': await page.mouse.up({ button: action.button }); break;
          case 'settle': await awaitInput(linesSoFar); linesSoFar = ''; continue;
        }
        linesSoFar += action.lines;
      }
      await awaitInput(linesSoFar);
      // The unsaved mark, beside the model's name and in the page's title.
      if (name in UNSAVED_MARKS) {
        await page.waitForFunction((mark) => document.getElementById('unsaved-mark').textContent === mark,
          UNSAVED_MARKS[name], { timeout: WAIT_MS });
        // The page names what it edits: the file opened, and after a save the
        // model file that the save downloaded.
        const named = SESSION.findIndex(([step]) => step === name) >= SESSION.findIndex(([step]) => step === 'saved')
          ? 'FACETINE.ZMD' : 'EMPTY.ZMD';
        assert.equal(await page.locator('#model-name').textContent(), named);
        assert.equal(await page.title(), `FACETINE - ${named}${UNSAVED_MARKS[name]}`);
      }
      if (name === 'saved') assert.match(await page.locator('#message').textContent(), /^saved/);
      const { shot, fewest } = await awaitCanvas(page, readPhases(headless, name), WAIT_MS);
      if (fewest) fs.writeFileSync(path.join(work, `${name}-page-ACTUAL.rgb`), shot);
      assert.equal(fewest, 0, `step ${name}: ${fewest} pixels differ from the headless frame (see ${work})`);
    }

    // Shift+Enter downloaded the model the script saved, byte for byte.
    assert.ok(download, 'Shift+Enter downloaded no FACETINE.ZMD');
    const saved = fs.readFileSync(await download.path());
    assert.equal(saved.length, 2 + 50 * 2, 'two polygons saved');
    assert.deepEqual(saved, fs.readFileSync(path.join(headless, 'FACETINE.ZMD')));

    // Print Screen downloads the frame as shown, and does not reach the editor.
    const picture = page.waitForEvent('download', { timeout: WAIT_MS });
    await page.keyboard.press('PrintScreen');
    const png = await picture;
    assert.match(png.suggestedFilename(), /^FACETINE-\d{4}\.png$/);
    const decoded = decodePng(fs.readFileSync(await png.path()));
    assert.equal(decoded.width, 320);
    assert.equal(decoded.height, 200);
    assert.ok(readPhases(headless, 'farther').some((phase) => phase.equals(decoded.rgb)), 'the PNG is the frame');
    await awaitInput('');

    // The canvas keeps 4:3 at whole multiples of 320 x 240 as the page changes size.
    for (const [width, height, canvasWidth] of [[1400, 900, 960], [700, 600, 320], [2000, 1320, 1600]]) {
      await page.setViewportSize({ width, height });
      await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width === w,
        canvasWidth, { timeout: WAIT_MS });
      const shown = await page.locator('#screen').boundingBox();
      assert.equal(shown.height, canvasWidth * 3 / 4, `the canvas at ${width} x ${height}`);
    }

    // q ends the editor at once.
    await page.keyboard.press('q');
    await page.waitForFunction(() => !window.facetine.running, null, { timeout: WAIT_MS });
    assert.equal(await page.locator('#ended').isVisible(), true);
  });

  it('opens the saved model again after a reload', async () => {
    const folder = path.join(work, 'reloaded');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(path.join(work, 'headless', 'FACETINE.ZMD'), path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `frame\n${phaseDumps('reloaded')}`);
    await page.reload();
    await page.waitForFunction(() => window.facetine && window.facetine.frames > 2, null, { timeout: WAIT_MS });
    assert.equal(await page.locator('#model-name').textContent(), 'FACETINE.ZMD');
    const { fewest } = await awaitCanvas(page, readPhases(folder, 'reloaded'), WAIT_MS);
    assert.equal(fewest, 0, `${fewest} pixels differ from the saved model's headless frame`);
  });

  it('opens a model dropped on the page', async () => {
    const folder = path.join(work, 'dropped');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `frame\n${phaseDumps('dropped')}`);
    const bytes = [...fs.readFileSync(SAMPLE)];
    const dataTransfer = await page.evaluateHandle((content) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(content)], 'SHIP.ZMD', { type: 'application/octet-stream' }));
      return transfer;
    }, bytes);
    await page.dispatchEvent('#stage', 'dragenter', { dataTransfer });
    await page.dispatchEvent('#stage', 'dragover', { dataTransfer });
    await page.dispatchEvent('#stage', 'drop', { dataTransfer });
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'SHIP.ZMD', null,
      { timeout: WAIT_MS });
    const { fewest } = await awaitCanvas(page, readPhases(folder, 'dropped'), WAIT_MS);
    assert.equal(fewest, 0, `${fewest} pixels differ from the dropped model's headless frame`);
  });

  // Keys pressed faster than frames: while the page holds its frame loop (one slow
  // frame), two or three keys arrive, each pressed with its own Shift, Ctrl and
  // Caps Lock; every key's command must read the state of its own press. The
  // headless run of the same keys, each with its own modifiers, gives the frames
  // and every saved model.
  it('reads every key of a burst within one frame with the modifiers of its own press', async () => {
    // A burst key: what the page presses, the code that enters the buffer, the
    // headless line, and whether Caps Lock is on at its press.
    const k = (press, code, line, caps = false) => ({ press, code, line, caps });
    const placeThree = ['Space', 'ArrowRight*4', 'Space', 'ArrowDown*4', 'Space'];
    const placeThreeMore = ['Space', 'ArrowLeft*4', 'Space', 'ArrowUp*4', 'Space'];
    const STEPS = [
      ['three corners', type(placeThree)],
      // Save, then a polygon of the three corners: both Enter, within one frame.
      ['save then polygon', [k('Shift+Enter', 'key 13', 'key Shift+Enter'), k('Enter', 'key 13', 'key Enter')]],
      ['three more', type(placeThreeMore)],
      ['polygon, save, undo', [k('Enter', 'key 13', 'key Enter'), k('Shift+Enter', 'key 13', 'key Shift+Enter'),
        k('Control+z', 'key 26', 'key Ctrl+Z')]],
      ['redo, save', [k('Control+Shift+z', 'key 26', 'key Ctrl+Shift+Z'), k('Shift+Enter', 'key 13', 'key Shift+Enter')]],
      ['corner selected', type(['\\'])],
      // Caps Lock on for the first Right only: that one moves the corner alone, the
      // second drags the welded corners; then a save of the result.
      ['caps burst', [k('CapsLock', null, null), k('ArrowRight', 'ext 77', 'ext Right', true), k('CapsLock', null, null),
        k('ArrowRight', 'ext 77', 'ext Right'), k('Shift+Enter', 'key 13', 'key Shift+Enter')]],
    ];

    // The headless scripts: up to each step, the frames after it and what it saved.
    const scriptUpTo = (last) => {
      let script = '';
      for (const [name, step] of STEPS.slice(0, last + 1)) {
        if (Array.isArray(step)) {
          for (const key of step) if (key.line) script += `flags ${key.caps ? 64 : 0}\n${key.line}\nframe\n`;
          script += 'flags 0\n';
        } else {
          script += step.lines;
        }
        script += 'frame 20\n';
        if (name === STEPS[last][0]) script += phaseDumps('step');
      }
      return script;
    };
    const folders = STEPS.map((step, i) => {
      const folder = path.join(work, 'burst', `${i}`);
      fs.mkdirSync(folder, { recursive: true });
      fs.writeFileSync(path.join(folder, 'FACETINE.ZMD'), Buffer.from([0, 0]));
      runHeadless(folder, scriptUpTo(i));
      return folder;
    });

    await page.locator('#open-file').setInputFiles({ name: 'EMPTY.ZMD', mimeType: 'application/octet-stream',
      buffer: Buffer.from([0, 0]) });
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'EMPTY.ZMD');
    await page.evaluate(() => window.facetine.takeKeyLog());
    const downloads = [];
    let downloaded = () => {};
    page.on('download', (d) => {
      if (d.suggestedFilename() === 'FACETINE.ZMD') downloads.push(d);
      downloaded();
    });
    // Resolves once n models have been downloaded (at once when they have).
    const downloadsReach = (n) => new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${downloads.length} of ${n} saves downloaded`)), WAIT_MS);
      downloaded = () => { if (downloads.length >= n) { clearTimeout(timer); resolve(); } };
      downloaded();
    });

    for (const [i, [name, step]] of STEPS.entries()) {
      const savesBefore = downloads.length;
      if (Array.isArray(step)) {
        await page.evaluate(() => window.facetine.holdFrames(true));
        const framesBefore = await page.evaluate(() => window.facetine.frames);
        for (const key of step) await page.keyboard.press(key.press);
        assert.equal(await page.evaluate(() => window.facetine.frames), framesBefore, `${name}: no frame ran`);
        await page.evaluate(() => window.facetine.holdFrames(false));
        await awaitInput(step.filter((key) => key.code).map((key) => key.code).join('\n'));
      } else {
        for (const key of step.names) await page.keyboard.press(key, { delay: 10 });
        await awaitInput(step.lines);
      }
      const { shot, fewest } = await awaitCanvas(page, readPhases(folders[i], 'step'), WAIT_MS);
      if (fewest) fs.writeFileSync(path.join(work, 'burst', `${i}-page-ACTUAL.rgb`), shot);
      assert.equal(fewest, 0, `${name}: ${fewest} pixels differ from the headless frame`);
      // A step that saved downloaded the model its headless run saved.
      const saves = Array.isArray(step) ? step.filter((key) => key.line === 'key Shift+Enter').length : 0;
      await downloadsReach(savesBefore + saves);
      assert.equal(downloads.length, savesBefore + saves, `${name}: the saves downloaded`);
      if (saves) {
        const saved = fs.readFileSync(await downloads[downloads.length - 1].path());
        assert.deepEqual(saved, fs.readFileSync(path.join(folders[i], 'FACETINE.ZMD')), `${name}: the saved model`);
      }
    }
  });

  // The same without holding frames: the key events of a burst sent to the browser
  // back to back, as fast as the DevTools protocol takes them, so that the page's
  // frames fall between them wherever they happen to.
  it('keeps each key of bursts sent back to back, wherever the frames fall between them', async () => {
    const cdp = await browser.context.newCDPSession(page);
    const SHIFT = { key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16, location: 1 };
    const ENTER = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' };
    const events = [
      { type: 'keyDown', ...SHIFT, modifiers: 8 }, { type: 'keyDown', ...ENTER, modifiers: 8 },
      { type: 'keyUp', ...ENTER, modifiers: 8, text: undefined }, { type: 'keyUp', ...SHIFT, modifiers: 0 },
      { type: 'keyDown', ...ENTER, modifiers: 0 }, { type: 'keyUp', ...ENTER, modifiers: 0, text: undefined },
    ];
    const corners = type(['Space', 'ArrowRight*4', 'Space', 'ArrowDown*4', 'Space']);
    const folder = path.join(work, 'back-to-back');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `${corners.lines}frame 20\nkey Shift+Enter\nkey Enter\nframe 2\nkey Shift+Enter\nframe\n`);
    const expected = fs.readFileSync(path.join(folder, 'FACETINE.ZMD'));
    for (let run = 0; run < 5; ++run) {
      await page.locator('#open-file').setInputFiles({ name: 'SHIP.ZMD', mimeType: 'application/octet-stream',
        buffer: fs.readFileSync(SAMPLE) });
      await page.waitForFunction(() => document.getElementById('model-name').textContent === 'SHIP.ZMD');
      await page.locator('#stage').focus();
      await page.evaluate(() => window.facetine.takeKeyLog());
      for (const key of corners.names) await page.keyboard.press(key, { delay: 10 });
      await awaitInput(corners.lines);
      const saves = [];
      let counted = () => {};
      const saved = (download) => { saves.push(download); counted(); };
      page.on('download', saved);
      await Promise.all(events.map((event) => cdp.send('Input.dispatchKeyEvent', event)));
      await awaitInput('key 13\nkey 13\n');
      await saveAndAwait(/^saved: FACETINE\.ZMD/);
      // The downloads may be told after the status line.
      await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`run ${run}: ${saves.length} downloads`)), WAIT_MS);
        counted = () => { if (saves.length >= 2) { clearTimeout(timer); resolve(); } };
        counted();
      });
      page.off('download', saved);
      assert.equal(saves.length, 2, `run ${run}: Shift+Enter, Enter and Shift+Enter saved twice`);
      assert.deepEqual(fs.readFileSync(await saves[0].path()), fs.readFileSync(SAMPLE), `run ${run}: the first save`);
      assert.deepEqual(fs.readFileSync(await saves[1].path()), expected, `run ${run}: the polygon, then the save`);
    }
  });

  // Files in the browser's origin-private file system, which Chromium lets the page
  // write without asking: the page's file pickers are given handles to them, so that
  // the page's own save path writes through a real FileSystemFileHandle.
  const writePrivateFile = (name, bytes) => page.evaluate(async ([fileName, content]) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(fileName, { create: true });
    const writable = await handle.createWritable();
    await writable.write(new Uint8Array(content));
    await writable.close();
  }, [name, [...bytes]]);
  const readPrivateFile = async (name) => Buffer.from(await page.evaluate(async (fileName) => {
    const root = await navigator.storage.getDirectory();
    const file = await (await root.getFileHandle(fileName)).getFile();
    return [...new Uint8Array(await file.arrayBuffer())];
  }, name));
  const pickerGives = (picker, name) => page.evaluate(async ([which, fileName]) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(fileName, { create: true });
    window[which] = async () => (which === 'showOpenFilePicker' ? [handle] : handle);
  }, [picker, name]);
  const messageMatches = (pattern) => page.waitForFunction((source) =>
    new RegExp(source).test(document.getElementById('message').textContent), pattern.source, { timeout: WAIT_MS });
  // Presses Shift+Enter and waits for the status line's next message, which must
  // match pattern.
  async function saveAndAwait(pattern) {
    const before = await page.locator('#message').textContent();
    await page.keyboard.press('Shift+Enter');
    await page.waitForFunction(([previous, source]) => {
      const text = document.getElementById('message').textContent;
      return text !== previous && new RegExp(source).test(text);
    }, [before, pattern.source], { timeout: WAIT_MS });
  }

  it('saves a model opened through the file picker back to its file, and names it', async () => {
    const triangle = type(['Space', 'ArrowRight*4', 'Space', 'ArrowDown*4', 'Space', 'Enter']);
    const folder = path.join(work, 'save-back');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `${triangle.lines}frame 20\nkey Shift+Enter\nframe 20\n`);
    const expected = fs.readFileSync(path.join(folder, 'FACETINE.ZMD'));

    await writePrivateFile('SHIP.ZMD', fs.readFileSync(SAMPLE));
    await pickerGives('showOpenFilePicker', 'SHIP.ZMD');
    let downloads = 0;
    const counter = () => { ++downloads; };
    page.on('download', counter);
    await page.locator('#open-model').click();
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'SHIP.ZMD');
    assert.match(await page.locator('#message').textContent(), /saves it back to SHIP\.ZMD/);
    await page.locator('#stage').focus();
    await page.evaluate(() => window.facetine.takeKeyLog());
    for (const key of triangle.names) await page.keyboard.press(key, { delay: 10 });
    await awaitInput(triangle.lines);
    assert.equal(await page.title(), 'FACETINE - SHIP.ZMD *');
    await saveAndAwait(/^saved: SHIP\.ZMD/);
    assert.deepEqual(await readPrivateFile('SHIP.ZMD'), expected, 'the save wrote the opened file');
    assert.equal(await page.title(), 'FACETINE - SHIP.ZMD');

    // Save as… chooses another file: the model goes there, and so do later saves;
    // the first file stays as it was.
    await pickerGives('showSaveFilePicker', 'COPY.ZMD');
    await page.locator('#save-as').click();
    await messageMatches(/^saved: COPY\.ZMD/);
    assert.equal(await page.locator('#model-name').textContent(), 'COPY.ZMD');
    assert.deepEqual(await readPrivateFile('COPY.ZMD'), expected);
    await page.locator('#stage').focus();
    await page.evaluate(() => window.facetine.takeKeyLog());
    await page.keyboard.press('Backspace');
    await awaitInput('key 8\n');
    await saveAndAwait(/^saved: COPY\.ZMD/);
    const withoutTriangle = await readPrivateFile('COPY.ZMD');
    assert.deepEqual(withoutTriangle, fs.readFileSync(SAMPLE), 'Backspace took the triangle away again');
    assert.deepEqual(await readPrivateFile('SHIP.ZMD'), expected, 'the first file is left alone');
    page.off('download', counter);
    assert.equal(downloads, 0, 'saving to a file downloads nothing');
  });

  it('opens the model kept in the browser named by its file after a reload, and saves back there', async () => {
    // The last save went to COPY.ZMD (the test above).
    await page.reload();
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'COPY.ZMD', null,
      { timeout: WAIT_MS });
    assert.match(await page.locator('#message').textContent(), /saves it back to COPY\.ZMD/);
    await page.locator('#stage').focus();
    const triangle = type(['Space', 'ArrowUp*4', 'Space', 'ArrowLeft*4', 'Space', 'Enter']);
    const folder = path.join(work, 'reloaded-file');
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'FACETINE.ZMD'), await readPrivateFile('COPY.ZMD'));
    runHeadless(folder, `${triangle.lines}frame 20\nkey Shift+Enter\nframe 20\n`);
    await page.evaluate(() => window.facetine.takeKeyLog());
    for (const key of triangle.names) await page.keyboard.press(key, { delay: 10 });
    await awaitInput(triangle.lines);
    await saveAndAwait(/^saved: COPY\.ZMD/);
    assert.deepEqual(await readPrivateFile('COPY.ZMD'), fs.readFileSync(path.join(folder, 'FACETINE.ZMD')));
  });

  it('does not replace a file another program changed since it was read, until the next save', async () => {
    await writePrivateFile('SHARED.ZMD', fs.readFileSync(SAMPLE));
    await pickerGives('showOpenFilePicker', 'SHARED.ZMD');
    await page.locator('#open-model').click();
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'SHARED.ZMD');
    const theirs = Buffer.from([0, 0]);
    await writePrivateFile('SHARED.ZMD', theirs);
    await page.locator('#stage').focus();
    await page.evaluate(() => window.facetine.takeKeyLog());
    await page.keyboard.press('Backspace');
    await awaitInput('key 8\n');
    await saveAndAwait(/^SHARED\.ZMD NOT SAVED: the file was changed by another program/);
    assert.deepEqual(await readPrivateFile('SHARED.ZMD'), theirs, 'the other program\'s file stays');
    assert.equal(await page.locator('#unsaved-mark').textContent(), ' *');
    await saveAndAwait(/^saved: SHARED\.ZMD/);
    const folder = path.join(work, 'changed-file');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, 'key Backspace\nframe\nkey Shift+Enter\nframe\n');
    assert.deepEqual(await readPrivateFile('SHARED.ZMD'), fs.readFileSync(path.join(folder, 'FACETINE.ZMD')),
      'the second save wrote the model');
    assert.equal(await page.locator('#unsaved-mark').textContent(), '');
  });

  it('says when a save cannot write its file and keeps the unsaved mark', async () => {
    await writePrivateFile('LOCKED.ZMD', fs.readFileSync(SAMPLE));
    // A handle of the real file whose writing the file system refuses.
    await page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      const real = await root.getFileHandle('LOCKED.ZMD');
      const locked = {
        kind: 'file', name: real.name, getFile: () => real.getFile(),
        queryPermission: async () => 'granted', requestPermission: async () => 'granted',
        createWritable: async () => { throw new DOMException('the file is locked', 'NoModificationAllowedError'); },
      };
      window.showOpenFilePicker = async () => [locked];
    });
    await page.locator('#open-model').click();
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'LOCKED.ZMD');
    await page.locator('#stage').focus();
    await page.evaluate(() => window.facetine.takeKeyLog());
    await page.keyboard.press('Backspace');
    await awaitInput('key 8\n');
    await saveAndAwait(/^LOCKED\.ZMD NOT SAVED: the file is locked/);
    assert.equal(await page.locator('#unsaved-mark').textContent(), ' *');
    assert.deepEqual(await readPrivateFile('LOCKED.ZMD'), fs.readFileSync(SAMPLE));
  });

  it('names the model a download saved: the sample becomes FACETINE.ZMD', async () => {
    await page.locator('#open-sample').click();
    assert.equal(await page.locator('#model-name').textContent(), 'VOIDSKIFF.ZMD (sample)');
    await page.locator('#stage').focus();
    const download = page.waitForEvent('download', { timeout: WAIT_MS });
    await page.keyboard.press('Shift+Enter');
    assert.equal((await download).suggestedFilename(), 'FACETINE.ZMD');
    assert.deepEqual(fs.readFileSync(await (await download).path()), fs.readFileSync(SAMPLE));
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'FACETINE.ZMD');
    assert.equal(await page.title(), 'FACETINE - FACETINE.ZMD');
  });

  // Drops files on the page as a person drags them from a file manager.
  async function dropFiles(files) {
    const dataTransfer = await page.evaluateHandle((list) => {
      const transfer = new DataTransfer();
      for (const { name, content } of list) transfer.items.add(new File([new Uint8Array(content)], name));
      return transfer;
    }, files.map(({ name, bytes }) => ({ name, content: [...bytes] })));
    await page.dispatchEvent('#stage', 'dragenter', { dataTransfer });
    await page.dispatchEvent('#stage', 'dragover', { dataTransfer });
    await page.dispatchEvent('#stage', 'drop', { dataTransfer });
  }

  // A bumpy grid of 512 triangles, which a budget makes zmdtool simplify.
  function bumpyGrid() {
    let text = '# a bumpy grid of 16 x 16 squares, two triangles each\n';
    const n = 16;
    for (let j = 0; j <= n; ++j) {
      for (let i = 0; i <= n; ++i) text += `v ${i * 5} ${j * 5} ${Math.round(1000 * Math.sin(i * 0.7) * Math.cos(j * 0.5)) / 100}\n`;
    }
    for (let j = 0; j < n; ++j) {
      for (let i = 0; i < n; ++i) {
        const a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
        text += `f ${a} ${b} ${c}\nf ${a} ${c} ${d}\n`;
      }
    }
    return Buffer.from(text);
  }

  const FIXTURES = path.join(ROOT, 'zmdtool', 'tests', 'fixtures');
  const fixture = (name) => ({ name, bytes: fs.readFileSync(path.join(FIXTURES, name)) });
  // Each: the files dropped (the first is imported), what the offer's fields are set
  // to, and the same options on zmdtool's command line.
  const IMPORTS = [
    { name: 'cube', files: [fixture('cube.obj'), fixture('cube.mtl')],
      fields: { fit: '120', flipY: true, shade: true, backToFront: true, budget: '1000', more: '' },
      args: ['--fit', '120', '--flip-y', '--shade', '--order', 'back-to-front'] },
    { name: 'mixed', files: [fixture('mixed.obj'), fixture('mixed.mtl')],
      fields: { fit: '0', flipY: false, shade: false, backToFront: false, budget: '1000', more: '--scale 10 --ramp 2' },
      args: ['--scale', '10', '--ramp', '2'] },
    { name: 'bumps', files: [{ name: 'bumps.obj', bytes: bumpyGrid() }], fields: { fit: '90', flipY: true, shade: true, backToFront: true, budget: '60', more: '' },
      args: ['--fit', '90', '--flip-y', '--shade', '--order', 'back-to-front', '--budget', '60'] },
  ];

  // glTF where the web build has zmdtool's glTF reader (it reads glTF in process),
  // from a .glb that zmdtool exports of the sample.
  const READS_GLTF = fs.existsSync(path.join(ROOT, 'zmdtool', 'formats', 'gltf_import.h'));
  function exportedGlb() {
    const folder = path.join(work, 'import', 'glb-source');
    fs.mkdirSync(folder, { recursive: true });
    const exported = runZmdtool(folder, ['export', SAMPLE, 'ship.glb']);
    assert.equal(exported.status, 0, `zmdtool export: ${exported.err}`);
    return { name: 'ship.glb', bytes: fs.readFileSync(path.join(folder, 'ship.glb')) };
  }
  if (READS_GLTF) {
    IMPORTS.push(
      { name: 'glb', files: () => [exportedGlb()],
        fields: { fit: '0', flipY: false, shade: false, backToFront: false, budget: '1000', more: '' }, args: [] },
      { name: 'glb-fitted', files: () => [exportedGlb()],
        fields: { fit: '100', flipY: true, shade: true, backToFront: true, budget: '300', more: '' },
        args: ['--fit', '100', '--flip-y', '--shade', '--order', 'back-to-front', '--budget', '300'] });
  }

  for (const job of IMPORTS) {
    it(`imports a dropped ${job.name} file as zmdtool import does (${job.args.join(' ')})`, async () => {
      if (typeof job.files === 'function') job.files = job.files();
      const folder = path.join(work, 'import', job.name);
      fs.mkdirSync(folder, { recursive: true });
      for (const { name, bytes } of job.files) fs.writeFileSync(path.join(folder, name), bytes);
      const native = runZmdtool(folder, ['import', job.files[0].name, 'FACETINE.ZMD', ...job.args]);
      assert.equal(native.status, 0, `zmdtool import: ${native.err}`);
      const expected = fs.readFileSync(path.join(folder, 'FACETINE.ZMD'));
      runHeadless(folder, `frame\n${phaseDumps('imported')}`);

      const before = await page.locator('#model-name').textContent();
      await dropFiles(job.files);
      await page.waitForFunction(() => !document.getElementById('import-offer').hidden, null, { timeout: WAIT_MS });
      assert.equal(await page.locator('#model-name').textContent(), before, 'the offer changes nothing yet');
      const { fit, flipY, shade, backToFront, budget, more } = job.fields;
      await page.locator('#import-fit').fill(fit);
      await page.locator('#import-flip-y').setChecked(flipY);
      await page.locator('#import-shade').setChecked(shade);
      await page.locator('#import-back-to-front').setChecked(backToFront);
      await page.locator('#import-budget').fill(budget);
      await page.locator('#import-more').fill(more);
      // The offer shows the command line that does the same.
      assert.equal(await page.locator('#import-command').textContent(),
        ['build/zmdtool', 'import', job.files[0].name, 'FACETINE.ZMD', ...job.args].join(' '));
      await page.locator('#import-go').click();
      const importedName = `${job.files[0].name} (imported)`;
      await page.waitForFunction((name) => document.getElementById('model-name').textContent === name, importedName,
        { timeout: WAIT_MS });
      // zmdtool's own report, as the command line prints it.
      const message = await page.locator('#message').textContent();
      for (const line of native.out.trim().split('\n')) assert.ok(message.includes(line), `the report has "${line}"`);
      // Not in any model file yet: the unsaved mark stands until a save.
      assert.equal(await page.locator('#unsaved-mark').textContent(), ' *');
      const { fewest } = await awaitCanvas(page, readPhases(folder, 'imported'), WAIT_MS);
      assert.equal(fewest, 0, `${fewest} pixels differ from the headless frame of zmdtool's model`);

      await page.locator('#stage').focus();
      const download = page.waitForEvent('download', { timeout: WAIT_MS });
      await page.keyboard.press('Shift+Enter');
      assert.deepEqual(fs.readFileSync(await (await download).path()), expected, 'the model zmdtool import writes');
      await page.waitForFunction(() => document.getElementById('unsaved-mark').textContent === '', null,
        { timeout: WAIT_MS });
    });
  }

  it('says why a broken file is not imported and keeps the model', { skip: !READS_GLTF && 'no glTF reader' }, async () => {
    await page.locator('#open-sample').click();
    const folder = path.join(work, 'broken-import');
    fs.mkdirSync(folder, { recursive: true });
    const broken = Buffer.concat([Buffer.from('glTF'), Buffer.from([2, 0, 0, 0, 20, 0, 0, 0]), Buffer.alloc(8)]);
    fs.writeFileSync(path.join(folder, 'twomat.glb'), broken);
    const native = runZmdtool(folder, ['import', 'twomat.glb', 'FACETINE.ZMD']);
    assert.equal(native.status, 1, 'zmdtool refuses it too');
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `frame\n${phaseDumps('kept')}`);
    await dropFiles([{ name: 'twomat.glb', bytes: broken }]);
    await page.waitForFunction(() => !document.getElementById('import-offer').hidden, null, { timeout: WAIT_MS });
    await page.locator('#import-go').click();
    await messageMatches(/^twomat\.glb not imported: /);
    const message = await page.locator('#message').textContent();
    assert.ok(message.includes(native.err.trim().split('\n').pop()), `zmdtool's own reason: ${message}`);
    assert.match(message, /VOIDSKIFF\.ZMD \(sample\) stays as it was/);
    const { fewest } = await awaitCanvas(page, readPhases(folder, 'kept'), WAIT_MS);
    assert.equal(fewest, 0, 'the sample is still shown');
  });

  it('sends a format that needs the asset library to the command line and keeps the model', async () => {
    await page.locator('#open-sample').click();
    const folder = path.join(work, 'refused');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `frame\n${phaseDumps('kept')}`);
    // A binary glTF file begins "glTF", which as a model file would be a count far
    // out of range; it is not loaded as one.
    const glb = Buffer.concat([Buffer.from('glTF'), Buffer.from([2, 0, 0, 0, 20, 0, 0, 0]), Buffer.alloc(8)]);
    const refused = [['boar.ply', Buffer.from('ply\nformat ascii 1.0\nend_header\n'), 'PLY']];
    if (!READS_GLTF) refused.push(['twomat.glb', glb, 'GLB']);
    for (const [name, bytes, kind] of refused) {
      await dropFiles([{ name, bytes }]);
      await messageMatches(new RegExp(`^${name.replace('.', '\\.')} not opened: ${kind} files are imported by zmdtool ` +
        'on the command line'));
      assert.match(await page.locator('#message').textContent(), /VOIDSKIFF\.ZMD \(sample\) stays as it was/);
      assert.equal(await page.locator('#import-offer').isVisible(), false);
      assert.equal(await page.locator('#model-name').textContent(), 'VOIDSKIFF.ZMD (sample)');
      const { fewest } = await awaitCanvas(page, readPhases(folder, 'kept'), WAIT_MS);
      assert.equal(fewest, 0, 'the sample is still shown');
    }
  });

  // The native editor's own words for what a file departs in, from the line it
  // writes on standard error when it loads the file headless.
  function headlessDeparture(folder, bytes, script) {
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'FACETINE.ZMD'), bytes);
    fs.writeFileSync(path.join(folder, 'script.txt'), script);
    const result = spawnSync(PROGRAM, ['--headless', '--script', 'script.txt'], { cwd: folder, encoding: 'utf8' });
    assert.equal(result.status, 0, result.stderr);
    const line = result.stderr.split('\n').find((text) => text.startsWith('facetine: FACETINE.ZMD: '));
    assert.ok(line, `the editor says what FACETINE.ZMD departs in: ${result.stderr}`);
    return line.slice('facetine: FACETINE.ZMD: '.length);
  }

  const sample = () => fs.readFileSync(SAMPLE);
  const DEPARTING = [
    // A count of 3 with the file ending in the coordX block.
    { name: 'SHORT.ZMD', bytes: () => Buffer.concat([Buffer.from([3, 0]), sample().subarray(2, 60)]) },
    { name: 'LONG.ZMD', bytes: () => Buffer.concat([sample(), Buffer.from('trailing bytes')]) },
    { name: 'COUNT.ZMD', bytes: () => Buffer.concat([Buffer.from([0xe8, 0x7f]), sample().subarray(2)]) },
    // The editor's own name for a model kept on quitting is a model file too.
    { name: 'FACETINE.ZMD.unsaved', bytes: () => sample().subarray(0, sample().length - 3) },
  ];
  for (const { name, bytes } of DEPARTING) {
    it(`opens ${name}, which departs from the format, as the editor reads it and says how it departs`, async () => {
      const folder = path.join(work, 'departing', name);
      const departure = headlessDeparture(folder, bytes(), `frame\n${phaseDumps('loaded')}`);
      await dropFiles([{ name, bytes: bytes() }]);
      await page.waitForFunction((n) => document.getElementById('model-name').textContent === n, name,
        { timeout: WAIT_MS });
      const message = await page.locator('#message').textContent();
      assert.ok(message.startsWith(`${name} departs from the model format (${departure})`), message);
      const { fewest } = await awaitCanvas(page, readPhases(folder, 'loaded'), WAIT_MS);
      assert.equal(fewest, 0, `${fewest} pixels differ from the headless frame of the same file`);
      // The message stays until the next thing the page tells.
      await page.locator('#stage').focus();
      await page.evaluate(() => window.facetine.takeKeyLog());
      await page.keyboard.press('z');
      await awaitInput('key 122\n');
      assert.equal(await page.locator('#message').textContent(), message);
    });
  }

  it('refuses a file that is not a model and keeps the model being edited', async () => {
    await page.locator('#open-sample').click();
    const folder = path.join(work, 'not-a-model');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(SAMPLE, path.join(folder, 'FACETINE.ZMD'));
    runHeadless(folder, `frame\n${phaseDumps('kept')}`);
    const text = Buffer.from('Notes on the voidskiff: more polygons on the wings.\n');
    const departure = headlessDeparture(path.join(folder, 'as-model'), text, 'frame\n');
    for (const pick of ['drop', 'input']) {
      if (pick === 'drop') await dropFiles([{ name: 'notes.txt', bytes: text }]);
      else await page.locator('#open-file').setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: text });
      await messageMatches(/^notes\.txt not opened: it is not a model file/);
      const message = await page.locator('#message').textContent();
      assert.ok(message.includes(departure), `the reason: ${message}`);
      assert.match(message, /VOIDSKIFF\.ZMD \(sample\) stays as it was/);
      assert.equal(await page.locator('#model-name').textContent(), 'VOIDSKIFF.ZMD (sample)');
      const { fewest } = await awaitCanvas(page, readPhases(folder, 'kept'), WAIT_MS);
      assert.equal(fewest, 0, 'the sample is still shown');
      await page.locator('#open-sample').click();
    }
  });

  it("shows the README's key table as its key guide, row for row, undo and redo among them", async () => {
    const readme = fs.readFileSync(path.join(ROOT, 'README.md'), 'utf8').split('\n');
    const start = readme.findIndex((line) => line.startsWith('| Key | What it does |'));
    const rows = [];
    for (const line of readme.slice(start + 2)) {
      const match = /^\| (.*) \| (.*) \|$/.exec(line);
      if (!match) break;
      rows.push([match[1], match[2]]);
    }
    const shown = await page.locator('#key-guide tr').evaluateAll((trs) =>
      trs.map((tr) => [tr.querySelector('th').textContent, tr.querySelector('td').textContent]));
    assert.ok(rows.length > 20, 'the README has its key table');
    assert.deepEqual(shown, rows);
    // Undo and redo among them, as the editor reads them.
    assert.ok(shown.some(([key, what]) => key === 'Ctrl+Z' && /undo/.test(what)), 'Ctrl+Z: undo');
    assert.ok(shown.some(([key, what]) => /^Ctrl\+Y \/ Ctrl\+Shift\+Z$/.test(key) && /redo/.test(what)),
      'Ctrl+Y and Ctrl+Shift+Z: redo');
  });

  it('installs as an app and runs from its service worker with the server stopped', async () => {
    const cdp = await browser.context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], 'the manifest reads without errors');
    assert.equal(JSON.parse(manifest.data).name, 'FACETINE');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: WAIT_MS });
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    // The cache of this build holds every file of build/web/ the page uses.
    const cached = await page.evaluate(async () => {
      const names = (await caches.keys()).filter((name) => name.startsWith('facetine-'));
      const cache = await caches.open(names[0]);
      return { names, files: (await cache.keys()).map((request) => new URL(request.url).pathname.replace(/^\//, '')) };
    });
    assert.equal(cached.names.length, 1, 'one cache, of this build');
    for (const file of fs.readdirSync(WEB_FOLDER)) {
      if (file !== 'facetine-sw.js') assert.ok(cached.files.includes(file), `${file} is cached`);
    }

    // The model the page keeps opens again from the cache alone.
    const kept = Buffer.from(await page.evaluate(() => localStorage.getItem('facetine.model')), 'base64');
    const folder = path.join(work, 'offline');
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'FACETINE.ZMD'), kept);
    runHeadless(folder, `frame\n${phaseDumps('offline')}`);
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    serverStopped = true;
    await assert.rejects(fetch(url), 'the server is stopped');
    await page.reload();
    await page.waitForFunction(() => window.facetine && window.facetine.frames > 2, null, { timeout: WAIT_MS });
    const { fewest } = await awaitCanvas(page, readPhases(folder, 'offline'), WAIT_MS);
    assert.equal(fewest, 0, `${fewest} pixels differ from the headless frame of the kept model`);
    // zmdtool's import runs offline too.
    await dropFiles([fixture('cube.obj'), fixture('cube.mtl')]);
    await page.waitForFunction(() => !document.getElementById('import-offer').hidden, null, { timeout: WAIT_MS });
    await page.locator('#import-go').click();
    await page.waitForFunction(() => document.getElementById('model-name').textContent === 'cube.obj (imported)',
      null, { timeout: WAIT_MS });
  });
});
