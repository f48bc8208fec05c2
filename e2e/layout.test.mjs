import assert from "node:assert/strict";
import { createServer } from "node:net";
import { test } from "node:test";
import { Home, openFor } from "./support/app.mjs";
import { checkControls } from "./support/layout.mjs";
import { waitFor } from "./support/wait.mjs";
import { focused, press, resize } from "./support/windows.mjs";

/**
 * The pilot and the extra panes print a line of letters that a ligature would join, and listen. A squad member's
 * task (-p) works until it is stopped.
 */
const FAKE_CLAUDE = `#!/bin/bash
case "$1" in
  --version) echo "1.0.0 (Claude Code)"; exit 0 ;;
  -p) echo "trabalhando"; exec sleep 600 ;;
esac
echo "ffff WWWW effort"
exec cat
`;

const SIZES = [
  [800, 550],
  [1150, 760],
  [1440, 900],
];

/** The bars whose every control must be whole on screen and take a click at its centre. */
const BARS = [
  "[data-testid=app-header]",
  "[data-testid=tab-bar]",
  "[data-testid=cockpit-bar]",
  "[data-testid=pane-header]",
  "[data-testid=cockpit-preview]",
  "[data-testid=preview-bar]",
];

const SQUAD = "Quarteto";
const MEMBERS = ["Arquiteto de Soluções", "Construtor de Interfaces", "Revisor", "QA"];
const SQUADS = { [SQUAD]: MEMBERS.map((role) => ({ role, prompt: `Seja ${role}.`, phase: 1 })) };

async function openProject(t, files = {}) {
  const home = new Home();
  home.write(".local/bin/claude", FAKE_CLAUDE);
  const folder = home.repository("projeto", { "README.md": "# projeto\n", ...files });
  const app = await openFor(t, "velmora", home);
  await app.page.until(() => localStorage.getItem("kro_squads"));
  return { app, folder };
}

/** Resizes the window and waits until the page has laid itself out anew. */
async function sizeTo(app, [width, height]) {
  await resize(app.window, width, height);
  await app.page.until(([width, height]) => innerWidth === width && innerHeight === height, [width, height]);
  await settled(app.page);
}

const settled = (page) =>
  page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)))),
  );

/**
 * Restarts the page on the project with `agents` panes of saved agents (which a restart interrupted) and `extras`
 * extra terminals; with `squad`, deploys the four members of a squad, which keep working.
 */
async function arrange(app, folder, { agents = 0, extras = 0, squad = false }) {
  const { page } = app;
  await page.invoke("clear_all_agents");
  for (let index = 0; index < agents; index++) {
    await page.invoke("save_agent", { id: `agente-${index}-0123456789`, role: MEMBERS[index], folder });
  }
  const panes = Array.from({ length: extras }, (_, index) => ({ id: `extra-${index}`, name: `pane-${index + 1}` }));
  await page.restartWith(
    {
      kro_folder: folder,
      kro_squads: JSON.stringify(SQUADS),
      kro_cockpit_show_preview: "true",
      [`kro_extra_panes_${folder}`]: JSON.stringify(panes),
    },
    ["kro_folder", `kro_extra_panes_${folder}`],
  );
  await page.until(
    (count) => document.querySelectorAll("[data-testid=pane-header]").length === count,
    1 + agents + extras,
  );
  await page.chooseSquad(SQUAD);
  await page.type('input[placeholder="Briefing rápido para o squad..."]', "Monte o módulo de pagamentos");
  if (!squad) return;
  await page.click("[data-testid=deploy-squad-btn]");
  await page.until(() => document.querySelectorAll("[data-testid^=pause-agent-btn-]").length === 4);
  // Each member's first words are in its feed and its terminal, once, though its pane mounted after it started. A pane
  // writes its terminal only while it shows it, instead of the feed.
  const count = (text, pattern) => (text.match(pattern) ?? []).length;
  const said = (part) =>
    page.until((part) => {
      const panes = [...document.querySelectorAll("[data-testid^=task-pane-]")];
      const texts = panes.map((pane) => pane.querySelector(part)?.textContent ?? "");
      return texts.length === 4 && texts.every((text) => text.includes("trabalhando")) && texts;
    }, part);
  const view = (title) =>
    page.evaluate((title) => {
      for (const pane of document.querySelectorAll("[data-testid^=task-pane-]")) {
        pane.querySelector(`button[title="${title}"]`).click();
      }
    }, title);
  const feeds = await said("[data-testid^=activity-feed-]");
  await view("Modo Terminal (xterm)");
  const screens = await said(".xterm-rows");
  await view("Modo Amigável (Atividades)");
  assert.deepEqual(
    feeds.map((feed, n) => [count(feed, /trabalhando/g), count(screens[n], /trabalhando/g)]),
    Array(4).fill([1, 1]),
  );
}

async function showPreview(page, shown) {
  const pressed = () => page.evaluate(() => document.querySelector("[data-testid=toggle-preview-btn]").ariaPressed);
  if ((await pressed()) !== String(shown)) await page.click("[data-testid=toggle-preview-btn]");
  await page.until(
    (shown) => document.querySelector("[data-testid=toggle-preview-btn]").ariaPressed === shown,
    String(shown),
  );
  await settled(page);
}

/** Runs in the page: whether the product's title is whole, and nothing (the branch badge, say) lies over it. */
function titleProblems() {
  const title = document.querySelector("[data-testid=app-header] h1");
  const box = title.getBoundingClientRect();
  const covered = [box.left + 1, box.left + box.width / 2, box.right - 1].some(
    (x) => !title.contains(document.elementFromPoint(x, box.top + box.height / 2)),
  );
  return [
    ...(title.scrollWidth > title.clientWidth + 1 ? ["the title is cut off"] : []),
    ...(covered ? ["the title is covered"] : []),
  ];
}

/** The controls' problems, with the toasts, which come and go above everything, out of the way. */
async function problemsOf(page, name) {
  await page.evaluate(() => {
    if (document.getElementById("no-toasts")) return;
    const style = Object.assign(document.createElement("style"), { id: "no-toasts" });
    style.textContent = "[data-sonner-toaster] { display: none !important; }";
    document.head.append(style);
  });
  const problems = [...(await checkControls(page, BARS)), ...(await page.evaluate(titleProblems))];
  await page.screenshot(name);
  return problems.map((problem) => `${name}: ${problem}`);
}

test("every control is whole on screen and takes a click at its centre, at every size and with any number of panes", async (t) => {
  const { app, folder } = await openProject(t);
  const { page } = app;
  const problems = [];
  const layouts = [
    ["1-pane", {}],
    ["3-panes", { agents: 2 }],
    ["6-panes", { agents: 3, extras: 2 }],
    ["8-panes", { extras: 3, squad: true }],
  ];
  for (const [name, layout] of layouts) {
    await arrange(app, folder, layout);
    for (const size of SIZES) {
      await sizeTo(app, size);
      for (const preview of [true, false]) {
        await showPreview(page, preview);
        problems.push(...(await problemsOf(page, `layout-${size.join("x")}-${name}${preview ? "-preview" : ""}`)));
      }
    }
  }
  // The Preview tab's bar, at each size.
  await page.click("[data-testid=header-tab-preview]");
  for (const size of SIZES) {
    await sizeTo(app, size);
    problems.push(...(await problemsOf(page, `layout-${size.join("x")}-preview-tab`)));
  }
  assert.deepEqual(problems, []);
});

test("terminals draw every letter in one cell, in a monospace font that Linux has", async (t) => {
  const { app, folder } = await openProject(t);
  await arrange(app, folder, {});
  const measured = await app.page.until(() => {
    const rows = document.querySelector("[data-testid=piloto-pane] .xterm-rows");
    const line = [...(rows?.children ?? [])].find((row) => row.textContent.includes("ffff WWWW"));
    if (!line) return null;
    const width = (text) => {
      const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
      for (let node; (node = walker.nextNode());) {
        const at = node.textContent.indexOf(text);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + text.length);
        return range.getBoundingClientRect().width;
      }
      return null;
    };
    return { ffff: width("ffff"), WWWW: width("WWWW"), font: getComputedStyle(line).fontFamily };
  });
  assert.ok(measured.WWWW > 0, JSON.stringify(measured));
  assert.ok(Math.abs(measured.ffff - measured.WWWW) < 0.5, JSON.stringify(measured));
  assert.match(measured.font, /^"?DejaVu Sans Mono"?,/);
});

/** What has the focus: its name, its region, whether it is a terminal and whether its ring shows. */
function describeFocus() {
  const element = document.activeElement;
  const region = element?.closest("[data-region]");
  const terminal = element?.closest(".xterm") !== null;
  const style = getComputedStyle(terminal ? region : element);
  const ring = terminal
    ? style.borderTopColor !== getComputedStyle(document.querySelector("[data-testid=cockpit-bar]")).borderBottomColor
    : style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 1;
  const name =
    element?.dataset.testid ||
    element?.getAttribute("aria-label") ||
    element?.title ||
    element?.textContent.trim() ||
    element?.tagName ||
    "nada";
  return { name, region: region?.dataset.region ?? null, terminal, ring };
}

test("the keyboard reaches a pane's close button and the preview, leaves every terminal, and comes back round", async (t) => {
  const { app, folder } = await openProject(t);
  const { page } = app;
  await arrange(app, folder, { agents: 1, extras: 1 });
  await sizeTo(app, SIZES[2]);
  await showPreview(page, true);
  await focused(app.window);
  await page.evaluate(() =>
    document.querySelector("[data-testid=app-header] select, [data-testid=app-header] button").focus(),
  );

  const walk = [];
  for (let step = 0; step < 120; step++) {
    const focus = await page.evaluate(describeFocus);
    walk.push(focus);
    // The preview's last control: nothing answers on its port, so the panel offers to start the server.
    if (focus.region === "Preview" && focus.name === "Iniciar servidor de preview local") break;
    await press(focus.terminal ? "ctrl+shift+Tab" : "Tab");
  }
  await press("ctrl+shift+Tab");
  const back = await page.evaluate(describeFocus);

  const names = walk.map(({ region, name }) => `${region}: ${name}`);
  assert.ok(names.includes(`${MEMBERS[0]}: close-agent-btn-agente-0-0123456789`), names.join("\n"));
  const preview = ["Recarregar Preview", "Abrir no Navegador", "Ocultar Preview", "Porta", "Rota", "Ir"];
  for (const control of [...preview, "Iniciar servidor de preview local"]) {
    assert.ok(names.includes(`Preview: ${control}`), `${control} not reached:\n${names.join("\n")}`);
  }
  // Both terminals were left by the one key, and the regions came in the order of the page.
  assert.equal(walk.filter(({ terminal }) => terminal).length, 2, names.join("\n"));
  const regions = walk.map(({ region }) => region).filter((region, at, all) => region !== all[at - 1]);
  assert.deepEqual(regions, ["Cabeçalho", "Projetos", "abas", "Cockpit", "Piloto", MEMBERS[0], "pane-1", "Preview"]);
  assert.deepEqual(
    walk.filter(({ ring }) => !ring),
    [],
  );
  assert.equal(back.region, "Cabeçalho");
});

test("Escape gives the focus back to the button that opened the dialog", async (t) => {
  const { app, folder } = await openProject(t);
  const { page } = app;
  await arrange(app, folder, {});
  await focused(app.window);
  for (const [opener, dialog] of [
    ["[data-testid=squad-info-help-btn]", "Guia de Squads"],
    ["[data-testid=tab-bar] button[title='Atalho: ⌘8']", "Gerenciador MCP Visual"],
  ]) {
    await page.evaluate((opener) => document.querySelector(opener).focus(), opener);
    await press("Return");
    await page.until((dialog) => {
      const open = document.querySelector("[role=dialog]");
      return open?.textContent.includes(dialog) && open.contains(document.activeElement);
    }, dialog);
    await press("Escape");
    await page.until(() => !document.querySelector("[role=dialog]"));
    assert.ok(await page.evaluate((opener) => document.activeElement === document.querySelector(opener), opener));
  }
});

/** A loopback port that nothing listens on. */
async function unusedPort() {
  const server = createServer().listen(0, "127.0.0.1");
  await new Promise((resolve) => server.once("listening", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test("the cockpit's preview says when nothing answers on its port, and starts the server from there", async (t) => {
  const { app, folder } = await openProject(t, { "index.html": "<h1>Olá do preview</h1>" });
  const { page } = app;
  await arrange(app, folder, {});
  await sizeTo(app, SIZES[2]);
  await showPreview(page, true);
  const port = await unusedPort();
  await page.evaluate((port) => {
    const field = document.querySelector("[data-testid=cockpit-preview] input[aria-label=Porta]");
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, port);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }, String(port));
  await page.click("[data-testid=cockpit-preview] button[type=submit]");

  const idle = await page.until(() => document.querySelector("[data-testid=cockpit-preview-idle] p")?.textContent);
  assert.equal(idle, `Nada respondendo em localhost:${port}`);
  assert.equal(await page.evaluate(() => document.querySelector("[data-testid=cockpit-preview] iframe")), null);
  await page.screenshot("layout-preview-idle", "[data-testid=cockpit-preview]");

  await page.click("[data-testid=cockpit-preview-idle] button");
  const shown = await waitFor("the project's page in the panel", () =>
    page.inFrameOf(
      "[data-testid=cockpit-preview] iframe",
      () => document.body?.innerText.includes("Olá") && location.href,
    ),
  );
  assert.match(shown, /^http:\/\/localhost:\d+\/$/);
});
