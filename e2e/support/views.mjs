// The application opened on a project folder and one of its tabs, with what the page loads and refuses recorded.

import { setTimeout as sleep } from "node:timers/promises";
import { Home, openFor } from "./app.mjs";
import { waitFor } from "./wait.mjs";

const TAB_TITLES = {
  cockpit: "Atalho: ⌘1",
  graph: "Atalho: ⌘2",
  editor: "Atalho: ⌘4",
  office: "Atalho: ⌘6",
  redazir: "Atalho: ⌘M",
};

/** Opens `velmora` on HOME/projeto with the tab `tab` shown. `prepare(home)` writes files and fake programs first. */
export async function openView(t, tab, prepare = () => {}) {
  const home = new Home();
  home.write("projeto/.keep", "");
  prepare(home);
  const app = await openFor(t, "velmora", home);
  const folder = `${home.path}/projeto`;
  // The project comes from the sidebar's stored tabs; the page that is replaced may still write its own.
  await waitFor("the project to open", async () => {
    await app.page.evaluate(
      (folder, tab) => {
        localStorage.setItem("kro_projects_list", JSON.stringify([{ id: "proj-1", name: "projeto", path: folder }]));
        localStorage.setItem("kro_active_project_id", "proj-1");
        localStorage.setItem("kro_folder", folder);
        localStorage.setItem("kro_active_tab", tab);
        // The cockpit's preview frame would load the loopback server's page, which these views must not need.
        localStorage.setItem("kro_cockpit_show_preview", "false");
      },
      folder,
      tab,
    );
    await app.page.replace(() => __VELMORA__.request("webview", "reload"));
    await sleep(500);
    return (await app.page.evaluate(() => localStorage.getItem("kro_folder"))) === folder;
  });
  // The stored tab is only where the window starts; the shell may move on while it restores its state. The tab is
  // shown once it stayed for half a second.
  await waitFor(`the tab ${tab}`, async () => {
    const shown = () => app.page.evaluate(() => localStorage.getItem("kro_active_tab"));
    if ((await shown()) !== tab) await app.page.click(`button[title='${TAB_TITLES[tab]}']`);
    await sleep(500);
    return (await shown()) === tab;
  });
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

/**
 * Waits for a toast that contains `text`, and answers the controls that any toast shown covers, by their title, text or
 * placeholder: those that a click where the toast lies would reach.
 */
export async function controlsUnderToasts(page, text) {
  await page.until(
    (text) =>
      [...document.querySelectorAll("[data-sonner-toast][data-mounted=true]")].some((toast) =>
        toast.textContent.includes(text),
      ),
    text,
  );
  // Toasts slide in for 400 ms.
  await sleep(600);
  return page.evaluate(() => {
    const toasts = [...document.querySelectorAll("[data-sonner-toast]")].map((toast) => toast.getBoundingClientRect());
    const controls = [...document.querySelectorAll("button, input, select, textarea, a[href]")].filter(
      (control) => !control.closest("[data-sonner-toaster]") && !control.disabled,
    );
    const underAToast = (control) => {
      const box = control.getBoundingClientRect();
      return toasts.some((toast) => {
        const [left, right] = [Math.max(box.left, toast.left), Math.min(box.right, toast.right)];
        const [top, bottom] = [Math.max(box.top, toast.top), Math.min(box.bottom, toast.bottom)];
        // Where the two meet, the control is there to be clicked, not clipped away by a scrolled list.
        return (
          left < right &&
          top < bottom &&
          document.elementsFromPoint((left + right) / 2, (top + bottom) / 2).includes(control)
        );
      });
    };
    return controls
      .filter(underAToast)
      .map((control) => control.title || control.textContent.trim() || control.placeholder || control.tagName);
  });
}
