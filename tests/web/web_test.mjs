// Loads the built page in the system's Chromium as a phone (390x844 at ratio 3,
// touch): switches the sound off in the settings and plays level 1 with touch
// events until it is completed or lost, reloads and checks every stored value
// came back; then plays the scenarios of scenarios/ in the page and compares
// their traces line by line with the desktop program's headless ones.
// Prints the start figures.
// Usage: node web_test.mjs URL DESKTOP_PROGRAM [SCREENSHOT_DIR]
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const url = process.argv[2];
const desktop = process.argv[3];
const shots = process.argv[4] || '';
const scenarios = join(dirname(fileURLToPath(import.meta.url)), 'scenarios');
const W = 390, H = 844;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const fail = (msg) => { throw new Error(msg); };

const profile = mkdtempSync(join(tmpdir(), 'ringfall-chromium-'));
const args = ['--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, userDataDir: profile, args });
const problems = [];
const phone = async () => {
  const page = await browser.newPage();
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => { if (/error|abort/i.test(m.text()) && !/favicon|404/.test(m.text())) problems.push(m.text()); });
  await page.emulate({ viewport: { width: W, height: H, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36' });
  return page;
};
// The last value the run stored under each key, from its trace.
const lastStored = (lines) => Object.fromEntries(lines.filter((l) => l.ev === 'pref').map((l) => [l.key, l.value]));

// Two traces line by line: the same events with the same fields and values,
// numbers that are not whole allowed the last digit of a float (the browser's
// C library rounds a few functions differently from the desktop's).
function compareTraces(name, want, got) {
  const a = want.split('\n').filter(Boolean), b = got.split('\n').filter(Boolean);
  let same = 0, rounding = 0;
  const close = (x, y) => Math.abs(x - y) <= 1e-5 * Math.max(1, Math.abs(x), Math.abs(y));
  const equal = (x, y) => {
    if (typeof x === 'number' && typeof y === 'number') return x === y || (!Number.isInteger(x) && close(x, y));
    if (Array.isArray(x) || (x && typeof x === 'object')) {
      if (typeof y !== 'object' || !y || Object.keys(x).length !== Object.keys(y).length) return false;
      return Object.keys(x).every((k) => k in y && equal(x[k], y[k]));
    }
    return x === y;
  };
  for (let i = 0; i < Math.max(a.length, b.length); ++i) {
    if (a[i] === b[i]) { ++same; continue; }
    if (a[i] === undefined || b[i] === undefined || !equal(JSON.parse(a[i]), JSON.parse(b[i])))
      fail(`${name}: trace line ${i + 1} differs\n  desktop: ${a[i]}\n  page:    ${b[i]}`);
    ++rounding;
  }
  if (!a.length) fail(`${name}: the desktop run traced nothing`);
  return { scenario: name, lines: a.length, identical: same, lastDigit: rounding };
}

try {
  const page = await phone();

  const load = async () => {
    await page.waitForFunction(() => window.ringfallStats && window.ringfallStats.navigationToFirstFrameMs,
      { timeout: 30000 });
    return page.evaluate(() => window.ringfallStats.navigationToFirstFrameMs);
  };
  const trace = async () => (await page.evaluate(() => window.ringfallTrace())).split('\n').filter(Boolean)
    .map((l) => JSON.parse(l));
  const has = (lines, ev) => lines.some((l) => l.ev === ev);

  await page.goto(url + '?trace');
  const firstFrame = await load();
  await sleep(800);
  if (shots) await page.screenshot({ path: join(shots, 'web-start.png') });

  // The sound switched off in the settings: the gear, the switch, the close button.
  for (const [x, y] of [[0.5, 0.647], [0.736, 0.378], [0.5, 0.705]]) {
    await page.touchscreen.tap(W * x, H * y);
    await sleep(700);
    if (shots && y === 0.378) await page.screenshot({ path: join(shots, 'web-settings.png') });
  }
  let lines = await trace();
  if (!lines.some((l) => l.ev === 'setting' && l.key === 'SoundDisabled' && l.value === 1))
    fail('the taps in the settings did not switch the sound off');

  // The start button sits below the field; the first level then shows a hint that a tap closes.
  const started = Date.now();
  for (let tap = 0; !has(lines, 'playing'); ++tap) {
    if (tap >= 6) fail('taps on the start button and the hint did not start the level');
    await page.touchscreen.tap(W * 0.5, H * 0.744);
    await sleep(1200);
    if (tap === 0 && shots) await page.screenshot({ path: join(shots, 'web-hint.png') });
    lines = await trace();
  }
  if (!lines.some((l) => l.ev === 'sound' && l.clip === 'button_click')) fail('the tap pressed no button');

  // Drag round the centre the way a thumb does, a quarter turn each way in turn.
  let angle = 0, dir = 1, steps = 0, shot = false;
  const cx = W * 0.5, cy = H * 0.5, r = W * 0.3;
  const at = () => [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
  await page.touchscreen.touchStart(...at());
  while (!has(lines, 'level_complete') && !has(lines, 'death')) {
    if (Date.now() - started > 180000) fail('level 1 neither ended nor was lost in three minutes');
    angle += dir * 0.08;
    if (++steps % 40 === 0) dir = -dir;
    await page.touchscreen.touchMove(...at());
    await sleep(16);
    if (steps % 30 === 0) lines = await trace();
    if (!shot && steps === 4 && shots) {
      await page.screenshot({ path: join(shots, 'web-play.png') });
      shot = true;
    }
  }
  await page.touchscreen.touchEnd();
  const outcome = has(lines, 'level_complete') ? 'completed' : 'lost';
  if (!has(lines, 'turn')) fail('the drags never turned the field');
  await sleep(1000);
  if (shots) await page.screenshot({ path: join(shots, 'web-end.png') });

  // The store reaches IndexedDB before the reload and comes back from it.
  const fresh = await page.evaluate(() => window.ringfallStats.restoredFiles);
  if (fresh.length) fail('a fresh profile already had stored files: ' + fresh.join(', '));
  const written = lines.filter((l) => l.ev === 'pref').length;
  if (!written) fail('the run stored nothing');
  const before = await page.evaluate(() => window.ringfallPrefs());
  const stored = lastStored(lines);
  for (const [key, value] of Object.entries(stored))
    if (before[key] !== value) fail(`the store holds ${key}=${before[key]} where the run wrote ${value}`);
  await page.waitForFunction(() => window.ringfallStats.saves > 0, { timeout: 10000 });
  await sleep(1500);
  await page.reload();
  const secondFrame = await load();
  const restored = await page.evaluate(() => window.ringfallStats.restoredFiles);
  if (!restored.includes('prefs.db')) fail('the reload found no stored prefs.db (found: ' + restored.join(', ') + ')');
  const after = await page.evaluate(() => window.ringfallPrefs());
  if (JSON.stringify(after) !== JSON.stringify(before))
    fail('progress changed across the reload: ' + JSON.stringify(before) + ' then ' + JSON.stringify(after));
  if (after.SoundDisabled !== 1) fail('the sound came back on after the reload');

  // The Menu, from the start screen's levels button.
  await sleep(800);
  await page.touchscreen.tap(W * 0.291, H * 0.641);
  await sleep(1200);
  if (!(await trace()).some((l) => l.ev === 'scene' && l.name === 'Menu')) fail('the levels button did not open the Menu');
  if (shots) await page.screenshot({ path: join(shots, 'web-menu.png') });
  await page.close();

  // Scenarios in the page against the desktop's headless runs at the page's drawing size.
  const same = [];
  for (const file of readdirSync(scenarios).filter((f) => f.endsWith('.scn')).sort()) {
    const dir = mkdtempSync(join(tmpdir(), 'ringfall-desktop-'));
    let want;
    try {
      want = execFileSync(desktop, ['--headless', '--window-size', `${W * 3}x${H * 3}`, '--data-dir', dir,
        '--scenario', join(scenarios, file), '--trace', '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    const p = await phone();
    const text = 'data:text/plain;charset=utf-8,' + encodeURIComponent(readFileSync(join(scenarios, file), 'utf8'));
    await p.goto(url + '?scenario=' + encodeURIComponent(text));
    await p.waitForFunction(() => window.ringfallStats && window.ringfallStats.scenarioDone, { timeout: 120000 });
    same.push(compareTraces(file, want, await p.evaluate(() => window.ringfallTrace())));
    await p.close();
  }

  if (problems.length) fail('the page reported: ' + problems.join(' | '));
  console.log(JSON.stringify({ result: 'ok', level1: outcome, firstFrameMs: Math.round(firstFrame),
    reloadFirstFrameMs: Math.round(secondFrame), prefWrites: written, prefs: after, traces: same }));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
