// What the tool will do, as shapes for the page to draw over the painting:
// the brush's area where the bristles land and the dab's size at the
// pointer (`outline`), and the mirror mode's axes and centres (`guides`).
// It works out the same geometry as the stroke engine (engine/bristles.cpp,
// engine/dab.cpp, patterns/brush_shapes.cpp, patterns/mirror.cpp,
// patterns/dab_target.cpp) and draws nothing itself.
//
// Every point is [h, v] in the host's points: the page's corner at (0, 0),
// v growing upwards. A shape is { points: [[h, v], ...], closed: bool },
// with `dashed: true` for an extent that randomness spreads out.
//
// What a drawing shows is the first dab of a stroke: the running scales of
// a stroke (dab shrink, palette-order shrink, brush resize, twist) are all
// 1 or 0 then, and the alternate angle is not applied to an odd dab. Where
// the engine turns things by the direction of travel (dabAlignToDirection),
// the drawing is for a stroke heading right, whose direction angle is 0 —
// the same as with the setting off.
//
// Pure functions of their arguments, cheap enough for every pointer move.
'use strict';

(() => {
  const HALF_PI = Math.PI / 2;
  const DEGREE = Math.PI / 180;
  // Segments of a half ellipse, the most of one that a ring reaches.
  const RING_SEGMENTS = 32;
  // How far the guides run past the page, as a share of its longer side
  // (the page's own margin round the painting).
  const MARGIN_SHARE = 0.04;
  // The dab's symbol when the caller does not say its size: as big as the
  // default brush.
  const DEFAULT_SYMBOL_SIZE = [40, 40];

  // The settings read here, with their defaults, for a caller that leaves
  // some out.
  const DEFAULTS = {
    initialSize: 100, initialAngle: 0,
    dabResizeHMin: 100, dabResizeHMax: 100, dabResizeVMin: 100, dabResizeVMax: 100,
    dabAngleMin: 0, dabAngleMax: 0,
    dabJitterHMin: 0, dabJitterHMax: 0, dabJitterVMin: 0, dabJitterVMax: 0,
    dabLinkResize: 1, mirrorMode: 0, brushShape: 0, bristlesPerDab: 0,
    brushWidth: 40, brushHeight: 40, brushSlant: 0,
    pressureDabSize: 1, pressureWidth: 1, pressureDabShift: 0,
    syncBrushToDab: 1, applyBristlesAndDab: 1,
    interpolationAmount: 0, interpolationTarget: 0,
  };

  function setting(settings, name) {
    const value = settings ? Number(settings[name]) : NaN;
    return Number.isFinite(value) ? value : DEFAULTS[name];
  }

  function flag(settings, name) { return setting(settings, name) !== 0; }

  // A min/max pair as the stroke engine orders it at mouse down.
  function range(settings, min, max, factor = 1) {
    const a = setting(settings, min) * factor;
    const b = setting(settings, max) * factor;
    return a > b ? [b, a] : [a, b];
  }

  const middle = ([low, high]) => (low + high) / 2;
  // The end of a random range farthest from 0: the largest a random
  // factor drawn from it can make a length.
  const farthest = ([low, high]) => (Math.abs(high) >= Math.abs(low) ? high : low);

  // The dab's random scales: the horizontal one drawn from its range, the
  // vertical one from its own, or the horizontal one again when linked.
  function dabScaleRanges(settings) {
    const h = range(settings, 'dabResizeHMin', 'dabResizeHMax', 0.01);
    const v = flag(settings, 'dabLinkResize') ? h : range(settings, 'dabResizeVMin', 'dabResizeVMax', 0.01);
    return { h, v };
  }

  // ---- The brush ---------------------------------------------------------------

  // The ring rule puts a bristle at (-k halfWidth |sin θ|, ±k halfHeight cos θ)
  // for the drawn point's angle θ in [0, 2π) (the host's angle of a
  // vector): only the half of the ellipse on the far side of x = 0 from
  // +halfWidth is ever reached.
  function ring(k, a, b) {
    const points = [];
    for (let i = 0; i <= RING_SEGMENTS; i += 1) {
      const t = (Math.PI * i) / RING_SEGMENTS;
      points.push([-k * a * Math.sin(t), k * b * Math.cos(t)]);
    }
    return { points, closed: false };
  }

  const segment = (from, to) => ({ points: [from, to], closed: false });
  const rectangle = (left, bottom, right, top) =>
    ({ points: [[left, bottom], [right, bottom], [right, top], [left, top]], closed: true });

  // Where the bristles of each brush shape land, in the brush's own frame
  // (x along its width, y along its height), for half sizes a and b. The
  // drawn point is uniform in |x| < |a|, |y| < |b|; each shape then bends it.
  function brushShapes(shape, a, b) {
    const ya = Math.abs(b);
    switch (shape) {
      case 1: // ring
        return [ring(1, a, b)];
      case 2: // line: x takes y's value, so only the height counts
        return [segment([-ya, -ya], [ya, ya])];
      case 3: // X: both diagonals
        return [segment([-ya, -ya], [ya, ya]), segment([ya, -ya], [-ya, ya])];
      case 4: // cross: the width across the centre, the height across the centre
        return [segment([-a, 0], [a, 0]), segment([0, -b], [0, b])];
      case 5: // arrowhead: x = y, or x = 2a - y
        return [segment([-ya, -ya], [ya, ya]), segment([2 * a + ya, -ya], [2 * a - ya, ya])];
      case 6: // split: the middle band pushed out to two bands a / 2 <= |x| < a
        if (a > 0) return [rectangle(-a, -ya, -a / 2, ya), rectangle(a / 2, -ya, a, ya)];
        return [rectangle(-Math.abs(a), -ya, Math.abs(a), ya)]; // no point lies in 0 < x < a / 2
      case 7: // frame: x = ±a / 2 over the full height, y = ±b / 2 over the full width
        return [
          segment([-a / 2, -b], [-a / 2, b]), segment([a / 2, -b], [a / 2, b]),
          segment([-a, -b / 2], [a, -b / 2]), segment([-a, b / 2], [a, b / 2]),
        ];
      case 8: // double ring
        return [ring(1, a, b), ring(0.5, a, b)];
      case 9: // triple ring
        return [ring(1, a, b), ring(2 / 3, a, b), ring(1 / 3, a, b)];
      default: // square, and any value outside the list
        return [rectangle(-a, -b, a, b)];
    }
  }

  // The brush's half sizes at the first dab of a stroke, for the largest
  // random factors (the dab's random scale with syncBrushToDab; the random
  // width and height draws, at most 1, are left at 1).
  function brushHalfSizes(settings, pressure) {
    let a = setting(settings, 'brushWidth') * 0.5;
    let b = setting(settings, 'brushHeight') * 0.5;
    if (flag(settings, 'syncBrushToDab')) {
      const scales = dabScaleRanges(settings);
      a *= farthest(scales.h);
      b *= farthest(scales.v);
    }
    const widthPressure = flag(settings, 'pressureWidth') ? pressure : 1;
    a *= widthPressure;
    b *= widthPressure;
    // The engine's floor for a brush of no size.
    if (a === 0) a = 1;
    if (b === 0) b = 1;
    return [a, b];
  }

  // The brush's frame is turned clockwise by φ = slant + direction + π/2,
  // so with no slant its width runs along -v and its height along +h.
  function brushToHost(phi, [ch, cv]) {
    const c = Math.cos(phi);
    const s = Math.sin(phi);
    return ([x, y]) => [ch + (x * c + y * s), cv + (y * c - x * s)];
  }

  function boundsOf(shapes) {
    let left = Infinity;
    let bottom = Infinity;
    let right = -Infinity;
    let top = -Infinity;
    for (const { points } of shapes) {
      for (const [h, v] of points) {
        left = Math.min(left, h);
        right = Math.max(right, h);
        bottom = Math.min(bottom, v);
        top = Math.max(top, v);
      }
    }
    return { left, bottom, right, top };
  }

  // The shapes' bounding box moved over every offset of a jitter box.
  function spread(shapes, jitterH, jitterV) {
    const box = boundsOf(shapes);
    return {
      ...rectangle(box.left + jitterH[0], box.bottom + jitterV[0], box.right + jitterH[1], box.top + jitterV[1]),
      dashed: true,
    };
  }

  const degenerate = ([low, high]) => low === high;

  function brushOutline(settings, at, pressure) {
    if (setting(settings, 'bristlesPerDab') <= 0) return [];
    const [a, b] = brushHalfSizes(settings, pressure);
    const phi = setting(settings, 'brushSlant') * DEGREE + HALF_PI;
    // The bristles move with the step's jitter, never scaled by pressure.
    const jitterH = range(settings, 'dabJitterHMin', 'dabJitterHMax');
    const jitterV = range(settings, 'dabJitterVMin', 'dabJitterVMax');
    const place = (centre) => {
      const toHost = brushToHost(phi, centre);
      return brushShapes(Math.trunc(setting(settings, 'brushShape')), a, b)
        .map(({ points, closed }) => ({ points: points.map(toHost), closed }));
    };
    const shapes = place([at[0] + middle(jitterH), at[1] + middle(jitterV)]);
    if (degenerate(jitterH) && degenerate(jitterV)) return shapes;
    return [...shapes, spread(place(at), jitterH, jitterV)];
  }

  // ---- The dab -----------------------------------------------------------------

  // Where the dab's centre may be before its jitter: a region of base
  // points B, carried to t B + (1 - t) P. Targets that need the page or the
  // view centre fall back to the pointer when the caller gives neither.
  // The increasing targets are drawn for the stroke's first dab (n = 0).
  function dabCentres(settings, at, context) {
    const t = setting(settings, 'interpolationAmount') * 0.01;
    const target = Math.trunc(setting(settings, 'interpolationTarget'));
    const centres = (context && context.centres) || {};
    const page = context && context.page;
    const [w, h] = page || [0, 0];
    let region = null; // base points B, as a polyline
    let closed = false;
    switch (target) {
      case 1: region = centres.view ? [centres.view] : null; break;
      case 2: if (page) { region = [[0, 0], [w, 0], [w, h], [0, h]]; closed = true; } break;
      case 3: region = [[0, 0]]; break;
      case 7: region = [centres.start || at]; break; // the next stroke starts at the pointer
      case 8: if (page) region = [[0, 0], [w, 0]]; break;
      case 9: if (page) region = [[0, h], [w, h]]; break;
      case 10: if (page) region = [[0, 0], [0, h]]; break;
      case 11: if (page) region = [[w, 0], [w, h]]; break;
      case 12: if (page) { region = [[0, 0], [w, 0], [w, h], [0, h]]; closed = true; } break;
      default: break; // the pointer itself (targets 0, 4, 5, 6 at n = 0)
    }
    if (!region || t === 0) return { points: [at], closed: false };
    return { points: region.map(([bh, bv]) => [t * bh + (1 - t) * at[0], t * bv + (1 - t) * at[1]]), closed };
  }

  // The dab: its symbol's box scaled about its centre by the dab's
  // scales, turned counter-clockwise by its angle, moved to its point.
  function dabOutline(settings, at, pressure, context) {
    if (!flag(settings, 'applyBristlesAndDab')) return [];
    const [width, height] = (context && context.symbol) || DEFAULT_SYMBOL_SIZE;
    const scales = dabScaleRanges(settings);
    const s = setting(settings, 'initialSize') * 0.01 * (flag(settings, 'pressureDabSize') ? pressure : 1);
    const sh = farthest(scales.h) * s;
    const sv = farthest(scales.v) * s;
    const angle = setting(settings, 'initialAngle') * DEGREE +
      middle(range(settings, 'dabAngleMin', 'dabAngleMax', DEGREE));
    const c = Math.cos(angle);
    const sn = Math.sin(angle);
    const shift = flag(settings, 'pressureDabShift') ? pressure : 1;
    const jitterH = range(settings, 'dabJitterHMin', 'dabJitterHMax').map((x) => x * shift);
    const jitterV = range(settings, 'dabJitterVMin', 'dabJitterVMax').map((x) => x * shift);
    const corners = [[-1, -1], [1, -1], [1, 1], [-1, 1]]
      .map(([x, y]) => [x * width * 0.5 * sh, y * height * 0.5 * sv])
      .map(([x, y]) => [x * c - y * sn, x * sn + y * c]);
    const box = (centre) => ({ points: corners.map(([x, y]) => [centre[0] + x, centre[1] + y]), closed: true });

    const region = dabCentres(settings, at, context);
    const regionBox = boundsOf([region]);
    const centre = [(regionBox.left + regionBox.right) / 2 + middle(jitterH),
      (regionBox.bottom + regionBox.top) / 2 + middle(jitterV)];
    const shapes = [box(centre)];
    if (region.points.length === 1 && degenerate(jitterH) && degenerate(jitterV)) return shapes;
    // Every place the dab may take: its box over the target's region and
    // the jitter's range.
    const spreadOver = boundsOf(region.points.map((p) => box(p)));
    shapes.push({
      ...rectangle(spreadOver.left + jitterH[0], spreadOver.bottom + jitterV[0],
        spreadOver.right + jitterH[1], spreadOver.top + jitterV[1]),
      dashed: true,
    });
    return shapes;
  }

  // outline(settings, at, pressure[, context]): the brush's area and the
  // dab at the pointer `at`, with the pen's pressure 0..1 (1 for a mouse).
  // context, optional: { symbol: [width, height] of the dab's symbol in
  // points, centres: as for guides (the view centre and start point for
  // the dab's target), page: [width, height] }.
  function outline(settings, at, pressure = 1, context = undefined) {
    const p = Number.isFinite(pressure) ? pressure : 1;
    return { brush: brushOutline(settings, at, p), dab: dabOutline(settings, at, p, context) };
  }

  // ---- The mirror modes --------------------------------------------------------

  // What each mode reflects about: its reference point, the axes through
  // it that it reflects across ('v' a vertical line, 'h' a horizontal one;
  // none for a reflection through the point), and its steps. A step is
  // [share of dx, share of W, share of dy, share of H], d being the
  // reference minus the pointer; copy i is the source moved by steps 1 to
  // i. In the order of the mirror popup.
  const MODES = [
    { name: 'No mirror / reflection', ref: null, axes: '', steps: [] },
    { name: 'Reflected about vertical view center', ref: 'view', axes: 'v', steps: [[2, 0, 0, 0]] },
    { name: 'Reflected about horizontal view center', ref: 'view', axes: 'h', steps: [[0, 0, 2, 0]] },
    { name: 'Close to vertical center', ref: 'view', axes: 'v', steps: [[-2, 0, 0, 0]] },
    { name: 'Tile around document view center', ref: 'view', axes: 'vh',
      steps: [[2, 0, 0, 0], [0, 0, 2, 0], [-2, 0, 0, 0]] },
    { name: 'Reflected diagonal about view center', ref: 'view', axes: '', steps: [[2, 0, 2, 0]] },
    { name: 'Triangular', ref: 'view', axes: 'vh', steps: [[2, 0, 0, 0], [-1, 0, 2, 0]] },
    { name: 'Tile around document center', ref: 'page', axes: 'vh',
      steps: [[2, 0, 0, 0], [0, 0, 2, 0], [-2, 0, 0, 0]] },
    { name: 'Four about vertical view center', ref: 'view', axes: 'v',
      steps: [[0.5, 0, 0, 0], [1, 0, 0, 0], [0.5, 0, 0, 0]] },
    { name: 'Four about horizontal view center', ref: 'view', axes: 'h',
      steps: [[0, 0, 0.5, 0], [0, 0, 1, 0], [0, 0, 0.5, 0]] },
    { name: 'Horizontal view center variant', ref: 'view', axes: 'h',
      steps: [[0, 0.05, 0.5, 0], [0, 0.1, 1, 0], [0, 0.15, 0.5, 0]] },
    { name: 'Four diagonal about view center', ref: 'view', axes: '',
      steps: [[0.5, 0, 0.5, 0], [1, 0, 1, 0], [0.5, 0, 0.5, 0]] },
    { name: 'Eight about horizontal view center', ref: 'view', axes: 'h',
      steps: [[0, 0, 0.25, 0], [0, 0, 0.25, 0], [0, 0, 0.25, 0], [0, 0, 0.5, 0],
        [0, 0, 0.25, 0], [0, 0, 0.25, 0], [0, 0, 0.25, 0]] },
    { name: 'Reflected about vertical start point', ref: 'start', axes: 'v', steps: [[2, 0, 0, 0]] },
    { name: 'Reflected about horizontal start point', ref: 'start', axes: 'h', steps: [[0, 0, 2, 0]] },
    // The two [R] modes scale d by 4r, r drawn at mouse down: the page
    // cannot know where their copies go, only the line they measure from.
    { name: 'Vertical start point variant [R]', ref: 'start', axes: 'v', random: true, steps: [[1, 0, 0, 0]] },
    { name: 'Horizontal start point variant [R]', ref: 'start', axes: 'h', random: true, steps: [[0, 0, 1, 0]] },
    { name: 'Tile around start point', ref: 'start', axes: 'vh',
      steps: [[2, 0, 0, 0], [0, 0, 2, 0], [-2, 0, 0, 0]] },
    { name: 'Reflected about vertical last point', ref: 'last', axes: 'v', steps: [[2, 0, 0, 0]] },
    { name: 'Reflected about vertical start point +', ref: 'start', axes: 'v', steps: [[2, 0, 0, 0.05]] },
    { name: 'Reflected about horizontal start point +', ref: 'start', axes: 'h', steps: [[0, 0.05, 2, 0]] },
    { name: '4 - Reflected about horizontal start point +', ref: 'start', axes: 'h',
      steps: [[0, 0.05, 2, 0], [0, 0.05, 0, 0], [0, 0.05, 0, 0]] },
    { name: 'Reversed', ref: 'start', axes: '', steps: [[2, 0, 2, 0]] },
  ];

  const POINT_LABELS = { view: 'view centre', page: 'page centre', start: 'stroke start', last: 'last point' };

  // The mode's reference point and which centre it is, or null when it is
  // not known yet. The last point is the previous stroke's end; before any
  // stroke has ended the engine takes the start point in its place.
  function reference(mode, centres, page) {
    switch (mode.ref) {
      case 'view': return centres.view ? { at: centres.view, kind: 'view' } : null;
      case 'page':
        if (centres.page) return { at: centres.page, kind: 'page' };
        return page ? { at: [page[0] / 2, page[1] / 2], kind: 'page' } : null;
      case 'start': return centres.start ? { at: centres.start, kind: 'start' } : null;
      case 'last':
        if (centres.last) return { at: centres.last, kind: 'last' };
        return centres.start ? { at: centres.start, kind: 'start' } : null;
      default: return null;
    }
  }

  function axisLines(axes, [rh, rv], page) {
    const [w, h] = page || [0, 0];
    const margin = Math.max(w, h) * MARGIN_SHARE;
    const lines = [];
    if (axes.includes('v')) lines.push({ from: [rh, -margin], to: [rh, h + margin] });
    if (axes.includes('h')) lines.push({ from: [-margin, rv], to: [w + margin, rv] });
    return lines;
  }

  // Where the copies of a dab centred on the pointer go: the steps add up.
  function copyCentres(mode, ref, at, page) {
    if (mode.random) return [];
    const [w, h] = page || [0, 0];
    const dx = ref[0] - at[0];
    const dy = ref[1] - at[1];
    let ch = at[0];
    let cv = at[1];
    return mode.steps.map(([sdx, sw, sdy, sh]) => {
      ch += sdx * dx + sw * w;
      cv += sdy * dy + sh * h;
      return [ch, cv];
    });
  }

  // guides(settings, centres, page[, at]): the mirror mode's axes across
  // the page and its centre. centres = { view, page, start, last }, each
  // [h, v] or null; page = [width, height]. With the pointer `at`, also
  // where the copies of a dab there would go (none for the [R] modes).
  function guides(settings, centres, page, at = undefined) {
    const value = Math.trunc(setting(settings, 'mirrorMode'));
    const mode = MODES[value] || MODES[0];
    const none = { lines: [], points: [], copies: [], label: mode.name };
    if (!mode.ref) return none;
    const known = centres || {};
    const ref = reference(mode, known, page);
    if (!ref) {
      return { ...none, label: `${mode.name} (from the next stroke's start)` };
    }
    let label = mode.name;
    if (mode.ref === 'last' && ref.kind === 'start') label += ' (the stroke start until a stroke has ended)';
    return {
      lines: axisLines(mode.axes, ref.at, page),
      points: [{ at: ref.at, label: POINT_LABELS[ref.kind] }],
      copies: at ? copyCentres(mode, ref.at, at, page) : [],
      label,
    };
  }

  globalThis.KadrelleBrush = { outline, guides };
})();
