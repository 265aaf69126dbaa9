// web/serve.mjs under requests a browser never sends: the cases it must answer in
// a fixed way (control bytes in the path, links out of the folder, methods other
// than GET and HEAD, an address or headers too long), then a bounded fuzz of
// random and malformed requests over raw TCP to 127.0.0.1, after which the server
// still serves a normal GET. Runs without a browser or the web build: it serves a
// folder of its own.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { MAX_URL_BYTES, startServer } from '../serve.mjs';

const FUZZ_REQUESTS = 3000;
const REQUEST_MS = 5000;  // a bound on one request, never the trigger of a result

let base, served, server, port;

before(async () => {
  base = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
  served = path.join(base, 'web');
  fs.mkdirSync(path.join(served, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(served, 'index.html'), '<p>page</p>');
  fs.writeFileSync(path.join(served, 'sub', 'inner.js'), 'inner();');
  fs.writeFileSync(path.join(base, 'secret.txt'), 'SECRET');
  fs.symlinkSync('../secret.txt', path.join(served, 'out.txt'));
  fs.symlinkSync(base, path.join(served, 'up'));
  fs.symlinkSync('sub/inner.js', path.join(served, 'alias.js'));
  fs.symlinkSync('nowhere', path.join(served, 'dangling.txt'));
  server = await startServer(served, 0);
  port = server.address().port;
});

after(() => {
  server?.close();
  fs.rmSync(base, { recursive: true, force: true });
});

// Sends raw bytes, collects everything until the server closes or the bound;
// the status code of the first response, or 0 for none.
function raw(bytes) {
  const head = bytes.subarray(0, 5).toString('latin1') === 'HEAD ';
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    const done = () => {
      clearTimeout(bound);
      socket.destroy();
      const text = Buffer.concat(chunks).toString('latin1');
      const match = /^HTTP\/1\.[01] (\d{3})/.exec(text);
      resolve({ status: match ? Number(match[1]) : 0, text });
    };
    const bound = setTimeout(done, REQUEST_MS);
    // Done at the end of the first whole response too: a kept-alive connection
    // need not be waited out.
    socket.on('data', (c) => {
      chunks.push(c);
      const text = Buffer.concat(chunks).toString('latin1');
      const end = text.indexOf('\r\n\r\n');
      const length = /\r\ncontent-length: *(\d+)/i.exec(text.slice(0, end));
      if (end >= 0 && length && !head && text.length - end - 4 >= Number(length[1])) done();
    });
    socket.on('end', done);
    socket.on('error', done);
    // Written without ending our side: a half-closed connection drops its answer.
    socket.on('connect', () => socket.write(bytes));
  });
}

const request = (method, target, headers = '') =>
  raw(Buffer.from(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n`, 'latin1'));

describe('serve.mjs', () => {
  it('answers every fixed case as it must', async () => {
    const cases = [
      ['GET', '/index.html', '', 200, '<p>page</p>'],
      ['GET', '/', '', 200, '<p>page</p>'],
      ['HEAD', '/index.html', '', 200, null],
      ['GET', '/alias.js', '', 200, 'inner();'],           // a link inside the folder
      ['GET', '/sub/inner.js', '', 200, 'inner();'],
      ['GET', '/out.txt', '', 404, null],                  // a link to a file outside
      ['GET', '/up/secret.txt', '', 404, null],            // a link to a folder outside
      ['GET', '/dangling.txt', '', 404, null],
      ['GET', '/sub', '', 404, null],                      // a folder is no file
      ['GET', '/../secret.txt', '', 404, null],
      ['GET', '/%2e%2e/secret.txt', '', 404, null],
      ['GET', '/..%2fsecret.txt', '', 404, null],
      ['GET', '/index.html%00', '', 400, null],
      ['GET', '/%00', '', 400, null],
      ['GET', '/a%1b%5b2J', '', 400, null],
      ['GET', '/a%0d%0aSet-Cookie:x', '', 400, null],
      ['GET', '/%c2%9b', '', 400, null],
      ['GET', '/%e0%a4%a', '', 400, null],                 // does not decode
      ['POST', '/index.html', 'Content-Length: 0\r\n', 405, null],
      ['PUT', '/index.html', 'Content-Length: 0\r\n', 405, null],
      ['DELETE', '/index.html', '', 405, null],
      ['OPTIONS', '*', '', 405, null],
      ['GET', '/' + 'a'.repeat(MAX_URL_BYTES), '', 414, null],
      ['GET', '/index.html', `X-Big: ${'b'.repeat(20000)}\r\n`, 431, null],
    ];
    for (const [method, target, headers, status, body] of cases) {
      const r = await request(method, target, headers);
      assert.equal(r.status, status, `${method} ${target.slice(0, 40)}`);
      if (body !== null) assert.ok(r.text.endsWith('\r\n\r\n' + body), `${method} ${target}: body`);
      assert.ok(!r.text.includes('SECRET'), `${method} ${target}: nothing from outside`);
    }
    const head = await request('HEAD', '/index.html');
    assert.ok(head.text.endsWith('\r\n\r\n'), 'HEAD has no body');
    assert.match(head.text, /Content-Length: 11\r\n/i);
  });

  it('keeps answering after thousands of random and malformed requests', async () => {
    // A fixed seed: the same requests every run.
    let seed = 20270103;
    const next = (n) => {  // mulberry32
      seed = (seed + 0x6d2b79f5) >>> 0;
      let t = Math.imul(seed ^ (seed >>> 15), seed | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) % n;
    };
    const bytes = (n) => Buffer.from(Array.from({ length: n }, () => next(256)));
    const pieces = ['%00', '%', '%zz', '%c0%ae', '..', '/', '//', '\\', '%2e', '?', '#', '%0a', '%ff', 'index.html',
      'out.txt', 'up/', ';', '\u00e9', '%e2%82', '*', 'http://x/'];
    const methods = ['GET', 'HEAD', 'POST', 'PUT', 'get', 'BREW', 'CONNECT', '', 'G ET', 'GET\u0000'];
    const makers = [
      () => Buffer.concat([bytes(1 + next(300)), Buffer.from('\r\n\r\n')]),             // noise
      () => Buffer.concat([Buffer.from('GET /'), bytes(next(100)), Buffer.from(' HTTP/1.1\r\n\r\n')]),
      () => {
        let target = '/';
        for (let i = next(12); i > 0; --i) target += pieces[next(pieces.length)];
        return Buffer.from(`${methods[next(methods.length)]} ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`,
          'latin1');
      },
      () => Buffer.from(`GET /index.html HTTP/1.1\r\nHost: x\r\n${'X-Fuzz: yyyyyyyy\r\n'.repeat(next(1200))}\r\n`),  // many headers
      () => Buffer.from(`GET /${'%41'.repeat(next(1500))} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`),  // long addresses
      () => Buffer.from(`GET /index.html HTTP/${next(3)}.${next(3)}\r\nContent-Length: -${next(9)}\r\n\r\n`),
      () => Buffer.from('GET /index.html HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n'),
      () => Buffer.from(`GET /index.html HTTP/1.1\r\nHost: a\r\nHost: b\r\n${'\u0000'.repeat(next(4))}\r\n`),
    ];
    const statuses = new Map();
    const BATCH = 50;
    for (let sent = 0; sent < FUZZ_REQUESTS; sent += BATCH) {
      const batch = [];
      for (let i = 0; i < BATCH; ++i) batch.push(raw(makers[next(makers.length)]()));
      for (const r of await Promise.all(batch)) {
        statuses.set(r.status, (statuses.get(r.status) || 0) + 1);
        assert.ok(!r.text.includes('SECRET'), 'nothing from outside the folder');
        assert.ok(r.status === 0 || r.status < 500, `a request gave ${r.status}`);
      }
    }
    console.log(`# ${FUZZ_REQUESTS} fuzzed requests, statuses: ${[...statuses].map(([s, n]) => `${s}:${n}`).join(' ')}`);
    const r = await request('GET', '/index.html');
    assert.equal(r.status, 200);
    assert.ok(r.text.endsWith('<p>page</p>'));
  });
});
