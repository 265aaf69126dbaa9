// zmdtool's import on the page: loads zmdtool.js (the command line's import code
// built for the web) and meshoptimizer's simplifier the first time a file is to be
// imported, and runs "zmdtool import IN OUT.ZMD OPTIONS..." on files the page
// hands it. The result is what the command line gives: its exit status, what it
// printed and the model file it wrote.
/* global createZmdtool, MeshoptSimplifier */
'use strict';

window.FacetineImport = (() => {
  const FOLDER = '/import';
  let loading = null;

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${src} did not load`));
      document.head.appendChild(script);
    });
  }

  // meshopt_simplify of the module, run in the simplifier's own memory: the
  // indices and positions are copied there from the module's heap and the result
  // and its error copied back. The simplifier's own wrapper is not used, as it
  // takes the float count for the vertex count.
  function simplifierBridge(simplifier) {
    return (heap, destination, indices, indexCount, positions, vertexCount, stride, targetIndexCount, targetError,
      options, resultError) => {
      const exports = simplifier.exports();
      const sbrk = exports.sbrk;
      const errorAt = sbrk(4);
      const targetAt = sbrk(indexCount * 4);
      const positionsAt = sbrk(vertexCount * stride);
      const indicesAt = sbrk(indexCount * 4);
      let memory = new Uint8Array(exports.memory.buffer);
      memory.set(heap.subarray(positions, positions + vertexCount * stride), positionsAt);
      memory.set(heap.subarray(indices, indices + indexCount * 4), indicesAt);
      const written = exports.meshopt_simplify(targetAt, indicesAt, indexCount, positionsAt, vertexCount, stride,
        targetIndexCount, targetError, options, errorAt);
      memory = new Uint8Array(exports.memory.buffer); // it may have grown
      heap.set(memory.subarray(targetAt, targetAt + written * 4), destination);
      if (resultError) heap.set(memory.subarray(errorAt, errorAt + 4), resultError);
      sbrk(errorAt - sbrk(0));
      return written;
    };
  }

  // The module, once: its lines printed are collected per run.
  function load() {
    if (!loading) {
      loading = (async () => {
        await loadScript('meshopt_simplifier.js');
        await MeshoptSimplifier.ready;
        await loadScript('zmdtool.js');
        const printed = { out: [], err: [] };
        const module = await createZmdtool({
          print: (text) => printed.out.push(text),
          printErr: (text) => printed.err.push(text),
          meshoptSimplify: simplifierBridge(MeshoptSimplifier),
        });
        return { module, printed, run: module.cwrap('WebZmdtool', 'number', ['string']) };
      })();
      loading.catch(() => { loading = null; });
    }
    return loading;
  }

  // Imports files[0] (the others, such as an OBJ file's materials, lie beside it)
  // into output with the option words given: { status, out, err, bytes }, bytes
  // null unless the import wrote the model.
  async function run(files, output, options) {
    // The names go to zmdtool as words of its command line, one a line.
    for (const file of files) {
      if (/[\n\r]/.test(file.name) || file.name === '.' || file.name === '..') {
        throw new Error(`a file named ${JSON.stringify(file.name)} cannot be imported on the page`);
      }
    }
    const { module, printed, run: zmdtool } = await load();
    const fs = module.FS;
    fs.mkdirTree(FOLDER);
    fs.chdir(FOLDER);
    for (const name of fs.readdir(FOLDER)) if (name !== '.' && name !== '..') fs.unlink(`${FOLDER}/${name}`);
    for (const file of files) fs.writeFile(`${FOLDER}/${file.name}`, new Uint8Array(await file.arrayBuffer()));
    printed.out.length = 0;
    printed.err.length = 0;
    // The options first and "--" before the file names, so that a name beginning
    // with '-' is a name.
    const status = zmdtool(['import', ...options, '--', files[0].name, output].join('\n'));
    let bytes = null;
    if (status === 0) {
      try { bytes = fs.readFile(`${FOLDER}/${output}`); } catch { bytes = null; }
    }
    return { status, out: [...printed.out], err: [...printed.err], bytes };
  }

  return { run };
})();
