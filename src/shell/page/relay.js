// Runs in the shell's isolated script world, in the top frame only. The message handler exists in no other world, so
// this listener is the only way to it, and a frame of another origin cannot dispatch an event on the top window.
window.addEventListener("velmora:call", (event) => window.webkit.messageHandlers.bridge.postMessage(event.detail));
