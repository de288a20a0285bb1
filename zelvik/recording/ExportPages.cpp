#include "zelvik/recording/ExportPages.h"

#include "zelvik/recording/RecordingText.h"
#include "zelvik/terminal/Emulator.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <tuple>

namespace zelvik::recording {

namespace {

using nlohmann::json;

constexpr uint64_t kFrameGapMs = 20; // output closer together than this is one frame
constexpr uint32_t kScrollback = 0;  // the page shows the screen only

// The page's own colours: the sixteen of a dark terminal theme.
constexpr uint32_t kPalette[16] = {0x1e1e1e, 0xcd3131, 0x0dbc79, 0xe5e510, 0x2472c8, 0xbc3fbc, 0x11a8cd, 0xe5e5e5,
                                   0x666666, 0xf14c4c, 0x23d18b, 0xf5f543, 0x3b8eea, 0xd670d6, 0x29b8db, 0xffffff};
constexpr uint32_t kForeground = 0xd4d4d4;
constexpr uint32_t kBackground = 0x1e1e1e;

uint32_t indexedColour(uint32_t index)
{
    if (index < 16) return kPalette[index];
    if (index < 232) {
        static constexpr uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
        const uint32_t i = index - 16;
        return kLevels[i / 36] << 16 | kLevels[(i / 6) % 6] << 8 | kLevels[i % 6];
    }
    const uint32_t grey = 8 + 10 * (index - 232);
    return grey << 16 | grey << 8 | grey;
}

// A colour code as RGB, or -1 for the default.
int64_t rgbOf(uint32_t code)
{
    switch (wire::frame::colour::tag(code)) {
    case wire::frame::colour::kIndexedTag:
        return indexedColour(code & 0xff);
    case wire::frame::colour::kRgbTag:
        return code & 0xffffff;
    default:
        return -1;
    }
}

std::string hexColour(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffff);
    return text;
}

// The styles of the page's runs, numbered as they are first met; 0 is the default.
class Styles {
public:
    Styles() { _css.push_back(""); }
    int of(const term::Cell &cell)
    {
        namespace attr = wire::frame::attr;
        int64_t fg = rgbOf(cell.fg);
        int64_t bg = rgbOf(cell.bg);
        const uint16_t attrs = cell.attrs &
            (attr::kBold | attr::kDim | attr::kItalic | attr::kAnyUnderline | attr::kInverse | attr::kHidden |
             attr::kStrike);
        if (attrs & attr::kInverse) {
            const int64_t f = fg < 0 ? kForeground : fg;
            fg = bg < 0 ? kBackground : bg;
            bg = f;
        }
        const auto key = std::make_tuple(fg, bg, uint16_t(attrs & ~attr::kInverse));
        if (fg < 0 && bg < 0 && std::get<2>(key) == 0) return 0;
        const auto it = _ids.find(key);
        if (it != _ids.end()) return it->second;
        std::string css;
        if (attrs & attr::kHidden) css += "color:transparent;";
        else if (fg >= 0) css += "color:" + hexColour(uint32_t(fg)) + ";";
        if (bg >= 0) css += "background:" + hexColour(uint32_t(bg)) + ";";
        if (attrs & attr::kBold) css += "font-weight:bold;";
        if (attrs & attr::kDim) css += "opacity:.6;";
        if (attrs & attr::kItalic) css += "font-style:italic;";
        if (attrs & (attr::kAnyUnderline | attr::kStrike))
            css += std::string("text-decoration:") + ((attrs & attr::kAnyUnderline) ? " underline" : "") +
                ((attrs & attr::kStrike) ? " line-through" : "") + ";";
        const int id = int(_css.size());
        _css.push_back(css);
        _ids.emplace(key, id);
        return id;
    }
    const std::vector<std::string> &css() const { return _css; }

private:
    std::map<std::tuple<int64_t, int64_t, uint16_t>, int> _ids;
    std::vector<std::string> _css;
};

// One row as runs of [text, style], trailing default blanks left out.
json rowOf(const term::Emulator &emulator, int row, Styles &styles)
{
    json runs = json::array();
    std::string text;
    int style = -1;
    std::string pendingBlanks;
    for (int col = 0; col < emulator.cols(); ++col) {
        const term::Cell cell = emulator.cellAt(col, row);
        if (cell.isSpacer()) continue;
        std::string glyph = emulator.cellText(col, row);
        if (glyph.empty()) glyph = " ";
        const int s = styles.of(cell);
        if (s != style && !text.empty()) {
            runs.push_back(json::array({text, style}));
            text.clear();
        }
        style = s;
        text += glyph;
    }
    if (!text.empty()) {
        if (style == 0) {
            const size_t end = text.find_last_not_of(' ');
            text.resize(end == std::string::npos ? 0 : end + 1);
        }
        if (!text.empty()) runs.push_back(json::array({text, style}));
    }
    return runs;
}

std::string dumped(const json &j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json labelsOf(std::string_view labels)
{
    try {
        json parsed = json::parse(labels);
        json out = json::object();
        if (!parsed.is_object()) return out;
        for (const auto &[key, value] : parsed.items())
            if (value.is_string()) out[key] = value;
        return out;
    } catch (const std::exception &) {
        return json::object();
    }
}

std::string languageOf(std::string_view language)
{
    std::string out;
    for (const char c : language)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-') out.push_back(c);
    return out.empty() || out.size() > 12 ? "en" : out;
}

const char *kStyle = R"CSS(
:root{color-scheme:dark}
body{margin:0;background:#181818;color:#e0e0e0;font:14px system-ui,sans-serif}
main{display:flex;gap:16px;padding:16px;align-items:flex-start;flex-wrap:wrap}
.screen{background:#1e1e1e;color:#d4d4d4;font:13px/1.25 ui-monospace,"DejaVu Sans Mono",monospace;padding:8px;
 border-radius:6px;white-space:pre;overflow:auto;max-width:100%}
.screen div{height:1.25em}
.bar{display:flex;gap:10px;align-items:center;margin-top:10px;flex-wrap:wrap}
.side{min-width:260px;max-width:360px;flex:1}
.side h2{font-size:13px;margin:14px 0 6px;color:#aaa;text-transform:uppercase;letter-spacing:.04em}
.side button.row{display:block;width:100%;text-align:left;background:none;border:0;color:inherit;padding:4px 6px;
 border-radius:4px;font:inherit;cursor:pointer}
.side button.row:hover{background:#2a2a2a}
.time{color:#888;font-variant-numeric:tabular-nums;margin-right:8px}
.muted{color:#888}
.lock{max-width:380px;margin:80px auto;padding:24px;background:#222;border-radius:10px}
.lock input{width:100%;box-sizing:border-box;padding:8px;margin:8px 0;font:inherit}
.error{color:#f14c4c}
input[type=range]{flex:1;min-width:200px}
)CSS";

// The page's script. It reads the labels and the data as JSON from the non-executed script
// elements and writes every text with textContent.
const char *kScript = R"JS(
(function () {
'use strict';
function json(id) { var e = document.getElementById(id); return e ? JSON.parse(e.textContent) : null; }
var L = json('qv-labels') || {};
var C = json('qv-config') || {};
function t(k) { return typeof L[k] === 'string' ? L[k] : k; }
function el(tag, cls, text) {
  var e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined && text !== null) e.textContent = String(text);
  return e;
}
function bytesOf(b64) {
  var bin = atob(b64), out = new Uint8Array(bin.length);
  for (var i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}
function openSealed(sealed, password) {
  var enc = new TextEncoder();
  return crypto.subtle.importKey('raw', enc.encode(password), 'PBKDF2', false, ['deriveKey']).then(function (base) {
    return crypto.subtle.deriveKey({name: 'PBKDF2', hash: 'SHA-256', salt: bytesOf(sealed.salt),
      iterations: sealed.iterations}, base, {name: 'AES-GCM', length: 256}, false, ['decrypt']);
  }).then(function (key) {
    return crypto.subtle.decrypt({name: 'AES-GCM', iv: bytesOf(sealed.iv)}, key, bytesOf(sealed.data));
  }).then(function (plain) { return new Uint8Array(plain); });
}
function lock(sealed, done) {
  var box = el('form', 'lock');
  box.id = 'qv-lock';
  box.appendChild(el('h1', '', t('lockTitle')));
  box.appendChild(el('p', '', t('lockText')));
  var label = el('label', '', t('password'));
  var input = el('input');
  input.type = 'password';
  input.id = 'qv-password';
  input.autocomplete = 'off';
  label.appendChild(input);
  box.appendChild(label);
  var open = el('button', '', t('open'));
  open.type = 'submit';
  open.id = 'qv-open';
  box.appendChild(open);
  var error = el('p', 'error');
  error.id = 'qv-error';
  box.appendChild(error);
  box.addEventListener('submit', function (ev) {
    ev.preventDefault();
    open.disabled = true;
    error.textContent = '';
    openSealed(sealed, input.value).then(function (bytes) {
      box.remove();
      done(bytes);
    }, function () {
      error.textContent = t('wrongPassword');
      open.disabled = false;
      document.body.setAttribute('data-state', 'refused');
    });
  });
  document.body.appendChild(box);
  input.focus();
}
function report(bytes) {
  var box = el('div', 'lock');
  box.appendChild(el('h1', '', t('reportTitle')));
  box.appendChild(el('p', '', t('reportText')));
  var link = el('a', '', t('saveReport'));
  link.id = 'qv-save';
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/zip'}));
  link.download = C.reportName || 'report.zip';
  box.appendChild(link);
  document.body.appendChild(box);
  document.body.setAttribute('data-state', 'open');
}
function clock(ms) {
  var s = Math.floor(ms / 1000), h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, r = s % 60;
  var two = function (n) { return (n < 10 ? '0' : '') + n; };
  return h > 0 ? h + ':' + two(m) + ':' + two(r) : m + ':' + two(r);
}
function player(D) {
  var sheet = el('style');
  var css = '';
  for (var i = 1; i < D.styles.length; i++) css += '.s' + i + '{' + D.styles[i] + '}';
  sheet.textContent = css;
  document.head.appendChild(sheet);
  var main = el('main');
  var left = el('div');
  var screen = el('div', 'screen');
  screen.id = 'qv-screen';
  left.appendChild(screen);
  var bar = el('div', 'bar');
  var playBtn = el('button', '', t('pause'));
  playBtn.id = 'qv-play';
  var slider = el('input');
  slider.type = 'range';
  slider.min = 0;
  slider.max = D.duration;
  slider.id = 'qv-seek';
  var time = el('span', 'time');
  var speedLabel = el('label', '', t('speed') + ' ');
  var speed = el('select');
  [0.5, 1, 2, 4, 8].forEach(function (s) {
    var o = el('option', '', s + '\u00d7');
    o.value = s;
    if (s === 1) o.selected = true;
    speed.appendChild(o);
  });
  speedLabel.appendChild(speed);
  var skipLabel = el('label', '', ' ' + t('skipPauses'));
  skipLabel.title = t('skipPausesHint');
  var skip = el('input');
  skip.type = 'checkbox';
  skip.checked = true;
  skipLabel.insertBefore(skip, skipLabel.firstChild);
  [playBtn, slider, time, speedLabel, skipLabel].forEach(function (c) { bar.appendChild(c); });
  left.appendChild(bar);
  main.appendChild(left);

  var side = el('div', 'side');
  var search = el('input');
  search.type = 'search';
  search.placeholder = t('search');
  search.id = 'qv-search';
  side.appendChild(search);
  var hits = el('div');
  hits.id = 'qv-hits';
  side.appendChild(hits);
  function list(title, items, empty, text, id) {
    side.appendChild(el('h2', '', title));
    var box = el('div');
    box.id = id;
    if (!items.length) box.appendChild(el('div', 'muted', empty));
    items.forEach(function (item) {
      var row = el('button', 'row');
      row.appendChild(el('span', 'time', clock(item[0])));
      row.appendChild(el('span', '', text(item)));
      row.addEventListener('click', function () { seek(item[0]); });
      box.appendChild(row);
    });
    side.appendChild(box);
  }
  list(t('commands'), D.commands, t('noCommands'), function (c) { return c[1] + (c[2] ? ' \u00b7 ' + t('typed') : ''); },
    'qv-commands');
  list(t('notes'), D.notes, t('noNotes'), function (n) { return n[1] ? n[1] : t('bookmark'); }, 'qv-notes');
  main.appendChild(side);
  document.body.appendChild(main);

  var rows = [], shown = [], at = -1, position = 0, playing = true, timer = null;
  function blank(count) { rows = []; for (var r = 0; r < count; r++) rows.push([]); }
  function apply(i) {
    var f = D.frames[i];
    if (f[1]) blank(f[3] || rows.length);
    for (var key in f[2]) if (Object.prototype.hasOwnProperty.call(f[2], key)) rows[+key] = f[2][key];
    at = i;
  }
  function paint() {
    while (screen.childNodes.length > rows.length) screen.removeChild(screen.lastChild);
    while (screen.childNodes.length < rows.length) screen.appendChild(el('div'));
    for (var r = 0; r < rows.length; r++) {
      if (shown[r] === rows[r]) continue;
      var line = screen.childNodes[r];
      while (line.firstChild) line.removeChild(line.firstChild);
      rows[r].forEach(function (run) { line.appendChild(el('span', run[1] ? 's' + run[1] : '', run[0])); });
      shown[r] = rows[r];
    }
    slider.value = position;
    time.textContent = clock(position) + ' / ' + clock(D.duration);
  }
  // The screen at a time: from the last full screen before it when going back or far ahead.
  function moveTo(ms) {
    var target = -1;
    for (var lo = 0, hi = D.frames.length - 1; lo <= hi;) {
      var mid = (lo + hi) >> 1;
      if (D.frames[mid][0] <= ms) { target = mid; lo = mid + 1; } else hi = mid - 1;
    }
    var key = -1;
    for (var k = 0; k < D.keys.length && D.keys[k] <= target; k++) key = D.keys[k];
    var from = (target < at || key > at) ? key : at + 1;
    if (from < 0) { blank(D.rows); at = -1; from = 0; }
    for (var i = from; i <= target; i++) apply(i);
    position = ms;
    paint();
  }
  function schedule() {
    clearTimeout(timer);
    if (!playing) return;
    var next = at + 1;
    if (next >= D.frames.length) {
      position = D.duration;
      paint();
      playing = false;
      playBtn.textContent = t('play');
      return;
    }
    var gap = Math.max(0, D.frames[next][0] - position);
    if (skip.checked) gap = Math.min(gap, 2000);
    timer = setTimeout(function () {
      apply(next);
      position = D.frames[next][0];
      paint();
      schedule();
    }, gap / Number(speed.value));
  }
  function seek(ms) { moveTo(Math.max(0, Math.min(ms, D.duration))); schedule(); }
  playBtn.addEventListener('click', function () {
    if (!playing && at + 1 >= D.frames.length) moveTo(0);
    playing = !playing;
    playBtn.textContent = playing ? t('pause') : t('play');
    schedule();
  });
  slider.addEventListener('input', function () { seek(Number(slider.value)); });
  speed.addEventListener('change', schedule);
  skip.addEventListener('change', schedule);
  search.addEventListener('input', function () {
    while (hits.firstChild) hits.removeChild(hits.firstChild);
    var q = search.value.trim().toLowerCase();
    if (!q) return;
    var found = D.lines.filter(function (l) { return l[1].toLowerCase().indexOf(q) >= 0; }).slice(0, 500);
    if (!found.length) hits.appendChild(el('div', 'muted', t('noHits')));
    found.forEach(function (l) {
      var row = el('button', 'row');
      row.appendChild(el('span', 'time', clock(l[0])));
      row.appendChild(el('span', '', l[1]));
      row.addEventListener('click', function () { seek(l[0]); });
      hits.appendChild(row);
    });
  });
  moveTo(0);
  schedule();
  document.body.setAttribute('data-state', 'open');
}
window.qvPlayer = player;
var sealed = json('qv-sealed');
if (C.kind === 'report') {
  lock(sealed, report);
} else if (sealed) {
  lock(sealed, function (bytes) { player(JSON.parse(new TextDecoder().decode(bytes))); });
} else {
  player(json('qv-data'));
}
})();
)JS";

std::string page(std::string_view language, std::string_view title,
                 const std::vector<std::pair<const char *, std::string>> &blobs)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"" + languageOf(language) +
        "\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'; img-src blob: data:\">\n<meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\">\n<title>";
    for (const char c : title) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    out += "</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n";
    for (const auto &[id, text] : blobs) {
        out += "<script type=\"application/json\" id=\"";
        out += id;
        out += "\">";
        out += scriptSafe(text);
        out += "</script>\n";
    }
    out += "<script>";
    out += kScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

} // namespace

std::string scriptSafe(std::string_view text)
{
    // JSON allows these characters only inside strings, where a \u escape means the same.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else if (c == '\xe2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                 (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
            out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else out.push_back(c);
    }
    return out;
}

std::string playerData(const RecordingMeta &meta, const std::vector<Block> &blocks,
                       const std::vector<wire::RecordingNoteItem> &notes, bool showServer)
{
    const int startCols = meta.cols ? meta.cols : 80;
    const int startRows = meta.rows ? meta.rows : 24;
    term::Emulator emulator(startCols, startRows, kScrollback);
    Styles styles;
    json frames = json::array();
    json keys = json::array();
    std::vector<std::string> shown;
    size_t sinceKey = 0;
    bool resized = true;
    const auto snapshot = [&](uint64_t atMs) {
        const bool full = resized || sinceKey + 1 >= kKeyframeEvery;
        json changed = json::object();
        shown.resize(size_t(emulator.rows()));
        for (int r = 0; r < emulator.rows(); ++r) {
            json row = rowOf(emulator, r, styles);
            std::string text = dumped(row);
            if (full || text != shown[size_t(r)]) {
                if (full ? !row.empty() : true) changed[std::to_string(r)] = std::move(row);
                shown[size_t(r)] = std::move(text);
            }
        }
        if (!full && changed.empty()) return;
        if (full) {
            keys.push_back(frames.size());
            frames.push_back(json::array({atMs, 1, std::move(changed), emulator.rows(), emulator.cols()}));
            sinceKey = 0;
            resized = false;
        } else {
            frames.push_back(json::array({atMs, 0, std::move(changed)}));
            ++sinceKey;
        }
    };
    snapshot(0);
    bool grouping = false;
    uint64_t groupAt = 0;
    for (const auto &b : blocks) {
        if (grouping && b.atMs >= groupAt + kFrameGapMs) {
            snapshot(groupAt);
            grouping = false;
        }
        const auto group = [&] {
            if (!grouping) groupAt = b.atMs;
            grouping = true;
        };
        if (b.kind == BlockKind::Output) {
            emulator.feed(b.bytes);
            group();
        } else if (b.kind == BlockKind::Resize && b.bytes.size() == 4) {
            const int cols = uint8_t(b.bytes[0]) | uint8_t(b.bytes[1]) << 8;
            const int rows = uint8_t(b.bytes[2]) | uint8_t(b.bytes[3]) << 8;
            if (cols > 0 && rows > 0 && cols <= 1000 && rows <= 500 &&
                (cols != emulator.cols() || rows != emulator.rows())) {
                emulator.resize(cols, rows);
                resized = true;
                group();
            }
        }
    }
    if (grouping) snapshot(groupAt);

    json lines = json::array();
    RecordingText text([&](uint64_t atMs, char mark, std::string_view line) {
        if (!mark && line.find_first_not_of(' ') != std::string_view::npos) lines.push_back(json::array({atMs, line}));
    });
    uint64_t last = 0;
    for (const auto &b : blocks) {
        last = b.atMs;
        if (b.kind == BlockKind::Output) text.feed(b.atMs, b.bytes);
    }
    text.finish(last);
    json commands = json::array();
    for (const auto &c : outlineOf(blocks)) commands.push_back(json::array({c.atMs, c.command, c.typed}));
    json noteRows = json::array();
    for (const auto &n : notes) noteRows.push_back(json::array({n.atMs, n.text}));

    uint64_t duration = meta.durationMs;
    if (!blocks.empty()) duration = std::max(duration, blocks.back().atMs);
    json data = {{"v", 1},
                 {"cols", startCols},
                 {"rows", startRows},
                 {"duration", duration},
                 {"styles", styles.css()},
                 {"frames", std::move(frames)},
                 {"keys", std::move(keys)},
                 {"lines", std::move(lines)},
                 {"commands", std::move(commands)},
                 {"notes", std::move(noteRows)}};
    if (showServer) data["server"] = meta.title;
    return dumped(data);
}

std::string playerPage(std::string_view data, std::string_view sealed, std::string_view labels,
                       std::string_view language)
{
    const json labelSet = labelsOf(labels);
    std::vector<std::pair<const char *, std::string>> blobs = {{"qv-labels", dumped(labelSet)},
                                                               {"qv-config", dumped({{"kind", "player"}})}};
    if (!sealed.empty()) blobs.push_back({"qv-sealed", std::string(sealed)});
    else blobs.push_back({"qv-data", std::string(data)});
    return page(language, labelSet.value("reportTitle", std::string("Quorvane")), blobs);
}

std::string reportPasswordPage(std::string_view sealed, std::string_view labels, std::string_view language,
                               std::string_view reportName)
{
    const json labelSet = labelsOf(labels);
    return page(language, labelSet.value("reportTitle", std::string("Quorvane")),
                {{"qv-labels", dumped(labelSet)},
                 {"qv-config", dumped({{"kind", "report"}, {"reportName", std::string(reportName)}})},
                 {"qv-sealed", std::string(sealed)}});
}

} // namespace zelvik::recording
