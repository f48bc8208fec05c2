// A stand-in for the quality gate's diff dialog, replaced whole by its own module.
export interface DiffReviewModalProps {
  isOpen: boolean;
  role: string;
  diff: string;
  onApprove: () => void;
  onApproveAll?: () => void;
  onAbort: () => void;
}

export function DiffReviewModal(_: DiffReviewModalProps) {
  return null;
}

export const DiffDialog = DiffReviewModal;
export default DiffReviewModal;
