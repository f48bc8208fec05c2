// The page's half of the bridge, run by Node.js against a message handler whose replies come when the test says: the
// orders of arrival that a real web view does not produce on demand.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const SOURCE = readFileSync(new URL("../src/shell/page/bridge.js", import.meta.url), "utf8");

/** A page with the bridge, whose posted messages wait in `posted` for the test to reply to them. */
function page() {
  const posted = [];
  const window = {
    webkit: {
      messageHandlers: {
        velmora: {
          postMessage: (message) =>
            new Promise((resolve) => posted.push({ id: Number(/^secret(\d+) /.exec(message)[1]), reply: resolve })),
        },
      },
    },
    fetch: () => Promise.reject(new Error("no fetch here")),
    setTimeout,
  };
  const context = vm.createContext({ window, reportError: (error) => assert.fail(error) });
  vm.runInContext(`(${SOURCE})("secret", "undelivered", "app://main/answer/")`, context);
  return { bridge: window.__VELMORA__, posted };
}

const turns = () => new Promise((resolve) => setTimeout(resolve, 10));

/** Replies to a posted call with its answer, after the batch numbered `after`. */
const reply = ({ id, reply }, after, value) => reply(`${after} ${JSON.stringify([["resolve", id, value]])}`);

/** A page listening to "note" events, whose events and answers its test puts into `seen` in the order they came. */
async function listeningPage() {
  const { bridge, posted } = page();
  const seen = [];
  const listening = bridge.listen("note", (payload) => seen.push(`event ${payload}`));
  reply(posted.shift(), 0, null);
  await listening;
  return { bridge, posted, seen };
}

test("a reply waits for the batches handed over before it, and replies keep their order", async () => {
  const { bridge, posted, seen } = await listeningPage();

  const first = bridge.invoke("first").then((value) => seen.push(`first ${value}`));
  const second = bridge.invoke("second").then((value) => seen.push(`second ${value}`));
  const [one, two] = posted.splice(0);
  // Both replies overtake batches 1 and 2, which were handed over before them.
  reply(one, 2, "a");
  reply(two, 1, "b");
  await turns();
  assert.deepEqual(seen, []);

  bridge.receive('[["event","note",1]]', 1);
  await turns();
  assert.deepEqual(seen, ["event 1"]);

  // Read, it would come before the replies ahead of it.
  const third = bridge.invoke("third").then((value) => seen.push(`third ${value}`));
  reply(posted.shift(), 1, "c");
  await turns();
  assert.deepEqual(seen, ["event 1"]);

  bridge.receive('[["event","note",2]]', 2);
  await Promise.all([first, second, third]);
  assert.deepEqual(seen, ["event 1", "event 2", "first a", "second b", "third c"]);
});

test("a reply after all that was handed over is read at once, and a long batch counts once whole", async () => {
  const { bridge, posted, seen } = await listeningPage();

  bridge.receive("[]", 1);
  const now = bridge.invoke("now").then((value) => seen.push(value));
  reply(posted.shift(), 1, "now");
  await now;
  assert.deepEqual(seen, ["now"]);

  bridge.receivePart('[["event","no', 2, false);
  const later = bridge.invoke("later").then((value) => seen.push(value));
  reply(posted.shift(), 2, "later");
  await turns();
  assert.deepEqual(seen, ["now"]);
  bridge.receivePart('te","long"]]', 3, true);
  await later;
  assert.deepEqual(seen, ["now", "event long", "later"]);
});
