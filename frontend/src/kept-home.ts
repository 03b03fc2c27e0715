// Home as the page last drew it with all of its data, kept so that the next start draws it at once: the
// page's early script builds it in the page's root while the document is parsed, and the engine draws it as
// it draws any static document, before the page's own script is even compiled. That script then takes the
// drawing over with the service's answers of this start: its components draw into the kept elements, which
// change only where the answers differ. The drawing is kept as the root's tree of elements and texts, each
// text as it stands, and built again node by node: no markup is parsed, so no text can become an element.
//
// The drawing holds the user's data (agent, plan and model names, sessions, the week's cost), so it is kept
// where the page keeps its settings, in the web view's local storage, which lives in the desktop's private
// data folder (or nowhere once the window closes, when that folder is not private). It holds no secret: the
// page is never given one. It is used only by the build of the page that made it, in the language it was
// made in, and only when the page opens on Home. Until the page's components have taken it over, the root
// is marked as showing a kept drawing (`data-kept` "shown") and as busy for assistive technology; once they
// have, `data-kept` says "taken-over".
import { areaOf } from './area-of';
import { startMark } from './start-trace';
import { pageStorage } from './page-storage';

export const keptHomeItem = 'norvane.kept-home';

// An element as its tag, its attributes and its children; a text as itself.
export type KeptNode = string | [tag: string, attributes: Record<string, string>, ...children: KeptNode[]];

export interface KeptHome {
  // The page's own script that drew it (its content-hashed path): another build may draw Home otherwise.
  build: string;
  // The document's language it was drawn in.
  lang: string;
  // The page's root's children.
  drawing: KeptNode[];
}

// The drawing kept, as far as it is one.
export function readKeptHome(stored: string | null): KeptHome | null {
  if (stored === null) return null;
  try {
    const value: unknown = JSON.parse(stored);
    if (typeof value !== 'object' || value === null) return null;
    const { build, lang, drawing } = value as Record<string, unknown>;
    if (typeof build !== 'string' || typeof lang !== 'string' || !Array.isArray(drawing)) return null;
    return { build, lang, drawing: drawing as KeptNode[] };
  } catch {
    return null;
  }
}

// The tree of `node`'s children; an element for which `standIn` gives a node is kept as that node.
export function drawingOf(node: Node, standIn: (element: Element) => KeptNode | null = () => null): KeptNode[] {
  const children: KeptNode[] = [];
  for (let child = node.firstChild; child !== null; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE) {
      children.push((child as Text).data);
    } else if (child.nodeType === Node.ELEMENT_NODE) {
      const element = child as Element;
      const stand = standIn(element);
      if (stand !== null) {
        children.push(stand);
        continue;
      }
      const attributes: Record<string, string> = {};
      for (const attribute of Array.from(element.attributes)) attributes[attribute.name] = attribute.value;
      children.push([element.localName, attributes, ...drawingOf(element, standIn)]);
    }
  }
  return children;
}

// What the page's own drawing never holds is never built: a script, a style, an event handler's attribute, a
// style attribute (which the page's policy refuses).
const unbuilt = new Set(['script', 'style']);
const unbuiltAttribute = (name: string) => name === 'style' || name.startsWith('on');
const svgNamespace = 'http://www.w3.org/2000/svg';

// `drawing` built as `parent`'s children; false, with nothing built, when it is no drawing of this page's.
export function buildDrawing(parent: Element, drawing: readonly KeptNode[]): boolean {
  const nodes: Node[] = [];
  for (const node of drawing) {
    if (typeof node === 'string') {
      nodes.push(parent.ownerDocument.createTextNode(node));
      continue;
    }
    if (!Array.isArray(node) || typeof node[0] !== 'string' || typeof node[1] !== 'object' || node[1] === null) return false;
    const [tag, attributes, ...children] = node;
    if (unbuilt.has(tag.toLowerCase())) return false;
    let element: Element;
    try {
      element = parent.ownerDocument.createElementNS(tag === 'svg' ? svgNamespace : parent.namespaceURI, tag);
      for (const [name, value] of Object.entries(attributes)) {
        if (typeof value !== 'string' || unbuiltAttribute(name.toLowerCase())) return false;
        element.setAttribute(name, value);
      }
    } catch {
      return false;
    }
    if (!buildDrawing(element, children)) return false;
    nodes.push(element);
  }
  parent.append(...nodes);
  return true;
}

function storedKeptHome(): KeptHome | null {
  try {
    return readKeptHome(pageStorage()?.getItem(keptHomeItem) ?? null);
  } catch {
    return null;
  }
}

// For the early script, in the empty root: the drawing kept by `build` in the document's language, when the
// page opens on Home at `path`. Whether one was put there.
export function placeKeptHome(root: HTMLElement, build: string, path: string): boolean {
  if (areaOf(path) !== 'home' || root.firstChild !== null) return false;
  const kept = storedKeptHome();
  if (kept === null || kept.build !== build || kept.lang !== document.documentElement.lang) return false;
  if (!buildDrawing(root, kept.drawing)) return false;
  root.dataset['kept'] = 'shown';
  root.setAttribute('aria-busy', 'true');
  return true;
}

const pageRoot = () => document.getElementById('root');

// Whether the root shows a kept drawing that the page's components have not taken over yet.
export function showsKeptHome(): boolean {
  return pageRoot()?.dataset['kept'] === 'shown';
}

// The page's components drew into the kept drawing: what the root shows is theirs now.
export function keptHomeTakenOver(): void {
  const root = pageRoot();
  if (root?.dataset['kept'] !== 'shown') return;
  root.dataset['kept'] = 'taken-over';
  root.removeAttribute('aria-busy');
}

// What the root holds beside Home with its data makes no drawing to keep: a section still loading or failed,
// the service's banner, a change under way, a question or a dialog.
const notKept =
  '[data-status="loading"], [data-status="failed"], .failure, [aria-busy="true"], #service-banner, ' +
  '#operation-tracker, #sent-change, [role="dialog"], [role="alertdialog"], [data-after-first-frame]';

// The page's own script, which names the build; the path of the module it was loaded from.
export function pageBuild(moduleUrl: string): string {
  try {
    return new URL(moduleUrl).pathname;
  } catch {
    return moduleUrl;
  }
}

let lastKept: string | null = null;

// Keeps what the root shows now, when it is Home with every section's data, for the next start of `build`;
// the parts `standIn` names are kept as their stand-ins (a part the first frame does not draw).
export function keepHome(build: string, standIn?: (element: Element) => KeptNode | null): void {
  const root = pageRoot();
  if (root === null || showsKeptHome() || areaOf(location.pathname) !== 'home') return;
  if (document.querySelector('#content[data-area="home"] > .area[data-area="home"]') === null) return;
  if (root.querySelector(notKept) !== null) return;
  const kept: KeptHome = { build, lang: document.documentElement.lang, drawing: drawingOf(root, standIn) };
  const text = JSON.stringify(kept);
  if (text === lastKept) return;
  try {
    pageStorage()?.setItem(keptHomeItem, text);
    lastKept = text;
    startMark('home kept');
  } catch {
    // Without storage the next start draws Home through the page's script, as a first start does.
  }
}
