// The page's half of the bridge; wire.hpp describes the messages. Runs in the top frame before the page's own scripts;
// the shell calls it with a secret of this run, the text that a call whose answer could not be delivered is rejected
// with, and the address under which long answers wait to be fetched. The message handler is seen by every frame of the
// view, previews too, and heeds only the messages that begin with the secret, which no other frame can read.
((secret, undelivered, answers) => {
  "use strict";

  // Taken before any script of the page runs: a page script that later replaces the handler's postMessage, on the
  // handler or on its prototype, never sees a message and so never the secret.
  const handler = window.webkit.messageHandlers.velmora;
  const postMessage = handler.postMessage.bind(handler);
  const fetchAnswer = window.fetch.bind(window);
  const nextTask = window.setTimeout.bind(window);
  const pendingCalls = new Map();
  const listeners = new Map();
  // Answers to the calls of the page before a reload may still arrive, so ids must not start over.
  let nextId = Math.floor(Math.random() * 2 ** 52);

  // The shell numbers the batches that it hands the page. A reply brings the number of the last one handed over before
  // it, and waits until the page has read that one: what was sent before it may come after it.
  let batchesRead = 0;
  const heldReplies = [];

  // The reply may bring the call's answer, at the end of a batch like those that the shell hands the page.
  function receiveReply(id, reply) {
    if (typeof reply !== "string") return;
    const blank = reply.indexOf(" ");
    const after = Number(reply.slice(0, blank));
    const batch = reply.slice(blank + 1);
    if (after > batchesRead || heldReplies.length > 0) heldReplies.push({ id, after, batch });
    else readReply(id, batch);
  }

  function readReply(id, batch) {
    try {
      receive(batch);
    } catch (error) {
      settle(id, "reject", undelivered);
      reportError(error);
    }
  }

  function readHeldReplies() {
    while (heldReplies.length > 0 && heldReplies[0].after <= batchesRead) {
      const { id, batch } = heldReplies.shift();
      readReply(id, batch);
    }
  }

  // A batch the shell handed over, and its number. What throws reaches the shell, which rejects the call it answers.
  function receiveBatch(batch, number) {
    batchesRead = Math.max(batchesRead, number);
    try {
      receive(batch);
    } finally {
      readHeldReplies();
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
    receiveMessages(JSON.parse(batch));
  }

  // What came after a long answer waits while it is fetched, so that nothing overtakes what came before it.
  let waiting = null;

  function receiveMessages(messages) {
    if (waiting) return void waiting.push(messages);
    for (let n = 0; n < messages.length; n++) {
      const [kind, key, value, base64] = messages[n];
      if (kind === "output") dispatch(key, { id: value, data: Uint8Array.fromBase64(base64) });
      else if (kind === "event") dispatch(key, value);
      else if (kind !== "fetch") settle(key, kind, value);
      else if (pendingCalls.has(key)) {
        waiting = [messages.slice(n + 1)];
        fetchLongAnswer(key, value);
        return;
      }
    }
  }

  async function fetchLongAnswer(id, token) {
    try {
      const response = await fetchAnswer(answers + token);
      if (!response.ok) throw new Error(`the answer could not be fetched (${response.status})`);
      settle(id, "resolve", await response.text());
    } catch (error) {
      settle(id, "reject", undelivered);
      reportError(error);
    }
    // What waits on the answer runs first, as it would had the answer come with its batch.
    await new Promise((resume) => nextTask(resume));
    const held = waiting;
    waiting = null;
    for (const messages of held) {
      try {
        receiveMessages(messages);
      } catch (error) {
        reportError(error);
      }
    }
  }

  // A long batch comes in parts, one after the other, and counts as read with its last.
  let parts = [];
  function receivePart(part, number, last) {
    parts.push(part);
    if (!last) return;
    const batch = parts.join("");
    parts = [];
    receiveBatch(batch, number);
  }

  Object.defineProperty(window, "__VELMORA__", {
    value: Object.freeze({ invoke, request, listen, receive: receiveBatch, receivePart }),
  });
})
