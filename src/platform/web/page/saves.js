// Saves that outlive the tab (browser build; run inside the module after pre.js). The save folder is
// IDBFS, a copy in memory of what the browser's IndexedDB holds. IDBFS's own write-through,
// FS.syncfs(false), first reads the list of what IndexedDB holds (one transaction), then writes the
// differences (a second one), each a trip through the browser's storage: a tab closed within those
// few milliseconds of a save loses it. Here the game's saves are written in the same task as the save
// itself: the changed files (by modification time, against what IndexedDB was last told to hold) go
// into one read-write transaction that is committed at once. An IndexedDB transaction is all or
// nothing, so a tab closed or a browser killed at any moment leaves either the new files whole or the
// previous ones whole. The stored entries are IDBFS's own, so its load at start reads them unchanged.
// Should a transaction fail, the next write-through is IDBFS's full one, which relearns the list.
(function () {
  const t = Module['tessarine'];
  const root = '/save';
  const STORE = 'FILE_DATA';
  let db = null;
  // path -> {time, node}: the modification time (ms) and the file's node in memory of what IndexedDB
  // holds or was last told to hold (node null: as loaded at start). Two saves of a file within one
  // millisecond share a time; the game replaces a file by writing a new one and renaming it over the
  // old, so the node tells them apart.
  let known = null;
  let relearning = false;
  const stats = t.saves = {direct: 0, full: 0, failed: 0};
  const fullSync = t.persist;  // IDBFS's own (pre.js)

  // What IndexedDB holds, read beside IDBFS's load at start (which copies the same into memory).
  const learn = (done) => {
    IDBFS.getDB(root, (err, opened) => {
      if (err) return done(err);
      try {
        const entries = new Map();
        const tx = opened.transaction([STORE], 'readonly');
        tx.objectStore(STORE).index('timestamp').openKeyCursor().onsuccess = (e) => {
          const cursor = e.target.result;
          if (!cursor) {
            db = opened;
            known = entries;
            done(null);
            return;
          }
          entries.set(cursor.primaryKey, {time: cursor.key.getTime(), node: null});
          cursor.continue();
        };
        tx.onerror = (e) => { e.preventDefault(); done(tx.error || new Error('IndexedDB read failed')); };
      } catch (e) {
        done(e);
      }
    });
  };
  Module['preRun'].push(function () {
    if (!t.storage) return;
    addRunDependency('tessarine-save-list');
    learn((err) => {
      if (err) console.warn('Tessarine: saves go through the slower write-through (' + (err.message || err) + ')');
      removeRunDependency('tessarine-save-list');
    });
  });

  // The save folder in memory: path -> {time, node}.
  const localFiles = () => {
    const out = new Map();
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        const stat = FS.stat(path);
        out.set(path, {time: stat.mtime.getTime(), node: FS.lookupPath(path).node});
        if (FS.isDir(stat.mode)) walk(path);
      }
    };
    walk(root);
    return out;
  };

  const relearn = () => {
    if (relearning) return;
    relearning = true;
    known = null;
    stats.full++;
    FS.syncfs(false, (err) => {
      if (err) console.warn('Tessarine: saving to the browser\'s storage failed (' + (err.message || err) + ')');
      learn(() => { relearning = false; });
    });
  };

  t.persist = function () {
    if (!t.storage) return;
    if (!db || !known) {
      if (relearning) setTimeout(t.persist, 100);
      else if (!db) fullSync();
      else relearn();
      return;
    }
    let local;
    try {
      local = localFiles();
    } catch (e) {
      relearn();
      return;
    }
    const changed = [...local.keys()].filter((p) => {
      const was = known.get(p);
      const now = local.get(p);
      if (!was || was.time !== now.time) return true;
      if (!was.node) was.node = now.node;  // as loaded at start
      return was.node !== now.node;
    }).sort();
    const gone = [...known.keys()].filter((p) => !local.has(p)).sort().reverse();
    if (!changed.length && !gone.length) return;
    let tx;
    try {
      tx = db.transaction([STORE], 'readwrite', {durability: 'strict'});
      const store = tx.objectStore(STORE);
      for (const path of changed) {
        IDBFS.loadLocalEntry(path, (err, entry) => {
          if (err) throw err;
          store.put(entry, path);
        });
      }
      for (const path of gone) store.delete(path);
    } catch (e) {
      if (tx) tx.abort();
      relearn();
      return;
    }
    for (const path of changed) known.set(path, local.get(path));
    for (const path of gone) known.delete(path);
    stats.direct++;
    tx.onabort = () => {
      stats.failed++;
      relearn();
    };
    // Sent now rather than when the browser gets round to ending the task's transaction.
    if (tx.commit) tx.commit();
  };

  // Anything not yet written goes before the page is hidden or left.
  const flush = () => { if (db && known) t.persist(); };
  window.addEventListener('pagehide', flush, {capture: true});
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') flush(); });
})();
