#include "backside.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <array>

#include "assets.h"

namespace tastolix::views {
namespace {

// The notes, in creation order (= stacking order, later above earlier). Width 0: the label
// takes the width of its one line. Size 0: the window's font.
struct NoteDesign {
  const char* name;
  int left, top, width;
  int pixelSize;
  bool bold;
  bool wrap;
  const char* text;
};

constexpr std::array<NoteDesign, 6> kNotes{{
    {"Label1", 240, 32, 198, 17, false, true,
     "Trotz der Ähnlichkeit mit einem Kalvor Q40 weichen Bedienung (Subtraktion) u. ggf. "
     "Ergebnisse z. T. ab."},
    {"Label2", 240, 152, 201, 17, false, true,
     "Kettenrechnungen sind möglich, ohne Rücksicht auf Operatorenhierarchie. So ist 1+2*3=9 "
     "nicht 7 wie bei anderen Rechnern."},
    {"Label3", 240, 112, 198, 17, true, true, "Rechen mit Konstanten ist nicht nachgemacht."},
    {"Label4", 240, 248, 201, 17, false, true,
     "Nach einem Fehler die Taste C drücken. Dann kann ein neuer Operand oder ein neuer "
     "Operator und Operand eingegeben werden. Oder nochmals C drücken um die Rechnung komplett "
     "abzubrechen."},
    {"Label5", 8, 376, 0, 0, false, false, "Nach einem Foto von Ansgar Tollen."},
    {"Label6", 8, 8, 0, 18, true, false, "Ceci n'est pas une pipe, es ist nur eine Simulation."},
}};

constexpr QRect kBacksideRect{0, 32, 233, 337};
constexpr int kWindowFontPixels = 12;

}  // namespace

TForm2::TForm2() : QWidget(nullptr) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Die Kehrseite"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);  // only the main window ends the program
  setContextMenuPolicy(Qt::NoContextMenu);

  QFont windowFont(assets::noteFontFamily());
  windowFont.setPixelSize(kWindowFontPixels);
  setFont(windowFont);

  auto* backside = new QLabel(this);
  backside->setObjectName(QStringLiteral("Backside"));
  // The back-plate photo is one row taller than the picture: its last row is cut off.
  const QImage photo = assets::decodePicture("Backside");
  backside->setPixmap(
      QPixmap::fromImage(photo.copy(0, 0, kBacksideRect.width(), kBacksideRect.height())));
  backside->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  backside->setGeometry(kBacksideRect);

  for (const NoteDesign& note : kNotes) {
    makeNote(note.name, QRect(note.left, note.top, note.width, 0), note.pixelSize, note.bold,
             note.wrap, note.text);
  }

  resize(kClientSize);
  move(kDesignedPosition);
}

QLabel* TForm2::makeNote(const char* name, QRect rect, int pixelSize, bool bold, bool wrap,
                         const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setAutoFillBackground(true);  // opaque, on the window's background colour
  if (pixelSize > 0) {
    QFont f(assets::noteFontFamily());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
  }
  if (wrap) {
    // Keeps its width, wraps at word boundaries, takes the height of the wrapped text.
    label->setWordWrap(true);
    label->setGeometry(rect.left(), rect.top(), rect.width(), label->heightForWidth(rect.width()));
  } else {
    label->move(rect.topLeft());
    label->adjustSize();
  }
  return label;
}

void TForm2::closeEvent(QCloseEvent* event) {
  // FormClose: let the close go ahead (WA_DeleteOnClose frees the window afterwards, from
  // the event loop) and tell the owner at once.
  event->accept();
  emit formClosed();
}

}  // namespace tastolix::views
