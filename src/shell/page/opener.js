// Hands a click that asks for a new window to the desktop's handler: there is only ever one window.
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
  if (!link || !(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
  if (!["http:", "https:", "mailto:", "tel:"].includes(link.protocol)) return;
  event.preventDefault();
  window.__VELMORA__.request("opener", "open_url", { url: link.href }).catch(console.error);
});
