// Runs in the shell's isolated script world, in the top frame only. The message handler exists in no other world, so
// this listener is the only way to it, and a frame of another origin cannot dispatch an event on the top window.
// The reply may bring the call's answer, in a batch like those that the shell hands the page.
window.addEventListener("velmora:call", async (event) => {
  const batch = await window.webkit.messageHandlers.bridge.postMessage(event.detail);
  if (typeof batch === "string") window.dispatchEvent(new CustomEvent("velmora:answer", { detail: batch }));
});
