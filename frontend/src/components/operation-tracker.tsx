// The operation tracker: after a change is submitted, the shell follows the daemon's operation with
// `observe_operation` until it reaches a final state. Areas only announce that a change went in.
const trackEvent = 'norvane-track-operation';

// Tells the shell that a change was submitted and its operation should be followed.
export function trackOperation(): void {
  window.dispatchEvent(new Event(trackEvent));
}

// Calls `follow` each time an area announces a submitted change; answers the function that stops listening.
export function onTrackOperation(follow: () => void): () => void {
  window.addEventListener(trackEvent, follow);
  return () => window.removeEventListener(trackEvent, follow);
}
