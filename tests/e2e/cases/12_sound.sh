# The title music really plays: SDL's disk audio driver records the mixed output, which must hold sound
# (not only silence) a few seconds after the start; the game then ends normally.
e2e_start_game
sleep 3
bytes=$(stat -c %s "$E2E_TMP/audio.raw")
(( bytes > 44100 )) || e2e_fail "only $bytes bytes of audio were mixed in 3 s"
/usr/bin/python3 - "$E2E_TMP/audio.raw" <<'PY' || e2e_fail "the mixed output is silent"
import sys
import numpy as np
samples = np.fromfile(sys.argv[1], dtype="<i2")
peak = int(np.abs(samples.astype(np.int32)).max()) if samples.size else 0
print(f"mixed {samples.size // 2} frames, peak {peak}")
sys.exit(0 if peak > 1000 else 1)
PY
e2e_key ctrl+w
e2e_wait_exit 20
[[ "$E2E_STATUS" == 0 ]] || e2e_fail "Control+W: exit status $E2E_STATUS, expected 0"
