// A stand-in for the code editor, replaced whole by its own module.
import { ViewPlaceholder } from "../app/stubs";

export interface CodeEditorProps {
  file: string;
  folder: string;
}

export function CodeEditor(_: CodeEditorProps) {
  return <ViewPlaceholder name="Editor" />;
}

export default CodeEditor;
