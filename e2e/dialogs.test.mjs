import assert from "node:assert/strict";
import { test } from "node:test";
import { openFor } from "./support/app.mjs";
import { run } from "./support/processes.mjs";
import { waitFor } from "./support/wait.mjs";
import { focused, press } from "./support/windows.mjs";

test("native dialogs", async (t) => {
  const app = await openFor(t, "shell_probe");
  const file = app.home.write("projeto/ação.txt", "");
  const folder = `${app.home.path}/projeto`;

  /** Runs `ask` in the page and waits for its dialog. A key starts it, as the driver cannot wait for one. */
  async function openDialog(ask, ...args) {
    await app.page.evaluate(
      `(...args) => {
        window.outcome = null;
        onkeydown = async (event) => {
          event.preventDefault();
          if (event.key === "F8") window.outcome = { result: (await (${ask})(...args)) ?? null };
        };
      }`,
      ...args,
    );
    await focused(app.window);
    await press("F8");
    return app.dialog();
  }

  /** Answers the dialog of `ask` with `key`, and resolves with the dialog's title and what `ask` got. */
  async function answer(key, ask, ...args) {
    const { title } = await openDialog(ask, ...args);
    // A file chooser ignores the key until it has read its folder.
    await waitFor("the dialog to close", async () => (await press(key), (await app.windows()).length === 1));
    return [title, (await app.page.until(() => window.outcome)).result];
  }

  const dialog = (operation, args) => __VELMORA__.request("dialog", operation, args);

  await t.test("confirm() returns the user's answer, alert() waits for it", async () => {
    assert.deepEqual(await answer("alt+o", () => confirm("Apagar?")), ["Velmora KRO", true]);
    assert.deepEqual(await answer("Escape", () => confirm("Apagar?")), ["Velmora KRO", false]);
    assert.deepEqual(await answer("alt+o", () => alert("100%s")), ["Velmora KRO", null]);
  });

  await t.test("prompt() returns the text in its entry, or null when cancelled", async () => {
    assert.deepEqual(await answer("Return", () => prompt("Nome?", "ação 1")), ["Velmora KRO", "ação 1"]);
    assert.deepEqual(await answer("Escape", () => prompt("Nome?", "ação 1")), ["Velmora KRO", null]);
    await openDialog(() => prompt("Hash?"));
    await run("xdotool", "type", "--delay", "20", "abc1234");
    await waitFor("the dialog to close", async () => (await press("Return"), (await app.windows()).length === 1));
    assert.equal((await app.page.until(() => window.outcome)).result, "abc1234");
  });

  await t.test("a message resolves when dismissed", async () => {
    assert.deepEqual(await answer("Escape", dialog, "message", { message: "Feito", title: "Aviso" }), ["Aviso", null]);
  });

  await t.test("file dialogs resolve with the chosen path, or null", async () => {
    const cases = [
      ["alt+o", "open", { defaultPath: file }, file],
      ["alt+o", "open", { defaultPath: folder, directory: true }, folder],
      ["alt+s", "save", { defaultPath: `${folder}/novo.md` }, `${folder}/novo.md`],
      ["alt+c", "open", { defaultPath: file }, null],
    ];
    for (const [key, operation, options, path] of cases) {
      assert.deepEqual(await answer(key, dialog, operation, { title: "Escolha", ...options }), ["Escolha", path]);
    }
  });

  await t.test("an open dialog with several choices answers a list", async () => {
    const other = app.home.write("projeto/outro arquivo.md", "");
    const several = (defaultPath) => ["open", { title: "Anexar", multiple: true, defaultPath }];
    assert.deepEqual(await answer("alt+o", dialog, ...several(file)), ["Anexar", [file]]);
    assert.deepEqual(await answer("alt+c", dialog, ...several(file)), ["Anexar", null]);

    // Everything in the folder: the list of files has the focus once a file is chosen in it.
    await openDialog(dialog, ...several(other));
    await waitFor("both files chosen", async () => (await press("ctrl+a"), true));
    await waitFor("the dialog to close", async () => (await press("alt+o"), (await app.windows()).length === 1));
    const { result } = await app.page.until(() => window.outcome);
    assert.deepEqual(result.toSorted(), [other, file].toSorted());
  });

  await t.test("an open dialog does not keep the application from ending", async () => {
    await openDialog(() => confirm("Apagar?"));
    app.process.kill("SIGTERM");
    assert.equal(await app.exited, 128 + 15);
  });
});
