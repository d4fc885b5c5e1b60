# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Sound proven, not assumed: the program runs under a private PulseAudio server whose only
output is a null sink; the sink's monitor is recorded while keys are pressed, and every sound
burst is matched to the press that caused it, by its onset, its length and its shape against
the program's own embedded sounds. Without any sound server the program works silently."""

import time

import harness as h
from harness import Session, check, log
from registry import case

THRESHOLD = 300  # of 32767: about -40 dBFS; the null sink adds no noise at all
GAP_MS = 150  # quiet stretches shorter than this belong to the sound (the division sound crackles)
LATENCY_MS = 150  # press -> sound at the sink's monitor, at most (X, Qt, the server's buffer)
SOUND_NAMES = {1: "click", 2: "reject", 3: "division by zero", 4: "overflow"}

# What the user does, and the sound that must follow (None: no sound at all). Pauses keep
# every sound whole: the next press comes after the previous sound has ended.
SCRIPT = [
    ("click", "T7", 1, 0.45),                    # a key pressed with the mouse clicks
    ("keys", ["ctrl+v"], None, 0.45),            # paste of 12345678: no click, nothing refused
    ("keys", ["9"], 2, 0.55),                    # a ninth digit is refused: the reject sound
    ("keys", ["Escape"], 1, 0.45),               # C from the keyboard clicks
    ("keys", ["8"], 1, 0.45),
    ("keys", ["KP_Divide"], 1, 0.45),
    ("keys", ["0"], 1, 0.45),
    ("keys", ["Return"], 3, 1.35),               # division by zero: the division sound only
    ("keys", ["5"], 2, 0.55),                    # with the error latched: reject, no click
    ("keys", ["BackSpace"], None, 0.45),         # C releases the error without any sound
    ("keys", ["KP_Add"], 1, 0.45),               # and keys click again
]


def fits_length(length, audible):
    """Whether a sound heard for `length` ms can be the embedded sound audible over
    `audible` (start, end). The program plays the 11025 Hz sounds through a resampler, which
    softens the crackling tail of the division sound a little: 5 % or 30 ms are allowed."""
    expected = audible[1] - audible[0]
    return abs(length - expected) <= max(30, 0.05 * expected)


def describe(n):
    return "%d (%s)" % (n, SOUND_NAMES[n]) if n else "none"


@case("sound_feedback")
def sound_feedback(args):
    """Under a private PulseAudio with a null sink: a key press plays the click, a refused
    key the reject sound, a division by zero the division sound, each starting with its press
    and as long as the embedded sound; no other sound plays."""
    refs = h.reference_sounds()
    ref_env = {n: h.envelope(list(s), rate) for n, (rate, s) in refs.items()}
    ref_burst = {}
    for n, env in ref_env.items():
        found = h.bursts(env, THRESHOLD, gap_ms=GAP_MS)
        check(found, "embedded sound %d is silent" % n)
        ref_burst[n] = (found[0][0], found[-1][1])  # audible start and end, ms
        log("sound %s: audible from %d to %d ms" % (describe(n), *ref_burst[n]))

    with Session(args.binary, args.artifacts, "sound", sound=True) as s:
        rec = s.start_recording()
        s.start_program()
        s.set_clipboard("12345678")
        time.sleep(1.0)  # the program opens its sound stream on a worker thread
        events = []
        for kind, what, sound, pause in SCRIPT:
            # presses that must be timed go straight through XTest, stamped the moment they
            # leave for the server; the rest through xdotool
            if kind == "click":
                s.move_to(*s.key_center(what))
                t0 = t1 = s.screen.press_button(1)
            elif len(what) == 1 and "+" not in what[0]:
                t0 = t1 = s.screen.press_key(what[0])
            else:
                t0 = h.now_ms()
                s.keys(*what)
                t1 = h.now_ms()
            events.append((t0, t1, kind, what, sound))
            time.sleep(pause)
        rec.stop()
        clock, samples = rec.result()
        check(s.copy_display() == "0,", "the keys did not leave the expected display after the script")

    env = h.envelope(samples, h.RATE)
    found = h.bursts(env, THRESHOLD, gap_ms=GAP_MS)
    log("recorded %.1f s, %d bursts above %d" % (len(samples) / h.RATE, len(found), THRESHOLD))
    for a, b in found:
        log("  burst at %+.1f ms, %d ms long, peak %d" % (clock(a) - events[0][0], b - a, max(env[a:b])))
    unexplained = list(found)
    problems = []
    for t0, t1, kind, what, sound in events:
        label = "%s %s" % (kind, what)
        if sound is None:
            near = [(a, b) for a, b in found if t0 <= clock(a) <= t1 + 300]
            if near:
                problems.append("%s should be silent, but a sound started %.0f ms after it"
                                % (label, clock(near[0][0]) - t0))
            else:
                log("%-22s silent, as it should be" % label)
            continue
        start, end = ref_burst[sound]
        # The burst of the press: heard not before the press, and at most LATENCY_MS after
        # it plus the sound's own quiet lead-in (`start` ms, which a player may skip). Looked
        # for a little wider, so that a sound heard too early is named as such.
        cands = [(a, b) for a, b in found if t0 - 100 <= clock(a) <= t1 + LATENCY_MS + start]
        if len(cands) != 1:
            problems.append("%s: expected sound %s to start within %d ms, found %d bursts"
                            % (label, describe(sound), LATENCY_MS, len(cands)))
            continue
        a, b = cands[0]
        unexplained.remove((a, b))
        latency = clock(a) - t0
        length, ref_length = b - a, end - start
        scores = {}
        for n, renv in ref_env.items():
            # aligned at the first audible millisecond of each
            scores[n] = h.shape_match(env[a:], renv[ref_burst[n][0]:], span=b - a + 100)
        # Which sound it was: of the sounds as long as the one heard, the one whose shape it
        # follows best. (A click also follows the loud first tenth of the division sound, so
        # the shape alone cannot tell them apart; the length can.)
        fits = [n for n in ref_burst if fits_length(length, ref_burst[n])] or list(ref_burst)
        best = max(fits, key=scores.get)
        log("%-22s heard %5.1f ms after the press, for %4d ms (embedded sound: %4d ms), "
            "shape match %s" % (label, latency, length, ref_length,
                                " ".join("%d:%.2f" % (n, v) for n, v in sorted(scores.items()))))
        if latency < -2:
            problems.append("%s: sound %s was heard %.0f ms before the press" % (label, describe(sound), -latency))
        if not (best == sound and scores[sound] > 0.8):
            problems.append("%s: the sound heard matches sound %s best (%.2f), expected %s (%.2f)"
                            % (label, describe(best), scores[best], describe(sound), scores[sound]))
        if not fits_length(length, (start, end)):
            problems.append("%s: sound %s was audible for %d ms, the embedded sound for %d ms"
                            % (label, describe(sound), length, ref_length))
    if unexplained:
        problems.append("sounds that no press explains: %s" % ", ".join(
            "%+.0f ms (%d ms long)" % (clock(a) - events[0][0], b - a) for a, b in unexplained))
    check(not problems, "; ".join(problems))


@case("silent_without_sound_server")
def silent_without_sound_server(args):
    """With no sound server at all (none running, none started on demand), the program
    starts, computes, shows the error and the refusal, and ends with status 0: silently."""
    with Session(args.binary, args.artifacts, "silent", no_sound_server=True) as s:
        t0 = h.now_ms()
        s.start_program()
        log("window up %.0f ms after start without a sound server" % (h.now_ms() - t0))
        s.keys("7", "KP_Add", "5", "KP_Add")
        check(s.copy_display() == "12,", "7 + 5 + without sound")
        s.keys("Escape", "Escape", "8", "KP_Divide", "0", "Return")
        time.sleep(1.0)
        check(s.copy_display() == "0,", "division by zero without sound")
        s.keys("5", "BackSpace", "Escape", "1", "2", "3", "4", "5", "6", "7", "8", "9")
        check(s.copy_display() == "12345678", "refused ninth digit without sound")
        s.keys("q")
        rc = s.wait_exit(5)
        check(rc == 0, "Q ended the program with status %d" % rc)
