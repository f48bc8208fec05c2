// Work spread over the page's frames.

/**
 * Calls `callback` in a task of its own once the page has drawn its next frame, or after a while in a window that draws
 * none (hidden or minimised). Answers a function that cancels the call.
 */
export function afterNextFrame(callback: () => void): () => void {
  let timer = setTimeout(callback, 100);
  const frame = requestAnimationFrame(() => {
    clearTimeout(timer);
    timer = setTimeout(callback, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
