// Work the page may do ahead while it waits, one step a turn of its event loop, so that an answer that comes
// meanwhile is handled after the step at hand rather than after all of them. What is left when `stop` is
// called is not done: whoever stops does it then, if it needs it. `ended` settles once no step will run.
export function inTurns(steps: readonly (() => void)[]): { stop: () => void; ended: Promise<void> } {
  let next = 0;
  let stopped = false;
  let end = () => {};
  const ended = new Promise<void>((resolve) => (end = resolve));
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    if (stopped || next >= steps.length) {
      channel.port1.close();
      end();
      return;
    }
    steps[next++]!();
    channel.port2.postMessage(null);
  };
  channel.port2.postMessage(null);
  return {
    stop: () => {
      stopped = true;
    },
    ended,
  };
}
