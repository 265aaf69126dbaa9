// The web page's frame against the native one, on the frame benchmarks' 1000-polygon
// scene (bench/frame_scene.h). The page opens the model, the camera is turned by a
// drag with the left button as in the native benchmark, and the page times its
// frames with performance.now: the frame (the frame loop's step, the palette, the
// canvas) in animation frames and back to back. Beside them build/bench/frame_bench's
// BM_EditorFrame (RunFrame as the headless host runs it) and BM_FullModelFrame.
//
//   node bench/web_frame_bench.mjs          (after scripts/build-web and a Release build in build/)
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { ROOT, launch, loadPlaywright, missingForBrowserTests, serve, testFolder } from '../web/tests/support.mjs';

const ANIMATION_FRAMES = 600;
const BACK_TO_BACK_FRAMES = 3000;
const LIMIT_MS = 120000;

const missing = missingForBrowserTests();
const playwright = await loadPlaywright();
if (missing || !playwright) {
  console.error(`web_frame_bench: ${missing || 'no playwright-core (scripts/setup installs it)'}`);
  process.exit(1);
}
const frameBench = path.join(ROOT, 'build', 'bench', 'frame_bench');
const sceneGen = path.join(ROOT, 'build', 'bench', 'frame_scene_gen');
for (const program of [frameBench, sceneGen]) {
  if (!fs.existsSync(program)) {
    console.error(`web_frame_bench: no ${program} (cmake --build build --target frame_bench frame_scene_gen)`);
    process.exit(1);
  }
}

const folder = testFolder('web-frame-bench');
const modelFile = path.join(folder, 'BENCH.ZMD');
const made = spawnSync(sceneGen, [modelFile]);
if (made.status !== 0) throw new Error(`frame_scene_gen: ${made.stderr}`);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;

// The page.
const { server, url } = await serve();
const browser = await launch(playwright, { width: 2000, height: 1320 });
let page, web;
try {
  page = await browser.context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.facetine && window.facetine.frames > 2, null, { timeout: LIMIT_MS });
  await page.evaluate((bytes) => window.facetine.openBytes(bytes, 'BENCH.ZMD'), [...fs.readFileSync(modelFile)]);
  // Left button held, -35 and +25 mickeys: yaw 35, pitch -25, as the native scene.
  const box = await page.locator('#screen').boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.waitForFunction(() => window.facetine.inputPending() === 0);
  await page.mouse.down({ button: 'left' });
  await page.mouse.move(x - 35 * box.width / 320, y + 25 * box.height / 200);
  await page.waitForFunction(() => window.facetine.inputPending() === 0);
  await page.mouse.up({ button: 'left' });
  // Pointer lock taken by the click; motion from here on would move the pointer only.
  await page.evaluate(() => window.facetine.timeFrames(60));
  const animation = await page.evaluate((n) => window.facetine.timeFrames(n), ANIMATION_FRAMES);
  const backToBack = await page.evaluate((n) => window.facetine.timeFramesBackToBack(n), BACK_TO_BACK_FRAMES);
  web = { animation, backToBack };
} finally {
  await browser.close();
  server.close();
}

// The native frames.
const native = spawnSync(frameBench, ['--benchmark_filter=BM_EditorFrame|BM_FullModelFrame',
  '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true', '--benchmark_format=json'],
{ encoding: 'utf8', timeout: LIMIT_MS });
if (native.status !== 0) throw new Error(`frame_bench: ${native.stderr}`);
const figures = {};
for (const run of JSON.parse(native.stdout).benchmarks)
  if (run.aggregate_name === 'median') figures[run.run_name] = run.real_time / 1e6 * (run.time_unit === 'ns' ? 1 : run.time_unit === 'us' ? 1e3 : 1e6);

const nativeFrame = figures.BM_EditorFrame;
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const row = (name, ms) => `${name.padEnd(46)} ${ms.toFixed(3).padStart(8)}   ${(ms / nativeFrame).toFixed(2).padStart(5)}`;
console.log(`${'1000-polygon frame'.padEnd(46)} ms/frame   x native`);
console.log(row('native BM_EditorFrame (RunFrame, headless)', nativeFrame));
console.log(row('native BM_FullModelFrame (scene, readouts)', figures.BM_FullModelFrame));
for (const [name, times] of [[`page, ${BACK_TO_BACK_FRAMES} frames back to back`, web.backToBack],
  [`page, ${ANIMATION_FRAMES} animation frames`, web.animation]]) {
  console.log(row(`${name}: median`, median(times)));
  console.log(row(`${name}: mean`, mean(times)));
  console.log(row(`${name}: 90th percentile`, percentile(times, 0.9)));
}
