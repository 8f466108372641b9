// The page around the game: the store kept in IndexedDB, start-up figures,
// and the browser's own gestures kept off the canvas.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var stats = { navigationToFirstFrameMs: null, storeLoaded: false, restoredFiles: [], saves: 0, saveErrors: 0,
    scenarioDone: false };
  // ?scenario=FILE: a scenario file beside the page, played on the headless clock.
  var scenario = new URLSearchParams(location.search).get('scenario');
  window.ringfallStats = stats;

  ['contextmenu', 'selectstart', 'dragstart'].forEach(function (type) {
    canvas.addEventListener(type, function (e) { e.preventDefault(); });
  });
  // A second finger pinching or a double tap must not zoom the page.
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); });
  document.addEventListener('touchmove', function (e) { e.preventDefault(); }, { passive: false });

  // A store's journal can come and go while the files are copied out (the
  // analytics store writes from a thread of its own), which fails that copy:
  // it is tried again a moment later, and only a run of failures is an error.
  var saving = false, again = false, failures = 0;
  function save() {
    if (!window.FS || !stats.storeLoaded) return;
    if (saving) { again = true; return; }
    saving = true;
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) {
        failures++;
        if (failures <= 5) { setTimeout(save, 100 * failures); return; }
        stats.saveErrors++;
        console.error('ringfall: saving progress failed: ' + err);
      } else {
        stats.saves++;
      }
      failures = 0;
      if (again) { again = false; save(); }
    });
  }

  window.Module = {
    canvas: canvas,
    preRun: [function () {
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      addRunDependency('ringfall-store');
      FS.syncfs(true, function (err) {
        // An unreadable store still lets the game start, fresh; the game's own checks
        // set a damaged file aside.
        if (err) console.error('ringfall: reading stored progress failed: ' + err);
        stats.storeLoaded = true;
        try { stats.restoredFiles = FS.readdir('/data/Ringfall').filter(function (n) { return n[0] !== '.'; }); }
        catch (e) { stats.restoredFiles = []; }
        removeRunDependency('ringfall-store');
      });
      if (scenario) {
        addRunDependency('ringfall-scenario');
        fetch(new URL(scenario, location.href), { cache: 'no-store' })
          .then(function (r) { if (!r.ok) throw new Error('HTTP ' + r.status); return r.text(); })
          .then(function (text) { FS.writeFile('/tmp/ringfall-scenario.scn', text); })
          .catch(function (e) { console.error('ringfall: error: cannot read the scenario ' + scenario + ': ' + e.message); })
          .finally(function () { removeRunDependency('ringfall-scenario'); });
      }
    }],
    ringfallScenarioDone: function () { stats.scenarioDone = true; },
    ringfallSave: save,
    ringfallFirstFrame: function () {
      stats.navigationToFirstFrameMs = performance.now();
      status.style.display = 'none';
    },
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    setStatus: function (t) { if (t) status.textContent = t; },
    onAbort: function (what) { status.style.display = 'flex'; status.textContent = 'Ringfall stopped: ' + what; }
  };

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') save();
  });
  window.addEventListener('pagehide', save);
})();

// For tests and the curious: the stored progress and, with ?trace, the run's trace.
window.ringfallPrefs = function () { return JSON.parse(Module.ccall('ringfall_prefs', 'string', [], [])); };
window.ringfallTrace = function () {
  try { return FS.readFile('/tmp/ringfall-trace.jsonl', { encoding: 'utf8' }); } catch (e) { return ''; }
};
