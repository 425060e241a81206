#!/usr/bin/env node
// How fast kadrelle serve's page feels in a real browser: Debian's Chromium,
// headless, driven by Playwright as tests/browser does. Run by hand, never by
// the test command:
//
//   nice node bench/browser/serve_bench.mjs [--quick] [--only NAME ...]
//        [--kadrelle PATH] [--moves N] [--timeout SECONDS] [--json FILE] [--keep]
//
//   --quick          30 moves a stroke instead of 120, and no 100k page
//   --only NAME      only the scenarios whose name holds NAME (repeatable, or
//                    comma-separated): "demo", "heavy", "10k/light", ...
//   --kadrelle PATH  the program (default build/kadrelle in the repository)
//   --moves N        pointer moves in the measured stroke
//   --timeout S      the limit of every wait, in seconds (default 300)
//   --json FILE      the figures as JSON as well
//   --keep           keep the generated sessions (their folder is printed)
//
// With BENCH_DEBUG=1 in the environment it also prints, on stderr, when each
// server listened and stopped, the gaps between the moves as the page got
// them and the frames in which the instance count grew.
//
// Needs playwright-core in tests/browser/node_modules (npm ci there) and
// Chromium at /usr/bin/chromium. The script lowers its own priority (nice 10)
// and the server's and browser's with it; it shares the machine with builds.
//
// Scenarios: a page (the built-in demo document; the demo with the 1 624
// symbols of Inkscape's emojione library; the demo already holding about
// 10 000 or 100 000 instances) times a brush (light: the defaults; 20
// bristles; heavy: 500 bristles and mirror mode 12). The brush is the
// session's settings, so every scenario is one generated session, served by
// its own `kadrelle serve --port 0 --session FILE`, opened in its own browser.
// The pages that hold instances get them from the session's strokes, painted
// with that scenario's brush; how many drags that takes is found by painting
// a short stroke with `kadrelle paint` first.
//
// For each scenario:
//   ready    from navigation start until window.kadrelle.ready() (the first
//            painting is on screen). A page without ready() is ready when
//            idle() is first true and the frame after it has been drawn.
//   latency  p50 and p95, over one stroke: a press, a move every 16 ms, a
//            release, sent through CDP Input.dispatchMouseEvent without
//            waiting for the page. From window.kadrelle.takeLatencies() when
//            the page has it. Otherwise measured from outside (marked "*"): a
//            requestAnimationFrame loop notes when the page's instance count
//            grows and stamps the time once that frame has been drawn; the
//            k-th move of n is shown by the first frame holding k/n of the
//            instances the stroke made, and its latency runs from the move's
//            own timeStamp (coalesced moves each count) to that stamp.
//   drain    from the release's timeStamp until idle(): nothing left to send,
//            answer or draw. On a page without ready() the frame after idle()
//            must be drawn too.
//   memory   after a garbage collection: the tab's renderer process's resident
//            memory (VmRSS; the largest renderer, as each scenario has its own
//            browser with a single page) and its JS heap (Runtime.getHeapUsage).
//            Per instance: what the page holds beyond the same document with
//            no instances (measured once per run), over the instances on it.
//
// A wait that runs past its limit makes the scenario "timed out"; the others
// go on.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const chromiumPath = '/usr/bin/chromium';
const chromiumArgs = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const LIBRARY = '/usr/share/inkscape/symbols/emojione.svg';
const MOVE_MS = 16;

// ---- The command line ------------------------------------------------------------

function usage(message) {
  if (message) console.error(`serve_bench: ${message}`);
  console.error('usage: node bench/browser/serve_bench.mjs [--quick] [--only NAME ...] [--kadrelle PATH] '
    + '[--moves N] [--timeout SECONDS] [--json FILE] [--keep]');
  process.exit(2);
}

const options = { quick: false, only: [], kadrelle: path.join(repo, 'build/kadrelle'), moves: null,
  timeoutMs: 300000, json: null, keep: false };
{
  const args = process.argv.slice(2);
  const value = (name) => {
    if (args.length === 0) usage(`${name} needs a value`);
    return args.shift();
  };
  while (args.length > 0) {
    const arg = args.shift();
    if (arg === '--quick') options.quick = true;
    else if (arg === '--only') options.only.push(...value(arg).split(',').filter(Boolean));
    else if (arg === '--kadrelle') options.kadrelle = path.resolve(value(arg));
    else if (arg === '--moves') options.moves = Number(value(arg));
    else if (arg === '--timeout') options.timeoutMs = Number(value(arg)) * 1000;
    else if (arg === '--json') options.json = path.resolve(value(arg));
    else if (arg === '--keep') options.keep = true;
    else if (arg === '-h' || arg === '--help') usage();
    else usage(`unknown argument ${arg}`);
  }
  if (options.moves === null) options.moves = options.quick ? 30 : 120;
  if (!Number.isInteger(options.moves) || options.moves < 2) usage('--moves must be a whole number, at least 2');
  if (!(options.timeoutMs > 0)) usage('--timeout must be a number of seconds');
}

let chromium;
try {
  const requireFromTests = createRequire(path.join(repo, 'tests/browser/package.json'));
  ({ chromium } = requireFromTests('playwright-core'));
} catch {
  console.error('serve_bench: playwright-core is not installed: npm ci in tests/browser');
  process.exit(1);
}
for (const [file, what] of [[chromiumPath, 'Chromium'], [options.kadrelle, 'kadrelle (build it, or give --kadrelle)']]) {
  if (!existsSync(file)) {
    console.error(`serve_bench: no ${what} at ${file}`);
    process.exit(1);
  }
}
try {
  if (os.getPriority() < 10) os.setPriority(10);
} catch {
  // Not ours to lower: run as we are.
}

// ---- Scenarios --------------------------------------------------------------------

const BRUSHES = [
  { name: 'light', settings: {}, p95: 33 },
  { name: '20-bristles', settings: { bristlesPerDab: 20 }, p95: 33 },
  { name: 'heavy', settings: { bristlesPerDab: 500, mirrorMode: 12 }, p95: 100 },
];
const PAGES = [
  { name: 'demo', document: 'demo', instances: 0 },
  { name: 'library', document: 'library', instances: 0, symbols: LIBRARY },
  { name: '10k', document: 'demo', instances: 10000 },
  { name: '100k', document: 'demo', instances: 100000 },
];
const TARGET = { readyS: 1, drainMs: 100, bytesPerInstance: 1024 };
// Below this many instances the renderer's own ups and downs outweigh them.
const FEW_INSTANCES = 1000;

const scenarios = [];
for (const page of PAGES) {
  if (options.quick && page.instances >= 100000) continue;
  for (const brush of BRUSHES) {
    const name = `${page.name}/${brush.name}`;
    if (options.only.length > 0 && !options.only.some((part) => name.includes(part))) continue;
    scenarios.push({ name, page, brush });
  }
}
if (scenarios.length === 0) usage('no scenario matches --only');

const scratch = mkdtempSync(path.join(os.tmpdir(), 'kadrelle-bench-'));

// ---- Sessions -----------------------------------------------------------------------

// Strokes of `drags` drags in all, row after row across the demo page (800 by
// 500 points), none longer than 200 drags.
function strokesOf(drags) {
  const strokes = [];
  let row = 0;
  for (let left = drags; left > 0; row += 1) {
    const n = Math.min(200, left);
    left -= n;
    const v = 40 + ((row * 37) % 420);
    strokes.push({ points: Array.from({ length: n + 1 }, (_, i) => [40 + (i * 720) / 200, v + 6 * Math.sin(i / 3)]) });
  }
  return strokes;
}

function writeSession(name, session) {
  const file = path.join(scratch, `${name.replace(/\W+/g, '-')}-session.json`);
  writeFileSync(file, JSON.stringify(session));
  return file;
}

// The instances `kadrelle paint` places for a session.
function paintedBy(file, symbols) {
  const args = ['paint', '--session', file, '--format', 'json', '-o', '-', '--quiet'];
  if (symbols) args.push('--symbols', symbols);
  const artwork = JSON.parse(execFileSync(options.kadrelle, args, { maxBuffer: 1 << 30 }));
  return artwork.layers.reduce((sum, layer) => sum + layer.art.filter((art) => art.type === 'instance').length, 0);
}

const perDrag = new Map();
function instancesPerDrag(brush) {
  if (!perDrag.has(brush.name)) {
    const drags = 20;
    const file = writeSession(`calibrate-${brush.name}`, { settings: brush.settings, strokes: strokesOf(drags) });
    perDrag.set(brush.name, paintedBy(file) / drags);
  }
  return perDrag.get(brush.name);
}

// The session of a scenario: its brush and, for a page that holds
// instances, strokes enough for about that many.
function sessionOf({ name, page, brush }) {
  const session = { settings: brush.settings };
  let expected = 0;
  if (page.instances > 0) {
    const each = instancesPerDrag(brush);
    if (!(each > 0)) throw new Error(`the ${brush.name} brush paints nothing`);
    session.strokes = strokesOf(Math.max(1, Math.round(page.instances / each)));
  }
  const file = writeSession(name, session);
  if (page.instances > 0) expected = paintedBy(file, page.symbols);
  return { file, expected };
}

// ---- The server ---------------------------------------------------------------------

const running = new Set();

async function startServer(args) {
  // A stroke on a slow page can wait long for its next event: the server
  // must not end it meanwhile.
  const child = spawn(options.kadrelle, ['serve', '--port', '0', '--stroke-timeout', '3600', ...args],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  running.add(child);
  let out = '';
  let err = '';
  child.stderr.on('data', (data) => { err += data; });
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => {
    running.delete(child);
    resolve({ code, signal });
  }));
  const url = await withTimeout(new Promise((resolve, reject) => {
    child.stdout.on('data', (data) => {
      out += data;
      const found = /http:\/\/\S+\//.exec(out);
      if (found) resolve(found[0]);
    });
    ended.then(({ code, signal }) => reject(new Error(`kadrelle serve ended (${code ?? signal}) before it listened: ${err.trim()}`)));
  }), options.timeoutMs, 'the server to listen');
  return {
    url,
    async stop() {
      child.kill('SIGINT');
      const result = await withTimeout(ended, 20000, 'the server to stop').catch(() => null);
      if (result === null) {
        child.kill('SIGKILL');
        await ended;
        return 'did not stop on Ctrl-C';
      }
      return result.code === 0 ? null : `ended with ${result.code ?? result.signal}: ${err.trim()}`;
    },
  };
}

// ---- Waiting ------------------------------------------------------------------------

class TimedOut extends Error {}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => { timer = setTimeout(() => reject(new TimedOut(`timed out waiting for ${what}`)), ms); }),
  ]).finally(() => clearTimeout(timer));
}

// ---- In the page --------------------------------------------------------------------

// Installed before the page's own script: notes when the page is ready, and
// while a stroke is measured the moves' timeStamps and the frames in which
// the instance count grew.
function instrument() {
  const bench = {
    readyAt: null, downAt: null, upAt: null, moves: [], frames: [], logging: false, hooks: null,
  };
  window.__kadrelleBench = bench;
  // After the frame being prepared has been drawn: a task posted from a
  // requestAnimationFrame callback runs once that frame's rendering is done.
  const afterFrame = (work) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => work(performance.now());
    channel.port2.postMessage(0);
  };
  bench.count = () => {
    const k = window.kadrelle;
    if (typeof k.count === 'function') return k.count();
    // The page's own counter: instances() copies every instance on each call.
    const shown = /^(\d+) instances?\b/.exec(document.getElementById('counts')?.textContent ?? '');
    return shown ? Number(shown[1]) : k.instances().length;
  };
  const readyCheck = () => {
    const k = window.kadrelle;
    if (!k) return false;
    try {
      return typeof k.ready === 'function' ? Boolean(k.ready()) : Boolean(k.idle());
    } catch {
      return false;
    }
  };
  const watchReady = () => {
    if (readyCheck()) {
      bench.hooks = typeof window.kadrelle.ready === 'function' ? 'page' : 'outside';
      if (bench.hooks === 'page') bench.readyAt = performance.now();
      else afterFrame((now) => { bench.readyAt = now; });
      return;
    }
    requestAnimationFrame(watchReady);
  };
  requestAnimationFrame(watchReady);

  bench.startLog = () => {
    bench.moves = [];
    bench.frames = [];
    bench.downAt = null;
    bench.upAt = null;
    bench.logging = true;
    let last = bench.count();
    const loop = () => {
      if (!bench.logging) return;
      const now = bench.count();
      if (now !== last) {
        last = now;
        afterFrame((at) => bench.frames.push([at, now]));
      }
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
    return last;
  };
  window.addEventListener('pointerdown', (event) => { if (bench.logging) bench.downAt = event.timeStamp; }, true);
  window.addEventListener('pointerup', (event) => { if (bench.logging) bench.upAt = event.timeStamp; }, true);
  window.addEventListener('pointermove', (event) => {
    if (!bench.logging || bench.downAt === null || bench.upAt !== null) return;
    const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    for (const move of moves.length > 0 ? moves : [event]) bench.moves.push(move.timeStamp);
  }, true);
  // Until idle(), then resolves with the time since the release.
  bench.drain = () => new Promise((resolve) => {
    const tick = () => {
      if (bench.upAt !== null && window.kadrelle.idle()) {
        if (bench.hooks === 'page') resolve(performance.now() - bench.upAt);
        else afterFrame((now) => resolve(now - bench.upAt));
        return;
      }
      requestAnimationFrame(tick);
    };
    tick();
  });
}

// ---- Memory -------------------------------------------------------------------------

function residentBytes(pid) {
  try {
    const found = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return found ? Number(found[1]) * 1024 : null;
  } catch {
    return null;
  }
}

// Chromium's renderer processes under this one, found by walking /proc.
function rendererPidsUnderUs() {
  const children = new Map();
  const commands = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
      commands.set(Number(entry), readFileSync(`/proc/${entry}/cmdline`, 'utf8'));
    } catch {
      // Gone meanwhile.
    }
  }
  const found = [];
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      if (commands.get(child)?.includes('--type=renderer')) found.push(child);
      walk(child);
    }
  };
  walk(process.pid);
  return found;
}

async function memoryOf(browserSession, pageSession) {
  await pageSession.send('HeapProfiler.collectGarbage');
  const heap = await pageSession.send('Runtime.getHeapUsage');
  let pids = [];
  try {
    const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
    pids = processInfo.filter((info) => info.type === 'renderer').map((info) => info.id);
  } catch {
    // Not offered: walk the processes instead.
  }
  if (pids.length === 0) pids = rendererPidsUnderUs();
  const resident = Math.max(0, ...pids.map((pid) => residentBytes(pid) ?? 0));
  return { rss: resident || null, heap: heap.usedSize, renderers: pids.length };
}

// ---- One page -----------------------------------------------------------------------

function percentile(values, p) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

// The moves' latencies from the frames in which the count grew: the k-th of
// n moves is shown once k/n of the stroke's instances are.
function latenciesFromFrames(moves, frames, base, final) {
  const made = final - base;
  if (made <= 0 || moves.length === 0) return [];
  const latencies = [];
  moves.forEach((at, index) => {
    const needed = base + Math.ceil(((index + 1) * made) / moves.length - 1e-9);
    const frame = frames.find(([, count]) => count >= needed);
    if (frame) latencies.push(Math.max(0, frame[0] - at));
  });
  return latencies;
}

// Host points of the measured stroke: across the middle of the demo page.
function strokePoints(moves) {
  return Array.from({ length: moves + 1 }, (_, i) => [150 + (i * 500) / moves, 250 + 20 * Math.sin(i / 8)]);
}

async function openPage(url, stroke) {
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs });
  const result = {};
  let phase = 'the page to open';
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    page.setDefaultTimeout(options.timeoutMs);
    const browserSession = await browser.newBrowserCDPSession();
    const pageSession = await context.newCDPSession(page);
    await page.addInitScript(instrument);

    phase = 'the page to be ready';
    await page.goto(url, { waitUntil: 'commit', timeout: options.timeoutMs });
    await page.waitForFunction(() => window.__kadrelleBench.readyAt !== null, null,
      { timeout: options.timeoutMs, polling: 100 });
    result.readyMs = await page.evaluate(() => window.__kadrelleBench.readyAt);
    result.hooks = await page.evaluate(() => window.__kadrelleBench.hooks);
    await page.waitForFunction(() => window.kadrelle.idle(), null, { timeout: options.timeoutMs, polling: 100 });
    result.atReady = await page.evaluate(() => window.__kadrelleBench.count());
    if (!stroke) {
      phase = 'its memory';
      Object.assign(result, await withTimeout(memoryOf(browserSession, pageSession), options.timeoutMs, phase));
      return result;
    }

    phase = 'the stroke';
    const hasLatencies = await page.evaluate(() => typeof window.kadrelle.takeLatencies === 'function');
    const screen = await page.evaluate((points) => points.map(([h, v]) => window.kadrelle.screenPoint(h, v)),
      strokePoints(stroke.moves));
    // The pointer is over the page before the stroke, as a person's would be.
    await pageSession.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: screen[0].x - 5, y: screen[0].y, button: 'none' });
    await page.waitForFunction(() => window.kadrelle.idle(), null, { timeout: options.timeoutMs, polling: 100 });
    if (hasLatencies) await page.evaluate(() => window.kadrelle.takeLatencies());
    const base = await page.evaluate(() => window.__kadrelleBench.startLog());
    const mouse = (type, { x, y }, buttons) => pageSession.send('Input.dispatchMouseEvent',
      { type, x, y, button: 'left', buttons, clickCount: 1 });
    // Sent on time, answered when the page gets to them.
    const sent = [mouse('mousePressed', screen[0], 1)];
    const start = performance.now();
    for (const [index, point] of screen.slice(1).entries()) {
      const due = start + (index + 1) * MOVE_MS;
      const wait = due - performance.now();
      if (wait > 0) await sleep(wait);
      sent.push(mouse('mouseMoved', point, 1));
    }
    await sleep(Math.max(0, start + (screen.length) * MOVE_MS - performance.now()));
    sent.push(mouse('mouseReleased', screen.at(-1), 0));
    await withTimeout(Promise.all(sent), options.timeoutMs, 'the page to take the stroke');

    phase = 'the page to draw the stroke';
    result.drainMs = await withTimeout(page.evaluate(() => window.__kadrelleBench.drain()), options.timeoutMs, phase);
    // One more frame for the logger to see the last count.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const log = await page.evaluate(() => {
      const bench = window.__kadrelleBench;
      bench.logging = false;
      return { moves: bench.moves, frames: bench.frames, count: bench.count() };
    });
    result.instances = log.count;
    if (process.env.BENCH_DEBUG) {
      const gaps = log.moves.slice(1).map((at, i) => Math.round(at - log.moves[i]));
      console.error(`  moves' gaps (ms): ${gaps.join(' ')}`);
      console.error(`  frames (ms after the first move, count): ${log.frames.map(([at, n]) => `${Math.round(at - log.moves[0])}:${n}`).join(' ')}`);
    }
    result.movesSeen = log.moves.length;
    if (hasLatencies) {
      result.latencies = await page.evaluate(() => window.kadrelle.takeLatencies());
      result.latencySource = 'page';
    } else {
      result.latencies = latenciesFromFrames(log.moves, log.frames, base, log.count);
      result.latencySource = 'outside';
    }

    phase = 'its memory';
    Object.assign(result, await withTimeout(memoryOf(browserSession, pageSession), options.timeoutMs, phase));
    return result;
  } catch (error) {
    if (error instanceof TimedOut || error?.name === 'TimeoutError') {
      result.timedOut = `timed out waiting for ${phase}`;
      return result;
    }
    throw error;
  } finally {
    await withTimeout(browser.close(), 30000, 'the browser to close').catch(() => {});
  }
}

async function runPage(serverArgs, stroke) {
  const debugStart = performance.now();
  const debug = (what) => {
    if (process.env.BENCH_DEBUG) console.error(`  ${what} at ${((performance.now() - debugStart) / 1000).toFixed(1)} s`);
  };
  const server = await startServer(serverArgs);
  debug('listening');
  let result;
  try {
    result = await openPage(server.url, stroke);
    debug('measured');
  } finally {
    const trouble = await server.stop();
    debug('stopped');
    if (trouble && result) result.serverTrouble = trouble;
  }
  return result;
}

// ---- The run ------------------------------------------------------------------------

const MiB = 1024 * 1024;
const fixed = (value, digits) => (value === null || value === undefined || Number.isNaN(value) ? '—' : value.toFixed(digits));
const mark = (value, limit) => (value === null || value === undefined ? '' : value <= limit ? ' ✓' : ' ✗');

function row(scenario, r, baseline) {
  if (!r) return `| ${scenario.name} | failed | | | | | | |`;
  const ready = r.readyMs === undefined ? null : r.readyMs / 1000;
  const p50 = percentile(r.latencies ?? [], 50);
  const p95 = percentile(r.latencies ?? [], 95);
  const star = r.latencySource === 'outside' ? '*' : '';
  const count = r.instances ?? r.atReady;
  const perRss = r.rss && baseline?.rss && count > 0 ? (r.rss - baseline.rss) / count : null;
  const perHeap = r.heap && baseline?.heap && count > 0 ? (r.heap - baseline.heap) / count : null;
  const cells = [
    scenario.name,
    ready === null ? (r.timedOut ?? '—') : `${fixed(ready, 2)}${mark(ready, TARGET.readyS)}`,
    p95 === null ? (r.timedOut && ready !== null ? r.timedOut : '—')
      : `${fixed(p50, 0)} / ${fixed(p95, 0)}${star}${mark(p95, scenario.brush.p95)} (≤ ${scenario.brush.p95})`,
    r.drainMs === undefined ? '—' : `${fixed(r.drainMs, 0)}${mark(r.drainMs, TARGET.drainMs)}`,
    r.rss ? `${fixed(r.rss / MiB, 1)} / ${fixed(r.heap / MiB, 1)}` : '—',
    perRss === null ? '—' : count < FEW_INSTANCES ? `(${fixed(perRss, 0)} / ${fixed(perHeap, 0)})`
      : `${fixed(perRss, 0)}${mark(perRss, TARGET.bytesPerInstance)} / ${fixed(perHeap, 0)}`,
    count === undefined ? '—' : `${count}${r.atReady ? ` (${r.atReady} at ready)` : ''}`,
    r.movesSeen === undefined ? '—' : `${r.movesSeen}/${scenario.moves}`,
  ];
  return `| ${cells.join(' | ')} |`;
}

process.on('SIGINT', () => {
  for (const child of running) child.kill('SIGINT');
  if (!options.keep) rmSync(scratch, { recursive: true, force: true });
  process.exit(130);
});

const results = [];
const baselines = {};
try {
  console.log(`kadrelle serve benchmark: ${options.kadrelle}, ${options.moves} moves a stroke, `
    + `a move every ${MOVE_MS} ms, waits up to ${options.timeoutMs / 1000} s, nice ${os.getPriority()}`);
  if (options.keep) console.log(`sessions in ${scratch}`);

  // The documents with no instances: what every instance is counted beyond.
  for (const page of PAGES.filter((p) => p.instances === 0 && scenarios.some((s) => s.page.document === p.document))) {
    const file = writeSession(`empty-${page.name}`, {});
    const args = ['--session', file, ...(page.symbols ? ['--symbols', page.symbols] : [])];
    baselines[page.document] = await runPage(args, null);
    const b = baselines[page.document];
    console.log(`empty ${page.name} page: ready ${fixed(b.readyMs / 1000, 2)} s, renderer ${fixed(b.rss / MiB, 1)} MiB, `
      + `JS heap ${fixed(b.heap / MiB, 1)} MiB${b.timedOut ? `, ${b.timedOut}` : ''}`);
  }

  for (const scenario of scenarios) {
    scenario.moves = options.moves;
    const started = performance.now();
    let result = null;
    try {
      const { file, expected } = sessionOf(scenario);
      scenario.expected = expected;
      const args = ['--session', file, ...(scenario.page.symbols ? ['--symbols', scenario.page.symbols] : [])];
      result = await runPage(args, { moves: options.moves });
    } catch (error) {
      result = { error: error.message };
      console.error(`${scenario.name}: ${error.message}`);
    }
    results.push({ scenario, result });
    const seconds = ((performance.now() - started) / 1000).toFixed(0);
    console.log(`${scenario.name}: ${seconds} s${result?.timedOut ? `, ${result.timedOut}` : ''}`
      + `${result?.serverTrouble ? `, server ${result.serverTrouble}` : ''}`);
  }
} finally {
  if (!options.keep) rmSync(scratch, { recursive: true, force: true });
}

console.log('');
console.log('| scenario | ready (s) ≤ 1 | p50 / p95 latency (ms) | drain after last event (ms) ≤ 100 '
  + '| tab memory: renderer / JS heap (MiB) | per instance: renderer / JS heap (B) ≤ 1024 | instances on page | moves seen |');
console.log('|---|---|---|---|---|---|---|---|');
for (const { scenario, result } of results) {
  if (result?.error) console.log(`| ${scenario.name} | failed: ${result.error.replaceAll('|', '/')} | | | | | | |`);
  else console.log(row(scenario, result, baselines[scenario.page.document]));
}
console.log('');
if (results.some(({ result }) => result?.latencySource === 'outside')) {
  console.log('* measured from outside: the page has no takeLatencies(); see the header of this script.');
}
if (results.some(({ result }) => result?.hooks === 'outside')) {
  console.log('Ready and drain on a page without ready(): idle() and the frame after it drawn.');
}
console.log(`Per instance: beyond the same document with no instances; in brackets with fewer than ${FEW_INSTANCES} `
  + 'instances, where it says little. ✓/✗: against the target.');

if (options.json) {
  writeFileSync(options.json, JSON.stringify({
    kadrelle: options.kadrelle, moves: options.moves, moveMs: MOVE_MS,
    baselines,
    scenarios: results.map(({ scenario, result }) => ({
      name: scenario.name, brush: scenario.brush.settings, pageInstances: scenario.page.instances,
      sessionInstances: scenario.expected, ...result,
      p50: percentile(result?.latencies ?? [], 50), p95: percentile(result?.latencies ?? [], 95),
    })),
  }, null, 1));
}
