// Windows as the user and the window manager see them.

import { run } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

/** The windows that a process has on the screen. */
export async function windowsOf(pid) {
  const lines = (await run("wmctrl", "-l", "-p", "-G")).split("\n").filter(Boolean);
  return lines
    .map((line) => line.split(/\s+/))
    .filter(([, , owner]) => Number(owner) === pid)
    .map(([id, , , , , width, height, , ...title]) => ({
      id: Number(id),
      width: Number(width),
      height: Number(height),
      title: title.join(" "),
    }));
}

export function focused(window) {
  return waitFor(
    `the focus in ${window.title}`,
    async () => Number(await run("xdotool", "getwindowfocus")) === window.id,
  );
}

export function resize(window, width, height) {
  return run("xdotool", "windowsize", window.id, width, height);
}

/** As the close button of its title bar does. */
export function close(window) {
  return run("wmctrl", "-i", "-c", window.id);
}

export function press(key) {
  return run("xdotool", "key", key);
}
