import assert from "node:assert/strict";
import { test } from "node:test";
import { openFor } from "./support/app.mjs";
import { run } from "./support/processes.mjs";
import { waitFor } from "./support/wait.mjs";
import { resize } from "./support/windows.mjs";

test("the window has its title, icon and size, and a minimum size", async (t) => {
  const app = await openFor(t, "shell_probe");
  assert.deepEqual(await app.windows(), [{ id: app.window.id, title: "Velmora KRO", width: 1150, height: 760 }]);
  assert.match(await run("xprop", "-id", app.window.id, "_NET_WM_ICON"), /32 x 32/);

  await resize(app.window, 300, 200);
  await app.page.until(() => innerWidth !== 1150);
  assert.deepEqual(await app.page.evaluate(() => [innerWidth, innerHeight]), [800, 550]);
});

test("the embedded page is served as a secure origin", async (t) => {
  const { page } = await openFor(t, "shell_probe");
  assert.match(await page.evaluate(() => document.body.innerText), /Velmora KRO/);
  assert.ok(await page.evaluate(() => isSecureContext && crypto.randomUUID() && "clipboard" in navigator));

  const answers = await page.evaluate(() =>
    Promise.all(
      ["/logo.svg?v=1", document.scripts[0].src, "/assets/manifest.json"].map(async (address) => {
        const response = await fetch(address);
        return `${response.status} ${response.headers.get("content-type")}`;
      }),
    ),
  );
  assert.deepEqual(answers, ["200 image/svg+xml", "200 text/javascript", "404 text/plain"]);
});

test("local storage survives a restart", async (t) => {
  const first = await openFor(t, "shell_probe");
  await first.page.evaluate(() => localStorage.setItem("kept", "sim"));
  assert.equal(await first.closeWindow(), 0);

  const second = await openFor(t, "shell_probe", first.home);
  assert.equal(await second.page.evaluate(() => localStorage.getItem("kept")), "sim");
});

test("the page comes back after a crash of its process", async (t) => {
  const app = await openFor(t, "shell_probe");
  const webProcess = () => run("pgrep", "-n", "-P", app.process.pid, "WebKitWebProces");
  const crashed = await webProcess();
  process.kill(Number(crashed), "SIGKILL");
  await waitFor("a new web process", async () => (await webProcess()) !== crashed);
  await app.connect();
  assert.equal(await app.page.invoke("echo", "de volta"), "de volta");
});
