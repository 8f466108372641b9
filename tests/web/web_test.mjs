// Loads the built page in the system's Chromium as a phone (390x844 at ratio 3,
// touch), plays level 1 with touch events until it is completed or lost,
// reloads and checks the stored progress came back. Prints the start figures.
// Usage: node web_test.mjs URL [SCREENSHOT_DIR]
import puppeteer from 'puppeteer-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const url = process.argv[2];
const shots = process.argv[3] || '';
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
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => { if (/error|abort/i.test(m.text()) && !/favicon|404/.test(m.text())) problems.push(m.text()); });
  await page.emulate({ viewport: { width: W, height: H, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36' });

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

  // The start button sits below the field; the first level then shows a hint that a tap closes.
  const started = Date.now();
  let lines = [];
  for (let tap = 0; !has(lines, 'playing'); ++tap) {
    if (tap >= 6) fail('taps on the start button and the hint did not start the level');
    await page.touchscreen.tap(W * 0.5, H * 0.744);
    await sleep(1200);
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
  await page.waitForFunction(() => window.ringfallStats.saves > 0, { timeout: 10000 });
  await sleep(1500);
  await page.reload();
  const secondFrame = await load();
  const restored = await page.evaluate(() => window.ringfallStats.restoredFiles);
  if (!restored.includes('prefs.db')) fail('the reload found no stored prefs.db (found: ' + restored.join(', ') + ')');
  const after = await page.evaluate(() => window.ringfallPrefs());
  if (JSON.stringify(after) !== JSON.stringify(before))
    fail('progress changed across the reload: ' + JSON.stringify(before) + ' then ' + JSON.stringify(after));
  if (problems.length) fail('the page reported: ' + problems.join(' | '));
  console.log(JSON.stringify({ result: 'ok', level1: outcome, firstFrameMs: Math.round(firstFrame),
    reloadFirstFrameMs: Math.round(secondFrame), prefWrites: written, prefs: after }));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
