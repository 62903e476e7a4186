// SPDX-License-Identifier: GPL-3.0-or-later
// Move and capture sounds, made by the browser's audio (no sound files): a
// short soft knock for a move, a lower double knock for a capture; a mute
// kept in the browser's storage.
const MUTE_KEY = 'tarvolin-mute';

// The sound record: muted as last chosen; `played` lists the kinds played,
// for tests.
export function soundState() {
  let muted;
  try {
    muted = self.localStorage?.getItem(MUTE_KEY) === '1';
  } catch {
    muted = false; // no storage: sound on
  }
  return { muted, context: null, played: [] };
}

// Mutes or unmutes; returns whether muted.
export function soundToggle(sound) {
  sound.muted = !sound.muted;
  try {
    self.localStorage?.setItem(MUTE_KEY, sound.muted ? '1' : '0');
  } catch {
    // kept for this visit only
  }
  return sound.muted;
}

function knock(context, at, frequency, length) {
  const osc = context.createOscillator();
  const gain = context.createGain();
  osc.type = 'triangle';
  osc.frequency.setValueAtTime(frequency, at);
  osc.frequency.exponentialRampToValueAtTime(frequency / 2, at + length);
  gain.gain.setValueAtTime(0.0001, at);
  gain.gain.exponentialRampToValueAtTime(0.35, at + 0.005);
  gain.gain.exponentialRampToValueAtTime(0.0001, at + length);
  osc.connect(gain).connect(context.destination);
  osc.start(at);
  osc.stop(at + length + 0.02);
}

// Plays `kind` ('move' or 'capture') unless muted.
export function soundPlay(sound, kind) {
  if (sound.muted) return;
  sound.played.push(kind);
  const Context = self.AudioContext || self.webkitAudioContext;
  if (!Context) return;
  try {
    sound.context ||= new Context();
    const c = sound.context;
    if (c.state === 'suspended') c.resume().catch(() => {});
    const now = c.currentTime;
    if (kind === 'capture') {
      knock(c, now, 520, 0.07);
      knock(c, now + 0.06, 380, 0.09);
    } else knock(c, now, 700, 0.06);
  } catch {
    // no audio on this device
  }
}
