// The diagnostic log's folder as the desktop names it to the user (the home folder written "~"), learned
// from the log's status; null until then, and when the desktop has no folder for the log.
let named: string | null = null;

export function setLogFolder(folder: string | null | undefined): void {
  named = typeof folder === 'string' && folder !== '' ? folder : null;
}

export function logFolder(): string | null {
  return named;
}
