// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The back-side window moved between screens of different pixel ratios, on Qt's offscreen
// platform set up with three screens side by side (backside_screens.json) whose logical DPI
// makes Qt scale them by 1, 2 and 3. The photo must come from the set of the screen the window
// is on, whatever event the Qt version reports the change with: Qt 6.4 sends a screen change,
// Qt 6.8 first a ratio change and then the screen change.

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "assets.h"
#include "backside.h"
#include "facepainter.h"

using tastolix::views::TForm2;

class BacksideScreensTest : public QObject {
  Q_OBJECT

 private slots:
  void thePhotoFollowsTheScreensRatio() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 3);
    TForm2 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* backside = form.findChild<QLabel*>(QStringLiteral("Backside"));
    QVERIFY(backside);
    // There and back again: every change of ratio, up and down.
    for (int index : {0, 1, 2, 1, 0, 2, 0}) {
      QScreen* screen = screens.at(index);
      const int k = index + 1;
      QCOMPARE(screen->devicePixelRatio(), qreal(k));
      form.move(screen->geometry().topLeft() + QPoint(20, 20));
      QTRY_COMPARE(form.screen(), screen);
      QTRY_COMPARE(form.devicePixelRatioF(), qreal(k));
      QTRY_COMPARE(backside->pixmap().devicePixelRatio(), qreal(k));
      const QImage shown = backside->pixmap().toImage();
      QCOMPARE(shown.size(), QSize(233 * k, 337 * k));
      const QImage photo = tastolix::assets::decodePicture("Backside", k)
                               .convertToFormat(shown.format())
                               .copy(0, 0, 233 * k, 337 * k);
      QVERIFY2(shown == photo, qPrintable(QStringLiteral("on screen %1").arg(screen->name())));
    }
  }
};

QTEST_MAIN(BacksideScreensTest)
#include "backside_screens_test.moc"
