import { X } from "lucide-react";
import { useEffect, useId, useLayoutEffect, useRef, type ReactNode, type RefObject } from "react";
import { focusableIn, trapTab } from "../focusTrap";

export interface ModalProps {
  /** Renders nothing while false. */
  isOpen: boolean;
  /** Called by the close button and Escape. */
  onClose: () => void;
  title: ReactNode;
  /** The title's element id, for a dialog that others find by it. */
  titleId?: string;
  /** Shown before the title. */
  icon?: ReactNode;
  /** Under the title. */
  subtitle?: ReactNode;
  /** In the header, between the title and the close button. */
  headerActions?: ReactNode;
  children: ReactNode;
  /** A bar under the body, for the dialog's buttons. */
  footer?: ReactNode;
  /** A Tailwind max-width class for the card. */
  widthClass?: string;
  /** A Tailwind max-height class for the card. */
  heightClass?: string;
  /** The body's classes, in place of the padded column that scrolls. */
  bodyClass?: string;
  /** The footer's classes, in place of a row of buttons on the right. */
  footerClass?: string;
  /** Escape closes the dialog unless this is false. */
  closeOnEscape?: boolean;
  /** A click on the backdrop closes it only when this is true. */
  closeOnBackdrop?: boolean;
  /** The header's close button; without it the dialog has none. */
  closeButton?: boolean;
  /** The close button's accessible name, and what it shows besides its icon. */
  closeLabel?: string;
  closeText?: ReactNode;
  /** The close button's test id. */
  closeTestId?: string;
  /** Takes the focus when the dialog opens, in place of its first control. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** The dialog's test id, and the backdrop's. */
  testId?: string;
  backdropTestId?: string;
}

/** The open dialogs, the newest last: only the newest one that is on screen takes the keys. */
const openDialogs: HTMLElement[] = [];

/** A dialog of a cockpit that is not shown is not on screen; a page without layout (the tests) shows everything. */
function isOnScreen(element: HTMLElement): boolean {
  return typeof element.checkVisibility !== "function" || element.checkVisibility({ visibilityProperty: true });
}

function takesKeys(dialog: HTMLElement): boolean {
  return openDialogs.findLast(isOnScreen) === dialog;
}

/**
 * Keeps the keyboard in the open dialog: it takes the focus when it opens, Tab and Shift+Tab go round inside it, and
 * the control that had the focus before gets it back when the dialog closes.
 */
function useDialogFocus(
  dialogRef: RefObject<HTMLElement | null>,
  isOpen: boolean,
  escape: (() => void) | null,
  initialFocus?: RefObject<HTMLElement | null>,
) {
  const latest = useRef({ escape, initialFocus });
  latest.current = { escape, initialFocus };

  // Before anything in the dialog can take the focus.
  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!isOpen || !dialog) return;
    const opener = document.activeElement;
    openDialogs.push(dialog);
    return () => {
      openDialogs.splice(openDialogs.indexOf(dialog), 1);
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus({ preventScroll: true });
    };
  }, [isOpen, dialogRef]);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!isOpen || !dialog) return;
    (latest.current.initialFocus?.current ?? focusableIn(dialog)[0] ?? dialog).focus({ preventScroll: true });
    const onKeyDown = (event: KeyboardEvent) => {
      if (!takesKeys(dialog)) return;
      if (event.key === "Escape") {
        // An Escape meant for something else, such as a panel over the dialog, is not the dialog's.
        const target = event.target;
        const elsewhere = target instanceof Node && target !== document.body && !dialog.contains(target);
        if (event.defaultPrevented || elsewhere || !latest.current.escape) return;
        event.preventDefault();
        latest.current.escape();
        return;
      }
      trapTab(event, dialog);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [isOpen, dialogRef]);
}

/**
 * The frame of every dialog: a centred card over a darkened, blurred backdrop, at most 88 % of the window high, with
 * a header, a body that scrolls inside and an optional footer. It holds the keyboard while it is open.
 */
export function Modal({
  isOpen,
  onClose,
  title,
  titleId: givenTitleId,
  icon,
  subtitle,
  headerActions,
  children,
  footer,
  widthClass = "max-w-2xl",
  heightClass = "max-h-[88vh]",
  bodyClass = "min-h-0 flex-1 overflow-y-auto px-5 py-4 text-sm",
  footerClass = "flex items-center justify-end gap-2",
  closeOnEscape = true,
  closeOnBackdrop = false,
  closeButton = true,
  closeLabel = "Fechar",
  closeText,
  closeTestId,
  initialFocus,
  testId,
  backdropTestId,
}: ModalProps) {
  const ownTitleId = useId();
  const titleId = givenTitleId ?? ownTitleId;
  const dialogRef = useRef<HTMLDivElement>(null);
  useDialogFocus(dialogRef, isOpen, closeOnEscape ? onClose : null, initialFocus);

  if (!isOpen) return null;
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/70 p-4 backdrop-blur-sm"
      data-testid={backdropTestId}
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        data-testid={testId}
        className={`flex ${heightClass} w-full ${widthClass} flex-col overflow-hidden rounded-xl border border-slate-800 bg-bar text-slate-200 shadow-2xl outline-none`}
      >
        <header className="flex flex-wrap items-start gap-3 border-b border-slate-800 px-5 py-4">
          {icon && <div className="mt-0.5 shrink-0">{icon}</div>}
          <div className="min-w-0 flex-1">
            <h2 id={titleId} className="flex flex-wrap items-center gap-2 text-base font-semibold text-white">
              {title}
            </h2>
            {subtitle && <p className="mt-1 text-xs text-slate-400">{subtitle}</p>}
          </div>
          {headerActions}
          {closeButton && <CloseButton onClick={onClose} label={closeLabel} text={closeText} testId={closeTestId} />}
        </header>
        <div className={bodyClass}>{children}</div>
        {footer && <footer className={`border-t border-slate-800 px-5 py-3 ${footerClass}`}>{footer}</footer>}
      </div>
    </div>
  );
}

function CloseButton({
  onClick,
  label,
  text,
  testId,
}: {
  onClick: () => void;
  label: string;
  text?: ReactNode;
  testId?: string;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      data-testid={testId}
      aria-label={label}
      title={label}
      className="flex shrink-0 items-center gap-1 rounded-md p-1 text-xs text-slate-400 transition-colors hover:bg-slate-800 hover:text-white"
    >
      <X size={16} />
      {text}
    </button>
  );
}
