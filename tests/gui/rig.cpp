// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rig.h"

#include <QApplication>
#include <map>

namespace tastolix::testing {

const assets::AssetSet& sharedAssets() {
  static const assets::AssetSet set = assets::loadAll();
  return set;
}

Rig::Rig() {
  auto countdown = std::make_unique<ManualCountdown>();
  clock = countdown.get();
  program_ = std::make_unique<app::Program>(sound, std::move(countdown));
  if (auto* application = app::Application::instance()) {
    application->setErrorBox([this](const QString& text) { errorBoxes.push_back(text); });
  }
  QObject::connect(&window(), &panel::FrontPanel::contextMenuRequested, &window(),
                   [this](QPoint pos) {
                     menuRequests.push_back(pos);
                     if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                   });
  program_->show();
  window().activateWindow();
  if (!QTest::qWaitForWindowActive(&window())) qWarning("main window did not become active");
}

Rig::~Rig() {
  if (auto* application = app::Application::instance()) application->setErrorBox({});
  program_.reset();
  // Windows that the program closed are deleted later; let that happen between tests.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPoint Rig::centre(QStringView name) {
  return (entry(name).rect() & panel::kClientRect).center();
}

void Rig::press(QPoint pos, Qt::MouseButton button) {
  QTest::mousePress(handle(), button, Qt::NoModifier, pos);
}

void Rig::release(QPoint pos, Qt::MouseButton button) {
  QTest::mouseRelease(handle(), button, Qt::NoModifier, pos);
}

void Rig::move(QPoint pos) {
  QTest::mouseMove(handle(), pos);
}

void Rig::click(QPoint pos, Qt::MouseButton button) {
  press(pos, button);
  release(pos, button);
}

void Rig::doubleClick(QPoint pos) {
  QTest::mouseDClick(handle(), Qt::LeftButton, Qt::NoModifier, pos);
}

void Rig::clickKeys(std::string_view legends) {
  static const std::map<char, const char16_t*> names{
      {'0', u"T0"},   {'1', u"T1"},    {'2', u"T2"},   {'3', u"T3"},
      {'4', u"T4"},   {'5', u"T5"},    {'6', u"T6"},   {'7', u"T7"},
      {'8', u"T8"},   {'9', u"T9"},    {',', u"Tdot"}, {'+', u"Tadd"},
      {'-', u"Tsub"}, {'*', u"Tmult"}, {'/', u"Tdiv"}, {'C', u"Tclear"}};
  for (char c : legends) click(QStringView(names.at(c)));
}

void Rig::key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(handle(), k, modifiers);
}

QString Rig::pictureInView() {
  const auto& entries = window().stack().entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const QString name = (*it)->objectName();
    if (name.startsWith(u"Image") && (*it)->left() == 0) return name;
  }
  return {};
}

}  // namespace tastolix::testing
