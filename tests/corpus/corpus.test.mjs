// kadrelle paint on real drawings: every *.svg and *.svgz file of the Debian
// packages inkscape-open-symbols and inkscape-tutorials (dpkg -L lists them).
// For each file:
//   1. Round trip: `kadrelle paint --document FILE -o OUT` (no session, so no
//      stroke) exits 0, and every <symbol id> of FILE is a <symbol> of OUT.
//   2. Render: FILE and OUT look the same to rsvg-convert. Their page sizes
//      (the root's width, height and viewBox, in CSS px, as rsvg-convert
//      reads them) match, and their renders match pixel for pixel (how and
//      with which tolerance: see "Rendering" below). When rsvg-convert cannot
//      render FILE itself, the comparison is skipped and the summary says why;
//      the other checks still apply.
//   3. Paint: one stroke of 40 points across the middle of the page (the page
//      size read from `kadrelle paint --document FILE --format json`), with
//      tests/corpus/library.svg given as `--symbols` and its first symbol,
//      kadrelle-dot, selected. The JSON output places at least one instance of
//      it and keeps the document's own art as it was; the SVG output of the
//      same session holds the symbol's definition and one <use> of it per
//      instance; and its render differs from the round trip's only where the
//      instances are, and shows them there.
// It ends with a summary (files, loaded, render-compared, skipped renders
// with their reasons, painted) and every failing file with what differed;
// it exits 1 when a check failed, 77 (skipped) when a package or
// rsvg-convert is missing. Comparisons that fail leave their PNGs (input,
// output, and a diff with the differing pixels in red) and SVGs in
// KADRELLE_ARTEFACTS/files/, and the summary in KADRELLE_ARTEFACTS/report.txt.
// It runs os.availableParallelism() files at a time.
//
// Run it alone:
//   KADRELLE=build/kadrelle node tests/corpus/corpus.test.mjs [FILE | WORD ...]
// with KADRELLE the program (default build/kadrelle) and KADRELLE_ARTEFACTS
// where failures are kept (default build/svg-corpus). Arguments narrow the
// run: a path to an SVG file checks that file (any file, not only the
// packages'); any other argument keeps the packages' files whose path
// contains it (e.g. `tutorial-basic`). On two cores the whole run takes
// about 450 s of processor time, nearly all of it rsvg-convert laying out
// the tutorials' text (four renders a file).
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync, gunzipSync, inflateSync } from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const kadrelle = path.resolve(process.env.KADRELLE ?? path.join(here, '../../build/kadrelle'));
const artefacts = path.resolve(process.env.KADRELLE_ARTEFACTS ?? path.join(here, '../../build/svg-corpus'));
const library = path.join(here, 'library.svg');
const LIBRARY_SYMBOL = 'kadrelle-dot';  // the library's first symbol
const PACKAGES = ['inkscape-open-symbols', 'inkscape-tutorials'];
const RSVG = 'rsvg-convert';

// ---- Rendering -----------------------------------------------------------------------
//
// Inkscape's tutorials are one 340 px page with the tutorial running on far
// below it, which a render of the page alone would never see. So each input
// is first rendered small over a wide area around its page (the page and
// PROBE_MARGIN_PX, at least, on every side, PROBE_SIZE_PX pixels across) to
// find where it draws; the region compared is the page together with that
// drawing (rsvg-convert draws outside the root's viewport when the output
// page is larger). Input and output are then rendered over that region with
// the very same options: a zoom that makes the page PAGE_WIDTH_PX pixels
// wide, lowered when the region would take more than MAX_PIXELS pixels
// (long tutorials, huge drawings), so that every render stays fast.
// The probe keeps the text (hiding it would make the probe far cheaper, but
// the tutorials' text runs well beyond their other art). What lies beyond
// the probe's margin, and what only the output draws outside that region,
// is not compared. The outputs are written beside copies of the files that
// the input refers to by relative paths (the tutorials' bitmaps), so that
// those resolve for them as for the input.
const PAGE_WIDTH_PX = 400;
const MAX_PIXELS = 2_000_000;
const PROBE_SIZE_PX = 1024;
const PROBE_MARGIN_PX = 8000;
// Two pixels differ when a channel, taken premultiplied by alpha (so that
// the colour of a transparent pixel does not count), differs by more than
// 2/255: antialiasing noise stays below that. Two renders differ when more
// than 0.1 % of the pixels that either draws (alpha above 0) differ, so that
// the empty canvas around a drawing does not dilute a missing element; or
// when their sizes differ.
const CHANNEL_TOLERANCE = 2;
const DIFFERING_FRACTION = 0.001;
// The stroke of the paint check: this many points from 5 % to 95 % of the
// page's width, halfway up. Its render is compared with the round trip's:
// outside the box around the placed instances (each instance's centre
// ± BAND_SYMBOL_SIZES × its size; the symbol's viewBox is 20 units) plus
// BAND_MARGIN_PX, not one pixel may differ.
const STROKE_POINTS = 40;
const SYMBOL_SIZE = 20;
const BAND_SYMBOL_SIZES = 1;
const BAND_MARGIN_PX = 3;

// ---- Small helpers ---------------------------------------------------------------

// A child process to its end: { code, signal, stdout, stderr, error }.
function run(command, args) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const keep = 1 << 16;
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (data) => { if (stdout.length < keep) stdout += data; });
    child.stderr.on('data', (data) => { if (stderr.length < keep) stderr += data; });
    child.on('error', (error) => resolve({ code: null, signal: null, stdout, stderr, error }));
    child.on('close', (code, signal) => resolve({ code, signal, stdout, stderr }));
  });
}

function firstLine(text) {
  const line = text.split('\n').map((l) => l.trim()).find((l) => l !== '') ?? '';
  return line.length > 300 ? line.slice(0, 300) + '…' : line;
}

// "exit status 2: kadrelle: FILE:12 (byte 345): <use>: ..." for a run that failed.
function failure(result) {
  if (result.error) return `could not run: ${result.error.message}`;
  const how = result.signal ? `killed by ${result.signal}` : `exit status ${result.code}`;
  const line = firstLine(result.stderr);
  return line ? `${how}: ${line}` : `${how}, nothing on stderr`;
}

function ok(result) {
  return !result.error && result.code === 0 && result.signal === null;
}

// A file's bytes as text, unzipped when gzip-compressed (.svgz).
function readSvgText(file) {
  const bytes = readFileSync(file);
  const text = bytes[0] === 0x1f && bytes[1] === 0x8b ? gunzipSync(bytes) : bytes;
  return text.toString('utf8');
}

function percent(part, whole) {
  return whole > 0 ? `${((100 * part) / whole).toFixed(3)} %` : '0 %';
}

// ---- The root element and the page size ----------------------------------------------

function decodeEntities(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, (whole, name) => {
    if (name[0] === '#') {
      const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return String.fromCodePoint(code);
    }
    return { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" }[name];
  });
}

// The root element's name and attributes; null when there is none.
function rootElement(text) {
  let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  for (;;) {
    while (at < text.length && /\s/.test(text[at])) ++at;
    if (text.startsWith('<?', at)) {
      at = text.indexOf('?>', at);
      if (at < 0) return null;
      at += 2;
    } else if (text.startsWith('<!--', at)) {
      at = text.indexOf('-->', at);
      if (at < 0) return null;
      at += 3;
    } else if (text.startsWith('<!', at)) {
      // A DOCTYPE, with or without an internal subset in brackets.
      const close = text.indexOf('>', at);
      const open = text.indexOf('[', at);
      if (open >= 0 && (close < 0 || open < close)) {
        at = text.indexOf(']', open);
        if (at < 0) return null;
      }
      at = text.indexOf('>', at);
      if (at < 0) return null;
      at += 1;
    } else {
      break;
    }
  }
  const start = /^<([^\s/>]+)/.exec(text.slice(at, at + 256));
  if (!start) return null;
  at += start[0].length;
  const attributes = new Map();
  const attribute = /\s*([^\s=/>]+)\s*=\s*("([^"]*)"|'([^']*)')/y;
  for (;;) {
    attribute.lastIndex = at;
    const found = attribute.exec(text);
    if (!found) break;
    attributes.set(found[1], decodeEntities(found[3] ?? found[4]));
    at = attribute.lastIndex;
  }
  return { name: start[1], attributes };
}

// CSS px per unit, as rsvg-convert counts them at 96 dpi (em and ex at its
// default font size of 12 pt).
const UNIT_PX = { '': 1, px: 1, pt: 4 / 3, pc: 16, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, q: 96 / 101.6, em: 16, ex: 8 };

// A length attribute: { px } or { percent }; null when absent or unreadable.
function parseLength(text) {
  if (text === undefined) return null;
  const found = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*([a-zA-Z%]*)\s*$/.exec(text);
  if (!found) return null;
  const value = Number(found[1]);
  const unit = found[2].toLowerCase();
  if (unit === '%') return { percent: value };
  if (!(unit in UNIT_PX)) return null;
  return { px: value * UNIT_PX[unit] };
}

// The size of the page in CSS px as rsvg-convert sizes it: width and height;
// either one missing or a percentage follows the viewBox (its size, or its
// proportions beside the other one). Null when they do not give one.
function pageSize(root) {
  if (!root) return null;
  const width = parseLength(root.attributes.get('width'));
  const height = parseLength(root.attributes.get('height'));
  const box = (root.attributes.get('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  const viewBox = box.length === 4 && box.every(Number.isFinite) && box[2] > 0 && box[3] > 0 ? box : null;
  const w = width && 'px' in width ? width.px : null;
  const h = height && 'px' in height ? height.px : null;
  let size = null;
  if (w !== null && h !== null) size = { width: w, height: h };
  else if (viewBox && w !== null) size = { width: w, height: (w * viewBox[3]) / viewBox[2] };
  else if (viewBox && h !== null) size = { width: (h * viewBox[2]) / viewBox[3], height: h };
  else if (viewBox) size = { width: viewBox[2], height: viewBox[3] };
  return size && size.width > 0 && size.height > 0 ? size : null;
}

function sizeText(size) {
  const n = (x) => String(Number(x.toPrecision(7)));
  return size ? `${n(size.width)} × ${n(size.height)} px` : 'no size';
}

function sameSize(a, b) {
  const near = (x, y) => Math.abs(x - y) <= 0.01 + 1e-5 * Math.max(Math.abs(x), Math.abs(y));
  return a && b && near(a.width, b.width) && near(a.height, b.height);
}

// ---- Markup checks -------------------------------------------------------------------

// The ids of the <symbol> elements (with any prefix), in document order.
function symbolIds(text) {
  const ids = [];
  const symbol = /<(?:[\w.-]+:)?symbol\b([^>]*)>/g;
  for (const found of text.matchAll(symbol)) {
    const id = /\sid\s*=\s*(?:"([^"]*)"|'([^']*)')/.exec(found[1]);
    if (id) ids.push(decodeEntities(id[1] ?? id[2]));
  }
  return ids;
}

// How many <use> elements refer to #id (href or xlink:href).
function usesOf(text, id) {
  let count = 0;
  for (const found of text.matchAll(/<(?:[\w.-]+:)?use\b([^>]*)>/g)) {
    const hrefs = [...found[1].matchAll(/\s(?:[\w.-]+:)?href\s*=\s*(?:"([^"]*)"|'([^']*)')/g)];
    if (hrefs.some((h) => decodeEntities(h[1] ?? h[2]).trim() === `#${id}`)) ++count;
  }
  return count;
}

// The files that the document refers to by a relative path (images, mostly:
// href="tux.png", url(texture.png)) and that exist in its folder or below
// it, where rsvg-convert looks for them.
function relativeReferences(text, folder) {
  const found = new Set();
  const values = [...text.matchAll(/\s(?:[\w.-]+:)?href\s*=\s*(?:"([^"]*)"|'([^']*)')/g)].map((m) => m[1] ?? m[2]);
  values.push(...[...text.matchAll(/url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"]*))\s*\)/g)].map((m) => m[1] ?? m[2] ?? m[3]));
  for (const value of values) {
    let reference = decodeEntities(value).trim().replace(/[?#].*$/, '');
    if (reference === '' || /^[a-z][a-z0-9+.-]*:/i.test(reference) || reference.startsWith('/')) continue;
    try {
      reference = decodeURIComponent(reference);
    } catch {
      continue;
    }
    const normal = path.normalize(reference);
    if (normal.startsWith('..') || path.isAbsolute(normal)) continue;
    const source = path.join(folder, normal);
    if (existsSync(source) && statSync(source).isFile()) found.add(normal);
  }
  return [...found];
}

// ---- PNG ---------------------------------------------------------------------------

// An 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes): its IHDR,
// its IDAT chunks joined and inflated, each row unfiltered.
function decodePng(bytes, what) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (bytes.length < 8 || signature.some((b, i) => bytes[i] !== b)) throw new Error(`${what}: not a PNG`);
  let at = 8;
  let header = null;
  const data = [];
  for (;;) {
    if (at + 12 > bytes.length) throw new Error(`${what}: truncated PNG (no IEND)`);
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (at + 12 + length > bytes.length) throw new Error(`${what}: truncated ${type} chunk`);
    const body = bytes.subarray(at + 8, at + 8 + length);
    at += 12 + length;
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9],
        compression: body[10], filter: body[11], interlace: body[12],
      };
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
  }
  if (!header) throw new Error(`${what}: no IHDR`);
  const { width, height } = header;
  if (header.depth !== 8 || header.colour !== 6 || header.compression !== 0 || header.filter !== 0 ||
      header.interlace !== 0)
    throw new Error(`${what}: expected 8-bit RGBA without interlacing, found depth ${header.depth}, ` +
                    `colour type ${header.colour}, interlace ${header.interlace}`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  if (raw.length < height * (stride + 1)) throw new Error(`${what}: image data too short`);
  // Its own ArrayBuffer, so that comparePixels can view it as 32-bit words.
  const pixels = Buffer.from(new ArrayBuffer(height * stride));
  // Each byte from the filtered one x and its neighbours a (left), b (up)
  // and c (up left); the row above the first and the pixel left of the
  // first are zeros.
  const none = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const x = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : none;
    switch (filter) {
      case 0:
        x.copy(out);
        break;
      case 1:
        for (let i = 0; i < stride; ++i) out[i] = x[i] + (i >= 4 ? out[i - 4] : 0);
        break;
      case 2:
        for (let i = 0; i < stride; ++i) out[i] = x[i] + up[i];
        break;
      case 3:
        for (let i = 0; i < stride; ++i) out[i] = x[i] + (((i >= 4 ? out[i - 4] : 0) + up[i]) >> 1);
        break;
      case 4:
        for (let i = 0; i < stride; ++i) {
          const a = i >= 4 ? out[i - 4] : 0;
          const b = up[i];
          const c = i >= 4 ? up[i - 4] : 0;
          const p = a + b - c;
          const pa = Math.abs(p - a);
          const pb = Math.abs(p - b);
          const pc = Math.abs(p - c);
          out[i] = x[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
        }
        break;
      default:
        throw new Error(`${what}: row ${y} has unknown filter type ${filter}`);
    }
  }
  return { width, height, pixels };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function encodePng({ width, height, pixels }) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const raw = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; ++y) pixels.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// Whether pixel i (a byte offset) of a and b differ beyond the tolerance.
function pixelDiffers(a, b, i) {
  const alphaA = a[i + 3];
  const alphaB = b[i + 3];
  if (Math.abs(alphaA - alphaB) > CHANNEL_TOLERANCE) return true;
  for (let c = 0; c < 3; ++c) {
    if (Math.abs(Math.round((a[i + c] * alphaA) / 255) - Math.round((b[i + c] * alphaB) / 255)) > CHANNEL_TOLERANCE)
      return true;
  }
  return false;
}

// Two images of one size, pixel by pixel: how many differ, how many either
// draws, and inside (x0, y0, x1, y1) when a box is given, how many differ
// inside and outside it. The mask marks the differing pixels.
function comparePixels(a, b, box = null) {
  const count = a.width * a.height;
  const mask = new Uint8Array(count);
  // Whole pixels as words, alpha in the top byte (little-endian) or the
  // bottom one (big-endian).
  const wordsA = new Uint32Array(a.pixels.buffer, a.pixels.byteOffset, count);
  const wordsB = new Uint32Array(b.pixels.buffer, b.pixels.byteOffset, count);
  const alphaMask = new Uint8Array(new Uint32Array([0xff000000]).buffer)[3] === 0xff ? 0xff000000 : 0xff;
  let differing = 0;
  let drawn = 0;
  let inside = 0;
  for (let y = 0, p = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x, ++p) {
      const wordA = wordsA[p];
      const wordB = wordsB[p];
      if ((wordA | wordB) & alphaMask) ++drawn;
      if (wordA === wordB || !pixelDiffers(a.pixels, b.pixels, p * 4)) continue;
      mask[p] = 1;
      ++differing;
      if (box && x >= box[0] && x < box[2] && y >= box[1] && y < box[3]) ++inside;
    }
  }
  return { differing, drawn, total: a.width * a.height, inside, outside: differing - inside, mask };
}

// The picture of a comparison: the differing pixels red over a faded copy
// of the first image (on white).
function diffPicture(a, mask) {
  const pixels = Buffer.alloc(a.pixels.length);
  for (let p = 0; p < mask.length; ++p) {
    const i = p * 4;
    if (mask[p]) {
      pixels[i] = 255;
      pixels[i + 1] = 0;
      pixels[i + 2] = 0;
    } else {
      const alpha = a.pixels[i + 3] / 255;
      for (let c = 0; c < 3; ++c) pixels[i + c] = 255 - Math.round((255 - (a.pixels[i + c] * alpha + 255 * (1 - alpha))) * 0.3);
    }
    pixels[i + 3] = 255;
  }
  return { width: a.width, height: a.height, pixels };
}

// ---- rsvg-convert ------------------------------------------------------------------

async function render(svg, png, options) {
  const result = await run(RSVG, ['--unlimited', ...options, '-f', 'png', '-o', png, svg]);
  if (!ok(result)) return { error: failure(result).replaceAll(svg, 'FILE') };
  try {
    return { image: decodePng(readFileSync(png), png) };
  } catch (error) {
    return { error: error.message };
  }
}

// rsvg-convert's options that draw the area (x, y, width, height), in the
// page's CSS px, at `zoom` output pixels per CSS px.
function areaOptions(area, zoom) {
  const px = (x) => `${x}px`;
  const left = Math.round(-area.x * zoom);
  const top = Math.round(-area.y * zoom);
  return {
    zoom, left, top,
    options: ['-z', zoom.toPrecision(9), '--left', px(left), '--top', px(top),
              '--page-width', px(Math.max(1, Math.ceil(area.width * zoom))),
              '--page-height', px(Math.max(1, Math.ceil(area.height * zoom)))],
  };
}

// Where the input draws: its small render over the page and a wide margin,
// as { area } that holds the page and every pixel drawn; { error } when
// rsvg-convert cannot render it.
async function drawnArea(svg, page, work) {
  const margin = Math.max(PROBE_MARGIN_PX, 4 * Math.max(page.width, page.height));
  const probe = { x: -margin, y: -margin, width: page.width + 2 * margin, height: page.height + 2 * margin };
  const zoom = PROBE_SIZE_PX / Math.max(probe.width, probe.height);
  const at = areaOptions(probe, zoom);
  const { image, error } = await render(svg, path.join(work, 'probe.png'), at.options);
  if (error) return { error };
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      if (image.pixels[(y * image.width + x) * 4 + 3] === 0) continue;
      x0 = Math.min(x0, x);
      y0 = Math.min(y0, y);
      x1 = Math.max(x1, x + 1);
      y1 = Math.max(y1, y + 1);
    }
  }
  let area = { x: 0, y: 0, width: page.width, height: page.height };
  let beyond = false;
  if (x0 < x1) {
    // More than a probe pixel off the page (a page-sized background takes
    // up to one more, rounded out).
    const css = (p, offset) => (p - offset) / zoom;
    const slack = 1 / zoom;
    beyond = css(x0, at.left) < -slack || css(y0, at.top) < -slack || css(x1, at.left) > page.width + slack ||
             css(y1, at.top) > page.height + slack;
    // One probe pixel more on each side, back in CSS px, with the page.
    const left = Math.max(probe.x, Math.min(0, css(x0 - 1, at.left)));
    const top = Math.max(probe.y, Math.min(0, css(y0 - 1, at.top)));
    const right = Math.min(probe.x + probe.width, Math.max(page.width, css(x1 + 1, at.left)));
    const bottom = Math.min(probe.y + probe.height, Math.max(page.height, css(y1 + 1, at.top)));
    area = { x: left, y: top, width: right - left, height: bottom - top };
  }
  return { area, beyond };
}

// ---- One file ----------------------------------------------------------------------

function saveArtefacts(result, files) {
  const folder = path.join(artefacts, 'files', result.label.replace(/[\\/]/g, '__'));
  mkdirSync(folder, { recursive: true });
  for (const [name, content] of Object.entries(files)) {
    const target = path.join(folder, name);
    if (typeof content === 'string') copyFileSync(content, target);
    else writeFileSync(target, encodePng(content));
  }
  result.artefacts = folder;
}

// `work` is an empty folder for the file: its outputs go to work/document,
// beside copies of the files it refers to; the renders and JSON to work/own.
async function checkFile(file, label, work) {
  const beside = path.join(work, 'document');
  const own = path.join(work, 'own');
  mkdirSync(beside);
  mkdirSync(own);
  const result = {
    file, label, loaded: false, render: null, painted: false, instances: 0, failures: [], notes: [],
  };
  const fail = (what) => result.failures.push(what);
  const svgz = /\.svgz$/i.test(file);
  const output = path.join(beside, svgz ? 'roundtrip.svgz' : 'roundtrip.svg');
  let inputText = null;
  try {
    inputText = readSvgText(file);
  } catch (error) {
    result.notes.push(`cannot read it here: ${error.message}`);
  }
  // The files that the input refers to by a relative path are copied beside
  // the outputs, so that they resolve for the outputs as for the input.
  if (inputText !== null) {
    for (const reference of relativeReferences(inputText, path.dirname(file))) {
      if (/^(roundtrip|painted)\.svgz?$/.test(reference)) continue;  // the outputs' names
      mkdirSync(path.dirname(path.join(beside, reference)), { recursive: true });
      copyFileSync(path.join(path.dirname(file), reference), path.join(beside, reference));
    }
  }

  // 1. Load and write back.
  const roundTrip = await run(kadrelle, ['paint', '--document', file, '-o', output]);
  let outputText = null;
  if (!ok(roundTrip)) {
    fail(`load: kadrelle paint --document: ${failure(roundTrip)}`);
  } else if (!existsSync(output) || statSync(output).size === 0) {
    fail('load: kadrelle paint --document exited 0 but wrote no output');
  } else {
    result.loaded = true;
    outputText = readSvgText(output);
    if (inputText !== null) {
      const kept = new Set(symbolIds(outputText));
      const lost = [...new Set(symbolIds(inputText))].filter((id) => !kept.has(id));
      if (lost.length > 0)
        fail(`round trip: ${lost.length} symbol(s) of the input are not symbols of the output: ` +
             `${lost.slice(0, 5).join(', ')}${lost.length > 5 ? ', …' : ''}`);
    }
  }

  // 2. Render the input; then the output the same way, and compare.
  const inputPage = inputText !== null ? pageSize(rootElement(inputText)) : null;
  let renderAt = null;  // the options that rendered the input
  let inputImage = null;
  let outputImage = null;
  if (inputPage) {
    const { area, beyond, error } = await drawnArea(file, inputPage, own);
    if (error) {
      result.render = { status: 'skipped', reason: `rsvg-convert cannot render the input: ${error}` };
    } else {
      const zoom = Math.min(PAGE_WIDTH_PX / inputPage.width, Math.sqrt(MAX_PIXELS / (area.width * area.height)));
      renderAt = areaOptions(area, zoom);
      const rendered = await render(file, path.join(own, 'input.png'), renderAt.options);
      if (rendered.error) {
        result.render = { status: 'skipped', reason: `rsvg-convert cannot render the input: ${rendered.error}` };
        renderAt = null;
      } else {
        inputImage = rendered.image;
        if (beyond) result.notes.push('draws beyond its page');
      }
    }
  } else {
    // No width, height or viewBox: rsvg-convert renders the extent of the
    // drawing (or fails, when nothing is drawn), at a fixed width.
    renderAt = { options: ['-w', String(PAGE_WIDTH_PX)] };
    const rendered = await render(file, path.join(own, 'input.png'), renderAt.options);
    if (rendered.error) {
      result.render = { status: 'skipped', reason: `rsvg-convert cannot render the input: ${rendered.error}` };
      renderAt = null;
    } else {
      inputImage = rendered.image;
      result.notes.push('no width, height or viewBox: compared as rsvg-convert shows it alone, ' +
                        `the extent of its drawing ${PAGE_WIDTH_PX} px wide`);
    }
  }
  if (inputImage && !result.loaded) {
    result.render = { status: 'not compared', reason: 'no output' };
  } else if (inputImage) {
    const outputPage = pageSize(rootElement(outputText));
    let sizesMatch = true;
    if (inputPage && !sameSize(inputPage, outputPage)) {
      sizesMatch = false;
      fail(`page size: the input's is ${sizeText(inputPage)}, the output's ${sizeText(outputPage)}`);
    }
    const rendered = await render(output, path.join(own, 'output.png'), renderAt.options);
    if (rendered.error) {
      result.render = { status: 'unrendered' };
      fail(`render: rsvg-convert renders the input but not the output: ${rendered.error}`);
    } else if (rendered.image.width !== inputImage.width || rendered.image.height !== inputImage.height) {
      result.render = { status: 'resized' };
      fail(`render: sizes differ: input ${inputImage.width} × ${inputImage.height} px, ` +
           `output ${rendered.image.width} × ${rendered.image.height} px`);
      saveArtefacts(result, { 'input.png': inputImage, 'output.png': rendered.image, 'output.svg': output });
    } else {
      outputImage = rendered.image;
      const compared = comparePixels(inputImage, outputImage);
      result.render = { status: 'same', ...compared, blank: compared.drawn === 0, mask: undefined };
      if (compared.differing > DIFFERING_FRACTION * compared.drawn) {
        result.render.status = 'differ';
        fail(`render: ${percent(compared.differing, compared.drawn)} of the drawn pixels differ ` +
             `(${compared.differing} of ${compared.drawn}, on ${inputImage.width} × ${inputImage.height} px)` +
             (sizesMatch ? '' : ' (the page sizes differ too)'));
        saveArtefacts(result, { 'input.png': inputImage, 'output.png': outputImage,
                                'diff.png': diffPicture(inputImage, compared.mask), 'output.svg': output });
      }
    }
  }

  // 3. Paint one stroke with the library's symbol.
  if (!result.loaded) return result;
  const pageJson = path.join(own, 'page.json');
  const unpainted = await run(kadrelle, ['paint', '--document', file, '--format', 'json', '-o', pageJson]);
  if (!ok(unpainted)) {
    fail(`paint: kadrelle paint --document --format json: ${failure(unpainted)}`);
    return result;
  }
  let before;
  try {
    before = JSON.parse(readFileSync(pageJson, 'utf8'));
  } catch (error) {
    fail(`paint: the JSON of the unpainted document does not parse: ${error.message}`);
    return result;
  }
  const [pageW, pageH] = Array.isArray(before.page) ? before.page : [];
  if (!(pageW > 0 && pageH > 0)) {
    fail(`paint: the JSON's page is ${JSON.stringify(before.page)}, not [width, height]`);
    return result;
  }
  const points = Array.from({ length: STROKE_POINTS },
                            (_, i) => [pageW * (0.05 + (0.9 * i) / (STROKE_POINTS - 1)), pageH / 2]);
  const session = path.join(own, 'session.json');
  writeFileSync(session, JSON.stringify({
    document: file, selectedSymbol: LIBRARY_SYMBOL, random: { seed: 1 }, strokes: [{ points }],
  }, null, 2) + '\n');
  const paintedJson = path.join(own, 'painted.json');
  const painted = path.join(beside, 'painted.svg');
  const common = ['paint', '--session', session, '--symbols', library];
  const jsonRun = await run(kadrelle, [...common, '--format', 'json', '-o', paintedJson]);
  if (!ok(jsonRun)) {
    fail(`paint: kadrelle paint --session --symbols --format json: ${failure(jsonRun)}`);
    return result;
  }
  let after;
  try {
    after = JSON.parse(readFileSync(paintedJson, 'utf8'));
  } catch (error) {
    fail(`paint: the painted JSON does not parse: ${error.message}`);
    return result;
  }
  const isOurs = (art) => art.symbol === LIBRARY_SYMBOL && art.type === 'instance';
  const instances = (after.layers ?? []).flatMap((layer) => (layer.art ?? []).filter(isOurs));
  result.instances = instances.length;
  let paintOk = true;
  if (instances.length === 0) {
    paintOk = false;
    fail(`paint: the painted JSON has no instance of ${LIBRARY_SYMBOL}`);
  }
  // The document's own art, layer by layer, as it was.
  const documentArt = (json) => (json.layers ?? []).map((layer) => ({
    name: layer.name, art: JSON.stringify((layer.art ?? []).filter((art) => !isOurs(art))),
  }));
  const ownBefore = documentArt(before);
  const ownAfter = documentArt(after);
  if (ownBefore.length !== ownAfter.length) {
    paintOk = false;
    fail(`paint: the document had ${ownBefore.length} layer(s), the painted one has ${ownAfter.length}`);
  } else {
    const changed = ownBefore.findIndex((layer, n) => layer.name !== ownAfter[n].name || layer.art !== ownAfter[n].art);
    if (changed >= 0) {
      paintOk = false;
      fail(`paint: the document's own art of layer ${changed} (${JSON.stringify(ownBefore[changed].name)}) ` +
           'changed in the painted JSON');
    }
  }
  const svgRun = await run(kadrelle, [...common, '-o', painted]);
  if (!ok(svgRun)) {
    fail(`paint: kadrelle paint --session --symbols (SVG): ${failure(svgRun)}`);
    return result;
  }
  const paintedText = readSvgText(painted);
  if (!symbolIds(paintedText).includes(LIBRARY_SYMBOL)) {
    paintOk = false;
    fail(`paint: the painted SVG has no <symbol id="${LIBRARY_SYMBOL}">`);
  }
  const uses = usesOf(paintedText, LIBRARY_SYMBOL);
  if (uses !== instances.length) {
    paintOk = false;
    fail(`paint: the painted SVG has ${uses} <use> of #${LIBRARY_SYMBOL}, the JSON ${instances.length} instance(s)`);
  }

  // The painted render: the round trip's, but where the instances are.
  if (outputImage && renderAt.zoom !== undefined && instances.length > 0) {
    const paintedPage = pageSize(rootElement(paintedText));
    const outputPage = pageSize(rootElement(outputText));
    if (!sameSize(outputPage, paintedPage)) {
      paintOk = false;
      fail(`paint: painting changed the page size from ${sizeText(outputPage)} to ${sizeText(paintedPage)}`);
    } else {
      const rendered = await render(painted, path.join(own, 'painted.png'), renderAt.options);
      if (rendered.error) {
        paintOk = false;
        fail(`paint: rsvg-convert renders the round trip but not the painted SVG: ${rendered.error}`);
      } else if (rendered.image.width !== outputImage.width || rendered.image.height !== outputImage.height) {
        paintOk = false;
        fail('paint: the painted render and the round trip\'s differ in size');
      } else {
        // The box around the instances, from host points (v up) to the
        // render's pixels.
        const toPxX = (h) => renderAt.left + renderAt.zoom * h * (paintedPage.width / pageW);
        const toPxY = (v) => renderAt.top + renderAt.zoom * (pageH - v) * (paintedPage.height / pageH);
        let box = [Infinity, Infinity, -Infinity, -Infinity];
        for (const art of instances) {
          const [a, b, c, d] = art.matrix;
          const reach = BAND_SYMBOL_SIZES * SYMBOL_SIZE * Math.sqrt(Math.abs(a * d - b * c));
          const [h, v] = art.centre;
          const xs = [toPxX(h - reach), toPxX(h + reach)];
          const ys = [toPxY(v - reach), toPxY(v + reach)];
          box = [Math.min(box[0], ...xs), Math.min(box[1], ...ys), Math.max(box[2], ...xs), Math.max(box[3], ...ys)];
        }
        box = [Math.floor(box[0] - BAND_MARGIN_PX), Math.floor(box[1] - BAND_MARGIN_PX),
               Math.ceil(box[2] + BAND_MARGIN_PX), Math.ceil(box[3] + BAND_MARGIN_PX)];
        const compared = comparePixels(outputImage, rendered.image, box);
        const where = `box (${box.join(', ')}) px of ${outputImage.width} × ${outputImage.height}`;
        if (compared.outside > 0) {
          paintOk = false;
          fail(`paint: ${compared.outside} pixel(s) of the painted render differ from the round trip's ` +
               `away from the instances (outside the ${where})`);
        }
        if (compared.inside === 0) {
          paintOk = false;
          fail(`paint: the painted render shows no instance: no pixel differs from the round trip's ` +
               `in the ${where}`);
        }
        if (compared.outside > 0 || compared.inside === 0) {
          saveArtefacts(result, { 'roundtrip.png': outputImage, 'painted.png': rendered.image,
                                  'painted-diff.png': diffPicture(outputImage, compared.mask),
                                  'painted.svg': painted });
        }
      }
    }
  }
  result.painted = paintOk;
  return result;
}

// ---- The files ---------------------------------------------------------------------

function packageFiles(args) {
  const missing = PACKAGES.filter((name) => {
    const status = spawnSync('dpkg-query', ['-W', '-f=${Status}', name], { encoding: 'utf8' });
    return status.error || status.status !== 0 || !/install ok installed/.test(status.stdout);
  });
  if (missing.length > 0) {
    console.log(`skipped: the Debian package(s) ${missing.join(', ')} are not installed ` +
                '(scripts/install-deps installs them)');
    process.exit(77);
  }
  const files = [];
  for (const name of PACKAGES) {
    const listing = spawnSync('dpkg', ['-L', name], { encoding: 'utf8' });
    if (listing.status !== 0) throw new Error(`dpkg -L ${name}: ${firstLine(listing.stderr)}`);
    for (const line of listing.stdout.split('\n')) {
      const file = line.trim();
      if (/\.svgz?$/i.test(file) && existsSync(file) && statSync(file).isFile()) files.push(file);
    }
  }
  if (files.length === 0) throw new Error(`the packages ${PACKAGES.join(', ')} list no SVG file`);
  const unique = [...new Set(files)];
  const parts = args.filter((arg) => !existsSync(arg));
  return parts.length === 0 ? unique : unique.filter((file) => parts.some((part) => file.includes(part)));
}

function commonFolder(files) {
  let folder = path.dirname(files[0]);
  while (!files.every((file) => file.startsWith(folder + path.sep)) && folder !== path.dirname(folder))
    folder = path.dirname(folder);
  return folder;
}

async function main() {
  const started = performance.now();
  const args = process.argv.slice(2);
  const given = args.filter((arg) => existsSync(arg)).map((arg) => path.resolve(arg));
  if (spawnSync(RSVG, ['--version']).error) {
    console.log(`skipped: no ${RSVG} (the Debian package librsvg2-bin; scripts/install-deps installs it)`);
    process.exit(77);
  }
  if (!existsSync(kadrelle)) {
    console.error(`no kadrelle at ${kadrelle}: build it, or name it in KADRELLE`);
    process.exit(1);
  }
  const files = given.length > 0 && given.length === args.length ? given : [...given, ...packageFiles(args)];
  if (files.length === 0) {
    console.error(`no corpus file's path contains ${args.join(' or ')}`);
    process.exit(1);
  }
  const base = files.length > 1 ? commonFolder(files) : path.dirname(files[0]);
  const workers = Math.max(1, Math.min(os.availableParallelism(), files.length));
  rmSync(path.join(artefacts, 'files'), { recursive: true, force: true });
  mkdirSync(artefacts, { recursive: true });
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'kadrelle-corpus-'));
  console.log(`svg corpus: ${files.length} files under ${base}, ${workers} at a time, kadrelle ${kadrelle}`);

  // The largest first, so that no worker is left with a big file at the end.
  const queue = [...files].sort((a, b) => statSync(b).size - statSync(a).size);
  const results = [];
  let next = 0;
  const worker = async () => {
    while (next < queue.length) {
      const n = next++;
      const file = queue[n];
      const label = path.relative(base, file) || path.basename(file);
      const work = path.join(scratch, String(n));
      mkdirSync(work);
      let result;
      try {
        result = await checkFile(file, label, work);
      } catch (error) {
        result = { file, label, loaded: false, render: null, painted: false, instances: 0, notes: [],
                   failures: [`the test itself failed on it: ${error.stack ?? error}`] };
      }
      rmSync(work, { recursive: true, force: true });
      results.push(result);
      console.log(`[${results.length}/${files.length}] ${result.failures.length > 0 ? 'FAIL' : 'ok  '} ` +
                  `${label}: ${describe(result)}`);
    }
  };
  try {
    await Promise.all(Array.from({ length: workers }, worker));
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  const seconds = (performance.now() - started) / 1000;
  const report = summary(results, seconds, workers);
  console.log(report);
  writeFileSync(path.join(artefacts, 'report.txt'), report + '\n');
  process.exit(results.some((r) => r.failures.length > 0) ? 1 : 0);
}

function describe(result) {
  const parts = [];
  parts.push(result.loaded ? 'loaded' : 'not loaded');
  const render = result.render;
  if (render?.status === 'same' || render?.status === 'differ') {
    parts.push(`render ${percent(render.differing, render.drawn)} of ${render.drawn} drawn pixels differ` +
               (render.blank ? ' (nothing drawn)' : ''));
  } else if (render?.status === 'skipped') {
    parts.push(`render skipped (${render.reason})`);
  } else if (render?.status === 'unrendered' || render?.status === 'resized') {
    parts.push(`render ${render.status === 'unrendered' ? 'of the output failed' : 'sizes differ'}`);
  }
  if (result.loaded) parts.push(result.painted ? `painted ${result.instances} instance(s)` : 'not painted');
  parts.push(...result.notes);
  const text = parts.join('; ');
  return result.failures.length > 0 ? `${text}\n      ${result.failures.join('\n      ')}` : text;
}

function summary(results, seconds, workers) {
  const sorted = [...results].sort((a, b) => a.label.localeCompare(b.label));
  const count = (test) => sorted.filter(test).length;
  const compared = sorted.filter((r) => r.render?.status === 'same' || r.render?.status === 'differ');
  const skipped = sorted.filter((r) => r.render?.status === 'skipped');
  const failing = sorted.filter((r) => r.failures.length > 0);
  const lines = [];
  lines.push('');
  lines.push(`==== svg corpus: ${sorted.length} files in ${seconds.toFixed(1)} s with ${workers} workers`);
  lines.push(`  loaded and written back:  ${count((r) => r.loaded)}`);
  lines.push(`  render-compared:          ${compared.length}: ${count((r) => r.render?.status === 'same')} the same, ` +
             `${count((r) => r.render?.status === 'differ')} differ (${count((r) => r.render?.blank)} of them draw ` +
             'nothing on the page or around it)');
  const unrendered = count((r) => r.render?.status === 'unrendered' || r.render?.status === 'resized');
  if (unrendered > 0) lines.push(`  output not rendered alike: ${unrendered} (no render, or a render of another size)`);
  lines.push(`  render skipped:           ${skipped.length}`);
  const reasons = new Map();
  for (const r of skipped) reasons.set(r.render.reason, [...(reasons.get(r.render.reason) ?? []), r.label]);
  for (const [reason, labels] of [...reasons].sort((a, b) => b[1].length - a[1].length)) {
    const shown = labels.slice(0, 4).join(', ') + (labels.length > 4 ? `, … (${labels.length - 4} more)` : '');
    lines.push(`    ${labels.length} × ${reason}: ${shown}`);
  }
  lines.push(`  painted:                  ${count((r) => r.painted)} ` +
             `(${sorted.reduce((sum, r) => sum + r.instances, 0)} instances of ${LIBRARY_SYMBOL} in all)`);
  if (failing.length === 0) {
    lines.push('  every check passed');
    return lines.join('\n');
  }
  // The kinds of failure (the words before the first colon), then each file.
  const kinds = new Map();
  for (const r of failing) {
    for (const kind of new Set(r.failures.map((f) => f.split(':')[0]))) kinds.set(kind, (kinds.get(kind) ?? 0) + 1);
  }
  lines.push(`  FAILED:                   ${failing.length} file(s): ` +
             [...kinds].map(([kind, n]) => `${n} ${kind}`).join(', '));
  for (const r of failing) {
    lines.push(`  ${r.label}`);
    for (const f of r.failures) lines.push(`      ${f}`);
    if (r.artefacts) lines.push(`      pictures: ${r.artefacts}`);
  }
  return lines.join('\n');
}

await main();
