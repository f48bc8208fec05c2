import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { openFor } from "./support/app.mjs";
import { servePages } from "./support/loopback.mjs";
import { waitFor } from "./support/wait.mjs";

/** What a previewed project could try; it reports the attempts that did not throw. */
function attack() {
  const call = `1 ${JSON.stringify({ command: "emit", args: { event: "breach", payload: 1 } })}`;
  const callEvent = () => new CustomEvent("velmora:call", { detail: call, bubbles: true, composed: true });
  const attempts = {
    ownBridge: () => __VELMORA__.invoke("echo"),
    topBridge: () => top.__VELMORA__.invoke("echo"),
    handler: () => webkit.messageHandlers.bridge.postMessage(call),
    topEvent: () => top.dispatchEvent(callEvent()),
    ownEvent: () => dispatchEvent(callEvent()),
    message: () => top.postMessage(call, "*"),
  };
  const tried = Object.keys(attempts).filter((name) => {
    try {
      attempts[name]();
      return true;
    } catch {
      return false;
    }
  });
  top.postMessage({ tried }, "*");
}

/** Posts calls straight to the message handler, which every frame can reach, and reports its replies. */
async function post() {
  const call = (prefix) => `${prefix}1 ${JSON.stringify({ command: "emit", args: { event: "breach", payload: 1 } })}`;
  const prefixes = ["", "00000000-0000-0000-0000-000000000000", "velmora"];
  const replies = await Promise.all(prefixes.map((prefix) => webkit.messageHandlers.velmora.postMessage(call(prefix))));
  top.postMessage({ replies }, "*");
}

/** Posts twenty texts of 64 MB to the message handler, without the secret, and reports their replies. */
async function flood() {
  const text = "x".repeat(64 << 20);
  const replies = [];
  for (let i = 0; i < 20; ++i) {
    replies.push(webkit.messageHandlers.velmora.postMessage(text));
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  top.postMessage({ flooded: await Promise.all(replies) }, "*");
}

/** Tries to move the top frame to the application's own page, which would reload it. */
function navigateTop() {
  top.postMessage({ navigating: true }, "*");
  top.location.href = "app://main/index.html?again";
  setTimeout(() => top.location.replace("app://main/index.html"), 100);
}

/** Tries the page's dialogs, over and over, and reports what they answered. */
function pester() {
  const started = Date.now();
  for (let i = 0; i < 20; ++i) alert("Sua sessão expirou");
  const answers = [confirm("Apagar o projeto?"), prompt("Senha?")];
  top.postMessage({ answers, took: Date.now() - started }, "*");
}

async function start(t) {
  const server = await servePages({
    "/attack": `<script>(${attack})()</script>`,
    "/plain": "<p>plain</p>",
    "/navigate": `<script>(${navigateTop})()</script>`,
    "/pester": `<script>(${pester})()</script>`,
    "/frame-app": `<iframe src="app://main/index.html"></iframe><iframe src="app://main/logo.svg"></iframe>
      <script>onload = () => top.postMessage({ framed: true }, "*")</script>`,
  });
  t.after(server.close);
  return { server, page: (await openFor(t, "shell_probe")).page };
}

/** Adds an element and waits for an event: its "load", or a "securitypolicyviolation", whose directive it answers. */
function addElement(tag, properties, event) {
  return new Promise((resolve) => {
    document.addEventListener(event, ({ effectiveDirective }) => resolve(effectiveDirective), { capture: true });
    document.body.append(Object.assign(document.createElement(tag), properties));
  });
}

test("the content security policy", async (t) => {
  const { page, server } = await start(t);
  const byName = `http://localhost:${server.port}/plain`;
  const byNumber = `http://127.0.0.1:${server.port}/plain`;

  const loads = (tag, properties) => page.evaluate(addElement, tag, properties, "load");
  const refusal = (tag, properties) => page.evaluate(addElement, tag, properties, "securitypolicyviolation");

  await loads("iframe", { src: byName });
  await loads("img", { src: "/logo.png" });
  assert.equal(await refusal("iframe", { src: byNumber }), "frame-src");
  assert.equal(await refusal("img", { src: byName }), "img-src");
  assert.equal(await refusal("script", { src: byName }), "script-src-elem");
  assert.equal(await refusal("script", { textContent: "window.ranInline = true" }), "script-src-elem");
  await assert.rejects(page.evaluate((address) => fetch(address, { mode: "no-cors" }), byName));
  assert.equal(await page.evaluate(() => "ranInline" in window), false);
  assert.deepEqual(server.requests, [`localhost:${server.port}/plain`]);
});

/** Opens `src` in a frame of the app's page and answers what the frame reported under `key`, and whether a call of it
 * got through. */
function reportOfFrame(page, src, key) {
  return page.evaluate(
    async (src, key) => {
      let breached = false;
      await __VELMORA__.listen("breach", () => (breached = true));
      const report = await new Promise((resolve) => {
        addEventListener("message", ({ data }) => data[key] && resolve(data[key]));
        document.body.append(Object.assign(document.createElement("iframe"), { src }));
      });
      // Had a call got through, its event would arrive before this answer.
      await __VELMORA__.invoke("echo");
      return { [key]: report, breached };
    },
    src,
    key,
  );
}

test("a page in a loopback frame can invoke nothing", async (t) => {
  const { page, server } = await start(t);
  const outcome = await reportOfFrame(page, `http://localhost:${server.port}/attack`, "tried");
  assert.deepEqual(outcome, { tried: ["ownEvent", "message"], breached: false });
});

test("a page in a loopback frame is not heard by the message handler", async (t) => {
  const app = await openFor(t, "shell_probe");
  const server = await servePages({ "/post": `<script>(${post})()</script>` });
  t.after(server.close);
  const outcome = await reportOfFrame(app.page, `http://localhost:${server.port}/post`, "replies");
  assert.deepEqual(outcome, { replies: [null, null, null], breached: false });
});

/** The processor time that a process has used, in milliseconds. */
function cpuTime(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) * (1000 / 100);
}

test("texts that a preview posts without the secret, however long, are dropped unread", async (t) => {
  const app = await openFor(t, "shell_probe");
  const server = await servePages({ "/flood": `<script>(${flood})()</script>` });
  t.after(server.close);
  const started = cpuTime(app.process.pid);
  const replies = await app.page.evaluate(frameAndWait, `http://localhost:${server.port}/flood`, "flooded");
  // WebKit's own copy of each text costs the shell about 0.2 s; reading them as well took 0.5 s more.
  const spent = cpuTime(app.process.pid) - started;
  assert.deepEqual(replies.flooded, Array(20).fill(null));
  assert.ok(spent < 7000, `the shell spent ${spent} ms on them`);
  assert.equal(await app.page.invoke("echo", 1), 1);
});

/** Adds a frame of the loopback server to the page and waits for the first message that has `key`. */
function frameAndWait(src, key) {
  return new Promise((resolve) => {
    addEventListener("message", ({ data }) => key in data && resolve(data));
    document.body.append(Object.assign(document.createElement("iframe"), { src }));
  });
}

test("a preview frame can neither reload the application's page nor move it", async (t) => {
  const { page, server } = await start(t);
  await page.evaluate(() => (window.isOriginal = true));
  await page.evaluate(frameAndWait, `http://localhost:${server.port}/navigate`, "navigating");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.deepEqual(await page.evaluate(() => [location.href, window.isOriginal]), ["app://main/index.html", true]);

  // The page's own reload goes through the bridge.
  await page.replace(() => __VELMORA__.request("webview", "reload"));
  assert.equal(await page.evaluate(() => window.isOriginal), undefined);
  assert.equal(await page.invoke("echo", 1), 1);
});

test("a preview frame's dialogs are refused at once and no window opens", async (t) => {
  const app = await openFor(t, "shell_probe");
  const server = await servePages({ "/pester": `<script>(${pester})()</script>` });
  t.after(server.close);
  const outcome = await app.page.evaluate(frameAndWait, `http://localhost:${server.port}/pester`, "answers");
  assert.deepEqual(outcome.answers, [false, null]);
  assert.ok(outcome.took < 5000, `the dialogs took ${outcome.took} ms`);
  assert.equal((await app.windows()).length, 1);
  assert.equal(await app.page.invoke("echo", 1), 1);
});

test("no page can frame the application's page or its files", async (t) => {
  const { page, server } = await start(t);
  await page.evaluate(frameAndWait, `http://localhost:${server.port}/frame-app`, "framed");
  // The page may have frames of its own (the cockpit's preview, once it knows what answers): the one added here is
  // found by what it shows.
  const added = () =>
    page.evaluate(() => {
      const frame = document.querySelector("body > iframe:last-of-type").contentWindow;
      return Array.from({ length: window.frames.length }, (_, index) => window.frames[index]).indexOf(frame);
    });
  const inner = async (index) => page.inFrame([await added(), index], () => document.documentElement.outerHTML);
  for (const index of [0, 1]) {
    const html = await inner(index);
    assert.doesNotMatch(html, /id="root"|<svg/, `frame ${index}: ${html.slice(0, 200)}`);
  }
});

test("the top frame stays on the application's page", async (t) => {
  const { page, server } = await start(t);
  await page.evaluate(() => (window.isOriginal = true));

  const outside = `localhost:${server.port}/attack`;
  await page.evaluate((address) => location.assign(address), `http://${outside}`);
  await waitFor("the navigation's request", () => server.requests.includes(outside));
  for (const address of ["/missing.md", "/logo.svg", "http://localhost:1/", "unknown:scheme"]) {
    await page.evaluate((address) => location.assign(address), address);
  }
  assert.deepEqual(await page.evaluate(() => [location.href, window.isOriginal]), ["app://main/index.html", true]);
  assert.equal(await page.invoke("echo", 1), 1);

  await page.replace(() => location.assign("about:blank"));
  assert.equal(await page.invoke("echo", 2), 2);
});
