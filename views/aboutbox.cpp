// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "aboutbox.h"

#include <QLayout>
#include <QMargins>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <array>

#include "desktop.h"

namespace tastolix::views {
namespace {

constexpr std::array<const char*, 10> kAboutLines{
    "Tastolix Vers. 1, Mod. 2.",
    "",
    "Ein Rechner mit nur 8 Stellen, gut für",
    "Stuttgart-21, bei den Kosten dürfe man",
    "mit mehr ja nicht rechnen. Schuld ist",
    "nur das System, das Risiko tragen alle.",
    "",
    "Achtung! 'Tastolix' ist nicht getestet,",
    "ob das Programm wirklich immer tut,",
    "was die Oberfläche verspricht.",
};

constexpr QPoint kAboutOffset{19, 29};

}  // namespace

QString aboutText() {
  // Qt's labels break lines at "\n"; a carriage return would be drawn as a blank.
  QStringList lines;
  for (const char* line : kAboutLines) lines << QString::fromUtf8(line);
  return lines.join(QLatin1Char('\n'));
}

QPoint aboutBoxPosition(QRect mainFrame, QSize boxSize, QMargins boxFrame, QRect screen,
                        bool canPlaceWindows) {
  if (!canPlaceWindows) {
    return mainFrame.center() - QPoint(boxSize.width() / 2, boxSize.height() / 2);
  }
  // The outer corner is placed, so the box is centred with its frame.
  const QSize outer = boxSize.grownBy(boxFrame);
  QPoint pos = mainFrame.topLeft() + kAboutOffset;
  if (pos.x() < 0) pos.setX(screen.left() + (screen.width() - outer.width()) / 2);
  if (pos.y() < 0) pos.setY(screen.top() + (screen.height() - outer.height()) / 2);
  return pos;
}

std::unique_ptr<QMessageBox> makeAboutBox(QWidget& mainWindow) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle),
                                    aboutText(), QMessageBox::NoButton, &mainWindow);
  box->setObjectName(QStringLiteral("AboutBox"));
  box->setTextFormat(Qt::PlainText);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  box->setWindowModality(Qt::ApplicationModal);

  // Lay the box out now, so its size is known for centring before it is first shown.
  box->ensurePolished();
  if (QLayout* layout = box->layout()) layout->activate();
  box->adjustSize();
  const QScreen* screen = mainWindow.screen();
  const QRect screenArea = screen ? screen->availableGeometry() : QRect();
  // The box's frame is not known before the window manager has framed it; it gets the
  // same title bar and borders as the main window.
  const QRect frame = mainWindow.frameGeometry();
  const QRect client = mainWindow.geometry();
  const QMargins boxFrame(client.left() - frame.left(), client.top() - frame.top(),
                          frame.right() - client.right(), frame.bottom() - client.bottom());
  box->move(
      aboutBoxPosition(frame, box->size(), boxFrame, screenArea, panel::platformPlacesWindows()));
  return box;
}

}  // namespace tastolix::views
