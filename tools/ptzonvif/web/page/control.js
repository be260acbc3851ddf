// The control page. The gateway moves a camera only while this page keeps
// saying so: a held motion is renewed every renew_ms, and let go of when the
// finger leaves the pad, a button is released, the page is hidden or the
// window loses focus. The gateway stops the camera by itself when the
// renewals stop coming, whatever the reason.
'use strict';

const page = {
  socket: null,
  renewMs: 250,
  cameras: [],
  camera: null,
  presets: {}, // by camera number: the presets the gateway can go to

  held: { pan: 0, tilt: 0, zoom: 0, focus: 0 },
  renewal: null,
  keys: new Set(),
  padPointer: null,
  reconnect: null,
};

const $ = (id) => document.getElementById(id);

function anyHeld() {
  const h = page.held;
  return h.pan !== 0 || h.tilt !== 0 || h.zoom !== 0 || h.focus !== 0;
}

function send(message) {
  if (page.socket && page.socket.readyState === WebSocket.OPEN)
    page.socket.send(JSON.stringify(message));
}

function sendHeld() {
  if (page.camera !== null && anyHeld())
    send({ type: 'move', camera: page.camera, ...page.held });
}

// After every change of what is held: the move at once and its renewals,
// or the release.
function heldChanged() {
  if (anyHeld()) {
    sendHeld();
    if (page.renewal === null)
      page.renewal = setInterval(sendHeld, page.renewMs);
    return;
  }
  if (page.renewal !== null) {
    clearInterval(page.renewal);
    page.renewal = null;
  }
  if (page.camera !== null)
    send({ type: 'release', camera: page.camera });
}

function letGoOfEverything() {
  page.held = { pan: 0, tilt: 0, zoom: 0, focus: 0 };
  page.keys.clear();
  page.padPointer = null;
  showKnob(0, 0);
  $('pad').classList.remove('held');
  for (const button of document.querySelectorAll('button.hold'))
    button.classList.remove('held');
  heldChanged();
}

// The pad: the deflection from its centre, as far as its rim, is the
// speed; the gateway turns it into the driver's speed step.
function showKnob(x, y) {
  const pad = $('pad');
  const r = pad.clientWidth / 2;
  $('knob').style.transform = `translate(${x * r}px, ${-y * r}px)`;
}

function deflection(event) {
  const box = $('pad').getBoundingClientRect();
  const r = box.width / 2;
  let x = (event.clientX - box.left - r) / r;
  let y = -(event.clientY - box.top - r) / r;
  const length = Math.hypot(x, y);
  if (length > 1) {
    x /= length;
    y /= length;
  }
  return { x: Math.round(x * 1000) / 1000, y: Math.round(y * 1000) / 1000 };
}

function padMoved(event) {
  if (page.padPointer !== event.pointerId)
    return;
  const d = deflection(event);
  showKnob(d.x, d.y);
  page.held.pan = d.x;
  page.held.tilt = d.y;
  heldChanged();
}

function padReleased(event) {
  if (page.padPointer !== event.pointerId)
    return;
  page.padPointer = null;
  $('pad').classList.remove('held');
  showKnob(0, 0);
  page.held.pan = 0;
  page.held.tilt = 0;
  heldChanged();
}

function setUpPad() {
  const pad = $('pad');
  pad.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    page.padPointer = event.pointerId;
    pad.classList.add('held');
    padMoved(event);
  });
  pad.addEventListener('pointermove', padMoved);
  for (const name of ['pointerup', 'pointercancel', 'pointerleave'])
    pad.addEventListener(name, padReleased);
  pad.addEventListener('contextmenu', (event) => event.preventDefault());
}

function setUpHoldButtons() {
  for (const button of document.querySelectorAll('button.hold')) {
    const axis = button.dataset.axis;
    const way = Number(button.dataset.way);
    const release = () => {
      button.classList.remove('held');
      if (page.held[axis] === way) {
        page.held[axis] = 0;
        heldChanged();
      }
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      button.classList.add('held');
      page.held[axis] = way;
      heldChanged();
    });
    for (const name of ['pointerup', 'pointercancel', 'pointerleave'])
      button.addEventListener(name, release);
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  $('stop-all').addEventListener('click', stopAll);
}

function stopAll() {
  letGoOfEverything();
  send({ type: 'stop' });
}

// Keyboard: arrows pan and tilt at the top speed while held.
const kKeys = {
  ArrowLeft: ['pan', -1], ArrowRight: ['pan', 1],
  ArrowUp: ['tilt', 1], ArrowDown: ['tilt', -1],
  '+': ['zoom', 1], '=': ['zoom', 1], '-': ['zoom', -1],
};

function keysChanged() {
  const h = { pan: 0, tilt: 0, zoom: 0 };
  for (const key of page.keys) {
    const [axis, way] = kKeys[key];
    h[axis] += way;
  }
  page.held.pan = Math.sign(h.pan);
  page.held.tilt = Math.sign(h.tilt);
  page.held.zoom = Math.sign(h.zoom);
  heldChanged();
}

function setUpKeys() {
  document.addEventListener('keydown', (event) => {
    if (event.key === ' ') {
      event.preventDefault();
      stopAll();
      return;
    }
    if (!(event.key in kKeys) || event.altKey || event.ctrlKey || event.metaKey)
      return;
    event.preventDefault();
    if (event.repeat || page.keys.has(event.key))
      return;
    page.keys.add(event.key);
    keysChanged();
  });
  document.addEventListener('keyup', (event) => {
    if (page.keys.delete(event.key))
      keysChanged();
  });
}

// Whatever takes the page away from its user lets go.
function setUpLettingGo() {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible')
      letGoOfEverything();
  });
  window.addEventListener('blur', letGoOfEverything);
  window.addEventListener('pagehide', letGoOfEverything);
}

function chooseCamera(camera) {
  if (camera === page.camera)
    return;
  letGoOfEverything();
  page.camera = camera;
  for (const button of $('cameras').children)
    button.setAttribute('aria-pressed', String(Number(button.dataset.camera) === camera));
  $('motion').textContent = 'Stopped';
  showPresets();
}

function showCameras(cameras) {
  page.cameras = cameras;
  const nav = $('cameras');
  nav.replaceChildren();
  for (const camera of cameras) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.camera = String(camera);
    button.textContent = `Camera ${camera}`;
    button.addEventListener('click', () => chooseCamera(camera));
    nav.append(button);
  }
  const keep = cameras.includes(page.camera) ? page.camera : cameras[0];
  page.camera = null;
  chooseCamera(keep);
}

// The chosen camera's presets, as the gateway lists them: none for a camera
// whose position it does not keep.
function showPresets() {
  const section = $('presets');
  const presets = page.presets[String(page.camera)] || [];
  section.replaceChildren();
  section.hidden = presets.length === 0;
  for (const preset of presets) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.preset = String(preset.number);
    button.textContent = preset.name || `Preset ${preset.number}`;
    button.addEventListener('click',
      () => send({ type: 'preset', camera: page.camera, preset: preset.number }));
    section.append(button);
  }
}

const kWays = { pan: ['left', '', 'right'], tilt: ['down', '', 'up'] };

function motionText(state) {
  if (state.preset)
    return `Moving to preset "${state.preset.name}" (${state.by})`;
  if (!state.moving)
    return state.ended ? `Stopped: ${state.ended}` : 'Stopped';
  const parts = [];
  for (const axis of ['pan', 'tilt'])
    if (state[axis] !== 0)
      parts.push(`${axis} ${kWays[axis][state[axis] + 1]} at step ${state[axis + '_step']}`);
  if (state.zoom !== 0)
    parts.push(state.zoom > 0 ? 'zoom in' : 'zoom out');
  if (state.focus !== 0)
    parts.push(state.focus > 0 ? 'focus +' : 'focus −');
  return `Moving: ${parts.join(', ')} (${state.by})`;
}

function showMotion(state) {
  if (state.camera !== page.camera)
    return;
  const line = $('motion');
  line.textContent = motionText(state);
  line.classList.toggle('moving', state.moving);
  line.dataset.by = state.by || '';
}

function showLine(line) {
  $('figures').textContent =
    `${line.settings}: ${line.telegrams_per_second.toFixed(1)} telegrams/s, ` +
    `occupancy ${(line.occupancy * 100).toFixed(1)} %, ${line.telegrams} telegrams in all`;
  const list = $('recent');
  list.replaceChildren();
  for (const telegram of line.recent) {
    const item = document.createElement('li');
    const bytes = document.createElement('code');
    bytes.textContent = telegram.bytes;
    item.append(telegram.meaning, ' ', bytes);
    list.append(item);
  }
}

function linkState(text, up) {
  const link = $('link');
  link.textContent = text;
  link.classList.toggle('up', up);
  link.classList.toggle('down', !up);
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const socket = new WebSocket(`${scheme}//${location.host}/api/socket`);
  page.socket = socket;
  socket.addEventListener('open', () => linkState('Connected to the gateway', true));
  socket.addEventListener('message', (event) => {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      return;
    }
    if (message.type === 'hello') {
      page.renewMs = message.renew_ms;
      page.presets = message.presets || {};
      showCameras(message.cameras);
      showPresets();
    } else if (message.type === 'motion') {
      showMotion(message);
    } else if (message.type === 'presets') {
      page.presets[String(message.camera)] = message.presets || [];
      if (message.camera === page.camera)
        showPresets();
    } else if (message.type === 'line') {
      showLine(message);
    } else if (message.type === 'error') {
      linkState(`The gateway refused: ${message.message}`, true);
    }
  });
  socket.addEventListener('close', () => {
    if (page.socket !== socket)
      return;
    page.socket = null;
    letGoOfEverything();
    linkState('No link to the gateway, which stops what this page moved. Trying again…', false);
    clearTimeout(page.reconnect);
    page.reconnect = setTimeout(connect, 2000);
  });
}

function start() {
  $('plain').hidden = location.protocol === 'https:';
  setUpPad();
  setUpHoldButtons();
  setUpKeys();
  setUpLettingGo();
  connect();
}

start();
