import type { ReactNode } from "react";
import { onTestFinished } from "vitest";
import { setToastSink, type ToastKind, type ToastOptions } from "../components/toast";

export interface RecordedToast {
  kind: ToastKind;
  /** The message as text (a React node is flattened to its strings). */
  text: string;
  options: ToastOptions;
}

function flatten(node: ReactNode): string {
  if (node === null || node === undefined || typeof node === "boolean") return "";
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (Array.isArray(node)) return node.map(flatten).join("");
  if (typeof node === "object" && "props" in node) {
    return flatten((node.props as { children?: ReactNode }).children);
  }
  return "";
}

/**
 * Records every toast of the running test instead of showing it:
 *   const toasts = recordToasts();  ...  expect(toasts.texts("error")).toEqual(["Squad interrompido com sucesso."]);
 */
export function recordToasts() {
  const recorded: RecordedToast[] = [];
  let next = 0;
  const previous = setToastSink((kind, message, options) => {
    recorded.push({ kind, text: flatten(message), options });
    return options.id ?? ++next;
  });
  onTestFinished(() => void setToastSink(previous));
  return Object.assign(recorded, {
    /** The texts shown, optionally of one kind only. */
    texts: (kind?: ToastKind) => recorded.filter((toast) => !kind || toast.kind === kind).map(({ text }) => text),
  });
}
