// The one way the interface tells the user something: neutral, success, error and loading toasts, shown by the
// Toaster that the root mounts. Tests record them with recordToasts (app/testing/toasts.ts).

import type { ReactNode } from "react";
import { toast as sonner, type ExternalToast } from "sonner";

export type ToastKind = "neutral" | "success" | "error" | "loading";

export interface ToastOptions {
  /** An icon or emoji shown before the text. */
  icon?: ReactNode;
  /** Replaces the toast of the same id in place (a loading toast turning into its outcome). */
  id?: string | number;
  /** In milliseconds. */
  duration?: number;
  /** A second line. */
  description?: ReactNode;
}

export type ToastSink = (kind: ToastKind, message: ReactNode, options: ToastOptions) => string | number;

const sonnerSink: ToastSink = (kind, message, options) => {
  const external: ExternalToast = options;
  switch (kind) {
    case "success":
      return sonner.success(message, external);
    case "error":
      return sonner.error(message, external);
    case "loading":
      return sonner.loading(message, external);
    default:
      return sonner(message, external);
  }
};

let sink: ToastSink = sonnerSink;

/** Where toasts go; the test helper redirects them. Returns the previous sink. */
export function setToastSink(next: ToastSink | null): ToastSink {
  const previous = sink;
  sink = next ?? sonnerSink;
  return previous;
}

type Show = (message: ReactNode, options?: ToastOptions) => string | number;

/** `toast(text)` is neutral; `toast.success`, `toast.error` and `toast.loading` the others; `toast.dismiss(id)`. */
export const toast: Show & {
  success: Show;
  error: Show;
  loading: Show;
  dismiss: (id?: string | number) => void;
} = Object.assign((message: ReactNode, options: ToastOptions = {}) => sink("neutral", message, options), {
  success: (message: ReactNode, options: ToastOptions = {}) => sink("success", message, options),
  error: (message: ReactNode, options: ToastOptions = {}) => sink("error", message, options),
  loading: (message: ReactNode, options: ToastOptions = {}) => sink("loading", message, options),
  dismiss: (id?: string | number) => void sonner.dismiss(id),
});
