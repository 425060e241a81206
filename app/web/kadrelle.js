// The page of `kadrelle serve`: the document, the tool's art over it, the
// symbol palette and the tool under the pointer. Every pointer event goes to
// the server as one tool message; what it paints comes back as changes and
// is drawn in the next frame. The document is one picture (the server's SVG
// of it, without what could run script); the tool's art is drawn on a
// canvas, each symbol's picture made once and every instance drawn as its
// transform. The options dialog is drawn from the server's dialog manager,
// and every click, tick, typed number and popup choice goes back to it.
'use strict';

(() => {
  // The keys that hold the tool's modifier flags, by the session's names.
  const MODIFIER_KEYS = { KeyS: 'shrink', KeyP: 'pause', KeyT: 'targetOnly' };
  // Pointer events sent in one request at most; the rest wait for the next.
  const BATCH = 2000;
  // How often a page that does nothing asks what other pages changed.
  const POLL_MS = 2000;
  // The view: zoom steps, its limits against the fitted zoom, and the
  // pause after a zoom or pan before the art is drawn again at the new
  // scale (until then the last drawing is shown scaled).
  const ZOOM_STEP = 1.25;
  const ZOOM_RANGE = [1 / 20, 400];
  const SETTLE_MS = 150;
  // Drawing the whole art takes slices of a frame, so the page keeps
  // answering the pointer while a full page is drawn.
  const SLICE_MS = 12;
  // A symbol's picture is rasterised at a power of two of this many pixels
  // per unit, no larger than this.
  const RASTER_MAX = 2048;
  // The palette's pictures given to the browser in one idle moment.
  const THUMBNAILS_A_FRAME = 4;

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');          // the element the pointer paints on
  const stage = $('stage');            // the document and the art, moved together
  const backdrop = $('document');      // the document's picture
  const artCanvas = $('art');          // the tool's art
  const overlay = $('overlay');        // the brush outline and the guides
  const artContext = artCanvas.getContext('2d');
  const overlayContext = overlay.getContext('2d');

  // This page's name for the server: its strokes are its own.
  const client = Math.random().toString(36).slice(2) + Date.now().toString(36);

  let loaded = false;
  let palette = [];       // the palette's symbols: {id, name, section, box, extent}, in palette order
  let sections = [];
  let settings = {};      // every setting by name, as the server has them
  let page = [0, 0];      // in points
  let viewBox = [0, 0, 1, 1];  // the document's user units on the page
  let mark = null;        // what this page has of the painting
  let status = { strokes: 0, redo: 0, strokeOpen: false, dialogOpen: false, selectedSymbol: null };
  let dialog = null;      // the dialog shown, as the server described it
  let cursorShown = null;
  let readyNow = false;   // the first painting is on screen

  const queue = [];       // pointer events waiting to be sent
  let stroke = null;      // this page's stroke under way: its pointer
  let openOnServer = false; // the server has this page's stroke under way
  let pending = 0;        // requests under way
  const held = new Set(); // modifier flags held
  const latencies = [];   // ms from a pointer event to the frame that showed its reply
  let waitingFrame = [];  // time stamps of events answered, to be shown in the next frame

  class ApiError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }

  async function api(method, path, body) {
    pending += 1;
    try {
      const init = { method, headers: {} };
      if (body !== undefined) {
        init.headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(body);
      }
      const response = await fetch(path, init);
      let data = null;
      try {
        data = await response.json();
      } catch {
        data = { error: response.statusText };
      }
      if (!response.ok) throw new ApiError(response.status, (data && data.error) || response.statusText);
      return data;
    } finally {
      pending -= 1;
    }
  }

  // A text shown, written only when it changes: a write makes the browser
  // lay out what holds it again, the palette's thousands of buttons too.
  function setText(id, text) {
    const element = $(id);
    if (element.textContent !== text) element.textContent = text;
  }

  function say(text, error = false) {
    const message = $('message');
    if (message.textContent !== text) message.textContent = text;
    if (message.classList.contains('error') !== error) message.classList.toggle('error', error);
  }

  function fail(error) {
    say(error instanceof ApiError ? error.message : `The server cannot be reached (${error.message}).`, true);
  }

  // ---- The view ----------------------------------------------------------------
  // A page point (x, y) in points, y down, is on the canvas element at
  // (x * zoom + x0, y * zoom + y0) CSS pixels; the host's point (h, v) is
  // the page point (h, height - v).

  const view = { zoom: 1, x: 0, y: 0 };
  let fitted = true;      // the page fits the window, as it opened
  let drawnView = null;   // the view the art canvas holds

  // The canvas element's size, as last laid out: read from the layout
  // only when it changes, as reading it would lay the page out again.
  let shownSize = null;
  function canvasSize() {
    if (!shownSize) shownSize = [canvas.clientWidth, canvas.clientHeight];
    return shownSize;
  }

  function fitZoom() {
    const [width, height] = canvasSize();
    const margin = Math.max(page[0], page[1]) * 0.04;
    return Math.max(1e-6, Math.min(width / (page[0] + 2 * margin), height / (page[1] + 2 * margin)));
  }

  function fit() {
    const [width, height] = canvasSize();
    view.zoom = fitZoom();
    view.x = (width - page[0] * view.zoom) / 2;
    view.y = (height - page[1] * view.zoom) / 2;
    fitted = true;
    viewChanged();
  }

  // Zoom by a factor about a point of the canvas element.
  function zoomAbout(factor, sx, sy) {
    const fitting = fitZoom();
    const zoom = Math.min(fitting * ZOOM_RANGE[1], Math.max(fitting * ZOOM_RANGE[0], view.zoom * factor));
    const k = zoom / view.zoom;
    view.x = sx - (sx - view.x) * k;
    view.y = sy - (sy - view.y) * k;
    view.zoom = zoom;
    fitted = false;
    viewChanged();
  }

  function panBy(dx, dy) {
    view.x += dx;
    view.y += dy;
    fitted = false;
    viewChanged();
  }

  // The host point under a point of the canvas element.
  function hostAt(sx, sy) {
    return { h: (sx - view.x) / view.zoom, v: page[1] - (sy - view.y) / view.zoom };
  }

  // The centre of what the window shows, as the host's view centre: the
  // page's centre while the page fits, as the view opened.
  function viewCentre() {
    if (fitted) return [Math.fround(page[0] / 2), Math.fround(page[1] / 2)];
    const [width, height] = canvasSize();
    const { h, v } = hostAt(width / 2, height / 2);
    return [Math.fround(h), Math.fround(v)];
  }

  function viewChanged() {
    showCounts();
    placeStage();
    scheduleOverlay();
    scheduleRedraw(SETTLE_MS);
  }

  // The document's picture and the art canvas show what they were drawn
  // for, moved and scaled to the view now.
  function placeStage() {
    if (!drawnView) return;
    const k = view.zoom / drawnView.zoom;
    stage.style.transform = `matrix(${k}, 0, 0, ${k}, ${view.x - drawnView.x * k}, ${view.y - drawnView.y * k})`;
  }

  function sizeCanvases() {
    const [width, height] = canvasSize();
    const ratio = window.devicePixelRatio || 1;
    for (const element of [artCanvas, overlay]) {
      element.width = Math.max(1, Math.round(width * ratio));
      element.height = Math.max(1, Math.round(height * ratio));
      element.style.width = `${width}px`;
      element.style.height = `${height}px`;
    }
  }

  new ResizeObserver(() => {
    shownSize = null;
    if (!loaded) return;
    sizeCanvases();
    if (fitted) fit();
    else viewChanged();
    scheduleRedraw(0);
  }).observe(canvas);

  // ---- The tool's art ----------------------------------------------------------
  // Per layer, its art in paint order: [palette index, matrix (6 numbers,
  // the document's user units), transform text, expanded].

  let layers = [];
  let artCount = 0;       // instances, not expanded art: what instances() lists

  // "matrix(a b c d e f)", as the server writes it.
  function parseMatrix(transform) {
    const numbers = transform.slice(7, -1).split(' ');
    const m = new Float64Array(6);
    for (let i = 0; i < 6; i += 1) m[i] = Number(numbers[i]);
    return numbers.length === 6 && m.every(Number.isFinite) ? m : new Float64Array([1, 0, 0, 1, 0, 0]);
  }

  function addArt(list) {
    let top = layers.length - 1;
    while (top >= 0 && layers[top].length === 0) top -= 1;
    let onTop = true;
    const added = [];
    for (const [layer, symbol, transform, expanded] of list) {
      while (layers.length <= layer) layers.push([]);
      if (layer < top) onTop = false;
      top = Math.max(top, layer);
      const item = [symbol, parseMatrix(transform), transform, expanded];
      layers[layer].push(item);
      added.push(item);
      if (!expanded) artCount += 1;
    }
    return { added, onTop };
  }

  // How much a matrix enlarges: the square root of its area's factor.
  const scaleOf = (m) => Math.sqrt(Math.abs(m[0] * m[3] - m[1] * m[2]));

  // ---- Symbol pictures ---------------------------------------------------------

  const pictures = new Map();  // palette index -> {image, promise, raster, scale, wanted, failed}

  function pictureOf(symbol) {
    let picture = pictures.get(symbol);
    if (!picture) {
      const image = new Image();
      picture = { image, raster: null, scale: 0, wanted: 0, failed: false, maxScale: 0 };
      picture.promise = new Promise((resolve) => {
        image.onload = () => resolve();
        image.onerror = () => {
          picture.failed = true;
          resolve();
        };
      });
      image.src = `/api/symbol-image?index=${symbol}`;
      pictures.set(symbol, picture);
    }
    return picture;
  }

  // Pixels per unit of the symbol's box that an instance of this scale
  // needs at the view's zoom.
  function neededScale(picture, symbol, instanceScale) {
    const [, , w, h] = palette[symbol].box;
    const pageScale = Math.max(page[0] / viewBox[2], page[1] / viewBox[3]);
    const wanted = view.zoom * (window.devicePixelRatio || 1) * pageScale * Math.max(instanceScale, 1e-3);
    const limit = RASTER_MAX / Math.max(w, h, 1e-6);
    return Math.min(limit, 2 ** Math.ceil(Math.log2(Math.max(wanted, 1e-3))));
  }

  // Rasterise a picture at this scale; resolves when done.
  async function raster(symbol, scale) {
    const picture = pictureOf(symbol);
    await picture.promise;
    if (picture.failed || picture.scale === scale) return;
    const [, , w, h] = palette[symbol].box;
    const width = Math.max(1, Math.ceil(w * scale));
    const height = Math.max(1, Math.ceil(h * scale));
    const target = document.createElement('canvas');
    target.width = width;
    target.height = height;
    target.getContext('2d').drawImage(picture.image, 0, 0, width, height);
    picture.raster = target;
    picture.scale = scale;
  }

  // The picture of the symbol the tool will paint, made before the stroke
  // asks for it.
  function prefetchPicture(symbol) {
    if (!loaded || !palette[symbol]) return;
    const picture = pictureOf(symbol);
    if (picture.raster || picture.prefetching) return;
    picture.prefetching = true;
    picture.maxScale = Math.max(picture.maxScale, 1);
    raster(symbol, neededScale(picture, symbol, picture.maxScale));
  }

  // The rasters the art needs at the view's zoom, made; true when any had
  // to be made again.
  async function prepareRasters() {
    const scales = new Map();
    for (const layer of layers) {
      for (const [symbol, m] of layer) {
        const s = scaleOf(m);
        if (!(scales.get(symbol) >= s)) scales.set(symbol, s);
      }
    }
    const jobs = [];
    for (const [symbol, s] of scales) {
      const picture = pictureOf(symbol);
      picture.maxScale = Math.max(picture.maxScale, s);
      const needed = neededScale(picture, symbol, picture.maxScale);
      if (picture.scale !== needed) jobs.push(raster(symbol, needed));
    }
    await Promise.all(jobs);
    return jobs.length > 0;
  }

  // ---- Drawing -----------------------------------------------------------------

  // The canvas pixel transform of the document's user units at a view.
  function baseMatrix(at) {
    const ratio = window.devicePixelRatio || 1;
    const sx = page[0] / viewBox[2];
    const sy = page[1] / viewBox[3];
    const k = at.zoom * ratio;
    return [k * sx, k * sy, ratio * at.x - k * sx * viewBox[0], ratio * at.y - k * sy * viewBox[1]];
  }

  // One art object on a 2D context whose view is `base`; false when its
  // picture is not ready.
  function drawItem(context, base, width, height, [symbol, m]) {
    const picture = pictures.get(symbol);
    if (!picture || !picture.raster) return picture ? picture.failed : false;
    const [ax, ay, bx, by] = base;
    const a = ax * m[0];
    const b = ay * m[1];
    const c = ax * m[2];
    const d = ay * m[3];
    const e = ax * m[4] + bx;
    const f = ay * m[5] + by;
    const [x, y, w, h] = palette[symbol].box;
    // Off the canvas: nothing to draw.
    const cx = a * (x + w / 2) + c * (y + h / 2) + e;
    const cy = b * (x + w / 2) + d * (y + h / 2) + f;
    const r = (Math.abs(a) + Math.abs(b) + Math.abs(c) + Math.abs(d)) * (w + h) / 2;
    if (cx + r < 0 || cy + r < 0 || cx - r > width || cy - r > height) return true;
    context.setTransform(a, b, c, d, e, f);
    context.drawImage(picture.raster, x, y, w, h);
    return true;
  }

  // The whole art, drawn again for the view now: in slices, on a canvas
  // of its own, shown when it is done. A newer redraw stops an older one.
  let redrawTimer = null;
  let redrawing = null;
  let redrawNeeded = false;
  let drawnGeneration = 0;  // drawings of the whole shown so far

  function scheduleRedraw(delay) {
    redrawNeeded = true;
    clearTimeout(redrawTimer);
    redrawTimer = setTimeout(() => {
      redrawTimer = null;
      redraw();
    }, delay);
  }

  async function redraw() {
    if (!loaded) return;
    const run = {};
    redrawing = run;
    redrawNeeded = false;
    await prepareRasters();
    if (redrawing !== run) return;
    const at = { ...view };
    sliceStart = performance.now();
    const target = document.createElement('canvas');
    target.width = artCanvas.width;
    target.height = artCanvas.height;
    const context = target.getContext('2d');
    const base = baseMatrix(at);
    let missing = false;
    for (let l = 0; l < layers.length; l += 1) {
      const layer = layers[l];
      for (let i = 0; i < layer.length; i += 1) {
        if (!drawItem(context, base, target.width, target.height, layer[i])) missing = true;
        if ((i & 255) === 255 && performance.now() - sliceStart > SLICE_MS) {
          await nextFrame();
          if (redrawing !== run) return;
        }
      }
    }
    // Shown: the art canvas holds the drawing at this view.
    artContext.setTransform(1, 0, 0, 1, 0, 0);
    artContext.clearRect(0, 0, artCanvas.width, artCanvas.height);
    artContext.drawImage(target, 0, 0);
    drawnView = at;
    drawnGeneration += 1;
    placeDocument(at);
    placeStage();
    redrawing = null;
    if (missing) scheduleRedraw(SETTLE_MS);
    frameDrawn();
  }

  let sliceStart = performance.now();
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
    sliceStart = performance.now();
    resolve();
  }));

  function placeDocument(at) {
    Object.assign(backdrop.style, {
      left: `${at.x}px`, top: `${at.y}px`, width: `${page[0] * at.zoom}px`, height: `${page[1] * at.zoom}px`,
    });
    const sheet = $('sheet');
    Object.assign(sheet.style, {
      left: `${at.x}px`, top: `${at.y}px`, width: `${page[0] * at.zoom}px`, height: `${page[1] * at.zoom}px`,
    });
  }

  // New art on top of what is drawn: drawn now onto the shown canvas (at
  // the view it holds); art under other art, or a picture not ready, asks
  // for the whole to be drawn again.
  // True when they are drawn now; else the redraw to come draws them.
  async function drawAdded({ added, onTop }) {
    if (!onTop) {
      scheduleRedraw(0);
      return false;
    }
    const generation = drawnGeneration;
    // A symbol drawn for the first time, or larger than its picture was
    // made for, gets its picture first.
    const jobs = [];
    for (const [symbol, m] of added) {
      const picture = pictureOf(symbol);
      const s = scaleOf(m);
      if (s <= picture.maxScale && picture.raster) continue;
      picture.maxScale = Math.max(picture.maxScale, s);
      const needed = neededScale(picture, symbol, picture.maxScale);
      if (!picture.raster || needed > picture.scale) jobs.push(raster(symbol, needed));
    }
    await Promise.all(jobs);
    // The first drawing, under way, draws them; a drawing of the whole
    // shown meanwhile has them already (drawn twice, what is translucent
    // would darken).
    if (!drawnView || drawnGeneration !== generation) return drawnGeneration !== generation;
    const base = baseMatrix(drawnView);
    for (const item of added) drawItem(artContext, base, artCanvas.width, artCanvas.height, item);
    return true;
  }

  // The next frame shows what was drawn: the events it answers have their
  // time from event to frame.
  function frameDrawn() {
    if (waitingFrame.length === 0) return;
    const stamps = waitingFrame;
    waitingFrame = [];
    requestAnimationFrame(() => {
      const now = performance.now();
      for (const stamp of stamps) latencies.push(now - stamp);
    });
  }

  // ---- The painting ------------------------------------------------------------

  function applyState(state) {
    page = state.page;
    viewBox = state.viewBox;
    palette = state.palette;
    sections = state.sections;
    mark = state.mark;
    layers = [];
    artCount = 0;
    const firstLoad = !loaded;
    loaded = true;
    if (firstLoad) {
      sizeCanvases();
      fit();
      if (state.document) backdrop.src = `/api/document?v=${Date.now()}`;
      else backdrop.removeAttribute('src');
      showPalette();
    }
    addArt(state.art);
    applyStatus(state.status);
    showCursor(state.cursor);
    if (state.dialog) showDialog(state.dialog);
    else hideDialog();
    showCounts();
    return (async () => {
      redrawing = null;
      clearTimeout(redrawTimer);
      await redraw();
      if (firstLoad) {
        if (state.document && !backdrop.complete) await new Promise((resolve) => {
          backdrop.onload = resolve;
          backdrop.onerror = resolve;
        });
        readyNow = true;
      }
    })();
  }

  async function loadState() {
    await applyState(await api('GET', '/api/state'));
  }

  // Art that the server painted since this page's mark, drawn on top of its
  // layer; a change that cannot be drawn so loads the whole painting.
  async function applyChanges(changes) {
    if (changes.full) {
      await loadState();
      return true;
    }
    const added = addArt(changes.art);
    mark = changes.mark;
    showCounts();
    let drawn = await drawAdded(added);
    if (changes.more) {
      const query = new URLSearchParams({ epoch: mark.epoch, art: mark.art, layers: mark.layers });
      const reply = await api('GET', `/api/changes?${query}`);
      drawn = (await applyChanges(reply.changes)) && drawn;
    }
    return drawn;
  }

  function showCounts() {
    const count = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;
    setText('counts', `${count(artCount, 'instance')} · ${count(status.strokes, 'stroke')}`);
    setText('zoom', loaded ? `${Math.round((view.zoom / fitZoom()) * 100)} % of the fitted page` : '');
  }

  let pressedSymbol = null;  // the palette button shown pressed
  let paletteMarked = false;

  function applyStatus(next) {
    status = next;
    settings = status.settings || settings;
    $('undo').disabled = status.strokes === 0;
    $('redo').disabled = !status.redo;
    $('clear').disabled = status.strokes === 0;
    // Only the buttons whose state changed: a library has thousands.
    if (status.selectedSymbol !== pressedSymbol || !paletteMarked) {
      for (const index of [pressedSymbol, status.selectedSymbol]) {
        const button = index === null ? null : $('palette').querySelector(`button[data-index="${index}"]`);
        if (button) button.setAttribute('aria-pressed', String(index === status.selectedSymbol));
      }
      pressedSymbol = status.selectedSymbol;
      paletteMarked = true;
    }
    setText('palette-note', status.selectedSymbol === null
      ? 'No symbol selected: the tool paints the first one.' : `Painting with ${palette[status.selectedSymbol].name}.`);
    prefetchPicture(status.selectedSymbol ?? 0);
    showCounts();
    scheduleOverlay();
  }

  // ---- The palette -------------------------------------------------------------
  // A grid of the symbols' pictures by section (the document's, then each
  // library's), each named by its title or id; pictures load as they
  // scroll into sight.

  function showPalette() {
    const list = $('palette');
    const groups = sections.map((name) => {
      const section = document.createElement('section');
      const heading = document.createElement('h3');
      heading.textContent = name;
      const grid = document.createElement('div');
      grid.className = 'grid';
      section.append(heading, grid);
      return { section, grid, count: 0 };
    });
    palette.forEach(({ name, id, section }, index) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.index = index;
      button.dataset.search = `${name} ${id}`.toLowerCase();
      button.title = `${name}${name === id ? '' : ` (${id})`}: click to select; click again to select none`;
      const image = document.createElement('img');
      image.decoding = 'async';
      image.alt = '';
      image.dataset.src = `/api/symbol-image?index=${index}`;
      thumbnails.observe(image);
      const label = document.createElement('span');
      label.textContent = name;
      button.append(image, label);
      const group = groups[section] || groups[0];
      group.grid.appendChild(button);
      group.count += 1;
    });
    list.replaceChildren(...groups.filter((group) => group.count > 0).map((group) => group.section));
    for (const button of list.querySelectorAll('button')) button.setAttribute('aria-pressed', 'false');
    pressedSymbol = null;
    paletteMarked = false;
    filterPalette();
  }

  // The pictures load as they come into sight, a few at a time while the
  // page has nothing else to do: a painter's first strokes do not wait for
  // a library's pictures.
  const toLoad = new Set();
  let loading = false;
  const thumbnails = new IntersectionObserver((entries) => {
    for (const { target, isIntersecting } of entries) {
      if (isIntersecting) toLoad.add(target);
      else toLoad.delete(target);
    }
    loadThumbnails();
  }, { root: $('palette'), rootMargin: '150px' });

  function loadThumbnails() {
    if (loading || toLoad.size === 0) return;
    loading = true;
    const idle = window.requestIdleCallback || ((f) => setTimeout(() => f({ timeRemaining: () => 8 }), 16));
    idle((deadline) => {
      loading = false;
      // Not while a stroke is under way: its events come first.
      if (stroke) {
        setTimeout(loadThumbnails, 250);
        return;
      }
      let given = 0;
      for (const image of toLoad) {
        // Drawing a picture takes the next frame's time: a few a frame.
        if (deadline.timeRemaining() <= 1 || given === THUMBNAILS_A_FRAME) break;
        given += 1;
        toLoad.delete(image);
        thumbnails.unobserve(image);
        image.src = image.dataset.src;
      }
      loadThumbnails();
    }, { timeout: 1000 });
  }

  // Only the symbols whose name or id holds what the search field holds.
  function filterPalette() {
    const words = $('palette-search').value.trim().toLowerCase().split(/\s+/).filter(Boolean);
    let shown = 0;
    for (const section of $('palette').children) {
      let any = false;
      for (const button of section.querySelectorAll('button')) {
        const match = words.every((word) => button.dataset.search.includes(word));
        button.hidden = !match;
        any = any || match;
        if (match) shown += 1;
      }
      section.hidden = !any;
    }
    $('palette-count').textContent = words.length === 0 ? `${palette.length} symbols` : `${shown} of ${palette.length} symbols`;
  }
  $('palette-search').addEventListener('input', filterPalette);

  $('palette').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-index]');
    if (button) chooseSymbol(Number(button.dataset.index));
  });

  async function chooseSymbol(index) {
    try {
      const reply = await api('POST', '/api/symbol', { symbol: status.selectedSymbol === index ? null : index });
      applyStatus(reply.status);
      say('');
    } catch (error) {
      fail(error);
    }
  }

  // ---- The brush outline and the guides ----------------------------------------

  let pointer = null;     // where the pointer is over the canvas element, or null
  let guidesShown = true;
  let strokeStart = null; // host points: the stroke under way's first, the last stroke's last
  let lastPoint = null;
  let overlayQueued = false;

  function scheduleOverlay() {
    if (overlayQueued) return;
    overlayQueued = true;
    requestAnimationFrame(() => {
      overlayQueued = false;
      drawOverlay();
    });
  }

  function drawOverlay() {
    const context = overlayContext;
    const ratio = window.devicePixelRatio || 1;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, overlay.width, overlay.height);
    if (!loaded || !window.KadrelleBrush) return;
    // Host points to the overlay's pixels.
    context.setTransform(ratio * view.zoom, 0, 0, -ratio * view.zoom, ratio * view.x, ratio * (view.y + page[1] * view.zoom));
    const pixel = 1 / (ratio * view.zoom);
    const path = (points, closed) => {
      context.beginPath();
      points.forEach(([h, v], i) => (i === 0 ? context.moveTo(h, v) : context.lineTo(h, v)));
      if (closed) context.closePath();
    };
    if (guidesShown) {
      const guides = window.KadrelleBrush.guides(settings, centresNow(), page);
      context.lineWidth = pixel;
      context.strokeStyle = 'rgba(214, 40, 120, 0.8)';
      context.setLineDash([6 * pixel, 4 * pixel]);
      for (const { from, to } of guides.lines) {
        path([from, to], false);
        context.stroke();
      }
      context.setLineDash([]);
      context.fillStyle = 'rgba(214, 40, 120, 0.9)';
      for (const { at: [h, v] } of guides.points) {
        context.beginPath();
        context.arc(h, v, 4 * pixel, 0, 2 * Math.PI);
        context.fill();
      }
      setText('guides-label', guides.label);
    } else {
      setText('guides-label', 'Guides hidden (G shows them)');
    }
    if (dialog) return;
    const outline = outlineNow();
    if (!outline) return;
    const shapes = [
      ...outline.dab.map((shape) => ({ ...shape, colour: 'rgba(20, 90, 200, 0.9)' })),
      ...outline.brush.map((shape) => ({ ...shape, colour: 'rgba(10, 10, 10, 0.85)' })),
    ];
    for (const { points, closed, dashed, colour } of shapes) {
      context.setLineDash(dashed ? [4 * pixel, 3 * pixel] : []);
      // A light edge under a dark one: seen on any colour.
      path(points, closed);
      context.lineWidth = 3 * pixel;
      context.strokeStyle = 'rgba(255, 255, 255, 0.7)';
      context.stroke();
      context.lineWidth = pixel;
      context.strokeStyle = colour;
      context.stroke();
    }
    context.setLineDash([]);
  }

  // The centres the mirror modes and dab targets turn about, now.
  function centresNow() {
    return { view: viewCentre(), page: [page[0] / 2, page[1] / 2], start: strokeStart, last: lastPoint };
  }

  // The outline at the pointer, in host points (null off the canvas): the
  // brush and the dab of the symbol the tool paints.
  function outlineNow() {
    if (!pointer || !window.KadrelleBrush) return null;
    const at = hostAt(pointer.x, pointer.y);
    const selected = status.selectedSymbol ?? 0;
    const symbol = palette[selected] && palette[selected].extent;
    return window.KadrelleBrush.outline(settings, [at.h, at.v], pointer.pressure ?? 1,
      { symbol: symbol && symbol[0] > 0 ? symbol : undefined, centres: centresNow(), page });
  }

  // ---- The tool ----------------------------------------------------------------

  function elementPoint(event) {
    const rect = canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  }

  function pointAt(event, pen) {
    const { x, y } = elementPoint(event);
    const { h, v } = hostAt(x, y);
    const point = { h, v };
    point.pressure = pen ? Math.max(0, Math.min(255, Math.round(event.pressure * 255))) : 255;
    if (held.size > 0) point.modifiers = [...held];
    return point;
  }

  // Panning: with the middle button, or the left with the space bar held.
  let panning = null;
  let spaceHeld = false;

  // Two fingers on a touch screen zoom and pan: the page point between
  // them stays between them. A stroke the first finger began ends there.
  const touches = new Map();  // pointer id -> where on the canvas element
  let pinch = null;           // the two fingers' distance and middle

  function pinchNow() {
    const [a, b] = [...touches.values()];
    return { distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)), x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (!loaded || dialog) return;
    if (event.pointerType === 'touch') {
      touches.set(event.pointerId, elementPoint(event));
      if (touches.size >= 2) {
        event.preventDefault();
        canvas.setPointerCapture(event.pointerId);
        if (stroke && touches.has(stroke.pointerId)) releaseStroke(event.timeStamp);
        if (touches.size === 2) pinch = pinchNow();
        return;
      }
    }
    if (event.button === 1 || (event.button === 0 && spaceHeld)) {
      event.preventDefault();
      canvas.setPointerCapture(event.pointerId);
      panning = { pointerId: event.pointerId, x: event.clientX, y: event.clientY };
      canvas.classList.add('panning');
      return;
    }
    if (event.button !== 0 || stroke) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    const pen = event.pointerType === 'pen';
    stroke = { pointerId: event.pointerId, pen };
    const down = pointAt(event, pen);
    strokeStart = [down.h, down.v];
    queue.push({ event: { down, pen, view: viewCentre() }, stamp: event.timeStamp });
    scheduleOverlay();
    send();
  });

  // The middle button pans here, neither scrolls nor pastes.
  canvas.addEventListener('mousedown', (event) => {
    if (event.button === 1) event.preventDefault();
  });
  canvas.addEventListener('auxclick', (event) => event.preventDefault());

  canvas.addEventListener('pointermove', (event) => {
    const at = elementPoint(event);
    if (touches.has(event.pointerId)) {
      touches.set(event.pointerId, at);
      if (pinch && touches.size === 2) {
        const now = pinchNow();
        zoomAbout(now.distance / pinch.distance, pinch.x, pinch.y);
        panBy(now.x - pinch.x, now.y - pinch.y);
        pinch = now;
        return;
      }
    }
    pointer = { x: at.x, y: at.y, pressure: event.pointerType === 'pen' && event.buttons ? event.pressure : 1 };
    scheduleOverlay();
    if (panning && event.pointerId === panning.pointerId) {
      panBy(event.clientX - panning.x, event.clientY - panning.y);
      panning.x = event.clientX;
      panning.y = event.clientY;
      return;
    }
    if (!RAW_MOVES) takeDrags(event);
  });

  // The stroke's moves go to the server as they come: as raw updates where
  // the browser has them (a move as soon as the pointer makes it, not at the
  // next frame), else as the frame's moves, each coalesced one a drag.
  const RAW_MOVES = 'onpointerrawupdate' in window;
  function takeDrags(event) {
    if (!stroke || event.pointerId !== stroke.pointerId || stroke.refused) return;
    const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    for (const move of moves.length > 0 ? moves : [event]) {
      const drag = pointAt(move, stroke.pen);
      lastPoint = [drag.h, drag.v];
      queue.push({ event: { drag }, stamp: move.timeStamp });
    }
    send();
  }
  if (RAW_MOVES) canvas.addEventListener('pointerrawupdate', takeDrags);

  canvas.addEventListener('pointerleave', () => {
    pointer = null;
    scheduleOverlay();
  });

  const endStroke = (event) => {
    if (touches.delete(event.pointerId) && touches.size < 2) pinch = null;
    if (panning && event.pointerId === panning.pointerId) {
      panning = null;
      canvas.classList.remove('panning');
      return;
    }
    if (!stroke || event.pointerId !== stroke.pointerId) return;
    releaseStroke(event.timeStamp);
  };
  function releaseStroke(stamp) {
    const { refused } = stroke;
    stroke = null;
    if (refused) return;
    queue.push({ event: { up: null }, stamp });
    send();
  }
  // A page hidden or closed mid-stroke releases the mouse where it was: the
  // waiting events and the release go in a request that outlives the page.
  const leave = () => {
    if (!stroke) return;
    const { refused } = stroke;
    stroke = null;
    if (refused) return;
    const events = queue.splice(0).map((item) => item.event);
    events.push({ up: null });
    openOnServer = false;
    fetch('/api/pointer', {
      method: 'POST',
      keepalive: true,
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ client, since: mark, events }),
    }).catch(() => {});
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') leave();
  });
  window.addEventListener('pagehide', leave);
  canvas.addEventListener('pointerup', endStroke);
  canvas.addEventListener('pointercancel', endStroke);
  canvas.addEventListener('lostpointercapture', endStroke);

  canvas.addEventListener('pointerenter', async () => {
    if (stroke || dialog) return;
    try {
      showCursor((await api('POST', '/api/cursor')).cursor);
    } catch (error) {
      if (!(error instanceof ApiError && error.status === 409)) fail(error);
    }
  });

  // The wheel and a pinch (which the browser sends as a wheel with Ctrl)
  // zoom about the pointer.
  canvas.addEventListener('wheel', (event) => {
    if (!loaded || dialog) return;
    event.preventDefault();
    const lines = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1;
    const { x, y } = elementPoint(event);
    zoomAbout(Math.exp(-event.deltaY * lines * (event.ctrlKey ? 0.01 : 0.002)), x, y);
  }, { passive: false });

  function showCursor(cursor) {
    cursorShown = cursor;
    canvas.style.cursor = cursor ? `url(${cursor.url}) ${cursor.hot[0]} ${cursor.hot[1]}, crosshair` : '';
  }

  // Send the waiting events, as many as have come, one request at a time:
  // while one is under way the pointer's next moves gather for the next.
  let sending = false;
  async function send() {
    if (sending) return;
    sending = true;
    try {
      while (queue.length > 0) {
        const items = queue.splice(0, BATCH);
        const events = items.map((item) => item.event);
        try {
          const reply = await api('POST', '/api/pointer', { client, since: mark, events });
          for (const event of events) openOnServer = 'down' in event || (openOnServer && !('up' in event));
          for (const item of items) waitingFrame.push(item.stamp);
          const drawn = await applyChanges(reply.changes);
          applyStatus(reply.status);
          // Else the drawing of the whole, under way, shows them.
          if (drawn) frameDrawn();
        } catch (error) {
          fail(error);
          // The request changed nothing. The rest of this stroke goes
          // nowhere; a stroke the server has under way ends where it was.
          while (queue.length > 0 && !('down' in queue[0].event)) queue.shift();
          if (stroke && queue.length === 0) stroke.refused = true;
          if (openOnServer) queue.unshift({ event: { up: null }, stamp: performance.now() });
          openOnServer = false;
        }
      }
    } finally {
      sending = false;
    }
  }

  // ---- Keys --------------------------------------------------------------------

  const modifierOf = (event) => MODIFIER_KEYS[event.code];
  const typing = (event) => event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement;

  // Shortcuts with Ctrl (or Command): what they do.
  const SHORTCUTS = [
    { test: (e) => e.code === 'KeyZ' && !e.shiftKey, run: () => undoRedo('/api/undo') },
    { test: (e) => (e.code === 'KeyZ' && e.shiftKey) || e.code === 'KeyY', run: () => undoRedo('/api/redo') },
    { test: (e) => e.code === 'KeyO', run: () => openOptions() },
    { test: (e) => e.code === 'KeyS' && !e.shiftKey, run: () => save('svg') },
    { test: (e) => e.code === 'KeyS' && e.shiftKey, run: () => save('session') },
    { test: (e) => e.key === '+' || e.key === '=' || e.code === 'NumpadAdd', run: () => zoomCentre(ZOOM_STEP) },
    { test: (e) => e.key === '-' || e.code === 'NumpadSubtract', run: () => zoomCentre(1 / ZOOM_STEP) },
    { test: (e) => e.key === '0' || e.code === 'Numpad0', run: () => fit() },
  ];

  function zoomCentre(factor) {
    const [width, height] = canvasSize();
    zoomAbout(factor, width / 2, height / 2);
  }

  window.addEventListener('keydown', (event) => {
    if (dialog) {
      if (event.key === 'Escape') act({ click: 2 });
      return;
    }
    if (event.ctrlKey || event.metaKey) {
      const shortcut = SHORTCUTS.find((s) => s.test(event));
      if (shortcut && !event.altKey && !(typing(event) && ['KeyZ', 'KeyY'].includes(event.code))) {
        event.preventDefault();
        if (!event.repeat || event.key === '+' || event.key === '-' || event.key === '=') shortcut.run();
      }
      return;
    }
    if (typing(event) || event.altKey) return;
    if (event.code === 'Space') {
      event.preventDefault();
      spaceHeld = true;
      canvas.classList.add('can-pan');
      return;
    }
    if (event.code === 'KeyG' && !event.repeat) {
      guidesShown = !guidesShown;
      scheduleOverlay();
      return;
    }
    const modifier = modifierOf(event);
    if (!modifier) return;
    held.add(modifier);
    showKeys();
  });
  window.addEventListener('keyup', (event) => {
    if (event.code === 'Space') {
      spaceHeld = false;
      canvas.classList.remove('can-pan');
    }
    const modifier = modifierOf(event);
    if (modifier && held.delete(modifier)) showKeys();
  });
  window.addEventListener('blur', () => {
    held.clear();
    spaceHeld = false;
    canvas.classList.remove('can-pan');
    showKeys();
  });

  function showKeys() {
    for (const item of $('keys').querySelectorAll('li[data-modifier]')) item.classList.toggle('on', held.has(item.dataset.modifier));
  }

  // ---- The options dialog ------------------------------------------------------

  async function openOptions() {
    try {
      const reply = await api('POST', '/api/options/open');
      showDialog(reply.dialog);
      applyStatus(reply.status);
      say('');
    } catch (error) {
      fail(error);
    }
  }
  $('options').addEventListener('click', openOptions);

  async function act(action) {
    try {
      const reply = await api('POST', '/api/options/action', action);
      if (reply.dialog) {
        showDialog(reply.dialog);
      } else {
        hideDialog();
        say(reply.result === 1 ? 'The options are set.' : 'The options dialog was cancelled.');
      }
      applyStatus(reply.status);
    } catch (error) {
      fail(error);
      // Show the dialog as it is: the refused action changed nothing.
      try {
        const now = await api('GET', '/api/options');
        if (now.dialog) showDialog(now.dialog);
        else hideDialog();
      } catch (again) {
        fail(again);
      }
    }
  }

  function place(element, item) {
    const [left, top, right, bottom] = item.rect;
    Object.assign(element.style, {
      left: `${left}px`, top: `${top}px`, width: `${right - left}px`, height: `${bottom - top}px`,
    });
    element.classList.add('control');
    element.dataset.id = item.id;
    element.dataset.kind = item.kind;
    element.hidden = !item.visible;
    element.classList.toggle('bold', item.bold);
    element.classList.toggle('disabled', !item.enabled);
    element.classList.toggle('focused', item.focused);
    return element;
  }

  function control(item) {
    const id = String(item.id);
    switch (item.kind) {
      case 'button':
      case 'picture': {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = item.text;
        button.disabled = !item.enabled;
        if (item.kind === 'picture') button.classList.add('picture');
        button.addEventListener('click', () => act({ click: item.id }));
        return button;
      }
      case 'check': {
        const label = document.createElement('label');
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.checked = item.checked;
        box.disabled = !item.enabled;
        box.addEventListener('change', () => act({ set: { [id]: box.checked } }));
        label.append(box, document.createTextNode(item.text));
        return label;
      }
      case 'spin': {
        const input = document.createElement('input');
        input.type = 'text';
        input.inputMode = 'decimal';
        input.value = item.valueText;
        input.disabled = !item.enabled;
        input.addEventListener('change', () => {
          const text = input.value.trim();
          const value = Number(text);
          if (text === '' || !Number.isFinite(value)) {
            say(`"${input.value}" is not a number.`, true);
            input.value = item.valueText;
            return;
          }
          act({ set: { [id]: value } });
        });
        return input;
      }
      case 'popup': {
        const select = document.createElement('select');
        item.entries.forEach((text, index) => select.add(new Option(text, String(index))));
        select.selectedIndex = item.selected;
        select.disabled = !item.enabled;
        select.addEventListener('change', () => act({ set: { [id]: select.selectedIndex } }));
        return select;
      }
      case 'frame': {
        const frame = document.createElement('div');
        frame.classList.add('frame');
        return frame;
      }
      default: {
        const text = document.createElement('span');
        text.textContent = item.text;
        return text;
      }
    }
  }

  function showDialog(description) {
    const focused = document.activeElement && document.activeElement.closest('#dialog-client .control');
    const focusedId = focused ? focused.dataset.id : null;
    dialog = description;
    $('dialog-overlay').hidden = false;
    $('dialog-title').textContent = description.caption;
    const client = $('dialog-client');
    client.style.width = `${description.width}px`;
    client.style.height = `${description.height}px`;
    client.replaceChildren(...description.items.map((item) => place(control(item), item)));
    const again = focusedId && client.querySelector(`.control[data-id="${focusedId}"]`);
    if (again && !again.hidden) (again.querySelector('input') || again).focus();
  }

  function hideDialog() {
    dialog = null;
    $('dialog-overlay').hidden = true;
    $('dialog-client').replaceChildren();
  }

  // ---- Undo, redo, clear, save ------------------------------------------------

  async function undoRedo(path) {
    try {
      await applyState(await api('POST', path));
      say('');
    } catch (error) {
      fail(error);
    }
  }
  $('undo').addEventListener('click', () => undoRedo('/api/undo'));
  $('redo').addEventListener('click', () => undoRedo('/api/redo'));
  $('clear').addEventListener('click', () => undoRedo('/api/clear'));

  async function save(format) {
    pending += 1;
    try {
      const response = await fetch(`/api/save?format=${format}`);
      if (!response.ok) {
        const data = await response.json().catch(() => ({ error: response.statusText }));
        throw new ApiError(response.status, data.error);
      }
      const name = /filename="([^"]+)"/.exec(response.headers.get('Content-Disposition') || '');
      const link = document.createElement('a');
      link.href = URL.createObjectURL(await response.blob());
      link.download = name ? name[1] : `kadrelle.${format}`;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      say(`Saved ${link.download}.`);
    } catch (error) {
      fail(error);
    } finally {
      pending -= 1;
    }
  }
  for (const format of ['svg', 'json', 'session']) $(`save-${format}`).addEventListener('click', () => save(format));

  // ---- Other pages -------------------------------------------------------------

  // What another page changed: its strokes, the palette, the dialog.
  async function poll() {
    if (!loaded || sending || pending > 0 || stroke || document.hidden) return;
    try {
      const query = new URLSearchParams({ epoch: mark.epoch, art: mark.art, layers: mark.layers });
      const reply = await api('GET', `/api/changes?${query}`);
      if (sending || stroke) return;
      await applyChanges(reply.changes);
      applyStatus(reply.status);
      if (status.dialogOpen && !dialog) {
        const now = await api('GET', '/api/options');
        if (now.dialog) showDialog(now.dialog);
      } else if (!status.dialogOpen && dialog) {
        hideDialog();
      }
    } catch (error) {
      fail(error);
    }
  }
  setInterval(poll, POLL_MS);

  // For tests and scripts: the page's own view of itself.
  const sent = () => loaded && queue.length === 0 && !sending && pending === 0;
  const drawn = () => readyNow && !redrawing && !redrawNeeded;
  window.kadrelle = {
    // The first painting is on screen.
    ready: () => readyNow,
    // Every event sent and answered, and what it painted drawn.
    sent: () => sent() && drawn(),
    // And no stroke under way.
    idle: () => sent() && drawn() && stroke === null,
    instances: () => {
      const list = [];
      for (const layer of layers) {
        for (const [symbol, , transform, expanded] of layer) {
          if (!expanded) list.push({ href: `#${palette[symbol].id}`, transform });
        }
      }
      return list;
    },
    count: () => artCount,
    // Milliseconds from each pointer event to the frame that showed what
    // it painted, since the last call.
    takeLatencies: () => latencies.splice(0),
    // Where the host point (h, v) is on the screen, and back.
    screenPoint: (h, v) => {
      const rect = canvas.getBoundingClientRect();
      return { x: rect.left + view.x + h * view.zoom, y: rect.top + view.y + (page[1] - v) * view.zoom };
    },
    hostPoint: (x, y) => {
      const rect = canvas.getBoundingClientRect();
      return hostAt(x - rect.left, y - rect.top);
    },
    view: () => ({ ...view, fitted, centre: viewCentre() }),
    outline: outlineNow,
    guidesShown: () => guidesShown,
    cursor: () => cursorShown,
  };

  loadState().catch(fail);
})();
