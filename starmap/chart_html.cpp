/*
 * Writes a chart as one HTML page held in a string, either live or as a fixed picture. For the
 * live page, ChartHtml lays down an SVG element that holds only a clip path, then ChartData's
 * JSON, then SCRIPT, which reads that JSON and draws the chart itself, again whenever the view
 * changes. The C++ side and the script share the JSON keys, the order of the array fields and the
 * element ids, so these have to change together. ChartPictureHtml instead embeds PNG bytes through
 * Base64 and needs no script.
 */
#include "starmap/chart_html.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "starmap/text_escape.h"

namespace starmap {

namespace {

// JSON has no notation for infinity or NaN, and a bare "inf" would make JSON.parse reject the
// whole data block, so such values become null.
std::string Num(double value) {
    if (!std::isfinite(value)) return "null";
    return NumberText(value);
}

// A JSON string that is safe inside a script element: no "<" that could close it.
std::string ScriptString(const std::string& bytes) {
    std::string text;
    for (const char c : JsonString(bytes)) {
        if (c == '<') text += "\\u003c";
        else if (c == '>') text += "\\u003e";
        else if (c == '&') text += "\\u0026";
        else text += c;
    }
    return text;
}

// Replaces character by character in a single pass, so the ampersand that starts an entity written
// here is not escaped a second time.
std::string HtmlText(const std::string& bytes) {
    std::string text;
    for (const char c : PrintableText(bytes)) {
        if (c == '<') text += "&lt;";
        else if (c == '>') text += "&gt;";
        else if (c == '&') text += "&amp;";
        else text += c;
    }
    return text;
}

// The script reads these keys by name but the arrays by position: plot is left, top, right,
// bottom, and box is u0, u1, v0, v1. Reordering an array here without the script moves things on
// the page and raises no error.
std::string ChartData(const ChartLayout& l) {
    std::string d = "{";
    d += "\"width\":" + std::to_string(l.width) + ",\"height\":" + std::to_string(l.height);
    d += ",\"plot\":[" + Num(l.plot.x0) + "," + Num(l.plot.y0) + "," + Num(l.plot.x1) + "," + Num(l.plot.y1) + "]";
    // These three values and the plot's corner are all the script needs to repeat PixelX and
    // PixelY. They are also its home view, which 0 or a double click brings back.
    d += ",\"u_min\":" + Num(l.u_min) + ",\"v_max\":" + Num(l.v_max) + ",\"scale\":" + Num(l.scale);
    d += ",\"u_axis\":" + ScriptString(l.u_axis) + ",\"v_axis\":" + ScriptString(l.v_axis);
    d += ",\"title\":" + ScriptString(l.title);
    // Only the wish for names is sent, not the labels the layout placed: which names fit changes
    // with the zoom, so the script places them anew at each drawing.
    d += std::string(",\"names\":") + (l.names ? "true" : "false");
    if (l.box)
        d += ",\"box\":[" + Num(l.box_u0) + "," + Num(l.box_u1) + "," + Num(l.box_v0) + "," + Num(l.box_v1) + "]";
    else d += ",\"box\":null";
    d += ",\"stars\":[";
    for (size_t i = 0; i < l.dots.size(); ++i) {
        const ChartDot& s = l.dots[i];
        // The comma goes before every entry but the first, since JSON allows none after the last.
        if (i) d += ",";
        // The script takes s[0] as the star, s[1] as the name, s[2] to s[4] as the position it
        // shows, and s[5] and s[6] as the plane coordinates it draws at. Pixel positions are left
        // out because they hold for one view only. Here y has the command line's sign, and the
        // script negates it for the STARMAP.TXT line of the tip.
        d += "\n[" + std::to_string(s.star) + "," + ScriptString(s.name) + "," + std::to_string(s.x) + "," +
             std::to_string(s.y) + "," + std::to_string(s.z) + "," + Num(s.u) + "," + Num(s.v) + "]";
    }
    return d + "]}";
}

// Some rules serve the script: touch-action none lets a finger's drag reach the pointer handlers
// instead of scrolling the page, pointer-events none keeps the tip from taking events away from
// the chart beneath it, and position absolute makes the left and top values set by the script
// count.
constexpr const char* STYLE = R"(
body { margin: 0; font: 13px "DejaVu Sans", sans-serif; background: #fff; color: #111; }
#chart { display: block; cursor: grab; user-select: none; touch-action: none; }
#chart text { font-family: "DejaVu Sans Mono", monospace; font-size: 11px; }
#tip { position: absolute; display: none; padding: 3px 6px; background: #fffbe6; border: 1px solid #887;
       font: 12px "DejaVu Sans Mono", monospace; white-space: pre; pointer-events: none; }
#help { margin: 4px 8px; color: #555; }
)";

// Draws the chart from the data, as the program's own layout does: the same
// projection, ticks at round values, names beside the dots where they fit.
constexpr const char* SCRIPT = R"JS(
(function () {
  const C = JSON.parse(document.getElementById('chart-data').textContent);
  const NS = 'http://www.w3.org/2000/svg';
  const svg = document.getElementById('chart');
  const tip = document.getElementById('tip');
  const P = C.plot, R = 3, GAP = 2, FONT = 11, ASC = 0.8 * FONT, DESC = 0.25 * FONT;
  const home = { u_min: C.u_min, v_max: C.v_max, scale: C.scale };
  let view = Object.assign({}, home);
  const X = u => P[0] + (u - view.u_min) * view.scale;
  const Y = v => P[1] + (view.v_max - v) * view.scale;
  const add = (parent, name, attrs, text) => {
    const e = document.createElementNS(NS, name);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    parent.appendChild(e);
    return e;
  };
  const width = t => Array.from(t).length * 0.62 * FONT;
  const step = (extent, count) => {
    const raw = extent / count, p = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (m * p >= raw) return m * p;
    return 10 * p;
  };
  const layer = add(svg, 'g', { id: 'layers' });
  function draw() {
    layer.textContent = '';
    const pw = P[2] - P[0], ph = P[3] - P[1];
    const u0 = view.u_min, u1 = u0 + pw / view.scale, v1 = view.v_max, v0 = v1 - ph / view.scale;
    const grid = add(layer, 'g', { id: 'grid' });
    const su = step(u1 - u0, Math.max(2, pw / 120)), sv = step(v1 - v0, Math.max(2, ph / 120));
    for (let t = Math.ceil(u0 / su) * su; t <= u1; t += su) {
      add(grid, 'line', { x1: X(t), x2: X(t), y1: P[1], y2: P[3], stroke: '#e6e6e6' });
      add(grid, 'text', { x: X(t), y: P[3] + 14, 'text-anchor': 'middle', fill: '#4d4d4d' }, Math.round(t).toString());
    }
    for (let t = Math.ceil(v0 / sv) * sv; t <= v1; t += sv) {
      add(grid, 'line', { x1: P[0], x2: P[2], y1: Y(t), y2: Y(t), stroke: '#e6e6e6' });
      add(grid, 'text', { x: P[0] - 4, y: Y(t) + 4, 'text-anchor': 'end', fill: '#4d4d4d' }, Math.round(t).toString());
    }
    add(layer, 'rect', { x: P[0], y: P[1], width: pw, height: ph, fill: 'none', stroke: '#8c8c8c' });
    add(layer, 'text', { x: (P[0] + P[2]) / 2, y: P[3] + 32, 'text-anchor': 'middle' }, C.u_axis);
    add(layer, 'text', { x: 14, y: (P[1] + P[3]) / 2, 'text-anchor': 'middle',
                         transform: 'rotate(-90 14 ' + (P[1] + P[3]) / 2 + ')' }, C.v_axis);
    add(layer, 'text', { x: P[0], y: P[1] - 10 }, C.title);
    const inner = add(layer, 'g', { 'clip-path': 'url(#plot-clip)' });
    if (C.box) {
      const bx = X(C.box[0]), by = Y(C.box[3]);
      add(inner, 'rect', { id: 'box', x: bx, y: by, width: X(C.box[1]) - bx, height: Y(C.box[2]) - by,
                           fill: 'none', stroke: 'rgb(40,90,200)', 'stroke-width': 1.5 });
    }
    const dots = add(inner, 'g', { id: 'stars' });
    // Rectangles taken by dots and names, in cells of 32 pixels, to find overlaps fast.
    const cells = new Map(), CELL = 32;
    const keys = b => {
      const out = [];
      for (let y = Math.floor(b[1] / CELL); y <= Math.floor(b[3] / CELL); y++)
        for (let x = Math.floor(b[0] / CELL); x <= Math.floor(b[2] / CELL); x++) out.push(x + ',' + y);
      return out;
    };
    const take = b => { for (const k of keys(b)) { if (!cells.has(k)) cells.set(k, []); cells.get(k).push(b); } };
    const hits = b => keys(b).some(k => (cells.get(k) || []).some(t => b[0] < t[2] && t[0] < b[2] && b[1] < t[3] && t[1] < b[3]));
    const near = (x, y) => x >= P[0] - R && x <= P[2] + R && y >= P[1] - R && y <= P[3] + R;
    for (const s of C.stars) {
      const cx = X(s[5]), cy = Y(s[6]);
      add(dots, 'circle', { class: 'star', cx: cx.toFixed(3), cy: cy.toFixed(3), r: R, fill: 'rgb(200,0,0)',
                            'data-star': s[0], 'data-name': s[1] });
      if (near(cx, cy)) take([cx - R, cy - R, cx + R, cy + R]);
    }
    if (!C.names) return;
    const names = add(inner, 'g', { id: 'names', fill: '#1f1f1f' });
    for (const s of C.stars) {
      const cx = X(s[5]), cy = Y(s[6]), w = width(s[1]), reach = R + GAP, mid = cy + (ASC - DESC) / 2;
      if (!near(cx, cy)) continue;
      for (const [x, base] of [[cx + reach, mid], [cx - reach - w, mid], [cx - w / 2, cy - reach - DESC],
                               [cx - w / 2, cy + reach + ASC]]) {
        const b = [x, base - ASC, x + w, base + DESC];
        if (b[0] < P[0] || b[2] > P[2] || b[1] < P[1] || b[3] > P[3] || hits(b)) continue;
        take(b);
        add(names, 'text', { x: x.toFixed(2), y: base.toFixed(2) }, s[1]);
        break;
      }
    }
  }
  const at = e => { const r = svg.getBoundingClientRect(); return [e.clientX - r.left, e.clientY - r.top]; };
  function zoom(f, mx, my) {
    const u = view.u_min + (mx - P[0]) / view.scale, v = view.v_max - (my - P[1]) / view.scale;
    view.scale *= f;
    view.u_min = u - (mx - P[0]) / view.scale;
    view.v_max = v + (my - P[1]) / view.scale;
    draw();
  }
  let drag = null;
  svg.addEventListener('pointerdown', e => { drag = at(e); svg.setPointerCapture?.(e.pointerId); });
  svg.addEventListener('pointerup', () => { drag = null; });
  svg.addEventListener('pointermove', e => {
    const [mx, my] = at(e);
    if (drag && e.buttons) {
      view.u_min -= (mx - drag[0]) / view.scale;
      view.v_max += (my - drag[1]) / view.scale;
      drag = [mx, my];
      draw();
    }
    let best = null, bestD = 8 * 8;
    for (const s of C.stars) {
      const dx = X(s[5]) - mx, dy = Y(s[6]) - my, d = dx * dx + dy * dy;
      if (d <= bestD) { best = s; bestD = d; }
    }
    if (!best) { tip.style.display = 'none'; return; }
    tip.textContent = best[1] + '\nX ' + best[2] + '  Y ' + best[3] + '  Z ' + best[4] +
                      '\nSTARMAP.TXT: ' + best[1] + ',' + best[2] + ',' + (-best[3]) + ',' + best[4];
    tip.style.display = 'block';
    const r = svg.getBoundingClientRect();
    tip.style.left = (window.scrollX + r.left + mx + 12) + 'px';
    tip.style.top = (window.scrollY + r.top + my + 12) + 'px';
  });
  svg.addEventListener('pointerleave', () => { tip.style.display = 'none'; });
  svg.addEventListener('wheel', e => {
    e.preventDefault();
    const [mx, my] = at(e);
    zoom(Math.exp(-e.deltaY * 0.0015), mx, my);
  }, { passive: false });
  svg.addEventListener('dblclick', () => { view = Object.assign({}, home); draw(); });
  document.addEventListener('keydown', e => {
    const cx = (P[0] + P[2]) / 2, cy = (P[1] + P[3]) / 2;
    if (e.key === '+' || e.key === '=') zoom(1.25, cx, cy);
    else if (e.key === '-') zoom(0.8, cx, cy);
    else if (e.key === '0') { view = Object.assign({}, home); draw(); }
  });
  draw();
})();
)JS";

// Turns each three bytes into four digits of six bits, and pads a short last group with "=" so
// that the length is a multiple of four.
std::string Base64(const std::string& bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        // Packs the group into 24 bits, first byte highest, with zeros for bytes past the end. The
        // uint8_t cast matters where char is signed: a byte of 0x80 or more would otherwise spread
        // its sign over the bits of its neighbours.
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? uint8_t(bytes[i + k]) : 0u);
        // n bytes fill n + 1 digits, hence k <= n. The single byte M (77) gives v = 0x4D0000,
        // whose digits are 19 and 16, so the text is TQ==.
        for (size_t k = 0; k < 4; ++k) text += k <= n ? DIGITS[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

}  // namespace

// Takes just the size, the title and the found count from the layout. The dots are not looked at,
// so a density layout, which has none, serves as well. The bytes of png go in unchanged and have
// to be a complete PNG file.
std::string ChartPictureHtml(const ChartLayout& l, const std::string& png) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Star chart: " +
                       HtmlText(l.title) + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
    // The size shown comes from the layout, so a PNG with other dimensions would be stretched to
    // it.
    page += "<img id=\"chart\" width=\"" + std::to_string(l.width) + "\" height=\"" + std::to_string(l.height) +
            "\" alt=\"" + HtmlText(l.title) + "\" src=\"data:image/png;base64," + Base64(png) + "\">\n";
    page += "<p id=\"help\">" + std::to_string(l.found) +
            " found stars are more than the page shows one by one: the picture shows how many lie in each "
            "part of the plane. Y is shown as the command line gives it; STARMAP.TXT holds it negated.</p>\n";
    return page + "</body>\n</html>\n";
}

std::string ChartHtml(const ChartLayout& l) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Star chart: " +
                       HtmlText(l.title) + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
    // The viewBox repeats the width and height, which makes one SVG unit one page pixel; the
    // script counts on that when it compares pointer offsets with dot positions. The clip path
    // stands outside the group that each drawing empties, so it survives redraws, and it keeps
    // panned dots, names and the box from running over the axis texts.
    page += "<svg id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(l.width) +
            "\" height=\"" + std::to_string(l.height) + "\" viewBox=\"0 0 " + std::to_string(l.width) + " " +
            std::to_string(l.height) + "\">\n<defs><clipPath id=\"plot-clip\"><rect x=\"" + Num(l.plot.x0) + "\" y=\"" +
            Num(l.plot.y0) + "\" width=\"" + Num(l.plot.x1 - l.plot.x0) + "\" height=\"" + Num(l.plot.y1 - l.plot.y0) +
            "\"/></clipPath></defs>\n</svg>\n";
    // The tip has to exist before the script runs, because the script looks it up once at its
    // start and keeps it.
    page +=
        "<div id=\"tip\"></div>\n<p id=\"help\">Drag to pan, wheel or + and - to zoom, 0 or a double click to "
        "go back. Y is shown as the command line gives it; STARMAP.TXT holds it negated.</p>\n";
    // A browser does not run a script element of this type, so it is a plain holder of text. The
    // HTML parser ends it at the first closing script tag whatever the JSON quotes say, which is
    // why the strings in it go through ScriptString.
    page += "<script type=\"application/json\" id=\"chart-data\">" + ChartData(l) + "</script>\n";
    // Comes last because the script runs as soon as it is parsed and at once looks up the chart,
    // the tip and the data above it.
    page += std::string("<script>") + SCRIPT + "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace starmap
