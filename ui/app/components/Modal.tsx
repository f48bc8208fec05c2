import { X } from "lucide-react";
import { useEffect, useId, type ReactNode } from "react";

export interface ModalProps {
  /** Renders nothing while false. */
  isOpen: boolean;
  /** Called by the close button and Escape. */
  onClose: () => void;
  title: ReactNode;
  /** Shown before the title. */
  icon?: ReactNode;
  /** Under the title. */
  subtitle?: ReactNode;
  children: ReactNode;
  /** A bar under the body, for the dialog's buttons. */
  footer?: ReactNode;
  /** A Tailwind max-width class for the card. */
  widthClass?: string;
  /** Escape closes the dialog unless this is false. */
  closeOnEscape?: boolean;
  /** A click on the backdrop closes it only when this is true. */
  closeOnBackdrop?: boolean;
  /** The close button's test id. */
  closeTestId?: string;
  testId?: string;
}

/**
 * The frame of every dialog: a centred card over a darkened, blurred backdrop, at most 88 % of the window high, with
 * a header, a body that scrolls inside and an optional footer.
 */
export function Modal({
  isOpen,
  onClose,
  title,
  icon,
  subtitle,
  children,
  footer,
  widthClass = "max-w-2xl",
  closeOnEscape = true,
  closeOnBackdrop = false,
  closeTestId,
  testId,
}: ModalProps) {
  const titleId = useId();

  useEffect(() => {
    if (!isOpen || !closeOnEscape) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isOpen, closeOnEscape, onClose]);

  if (!isOpen) return null;
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/70 p-4 backdrop-blur-sm"
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid={testId}
        className={`flex max-h-[88vh] w-full ${widthClass} flex-col overflow-hidden rounded-xl border border-slate-800 bg-[#0d1117] text-slate-200 shadow-2xl`}
      >
        <header className="flex items-start gap-3 border-b border-slate-800 px-5 py-4">
          {icon && <div className="mt-0.5 shrink-0">{icon}</div>}
          <div className="min-w-0 flex-1">
            <h2 id={titleId} className="flex flex-wrap items-center gap-2 text-base font-semibold text-white">
              {title}
            </h2>
            {subtitle && <p className="mt-1 text-xs text-slate-400">{subtitle}</p>}
          </div>
          <IconClose onClick={onClose} testId={closeTestId} />
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4 text-sm">{children}</div>
        {footer && (
          <footer className="flex items-center justify-end gap-2 border-t border-slate-800 px-5 py-3">{footer}</footer>
        )}
      </div>
    </div>
  );
}

function IconClose({ onClick, testId }: { onClick: () => void; testId?: string }) {
  return (
    <button
      type="button"
      onClick={onClick}
      data-testid={testId}
      aria-label="Fechar"
      className="rounded-md p-1 text-slate-400 transition-colors hover:bg-slate-800 hover:text-white focus:outline-none focus-visible:ring-2 focus-visible:ring-cyan-500"
    >
      <X size={16} />
    </button>
  );
}
