#pragma once
// The main window `Form1`: the calculator's front panel.
//
// One top-level widget, fixed at 233 x 338 device-independent pixels (= design pixels), that
// owns the stack of pictures and labels (stack.h), routes the pointer to it under the rules
// below, runs the keyboard mapping, and carries out the engine's Feedback.
//
// Wiring (done by app/): construct, attachCalculator(), then setClipboard(); the views bind
// to the signals and to the entries (entry("Help"), entry("Splash") ...). Everything runs on
// the UI thread.
//
// Pointer rules (what the handlers rely on):
//  1. A press or release reaches the topmost shown entry whose rectangle holds the point;
//     nothing outside the client area is reached.
//  2. A left press captures the pointer for the entry pressed until the left release: every
//     pointer event in between, other buttons included, goes to it.
//  3. At the left release the captured entry gets clicked() (only when the release point
//     lies inside its rectangle as it is then) and then mouseUp().
//  4. Right and middle buttons capture nothing: their release goes to the topmost entry
//     under the pointer at that moment.
//  5. The second press of a double click is an ordinary press.
//  6. After a right release has been delivered, contextMenuRequested() is emitted.
//  7. When a modal window opens while the left button is held (message boxes, the error
//     box), or the context menu is requested, the captured entry at once gets its left
//     mouseUp() without a click.
//  8. The tooltip of `Off` ("OFF") shows after the pointer has rested on it 500 ms while the
//     window is active, and goes after 2500 ms or when the pointer leaves.
//  9. The pointing hand over the keys and `Off`, the arrow elsewhere, by the topmost entry.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "calculator.h"
#include "facepainter.h"
#include "feedback.h"
#include "soundsink.h"
#include "stack.h"
#include "timer1.h"

class QTimer;

namespace tastolix::panel {

class FrontPanel : public QWidget, public Feedback {
  Q_OBJECT
 public:
  // The pictures seen at start are decoded from `pictures` here, at the screen's density, the
  // others (error pictures, `Splash`, `Help`, other densities) when they are first painted
  // (facepainter.h); an exception from `pictures` escapes from there. `sound` must outlive the
  // panel; `countdown` is Timer1's clock (nullptr: the real precise timer).
  FrontPanel(PictureSource pictures, SoundSink& sound,
             std::unique_ptr<CountdownBackend> countdown = nullptr);
  ~FrontPanel() override;

  // The engine to drive; set once, before the first event.
  void attachCalculator(Calculator& calculator) { calculator_ = &calculator; }
  // The clipboard for Ctrl+C / Ctrl+V; nullptr (the default) makes them do nothing.
  void setClipboard(ClipboardPort* clipboard) { clipboard_ = clipboard; }
  // The labels' font (`Display` and `EMG`): a TrueType file's bytes, drawn at a character
  // height of 21 pixels. Until it is set the labels show no text.
  void setDisplayFont(const QByteArray& fontFile);
  // Tells FormActivate which top-level window is the back-side window: when the focus comes
  // to this window straight from a window for which `isBackside` is true, FormActivate runs.
  void setBacksideWindowPredicate(std::function<bool(const QWidget*)> isBackside) {
    isBackside_ = std::move(isBackside);
  }
  // Where an error that escapes one of the window's handlers is reported (a clipboard that
  // cannot be opened): caught here, at the window, so that it never unwinds through the
  // toolkit's own frames. Without a report the error goes on to the event loop.
  void setErrorReport(std::function<void(const QString& what)> report) {
    errorReport_ = std::move(report);
  }
  // How showProgramError shows its box (default: a plain modal QMessageBox titled "Tastolix").
  void setProgramErrorBox(std::function<void(const QString&)> box) {
    programErrorBox_ = std::move(box);
  }

  // The stack and its entries by design name ("T7", "Display", "Help" ...); entry() throws
  // std::out_of_range for an unknown name.
  FaceStack& stack() { return stack_; }
  const FaceStack& stack() const { return stack_; }
  Entry& entry(QStringView name) const;
  Entry& key(KeyId key) const { return *keys_[static_cast<std::size_t>(key)]; }
  Timer1& timer1() { return timer1_; }
  // The help flag: the Tag of `Help`.
  bool helpFlag() const { return entry(u"Help").tag() != 0; }
  bool pasteEnabled() const { return pasteEnabled_; }
  // The pointer's current capture (rule 2), nullptr when none; for tests.
  const Entry* capturedEntry() const { return captured_.data(); }
  // What draws the face; for tests.
  const FacePainter& facePainter() const { return painter_; }

  // The handlers, callable as the keyboard and the views need them.
  void MouseDn(Entry& sender, Qt::MouseButton button);
  void MUp();
  void SplashMouseUp();
  void OffMouseDown(Qt::MouseButton button);
  void OffMouseUp(Qt::MouseButton button);
  void Timer1Timer();
  void FormActivate();
  // Presses key picture `key` as a left press would (the keyboard's path into MouseDn).
  void pressKeyPicture(KeyId key) { MouseDn(this->key(key), Qt::LeftButton); }

  // Feedback
  void setDisplayCaption(std::string_view text) override;
  void setIndicator(std::string_view text) override;
  void blink() override;
  void showErrorPicture(ErrorPicture picture, int intervalMs) override;
  void playSound(int n) override;
  void setPasteEnabled(bool enabled) override;
  void showProgramError(std::string_view text) override;

 signals:
  // Open the context menu with its top-left corner at `globalPos` (right release, Menu key).
  void contextMenuRequested(QPoint globalPos);
  // The engine's setPasteEnabled, only when the state changes.
  void pasteEnabledChanged(bool enabled);
  // FormActivate has run.
  void activated();
  // The window has painted for the first time (start-up work that can wait goes after it).
  void firstPainted();
  // The window has been closed (Off, Q, "Ende", the title bar): the program must end.
  void closed();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void damage(QRect area);
  void pointerDown(Qt::MouseButton button, QPoint pos);
  void pointerUp(Qt::MouseButton button, QPoint pos, QPoint globalPos);
  void cancelCapture();
  void hover(QPoint pos);
  void showOffTip();
  void focusWindowChanged(QWindow* window);
  void cameToFront();
  void announceChanges();

  FaceStack stack_;
  std::array<Entry*, kKeyCount> keys_{};
  Entry* display_ = nullptr;
  Entry* indicator_ = nullptr;
  Entry* splash_ = nullptr;
  Entry* help_ = nullptr;
  Entry* off_ = nullptr;
  std::array<Entry*, 3> errorPictures_{};  // Image1, Image2, Image3

  SoundSink& sound_;
  Timer1 timer1_;
  Calculator* calculator_ = nullptr;
  ClipboardPort* clipboard_ = nullptr;
  bool pasteEnabled_ = true;
  FacePainter painter_;
  std::function<void(const QString&)> programErrorBox_;
  std::function<void(const QString&)> errorReport_;

  QRect pendingDamage_;  // repaint already requested for this area
  bool announcePending_ = false;
  bool painted_ = false;
  std::string announcedCaption_;  // what screen readers were last told
  bool announcedError_ = false;
  QPointer<Entry> captured_;
  Entry* hovered_ = nullptr;
  bool handShown_ = false;
  QPoint lastPointer_{-1, -1};
  QTimer* tipTimer_ = nullptr;

  std::function<bool(const QWidget*)> isBackside_;
  bool everActivated_ = false;
  QPointer<QWindow> lastOtherWindow_;
};

}  // namespace tastolix::panel
