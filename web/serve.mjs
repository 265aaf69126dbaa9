// Serves a folder (default build/web/) on 127.0.0.1 and prints its address on a
// line of its own. Only files inside the folder are served; nothing is written.
//   node web/serve.mjs [FOLDER] [PORT]        (PORT 0 or none: any free port)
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

export function startServer(folder, wantedPort = 0) {
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end('bad address');
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(folder, '.' + name);
    if (file !== folder && !file.startsWith(folder + path.sep)) {
      response.writeHead(403).end('outside the served folder');
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        // Isolated from other origins, the page's performance.now is precise to a few
        // microseconds (the frame benchmark times single frames with it).
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      response.end(data);
    });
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
