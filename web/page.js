// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// Form1 as a page: the same controls as the window, bound to the same form model (form/),
// compiled to WebAssembly with the engine (createBrelixEngine and kEngineWasm stand before this
// script in the page).
//
// Every handler is named after its control and event, as in the window: it hands the model the
// texts of the boxes, calls the model's handler of the same name and carries out its reply on the
// page. What the browser itself asks for stays here: its clipboard and the refusals of it, the
// message boxes, the tab order, the keys it would take for itself (F1) and what assistive
// technology is told. Each handler runs to
// completion before the next event; only Paste waits, for the browser's clipboard.
'use strict';

(function () {
  const kCopyRefused = 'This browser does not let the page write the clipboard: select the ' +
      'cipher text and copy it with Ctrl+C instead.';
  // Paste waits for the browser however long it asks the user (a prompt, a paste menu): a
  // timer that gave up would refuse a user who had not yet answered, and drop the answer. It
  // says that it waits once the browser has taken this long, so that a clipboard that answers
  // at once pastes without a word to a screen reader.
  const kPasteTellAfterMs = 200;
  const kPasteWaiting = 'Paste is waiting for the browser: answer its question or choose ' +
      'Paste in its menu.';
  const kPasteRefused = 'This browser does not let the page read the clipboard';
  const kPasteNoText = 'The browser gave the page no text from the clipboard, so the Cypher ' +
      'Text box is kept as it was';
  const kPasteDropped = 'The clipboard\'s text came after the Cypher Text box was changed or ' +
      'another command was pressed: it was not pasted.';
  const kNotKept = 'This browser did not keep the page for use offline: it works while the ' +
      'site can be reached.';

  const $ = (id) => document.getElementById(id);
  const Form1 = $('Form1');
  const SrcMsg = $('SrcMsg'), Cypher = $('Cypher'), InMsg = $('InMsg');
  const Grok = $('Grok'), Kod = $('Kod'), Web = $('Web');
  const GK_key = $('GK_key'), PP_key = $('PP_key'), Label10 = $('Label10');
  const Command1 = $('Command1'), Command2 = $('Command2'), Command3 = $('Command3');
  const Command4 = $('Command4'), Command5 = $('Command5');
  const Notice = $('Notice');

  let form = null;
  let Box = null;

  // --- Texts between the boxes and the form model -------------------------------------------
  // A text area's value marks a line break with LF alone; the model's line break is CR LF.

  const kBoxes = ['SrcMsg', 'Cypher', 'InMsg', 'Grok', 'Kod'];
  // The value each box had when the model last took its text; null once the model wrote it.
  const handedOver = {};

  // Puts `value` into the model's incoming text, for put or Command3_Click.
  function stage(value) {
    let breaks = 0;
    for (let i = value.indexOf('\n'); i !== -1; i = value.indexOf('\n', i + 1)) ++breaks;
    const units = form.incoming(value.length + breaks);
    let j = 0;
    for (let i = 0; i < value.length; ++i) {
      const c = value.charCodeAt(i);
      if (c === 10) units[j++] = 13;
      units[j++] = c;
    }
  }

  function unitsToString(units) {
    const kChunk = 0x4000;  // fromCharCode takes its units as arguments: keep the count small
    let text = '';
    for (let i = 0; i < units.length; i += kChunk) {
      text += String.fromCharCode.apply(null, units.subarray(i, i + kChunk));
    }
    return text;
  }

  // Hands the model the text of every box that changed since it last had it.
  function sync() {
    for (const name of kBoxes) {
      const value = $(name).value;
      if (value === handedOver[name]) continue;
      stage(value);
      form.put(Box[name]);
      handedOver[name] = value;
    }
  }

  // Carries out on the page what a handler of the model decided.
  function carryOut(reply) {
    for (const name of reply.rewritten) {
      const box = $(name);
      const value = unitsToString(form.text(Box[name])).replace(/\r\n/g, '\n');
      // A box given its own text again is laid out again by some browsers, which for a large
      // text costs more than the whole cipher.
      if (box.value !== value) box.value = value;
      handedOver[name] = null;  // read back as the box shows it
    }
    if (reply.clipboard) writeClipboard(unitsToString(form.clipboardText()));
    if (reply.focus !== null) $(reply.focus).focus();
    if (reply.selectAll !== null) selectAll($(reply.selectAll));
    if (reply.check !== null) $(reply.check.id).checked = reply.check.value !== 0;
    for (const message of reply.messages) {
      messageBox(message.prompt, message.title, reply.refusedKey);
    }
  }

  // --- Message boxes ------------------------------------------------------------------------
  // One modal box at a time, as the window's; a second one waits for the first to be closed.
  // Tab stays on its OK, Escape closes it as OK does, and once the last is closed the focus goes
  // back to the control that had it, or to the key box that a refusal was about, its whole text
  // selected, so that the key can be mended at once.

  const messageBox = (() => {
    const dialog = $('MessageBox');
    const waiting = [];
    let returnTo = null;
    let mend = null;
    function showNext() {
      if (dialog.open || waiting.length === 0) return;
      const {prompt, title, box} = waiting.shift();
      if (box) mend = $(box);
      $('MessageBoxTitle').textContent = title;
      $('MessageBoxPrompt').textContent = prompt;
      dialog.showModal();
      $('MessageBoxOk').focus();
    }
    function giveFocusBack() {
      const to = mend || returnTo;
      const selects = to === mend;
      returnTo = mend = null;
      if (to === null) return;
      to.focus();
      if (selects) to.select();
    }
    $('MessageBoxOk').addEventListener('click', () => dialog.close());
    dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Tab') event.preventDefault();
    });
    dialog.addEventListener('close', () => {
      if (waiting.length > 0) return showNext();
      giveFocusBack();
    });
    // `box`: the id of the key box that the message refuses, or null.
    return (prompt, title, box = null) => {
      if (!dialog.open && waiting.length === 0) {
        // Inside a box's blur the focus is on no control yet: then there is none to go back to.
        const active = document.activeElement;
        returnTo = Form1.contains(active) ? active : null;
      }
      waiting.push({prompt, title, box});
      showNext();
    };
  })();

  function showNotice(line) {
    Notice.textContent = line;
  }

  function selectAll(box) {
    box.setSelectionRange(0, box.value.length);
  }

  // --- Clipboard ----------------------------------------------------------------------------

  // The whole text, line breaks as CR LF, as plain text and, with the very same characters and
  // no markup, as rich text.
  function writeClipboard(text) {
    let written = false;
    const onCopy = (event) => {
      event.clipboardData.setData('text/plain', text);
      event.clipboardData.setData('text/rtf', text);
      event.preventDefault();
      written = true;
    };
    document.addEventListener('copy', onCopy);
    try {
      document.execCommand('copy');
    } finally {
      document.removeEventListener('copy', onCopy);
    }
    if (!written) {
      const refused = () => showNotice(kCopyRefused);
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).catch(refused);
      } else {
        refused();
      }
    }
  }

  // --- The pointer --------------------------------------------------------------------------
  // Whether a press is down, as the window asks its toolkit: a key refused during a press is
  // told by the model once the click that the release completes has run.

  let pointerDown = false;
  document.addEventListener('pointerdown', () => { pointerDown = true; }, true);
  for (const type of ['pointerup', 'pointercancel']) {
    document.addEventListener(type, () => {
      pointerDown = false;
      // A timer runs after the click that this release completes.
      if (form !== null && form.hasDeferredRefusal()) {
        setTimeout(() => carryOut(form.showDeferredRefusal()));
      }
    }, true);
  }

  // --- The visible height -------------------------------------------------------------------
  // An on-screen keyboard that covers the page rather than resizing it (as most phones' browsers
  // do) shrinks only the visual viewport: the touch layout sizes its message boxes by this
  // height, in the page's own pixels however far it is zoomed, so that a box and its button fit
  // above the keyboard.

  if (window.visualViewport) {
    const view = window.visualViewport;
    const keepVisibleHeight = () => document.documentElement.style.setProperty(
        '--visible-height', `${view.height * view.scale}px`);
    view.addEventListener('resize', keepVisibleHeight);
    keepVisibleHeight();
  }

  // --- Handlers -----------------------------------------------------------------------------
  // Those that read the boxes' texts hand them over first: Form_Load, the key boxes', Encript,
  // Decript and Copy.

  function Grok_LostFocus() {
    sync();
    carryOut(form.Grok_LostFocus(pointerDown));
  }

  function Kod_LostFocus() {
    sync();
    carryOut(form.Kod_LostFocus(pointerDown));
  }

  // Encript
  function Command1_Click() {
    sync();
    carryOut(form.Command1_Click());
  }

  // Decript
  function Command2_Click() {
    sync();
    carryOut(form.Command2_Click(Web.checked));
  }

  // How to paste without the page, as fits the device: a touch screen has no keys to press.
  function pasteAdvice() {
    // A desktop without a mouse (a headless one) hovers with nothing but has no touch either.
    const touch = matchMedia('(pointer: coarse)').matches ||
        (matchMedia('(hover: none)').matches && navigator.maxTouchPoints > 0);
    if (touch) return 'paste with a long press in the Cypher Text box, then Paste in its menu.';
    const platform = (navigator.userAgentData && navigator.userAgentData.platform) ||
        navigator.platform || '';
    const keys = /^(mac|iphone|ipad)/i.test(platform) ? '\u2318V' : 'Ctrl+V';
    return `paste with ${keys} into the Cypher Text box instead.`;
  }

  // The Paste that waits for the browser's answer, or null; `dropped` once the answer would
  // overwrite what the user did meanwhile.
  let pasting = null;

  function dropPasteAnswer() {
    if (pasting !== null) pasting.dropped = true;
  }

  // The cipher-text box keeps its text and is made ready for the user's own paste, which
  // replaces all of it as Paste would.
  function keepCypher(why) {
    Cypher.focus();
    Cypher.select();
    showNotice(`${why}: ${pasteAdvice()}`);
  }

  // Paste. A second press while the browser is still asking does nothing: its answer belongs to
  // the first. An answer without text (WebKit's, where the program that copied offers only
  // UTF8_STRING on X11) leaves the box as it is rather than emptying it.
  async function Command3_Click() {
    if (pasting !== null) return;
    const wait = {cypher: Cypher.value, dropped: false};
    pasting = wait;
    showNotice('');
    const telling = setTimeout(() => showNotice(kPasteWaiting), kPasteTellAfterMs);
    let text;
    let refused = false;
    try {
      // A browser without the call rejects too, not throws.
      text = await new Promise((resolve) => resolve(navigator.clipboard.readText()));
    } catch {
      refused = true;
    } finally {
      pasting = null;
      clearTimeout(telling);
    }
    const kept = refused ? kPasteRefused : kPasteNoText;
    const hasText = !refused && typeof text === 'string' && text !== '';
    if (wait.dropped || Cypher.value !== wait.cypher) {
      // The user is busy in the box or elsewhere: the focus stays where it is.
      return showNotice(hasText ? kPasteDropped : `${kept}: ${pasteAdvice()}`);
    }
    if (!hasText) return keepCypher(kept);
    showNotice('');
    stage(text);
    carryOut(form.Command3_Click());
  }

  // Copy
  function Command4_Click() {
    sync();
    carryOut(form.Command4_Click());
  }

  // New
  function Command5_Click() {
    carryOut(form.Command5_Click());
  }

  function Cypher_Click() {
    carryOut(form.Cypher_Click());
  }

  function InMsg_DblClick() {
    carryOut(form.InMsg_DblClick());
  }

  function InMsg_KeyUp(KeyCode, Shift) {
    carryOut(form.InMsg_KeyUp(KeyCode, Shift));
  }

  function GK_key_Click(Index) {
    carryOut(form.GK_key_Click(Index));
  }

  function PP_key_Click(Index) {
    carryOut(form.PP_key_Click(Index));
  }

  function Label10_Click() {
    carryOut(form.Label10_Click());
  }

  function shiftMask(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }

  function createBindings() {
    bindButtons();
    bindBoxes();
    bindCheckBoxes();
    bindTitle();
    bindTabCycle();
  }

  function bindButtons() {
    // A press on a button always moves the focus to it (some browsers leave it where it was),
    // which is what makes a key box lose the focus, and derive its alphabet, before the click.
    for (const button of [Command1, Command2, Command3, Command4, Command5]) {
      button.addEventListener('pointerdown', () => button.focus());
    }
    // A press on a panel, a label or the form itself leaves the focus where it is, as in the
    // window; the check box captions keep their click.
    Form1.addEventListener('mousedown', (event) => {
      const target = event.target;
      if (target.closest('input, textarea, button, label')) return;
      event.preventDefault();
    });

    Command1.addEventListener('click', Command1_Click);
    Command2.addEventListener('click', Command2_Click);
    Command3.addEventListener('click', Command3_Click);
    Command4.addEventListener('click', () => {
      showNotice('');
      Command4_Click();
    });
    Command5.addEventListener('click', Command5_Click);
    // What the user does while Paste waits is not overwritten by the clipboard's late answer.
    for (const button of [Command1, Command2, Command4, Command5]) {
      button.addEventListener('click', dropPasteAnswer);
    }
  }

  function bindBoxes() {
    Cypher.addEventListener('input', dropPasteAnswer);
    Cypher.addEventListener('click', Cypher_Click);
    InMsg.addEventListener('dblclick', InMsg_DblClick);
    InMsg.addEventListener('keyup', (event) => InMsg_KeyUp(event.keyCode, shiftMask(event)));
    // Select-all in this box is the release of A with Ctrl alone: the browser's own, on the
    // press of A with Ctrl (and Shift or Alt), is kept out. AltGr, which some systems report
    // as Ctrl+Alt, still types its letters.
    InMsg.addEventListener('keydown', (event) => {
      if (event.keyCode === 65 && event.ctrlKey && !event.getModifierState('AltGraph')) {
        event.preventDefault();
      }
    });
    for (const [box, handler] of [[Grok, Grok_LostFocus], [Kod, Kod_LostFocus]]) {
      box.addEventListener('blur', () => {
        // The focus leaving the page with its window or tab stays in the box, as in the window.
        if (!document.hasFocus() && document.activeElement === box) return;
        handler();
      });
    }
  }

  function bindCheckBoxes() {
    // The fixed check boxes are set back on every event that can carry a change: a click (of
    // the pointer, of Space, of assistive technology's default action), and the input and
    // change of a tool that sets the value and tells so without a click.
    for (const type of ['click', 'input', 'change']) {
      GK_key.addEventListener(type, () => GK_key_Click(1));
      PP_key.addEventListener(type, () => PP_key_Click(0));
    }
  }

  function bindTitle() {
    // The title is a button to assistive technology, out of the tab order: its default action
    // clicks it, and a focus given to it by such a tool lets Enter and Space press it. F1 opens
    // the about message from anywhere in the form.
    Label10.addEventListener('click', Label10_Click);
    Label10.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      Label10_Click();
    });
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'F1' || event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) {
        return;
      }
      event.preventDefault();  // the browser's own help
      if (!$('MessageBox').open && !Form1.inert) Label10_Click();
    });
  }

  // The tab order cycles within the form, from Web back to SrcMsg.
  function bindTabCycle() {
    Web.addEventListener('keydown', (event) => {
      if (event.key === 'Tab' && !event.shiftKey) {
        event.preventDefault();
        SrcMsg.focus();
      }
    });
    SrcMsg.addEventListener('keydown', (event) => {
      if (event.key === 'Tab' && event.shiftKey) {
        event.preventDefault();
        Web.focus();
      }
    });
  }

  function decodeBase64(text) {
    const bytes = atob(text);
    const result = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) result[i] = bytes.charCodeAt(i);
    return result;
  }

  // Nothing catches a failure: it is shown, and the form stays out of use.
  function reportFailure(failure) {
    Form1.inert = true;
    messageBox(String(failure && failure.message ? failure.message : failure), 'Brelix');
  }
  window.addEventListener('error', (event) => reportFailure(event.error || event.message));
  window.addEventListener('unhandledrejection', (event) => reportFailure(event.reason));

  function Form_Load() {
    sync();
    carryOut(form.Form_Load(pointerDown));
  }

  createBrelixEngine({wasmBinary: decodeBase64(kEngineWasm)}).then((module) => {
    Box = module.Box;
    form = new module.PageForm();
    for (const {id, text} of module.descriptions()) $(id).setAttribute('aria-description', text);
    createBindings();
    Form_Load();
    Form1.inert = false;
    SrcMsg.focus();
    document.documentElement.dataset.ready = 'true';
  });

  // --- The version and its updates ----------------------------------------------------------
  // The line under the form gives the page's version; on the hosted site also the checksum of
  // the page that its worker keeps, as that worker hashed it (a page opened from disk cannot
  // read its own bytes). A new version's worker, once installed, waits: the page announces it
  // with its own checksum and takes it in only when the user asks, so that nothing typed is lost
  // to a reload the user did not ask for.

  const kVersion = document.querySelector('meta[name="generator"]').content.replace(/^Brelix /, '');

  // In the lowercase hex of sha256sum, to be compared with the published checksum.
  function ofPage(checksum) {
    return checksum ? ', page SHA-256: ' + checksum : '';
  }

  function showVersion(checksum) {
    $('Version').textContent = 'Brelix ' + kVersion + ofPage(checksum);
  }

  // The worker's version and the checksum of the page it keeps.
  function describe(worker) {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (event) => resolve(event.data);
      worker.postMessage({what: 'describe'}, [channel.port2]);
    });
  }

  // The kept page's checksum is shown only while that page is the one running.
  function describeController() {
    const controller = navigator.serviceWorker.controller;
    if (!controller) return;
    describe(controller).then(({version, checksum}) => {
      if (version === kVersion) showVersion(checksum);
    });
  }

  function keepOffline() {
    const ready = $('UpdateReady'), reload = $('UpdateReload');
    let announced = null;
    let reloading = false;
    function announce(worker) {
      announced = worker;
      describe(worker).then(({version, checksum}) => {
        if (announced !== worker) return;
        ready.textContent = 'Brelix ' + version + ' is ready' + ofPage(checksum);
        reload.hidden = false;
      });
      // Replaced by a newer one before the user took it.
      worker.addEventListener('statechange', () => {
        if (worker.state !== 'redundant' || announced !== worker) return;
        announced = null;
        ready.textContent = '';
        reload.hidden = true;
      });
    }
    reload.addEventListener('click', () => {
      if (announced === null) return;
      reloading = true;
      announced.postMessage({what: 'activate'});
    });
    // The first visit's worker takes the page over without a reload; a new version's, at the
    // user's word, with one.
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (reloading) return location.reload();
      describeController();
    });
    navigator.serviceWorker.register('sw.js').then((registration) => {
      describeController();
      if (registration.waiting && navigator.serviceWorker.controller) {
        announce(registration.waiting);
      }
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed' && navigator.serviceWorker.controller) announce(worker);
        });
      });
    }, () => showNotice(kNotKept));
  }

  showVersion(null);
  // The hosted page (the one that names a manifest) keeps itself for use offline; a page opened
  // from disk has no worker.
  if (document.querySelector('link[rel="manifest"]') && 'serviceWorker' in navigator) {
    keepOffline();
  }
})();
