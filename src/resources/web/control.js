// The remote page of the unit: every request goes to the unit that served the
// page, by relative URL. Outside names (files, plug-ins, log lines) are only
// ever set as text, never parsed as markup.
'use strict';

const $ = (id) => document.getElementById(id);

// ---- messages ----------------------------------------------------------------------
let messageTimer = 0;
function say(text, bad) {
  const m = $('message');
  m.textContent = text;
  m.classList.toggle('bad', !!bad);
  m.hidden = false;
  clearTimeout(messageTimer);
  messageTimer = setTimeout(() => { m.hidden = true; }, bad ? 8000 : 3000);
}

// One request; resolves to the reply's text, or throws with the status and the reply's text.
async function call(method, url, body) {
  const options = { method: method, cache: 'no-store' };
  if (body !== undefined) options.body = body;
  let r;
  try {
    r = await fetch(url, options);
  } catch (e) {
    throw new Error('the unit does not answer (' + e.message + ')');
  }
  const text = await r.text();
  if (r.status !== 200) throw new Error(r.status + ': ' + text.trim());
  return text;
}
async function callJson(url) {
  return JSON.parse(await call('GET', url));
}
function fail(e) { say(e.message, true); }

function q(params) {
  return Object.keys(params).map((k) => k + '=' + encodeURIComponent(params[k])).join('&');
}

function bytes(n) {
  if (n === null || n === undefined || n < 0) return '-';
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let i = 0;
  let v = n;
  while (v >= 1000 && i < units.length - 1) { v /= 1000; i++; }
  return (i === 0 ? String(v) : v.toFixed(v < 10 ? 2 : 1)) + ' ' + units[i];
}

function el(tag, text, cls) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (cls) e.className = cls;
  return e;
}
function button(text, action, cls) {
  const b = el('button', text, cls);
  b.type = 'button';
  b.addEventListener('click', action);
  return b;
}

const unsaved = ' Unsaved changes of the project are lost.';
function ask(question) { return window.confirm(question + unsaved); }

// ---- tabs --------------------------------------------------------------------------
const tabs = {};
let current = '';
function show(name) {
  if (!tabs[name]) name = 'screen';
  if (current && tabs[current].leave) tabs[current].leave();
  current = name;
  document.querySelectorAll('.tab').forEach((s) => { s.hidden = s.id !== name; });
  document.querySelectorAll('#tabs button').forEach((b) => {
    b.setAttribute('aria-selected', b.dataset.tab === name ? 'true' : 'false');
  });
  if (tabs[name].enter) tabs[name].enter();
}
document.querySelectorAll('#tabs button').forEach((b) => {
  b.addEventListener('click', () => { location.hash = b.dataset.tab; });
});
window.addEventListener('hashchange', () => show(location.hash.slice(1)));

async function refreshSwitches() {
  try {
    const s = await callJson('status');
    $('switches').textContent = 'control ' + (s.control ? 'on' : 'off') + ' \u00b7 stream ' + (s.stream ? 'on' : 'off');
  } catch (e) {
    $('switches').textContent = 'no answer';
  }
}

// ---- screen ------------------------------------------------------------------------
let shift = false;
let screenTimer = 0;
let ledTimer = 0;
let frame = 0;
let shownUrl = '';
async function pollScreen() {
  if (current !== 'screen') return;
  try {
    const r = await fetch('screen?n=' + (++frame) + '-' + Date.now(), { cache: 'no-store' });
    if (r.status !== 200) {
      say('screen: ' + r.status + ': ' + (await r.text()).trim(), true);
    } else {
      const url = URL.createObjectURL(await r.blob());
      const img = $('screen-picture');
      img.onload = () => { if (shownUrl) URL.revokeObjectURL(shownUrl); shownUrl = url; };
      img.src = url;
    }
  } catch (e) {
    say('screen: the unit does not answer', true);
  }
  if (current === 'screen') screenTimer = setTimeout(pollScreen, 200);
}
async function pollLeds() {
  if (current !== 'screen') return;
  try { $('leds').textContent = await call('GET', 'leds'); } catch (e) { $('leds').textContent = e.message; }
  if (current === 'screen') ledTimer = setTimeout(pollLeds, 1000);
}
async function key(token) {
  const t = shift ? 's_' + token : token;
  try {
    const answer = await call('POST', 'keys', t);
    if (answer.trim() !== 'ok') say(answer.trim(), true);
  } catch (e) { fail(e); }
}
document.querySelectorAll('button.key[data-key]').forEach((b) => {
  b.addEventListener('click', () => key(b.dataset.key));
});
$('key-shift').addEventListener('click', () => {
  shift = !shift;
  $('key-shift').classList.toggle('on', shift);
});
for (let p = 1; p <= 16; p++) {
  const b = button(String(p), () => key('pad' + p), 'pad');
  b.id = 'pad-' + p;
  $('pads').appendChild(b);
}
// Pads in the unit's order: 13-16 on top, 1-4 at the bottom.
(function orderPads() {
  const pads = $('pads');
  const all = Array.from(pads.children);
  pads.textContent = '';
  for (let row = 3; row >= 0; row--) for (let c = 0; c < 4; c++) pads.appendChild(all[row * 4 + c]);
})();

// Touches in the picture's own pixels, sent one at a time in order; a move still
// waiting is replaced by a newer one, a press or a release never is.
const touch = { down: false, busy: false, queue: [] };
function touchPoint(ev) {
  const img = $('screen-picture');
  const box = img.getBoundingClientRect();
  const w = img.naturalWidth || 320;
  const h = img.naturalHeight || 240;
  // The picture itself, inside its frame.
  const left = box.left + img.clientLeft;
  const top = box.top + img.clientTop;
  const x = Math.max(0, Math.min(w - 1, Math.floor((ev.clientX - left) * w / img.clientWidth)));
  const y = Math.max(0, Math.min(h - 1, Math.floor((ev.clientY - top) * h / img.clientHeight)));
  return x + ' ' + y;
}
async function sendTouches() {
  if (touch.busy) return;
  touch.busy = true;
  while (touch.queue.length) {
    const text = touch.queue.shift();
    try {
      const answer = await call('POST', 'touch', text);
      if (answer.trim() !== 'ok') say('touch: ' + answer.trim(), true);
    } catch (e) { fail(e); }
  }
  touch.busy = false;
}
function queueTouch(text) {
  const last = touch.queue.length - 1;
  if (text.startsWith('move') && last >= 0 && touch.queue[last].startsWith('move')) touch.queue[last] = text;
  else touch.queue.push(text);
  sendTouches();
}
(function touchEvents() {
  const img = $('screen-picture');
  img.addEventListener('pointerdown', (ev) => {
    ev.preventDefault();
    img.setPointerCapture(ev.pointerId);
    touch.down = true;
    queueTouch('down ' + touchPoint(ev));
  });
  img.addEventListener('pointermove', (ev) => {
    if (touch.down) queueTouch('move ' + touchPoint(ev));
  });
  const end = (ev) => {
    if (!touch.down) return;
    touch.down = false;
    queueTouch('up ' + touchPoint(ev));
  };
  img.addEventListener('pointerup', end);
  img.addEventListener('pointercancel', end);
})();

tabs.screen = {
  enter() { pollScreen(); pollLeds(); },
  leave() { clearTimeout(screenTimer); clearTimeout(ledTimer); },
};

// ---- stream ------------------------------------------------------------------------
function startStream() {
  $('stream-picture').src = 'stream?scale=' + $('stream-scale').value + '&n=' + Date.now();
}
$('stream-scale').addEventListener('change', startStream);
$('stream-picture').addEventListener('error', () => {
  if (current !== 'stream') return;
  call('GET', 'status').then((t) => {
    if (!JSON.parse(t).stream) say('screen stream is off (SETTINGS > USB)', true);
  }).catch(fail);
});
tabs.stream = {
  enter: startStream,
  // An image left streaming would hold one of the unit's few stream places.
  leave() { $('stream-picture').removeAttribute('src'); },
};

// ---- system ------------------------------------------------------------------------
function statsView(s) {
  const box = el('div');
  const t = el('table', null, 'stats');
  const row = (k, v) => { const r = el('tr'); r.appendChild(el('th', k)); r.appendChild(el('td', v)); t.appendChild(r); };
  const cores = (s.cpu && s.cpu.cores) || [];
  cores.forEach((c) => {
    row('CPU ' + c.cpu, Math.round(c.load * 100) + ' % (peak ' + Math.round(c.peak * 100) + ' %)');
  });
  if (s.cpu) row('Dropouts', s.cpu.dropouts);
  if (s.ram) {
    row('Memory', bytes(s.ram.total) + ' in all, ' + bytes(s.ram.free) + ' free');
    row('Samples', bytes(s.ram.samples));
    row('Plug-ins', bytes(s.ram.plugins));
    row('Program', bytes(s.ram.app));
    row('System', bytes(s.ram.system));
  }
  (s.plugins || []).forEach((p) => {
    row((p.instrument ? 'Instrument ' : 'Effect ') + p.name, Math.round(p.load * 100) + ' % of ' + Math.round(p.limit * 100) + ' %');
  });
  row('Temperature', s.temperature < 0 ? '-' : s.temperature + ' \u00b0C');
  row('Card free', s.card_free === null ? 'no card' : bytes(s.card_free));
  row('Internal free', s.internal_free === null ? '-' : bytes(s.internal_free));
  box.appendChild(t);
  return box;
}
async function refreshSystem() {
  try { $('info').textContent = (await call('GET', 'info')).trim(); } catch (e) { $('info').textContent = e.message; }
  try { $('status').textContent = (await call('GET', 'status')).trim(); } catch (e) { $('status').textContent = e.message; }
  try {
    const s = await callJson('stats');
    $('stats').replaceChildren(statsView(s));
  } catch (e) { $('stats').replaceChildren(el('p', e.message, 'bad')); }
}
async function refreshLog() {
  try {
    const log = $('log');
    log.textContent = await call('GET', 'log');
    log.scrollTop = log.scrollHeight;
  } catch (e) { $('log').textContent = e.message; }
}
async function answerInto(id, method, url, body) {
  try { $(id).textContent = (await call(method, url, body)).trim(); } catch (e) { $(id).textContent = e.message; fail(e); }
}
$('stats-refresh').addEventListener('click', refreshSystem);
$('log-refresh').addEventListener('click', refreshLog);
$('usbtest').addEventListener('click', () => {
  if (ask('Play the USB test project? It replaces the project in the unit.')) answerInto('usb-answer', 'POST', 'usbtest');
});
document.querySelectorAll('button.trace').forEach((b) => {
  b.addEventListener('click', () => answerInto('usb-answer', 'POST', 'usbtrace', b.dataset.trace));
});
$('usbmode').addEventListener('click', () => answerInto('usb-answer', 'POST', 'usbmode', $('usbmode-text').value));
function reload(id) {
  if (ask('Reload the program?')) answerInto(id, 'POST', 'reload');
}
$('reload').addEventListener('click', () => reload('program-answer'));
$('reboot').addEventListener('click', () => {
  if (ask('Restart the unit?')) answerInto('program-answer', 'POST', 'reboot');
});
tabs.system = { enter() { refreshSystem(); refreshLog(); } };

// ---- plug-ins ----------------------------------------------------------------------
// Where the report's file names live on the card, relative to the card root.
const dataFolder = 'Orvelin';
async function refreshPlugins() {
  const rows = $('plugin-rows');
  try {
    const report = await callJson('plugins');
    rows.replaceChildren();
    (report.plugins || []).forEach((p) => {
      const r = el('tr');
      r.appendChild(el('td', p.file, 'name'));
      r.appendChild(el('td', p.folder));
      r.appendChild(el('td', bytes(p.bytes)));
      r.appendChild(el('td', p.status));
      r.appendChild(el('td', (p.loaded || []).map((l) => l.name + ' (' + l.kind + ')').join(', ')));
      const problems = [].concat(p.problems || [], p.failed ? [p.failed] : [], p.notes ? [].concat(p.notes) : []);
      r.appendChild(el('td', problems.join('; ')));
      const cell = el('td');
      cell.appendChild(button('Remove', () => removePlugin(p.file), 'danger'));
      r.appendChild(cell);
      rows.appendChild(r);
    });
    if (!rows.children.length) {
      const r = el('tr');
      const c = el('td', 'No plug-in files on the card.');
      c.colSpan = 7;
      r.appendChild(c);
      rows.appendChild(r);
    }
  } catch (e) { fail(e); }
}
async function removePlugin(file) {
  if (!window.confirm('Remove ' + file + ' from the card?')) return;
  try {
    say((await call('POST', 'delete?' + q({ root: 'card', path: dataFolder + '/' + file }))).trim());
  } catch (e) { fail(e); }
  refreshPlugins();
}
function showInstalled(answer) {
  const note = $('plugin-answer');
  note.replaceChildren();
  const cut = answer.indexOf('; it can\'t run yet: ');
  if (cut < 0) {
    note.appendChild(el('span', answer.trim()));
    return;
  }
  note.appendChild(el('span', answer.slice(0, cut)));
  note.appendChild(document.createTextNode(' \u2014 '));
  note.appendChild(el('strong', answer.slice(cut + 2).trim(), 'bad'));
}
$('plugin-file').addEventListener('change', async () => {
  const f = $('plugin-file').files[0];
  if (!f) return;
  if (!/\.clap$/i.test(f.name)) { say('only .clap files are plug-ins', true); return; }
  const path = dataFolder + '/' + $('plugin-folder').value + '/' + f.name;
  try { showInstalled(await call('PUT', 'put?' + q({ root: 'card', path: path }), f)); } catch (e) { fail(e); }
  $('plugin-file').value = '';
  refreshPlugins();
});
$('plugins-refresh').addEventListener('click', refreshPlugins);
$('plugins-reload').addEventListener('click', () => reload('plugin-answer'));
tabs.plugins = { enter: refreshPlugins };

// ---- files -------------------------------------------------------------------------
const files = { root: 'card', path: '' };
function join(a, b) { return a ? a + '/' + b : b; }
function crumbs() {
  const c = $('crumbs');
  c.replaceChildren();
  c.appendChild(button(files.root === 'card' ? 'Card' : 'Internal', () => openFolder('')));
  let at = '';
  files.path.split('/').filter((p) => p).forEach((part) => {
    at = join(at, part);
    const to = at;
    c.appendChild(el('span', ' / '));
    c.appendChild(button(part, () => openFolder(to)));
  });
}
async function meters() {
  for (const root of ['card', 'internal']) {
    try {
      const l = await callJson('ls?' + q({ root: root, path: '' }));
      $('meter-' + root).max = l.total || 1;
      $('meter-' + root).value = l.total - l.free;
      $('free-' + root).textContent = bytes(l.free) + ' free of ' + bytes(l.total);
    } catch (e) {
      $('meter-' + root).value = 0;
      $('free-' + root).textContent = e.message;
    }
  }
}
async function openFolder(path) {
  files.path = path;
  crumbs();
  $('folder-download').href = 'dl?' + q({ root: files.root, path: path });
  const rows = $('file-rows');
  let list;
  try { list = await callJson('ls?' + q({ root: files.root, path: path })); } catch (e) {
    rows.replaceChildren();
    fail(e);
    return;
  }
  rows.replaceChildren();
  list.entries.forEach((e) => {
    const rel = join(path, e.name);
    const r = el('tr');
    r.dataset.name = e.name;
    const name = el('td', null, 'name');
    if (e.dir) {
      name.appendChild(button(e.name + '/', () => openFolder(rel), 'link'));
    } else {
      const a = el('a', e.name);
      a.href = 'dl?' + q({ root: files.root, path: rel });
      name.appendChild(a);
    }
    if (e.locked) name.appendChild(el('span', ' locked', 'small'));
    r.appendChild(name);
    r.appendChild(el('td', e.dir ? '' : bytes(e.size)));
    r.appendChild(el('td', e.mtime ? new Date(e.mtime * 1000).toLocaleString() : ''));
    const actions = el('td', null, 'actions');
    const dl = el('a', 'Download');
    dl.href = 'dl?' + q({ root: files.root, path: rel });
    actions.appendChild(dl);
    if (!e.locked) {
      actions.appendChild(button('Rename', () => renameEntry(rel, e.name)));
      actions.appendChild(button('Delete', () => deleteEntry(rel, e.name, e.dir), 'danger'));
    }
    r.appendChild(actions);
    rows.appendChild(r);
  });
}
async function change(url) {
  try { say((await call('POST', url)).trim()); } catch (e) { fail(e); }
  await openFolder(files.path);
  meters();
}
function renameEntry(rel, name) {
  const to = window.prompt('New name for ' + name, name);
  if (to && to !== name) change('rename?' + q({ root: files.root, path: rel, to: to }));
}
function deleteEntry(rel, name, dir) {
  if (window.confirm('Delete ' + name + (dir ? ' and everything in it' : '') + '?'))
    change('delete?' + q({ root: files.root, path: rel }));
}
$('folder-new').addEventListener('click', () => {
  const name = window.prompt('Name of the new folder', '');
  if (name) change('mkdir?' + q({ root: files.root, path: join(files.path, name) }));
});
// One PUT per file, one after the other; rel is the path below the open folder.
async function upload(list) {
  const root = files.root;
  const base = files.path;
  let done = 0;
  for (const item of list) {
    try {
      await call('PUT', 'put?' + q({ root: root, path: join(base, item.rel) }), item.file);
      done++;
      $('files-answer').textContent = 'uploaded ' + done + ' of ' + list.length + ': ' + item.rel;
    } catch (e) {
      fail(new Error(item.rel + ': ' + e.message));
    }
  }
  $('files-answer').textContent = 'uploaded ' + done + ' of ' + list.length + ' files';
  await openFolder(files.path);
  meters();
}
$('upload-files').addEventListener('change', () => {
  const list = Array.from($('upload-files').files).map((f) => ({ rel: f.name, file: f }));
  $('upload-files').value = '';
  if (list.length) upload(list);
});
// Dropped folders are walked: every file inside keeps its path below the drop.
function walk(entry, prefix, out) {
  return new Promise((resolve) => {
    if (entry.isFile) {
      entry.file((f) => { out.push({ rel: prefix + f.name, file: f }); resolve(); }, () => resolve());
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      const more = () => reader.readEntries(async (entries) => {
        if (!entries.length) { resolve(); return; }
        for (const e of entries) await walk(e, prefix + entry.name + '/', out);
        more();
      }, () => resolve());
      more();
    } else {
      resolve();
    }
  });
}
const drop = $('drop');
drop.addEventListener('dragover', (ev) => { ev.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', async (ev) => {
  ev.preventDefault();
  drop.classList.remove('over');
  const out = [];
  const items = Array.from(ev.dataTransfer.items || []);
  const entries = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
  if (entries.some((e) => e)) {
    for (const e of entries) if (e) await walk(e, '', out);
  } else {
    Array.from(ev.dataTransfer.files).forEach((f) => out.push({ rel: f.name, file: f }));
  }
  if (out.length) upload(out);
});
document.querySelectorAll('input[name=root]').forEach((r) => {
  r.addEventListener('change', () => { files.root = r.value; openFolder(''); });
});
tabs.files = { enter() { openFolder(files.path); meters(); } };

// ---- manual ------------------------------------------------------------------------
tabs.manual = {
  enter() {
    const f = $('manual-frame');
    if (f.getAttribute('src') === 'about:blank') f.src = 'manual/';
  },
};

refreshSwitches();
setInterval(refreshSwitches, 5000);
show(location.hash.slice(1));
