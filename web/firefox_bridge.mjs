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
// copyElsewhere(text), answerPasteMenu(paste), screenshot(id, path), viewScreenshot(path), quit().
// With "coarse", the primary and only pointer is a finger (pointer: coarse, hover: none), as on
// a phone.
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
  // Scripts in the browser's own windows, where its Paste menu opens (answerPasteMenu).
  args: ['--remote-allow-system-access'],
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
  // Puts `text` on the clipboard from a page of another origin, as another program would: a
  // page's own text Firefox pastes without its Paste menu.
  copyElsewhere: async (text) => {
    const other = await browser.newPage();
    try {
      await other.goto('data:text/html,<textarea id="t"></textarea>');
      await other.$eval('#t', (box, value) => { box.value = value; box.select(); }, text);
      await other.keyboard.down('Control');
      await other.keyboard.press('c');
      await other.keyboard.up('Control');
    } finally {
      await other.close();
      await page.bringToFront();
    }
    return null;
  },
  // Answers the Paste menu that Firefox opens for the page's clipboard reading, as a user
  // would: its Paste item (once Firefox enables it) or a dismissal. Says what it found:
  // "answered", "closed" (no menu open) or "disabled" (its item not yet enabled).
  answerPasteMenu: async (paste) => {
    const {result} = await browser.connection.send('browsingContext.getTree',
                                                   {'moz:scope': 'chrome'});
    let found = 'closed';
    for (const {context} of result.contexts) {
      const {result: answer} = await browser.connection.send('script.evaluate', {
        expression: `(() => {
          const popup = document.getElementById('clipboardReadPasteMenuPopup');
          if (!popup || popup.state !== 'open') return 'closed';
          const item = popup.firstElementChild;
          if (!${paste}) { popup.hidePopup(); return 'answered'; }
          if (item.disabled) return 'disabled';
          popup.activateItem(item);
          return 'answered';
        })()`,
        target: {context},
        awaitPromise: false,
      });
      if (answer.result && answer.result.value !== 'closed') found = answer.result.value;
    }
    return found;
  },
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
