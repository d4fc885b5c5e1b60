// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The pointer as a user works it: which picture a press or release reaches, left-button
// capture, click before release, the context menu after the right release, double clicks,
// the Off switch, the hidden photo, the help overlay, the pointer shape and the tooltip.

#include <QDialog>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QToolTip>
#include <memory>

#include "design.h"
#include "rig.h"

using tastolix::testing::Rig;

namespace {
const QPoint kOutside{300, 200};  // right of the 233-pixel client area
}

class PointerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<Rig> rig;

 private slots:
  void init() { rig = std::make_unique<Rig>(); }
  void cleanup() { rig.reset(); }

  void leftPressDropsTheKeyClicksAndEntersTheDigit() {
    rig->press(rig->centre(u"T7"));
    QCOMPARE(rig->entry(u"T7").top(), 105);
    QCOMPARE(rig->sound.played, std::vector<int>{1});
    QCOMPARE(rig->display(), "7 ");
    rig->release(rig->centre(u"T7"));
    QCOMPARE(rig->entry(u"T7").top(), 103);
  }

  void everyKeyDropsTwoPixelsAndComesBackUp_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("restTop");
    for (const auto& d : tastolix::panel::kDesign) {
      if (!d.hand || d.name == "Off") continue;
      QTest::newRow(d.name.data()) << QString::fromLatin1(d.name.data(), d.name.size()) << d.top;
    }
  }
  void everyKeyDropsTwoPixelsAndComesBackUp() {
    QFETCH(QString, key);
    QFETCH(int, restTop);
    rig->press(rig->centre(key));
    QCOMPARE(rig->entry(key).top(), restTop + 2);
    rig->release(rig->centre(key));
    QCOMPARE(rig->entry(key).top(), restTop);
    QCOMPARE(rig->sound.played, std::vector<int>{1});
  }

  void dragOffAKeyStillLetsItUpAndEntersItOnce() {
    rig->press(rig->centre(u"T7"));
    rig->move(rig->centre(u"T8"));
    rig->release(kOutside);
    QCOMPARE(rig->entry(u"T7").top(), 103);
    QCOMPARE(rig->display(), "7 ");
    QCOMPARE(rig->sound.played, std::vector<int>{1});
  }

  void releaseOverAnotherKeyEntersNothingThere() {
    rig->press(rig->centre(u"T7"));
    rig->release(rig->centre(u"T8"));
    QCOMPARE(rig->display(), "7 ");
    QCOMPARE(rig->entry(u"T8").top(), 103);
    QCOMPARE(rig->entry(u"T7").top(), 103);
  }

  void rightClickOnAKeyEntersNothingAndOpensTheMenuAfterTheRelease() {
    std::vector<QString> order;
    connect(&rig->entry(u"T7"), &tastolix::panel::Entry::mouseUp, this,
            [&](Qt::MouseButton) { order.push_back("mouseUp"); });
    connect(&rig->window(), &tastolix::panel::FrontPanel::contextMenuRequested, this,
            [&](QPoint) { order.push_back("menu"); });
    rig->press(rig->centre(u"T7"), Qt::RightButton);
    QCOMPARE(rig->entry(u"T7").top(), 103);
    QVERIFY(order.empty());
    rig->release(rig->centre(u"T7"), Qt::RightButton);
    QCOMPARE(order, (std::vector<QString>{"mouseUp", "menu"}));
    QCOMPARE(rig->display(), "0, ");
    QVERIFY(rig->sound.played.empty());
    QCOMPARE(rig->menuRequests.size(), 1u);
    QCOMPARE(rig->menuRequests[0], rig->window().mapToGlobal(rig->centre(u"T7")));
  }

  void middleClickOnAKeyEntersNothingButLetsHeldKeysUp() {
    // T7 is held down by the keyboard (no key-up yet), so the mouse-up on T5 must let up a
    // key other than its own.
    QTest::keyPress(rig->handle(), Qt::Key_7);
    QCOMPARE(rig->entry(u"T7").top(), 105);
    rig->sound.played.clear();
    rig->press(rig->centre(u"T5"), Qt::MiddleButton);
    QCOMPARE(rig->entry(u"T5").top(), 156);
    QCOMPARE(rig->entry(u"T7").top(), 105);
    rig->release(rig->centre(u"T5"), Qt::MiddleButton);
    QCOMPARE(rig->entry(u"T7").top(), 103);
    QCOMPARE(rig->entry(u"T5").top(), 156);
    QCOMPARE(rig->display(), "7 ");
    QVERIFY(rig->sound.played.empty());
    QVERIFY(rig->menuRequests.empty());
  }

  void otherButtonsGoToTheKeyHeldByTheLeftButton() {
    rig->press(rig->centre(u"T5"));
    QCOMPARE(rig->entry(u"T5").top(), 158);
    // The middle release over T9 reaches T5, whose mouse-up lets every key up while the left
    // button still holds it; T9 is never pressed.
    rig->press(rig->centre(u"T9"), Qt::MiddleButton);
    rig->release(rig->centre(u"T9"), Qt::MiddleButton);
    QCOMPARE(rig->entry(u"T5").top(), 156);
    QCOMPARE(rig->entry(u"T9").top(), 103);
    rig->release(rig->centre(u"T5"));
    QCOMPARE(rig->display(), "5 ");
  }

  void rightReleaseWhileTheLeftHoldsAKeyEndsTheHoldWithoutAClick() {
    QSignalSpy clicks(&rig->entry(u"T5"), &tastolix::panel::Entry::clicked);
    rig->press(rig->centre(u"T5"));
    rig->press(rig->centre(u"T5"), Qt::RightButton);
    rig->release(rig->centre(u"T5"), Qt::RightButton);
    QCOMPARE(rig->menuRequests.size(), 1u);
    QCOMPARE(rig->window().capturedEntry(), nullptr);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(rig->entry(u"T5").top(), 156);
  }

  void aRightClickWhileTheLeftHoldsTheSwitchKeepsTheProgramRunning() {
    QSignalSpy closed(&rig->window(), &tastolix::panel::FrontPanel::closed);
    rig->clickKeys("42");
    rig->press(rig->centre(u"Off"));
    QCOMPARE(rig->display(), "");
    rig->press(rig->centre(u"Off"), Qt::RightButton);
    rig->release(rig->centre(u"Off"), Qt::RightButton);
    QCOMPARE(rig->menuRequests.size(), 1u);
    QCOMPARE(rig->window().capturedEntry(), nullptr);
    QCOMPARE(closed.count(), 0);
    // The menu took the pointer: the left release goes to what lies under it, the photo.
    rig->release(rig->centre(u"Off"));
    QCOMPARE(closed.count(), 0);
    QCOMPARE(rig->display(), "");
    QCOMPARE(rig->indicator(), "");
    rig->clickKeys("7");
    QCOMPARE(rig->display(), "427 ");
    rig->key(Qt::Key_Q);
    QCOMPARE(closed.count(), 1);
  }

  void doubleClickEntersTheDigitTwice() {
    rig->doubleClick(rig->centre(u"T5"));
    QCOMPARE(rig->display(), "55 ");
    QCOMPARE(rig->sound.played, (std::vector<int>{1, 1}));
    QCOMPARE(rig->entry(u"T5").top(), 156);
  }

  void clickComesBeforeMouseUpAndOnlyInsideThePicture() {
    std::vector<QString> order;
    auto& help = rig->entry(u"Help");
    connect(&help, &tastolix::panel::Entry::clicked, this, [&] { order.push_back("click"); });
    connect(&help, &tastolix::panel::Entry::mouseUp, this,
            [&](Qt::MouseButton) { order.push_back("up"); });
    rig->program().views().Help1Click();
    rig->click(QPoint(100, 100));
    QCOMPARE(order, (std::vector<QString>{"click", "up"}));
    order.clear();
    rig->program().views().Help1Click();
    rig->press(QPoint(100, 100));
    rig->release(kOutside);
    QCOMPARE(order, std::vector<QString>{"up"});
  }

  void offPressBlanksTheLabelsAndReleaseAnywhereEndsTheProgram() {
    QSignalSpy closed(&rig->window(), &tastolix::panel::FrontPanel::closed);
    rig->clickKeys("1/0+");
    QCOMPARE(rig->indicator(), "E");
    rig->clock->advance(1000);
    rig->press(rig->centre(u"Off"));
    QCOMPARE(rig->display(), "");
    QCOMPARE(rig->indicator(), "");
    QCOMPARE(rig->window().stack().indexOf(rig->entry(u"Off")), 0);
    QCOMPARE(closed.count(), 0);
    // The photo's own switch is there now; the release still reaches the switch.
    rig->release(rig->centre(u"T1"));
    QCOMPARE(closed.count(), 1);
    QVERIFY(!rig->window().isVisible());
  }

  void rightAndMiddleClicksOnOffDoNothing() {
    QSignalSpy closed(&rig->window(), &tastolix::panel::FrontPanel::closed);
    const int offIndex = rig->window().stack().indexOf(rig->entry(u"Off"));
    rig->click(rig->centre(u"Off"), Qt::MiddleButton);
    rig->click(rig->centre(u"Off"), Qt::RightButton);
    QCOMPARE(rig->display(), "0, ");
    QCOMPARE(rig->window().stack().indexOf(rig->entry(u"Off")), offIndex);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(rig->menuRequests.size(), 1u);
  }

  void middleButtonOnTdotWithAnErrorShowsTheHiddenPhotoWhileHeld() {
    rig->clickKeys("1/0+");
    rig->clock->advance(1000);
    rig->sound.played.clear();
    auto& splash = rig->entry(u"Splash");
    rig->press(rig->centre(u"Tdot"), Qt::MiddleButton);
    QCOMPARE(splash.left(), 8);
    QCOMPARE(rig->window().stack().entries().back(), &splash);
    QCOMPARE(rig->window().stack().entryAt(rig->centre(u"T5")), &splash);
    // The release lands on the photo, which puts it away at once.
    rig->release(rig->centre(u"Tdot"), Qt::MiddleButton);
    QCOMPARE(splash.left(), 233);
    // Put away, it comes back on the next middle press.
    rig->press(rig->centre(u"Tdot"), Qt::MiddleButton);
    QCOMPARE(splash.left(), 8);
    QCOMPARE(rig->window().stack().entryAt(rig->centre(u"T5")), &splash);
    rig->release(rig->centre(u"Tdot"), Qt::MiddleButton);
    QCOMPARE(splash.left(), 233);
    QVERIFY(rig->sound.played.empty());
    QCOMPARE(rig->display(), "0, ");
  }

  void hiddenPhotoStaysWhenTheButtonIsReleasedBesideItUntilAReleaseOverIt() {
    rig->clickKeys("1/0+");
    rig->clock->advance(1000);
    auto& splash = rig->entry(u"Splash");
    rig->press(rig->centre(u"Tdot"), Qt::MiddleButton);
    rig->release(rig->centre(u"Display"), Qt::MiddleButton);
    QCOMPARE(splash.left(), 8);
    rig->click(rig->centre(u"T5"));  // lands on the photo: no key
    QCOMPARE(splash.left(), 233);
    QCOMPARE(rig->entry(u"T5").top(), 156);
    QCOMPARE(rig->display(), "0, ");
  }

  void middleButtonOnTdotWithoutAnErrorOrOnAnotherKeyDoesNothing() {
    rig->click(rig->centre(u"Tdot"), Qt::MiddleButton);
    rig->clickKeys("1/0+");
    rig->clock->advance(1000);
    rig->click(rig->centre(u"T0"), Qt::MiddleButton);
    QCOMPARE(rig->entry(u"Splash").left(), 8);
    QVERIFY(rig->window().stack().indexOf(rig->entry(u"Splash")) <
            rig->window().stack().indexOf(rig->entry(u"Faceplate")));
  }

  void aPictureInViewTakesThePressesMeantForTheKeys() {
    rig->clickKeys("1/0+");
    rig->sound.played.clear();
    QCOMPARE(rig->pictureInView(), "Image1");
    rig->click(rig->centre(u"T5"));
    QCOMPARE(rig->entry(u"T5").top(), 156);
    QVERIFY(rig->sound.played.empty());
    QCOMPARE(rig->display(), "0, ");
  }

  void leftClickOnHelpTakesItDownAndClearsTheFlag() {
    rig->program().views().Help1Click();
    QVERIFY(rig->window().helpFlag());
    rig->click(QPoint(100, 100));
    QCOMPARE(rig->entry(u"Help").left(), 233);
    QVERIFY(!rig->window().helpFlag());
  }

  void rightOrMiddleReleaseOrDragOutTakesHelpDownButKeepsTheFlag_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::newRow("right") << int(Qt::RightButton) << QPoint(100, 100);
    QTest::newRow("middle") << int(Qt::MiddleButton) << QPoint(100, 100);
    QTest::newRow("left dragged out") << int(Qt::LeftButton) << kOutside;
  }
  void rightOrMiddleReleaseOrDragOutTakesHelpDownButKeepsTheFlag() {
    QFETCH(int, button);
    QFETCH(QPoint, releaseAt);
    rig->program().views().Help1Click();
    rig->press(QPoint(100, 100), Qt::MouseButton(button));
    rig->release(releaseAt, Qt::MouseButton(button));
    QCOMPARE(rig->entry(u"Help").left(), 233);
    QVERIFY(rig->window().helpFlag());
    QCOMPARE(rig->menuRequests.size(), button == Qt::RightButton ? 1u : 0u);
  }

  void doubleClickOnHelpTakesItDownAndPressesTheKeyBelow() {
    rig->program().views().Help1Click();
    rig->doubleClick(rig->centre(u"T5"));
    QCOMPARE(rig->entry(u"Help").left(), 233);
    QCOMPARE(rig->display(), "5 ");
  }

  void aModalWindowEndsTheLeftHoldWithoutAClick() {
    QSignalSpy clicks(&rig->entry(u"T5"), &tastolix::panel::Entry::clicked);
    rig->press(rig->centre(u"T5"));
    QCOMPARE(rig->entry(u"T5").top(), 158);
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QTRY_COMPARE(rig->entry(u"T5").top(), 156);
    QCOMPARE(rig->window().capturedEntry(), nullptr);
    QCOMPARE(clicks.count(), 0);
    dialog.close();
  }

  void releasesOutsideTheWindowReachNothing_data() {
    QTest::addColumn<QPoint>("pressAt");
    QTest::newRow("pressed outside") << kOutside;
    // The right button captures nothing: pressed on T7 and dragged out, its release still
    // lands outside and opens no menu.
    QTest::newRow("pressed on a key") << QPoint(30, 120);
  }
  void releasesOutsideTheWindowReachNothing() {
    QFETCH(QPoint, pressAt);
    rig->press(pressAt, Qt::RightButton);
    rig->release(kOutside, Qt::RightButton);
    QVERIFY(rig->menuRequests.empty());
    QCOMPARE(rig->display(), "0, ");
    // A parked picture is not reached inside the window either.
    QCOMPARE(rig->window().stack().entryAt(QPoint(232, 100)), &rig->entry(u"Faceplate"));
  }

  void handPointerOverTheKeysAndTheSwitchOnly_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("shape");
    QTest::newRow("T7") << QPoint(30, 120) << int(Qt::PointingHandCursor);
    QTest::newRow("Off") << QPoint(170, 20) << int(Qt::PointingHandCursor);
    QTest::newRow("Faceplate") << QPoint(5, 5) << int(Qt::ArrowCursor);
    QTest::newRow("Display") << QPoint(100, 60) << int(Qt::ArrowCursor);
    QTest::newRow("between keys") << QPoint(63, 120) << int(Qt::ArrowCursor);
  }
  void handPointerOverTheKeysAndTheSwitchOnly() {
    QFETCH(QPoint, at);
    QFETCH(int, shape);
    rig->move(at);
    QCOMPARE(int(rig->window().cursor().shape()), shape);
  }

  void theSwitchShowsItsTooltipAfterHalfASecondAndDropsItOnLeaving() {
    // The real tooltip timer is the thing under test here. The time is taken by polling
    // every few milliseconds; the window's timer may fire up to 5 % early (a coarse timer),
    // and the upper bound leaves 200 ms for a busy machine.
    QElapsedTimer rested;
    rested.start();
    rig->move(rig->centre(u"Off"));
    while (!QToolTip::isVisible() && rested.elapsed() < 2000) QTest::qWait(5);
    const qint64 shownAfter = rested.elapsed();
    QVERIFY2(shownAfter >= 475 && shownAfter < 700, qPrintable(QString::number(shownAfter)));
    QCOMPARE(QToolTip::text(), "OFF");
    // Off the switch the tip goes at once, not after Qt's usual lingering.
    rig->move(QPoint(100, 200));
    QVERIFY(!QToolTip::isVisible());
  }

  void theSwitchsTooltipGoesAtOnceWhenThePointerLeavesTheWindow() {
    rig->move(rig->centre(u"Off"));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 1000);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&rig->window(), &leave);
    QVERIFY(!QToolTip::isVisible());
    // Qt drops a move to where the pointer already is; leave the switch for the next test.
    rig->move(QPoint(100, 200));
  }

  void theSwitchShowsItsTooltipWhileTheBackSideWindowIsActive() {
    rig->program().views().Wiedenn1Click();
    QTRY_VERIFY(rig->program().views().form2()->isActiveWindow());
    rig->move(rig->centre(u"Off"));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 1000);
    QCOMPARE(QToolTip::text(), "OFF");
    QVERIFY(rig->program().views().form2()->isActiveWindow());
  }
};

TASTOLIX_GUI_TEST_MAIN(PointerTest)
#include "pointer_test.moc"
