"""Music and sound effects synthesised with numpy: instruments, drum kit, a small composer, mixing."""

import math

import numpy as np

SR = 44100

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
DORIAN = [0, 2, 3, 5, 7, 9, 10]
MIXO = [0, 2, 4, 5, 7, 9, 10]


def hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def env_adsr(n, a, d, s, r_n):
    """Attack/decay/sustain shape over n samples followed by a release of r_n samples."""
    a_n = max(1, int(a * SR))
    d_n = max(1, int(d * SR))
    e = np.full(n + r_n, s, dtype=np.float32)
    k = min(a_n, n)
    e[:k] = np.linspace(0, 1, a_n, dtype=np.float32)[:k]
    if n > a_n:
        k2 = min(d_n, n - a_n)
        e[a_n:a_n + k2] = np.linspace(1, s, d_n, dtype=np.float32)[:k2]
    last = e[n - 1] if n > 0 else 0
    e[n:] = last * np.linspace(1, 0, r_n, dtype=np.float32) ** 2
    return e


def t_axis(n):
    return np.arange(n, dtype=np.float32) / SR


def fade_tail(y, seconds=0.08):
    """Brings the last samples smoothly to zero, so a cut-off ring never clicks."""
    k = min(len(y), int(seconds * SR))
    if k > 0:
        y[len(y) - k:] *= np.linspace(1, 0, k, dtype=np.float32) ** 2
    return y


# --- instruments: each returns a mono float32 array -------------------------------------------------


def inst_lead(f, dur, bright=1.0, vib=0.004):
    n = int(dur * SR)
    r = int(0.18 * SR)
    t = t_axis(n + r)
    vibrato = 1 + vib * np.sin(2 * math.pi * 5.2 * t) * np.clip(t / 0.25, 0, 1)
    ph = 2 * math.pi * f * np.cumsum(vibrato) / SR
    idx = bright * (1.2 * np.exp(-t * 6) + 0.5)
    y = np.sin(ph + idx * np.sin(ph * 2.0)) * 0.7 + 0.2 * np.sin(ph * 3) * np.exp(-t * 3)
    return (y * env_adsr(n, 0.012, 0.15, 0.7, r)).astype(np.float32)


def inst_bell(f, dur, bright=1.0):
    n = int(dur * SR)
    r = int(1.2 * SR)
    t = t_axis(n + r)
    ph = 2 * math.pi * f * t
    idx = bright * 2.2 * np.exp(-t * 3.5)
    y = np.sin(ph + idx * np.sin(ph * 3.5)) * np.exp(-t * 2.2)
    y += 0.25 * np.sin(ph * 2.01) * np.exp(-t * 4)
    e = np.ones(n + r, dtype=np.float32)
    e[:200] = np.linspace(0, 1, 200)
    return fade_tail((y * e).astype(np.float32), 0.5)


def inst_pluck(f, dur, bright=1.0):
    n = int(dur * SR)
    r = int(0.25 * SR)
    t = t_axis(n + r)
    y = np.zeros(n + r, dtype=np.float32)
    for k in range(1, 7):
        y += (np.sin(2 * math.pi * f * k * t) / k ** (1.4 / bright) * np.exp(-t * (5 + k * 3))).astype(np.float32)
    e = np.ones(n + r, dtype=np.float32)
    e[:60] = np.linspace(0, 1, 60)
    e[n:] *= np.linspace(1, 0, r)
    return y * e


def inst_pad(freqs, dur, warmth=1.0):
    n = int(dur * SR)
    r = int(0.6 * SR)
    t = t_axis(n + r)
    y = np.zeros(n + r, dtype=np.float32)
    for f in freqs:
        for det in (-0.0035, 0.0035):
            for k in range(1, 6):
                y += (np.sin(2 * math.pi * f * (1 + det) * k * t + k) / (k ** (1.5 + 0.5 * warmth))).astype(np.float32)
    y /= max(1, len(freqs)) * 2
    return y * env_adsr(n, 0.35, 0.5, 0.8, r)


def inst_bass(f, dur, drive=1.0):
    n = int(dur * SR)
    r = int(0.06 * SR)
    t = t_axis(n + r)
    y = np.sin(2 * math.pi * f * t) + 0.35 * np.sin(4 * math.pi * f * t) * np.exp(-t * 8)
    y = np.tanh(y * (1.2 + drive)) / np.tanh(1.2 + drive)
    return (y * env_adsr(n, 0.005, 0.2, 0.75, r)).astype(np.float32)


def _noise(n, seed):
    return np.random.default_rng(seed).standard_normal(n).astype(np.float32)


def _hp(x, a=0.85):
    y = np.empty_like(x)
    y[0] = x[0]
    y[1:] = x[1:] - a * x[:-1]
    return y


def drum_kick():
    n = int(0.5 * SR)
    t = t_axis(n)
    f = 45 + 110 * np.exp(-t * 30)
    ph = 2 * math.pi * np.cumsum(f) / SR
    y = np.sin(ph) * np.exp(-t * 9) * 1.0 + 0.3 * _noise(n, 1) * np.exp(-t * 200)
    return fade_tail(y.astype(np.float32), 0.15)


def drum_snare():
    n = int(0.3 * SR)
    t = t_axis(n)
    body = np.sin(2 * math.pi * 190 * t) * np.exp(-t * 25)
    return (0.5 * body + 0.6 * _hp(_noise(n, 2), 0.5) * np.exp(-t * 16)).astype(np.float32)


def drum_hat(open_=False):
    n = int((0.25 if open_ else 0.06) * SR)
    t = t_axis(n)
    x = _hp(_hp(_noise(n, 3 if open_ else 4), 0.95), 0.95)
    return (0.35 * x * np.exp(-t * (22 if open_ else 80))).astype(np.float32)


def drum_clap():
    n = int(0.25 * SR)
    t = t_axis(n)
    e = np.exp(-t * 20) + 0.6 * np.exp(-((t - 0.012) * 300) ** 2) + 0.6 * np.exp(-((t - 0.024) * 300) ** 2)
    return (0.5 * _hp(_noise(n, 5), 0.7) * e).astype(np.float32)


KIT = None


def kit():
    global KIT
    if KIT is None:
        KIT = {"k": drum_kick(), "s": drum_snare(), "h": drum_hat(), "o": drum_hat(True), "c": drum_clap()}
    return KIT


DRUMS = {
    # 16 steps per bar, one character per step for each voice.
    "four": {"k": "x...x...x...x...", "s": "....x.......x...", "h": "x.x.x.x.x.x.x.x.", "o": "..x...x...x...x."},
    "rock": {"k": "x.....x.x.....x.", "s": "....x.......x...", "h": "x.x.x.x.x.x.x.x."},
    "break": {"k": "x.........x.....", "s": "....x.......x..x", "h": "xxxxxxxxxxxxxxxx"},
    "half": {"k": "x.........x.....", "s": "........x.......", "h": "x...x...x...x..."},
    "gallop": {"k": "x..x..x.x..x..x.", "s": "....x.......x...", "h": "x.xxx.xxx.xxx.xx", "c": "............x..."},
    "soft": {"k": "x.......x.......", "h": "..x...x...x...x."},
}


def room_ir(seconds=1.6, seed=77):
    """A stereo hall response: decorrelated noise under an exponential decay, darker as it fades."""
    n = int(seconds * SR)
    t = t_axis(n)
    out = np.zeros((n, 2), dtype=np.float32)
    for ch in range(2):
        x = np.random.default_rng(seed + ch).standard_normal(n).astype(np.float32) * np.exp(-t * 6.9 / seconds)
        spec = np.fft.rfft(x)
        f = np.fft.rfftfreq(n, 1 / SR)
        spec *= 1 / (1 + (f / 4500.0) ** 2)
        x = np.fft.irfft(spec, n).astype(np.float32)
        x[: int(0.012 * SR)] = 0  # pre-delay
        out[:, ch] = x / math.sqrt(float(np.sum(x ** 2)))
    return out


class Mixer:
    def __init__(self, seconds):
        self.n = int(seconds * SR)
        self.buf = np.zeros((self.n + 4 * SR, 2), dtype=np.float32)
        self.send = np.zeros(self.n + 4 * SR, dtype=np.float32)

    def add(self, mono, at_s, gain=1.0, pan=0.0, send=0.0):
        i = int(round(at_s * SR))
        if i >= len(self.buf):
            return
        mono = mono[: len(self.buf) - i]
        lg = gain * math.cos((pan + 1) * math.pi / 4) * math.sqrt(2)
        rg = gain * math.sin((pan + 1) * math.pi / 4) * math.sqrt(2)
        self.buf[i:i + len(mono), 0] += mono * lg
        self.buf[i:i + len(mono), 1] += mono * rg
        if send:
            self.send[i:i + len(mono)] += mono * (gain * send)

    def reverb(self, wet=0.5):
        """Adds the hall (FFT convolution) of everything sent to it."""
        if not np.any(self.send):
            return
        ir = room_ir()
        n = len(self.send)
        size = 1 << int(math.ceil(math.log2(n + len(ir))))
        sp = np.fft.rfft(self.send, size)
        for ch in range(2):
            y = np.fft.irfft(sp * np.fft.rfft(ir[:, ch], size), size)[:n]
            self.buf[:, ch] += (y * wet).astype(np.float32)

    def echo(self, part, delay_s, fb=0.35, taps=4):
        """Adds ping-pong echoes of `part` (a stereo buffer like buf) into buf."""
        d = int(delay_s * SR)
        src = part
        for k in range(1, taps + 1):
            g = fb ** k
            sh = d * k
            ch = k % 2
            self.buf[sh:, ch] += src[: len(src) - sh, 1 - ch] * g * 0.8 + src[: len(src) - sh, ch] * g * 0.2

    def loop_fold(self):
        """Wraps everything past the end onto the start, so the piece loops without a cut-off tail."""
        out = self.buf[: self.n].copy()
        tail = self.buf[self.n:]
        k = min(len(tail), self.n)
        out[:k] += tail[:k]
        return out

    def cut(self, seconds):
        n = int(seconds * SR)
        out = self.buf[:n].copy()
        fade = min(int(0.3 * SR), n)
        out[n - fade:] *= np.linspace(1, 0, fade, dtype=np.float32)[:, None]
        return out


def finish(stereo, target_rms_db=-17.0, ceiling_db=-1.5):
    """Loudness match and a soft limiter: the RMS goes to the target, no peak above the ceiling."""
    x = stereo.astype(np.float64)
    if target_rms_db is not None:
        rms = math.sqrt(float(np.mean(x ** 2))) + 1e-12
        x *= 10 ** (target_rms_db / 20) / rms
    ceil = 10 ** (ceiling_db / 20)
    knee = 0.7 * ceil
    a = np.abs(x)
    over = a > knee
    a[over] = knee + (ceil - knee) * np.tanh((a[over] - knee) / (ceil - knee))
    return (np.sign(x) * a).astype(np.float32)


# --- composition --------------------------------------------------------------------------------------


def chord_notes(root, scale, degree, octave=0, size=3):
    out = []
    for k in range(size):
        dd = degree + 2 * k
        out.append(root + 12 * octave + scale[dd % 7] + 12 * (dd // 7))
    return out


def scale_note(root, scale, step):
    return root + scale[step % 7] + 12 * (step // 7)


RHYTHMS = [
    # (start beat, length in beats) inside a 2-bar phrase (8 beats).
    [(0, 1), (1, 0.5), (1.5, 0.5), (2, 1.5), (4, 1), (5, 1), (6, 2)],
    [(0, 0.5), (0.5, 0.5), (1, 1), (2, 1), (3, 1), (4, 1.5), (5.5, 0.5), (6, 2)],
    [(0, 1.5), (1.5, 0.5), (2, 1), (3, 1), (4, 0.5), (4.5, 0.5), (5, 0.5), (5.5, 0.5), (6, 1), (7, 1)],
    [(0, 2), (2, 1), (3, 1), (4, 3), (7, 1)],
    [(0.5, 0.5), (1, 0.5), (1.5, 1), (2.5, 1.5), (4.5, 0.5), (5, 0.5), (5.5, 0.5), (6, 2)],
]


def make_phrase(rng, root, scale, degrees, rhythm, start_step, lo, hi):
    """Melody of one 2-bar phrase over two chords: strong beats on chord tones, steps in between."""
    notes = []
    step = start_step
    for beat, length in rhythm:
        chord_deg = degrees[min(1, int(beat // 4))]
        strong = beat in (0, 2, 4, 6)
        if strong:
            tones = [chord_deg + 2 * k + 7 * o for o in (-1, 0, 1, 2) for k in range(3)]
            tones = [s for s in tones if lo <= s <= hi]
            step = min(tones, key=lambda s: (abs(s - step) + rng.random() * 1.5))
        else:
            step += int(rng.choice([-2, -1, -1, 1, 1, 2]))
            step = max(lo, min(hi, step))
        notes.append((beat, length, scale_note(root, scale, step)))
    return notes, step


def vary_phrase(rng, phrase, root, scale):
    out = []
    for beat, length, m in phrase:
        if rng.random() < 0.25 and length <= 1:
            m = m + int(rng.choice([-2, 2, 1, -1]))
            # Keep in the scale.
            rel = (m - root) % 12
            if rel not in scale:
                m += 1
        out.append((beat, length, m))
    return out


def compose(spec, seed):
    """Renders a piece described by spec (dict) to a stereo float32 array."""
    rng = np.random.default_rng(seed)
    bpm = spec["bpm"]
    beat = 60.0 / bpm
    bar = 4 * beat
    root = spec["root"]
    scale = spec["scale"]
    prog = spec["prog"]  # scale degrees, one per bar, cycled
    sections = spec["sections"]  # list of (name, bars)
    total_bars = sum(b for _, b in sections)
    seconds = total_bars * bar
    mix = Mixer(seconds)
    lead_part = Mixer(seconds)
    k = kit()
    lead_inst = {"lead": inst_lead, "bell": inst_bell, "pluck": inst_pluck}[spec.get("lead", "lead")]
    # Motifs: one per section letter, made once and varied on repeats.
    motifs = {}
    bar_i = 0
    for name, nbars in sections:
        feats = spec["feat"][name]
        for b in range(nbars):
            t0 = (bar_i + b) * bar
            deg = prog[(bar_i + b) % len(prog)]
            # Pad
            if "pad" in feats:
                notes = chord_notes(root, scale, deg, octave=0, size=3)
                mix.add(inst_pad([hz(m) for m in notes], bar * 0.98, spec.get("warmth", 1.0)), t0,
                        gain=0.22 * feats.get("pad", 1.0), pan=-0.2, send=0.5)
            # Bass
            if "bass" in feats:
                bn = chord_notes(root, scale, deg, octave=-1, size=3)
                # Keep the bass between C2 and B2 whatever the key, so it is felt on small speakers too.
                shift = 36 + (bn[0] - 36) % 12 - bn[0]
                bn = [m + shift for m in bn] + [bn[0] + shift + 12]
                pattern = spec.get("bass_pat", [(0, 1.5, 0), (1.5, 0.5, 0), (2, 1, 2), (3, 1, 1)])
                for bb, ln, ci in pattern:
                    mix.add(inst_bass(hz(bn[ci]), ln * beat * 0.9, spec.get("drive", 1.0)), t0 + bb * beat,
                            gain=0.42 * feats.get("bass", 1.0))
            # Arpeggio
            if "arp" in feats:
                an = chord_notes(root, scale, deg, octave=1, size=3)
                an = an + [an[0] + 12]
                order = spec.get("arp_order", [0, 1, 2, 3, 2, 1, 0, 1])
                step_beats = spec.get("arp_step", 0.5)
                nsteps = int(4 / step_beats)
                for s in range(nsteps):
                    m = an[order[s % len(order)]]
                    mix.add(inst_pluck(hz(m), step_beats * beat * 0.8, spec.get("arp_bright", 1.0)),
                            t0 + s * step_beats * beat, gain=0.13 * feats.get("arp", 1.0),
                            pan=0.45 if s % 2 else -0.45, send=0.4)
            # Drums
            if "drums" in feats:
                pat = DRUMS[feats.get("pattern", spec.get("drums", "four"))]
                dg = feats["drums"]
                for voice, line in pat.items():
                    for s, ch in enumerate(line):
                        if ch == "x":
                            swing = spec.get("swing", 0.0) * beat / 4 if s % 2 else 0
                            g = {"k": 0.75, "s": 0.45, "h": 0.14, "o": 0.1, "c": 0.35}[voice] * dg
                            pan = {"k": 0, "s": 0.05, "h": 0.35, "o": -0.3, "c": -0.1}[voice]
                            mix.add(k[voice], t0 + s * beat / 4 + swing, gain=g, pan=pan,
                                    send=0.15 if voice in "sc" else 0.0)
                if b == nbars - 1 and nbars >= 4:
                    # Fill into the next section.
                    for s in (12, 13, 14, 15):
                        mix.add(k["s"], t0 + s * beat / 4, gain=0.3 * dg + 0.05 * (s - 12), pan=0.1)
        # Melody over the section, in 2-bar phrases: A A' B A'' per 8 bars.
        if "lead" in feats:
            letter = spec.get("motif_of", {}).get(name, name)
            if letter not in motifs:
                motifs[letter] = []
                step = spec.get("start_step", 7)
                for p in range(4):
                    rhythm = RHYTHMS[int(rng.integers(len(RHYTHMS)))]
                    degs = [prog[(bar_i + 2 * p) % len(prog)], prog[(bar_i + 2 * p + 1) % len(prog)]]
                    ph, step = make_phrase(rng, root + 12, scale, degs, rhythm, step, spec.get("lo", 3),
                                           spec.get("hi", 13))
                    motifs[letter].append(ph)
                # Phrase shape: A A' B A''.
                motifs[letter][1] = vary_phrase(rng, motifs[letter][0], root, scale)
                motifs[letter][3] = vary_phrase(rng, motifs[letter][0], root, scale)
            phrases = motifs[letter]
            for p in range(nbars // 2):
                ph = phrases[p % 4]
                if p >= 4:
                    ph = vary_phrase(rng, ph, root, scale)
                tp = (bar_i + 2 * p) * bar
                for bb, ln, m in ph:
                    last = (p == nbars // 2 - 1) and bb >= 6
                    if last:
                        m = root + 12 + 12 * (m > root + 24)
                    note = lead_inst(hz(m), ln * beat * 0.92, spec.get("lead_bright", 1.0))
                    lead_part.add(note, tp + bb * beat, gain=0.3 * feats.get("lead", 1.0), pan=0.1)
                    i0 = int(round((tp + bb * beat) * SR))
                    room = max(0, min(len(note), len(mix.send) - i0))
                    mix.send[i0:i0 + room] += note[:room] * (0.3 * 0.35 * feats.get("lead", 1.0))
        bar_i += nbars
    mix.buf += lead_part.buf
    mix.echo(lead_part.buf, beat * 0.75, fb=0.3, taps=3)
    mix.reverb(spec.get("reverb", 0.35))
    if spec.get("loop", True):
        return mix.loop_fold()
    return mix.cut(spec.get("length", seconds))


# --- jingles and effects ------------------------------------------------------------------------


def jingle(win, root, scale, bpm, seed, seconds, inst="lead"):
    rng = np.random.default_rng(seed)
    beat = 60.0 / bpm
    mix = Mixer(seconds)
    lead = {"lead": inst_lead, "bell": inst_bell, "pluck": inst_pluck}[inst]
    k = kit()
    if win:
        line = [0, 2, 4, 7, 4, 7, 9 + int(rng.integers(0, 2))]
        times = [0, 0.5, 1, 1.5, 2, 2.5, 3]
        for i, (st, tb) in enumerate(zip(line, times)):
            m = scale_note(root + 12, scale, st)
            mix.add(lead(hz(m), 0.45 * beat), tb * beat, gain=0.32, pan=0.15, send=0.4)
            mix.add(inst_pluck(hz(m + 12), 0.3 * beat), tb * beat, gain=0.12, pan=-0.3)
            mix.add(k["h"], tb * beat, gain=0.2, pan=0.3)
        for tb in (0, 1, 2, 3):
            mix.add(k["k"], tb * beat, gain=0.5)
        mix.add(k["s"], 3 * beat, gain=0.35)
        fin = 4 * beat
        chord = chord_notes(root + 12, scale, 0, size=3) + [root + 24]
        for j, m in enumerate(chord):
            mix.add(lead(hz(m), seconds - fin - 0.8), fin + 0.03 * j, gain=0.2, pan=(j - 1.5) * 0.3, send=0.4)
        mix.add(inst_pad([hz(m - 12) for m in chord[:3]], seconds - fin - 0.6), fin, gain=0.3)
        mix.add(inst_bass(hz(root - 12), 1.2 * beat), fin, gain=0.5)
        mix.add(k["o"], fin, gain=0.4)
        mix.add(k["k"], fin, gain=0.6)
    else:
        line = [4, 3, 2, 1, 0 - 1]
        for i, st in enumerate(line):
            m = scale_note(root + 12, scale, st)
            mix.add(lead(hz(m), 0.85 * beat, 0.7, 0.01), i * beat, gain=0.3, send=0.5)
            mix.add(inst_bass(hz(scale_note(root - 12, scale, st)), 0.9 * beat, 0.3), i * beat, gain=0.35)
        fin = len(line) * beat
        chord = chord_notes(root, scale, 3, size=3)
        mix.add(inst_pad([hz(m) for m in chord], seconds - fin - 0.7, 1.5), fin - 0.2, gain=0.35)
        mix.add(lead(hz(root + 12 - 1 + scale[0]), seconds - fin - 0.9, 0.5, 0.012), fin, gain=0.25, send=0.5)
        mix.add(k["k"], fin, gain=0.4)
    mix.reverb(0.4)
    return mix.cut(seconds)


def se_select(seconds):
    """A bright two-note glass chime with a short tick in front."""
    mix = Mixer(seconds)
    for j, (m, t) in enumerate([(88, 0.0), (95, 0.06)]):
        n = int(0.45 * SR)
        ts = t_axis(n)
        ph = 2 * math.pi * hz(m) * ts
        y = np.sin(ph + 1.2 * np.exp(-ts * 20) * np.sin(ph * 3.5)) * np.exp(-ts * 11)
        y += 0.3 * np.sin(ph * 2.0) * np.exp(-ts * 18)
        mix.add(fade_tail(y.astype(np.float32), 0.1), t, gain=0.5, pan=(j - 0.5) * 0.4)
    n = int(0.01 * SR)
    mix.add(_hp(_noise(n, 11), 0.9) * np.linspace(1, 0, n, dtype=np.float32), 0, gain=0.25)
    return mix.cut(seconds)


def se_panel(seconds):
    mix = Mixer(seconds)
    n = int(0.35 * SR)
    t = t_axis(n)
    f = 300 * (1 + 0.6 * np.exp(-t * 60))
    ph = 2 * math.pi * np.cumsum(f) / SR
    body = np.sin(ph) * np.exp(-t * 22) + 0.4 * np.sin(ph * 2.76) * np.exp(-t * 40)
    click = _hp(_noise(n, 21), 0.6) * np.exp(-t * 400) * 0.5
    mix.add((body + click).astype(np.float32), 0, gain=0.8)
    return mix.cut(seconds)


def se_block(seconds):
    rng = np.random.default_rng(31)
    mix = Mixer(seconds)
    n = int(0.5 * SR)
    t = t_axis(n)
    crack = _hp(_noise(n, 32), 0.97) * np.exp(-t * 35)
    mix.add(crack.astype(np.float32), 0, gain=0.55)
    # Tinkling shards of glass tiles.
    for i in range(9):
        f = float(rng.uniform(2200, 5200))
        tt = float(rng.uniform(0, 0.18))
        m = int(0.3 * SR)
        ts = t_axis(m)
        y = np.sin(2 * math.pi * f * ts) * np.exp(-ts * float(rng.uniform(18, 35)))
        mix.add(y.astype(np.float32), tt, gain=0.16, pan=float(rng.uniform(-0.6, 0.6)))
    thump = np.sin(2 * math.pi * 140 * t) * np.exp(-t * 30)
    mix.add(thump.astype(np.float32), 0, gain=0.4)
    return mix.cut(seconds)


def finish_effect(stereo, active_s=0.25, target_rms_db=-16.0, ceiling_db=-3.0):
    """Effects are matched on the loudness of their sounding part, not of the silence that pads them."""
    x = stereo.astype(np.float64)
    act = x[: int(active_s * SR)]
    rms = math.sqrt(float(np.mean(act ** 2))) + 1e-12
    return finish(x * (10 ** (target_rms_db / 20) / rms), target_rms_db=None, ceiling_db=ceiling_db)
