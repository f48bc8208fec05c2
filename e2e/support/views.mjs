// The application opened on a project folder and one of its tabs, with what the page loads and refuses recorded.

import { Home, openFor } from "./app.mjs";

/** Opens `velmora` on HOME/projeto with the tab `tab` shown. `prepare(home)` writes files and fake programs first. */
export async function openView(t, tab, prepare = () => {}) {
  const home = new Home();
  home.write("projeto/.keep", "");
  prepare(home);
  const app = await openFor(t, "velmora", home);
  const folder = `${home.path}/projeto`;
  // The page that just started may still be writing its defaults: set the entries until a restart keeps them.
  for (let attempt = 0; attempt < 5; attempt++) {
    await app.page.evaluate(
      (folder, tab) => {
        localStorage.setItem("kro_folder", folder);
        localStorage.setItem("kro_active_tab", tab);
      },
      folder,
      tab,
    );
    await app.page.replace(() => __VELMORA__.request("webview", "reload"));
    const kept = await app.page.evaluate(
      (folder, tab) => localStorage.getItem("kro_folder") === folder && localStorage.getItem("kro_active_tab") === tab,
      folder,
      tab,
    );
    if (kept) break;
  }
  await app.page.evaluate(() => {
    window.violations = [];
    document.addEventListener("securitypolicyviolation", (event) =>
      violations.push(`${event.effectiveDirective} ${event.blockedURI}`),
    );
  });
  return { app, home, folder };
}

/** What the page fetched from anywhere but its own scheme, and what the security policy refused. */
export function strayLoads(page) {
  return page.evaluate(() => ({
    outside: performance
      .getEntriesByType("resource")
      .map(({ name }) => name)
      .filter((name) => !name.startsWith("app://main/")),
    refused: violations,
  }));
}

/** Saves the window's content as build/screenshots/NAME.png. */
export function saveScreenshot(page, name) {
  return page.screenshot(name);
}
