import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { test } from "node:test";
import { openFor } from "./support/app.mjs";
import { MinisignKey } from "./support/minisign.mjs";

/** A release server on loopback: a manifest and one artefact. */
async function serveRelease(routes) {
  const server = createServer((request, response) => {
    const body = routes[request.url];
    if (body === undefined) return response.writeHead(404).end();
    response.writeHead(200, { connection: "close" }).end(body);
  });
  await once(server.listen(0, "127.0.0.1"), "listening");
  return { url: (route) => `http://127.0.0.1:${server.address().port}${route}`, close: () => server.close() };
}

const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");

test("a newer signed release shows the header's badge, and a tampered artefact is refused", async (t) => {
  const key = new MinisignKey();
  const artefact = Buffer.from("#!/bin/sh\necho 0.9.0\n");
  const routes = { "/velmora": Buffer.concat([artefact, Buffer.from("# tampered\n")]) };
  const server = await serveRelease(routes);
  t.after(() => server.close());
  routes["/latest.json"] = JSON.stringify({
    version: "0.9.0",
    notes: "Novidades",
    pub_date: "2026-12-01T00:00:00Z",
    platforms: {
      [`linux-${process.arch === "x64" ? "x86_64" : "aarch64"}`]: {
        url: server.url("/velmora"),
        signature: key.signatureOf(artefact),
      },
    },
  });

  const program = path.join(process.env.VELMORA_BIN, "update_probe");
  const before = sha256(program);
  const { page } = await openFor(t, "update_probe", undefined, {
    VELMORA_TEST_UPDATE_ENDPOINT: server.url("/latest.json"),
    VELMORA_TEST_UPDATE_PUBKEY: key.publicFile,
  });

  const offer = await page.request("updater", "check", {});
  assert.deepEqual(offer, {
    version: "0.9.0",
    currentVersion: "0.1.3",
    date: "2026-12-01T00:00:00Z",
    body: "Novidades",
  });
  await assert.rejects(
    page.request("updater", "download_and_install", { version: "0.9.0" }),
    /signature does not match its content/,
  );
  assert.equal(sha256(program), before);

  const badge = await page.until(() => document.querySelector('[data-testid="header-update-badge"]')?.textContent);
  assert.match(badge, /v0\.9\.0/);
  assert.equal(
    await page.evaluate(() => document.querySelector('[data-testid="header-update-badge"]').title),
    "Nova versão 0.9.0 disponível! Clique para ver em Configurações.",
  );
  await page.evaluate(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
  assert.ok(
    await page.evaluate(
      () => document.querySelector('[data-testid="header-update-badge"]').getBoundingClientRect().width > 0,
    ),
  );
  await page.screenshot("header");
});
