// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// Debian's Firefox ESR, headless, driven over WebDriver BiDi by puppeteer-core (from
// web/node_modules): one command a line on standard input, one JSON answer a line on standard
// output, so that the page tests of engines.py drive it as they drive the other engines.
//
//   node firefox_bridge.mjs FIREFOX PROFILE_DIR WIDTH HEIGHT [coarse]
//   {"op": "open", "args": ["file:///…/brelix.html"]}  ->  {"ok": true, "value": null}
//
// Commands: open(url), js(body, args) (a function body that may return a promise),
// click(id), type(text), press(key), controlV(), viewport(width, height, touch), tap(x, y),
// screenshot(id, path), viewScreenshot(path), quit(). With "coarse", the primary and only
// pointer is a finger (pointer: coarse, hover: none), as on a phone.
import {createInterface} from 'node:readline';
import puppeteer from 'puppeteer-core';

const [firefox, profile, width, height, pointer] = process.argv.slice(2);
// LookAndFeel's pointer capabilities: 1 is a coarse pointer that cannot hover.
const coarse = pointer === 'coarse'
    ? {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1} : {};
const browser = await puppeteer.launch({
  browser: 'firefox',
  protocol: 'webDriverBiDi',
  executablePath: firefox,
  userDataDir: profile,
  headless: true,
  defaultViewport: {width: Number(width), height: Number(height)},
  // Firefox of its own calls no service of Mozilla's: no updates, telemetry or remote settings.
  extraPrefsFirefox: {
    'app.update.enabled': false,
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.enabled': false,
    'browser.safebrowsing.malware.enabled': false,
    'browser.safebrowsing.phishing.enabled': false,
    'network.captive-portal-service.enabled': false,
    ...coarse,
  },
});
// The tab that Firefox opens with never has the focus, and a page without it gets no focus or
// blur events (the key boxes derive their keys on blur): a tab of its own has it.
const page = await browser.newPage();

const commands = {
  async open(url) {
    await page.goto(url);
    await page.waitForFunction('document.documentElement.dataset.ready === "true"',
                               {timeout: 20000});
    return null;
  },
  // Run as WebDriver's scripts are, outside the page's Content-Security-Policy.
  js: (body, args) => page.evaluate(
      `(async function () { ${body}\n}).apply(null, ${JSON.stringify(args)})`),
  click: async (id) => { await page.click(`#${id}`); return null; },
  type: async (text) => { await page.keyboard.type(text); return null; },
  press: async (key) => { await page.keyboard.press(key); return null; },
  controlV: async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    return null;
  },
  viewport: async (width, height, touch) => {
    await page.setViewport({width, height, hasTouch: touch});
    return null;
  },
  tap: async (x, y) => { await page.touchscreen.tap(x, y); return null; },
  screenshot: async (id, path) => {
    await (await page.$(`#${id}`)).screenshot({path});
    return null;
  },
  viewScreenshot: async (path) => { await page.screenshot({path}); return null; },
};

const lines = createInterface({input: process.stdin});
const answer = (reply) => process.stdout.write(JSON.stringify(reply) + '\n');
answer({ok: true, value: await browser.version()});
for await (const line of lines) {
  const {op, args} = JSON.parse(line);
  if (op === 'quit') break;
  try {
    answer({ok: true, value: (await commands[op](...args)) ?? null});
  } catch (error) {
    answer({ok: false, error: String(error && error.stack ? error.stack : error)});
  }
}
await browser.close();
