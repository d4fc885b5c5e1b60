// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real sound output without a sound server, and the conversion of the decoded sounds to
// the stream's format. That sound really reaches a server is proven by the end-to-end suite
// and by tools/bench/window/run.sh on a private PulseAudio.

#include <QTest>
#include <cstdlib>

#include "pulsesound.h"

using tastolix::panel::PulseSoundSink;
using tastolix::panel::SoundData;
using tastolix::panel::toStereo44100;

class SoundTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // No server to be found: the sink must stay silent and quiet.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tastolix-test");
  }

  void monoAt11025IsResampledToStereoAt44100() {
    SoundData mono{11025, 1, {1000, 2000, 3000, 4000}};
    const std::vector<std::int16_t> out = toStereo44100(mono);
    // Four times the frames, both channels alike, linear between the input samples; the
    // last input sample holds to the end.
    std::vector<std::int16_t> want;
    for (int v : {1000, 1250, 1500, 1750, 2000, 2250, 2500, 2750, 3000, 3250, 3500, 3750, 4000,
                  4000, 4000, 4000}) {
      want.insert(want.end(), {std::int16_t(v), std::int16_t(v)});
    }
    QCOMPARE(out, want);
  }

  void stereoAt44100IsKeptAsItIs() {
    SoundData stereo{44100, 2, {500, -500, 7, 9, -32768, 32767}};
    QCOMPARE(toStereo44100(stereo), stereo.samples);
  }

  void theInaudibleLeadInIsDropped() {
    SoundData click{44100, 2, {0, 0, 3, -5, 31, 0, 0, 40, 900, 800, 0, 0}};
    const std::vector<std::int16_t> want{0, 40, 900, 800, 0, 0};  // from the first audible frame
    QCOMPARE(toStereo44100(click), want);
    QVERIFY(toStereo44100(SoundData{44100, 2, {0, 0, 1, 1}}).empty());
    QVERIFY(toStereo44100(SoundData{}).empty());
  }

  void withoutAServerPlayingIsSilentAndCostsNothing() {
    int missing = 0;
    PulseSoundSink sink([&] { ++missing; });
    std::array<SoundData, 4> sounds;
    for (auto& d : sounds) d = SoundData{44100, 2, std::vector<std::int16_t>(2000, 5000)};
    sink.play(1);  // before the start: kept, nothing reported
    sink.start(sounds);
    QVERIFY(!sink.waitUntilReady(5000));
    for (int i = 0; i < 1'000'000; ++i) sink.play(2);  // a long paste's refusals
    sink.play(1);
    QCOMPARE(missing, 0);
  }

  void aSoundWithoutSamplesPlaysTheDefaultEventSound() {
    int missing = 0;
    PulseSoundSink sink([&] { ++missing; });
    std::array<SoundData, 4> sounds;
    sounds[0] = SoundData{44100, 2, std::vector<std::int16_t>(2000, 5000)};
    sink.start(sounds);
    sink.waitUntilReady(5000);
    sink.play(1);
    QCOMPARE(missing, 0);
    sink.play(3);
    sink.play(4);
    QCOMPARE(missing, 2);
  }

  void aSinkNeverStartedStaysSilent() {
    int missing = 0;
    PulseSoundSink sink([&] { ++missing; });
    sink.play(3);
    QVERIFY(!sink.waitUntilReady(100));
    QCOMPARE(missing, 0);
  }
};

QTEST_GUILESS_MAIN(SoundTest)
#include "sound_test.moc"
