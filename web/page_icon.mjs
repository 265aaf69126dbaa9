// Draws the web app's icon, SIZE x SIZE pixels, as an RGB PNG at OUT: flat-coloured
// triangles of a small craft on black, in colours of the editor's four ramps.
//   node web/page_icon.mjs OUT.png SIZE
import fs from 'node:fs';
import zlib from 'node:zlib';

const [out, sizeText] = process.argv.slice(2);
const size = Number(sizeText);
if (!out || !Number.isInteger(size) || size < 16 || size > 1024) {
  console.error('usage: node web/page_icon.mjs OUT.png SIZE (16 to 1024)');
  process.exit(2);
}

// Corners in a 0..1 square, and a colour each (green, red, yellow and blue shades).
const TRIANGLES = [
  [[0.50, 0.10], [0.20, 0.80], [0.50, 0.66], [0x28, 0xd0, 0x28]],
  [[0.50, 0.10], [0.50, 0.66], [0.80, 0.80], [0x18, 0x90, 0x18]],
  [[0.20, 0.80], [0.08, 0.90], [0.42, 0.72], [0xd0, 0x30, 0x30]],
  [[0.80, 0.80], [0.58, 0.72], [0.92, 0.90], [0x90, 0x20, 0x20]],
  [[0.50, 0.30], [0.42, 0.56], [0.58, 0.56], [0x20, 0x40, 0xfc]],
  [[0.42, 0.72], [0.50, 0.66], [0.50, 0.90], [0xfc, 0xfc, 0x00]],
  [[0.50, 0.66], [0.58, 0.72], [0.50, 0.90], [0xb0, 0xb0, 0x00]],
];

function inside([ax, ay], [bx, by], [cx, cy], x, y) {
  const d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
  const d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
  const d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

const rows = Buffer.alloc(size * (3 * size + 1));
for (let y = 0; y < size; ++y) {
  rows[y * (3 * size + 1)] = 0; // filter: none
  for (let x = 0; x < size; ++x) {
    const px = (x + 0.5) / size, py = (y + 0.5) / size;
    let colour = [0x10, 0x12, 0x18];
    for (const [a, b, c, rgb] of TRIANGLES) if (inside(a, b, c, px, py)) colour = rgb;
    rows.set(colour, y * (3 * size + 1) + 1 + 3 * x);
  }
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(kind, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(kind, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, tail]);
}
const header = Buffer.alloc(13);
header.writeUInt32BE(size, 0);
header.writeUInt32BE(size, 4);
header[8] = 8; // bits per channel
header[9] = 2; // RGB
fs.writeFileSync(out, Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', header),
  chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]));
