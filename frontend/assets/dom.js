// Builds elements from plain values. Every text goes in as a text node, never as markup: what the
// desktop or the daemon answers is shown exactly as written and can never become part of the page.
export function el(tag, properties = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(properties)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = value;
    else if (name === 'dataset') Object.assign(node.dataset, value);
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else if (value === true) node.setAttribute(name, '');
    else node.setAttribute(name, String(value));
  }
  for (const child of children.flat()) {
    if (child === undefined || child === null || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

// A term and its description, for the small fact lists of each section.
export function fact(term, description, key) {
  return [el('dt', { text: term }), el('dd', { dataset: key ? { fact: key } : undefined }, description)];
}
