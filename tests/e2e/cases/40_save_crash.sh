# A short run of the save crash trials (bench/save_crash_trials.sh runs many): the game killed with
# SIGKILL at random moments while the debug chords rewrite the save file keeps a whole record, and
# the next start works.
# shellcheck source=../save_crash.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/save_crash.sh"
save_crash_trials "${E2E_CRASH_TRIALS:-6}"
