// The page as an installed app (inlined into the release's index.html by scripts/web-site.sh, with the
// manifest and the icons): the service worker that keeps the game for offline play, and the photos
// the system hands the installed app ("Open with" on a PNG or JPEG).
(function () {
  var ready = function (then) {
    var t = window.Module && Module.tessarine;
    if (t && t.firstFrameAt > 0) then(t);
    else setTimeout(function () { ready(then); }, 200);
  };
  var app = window.tessarineApp = {worker: 'none', filled: false, launched: 0};

  // Once the game's own downloads are done, the worker fetches whatever of the release it lacks.
  var fillWhenDownloaded = function (worker) {
    ready(function (t) {
      var d = t.downloads;
      if (d && (d.failed || d.done < d.total)) {
        setTimeout(function () { fillWhenDownloaded(worker); }, 2000);
        return;
      }
      worker.postMessage({type: 'fill'});
    });
  };
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.addEventListener('message', function (e) {
      if (e.data && e.data.type === 'filled') app.filled = true;
    });
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').then(function () {
        app.worker = 'registered';
        return navigator.serviceWorker.ready;
      }).then(function (registration) {
        app.worker = 'active';
        fillWhenDownloaded(registration.active);
      }).catch(function (e) {
        app.worker = 'failed';
        console.warn('Tessarine: offline play is not available (' + e.message + ')');
      });
    });
  }

  // Photos opened with the installed app play as a drop of them onto the page.
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(function (params) {
      if (!params.files || !params.files.length) return;
      Promise.all(params.files.map(function (handle) { return handle.getFile(); })).then(function (files) {
        ready(function (t) {
          app.launched += files.length;
          t.playFiles(files);
        });
      }).catch(function (e) {
        console.warn('Tessarine: the opened pictures cannot be read (' + e.message + ')');
      });
    });
  }
})();
