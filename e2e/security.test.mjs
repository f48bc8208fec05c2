import assert from "node:assert/strict";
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

async function start(t) {
  const server = await servePages({ "/attack": `<script>(${attack})()</script>`, "/plain": "<p>plain</p>" });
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

test("a page in a loopback frame can invoke nothing", async (t) => {
  const { page, server } = await start(t);
  const outcome = await page.evaluate(async (src) => {
    let breached = false;
    await __VELMORA__.listen("breach", () => (breached = true));
    const tried = await new Promise((resolve) => {
      addEventListener("message", ({ data }) => data.tried && resolve(data.tried));
      document.body.append(Object.assign(document.createElement("iframe"), { src }));
    });
    // Had a call got through, its event would arrive before this answer.
    await __VELMORA__.invoke("echo");
    return { tried, breached };
  }, `http://localhost:${server.port}/attack`);
  assert.deepEqual(outcome, { tried: ["ownEvent", "message"], breached: false });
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
