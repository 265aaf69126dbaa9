// The page around the web editor: loads the module, keeps the canvas at 4:3 in
// whole multiples of 320 x 240, sends the keyboard, the pointer and focus to the
// host, runs one frame of the frame loop per animation frame and puts the frame
// on the canvas; opens, saves and keeps models (through the browser's file
// pickers where it has them, else by download), names the file it edits, tells
// what a departing file departs in and refuses what is not a model, offers other
// formats to zmdtool's import (facetine-import.js); takes pictures of the frame;
// registers the service worker that keeps the page for use offline.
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

  // ---- What the page edits: the model's name, and the file a save writes to. A
  // model opened through the browser's file picker (or chosen with Save as…) is
  // saved back to that file where the browser lets the page write files; any other
  // model is saved as a download of "FACETINE.ZMD", which it is called from then on.
  const DOWNLOAD_NAME = 'FACETINE.ZMD';
  // seen: the file's time and size as the page last read or wrote it, so that a
  // save does not replace a file another program changed meanwhile.
  const current = { name: DOWNLOAD_NAME, handle: null, notInFile: false, seen: null };
  let writeFailed = false; // the latest save did not reach its file
  let writes = Promise.resolve(); // saves to files, one after the other

  function nameModel(name, handle = null, notInFile = false, seen = null) {
    current.name = name;
    current.handle = handle;
    current.notInFile = notInFile;
    current.seen = seen;
    writeFailed = false;
    modelName.textContent = name;
    showUnsaved();
  }

  function open(bytes, name, handle = null, notInFile = false, seen = null) {
    module.FS.writeFile(MODEL_PATH, bytes);
    endedPanel.hidden = true;
    lastButtons = 0;
    api.open(performance.now());
    running = true;
    nameModel(name, handle, notInFile, seen);
    show();
  }

  // The file kinds the page imports with zmdtool's own import code (as the build
  // found them: OBJ, and glTF where zmdtool reads it in process), and those that
  // zmdtool imports on the command line only (through the Open Asset Import Library).
  const IMPORTED_HERE = (document.body.dataset.importFormats || 'obj').split(' ').filter((kind) => kind !== '');
  const IMPORTED_NAMES = IMPORTED_HERE.map((kind) => `.${kind}`).join(', ');
  const IMPORTED_BY_COMMAND_LINE = ['glb', 'gltf', '3ds', '3mf', 'ac', 'ase', 'b3d', 'blend', 'bvh', 'cob', 'dae', 'dxf', 'fbx',
    'ifc', 'irr', 'irrmesh', 'lwo', 'lws', 'md2', 'md3', 'md5mesh', 'mdl', 'ms3d', 'nff', 'off', 'ogex', 'ply', 'q3o',
    'raw', 'smd', 'stl', 'x', 'x3d', 'xgl', 'zgl'].filter((kind) => !IMPORTED_HERE.includes(kind));
  const MODEL_ENDINGS = ['.zmd', '.zmd.unsaved'];

  function extensionOf(name) {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
  }

  // What a model file departs in from the format, in one line ('' when it is as
  // the format says), by the editor's own check; fileLength may exceed bytes.
  function departureOf(bytes, fileLength) {
    return api.modelDeparture(bytes, bytes.length, fileLength);
  }

  // Opens or offers a file dropped or picked: a model file opens (one that departs
  // from the format loads as the editor reads it, and the status line says what it
  // departs in); a file to import is offered for import; anything else is refused
  // with the reason, and the model being edited stays as it is.
  async function openFile(file, handle = null, companions = []) {
    if (!file) return;
    if (importing) closeImportOffer();
    const name = file.name;
    const extension = extensionOf(name);
    if (IMPORTED_HERE.includes(extension)) {
      offerImport(file, companions);
      return;
    }
    if (IMPORTED_BY_COMMAND_LINE.includes(extension)) {
      say(`${name} not opened: ${extension.toUpperCase()} files are imported by zmdtool on the command line ` +
        `(build/zmdtool import ${name} MODEL.ZMD); the page imports ${IMPORTED_NAMES} files. ` +
        `${current.name} stays as it was.`, true);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.slice(0, MAX_MODEL_BYTES).arrayBuffer());
    } catch (error) {
      say(`Cannot read ${name}: ${error.message}. ${current.name} stays as it was.`, true);
      return;
    }
    const departure = departureOf(bytes, file.size);
    const namedAsModel = MODEL_ENDINGS.some((ending) => name.toLowerCase().endsWith(ending));
    if (departure && !namedAsModel) {
      say(`${name} not opened: it is not a model file (${departure}). Open a .ZMD model, or import a ` +
        `${IMPORTED_NAMES} file. ${current.name} stays as it was.`, true);
      return;
    }
    open(bytes, name, handle, false, handle ? { lastModified: file.lastModified, size: file.size } : null);
    if (departure) {
      say(`${name} departs from the model format (${departure}); loaded as the editor reads it: ` +
        `${polygonsIn(bytes)} polygons.`, true);
    } else {
      const saving = handle ? `Shift+Enter saves it back to ${name}.` : `Shift+Enter saves it as ${DOWNLOAD_NAME}.`;
      say(`Opened ${name}: ${polygonsIn(bytes)} polygons. ${saving}`);
    }
    stage.focus();
  }

  function openSample() {
    open(module.FS.readFile(SAMPLE_PATH), 'VOIDSKIFF.ZMD (sample)');
    say(`The sample ship. Shift+Enter saves it as ${DOWNLOAD_NAME}; F1 shows the keys.`);
  }

  const filePickerTypes = [{ description: 'FACETINE model', accept: { 'application/octet-stream': ['.zmd', '.ZMD'] } }];

  // Open model…: the browser's file picker where it gives the page a file to write
  // back to, else the file input.
  async function pickModel() {
    if (!window.showOpenFilePicker) {
      document.getElementById('open-file').click();
      return;
    }
    let handles;
    try {
      handles = await window.showOpenFilePicker({ types: filePickerTypes, excludeAcceptAllOption: false });
    } catch (error) {
      if (error.name !== 'AbortError') say(`No file opened: ${error.message}`, true);
      return;
    }
    const handle = handles[0];
    let file;
    try {
      file = await handle.getFile();
    } catch (error) {
      say(`Cannot read ${handle.name}: ${error.message}. ${current.name} stays as it was.`, true);
      return;
    }
    const writable = IMPORTED_HERE.includes(extensionOf(file.name)) ? null : handle;
    await openFile(file, writable);
  }

  // Save as…: the browser's save picker chooses the file, and the model is saved
  // there now and by every save after.
  async function saveAs() {
    if (!running) return;
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: suggestedFileName(), types: filePickerTypes });
    } catch (error) {
      if (error.name !== 'AbortError') say(`Not saved: ${error.message}`, true);
      return;
    }
    nameModel(handle.name, handle);
    if (api.save() === 0) say(`${handle.name} NOT SAVED: the editor could not write the model`, true);
    else saved();
    stage.focus();
  }

  function suggestedFileName() {
    const name = current.name.replace(/ \(.*\)$/, '');
    return MODEL_ENDINGS.some((ending) => name.toLowerCase().endsWith(ending)) ? name : DOWNLOAD_NAME;
  }

  // A file another program changed since the page read or wrote it is not
  // replaced by the next save, only by the one after it (as the desktop editor
  // does); the model stays in the browser meanwhile.
  class ChangedFile extends Error {}

  // Writes bytes whole to the file of handle, when seen (or null: any content) is
  // still what the file is; gives the file's time and size after the write.
  async function writeToFile(handle, bytes, seen) {
    if (handle.queryPermission && (await handle.queryPermission({ mode: 'readwrite' })) !== 'granted' &&
        (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
      throw new Error('the browser did not let the page write the file');
    }
    if (seen) {
      const now = await handle.getFile();
      if (now.lastModified !== seen.lastModified || now.size !== seen.size) {
        throw new ChangedFile('the file was changed by another program since the page read it; the model is kept ' +
          'in this browser, and the next save replaces the file');
      }
    }
    const writable = await handle.createWritable();
    try {
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    const written = await handle.getFile();
    return { lastModified: written.lastModified, size: written.size };
  }

  // The file a model kept in the browser was last saved to, for the next visit: its
  // handle in IndexedDB (handles cannot go to localStorage).
  function handleStore(mode, work) {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open('facetine', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const database = request.result;
        const transaction = database.transaction('files', mode);
        const result = work(transaction.objectStore('files'));
        transaction.oncomplete = () => { database.close(); resolve(result && result.result); };
        transaction.onerror = () => { database.close(); reject(transaction.error); };
      };
    });
  }
  const rememberFile = (record) => handleStore('readwrite', (store) => (record ? store.put(record, 'model')
    : store.delete('model'))).catch(() => { /* the next visit names the download */ });
  const rememberedFile = () => (window.indexedDB ? handleStore('readonly', (store) => store.get('model'))
    .catch(() => null) : Promise.resolve(null));

  function keepInBrowser(bytes) {
    try {
      localStorage.setItem(STORAGE_KEY, toBase64(bytes));
      return 'kept in this browser';
    } catch (error) {
      return `NOT kept in this browser: ${error.message}`;
    }
  }

  // The editor saved the model file: it goes to the file the model is saved to, or
  // is downloaded, and is kept in the browser for the next visit.
  function saved() {
    const bytes = module.FS.readFile(MODEL_PATH);
    const kept = keepInBrowser(bytes);
    const handle = current.handle;
    if (!handle) {
      download(new Blob([bytes], { type: 'application/octet-stream' }), DOWNLOAD_NAME);
      nameModel(DOWNLOAD_NAME);
      if (window.indexedDB) rememberFile(null);
      say(`saved: ${DOWNLOAD_NAME} (${polygonsIn(bytes)} polygons) downloaded and ${kept}.`, kept.startsWith('NOT'));
      return;
    }
    const name = handle.name;
    writes = writes.then(() => writeToFile(handle, bytes, current.handle === handle ? current.seen : null))
      .then((seen) => {
        if (current.handle !== handle) return;
        writeFailed = false;
        current.notInFile = false;
        current.seen = seen;
        rememberFile({ handle, seen });
        showUnsaved();
        say(`saved: ${name} (${polygonsIn(bytes)} polygons) written and ${kept}.`, kept.startsWith('NOT'));
      }, (error) => {
        if (current.handle === handle) {
          writeFailed = true;
          if (error instanceof ChangedFile) current.seen = null;
          showUnsaved();
        }
        say(`${name} NOT SAVED: ${error.message}`, true);
      });
  }

  // ---- Import: a file of another format, offered with zmdtool's options and
  // imported on the page by zmdtool's own import code (facetine-import.js). The
  // model being edited stays as it is until an import succeeds.
  const importOffer = document.getElementById('import-offer');
  const importField = (id) => document.getElementById(id);
  let importing = null; // { file, companions } while the offer is shown

  // The option words of the offer, as zmdtool's command line takes them.
  function importOptions() {
    const words = [];
    const fit = importField('import-fit').value.trim();
    if (fit !== '' && Number(fit) !== 0) words.push('--fit', fit);
    if (importField('import-flip-y').checked) words.push('--flip-y');
    if (importField('import-shade').checked) words.push('--shade');
    if (importField('import-back-to-front').checked) words.push('--order', 'back-to-front');
    const budget = importField('import-budget').value.trim();
    if (budget !== '' && budget !== '1000') words.push('--budget', budget);
    words.push(...importField('import-more').value.split(/\s+/).filter((word) => word !== ''));
    return words;
  }

  const quoted = (word) => (/^[\w.,+\-/=:]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`);

  function showImportCommand() {
    if (!importing) return;
    importField('import-command').textContent =
      ['build/zmdtool', 'import', importing.file.name, DOWNLOAD_NAME, ...importOptions()].map(quoted).join(' ');
  }

  function offerImport(file, companions) {
    importing = { file, companions };
    importField('import-name').textContent = file.name;
    importOffer.hidden = false;
    showImportCommand();
    say(`${file.name} is not a model file: import it with zmdtool's import, or Cancel to keep ${current.name}.`);
    importField('import-go').focus();
  }

  function closeImportOffer() {
    importing = null;
    importOffer.hidden = true;
    stage.focus();
  }

  async function runImport() {
    if (!importing) return;
    const { file, companions } = importing;
    const options = importOptions();
    closeImportOffer();
    say(`Importing ${file.name}…`);
    let result;
    try {
      result = await window.FacetineImport.run([file, ...companions], DOWNLOAD_NAME, options);
    } catch (error) {
      say(`${file.name} not imported: ${error.message}. ${current.name} stays as it was.`, true);
      return;
    }
    const report = [...result.out, ...result.err].join(' ');
    if (result.status !== 0 || !result.bytes) {
      say(`${file.name} not imported: ${report || `zmdtool ended with status ${result.status}`} ` +
        `${current.name} stays as it was.`, true);
      return;
    }
    open(result.bytes, `${file.name} (imported)`, null, true);
    say(`Imported ${file.name}: ${report} Shift+Enter saves it as ${DOWNLOAD_NAME}.`, result.err.length > 0);
    stage.focus();
  }

  importOffer.addEventListener('input', showImportCommand);
  importOffer.addEventListener('submit', (event) => { event.preventDefault(); runImport(); });
  importField('import-cancel').addEventListener('click', () => {
    const name = importing ? importing.file.name : '';
    closeImportOffer();
    say(`${name} not imported; ${current.name} stays as it was.`);
  });
  importOffer.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') importField('import-cancel').click();
  });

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
    unsaved = running && (api.modelUnsaved() !== 0 || writeFailed || current.notInFile);
    const title = `FACETINE - ${current.name}${unsaved ? ' *' : ''}`;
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
    return event.target instanceof HTMLInputElement || importOffer.contains(event.target);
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

  // Of several files given at once, the first model or file to import is opened;
  // the others lie beside it for the import (an OBJ file's materials, a glTF file's
  // buffers).
  function openFiles(files, handles = []) {
    const list = [...files];
    const openable = (file) => MODEL_ENDINGS.some((ending) => file.name.toLowerCase().endsWith(ending)) ||
      IMPORTED_HERE.includes(extensionOf(file.name));
    const main = list.find(openable) || list[0];
    if (!main) return;
    const at = list.indexOf(main);
    openFile(main, handles[at] || null, list.filter((file) => file !== main));
  }

  document.getElementById('open-model').addEventListener('click', pickModel);
  const saveAsButton = document.getElementById('save-as');
  saveAsButton.hidden = !window.showSaveFilePicker;
  saveAsButton.addEventListener('click', saveAs);
  document.getElementById('open-file').addEventListener('change', (event) => {
    openFiles(event.target.files);
    event.target.value = '';
  });
  document.getElementById('open-sample').addEventListener('click', () => { openSample(); stage.focus(); });
  document.getElementById('picture').addEventListener('click', savePicture);
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('restart').addEventListener('click', () => {
    open(module.FS.readFile(MODEL_PATH), current.name, current.handle, current.notInFile, current.seen);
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
    const transfer = event.dataTransfer;
    if (!transfer || !transfer.files.length) return;
    const files = [...transfer.files];
    // Where the browser gives a dropped file's handle, a save writes back to it.
    const items = [...transfer.items].filter((item) => item.kind === 'file');
    const handleRequests = items.map((item) => (item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null));
    Promise.all(handleRequests.map((request) => (request ? request.catch(() => null) : null))).then((handles) => {
      const fileHandles = handles.map((handle) => (handle && handle.kind === 'file' ? handle : null));
      openFiles(files, fileHandles.length === files.length ? fileHandles : []);
    });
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
      save: c('WebSave', 'number', []),
      modelDeparture: (bytes, size, fileLength) => {
        const at = module.ccall('WebBuffer', 'number', ['number'], [size]);
        module.HEAPU8.set(bytes.subarray(0, size), at);
        return module.ccall('WebModelDeparture', 'string', ['number', 'number', 'number'], [at, size, fileLength]);
      },
    };
    let stored = null;
    try { stored = localStorage.getItem(STORAGE_KEY); } catch (error) { /* no storage: the sample */ }
    if (stored) {
      // Named by the file it was last saved to, which later saves go to again.
      const bytes = fromBase64(stored);
      open(bytes, DOWNLOAD_NAME);
      say(`FACETINE.ZMD as last saved in this browser: ${polygonsIn(bytes)} polygons. Sample ship opens the sample.`);
      rememberedFile().then((record) => {
        if (!record || !record.handle || current.name !== DOWNLOAD_NAME || api.modelUnsaved()) return;
        nameModel(record.handle.name, record.handle, false, record.seen);
        say(`${record.handle.name} as last saved in this browser: ${polygonsIn(bytes)} polygons; Shift+Enter ` +
          `saves it back to ${record.handle.name}. Sample ship opens the sample.`);
      });
    } else {
      openSample();
    }
    fitCanvas();
    stage.focus();
    requestAnimationFrame(step);
    // The service worker keeps the page's files, so that it opens with no server and
    // installs as an app.
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('facetine-sw.js').catch((error) => {
        console.log(`The page works online only: ${error.message}`);
      });
    }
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
