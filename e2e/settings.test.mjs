import assert from "node:assert/strict";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { waitFor } from "./support/wait.mjs";
import { focused, press } from "./support/windows.mjs";

/** Opens the settings from the header, as the user does. */
async function openSettings(page) {
  await page.until(() => !!document.querySelector('[data-testid="header-settings-btn"]'));
  await page.click('[data-testid="header-settings-btn"]');
  await page.until(() => !!document.querySelector('[data-testid="settings-view"]'));
}

/** Changes a field or a select the way typing or choosing does, so that React hears it. */
function choose(page, selector, value) {
  return page.evaluate(
    (selector, value) => {
      const element = document.querySelector(selector);
      const prototype = Object.getPrototypeOf(element);
      Object.getOwnPropertyDescriptor(prototype, "value").set.call(element, value);
      element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
    },
    selector,
    value,
  );
}

const text = (page, selector) => page.evaluate((selector) => document.querySelector(selector)?.textContent, selector);

test("settings survive a restart, in the back end and in local storage", async (t) => {
  const home = new Home();
  const first = await openFor(t, "velmora", home);
  await openSettings(first.page);
  await first.page.until(() => document.querySelector('[data-testid="permission-mode-select"]').value !== "");
  await choose(first.page, '[data-testid="permission-mode-select"]', "plan");
  await first.page.until(() => document.querySelector('[data-testid="permission-mode-select"]').value === "plan");
  await first.page.click('[data-testid="toggle-caveman-btn"]');
  await first.page.until(() =>
    /Desativar Caveman/.test(document.querySelector('[data-testid="toggle-caveman-btn"]').textContent),
  );
  await choose(first.page, '[data-testid="input-test-cmd"]', "  npm test  ");
  await choose(first.page, '[data-testid="effort-select"]', "max");
  await first.page.click('[data-testid="toggle-notifications-btn"]');
  await first.page.evaluate(() => document.querySelector('[data-testid="settings-view"] h2').scrollIntoView());
  await first.page.screenshot("settings");
  // The back end's setting has arrived before the window goes.
  assert.equal(await first.page.invoke("get_permission_mode"), "plan");
  assert.equal(await first.closeWindow(), 0);

  const second = await openFor(t, "velmora", home);
  await openSettings(second.page);
  const { page } = second;
  await page.until(() => document.querySelector('[data-testid="permission-mode-select"]').value === "plan");
  await page.until(() =>
    /Desativar Caveman/.test(document.querySelector('[data-testid="toggle-caveman-btn"]').textContent),
  );
  assert.equal(await page.evaluate(() => document.querySelector('[data-testid="input-test-cmd"]').value), "npm test");
  assert.equal(await page.evaluate(() => localStorage.getItem("kro_test_cmd")), "npm test");
  assert.equal(await page.evaluate(() => document.querySelector('[data-testid="effort-select"]').value), "max");
  assert.match(await text(page, '[data-testid="toggle-notifications-btn"]'), /Desativar Notificações/);
  assert.deepEqual(await page.invoke("get_agent_modes"), { caveman: true, ponytail: false, auto_graphify: false });
});

test("purging all data asks through the native confirmation first", async (t) => {
  const app = await openFor(t, "velmora");
  const { page } = app;
  const run = { id: "run-1", briefing: "b", squadName: "s", branchName: "squad-run-1", folder: app.home.path };
  await page.invoke("create_squad_run", run);
  await openSettings(page);

  /** Clicks the purge button from a key, as the driver cannot wait for a dialog, and answers the dialog with `key`. */
  async function purge(key) {
    await page.evaluate(() => {
      onkeydown = (event) => {
        if (event.key !== "F8") return;
        event.preventDefault();
        document.querySelector('[data-testid="purge-all-data-btn"]').click();
      };
    });
    await focused(app.window);
    await press("F8");
    const dialog = await app.dialog();
    await waitFor("the dialog to close", async () => (await press(key), (await app.windows()).length === 1));
    return dialog;
  }

  const dialog = await purge("Escape");
  assert.equal(dialog.title, "Velmora KRO");
  assert.equal((await page.invoke("list_squad_runs", { limit: 25, offset: 0 })).length, 1);

  await purge("alt+o");
  await page.until(() => document.body.innerText.includes("Todos os dados foram excluídos com sucesso (LGPD)"));
  assert.deepEqual(await page.invoke("list_squad_runs", { limit: 25, offset: 0 }), []);
});
