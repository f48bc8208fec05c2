// Chat answers are untrusted text. They are rendered as GitHub-flavoured Markdown with formulas and diagrams, and
// nothing in them can run: raw HTML stays text, the tree is sanitised, links only ever leave for the desktop's browser.
import "katex/dist/katex.min.css";
import { memo, type ReactNode, useEffect, useState } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import rehypeKatex from "rehype-katex";
import rehypeSanitize from "rehype-sanitize";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";

const outsideSchemes = new Set(["http:", "https:", "mailto:", "tel:"]);

/** Whether a link may be followed: only to the places the shell's opener hands to the desktop. */
export function isOutsideLink(href: string | undefined): href is string {
  if (!href) return false;
  try {
    return outsideSchemes.has(new URL(href).protocol);
  } catch {
    return false;
  }
}

function textOf(node: unknown): string {
  if (!node || typeof node !== "object") return "";
  const { type, value, children } = node as { type?: string; value?: string; children?: unknown[] };
  if (type === "text") return value ?? "";
  return (children ?? []).map(textOf).join("");
}

export function MermaidDiagram({ source }: { source: string }) {
  const [svg, setSvg] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setSvg(null);
    const id = `m${Math.random().toString(36).slice(2, 11)}`;
    import("./mermaidSetup")
      .then(({ renderDiagram }) => renderDiagram(id, source))
      .then(
        (markup) => live && setSvg(markup),
        (error) => console.warn("Diagrama Mermaid inválido:", error),
      );
    return () => {
      live = false;
    };
  }, [source]);
  if (svg === null) {
    return (
      <pre
        className="my-2 overflow-x-auto rounded border border-slate-700 bg-slate-900 p-2 text-[11px] text-slate-400"
        data-testid="mermaid-source"
      >
        {source}
      </pre>
    );
  }
  // mermaid's own output under its strict security level, which sanitises the labels it draws.
  return (
    <div className="my-2 overflow-x-auto" data-testid="mermaid-diagram" dangerouslySetInnerHTML={{ __html: svg }} />
  );
}

const components: Components = {
  a: ({ href, children }) =>
    isOutsideLink(href) ? (
      <a href={href} target="_blank" rel="noopener noreferrer" className="text-cyan-400 underline">
        {children}
      </a>
    ) : (
      <span className="text-cyan-400">{children}</span>
    ),
  pre: ({ node, children }) => {
    const code = node?.children[0] as { tagName?: string; properties?: { className?: unknown } } | undefined;
    const classes = code?.tagName === "code" ? code.properties?.className : undefined;
    if (Array.isArray(classes) && classes.includes("language-mermaid")) {
      return <MermaidDiagram source={textOf(code).replace(/\n$/, "")} />;
    }
    return <pre>{children as ReactNode}</pre>;
  },
  // A table wider than the answer scrolls inside it instead of spilling out of the bubble.
  table: ({ children }) => (
    <div className="my-2 max-w-full overflow-x-auto" data-testid="chat-table">
      <table className="my-0">{children}</table>
    </div>
  ),
};

// Inline code as code: the typography plugin's backticks around it dropped, on a ground of its own. Code blocks keep
// the plugin's look.
const inlineCode =
  "prose-code:before:content-none prose-code:after:content-none [&_:not(pre)>code]:rounded [&_:not(pre)>code]:bg-black/30 [&_:not(pre)>code]:px-1 [&_:not(pre)>code]:py-0.5 [&_:not(pre)>code]:font-normal";

export const ChatMarkdown = memo(function ChatMarkdown({ text }: { text: string }) {
  return (
    <div
      className={`prose prose-sm prose-invert max-w-none break-words prose-pre:bg-pane prose-pre:text-xs ${inlineCode}`}
    >
      <ReactMarkdown
        remarkPlugins={[remarkGfm, remarkMath]}
        // Sanitising first keeps the math markers (language-math) and drops everything unsafe; KaTeX then draws.
        rehypePlugins={[rehypeSanitize, rehypeKatex]}
        components={components}
      >
        {text}
      </ReactMarkdown>
    </div>
  );
});
