// Runs right after the user interface's own script. The native side takes every time: the page's clock is too coarse.

const bare = {
  call: (command) => webkit.messageHandlers.bare.postMessage(JSON.stringify({ command, args: {} })),
  listen: (listener) => {
    window.deliver = (chunks) =>
      chunks.forEach((chunk) => listener({ id: "pane", data: Uint8Array.fromBase64(chunk) }));
  },
};
const velmora = {
  call: (command) => __VELMORA__.invoke(command),
  listen: (listener) => __VELMORA__.listen("pty-output", listener),
};
const { call, listen } = window.webkit.messageHandlers.bare ? bare : velmora;

/** Resolves when the web view reports its first paint with content, or else once a frame with content is drawn. */
const painted = () =>
  new Promise((resolve) => {
    if (PerformanceObserver.supportedEntryTypes?.includes("paint")) {
      new PerformanceObserver((entries, observer) => {
        if (!entries.getEntriesByName("first-contentful-paint").length) return;
        observer.disconnect();
        resolve();
      }).observe({ type: "paint", buffered: true });
      return;
    }
    const check = () =>
      document.querySelector("#root > *")
        ? requestAnimationFrame(() => setTimeout(resolve))
        : requestAnimationFrame(check);
    check();
  });

await call("started");
await painted();
await call("painted");
await new Promise((resolve) => setTimeout(resolve, 2000));
await call("idle");

for (let i = 0; i <= 1000; i++) await call("ping");

// An empty chunk ends the flood.
await listen(({ data }) => data.length === 0 && call("flooded"));
call("flood");
