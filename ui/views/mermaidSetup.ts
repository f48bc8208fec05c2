// mermaid from the application's own bundle, with the elk layouts; set up once per page.
import elkLayouts from "@mermaid-js/layout-elk";
import mermaid from "mermaid";

let ready = false;

export function setUpMermaid(): typeof mermaid {
  if (!ready) {
    mermaid.registerLayoutLoaders(elkLayouts);
    // Answers are untrusted: "strict" encodes tags in labels and turns off clicks and scripts in diagrams.
    mermaid.initialize({ startOnLoad: false, theme: "dark", securityLevel: "strict", layout: "elk" });
    ready = true;
  }
  return mermaid;
}

/** The diagram as SVG markup; rejects on a syntax error, leaving nothing behind in the page. */
export async function renderDiagram(id: string, source: string): Promise<string> {
  const diagrams = setUpMermaid();
  try {
    const { svg } = await diagrams.render(id, source);
    return svg;
  } finally {
    document.getElementById(`d${id}`)?.remove();
  }
}
