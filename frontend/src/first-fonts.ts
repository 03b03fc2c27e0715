// The faces Home's first drawing writes in, looked up while the page waits for its first answers. On Linux
// the engine asks fontconfig for every face (a weight at a size in a family) the first time a page uses it,
// a few milliseconds each; a first drawing that meets ten faces spends most of its style work there. A line
// in each face laid out out of sight, and taken away at once, makes the engine look it up ahead.

// Weights at sizes as the engine computes them from the style sheet (its ems of the 14 px text).
const firstFaces = [
  '400 14px',
  '600 14px',
  '700 14px',
  '400 12px',
  '400 11.666666px',
  '400 12.6px',
  '400 11.9px',
  '700 16px',
  '600 18.200001px',
  '700 20px',
] as const;

// One step for each face, each laying out its own line.
export function firstFontSteps(document: Document): (() => void)[] {
  return firstFaces.map((face) => () => {
    const line = document.createElement('span');
    line.setAttribute('aria-hidden', 'true');
    Object.assign(line.style, { position: 'absolute', visibility: 'hidden', left: '0', top: '0', whiteSpace: 'nowrap' });
    // The page's text family, as the page's language and system choose it.
    line.style.font = `${face} var(--font-text)`;
    line.textContent = 'Ag 1';
    document.body.appendChild(line);
    void line.offsetHeight;
    line.remove();
  });
}
