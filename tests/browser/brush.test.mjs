// The page's brush outline and mirror guides (app/web/brush.js), without a
// browser: the script is run in this context and read from globalThis.
//
//   node --test tests/browser/brush.test.mjs
//
// Every expected value is worked out by hand from how the stroke engine
// places things: the brush's frame is turned clockwise by
// φ = slant + π/2, so with no slant its width runs down the page
// (h = y, v = -x); the dab is its symbol's box scaled by
// initialSize × the dab's resize × the pressure and turned counter-clockwise.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const here = path.dirname(fileURLToPath(import.meta.url));
vm.runInThisContext(readFileSync(path.resolve(here, '../../app/web/brush.js'), 'utf8'));
const { outline, guides } = globalThis.KadrelleBrush;

const EPSILON = 1e-9;
const near = (a, b, epsilon = EPSILON) => Math.abs(a - b) <= epsilon;
const key = ([h, v]) => [Math.round(h * 1e6), Math.round(v * 1e6)];

// The same points, in any order.
function assertSamePoints(actual, expected, what) {
  const order = (points) => [...points].sort((p, q) => {
    const [ph, pv] = key(p);
    const [qh, qv] = key(q);
    return ph - qh || pv - qv;
  });
  assert.equal(actual.length, expected.length, `${what}: ${JSON.stringify(actual)}`);
  const a = order(actual);
  const e = order(expected);
  for (let i = 0; i < a.length; i += 1) {
    assert.ok(near(a[i][0], e[i][0]) && near(a[i][1], e[i][1]),
      `${what}: ${JSON.stringify(a)} is not ${JSON.stringify(e)}`);
  }
}

// A segment, either way round.
function assertSegment(shape, from, to, what) {
  assert.equal(shape.closed, false, what);
  assertSamePoints(shape.points, [from, to], what);
}

function box(shape) {
  const hs = shape.points.map((p) => p[0]);
  const vs = shape.points.map((p) => p[1]);
  return [Math.min(...hs), Math.min(...vs), Math.max(...hs), Math.max(...vs)];
}

const rect = (left, bottom, right, top) => [[left, bottom], [right, bottom], [right, top], [left, top]];
const AT = [100, 100];
const BRISTLES = { bristlesPerDab: 20 };

test('a square brush is its rectangle round the pointer, turned by the slant', () => {
  const s3 = Math.sqrt(3);
  const cases = [
    // Width down the page, height across it.
    { name: 'no slant', settings: { brushWidth: 40, brushHeight: 20 }, corners: rect(90, 80, 110, 120) },
    { name: 'slant 90: width across', settings: { brushWidth: 40, brushHeight: 20, brushSlant: 90 },
      corners: rect(80, 90, 120, 110) },
    { name: 'slant -90', settings: { brushWidth: 40, brushHeight: 20, brushSlant: -90 },
      corners: rect(80, 90, 120, 110) },
    { name: 'slant 180 is no slant', settings: { brushWidth: 40, brushHeight: 20, brushSlant: 180 },
      corners: rect(90, 80, 110, 120) },
    // φ = 120°: (x, y) goes to (x cos φ + y sin φ, y cos φ - x sin φ).
    { name: 'slant 30', settings: { brushWidth: 40, brushHeight: 20, brushSlant: 30 },
      corners: [[100 - 10 + 5 * s3, 100 - 5 - 10 * s3], [100 - 10 - 5 * s3, 100 + 5 - 10 * s3],
        [100 + 10 + 5 * s3, 100 - 5 + 10 * s3], [100 + 10 - 5 * s3, 100 + 5 + 10 * s3]] },
    { name: 'default 40 by 40', settings: {}, corners: rect(80, 80, 120, 120) },
    { name: 'a shape outside the list is the square', settings: { brushShape: 10, brushWidth: 10, brushHeight: 6 },
      corners: rect(97, 95, 103, 105) },
  ];
  for (const c of cases) {
    const { brush } = outline({ ...BRISTLES, ...c.settings }, AT, 1);
    assert.equal(brush.length, 1, c.name);
    assert.equal(brush[0].closed, true, c.name);
    assert.ok(!brush[0].dashed, c.name);
    assertSamePoints(brush[0].points, c.corners, c.name);
  }
});

test('the brush size follows the width pressure, the dab scale when synced, and never falls to 0', () => {
  const cases = [
    { name: 'mouse', settings: {}, pressure: 1, half: [10, 20] },
    { name: 'half pressure halves both sides', settings: {}, pressure: 0.5, half: [5, 10] },
    { name: 'width pressure off', settings: { pressureWidth: 0 }, pressure: 0.5, half: [10, 20] },
    { name: 'no pressure: 1 point each way', settings: {}, pressure: 0, half: [1, 1] },
    { name: 'synced to a dab resize of up to 150 %', settings: { dabResizeHMin: 50, dabResizeHMax: 150 },
      pressure: 1, half: [15, 30] },
    { name: 'range entered high to low', settings: { dabResizeHMin: 150, dabResizeHMax: 50 },
      pressure: 1, half: [15, 30] },
    { name: 'not synced', settings: { dabResizeHMin: 50, dabResizeHMax: 150, syncBrushToDab: 0 },
      pressure: 1, half: [10, 20] },
    // Unlinked, the height follows the vertical range and the width the
    // horizontal one: width (down the page) 40 × 1.5, height 20 × 0.5.
    { name: 'unlinked ranges', settings: { dabLinkResize: 0, dabResizeHMax: 150, dabResizeVMin: 50, dabResizeVMax: 50 },
      pressure: 1, half: [5, 30] },
    { name: 'initial size and dab pressure leave the brush alone',
      settings: { initialSize: 300, pressureWidth: 0, pressureDabSize: 1 }, pressure: 0.25, half: [10, 20] },
    { name: 'random width draws at most the full width', settings: { randomBrushWidth: 1, randomBrushHeight: 1 },
      pressure: 1, half: [10, 20] },
  ];
  for (const c of cases) {
    const { brush } = outline({ ...BRISTLES, brushWidth: 40, brushHeight: 20, ...c.settings }, AT, c.pressure);
    const [h, v] = c.half;
    assertSamePoints(brush[0].points, rect(100 - h, 100 - v, 100 + h, 100 + v), c.name);
  }
});

test('ring brushes: the half of each ellipse that the ring rule reaches', () => {
  // The ring rule gives x = -k halfWidth |sin θ| for the host's angle in
  // [0, 2π): x <= 0 only, which the brush's frame puts above the pointer.
  const cases = [
    { name: 'ring, a circle of radius 20', settings: { brushShape: 1, brushWidth: 40, brushHeight: 40 },
      rings: [[20, 20]] },
    { name: 'ring, an ellipse', settings: { brushShape: 1, brushWidth: 40, brushHeight: 20 }, rings: [[20, 10]] },
    { name: 'ring at half pressure', settings: { brushShape: 1, brushWidth: 40, brushHeight: 40 }, pressure: 0.5,
      rings: [[10, 10]] },
    { name: 'double ring', settings: { brushShape: 8, brushWidth: 40, brushHeight: 40 }, rings: [[20, 20], [10, 10]] },
    { name: 'triple ring', settings: { brushShape: 9, brushWidth: 60, brushHeight: 60 },
      rings: [[30, 30], [20, 20], [10, 10]] },
  ];
  for (const c of cases) {
    const { brush } = outline({ ...BRISTLES, ...c.settings }, AT, c.pressure ?? 1);
    assert.equal(brush.length, c.rings.length, c.name);
    c.rings.forEach(([a, b], i) => {
      const { points, closed } = brush[i];
      assert.equal(closed, false, c.name);
      // In the host: h = y (semi-axis b), v = -x (semi-axis a), v >= 0.
      for (const [h, v] of points) {
        const dh = h - 100;
        const dv = v - 100;
        assert.ok(near((dh / b) ** 2 + (dv / a) ** 2, 1, 1e-9), `${c.name}: (${h}, ${v}) off the ellipse`);
        assert.ok(dv >= -1e-9, `${c.name}: (${h}, ${v}) below the pointer`);
      }
      // The ends of the half and its top.
      const has = (p) => points.some((q) => near(q[0], p[0]) && near(q[1], p[1]));
      for (const p of [[100 - b, 100], [100 + b, 100], [100, 100 + a]]) assert.ok(has(p), `${c.name}: no ${p}`);
    });
  }
});

test('line, X, cross, arrowhead, split and frame brushes', () => {
  const cases = [
    // x = y over |y| < halfHeight (10): (±10, ±10) in the brush's frame.
    { name: 'line', settings: { brushShape: 2, brushWidth: 100, brushHeight: 20 },
      segments: [[[90, 110], [110, 90]]] },
    { name: 'X', settings: { brushShape: 3, brushWidth: 20, brushHeight: 40 },
      segments: [[[80, 120], [120, 80]], [[80, 80], [120, 120]]] },
    { name: 'cross', settings: { brushShape: 4, brushWidth: 40, brushHeight: 20 },
      segments: [[[100, 80], [100, 120]], [[90, 100], [110, 100]]] },
    // x = y and x = 2 × 10 - y for y in (-20, 20).
    { name: 'arrowhead', settings: { brushShape: 5, brushWidth: 20, brushHeight: 40 },
      segments: [[[80, 120], [120, 80]], [[80, 60], [120, 100]]] },
    // x = ±10 over the full height, y = ±10 over the full width.
    { name: 'frame', settings: { brushShape: 7, brushWidth: 40, brushHeight: 40 },
      segments: [[[80, 110], [120, 110]], [[80, 90], [120, 90]], [[90, 80], [90, 120]], [[110, 80], [110, 120]]] },
  ];
  for (const c of cases) {
    const { brush } = outline({ ...BRISTLES, ...c.settings }, AT, 1);
    assert.equal(brush.length, c.segments.length, c.name);
    c.segments.forEach(([from, to], i) => assertSegment(brush[i], from, to, `${c.name} ${i}`));
  }

  // Split: two bands 10 <= |x| < 20 of the 40 wide brush, above and below.
  const { brush } = outline({ ...BRISTLES, brushShape: 6, brushWidth: 40, brushHeight: 20 }, AT, 1);
  assert.equal(brush.length, 2);
  const bands = brush.map(box).sort((p, q) => p[1] - q[1]);
  assert.deepEqual(bands.map((b) => b.map((x) => Math.round(x * 1e9) / 1e9)), [[90, 80, 110, 90], [90, 110, 110, 120]]);
});

test('no bristles, no brush; jitter moves the brush and spreads its extent', () => {
  assert.deepEqual(outline({ brushWidth: 40 }, AT, 1).brush, [], 'bristlesPerDab 0 by default');
  assert.deepEqual(outline({ bristlesPerDab: 0 }, AT, 1).brush, []);

  const cases = [
    { name: 'symmetric', jitter: { dabJitterHMin: -20, dabJitterHMax: 20 }, main: rect(80, 80, 120, 120),
      extent: [60, 80, 140, 120] },
    { name: 'to the right only', jitter: { dabJitterHMin: 30, dabJitterHMax: 10 }, main: rect(100, 80, 140, 120),
      extent: [90, 80, 150, 120] },
    // The bristles' jitter is never scaled by the pen; the brush is 20
    // points square at half pressure.
    { name: 'upwards, under the pen', jitter: { dabJitterVMin: 0, dabJitterVMax: 10, pressureDabShift: 1 },
      pressure: 0.5, main: rect(90, 95, 110, 115), extent: [90, 90, 110, 120] },
  ];
  for (const c of cases) {
    const { brush } = outline({ ...BRISTLES, ...c.jitter }, AT, c.pressure ?? 1);
    assert.equal(brush.length, 2, c.name);
    assertSamePoints(brush[0].points, c.main, c.name);
    assert.equal(brush[1].dashed, true, c.name);
    assert.equal(brush[1].closed, true, c.name);
    assert.deepEqual(box(brush[1]), c.extent, c.name);
  }
});

test('the dab is its symbol scaled by initial size, resize and pressure', () => {
  const symbol = { symbol: [30, 10] };
  const cases = [
    { name: 'defaults', settings: {}, corners: rect(35, 55, 65, 65) },
    { name: 'initial size 200 %', settings: { initialSize: 200 }, corners: rect(20, 50, 80, 70) },
    { name: 'half pressure', settings: {}, pressure: 0.5, corners: rect(42.5, 57.5, 57.5, 62.5) },
    { name: 'dab-size pressure off', settings: { pressureDabSize: 0 }, pressure: 0.5, corners: rect(35, 55, 65, 65) },
    { name: 'resize up to 150 %, linked', settings: { dabResizeHMin: 50, dabResizeHMax: 150 },
      corners: rect(27.5, 52.5, 72.5, 67.5) },
    { name: 'resize up to 150 %, unlinked', settings: { dabResizeHMin: 50, dabResizeHMax: 150, dabLinkResize: 0 },
      corners: rect(27.5, 55, 72.5, 65) },
    { name: 'vertical resize alone', settings: { dabResizeVMin: 300, dabResizeVMax: 300, dabLinkResize: 0 },
      corners: rect(35, 45, 65, 75) },
    // A negative factor mirrors the dab; -200 % is the factor farthest from 1.
    { name: 'resize -200 % to 50 %', settings: { dabResizeHMin: -200, dabResizeHMax: 50 },
      corners: rect(20, 50, 80, 70) },
    { name: 'initial angle 90: turned a quarter', settings: { initialAngle: 90 }, corners: rect(45, 45, 55, 75) },
    { name: 'angle range 0 to 180: drawn at 90', settings: { dabAngleMin: 180, dabAngleMax: 0 },
      corners: rect(45, 45, 55, 75) },
  ];
  for (const c of cases) {
    const { dab } = outline(c.settings, [50, 60], c.pressure ?? 1, symbol);
    assert.equal(dab.length, 1, c.name);
    assert.equal(dab[0].closed, true, c.name);
    assertSamePoints(dab[0].points, c.corners, c.name);
  }

  // 45°: the corners of a 20 by 20 square on the axes, 10√2 out.
  const r = 10 * Math.SQRT2;
  const { dab } = outline({ initialAngle: 45 }, [0, 0], 1, { symbol: [20, 20] });
  assertSamePoints(dab[0].points, [[r, 0], [0, r], [-r, 0], [0, -r]], '45 degrees');

  // 30°, counter-clockwise: the corner (10, 5) of a 20 by 10 box goes to
  // (10 cos 30° - 5 sin 30°, 10 sin 30° + 5 cos 30°).
  const s3 = Math.sqrt(3);
  const turned = outline({ initialAngle: 30 }, [0, 0], 1, { symbol: [20, 10] }).dab[0].points;
  assertSamePoints(turned, [[5 * s3 - 2.5, 5 + 2.5 * s3], [-5 * s3 - 2.5, -5 + 2.5 * s3],
    [-5 * s3 + 2.5, -5 - 2.5 * s3], [5 * s3 + 2.5, 5 - 2.5 * s3]], '30 degrees');

  assertSamePoints(outline({}, [0, 0], 1).dab[0].points, rect(-20, -20, 20, 20), 'a 40 point symbol by default');
  assert.deepEqual(outline({ applyBristlesAndDab: 0 }, AT, 1, symbol).dab, [], 'no dab');
});

test('the dab jitter and the dab target move the dab', () => {
  const centres = { view: [300, 200], page: [300, 400], start: null, last: null };
  const context = { symbol: [30, 10], centres, page: [600, 800] };
  const cases = [
    { name: 'jitter ±20', settings: { dabJitterHMin: -20, dabJitterHMax: 20 }, main: rect(35, 55, 65, 65),
      extent: [15, 55, 85, 65] },
    { name: 'jitter under the pen', settings: { dabJitterHMin: -20, dabJitterHMax: 20, pressureDabShift: 1 },
      pressure: 0.5, main: rect(42.5, 57.5, 57.5, 62.5), extent: [32.5, 57.5, 67.5, 62.5] },
    { name: 'jitter 10 to 30 upwards', settings: { dabJitterVMin: 10, dabJitterVMax: 30 },
      main: rect(35, 75, 65, 85), extent: [35, 65, 65, 95] },
    { name: 'view centre, 100 %', settings: { interpolationTarget: 1, interpolationAmount: 100 },
      main: rect(285, 195, 315, 205) },
    { name: 'view centre, 50 %', settings: { interpolationTarget: 1, interpolationAmount: 50 },
      main: rect(160, 125, 190, 135) },
    { name: 'view centre, -100 %: 2P - V', settings: { interpolationTarget: 1, interpolationAmount: -100 },
      main: rect(-215, -85, -185, -75) },
    { name: 'corner', settings: { interpolationTarget: 3, interpolationAmount: 100 }, main: rect(-15, -5, 15, 5) },
    { name: 'a target at amount 0 stays on the pointer', settings: { interpolationTarget: 3 },
      main: rect(35, 55, 65, 65) },
    { name: 'start point before a stroke: where it will start', settings: { interpolationTarget: 7, interpolationAmount: 100 },
      main: rect(35, 55, 65, 65) },
    { name: 'the entire page', settings: { interpolationTarget: 2, interpolationAmount: 100 },
      main: rect(285, 395, 315, 405), extent: [-15, -5, 615, 805] },
    { name: 'the bottom edge, 50 %', settings: { interpolationTarget: 8, interpolationAmount: 50 },
      main: rect(160, 25, 190, 35), extent: [10, 25, 340, 35] },
    { name: 'the frame', settings: { interpolationTarget: 12, interpolationAmount: 100 },
      main: rect(285, 395, 315, 405), extent: [-15, -5, 615, 805] },
  ];
  for (const c of cases) {
    const { dab } = outline(c.settings, [50, 60], c.pressure ?? 1, context);
    assert.equal(dab.length, c.extent ? 2 : 1, c.name);
    assertSamePoints(dab[0].points, c.main, c.name);
    if (c.extent) {
      assert.equal(dab[1].dashed, true, c.name);
      assert.deepEqual(box(dab[1]), c.extent, c.name);
    }
  }
});

// ---- Mirror guides ---------------------------------------------------------------

const PAGE = [600, 800];
const MARGIN = 0.04 * 800;
const VIEW = [300, 200];
const vertical = (h) => ({ from: [h, -MARGIN], to: [h, 800 + MARGIN] });
const horizontal = (v) => ({ from: [-MARGIN, v], to: [600 + MARGIN, v] });

test('each mirror mode shows its axes through its centre', () => {
  const during = { view: VIEW, page: [300, 400], start: [120, 700], last: [50, 60] };
  const first = { view: VIEW, page: [300, 400], start: [120, 700], last: null };
  const cases = [
    { mode: 0, centres: during, label: 'No mirror / reflection', lines: [], points: [] },
    { mode: 1, centres: during, label: 'Reflected about vertical view center', lines: [vertical(300)],
      points: [{ at: VIEW, label: 'view centre' }] },
    { mode: 2, centres: during, label: 'Reflected about horizontal view center', lines: [horizontal(200)],
      points: [{ at: VIEW, label: 'view centre' }] },
    { mode: 3, centres: during, label: 'Close to vertical center', lines: [vertical(300)],
      points: [{ at: VIEW, label: 'view centre' }] },
    { mode: 4, centres: during, label: 'Tile around document view center', lines: [vertical(300), horizontal(200)],
      points: [{ at: VIEW, label: 'view centre' }] },
    { mode: 5, centres: during, label: 'Reflected diagonal about view center', lines: [],
      points: [{ at: VIEW, label: 'view centre' }] },
    { mode: 7, centres: during, label: 'Tile around document center', lines: [vertical(300), horizontal(400)],
      points: [{ at: [300, 400], label: 'page centre' }] },
    { mode: 12, centres: during, label: 'Eight about horizontal view center', lines: [horizontal(200)],
      points: [{ at: VIEW, label: 'view centre' }] },
    { mode: 13, centres: during, label: 'Reflected about vertical start point', lines: [vertical(120)],
      points: [{ at: [120, 700], label: 'stroke start' }] },
    { mode: 14, centres: during, label: 'Reflected about horizontal start point', lines: [horizontal(700)],
      points: [{ at: [120, 700], label: 'stroke start' }] },
    { mode: 17, centres: during, label: 'Tile around start point', lines: [vertical(120), horizontal(700)],
      points: [{ at: [120, 700], label: 'stroke start' }] },
    { mode: 18, centres: during, label: 'Reflected about vertical last point', lines: [vertical(50)],
      points: [{ at: [50, 60], label: 'last point' }] },
    { mode: 18, centres: first, label: 'Reflected about vertical last point (the stroke start until a stroke has ended)',
      lines: [vertical(120)], points: [{ at: [120, 700], label: 'stroke start' }] },
    { mode: 21, centres: during, label: '4 - Reflected about horizontal start point +', lines: [horizontal(700)],
      points: [{ at: [120, 700], label: 'stroke start' }] },
    { mode: 22, centres: during, label: 'Reversed', lines: [], points: [{ at: [120, 700], label: 'stroke start' }] },
    { mode: 23, centres: during, label: 'No mirror / reflection', lines: [], points: [] },
    { mode: -1, centres: during, label: 'No mirror / reflection', lines: [], points: [] },
  ];
  for (const c of cases) {
    const result = guides({ mirrorMode: c.mode }, c.centres, PAGE);
    const what = `mode ${c.mode}`;
    assert.equal(result.label, c.label, what);
    assert.deepEqual(result.lines, c.lines, what);
    assert.deepEqual(result.points, c.points, what);
  }
});

test('the page centre comes from the page when the caller gives no centre for it', () => {
  const result = guides({ mirrorMode: 7 }, { view: VIEW, page: null, start: null, last: null }, PAGE);
  assert.deepEqual(result.lines, [vertical(300), horizontal(400)]);
  assert.deepEqual(result.points, [{ at: [300, 400], label: 'page centre' }]);
});

test('a start-point mode before a stroke shows nothing yet', () => {
  const idle = { view: VIEW, page: [300, 400], start: null, last: null };
  for (const mode of [13, 14, 15, 16, 17, 18, 19, 20, 21, 22]) {
    const result = guides({ mirrorMode: mode }, idle, PAGE, [100, 150]);
    assert.deepEqual(result.lines, [], `mode ${mode}`);
    assert.deepEqual(result.points, [], `mode ${mode}`);
    assert.deepEqual(result.copies, [], `mode ${mode}`);
    assert.match(result.label, /\(from the next stroke's start\)$/, `mode ${mode}`);
  }
  // A last point from an earlier stroke is known before the next one starts.
  const after = guides({ mirrorMode: 18 }, { ...idle, last: [80, 90] }, PAGE);
  assert.deepEqual(after.lines, [vertical(80)]);
});

test('where the copies of a dab at the pointer go', () => {
  // V = (300, 200), W = 600, P = (100, 150): dx = 200, dy = 50.
  const centres = { view: VIEW, page: [300, 400], start: [150, 100], last: null };
  const P = [100, 150];
  const cases = [
    { mode: 0, copies: [] },
    { mode: 1, copies: [[500, 150]] },
    { mode: 2, copies: [[100, 250]] },
    { mode: 3, copies: [[-300, 150]] },
    { mode: 4, copies: [[500, 150], [500, 250], [100, 250]] },
    { mode: 5, copies: [[500, 250]] },
    { mode: 6, copies: [[500, 150], [300, 250]] },
    // About the page centre (300, 400): dx = 200, dy = 250.
    { mode: 7, copies: [[500, 150], [500, 650], [100, 650]] },
    { mode: 8, copies: [[200, 150], [400, 150], [500, 150]] },
    { mode: 9, copies: [[100, 175], [100, 225], [100, 250]] },
    { mode: 10, copies: [[130, 175], [190, 225], [280, 250]] },
    { mode: 11, copies: [[200, 175], [400, 225], [500, 250]] },
    { mode: 12, copies: [[100, 162.5], [100, 175], [100, 187.5], [100, 212.5], [100, 225], [100, 237.5], [100, 250]] },
    // About the start point (150, 100): dx = 50, dy = -50; H = 800.
    { mode: 13, copies: [[200, 150]] },
    { mode: 14, copies: [[100, 50]] },
    { mode: 15, copies: [] },
    { mode: 16, copies: [] },
    { mode: 17, copies: [[200, 150], [200, 50], [100, 50]] },
    { mode: 18, copies: [[200, 150]] },
    { mode: 19, copies: [[200, 190]] },
    { mode: 20, copies: [[130, 50]] },
    { mode: 21, copies: [[130, 50], [160, 50], [190, 50]] },
    { mode: 22, copies: [[200, 50]] },
  ];
  for (const c of cases) {
    const { copies } = guides({ mirrorMode: c.mode }, centres, PAGE, P);
    assert.equal(copies.length, c.copies.length, `mode ${c.mode}`);
    copies.forEach((copy, i) => assert.ok(near(copy[0], c.copies[i][0]) && near(copy[1], c.copies[i][1]),
      `mode ${c.mode} copy ${i + 1}: ${copy} is not ${c.copies[i]}`));
  }
  assert.deepEqual(guides({ mirrorMode: 1 }, centres, PAGE).copies, [], 'no pointer, no copies');
});
