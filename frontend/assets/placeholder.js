// Asks the desktop one question through the command bridge and shows the answer, whatever it is.
const show = (state, value) => {
  document.getElementById('startup-status').textContent = JSON.stringify(value);
  document.documentElement.dataset.bridge = state;
  window.placeholderAnswer = { state, value };
};

window.__NORVANE__.invoke('startup_status')
  .then((value) => show('answered', value))
  .catch((failure) => show('failed', failure));
