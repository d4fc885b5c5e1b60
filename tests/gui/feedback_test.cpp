// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the user sees and hears after each key: the click, the blink with the reject sound,
// the error pictures with their sounds and times, and Timer1, which ends both. Time is moved
// by hand except in the one test where the real timer is what is tested.

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <memory>

#include "rig.h"

using tastolix::ErrorPicture;
using tastolix::testing::Rig;

namespace {

// One step of a feedback sequence: "blink", "div" (error, 888 ms), "ovf" (error, 999 ms),
// "wait N" (N milliseconds pass).
void apply(Rig& rig, const QString& step) {
  if (step == u"blink") {
    rig.window().blink();
  } else if (step == u"div") {
    rig.window().showErrorPicture(ErrorPicture::Image1, 888);
  } else if (step == u"ovf") {
    rig.window().showErrorPicture(ErrorPicture::Image2, 999);
  } else if (step.startsWith(u"wait ")) {
    rig.clock->advance(step.mid(5).toULongLong());
  } else {
    QFAIL(qPrintable("unknown step " + step));
  }
}

}  // namespace

class FeedbackTest : public QObject {
  Q_OBJECT
  std::unique_ptr<Rig> rig;

 private slots:
  void init() { rig = std::make_unique<Rig>(); }
  void cleanup() { rig.reset(); }

  // Every transition of the feedback table. Each case brings the panel into the state
  // `from`, lets 50 ms pass, applies the event and checks the new state and whether the
  // countdown started afresh (remaining = the interval) or ran on (remaining 50 ms shorter).
  void everyTransitionOfTheFeedbackTable_data() {
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QString>("event");
    QTest::addColumn<uint>("interval");
    QTest::addColumn<bool>("displayShown");
    QTest::addColumn<bool>("pictureInView");
    QTest::addColumn<bool>("restarted");
    const QStringList rest, dark{"blink"}, picture{"div"}, blinked{"div", "blink"},
        darkBefore{"blink", "div"};
    QTest::newRow("at rest, blink") << rest << "blink" << 111u << false << false << true;
    QTest::newRow("dark, blink") << dark << "blink" << 111u << false << false << false;
    QTest::newRow("picture, blink") << picture << "blink" << 111u << false << true << true;
    QTest::newRow("picture blinked, blink") << blinked << "blink" << 111u << false << true << false;
    QTest::newRow("picture dark before, blink")
        << darkBefore << "blink" << 111u << false << true << true;
    QTest::newRow("at rest, error") << rest << "div" << 888u << true << true << true;
    QTest::newRow("dark, error") << dark << "div" << 888u << false << true << true;
    QTest::newRow("picture, same error") << picture << "div" << 888u << true << true << false;
    QTest::newRow("picture, other error") << picture << "ovf" << 999u << true << true << true;
    QTest::newRow("picture blinked, error") << blinked << "ovf" << 999u << false << true << true;
    QTest::newRow("picture dark before, same error")
        << darkBefore << "div" << 888u << false << true << false;
    QTest::newRow("picture dark before, other error")
        << darkBefore << "ovf" << 999u << false << true << true;
    // Timer1 fires: everything ends at once, from each of the five states.
    for (const auto& [name, from] : {std::pair{"at rest", rest},
                                     {"dark", dark},
                                     {"picture", picture},
                                     {"picture blinked", blinked},
                                     {"picture dark before", darkBefore}}) {
      QTest::newRow(qPrintable(QString(name) + ", fires"))
          << from << "wait 1000" << 0u << true << false << false;
    }
  }
  void everyTransitionOfTheFeedbackTable() {
    QFETCH(QStringList, from);
    QFETCH(QString, event);
    QFETCH(uint, interval);
    QFETCH(bool, displayShown);
    QFETCH(bool, pictureInView);
    QFETCH(bool, restarted);
    for (const QString& step : from) apply(*rig, step);
    apply(*rig, "wait 50");
    const bool wasRunning = rig->clock->running();
    const auto remainingBefore = rig->clock->remaining();
    const int startsBefore = rig->clock->starts;
    apply(*rig, event);
    QCOMPARE(rig->window().timer1().interval(), interval);
    QCOMPARE(rig->displayShown(), displayShown);
    QCOMPARE(!rig->pictureInView().isEmpty(), pictureInView);
    QCOMPARE(rig->clock->running(), interval != 0);
    if (interval == 0) return;
    QCOMPARE(rig->clock->starts - startsBefore, restarted ? 1 : 0);
    QVERIFY(wasRunning || restarted);
    QCOMPARE(rig->clock->remaining(), restarted ? std::uint64_t{interval} : remainingBefore);
  }

  void arming_rule_sameIntervalRunsOnOtherIntervalRestarts() {
    auto& timer = rig->window().timer1();
    QSignalSpy fired(&timer, &tastolix::panel::Timer1::timeout);
    timer.setInterval(111);
    rig->clock->advance(100);
    timer.setInterval(111);  // same value: the countdown goes on
    rig->clock->advance(11);
    QCOMPARE(fired.count(), 1);  // Timer1Timer set it to 0 at once
    QCOMPARE(timer.interval(), 0u);
    timer.setInterval(888);
    rig->clock->advance(500);
    timer.setInterval(111);  // another value: a fresh countdown from now
    rig->clock->advance(110);
    QCOMPARE(fired.count(), 1);
    rig->clock->advance(1);
    QCOMPARE(fired.count(), 2);
  }

  void twoRefusedKeys50msApartRestartTheSoundButNotTheDarkPeriod() {
    rig->clickKeys("12345678");
    rig->sound.played.clear();
    rig->clickKeys("9");
    QVERIFY(!rig->displayShown());
    rig->clock->advance(50);
    rig->clickKeys("9");
    QCOMPARE(rig->sound.played, (std::vector<int>{1, 2, 1, 2}));
    rig->clock->advance(60);
    QVERIFY(!rig->displayShown());
    rig->clock->advance(1);
    QVERIFY(rig->displayShown());
    QCOMPARE(rig->display(), "12345678 ");
  }

  void theErrorPictureIsChosenByTheErrorAndTheRunningResult_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("sound");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("display");
    // Typed on the keypad while the help overlay is up (the pointer would only reach the
    // overlay); the error picture must come over the overlay.
    QTest::addColumn<bool>("underHelp");
    QTest::newRow("division, result above zero") << "7/0+"
                                                 << "Image1" << 3 << 888 << "0, " << false;
    QTest::newRow("division, result zero") << "0/0+"
                                           << "Image3" << 3 << 888 << "0, " << false;
    QTest::newRow("division, result below zero") << "5-9/0+"
                                                 << "Image3" << 3 << 888 << "0, " << false;
    QTest::newRow("overflow") << "99999999+1+"
                              << "Image2" << 4 << 999 << "99999999, " << false;
    QTest::newRow("overflow below") << "0-99999999-1+"
                                    << "Image2" << 4 << 999 << "-99999999, " << false;
    QTest::newRow("division typed with the help overlay up")
        << "7/0+"
        << "Image1" << 3 << 888 << "0, " << true;
    QTest::newRow("overflow typed with the help overlay up")
        << "99999999+1+"
        << "Image2" << 4 << 999 << "99999999, " << true;
  }
  void theErrorPictureIsChosenByTheErrorAndTheRunningResult() {
    QFETCH(QString, keys);
    QFETCH(QString, picture);
    QFETCH(int, sound);
    QFETCH(int, ms);
    QFETCH(QString, display);
    QFETCH(bool, underHelp);
    auto& help = rig->entry(u"Help");
    if (underHelp) {
      rig->program().views().Help1Click();
      for (QChar c : keys) {
        const auto k = c == u'/'   ? Qt::Key_Slash
                       : c == u'+' ? Qt::Key_Plus
                       : c == u'-' ? Qt::Key_Minus
                                   : Qt::Key(Qt::Key_0 + c.digitValue());
        rig->key(k, Qt::KeypadModifier);
      }
    } else {
      rig->clickKeys(keys.toStdString());
    }
    auto& shown = rig->entry(picture);
    const auto& stack = rig->window().stack();
    QCOMPARE(rig->pictureInView(), picture);
    QCOMPARE(stack.entries().back(), &shown);
    QCOMPARE(shown.rect(), QRect(0, 0, 233, 337));  // the bottom pixel row stays uncovered
    QCOMPARE(stack.entryAt(QPoint(100, 337)), underHelp ? &help : &rig->entry(u"Faceplate"));
    QCOMPARE(stack.entryAt(rig->centre(u"T5")), &shown);
    QCOMPARE(rig->sound.played.back(), sound);
    QCOMPARE(rig->indicator(), "E");
    QCOMPARE(rig->display(), display);
    QVERIFY(!rig->window().pasteEnabled());
    rig->clock->advance(static_cast<std::uint64_t>(ms - 1));
    QCOMPARE(rig->pictureInView(), picture);
    rig->clock->advance(1);
    QCOMPARE(rig->pictureInView(), QString());
    QCOMPARE(shown.left(), 233);
    QCOMPARE(stack.entries().back(), &shown);  // shown last, it stays on top out of view
    QCOMPARE(rig->indicator(), "E");           // the latch outlasts the picture
    // The overlay was only covered: it is in view again with its flag.
    QCOMPARE(help.left() == 0, underHelp);
    QCOMPARE(rig->window().helpFlag(), underHelp);
  }

  void aKeyDuringTheErrorPictureEndsIt111msLater() {
    rig->clickKeys("7/0+");
    rig->clock->advance(200);
    rig->sound.played.clear();
    rig->window().pressKeyPicture(tastolix::KeyId::T5);  // the keyboard's path
    rig->window().MUp();
    QCOMPARE(rig->sound.played, std::vector<int>{2});  // no click, the reject sound
    rig->clock->advance(110);
    QCOMPARE(rig->pictureInView(), "Image1");
    rig->clock->advance(1);
    QCOMPARE(rig->pictureInView(), QString());
    QVERIFY(rig->displayShown());
  }

  void whatSoundPlaysWhen_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<std::vector<int>>("sounds");
    QTest::newRow("digit clicks") << ""
                                  << "5" << std::vector<int>{1};
    QTest::newRow("operator clicks") << "5"
                                     << "+" << std::vector<int>{1};
    QTest::newRow("refused digit: click, then reject") << "12345678"
                                                       << "9" << std::vector<int>{1, 2};
    QTest::newRow("division by zero: click, then its sound") << "7/0"
                                                             << "+" << std::vector<int>{1, 3};
    QTest::newRow("overflow: click, then its sound") << "99999999+1"
                                                     << "+" << std::vector<int>{1, 4};
    QTest::newRow("no click with an error latched, reject") << "7/0+"
                                                            << "5" << std::vector<int>{2};
    QTest::newRow("clear with an error latched is silent") << "7/0+"
                                                           << "C" << std::vector<int>{};
    QTest::newRow("after clear the keys click again") << "7/0+C"
                                                      << "5" << std::vector<int>{1};
  }
  void whatSoundPlaysWhen() {
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(std::vector<int>, sounds);
    // Pressed by the keyboard's path while a picture may be in view, so every key counts.
    const auto press = [&](const QString& legends) {
      static const QString order = "0123456789,C+-*/";
      for (QChar c : legends) {
        rig->window().pressKeyPicture(static_cast<tastolix::KeyId>(order.indexOf(c)));
        rig->window().MUp();
      }
    };
    press(before);
    rig->sound.played.clear();
    press(keys);
    QCOMPARE(rig->sound.played, sounds);
  }

  void clearWithTheErrorLatchedLeavesThePictureUntilItsCountdownEnds() {
    rig->clickKeys("7/0+");
    rig->window().pressKeyPicture(tastolix::KeyId::Tclear);
    QCOMPARE(rig->indicator(), "");
    QVERIFY(rig->window().pasteEnabled());
    QCOMPARE(rig->pictureInView(), "Image1");
    rig->clock->advance(888);
    QCOMPARE(rig->pictureInView(), QString());
  }

  void endingABlinkLeavesTheHiddenPhotoAndTheHelpUp() {
    rig->clickKeys("7/0+");
    rig->clock->advance(1000);
    rig->press(rig->centre(u"Tdot"), Qt::MiddleButton);  // Splash up while held
    rig->program().views().Help1Click();
    rig->window().blink();
    rig->clock->advance(111);
    QCOMPARE(rig->entry(u"Splash").left(), 8);
    QCOMPARE(rig->entry(u"Help").left(), 0);
  }

  void aPasteOfAMegabyteOfDigitsRestartsTheRejectSoundForEveryRefusal() {
    rig->clickKeys("C");
    rig->sound.played.clear();
    const int before = rig->clock->starts;
    QGuiApplication::clipboard()->setText(QString(1'000'000, u'7'));
    rig->key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(rig->display(), "77777777 ");
    QCOMPARE(rig->sound.played.size(), 1'000'000u - 8u);
    QVERIFY(std::all_of(rig->sound.played.begin(), rig->sound.played.end(),
                        [](int n) { return n == 2; }));
    QCOMPARE(rig->clock->starts - before, 1);  // one dark period of 111 ms
    QVERIFY(!rig->displayShown());
  }

  void theRealTimerNeverFiresEarly() {
    // The real precise timer is the thing under test: 111 ms must not come as 108.
    tastolix::panel::Timer1 timer;
    QElapsedTimer elapsed;
    qint64 firedAfter = -1;
    connect(&timer, &tastolix::panel::Timer1::timeout, this, [&] {
      firedAfter = elapsed.elapsed();
      timer.setInterval(0);
    });
    for (int round = 0; round < 3; ++round) {
      firedAfter = -1;
      elapsed.start();
      timer.setInterval(111);
      QTRY_VERIFY_WITH_TIMEOUT(firedAfter >= 0, 2000);
      QVERIFY2(firedAfter >= 111, qPrintable(QString::number(firedAfter)));
    }
  }
};

TASTOLIX_GUI_TEST_MAIN(FeedbackTest)
#include "feedback_test.moc"
