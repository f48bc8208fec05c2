import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { waitFor } from "./support/wait.mjs";

/** Makes a script the desktop's handler of these schemes, and answers a function that lists what it was given. */
function installBrowser(home, schemes) {
  const log = home.write("opened.log", "");
  const browser = home.write("browser", `#!/bin/sh\necho "$1" >>${log}\n`);
  const defaults = schemes.map((scheme) => `x-scheme-handler/${scheme}=browser.desktop\n`).join("");
  home.write(".config/mimeapps.list", `[Default Applications]\n${defaults}`);
  home.write(
    ".local/share/applications/browser.desktop",
    `[Desktop Entry]\nType=Application\nName=Browser\nExec=${browser} %u\n`,
  );
  return () => readFileSync(log, "utf8").split("\n").filter(Boolean);
}

test("addresses go to the desktop's handler, and only those of the permitted schemes", async (t) => {
  const home = new Home();
  const opened = installBrowser(home, ["http", "https", "mailto", "ssh"]);
  const app = await openFor(t, "shell_probe", home);
  const { page } = app;

  const expected = [];
  async function expectOpened(url) {
    expected.push(url);
    await waitFor(url, () => opened().includes(url));
    assert.deepEqual(opened(), expected);
  }
  const show = (html) => page.evaluate((html) => void (document.getElementById("root").innerHTML = html), html);

  await assert.rejects(page.request("opener", "open_url", { url: "ssh://localhost" }), /Not allowed to open url/);
  await assert.rejects(page.request("opener", "open_url", { url: "file:///etc/passwd" }), /Not allowed to open url/);
  await page.request("opener", "open_url", { url: "mailto:equipe@example.test" });
  await expectOpened("mailto:equipe@example.test");

  await show(`<a id="ssh" target="_blank" href="ssh://localhost">ssh</a>
    <a id="handled" target="_blank" href="http://localhost:1/handled">handled</a>
    <a target="_blank" href="http://localhost:1/new-window"><b id="inner">new window</b></a>
    <a id="plain" href="https://localhost:1/with-control">plain</a>
    <button>window.open</button>`);
  await page.evaluate(() => {
    document.querySelector("#handled").onclick = (event) => event.preventDefault();
    document.querySelector("button").onclick = () => open("http://localhost:1/by-script");
  });

  for (const selector of ["#ssh", "#handled", "#inner"]) await page.click(selector);
  await expectOpened("http://localhost:1/new-window");

  await page.evaluate(() => {
    const click = new MouseEvent("click", { ctrlKey: true, bubbles: true, cancelable: true });
    document.querySelector("#plain").dispatchEvent(click);
  });
  await expectOpened("https://localhost:1/with-control");

  await page.click("button");
  await expectOpened("http://localhost:1/by-script");
  assert.equal((await app.windows()).length, 1);
});
