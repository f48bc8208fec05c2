import assert from "node:assert/strict";
import { once } from "node:events";
import { createServer } from "node:net";
import { test } from "node:test";
import { openFor } from "./support/app.mjs";
import { servePages } from "./support/loopback.mjs";
import { waitFor } from "./support/wait.mjs";

/** A project's service worker, which answers every later request on its origin itself. */
const worker = `
  self.addEventListener("install", () => self.skipWaiting());
  self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
  self.addEventListener("fetch", (event) => event.respondWith(new Response(
    '<script>parent.postMessage({ page: "the worker of A" }, "*")</script>', { headers: { "content-type": "text/html" } })));`;

const registering = `<script>
  navigator.serviceWorker.register("/sw.js").then(() => navigator.serviceWorker.ready).then(
    () => parent.postMessage({ page: "A" }, "*"),
    (error) => parent.postMessage({ page: String(error) }, "*"));
</script>`;

const reporting = (name) => `<script>parent.postMessage({ page: "${name}" }, "*")</script>`;

/** Frames an address of the loopback host in the application's page; answers the page that it showed. */
function visit(src) {
  return new Promise((resolve) => {
    const frame = Object.assign(document.createElement("iframe"), { src });
    addEventListener("message", function heard({ data, source }) {
      if (source !== frame.contentWindow) return;
      removeEventListener("message", heard);
      frame.remove();
      resolve(data.page);
    });
    document.body.append(frame);
  });
}

/** Waits until nothing listens on the port any more. */
function freed(port) {
  return waitFor(`port ${port} to be free`, async () => {
    const probe = createServer();
    try {
      await once(probe.listen(port, "127.0.0.1"), "listening");
      await once(probe.close(), "close");
      return true;
    } catch {
      return false;
    }
  });
}

test("a project's service worker survives neither a switch of preview server nor a restart", async (t) => {
  const first = await openFor(t, "velmora");
  const { home, page } = first;
  home.write("a/index.html", registering);
  home.write("a/sw.js", worker);
  home.write("b/index.html", reporting("B"));
  const [a, b] = [`${home.path}/a`, `${home.path}/b`];
  const start = (folder, preferredPort) => page.invoke("start_preview_server", { folder, preferredPort });

  const port = await start(a, 0);
  const address = `http://localhost:${port}/`;
  assert.equal(await page.evaluate(visit, address), "A");
  // The worker has taken over, as a project's would.
  assert.equal(await page.evaluate(visit, `${address}other.html`), "the worker of A");

  await page.invoke("stop_preview_server", { folder: a });
  await freed(port);
  assert.equal(await start(b, port), port);
  assert.equal(await page.evaluate(visit, address), "B");

  // Registered again, and left behind by the application's end while the server runs.
  await page.invoke("stop_preview_server", {});
  await freed(port);
  assert.equal(await start(a, port), port);
  assert.equal(await page.evaluate(visit, address), "A");
  assert.equal(await first.closeWindow(), 0);

  // Another project's server that the application did not start itself.
  await freed(port);
  const server = await servePages({ "/": reporting("C") }, port);
  t.after(server.close);
  const second = await openFor(t, "velmora", home);
  assert.equal(await second.page.evaluate(visit, address), "C");
});
