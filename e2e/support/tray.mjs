// Operates an application's tray icon over D-Bus, as a desktop's panel does.

import { run } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

const ICON = "/org/ayatana/NotificationItem/com_ostrel_velmora";
const ICON_INTERFACE = "org.kde.StatusNotifierItem";

function call(destination, path, method, ...args) {
  return run("gdbus", "call", "--session", "-d", destination, "-o", path, "-m", method, "--", ...args);
}

function askBus(method, ...args) {
  return call("org.freedesktop.DBus", "/", `org.freedesktop.DBus.${method}`, ...args);
}

async function busNameOf(pid) {
  for (const name of (await askBus("ListNames")).match(/:[\d.]+/g)) {
    const owner = await askBus("GetConnectionUnixProcessID", name).catch(() => "gone");
    if (owner === `(uint32 ${pid},)`) return name;
  }
}

export async function trayOf(pid) {
  const name = await waitFor("the application on the bus", () => busNameOf(pid));
  const callMenu = (method, ...args) => call(name, `${ICON}/Menu`, `com.canonical.dbusmenu.${method}`, ...args);
  const items = await waitFor("the tray's menu", async () => {
    const found = [...(await callMenu("GetLayout", 0, 1, "['label']")).matchAll(/\((\d+), \{'label': <'(.*?)'>/g)];
    const entries = found.map(([, id, label]) => [label, id]).filter(([, id]) => id !== "0");
    return entries.length > 0 && new Map(entries);
  });
  return {
    labels: [...items.keys()],
    property: async (key) =>
      (await call(name, ICON, "org.freedesktop.DBus.Properties.Get", ICON_INTERFACE, key)).match(/'(.*)'/)[1],
    choose: (label) => callMenu("Event", items.get(label), "clicked", "<0>", 0),
    leftClick: () => call(name, ICON, `${ICON_INTERFACE}.Activate`, 0, 0),
  };
}
