import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { test } from "node:test";
import { openFor } from "./support/app.mjs";
import { run } from "./support/processes.mjs";
import { waitFor } from "./support/wait.mjs";
import { focused, press } from "./support/windows.mjs";

test("a download of the page is saved where the user chooses, and the page hears how it ended", async (t) => {
  const app = await openFor(t, "shell_probe");
  const { page } = app;
  await page.evaluate(async () => {
    window.outcomes = [];
    await __VELMORA__.listen("download-finished", (outcome) => outcomes.push(outcome));
  });

  /** Offers `text` as a download named `name`, on a key, as a user's click on the page would. */
  async function offer(name, text) {
    await page.evaluate(
      (name, text) => {
        onkeydown = (event) => {
          if (event.key !== "F8") return;
          const link = document.createElement("a");
          link.href = `data:text/json;charset=utf-8,${encodeURIComponent(text)}`;
          link.download = name;
          document.body.append(link);
          link.click();
          link.remove();
        };
      },
      name,
      text,
    );
    await focused(app.window);
    await press("F8");
    return app.dialog();
  }

  const outcomesAfter = (count) => page.until((count) => outcomes.length >= count && outcomes, count);

  await t.test("into the folder the dialog offers, under the suggested name", async () => {
    const dialog = await offer("velmora-squads-1.json", '{"Ação": []}');
    assert.equal(dialog.title, "Salvar arquivo");
    await waitFor("the dialog to close", async () => (await press("alt+s"), (await app.windows()).length === 1));
    const [outcome] = await outcomesAfter(1);
    const saved = `${app.home.path}/velmora-squads-1.json`;
    assert.deepEqual(outcome, { name: "velmora-squads-1.json", status: "saved", path: saved });
    assert.equal(readFileSync(saved, "utf8"), '{"Ação": []}');
  });

  await t.test("under a path the user types", async () => {
    const folder = app.home.write("escolhida/.keep", "").replace(/\/\.keep$/, "");
    await offer("outro.json", "[1]");
    await run("xdotool", "key", "ctrl+a");
    await run("xdotool", "type", "--delay", "20", `${folder}/meu.json`);
    await waitFor("the dialog to close", async () => (await press("Return"), (await app.windows()).length === 1));
    const outcome = (await outcomesAfter(2))[1];
    assert.deepEqual(outcome, { name: "outro.json", status: "saved", path: `${folder}/meu.json` });
    assert.equal(readFileSync(`${folder}/meu.json`, "utf8"), "[1]");
  });

  await t.test("nowhere when the dialog is cancelled", async () => {
    await offer("cancelado.json", "{}");
    await waitFor("the dialog to close", async () => (await press("Escape"), (await app.windows()).length === 1));
    assert.deepEqual((await outcomesAfter(3))[2], { name: "cancelado.json", status: "cancelled" });
    assert.equal(existsSync(`${app.home.path}/cancelado.json`), false);
  });
});
