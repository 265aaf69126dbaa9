// The page around the web editor: loads the module, keeps the canvas at 4:3 in
// whole multiples of 320 x 240, sends the keyboard, the pointer and focus to the
// host, runs one frame of the frame loop per animation frame and puts the frame
// on the canvas; opens, saves and keeps models; takes pictures of the frame.
'use strict';

(() => {
  const MODEL_PATH = '/FACETINE.ZMD';
  const SAMPLE_PATH = '/samples/VOIDSKIFF.ZMD';
  const STORAGE_KEY = 'facetine.model';
  const PICTURE_COUNT_KEY = 'facetine.pictures';
  const MAX_MODEL_BYTES = 2 + 50 * 32767; // the largest file the editor reads
  const FRAME_ENDED = 1, FRAME_SAVED = 2;
  const MOD = { shift: 1, ctrl: 2, alt: 4, altGraph: 8, caps: 16, num: 32, scroll: 64 };

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const messageLine = document.getElementById('message');
  const modelName = document.getElementById('model-name');
  const unsavedMark = document.getElementById('unsaved-mark');
  const endedPanel = document.getElementById('ended');
  const dropHint = document.getElementById('drop-hint');

  let module = null;
  let api = null;
  let running = false;
  let frames = 0;
  let lastButtons = 0;
  let printScreenDown = false;
  let timing = null; // frames being timed: { left, times, resolve }
  let framesHeld = false; // a script driving the page holds the frame loop (a slow frame)
  let unsaved = false;

  function say(text, failure = false) {
    messageLine.textContent = text;
    messageLine.classList.toggle('failure', failure);
  }

  // ---- The canvas: 320 x 240 (4:3) at the largest whole multiple of device pixels
  // that fits the stage, scaled down to fit where not even 1x fits.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(stage.clientWidth * ratio), height = Math.floor(stage.clientHeight * ratio);
    let w = 320, h = 240;
    const whole = Math.min(Math.floor(width / 320), Math.floor(height / 240));
    if (whole >= 1) {
      w = 320 * whole; h = 240 * whole;
    } else if (width > 0 && height > 0) {
      if (width * 240 < height * 320) { w = width; h = Math.max(1, Math.floor(width * 240 / 320)); }
      else { h = height; w = Math.max(1, Math.floor(height * 320 / 240)); }
    }
    canvas.style.width = (w / ratio) + 'px';
    canvas.style.height = (h / ratio) + 'px';
  }
  new ResizeObserver(fitCanvas).observe(stage);
  window.addEventListener('resize', fitCanvas);

  const picture = new ImageData(320, 200);
  function show() {
    picture.data.set(new Uint8Array(module.HEAPU8.buffer, api.pixels(), 320 * 200 * 4));
    context.putImageData(picture, 0, 0);
  }

  // ---- Files.
  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function polygonsIn(bytes) {
    if (bytes.length < 2) return 0;
    const count = (bytes[0] | (bytes[1] << 8)) << 16 >> 16;
    return count < 0 ? 0 : Math.min(count, 1000);
  }

  function open(bytes, name) {
    module.FS.writeFile(MODEL_PATH, bytes);
    modelName.textContent = name;
    endedPanel.hidden = true;
    lastButtons = 0;
    api.open(performance.now());
    running = true;
    show();
  }

  function openFile(file) {
    if (!file) return;
    file.slice(0, MAX_MODEL_BYTES).arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      open(bytes, file.name);
      say(`Opened ${file.name}: ${polygonsIn(bytes)} polygons. Shift+Enter saves it as FACETINE.ZMD.`);
      stage.focus();
    }, (error) => say(`Cannot read ${file.name}: ${error.message}`, true));
  }

  function openSample() {
    open(module.FS.readFile(SAMPLE_PATH), 'VOIDSKIFF.ZMD (sample)');
    say('The sample ship. Shift+Enter saves it as FACETINE.ZMD; F1 shows the keys.');
  }

  function saved() {
    const bytes = module.FS.readFile(MODEL_PATH);
    download(new Blob([bytes], { type: 'application/octet-stream' }), 'FACETINE.ZMD');
    let kept = 'kept in this browser';
    try {
      localStorage.setItem(STORAGE_KEY, toBase64(bytes));
    } catch (error) {
      kept = `NOT kept in this browser: ${error.message}`;
    }
    say(`saved: FACETINE.ZMD (${polygonsIn(bytes)} polygons) downloaded and ${kept}.`, kept.startsWith('NOT'));
  }

  function savePicture() {
    let count = 1;
    try { count = Number(localStorage.getItem(PICTURE_COUNT_KEY) || '0') + 1; } catch (error) { /* count from 1 */ }
    const name = `FACETINE-${String(count).padStart(4, '0')}.png`;
    canvas.toBlob((blob) => {
      if (!blob) { say('Picture not saved: the browser made no PNG', true); return; }
      download(blob, name);
      try { localStorage.setItem(PICTURE_COUNT_KEY, String(count)); } catch (error) { /* numbers repeat */ }
      say(`${name} downloaded.`);
    }, 'image/png');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch((error) => say(`No full screen: ${error.message}`, true));
  }

  // The unsaved mark beside the model's name, in the page's title too, as the
  // window's title has it.
  function showUnsaved() {
    unsaved = running && api.modelUnsaved() !== 0;
    const title = `FACETINE - ${modelName.textContent}${unsaved ? ' *' : ''}`;
    if (title === document.title) return;
    document.title = title;
    unsavedMark.textContent = unsaved ? ' *' : '';
  }

  // ---- The frame loop: one frame per animation frame.
  function runFrame(now) {
    const result = api.frame(now);
    ++frames;
    if (result & FRAME_SAVED) saved();
    showUnsaved();
    if (result & FRAME_ENDED) {
      running = false;
      context.fillStyle = '#000';
      context.fillRect(0, 0, 320, 200);
      endedPanel.hidden = false;
    } else {
      show();
    }
  }

  function step(now) {
    if (running && !framesHeld) {
      const start = performance.now();
      runFrame(now);
      if (timing) {
        timing.times.push(performance.now() - start);
        if (--timing.left === 0) { timing.resolve(timing.times); timing = null; }
      }
    }
    requestAnimationFrame(step);
  }

  // ---- Input.
  function modifiersOf(event) {
    let bits = 0;
    if (event.shiftKey) bits |= MOD.shift;
    if (event.ctrlKey) bits |= MOD.ctrl;
    if (event.altKey) bits |= MOD.alt;
    if (event.getModifierState) {
      if (event.getModifierState('AltGraph')) bits |= MOD.altGraph;
      if (event.getModifierState('CapsLock')) bits |= MOD.caps;
      if (event.getModifierState('NumLock')) bits |= MOD.num;
      if (event.getModifierState('ScrollLock')) bits |= MOD.scroll;
    }
    return bits;
  }

  function inForm(event) {
    return event.target instanceof HTMLInputElement;
  }

  document.addEventListener('keydown', (event) => {
    if (!api || inForm(event)) return;
    if (event.key === 'Enter' && event.altKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (event.key === 'PrintScreen') {
      event.preventDefault();
      if (!event.repeat) savePicture();
      printScreenDown = true;
      return;
    }
    const bits = modifiersOf(event);
    api.keyDown(event.key, event.code, bits, event.repeat ? 1 : 0);
    if (api.keyHasCode(event.key, bits)) event.preventDefault();
  });

  document.addEventListener('keyup', (event) => {
    if (!api || inForm(event)) return;
    if (event.key === 'PrintScreen') {
      // Some systems give the page only the release of Print Screen.
      if (!printScreenDown) savePicture();
      printScreenDown = false;
      return;
    }
    api.keyUp(event.key, event.code, modifiersOf(event));
  });

  function sendButtons(event) {
    const buttons = event.buttons & 7;
    if (buttons !== lastButtons) {
      lastButtons = buttons;
      api.buttons(buttons);
    }
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (!api) return;
    event.preventDefault();
    stage.focus();
    // Without the pointer lock, the press and its release still reach the canvas
    // when the pointer leaves it on the way.
    try { canvas.setPointerCapture(event.pointerId); } catch (error) { /* no capture: the release may be missed */ }
    if (document.pointerLockElement !== canvas && canvas.requestPointerLock) {
      const request = canvas.requestPointerLock();
      if (request && request.catch) request.catch(() => { /* the pointer then moves over the canvas only */ });
    }
    sendButtons(event);
  });
  canvas.addEventListener('pointerup', (event) => { if (api) sendButtons(event); });
  canvas.addEventListener('pointermove', (event) => {
    if (!api) return;
    const box = canvas.getBoundingClientRect();
    api.motion(event.movementX, event.movementY, box.width / 320, box.height / 200);
    sendButtons(event);
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  document.addEventListener('pointerlockchange', () => {
    if (document.pointerLockElement !== canvas && api && lastButtons) { lastButtons = 0; api.buttons(0); }
  });
  window.addEventListener('blur', () => {
    if (!api) return;
    api.focusLost();
    lastButtons = 0;
  });

  document.getElementById('open-file').addEventListener('change', (event) => {
    openFile(event.target.files[0]);
    event.target.value = '';
  });
  document.getElementById('open-sample').addEventListener('click', () => { openSample(); stage.focus(); });
  document.getElementById('picture').addEventListener('click', savePicture);
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('restart').addEventListener('click', () => {
    open(module.FS.readFile(MODEL_PATH), modelName.textContent);
    stage.focus();
  });

  window.addEventListener('beforeunload', (event) => {
    if (!unsaved) return;
    event.preventDefault();
    event.returnValue = '';
  });

  let dragDepth = 0;
  document.addEventListener('dragenter', (event) => { event.preventDefault(); ++dragDepth; dropHint.hidden = false; });
  document.addEventListener('dragleave', () => { if (--dragDepth <= 0) { dragDepth = 0; dropHint.hidden = true; } });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    dropHint.hidden = true;
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length) openFile(files[0]);
  });

  // ---- Start: the model kept by the last save in this browser, else the sample.
  createFacetine({
    print: (text) => console.log(text),
    printErr: (text) => { console.error(text); say(text, true); },
  }).then((instance) => {
    module = instance;
    const c = (name, result, args) => module.cwrap(name, result, args);
    api = {
      open: c('WebOpen', null, ['number']),
      frame: c('WebFrame', 'number', ['number']),
      pixels: c('WebPixels', 'number', []),
      keyDown: c('WebKeyDown', null, ['string', 'string', 'number', 'number']),
      keyUp: c('WebKeyUp', null, ['string', 'string', 'number']),
      keyHasCode: c('WebKeyHasCode', 'number', ['string', 'number']),
      motion: c('WebPointerMotion', null, ['number', 'number', 'number', 'number']),
      buttons: c('WebButtons', null, ['number']),
      focusLost: c('WebFocusLost', null, []),
      inputPending: c('WebInputPending', 'number', []),
      takeKeyLog: c('WebTakeKeyLog', 'string', []),
      statusByte: c('WebStatusByte', 'number', []),
      modelUnsaved: c('WebModelUnsaved', 'number', []),
    };
    let stored = null;
    try { stored = localStorage.getItem(STORAGE_KEY); } catch (error) { /* no storage: the sample */ }
    if (stored) {
      const bytes = fromBase64(stored);
      open(bytes, 'FACETINE.ZMD');
      say(`FACETINE.ZMD as last saved in this browser: ${polygonsIn(bytes)} polygons. Sample ship opens the sample.`);
    } else {
      openSample();
    }
    fitCanvas();
    stage.focus();
    requestAnimationFrame(step);
    // For scripts driving the page (the browser tests): the state of the input.
    window.facetine = {
      get frames() { return frames; },
      get running() { return running; },
      inputPending: () => api.inputPending(),
      takeKeyLog: () => api.takeKeyLog(),
      statusByte: () => api.statusByte(),
      // Holds the frame loop while on, as one long frame would: input arrives and
      // waits for the next frame.
      holdFrames: (on) => { framesHeld = on; },
      openBytes: (bytes, name) => open(new Uint8Array(bytes), name),
      // The cost of each of the next n animation frames (the frame and putting it on
      // the canvas), in milliseconds by performance.now.
      timeFrames: (n) => new Promise((resolve) => { timing = { left: n, times: [], resolve }; }),
      // The same for n frames run back to back, without waiting for the display.
      timeFramesBackToBack: (n) => {
        const times = [];
        for (let i = 0; i < n && running; ++i) {
          const start = performance.now();
          runFrame(start);
          times.push(performance.now() - start);
        }
        return times;
      },
    };
  }, (error) => say(`The editor could not start: ${error}`, true));
})();
