// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one fixture of the GUI tests: the real wired program (app::Program, exactly what main()
// builds) on the offscreen platform, with a sound sink that records what would be heard and
// a Timer1 clock that the test moves by hand. Pointer events go through the window system
// layer (QWindow), so Qt's own grab and double-click logic take part as on a desktop.

#include <QTest>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "frontpanel.h"
#include "program.h"
#include "soundsink.h"
#include "timer1.h"

namespace tastolix::testing {

// Every play(n), in order.
class RecordingSoundSink final : public panel::SoundSink {
 public:
  void play(int n) override { played.push_back(n); }
  std::vector<int> played;
};

// Timer1's clock under the test's control: advance() moves time on and fires the countdown
// at every period that falls due, as the real precise timer would.
class ManualCountdown final : public panel::CountdownBackend {
 public:
  void start(std::uint32_t ms) override {
    running_ = true;
    period_ = ms;
    due_ = now_ + ms;
    ++starts;
  }
  void stop() override { running_ = false; }
  void advance(std::uint64_t ms) {
    const std::uint64_t target = now_ + ms;
    while (running_ && due_ <= target) {
      now_ = due_;
      due_ += period_;
      fire();
    }
    now_ = target;
  }
  bool running() const { return running_; }
  // Milliseconds until the countdown fires; meaningful while running().
  std::uint64_t remaining() const { return due_ - now_; }
  int starts = 0;  // countdowns started since creation

 private:
  bool running_ = false;
  std::uint64_t now_ = 0, due_ = 0, period_ = 0;
};

// The decoded assets, loaded once per test process.
const assets::AssetSet& sharedAssets();

class Rig {
 public:
  Rig();
  ~Rig();

  app::Program& program() { return *program_; }
  panel::FrontPanel& window() { return program_->window(); }
  Calculator& calculator() { return program_->calculator(); }
  panel::Entry& entry(QStringView name) { return window().entry(name); }
  QWindow* handle() { return window().windowHandle(); }

  // Centre of an entry's visible part, in window coordinates.
  QPoint centre(QStringView name);

  // Pointer actions at a point of the window (outside the client area is allowed).
  void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton);
  void release(QPoint pos, Qt::MouseButton button = Qt::LeftButton);
  void move(QPoint pos);
  void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton);
  void click(QStringView name, Qt::MouseButton button = Qt::LeftButton) {
    click(centre(name), button);
  }
  void doubleClick(QPoint pos);

  // Clicks the keys named by their legends: "0".."9", "," "+" "-" "*" "/" "C".
  void clickKeys(std::string_view legends);

  // Keyboard: press and release one key on the main window.
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  QString display() { return QString::fromLatin1(entry(u"Display").caption()); }
  QString indicator() { return QString::fromLatin1(entry(u"EMG").caption()); }
  bool displayShown() { return entry(u"Display").isShown(); }
  // Which error picture is in view (left 0): "Image1", "Image2", "Image3" or "" for none;
  // the topmost when several are.
  QString pictureInView();

  RecordingSoundSink sound;
  ManualCountdown* clock = nullptr;  // owned by Timer1
  std::vector<QString> errorBoxes;   // texts shown in the error box
  // Every context-menu request; the menu that opened is closed again at once, so that the
  // next pointer event reaches the window.
  std::vector<QPoint> menuRequests;

 private:
  std::unique_ptr<app::Program> program_;
};

// A test main that runs `TestClass` with the program's own Application class.
#define TASTOLIX_GUI_TEST_MAIN(TestClass)               \
  int main(int argc, char** argv) {                     \
    tastolix::app::Application application(argc, argv); \
    TestClass test;                                     \
    QTEST_SET_MAIN_SOURCE_PATH                          \
    return QTest::qExec(&test, argc, argv);             \
  }

}  // namespace tastolix::testing
