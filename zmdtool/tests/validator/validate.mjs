// Validates glTF files with the Khronos glTF validator and prints every message
// at the levels error, warning, information and hint, one a line:
//   FILE: SEVERITY CODE @ POINTER: MESSAGE
// Exit status 0 when no file has an error or a warning, 1 when one has, 2 when a
// file cannot be read or the validator is missing.
import { readFile } from "node:fs/promises";
import { basename, dirname, join } from "node:path";

let validator;
try {
  validator = await import("gltf-validator");
} catch {
  console.error("validate: the gltf-validator package is not installed here (scripts/setup installs it with npm)");
  process.exit(2);
}
const SEVERITY = ["error", "warning", "information", "hint"];
let failed = false;
for (const file of process.argv.slice(2)) {
  let bytes;
  try {
    bytes = new Uint8Array(await readFile(file));
  } catch (e) {
    console.error(`validate: cannot read ${file}: ${e.message}`);
    process.exit(2);
  }
  const report = await validator.validateBytes(bytes, {
    uri: basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) => readFile(join(dirname(file), decodeURIComponent(uri))).then((b) => new Uint8Array(b)),
  });
  for (const m of report.issues.messages) {
    console.log(`${file}: ${SEVERITY[m.severity] ?? m.severity} ${m.code} @ ${m.pointer ?? ""}: ${m.message}`);
  }
  if (report.issues.numErrors > 0 || report.issues.numWarnings > 0) failed = true;
}
process.exit(failed ? 1 : 0);
