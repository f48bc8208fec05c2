import assert from "node:assert/strict";
import { test } from "node:test";
import { openFor } from "./support/app.mjs";

test("calls", async (t) => {
  const { page } = await openFor(t, "shell_probe");

  await t.test("resolve with the result", async () => {
    const args = { text: 'ação 🚀 "\\\0\u2028</script>', numbers: [0.1, -7, 1e21], nothing: null };
    assert.deepEqual(await page.invoke("echo", args), args);
  });

  await t.test("bring a long answer back whole and in order, every character of it", async () => {
    const outcome = await page.evaluate(async () => {
      // Several parts of a MiB, of which almost every one ends in the middle of a character.
      const text = '🚀ação\0"'.repeat(300_000);
      const [long, next] = await Promise.all([__VELMORA__.invoke("echo", { text }), __VELMORA__.invoke("echo", 2)]);
      return [long.text.length === text.length, long.text === text, next];
    });
    assert.deepEqual(outcome, [true, true, 2]);
  });

  await t.test("bring a long text answer whole, after what came before it and before what came after", async () => {
    const outcome = await page.evaluate(async () => {
      const heard = [];
      await __VELMORA__.listen("note", (payload) => heard.push(payload));
      const piece = '🚀ação\0"\\';
      const long = __VELMORA__.invoke("long_text", { text: piece, times: 300_000 }).then((answer) => {
        heard.push("answer");
        return answer === piece.repeat(300_000);
      });
      const [whole, next] = await Promise.all([long, __VELMORA__.invoke("echo", 2)]);
      return [whole, next, heard];
    });
    assert.deepEqual(outcome, [true, 2, ["before", "answer", "after"]]);
  });

  await t.test("carry bytes", async () => {
    const echoed = await page.evaluate(() => __VELMORA__.invoke("echo", new TextEncoder().encode("..olá").subarray(2)));
    assert.deepEqual(echoed, { bytes: "olá" });
  });

  await t.test("reject with the bare error text", async () => {
    const reasons = await page.evaluate(async () => {
      const calls = [__VELMORA__.invoke("fail", { text: "Caminho inválido" }), __VELMORA__.invoke("Echo")];
      return (await Promise.allSettled(calls)).map(({ reason }) => reason);
    });
    assert.deepEqual(reasons, ["Caminho inválido", "Command Echo not found"]);
  });

  await t.test("never stay pending over arguments that cannot be sent", async () => {
    await assert.rejects(
      page.evaluate(() => __VELMORA__.invoke("echo", { big: 1n })),
      /BigInt/,
    );
    await assert.rejects(page.invoke("echo", { half: "\ud800" }));
  });

  await t.test("to the shell are refused outside the permission table", async () => {
    await assert.rejects(page.request("window", "close", {}), /window.close not allowed/);
  });
});

test("events", async (t) => {
  const app = await openFor(t, "shell_probe");
  const { page } = app;

  await t.test("reach each listener until it unlistens, whatever another one throws", async () => {
    const heard = await page.evaluate(async () => {
      const heard = [];
      const emit = (payload) => __VELMORA__.invoke("emit", { event: "note", payload });
      const unlistenFirst = await __VELMORA__.listen("note", (payload) => {
        heard.push(["first", payload]);
        throw new Error("a faulty listener");
      });
      const unlistenSecond = await __VELMORA__.listen("note", (payload) => heard.push(["second", payload]));
      await emit({ n: 1 });
      unlistenFirst();
      await emit("two");
      unlistenSecond();
      await emit(3);
      return heard;
    });
    assert.deepEqual(heard, [
      ["first", { n: 1 }],
      ["second", { n: 1 }],
      ["second", "two"],
    ]);
  });

  await t.test("from a thread that outruns the page all arrive, in order and before its answer", async () => {
    const intact = await page.evaluate(async () => {
      let intact = 0;
      await __VELMORA__.listen("output", ({ id, data }) => {
        if (id === String(intact) && data.length === 4096 && data.every((byte, i) => byte === i % 256)) intact++;
      });
      await __VELMORA__.invoke("flood", { count: 5000 });
      return intact;
    });
    assert.equal(intact, 5000);
  });

  await t.test("leave the bridge working after a reload in the middle of a flood", async () => {
    await page.replace(async () => {
      await __VELMORA__.listen("output", ({ id }) => id === "100" && __VELMORA__.request("webview", "reload"));
      __VELMORA__.invoke("flood", { count: 20000 });
    });
    assert.equal(await page.invoke("echo", 1), 1);
  });

  await t.test("do not keep the window from closing", async () => {
    await page.evaluate(async () => {
      await __VELMORA__.listen("output", () => {});
      __VELMORA__.invoke("flood", { count: 1e9 });
    });
    assert.equal(await app.closeWindow(), 0);
  });
});
