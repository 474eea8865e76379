#pragma once
// The script injected at document start into the top frame of the program's own page only. It defines
// the one global the interface talks to (ui/src/core/host.ts), routes `_blank` links to the system's
// handler and hands the interface's language (its <html lang>) to the host. The message handler
// itself is visible to every frame and every script; only this closure knows the launch's secret,
// which the host requires on every message (bridge_guard.h fills it in).
#include <string_view>

namespace tovrel::host {

inline constexpr std::string_view bridge_script_template = R"JS((() => {
  'use strict';
  if (window.__TOVREL_HOST__ || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.tovrelHost) return;
  const channel = window.webkit.messageHandlers.tovrelHost;
  // Taken now, before any page script runs: a script that later replaces these must not see the secret.
  const post = channel.postMessage;
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const secret = '@BRIDGE_SECRET@';
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const host = {
    invoke(command, args) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject });
        try {
          apply(post, channel, [stringify({ secret, id, command: String(command), args: args === undefined ? {} : args })]);
        } catch (error) {
          pending.delete(id);
          reject(String(error && error.message ? error.message : error));
        }
      });
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => { set.delete(handler); };
    },
  };
  Object.defineProperty(host, '__settle', { value(id, ok, value) {
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    if (ok) entry.resolve(value); else entry.reject(value);
  } });
  Object.defineProperty(host, '__emit', { value(event, payload) {
    for (const handler of Array.from(listeners.get(event) || [])) {
      try { handler(payload); } catch (error) { console.error('[host] event handler failed', event, error); }
    }
  } });
  Object.defineProperty(window, '__TOVREL_HOST__', { value: Object.freeze(host), configurable: false, writable: false });

  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const target = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!target || target.getAttribute('target') !== '_blank') return;
    const href = target.href;
    if (!/^(https?:\/\/|mailto:|tel:)/i.test(href)) return;
    event.preventDefault();
    host.invoke('plugin:opener|open_url', { url: href }).catch((error) => console.error('[host] open failed', error));
  }, true);

  // Date, month and time fields draw their text in the webview's language, not in the page's lang,
  // so every change of <html lang> goes to the host. Fields already on screen keep the old language
  // until they are rebuilt, which switching their type back and forth does without losing the value.
  const dateFields = 'input[type=date],input[type=month],input[type=week],input[type=time],input[type=datetime-local]';
  const rebuildDateFields = () => {
    for (const field of document.querySelectorAll(dateFields)) {
      const type = field.type;
      const focused = document.activeElement === field;
      field.type = 'text';
      field.type = type;
      if (focused) field.focus();
    }
  };
  const root = document.documentElement;
  if (root) {
    new MutationObserver(() => {
      const language = root.getAttribute('lang');
      if (!language) return;
      host.invoke('set_interface_language', { language })
        .then((changed) => { if (changed === true) rebuildDateFields(); })
        .catch((error) => console.error('[host] language not applied', error));
    }).observe(root, { attributes: true, attributeFilter: ['lang'] });
  }
})();)JS";

}  // namespace tovrel::host
