// Marks the alerts, confirmations and prompts of the application's own page, so that the shell can tell them from those
// of a preview frame. Runs in the top frame before the page's own scripts; the shell calls it with a secret of this
// run, which no other frame can read.
((mark) => {
  "use strict";

  const { alert, confirm, prompt } = window;
  const marked = (message) => mark + (message === undefined ? "" : String(message));
  window.alert = function (message) {
    return alert.call(window, marked(message));
  };
  window.confirm = function (message) {
    return confirm.call(window, marked(message));
  };
  window.prompt = function (message, ...initial) {
    return prompt.call(window, marked(message), ...initial);
  };
})
