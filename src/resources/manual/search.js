// The manual's search: every word of the query must appear on a page; the
// pages are listed in reading order (chapters, then appendices) with the
// passage around the first word.
// Reads window.manualIndex (search-index.js, made from the pages when the
// program is built). Text from the index is only ever set as text.
'use strict';

(function () {
  const form = document.getElementById('search-form');
  const input = document.getElementById('search');
  const out = document.getElementById('results');
  if (!form || !input || !out || !window.manualIndex) return;

  function words(text) {
    return text.toLowerCase().split(/[^0-9a-z\u00c0-\u024f]+/).filter((w) => w.length > 0);
  }

  function passage(text, at, length) {
    const from = Math.max(0, at - 60);
    const to = Math.min(text.length, at + length + 90);
    return (from > 0 ? '\u2026' : '') + text.slice(from, to) + (to < text.length ? '\u2026' : '');
  }

  function search(query) {
    out.replaceChildren();
    const wanted = words(query);
    if (!wanted.length) return;
    const found = [];
    window.manualIndex.forEach((page) => {
      const text = page.text.toLowerCase();
      if (!wanted.every((w) => text.includes(w))) return;
      const at = text.indexOf(wanted[0]);
      // The first heading that names a word, for a link straight to its part.
      const head = page.heads.find((h) => h.id && wanted.some((w) => h.text.toLowerCase().includes(w)));
      found.push({ page: page, at: at, head: head });
    });
    // Chapters before the appendices, as the contents list them.
    const rank = (f) => (f.page.page.startsWith('ch') ? 0 : 1);
    found.sort((a, b) => rank(a) - rank(b));
    const count = document.createElement('p');
    count.className = 'count';
    count.textContent = found.length === 0 ? 'Nothing found for \u201c' + query + '\u201d.'
      : found.length + (found.length === 1 ? ' page' : ' pages') + ' with \u201c' + query + '\u201d:';
    out.appendChild(count);
    const list = document.createElement('ol');
    found.forEach((f) => {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = f.page.page + (f.head ? '#' + f.head.id : '');
      link.textContent = f.page.title + (f.head ? ' \u203a ' + f.head.text : '');
      item.appendChild(link);
      const p = document.createElement('p');
      p.textContent = passage(f.page.text, f.at, wanted[0].length);
      item.appendChild(p);
      list.appendChild(item);
    });
    out.appendChild(list);
  }

  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    search(input.value);
    history.replaceState(null, '', '?q=' + encodeURIComponent(input.value));
  });
  const q = new URLSearchParams(location.search).get('q');
  if (q) {
    input.value = q;
    search(q);
  }
})();
