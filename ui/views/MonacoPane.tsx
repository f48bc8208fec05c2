// The Monaco editor of the active tab: one model per path, swapped in as the active tab changes.
import { useEffect, useRef } from "react";
import { disposeAllModels, disposeModel, modelUri, monaco } from "../app/monacoSetup";

export { disposeAllModels, disposeModel };

export interface MonacoPaneProps {
  path: string;
  value: string;
  readOnly: boolean;
  onChange: (value: string) => void;
  onSave: () => void;
  onClose: () => void;
  onOpen: () => void;
  /** A line to bring into view and put the cursor on, once the text is in. */
  revealLine?: number;
  onRevealed?: () => void;
}

export function MonacoPane({
  path,
  value,
  readOnly,
  onChange,
  onSave,
  onClose,
  onOpen,
  revealLine,
  onRevealed,
}: MonacoPaneProps) {
  const container = useRef<HTMLDivElement>(null);
  const editor = useRef<monaco.editor.IStandaloneCodeEditor | null>(null);
  // The text this pane last handed out, so that its own echo is not written back into the model.
  const emitted = useRef<string | null>(null);
  const actions = useRef({ onChange, onSave, onClose, onOpen });
  actions.current = { onChange, onSave, onClose, onOpen };
  // Only a change of path swaps the model, filled with the text of that moment; later text follows below.
  const latestValue = useRef(value);
  latestValue.current = value;

  useEffect(() => {
    const created = monaco.editor.create(container.current!, {
      model: null,
      theme: "vs-dark",
      minimap: { enabled: false },
      automaticLayout: true,
    });
    const key = (code: monaco.KeyCode) => monaco.KeyMod.CtrlCmd | code;
    created.addCommand(key(monaco.KeyCode.KeyS), () => actions.current.onSave());
    created.addCommand(key(monaco.KeyCode.KeyW), () => actions.current.onClose());
    created.addCommand(key(monaco.KeyCode.KeyO), () => actions.current.onOpen());
    const changes = created.onDidChangeModelContent(() => {
      const text = created.getModel()?.getValue() ?? "";
      emitted.current = text;
      actions.current.onChange(text);
    });
    editor.current = created;
    return () => {
      changes.dispose();
      created.dispose();
      editor.current = null;
    };
  }, []);

  useEffect(() => {
    const uri = modelUri(path);
    const value = latestValue.current;
    const model = monaco.editor.getModel(uri) ?? monaco.editor.createModel(value, undefined, uri);
    if (model.getValue() !== value) model.setValue(value);
    emitted.current = value;
    editor.current?.setModel(model);
    editor.current?.focus();
  }, [path]);

  useEffect(() => {
    // A text that did not come from typing here (read, reloaded): put it into the model.
    if (value === emitted.current) return;
    const model = editor.current?.getModel();
    if (model && model.getValue() !== value) model.setValue(value);
    emitted.current = value;
  }, [value]);

  useEffect(() => {
    editor.current?.updateOptions({ readOnly });
  }, [readOnly]);

  // After the model and its text above, so that the line exists.
  const revealed = useRef(onRevealed);
  revealed.current = onRevealed;
  useEffect(() => {
    const shown = editor.current;
    if (revealLine === undefined || !shown) return;
    shown.setPosition({ lineNumber: revealLine, column: 1 });
    shown.revealLineInCenter(revealLine);
    shown.focus();
    revealed.current?.();
  }, [revealLine, path]);

  return <div ref={container} className="h-full w-full" data-testid="monaco-editor" data-path={path} />;
}
