// Serves a folder (default build/web/) on 127.0.0.1 and prints its address on a
// line of its own. Nothing is written.
//   node web/serve.mjs [FOLDER] [PORT]        (PORT 0 or none: any free port)
//
// What it answers, whatever a request holds:
// - GET and HEAD only (405 for any other method, with Allow).
// - A request line of at most MAX_URL_BYTES (414) and headers of at most
//   MAX_HEADER_BYTES in all (431); a request that cannot be read as HTTP gets 400.
// - A path that does not decode, or decodes to a NUL or another control byte: 400.
// - A file only when its real path (every link followed) lies inside the served
//   folder's real path and is a regular file; anything else is 404, so a link in
//   the folder to a file outside it is never followed out.
// - Every failure of one request is answered (or its connection closed) and the
//   server goes on answering the others.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || path.join(here, '..', 'build', 'web'));
const port = Number(process.argv[3] || 0);
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
  '.zmd': 'application/octet-stream', '.json': 'application/json',
};

export const MAX_URL_BYTES = 2048;
export const MAX_HEADER_BYTES = 8192;
const METHODS = new Set(['GET', 'HEAD']);

// The decoded path of a request's URL, or null when it cannot be served as a name:
// it does not decode, or holds a NUL or another control byte.
function RequestPath(url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
  } catch {
    return null;
  }
  for (let i = 0; i < name.length; ++i) {
    const c = name.charCodeAt(i);
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return null;  // C0, DEL and C1
  }
  return name;
}

function answer(response, status, text, headers = {}) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  const body = Buffer.from(text + '\n');
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length, ...headers });
  response.end(body);
}

// The real path of the file a name asks for, or null when it is not a regular file
// inside the folder (whose real path is realRoot).
async function servedFile(realRoot, name) {
  if (name.endsWith('/')) name += 'index.html';
  const asked = path.resolve(realRoot, '.' + name);
  if (asked !== realRoot && !asked.startsWith(realRoot + path.sep)) return null;
  let real;
  try {
    real = await fs.promises.realpath(asked);
  } catch {
    return null;
  }
  if (!real.startsWith(realRoot + path.sep)) return null;
  const info = await fs.promises.stat(real).catch(() => null);
  return info && info.isFile() ? real : null;
}

async function handle(realRoot, request, response) {
  if (!METHODS.has(request.method)) {
    answer(response, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
    return;
  }
  if (Buffer.byteLength(request.url) > MAX_URL_BYTES) {
    answer(response, 414, 'address too long');
    return;
  }
  const name = RequestPath(request.url);
  if (name === null) {
    answer(response, 400, 'bad address');
    return;
  }
  const file = await servedFile(realRoot, name);
  if (file === null) {
    answer(response, 404, 'not found');
    return;
  }
  const data = await fs.promises.readFile(file);
  response.writeHead(200, {
    'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': data.length,
    'Cache-Control': 'no-cache',
    // Isolated from other origins, the page's performance.now is precise to a few
    // microseconds (the frame benchmark times single frames with it).
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
  });
  response.end(request.method === 'HEAD' ? undefined : data);
}

export async function startServer(folder, wantedPort = 0) {
  const realRoot = await fs.promises.realpath(folder);
  const server = http.createServer({ maxHeaderSize: MAX_HEADER_BYTES }, (request, response) => {
    response.on('error', () => response.destroy());
    handle(realRoot, request, response).catch(() => answer(response, 500, 'cannot read the file'));
  });
  // A request the HTTP parser cannot read: answered where the connection still
  // takes an answer, else closed; never an end of the server.
  server.on('clientError', (error, socket) => {
    if (!socket.writable || error.code === 'ECONNRESET') {
      socket.destroy();
      return;
    }
    const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
    socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(wantedPort, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve: no index.html in ${root} (build the web editor first)`);
    process.exit(1);
  }
  const server = await startServer(root, port);
  console.log(`http://127.0.0.1:${server.address().port}/index.html`);
  console.error(`serve: serving ${root}; Ctrl+C stops`);
}
