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
const { call, listen } = window.__VELMORA__ ? velmora : bare;

await call("started");
await new Promise((resolve) => setTimeout(resolve, 2000));
await call("idle");

for (let i = 0; i <= 1000; i++) await call("ping");

// An empty chunk ends the flood.
await listen(({ data }) => data.length === 0 && call("flooded"));
call("flood");
