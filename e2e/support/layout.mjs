// What a user meets of the window's controls: whether each is on screen whole, inside its bar, not covered, and
// whether a click at its centre reaches it.

/** Runs in the page: the controls of the boxes that `selectors` find, and what is wrong with them. */
function audit(selectors) {
  const CONTROLS = "button, a[href], input:not([type=hidden]), select, textarea, summary";
  const shown = (element) =>
    element.checkVisibility({ visibilityProperty: true }) && element.getClientRects().length > 0;
  const describe = (element) => {
    if (!element) return "nothing";
    const name =
      element.dataset?.testid ||
      element.getAttribute("aria-label") ||
      element.getAttribute("title") ||
      element.getAttribute("placeholder") ||
      element.textContent.trim().slice(0, 30);
    return `${element.tagName.toLowerCase()} "${name}"`;
  };
  const within = (inner, outer, slack = 0.5) =>
    inner.left >= outer.left - slack &&
    inner.top >= outer.top - slack &&
    inner.right <= outer.right + slack &&
    inner.bottom <= outer.bottom + slack;
  const overlap = (a, b) =>
    Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) *
    Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));
  const viewport = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };

  const problems = [];
  const probes = [];
  for (const selector of selectors) {
    for (const box of document.querySelectorAll(selector)) {
      if (!shown(box)) continue;
      const boxRect = box.getBoundingClientRect();
      const boxName = `${selector} ${box.closest("[data-testid]")?.dataset.testid ?? ""}`.trim();
      if (!within(boxRect, viewport)) problems.push(`${boxName} runs out of the window`);
      const controls = [...box.querySelectorAll(CONTROLS)].filter(
        (control) => shown(control) && !control.closest(".xterm"),
      );
      const rects = controls.map((control) => control.getBoundingClientRect());
      controls.forEach((control, index) => {
        const rect = rects[index];
        const name = `${describe(control)} in ${boxName}`;
        if (!within(rect, boxRect)) problems.push(`${name} runs out of its bar`);
        if (!within(rect, viewport)) problems.push(`${name} runs out of the window`);
        for (
          let parent = control.parentElement;
          parent && parent !== box.parentElement;
          parent = parent.parentElement
        ) {
          const style = getComputedStyle(parent);
          const clips = style.overflowX !== "visible" || style.overflowY !== "visible";
          if (clips && !within(rect, parent.getBoundingClientRect())) problems.push(`${name} is cut off`);
        }
        const x = rect.left + rect.width / 2;
        const y = rect.top + rect.height / 2;
        const hit = document.elementFromPoint(x, y);
        if (!hit || !control.contains(hit)) problems.push(`a click at the centre of ${name} reaches ${describe(hit)}`);
        for (let other = 0; other < index; other++) {
          const nested = control.contains(controls[other]) || controls[other].contains(control);
          if (!nested && overlap(rect, rects[other]) > 1) {
            problems.push(`${name} overlaps ${describe(controls[other])}`);
          }
        }
        const onScreen = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
        // A disabled control takes no click at all; where it is, is checked above.
        probes.push({ name, x, y, clickable: onScreen && !control.disabled && control.tagName !== "SELECT" });
        control.dataset.probe = String(probes.length - 1);
      });
    }
  }
  return { problems, probes };
}

/** Runs in the page: from now on, presses and clicks are recorded by what they reach and go no further. */
function swallowClicks() {
  window.clicked = [];
  window.stopSwallowing?.();
  const swallow = (event) => {
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type !== "click") return;
    const probe = event.target.closest("[data-probe]")?.dataset.probe ?? null;
    clicked.push({ probe, x: event.clientX, y: event.clientY });
  };
  const types = ["pointerdown", "mousedown", "pointerup", "mouseup", "click"];
  types.forEach((type) => window.addEventListener(type, swallow, true));
  window.stopSwallowing = () => types.forEach((type) => window.removeEventListener(type, swallow, true));
}

/**
 * Checks every visible control inside the boxes that `selectors` find, and then clicks the centre of each for real
 * (selects excepted, as a click opens their menu, and what is disabled or off screen) while the page swallows the clicks. Answers the problems found.
 */
export async function checkControls(page, selectors) {
  const { problems, probes } = await page.evaluate(audit, selectors);
  const clickable = probes.map((probe, index) => ({ ...probe, index })).filter((probe) => probe.clickable);
  await page.evaluate(swallowClicks);
  try {
    await page.clickPoints(clickable.map(({ x, y }) => [x, y]));
    const clicked = await page.evaluate(() => window.clicked);
    for (const probe of clickable) {
      const click = clicked.find(({ x, y }) => x === Math.round(probe.x) && y === Math.round(probe.y));
      if (click?.probe !== String(probe.index)) {
        problems.push(
          `a real click at the centre of ${probe.name} reaches ${click ? `probe ${click.probe}` : "nothing"}`,
        );
      }
    }
    if (process.env.DEBUG_CLICKS) console.log(JSON.stringify(clicked), clickable.length);
  } finally {
    await page.evaluate(() => stopSwallowing());
  }
  return problems;
}
