// The page's half of the bridge; wire.hpp describes the messages. Runs in the top frame before the page's own scripts;
// the shell calls it with a secret of this run and the text that a call whose answer could not be delivered is rejected
// with. The message handler is seen by every frame of the view, previews too, and heeds only the messages that begin
// with the secret, which no other frame can read.
((secret, undelivered) => {
  "use strict";

  // Taken before any script of the page runs: a page script that later replaces the handler's postMessage, on the
  // handler or on its prototype, never sees a message and so never the secret.
  const handler = window.webkit.messageHandlers.velmora;
  const postMessage = handler.postMessage.bind(handler);
  const pendingCalls = new Map();
  const listeners = new Map();
  // Answers to the calls of the page before a reload may still arrive, so ids must not start over.
  let nextId = Math.floor(Math.random() * 2 ** 52);

  // The reply may bring the call's answer, at the end of a batch like those that the shell hands the page.
  function receiveReply(id, batch) {
    if (typeof batch !== "string") return;
    try {
      receive(batch);
    } catch (error) {
      settle(id, "reject", undelivered);
      reportError(error);
    }
  }

  function send(call) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      const message = `${secret}${id} ${JSON.stringify(call)}`;
      pendingCalls.set(id, { resolve, reject });
      // A message that could not be posted gets no answer.
      postMessage(message).then(
        (batch) => receiveReply(id, batch),
        (error) => settle(id, "reject", String(error?.message ?? error)),
      );
    });
  }

  function invoke(command, args = {}) {
    if (args instanceof ArrayBuffer) args = new Uint8Array(args);
    if (!ArrayBuffer.isView(args)) return send({ command, args });
    return send({ command, bytes: new Uint8Array(args.buffer, args.byteOffset, args.byteLength).toBase64() });
  }

  function request(component, command, args = {}) {
    return send({ component, command, args });
  }

  async function listen(event, handler) {
    // An object of its own, so that one handler can be subscribed twice.
    const listener = { handler };
    if (!listeners.has(event)) listeners.set(event, new Set());
    const subscribed = listeners.get(event).add(listener);
    try {
      await request("event", "listen", { event });
    } catch (error) {
      subscribed.delete(listener);
      throw error;
    }
    return () => {
      if (subscribed.delete(listener) && subscribed.size === 0) request("event", "unlisten", { event });
    };
  }

  function dispatch(event, payload) {
    for (const { handler } of listeners.get(event) ?? []) {
      try {
        handler(payload);
      } catch (error) {
        reportError(error);
      }
    }
  }

  function settle(id, outcome, value) {
    pendingCalls.get(id)?.[outcome](value);
    pendingCalls.delete(id);
  }

  function receive(batch) {
    for (const [kind, key, value, base64] of JSON.parse(batch)) {
      if (kind === "output") dispatch(key, { id: value, data: Uint8Array.fromBase64(base64) });
      else if (kind === "event") dispatch(key, value);
      else settle(key, kind, value);
    }
  }

  // A long batch comes in parts, one after the other.
  let parts = [];
  function receivePart(part, last) {
    parts.push(part);
    if (!last) return;
    const batch = parts.join("");
    parts = [];
    receive(batch);
  }

  Object.defineProperty(window, "__VELMORA__", {
    value: Object.freeze({ invoke, request, listen, receive, receivePart }),
  });
})
