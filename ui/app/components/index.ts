// Small components shared by every view.
export { AppToaster } from "./AppToaster";
export { Button, IconButton, Spinner, type ButtonProps, type ButtonVariant, type IconButtonProps } from "./Button";
export { Modal, type ModalProps } from "./Modal";
export { toast, type ToastKind, type ToastOptions } from "./toast";
