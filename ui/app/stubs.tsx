// The placeholder of a view whose own module has not landed yet; each view's file replaces its use whole.
export function ViewPlaceholder({ name, testId }: { name: string; testId?: string }) {
  return (
    <div
      data-testid={testId}
      className="flex h-full w-full items-center justify-center bg-[#0a0c10] text-xs text-slate-500"
    >
      {name}
    </div>
  );
}
