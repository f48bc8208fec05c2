import assert from "node:assert/strict";
import { test } from "node:test";
import { openView } from "./support/views.mjs";

test("the office tab draws the building with the pilot in it", async (t) => {
  const { app } = await openView(t, "office");
  const { page } = app;
  await page.until(() => document.querySelector("[data-testid=office-view] canvas")?.width > 0);
  // The canvas is opaque once the renderer has drawn a frame: sample its pixels through a copy.
  const drawn = await page.until(() => {
    const canvas = document.querySelector("[data-testid=office-view] canvas");
    const copy = document.createElement("canvas");
    copy.width = 64;
    copy.height = 48;
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0, 64, 48);
    const pixels = context.getImageData(0, 0, 64, 48).data;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return colours.size > 20 && colours.size;
  });
  assert.ok(drawn > 20, `the office shows ${drawn} colours`);
  assert.match(await page.evaluate(() => document.body.innerText), /Escritório 2\.5D · Velmora Engine \(Tovimar\)/);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await page.screenshot("office");
});
