// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commandline.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QtGlobal>

namespace tastolix::app {

namespace {

constexpr auto kSummary =
    "An eight-digit, four-function pocket calculator, worked on a photograph of its face.";

// Qt's parser names the program from the QCoreApplication, which does not exist yet.
QString usageText(const QCommandLineParser& parser, const QString& program) {
  QString text = parser.helpText();
  text.replace(QStringLiteral("<executable_name>"), program);
  return text;
}

std::optional<double> readZoom(const QString& value) {
  static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
  if (!decimal.match(value).hasMatch()) return std::nullopt;
  bool ok = false;
  const double zoom = value.toDouble(&ok);
  if (!ok || zoom < kMinZoom || zoom > kMaxZoom) return std::nullopt;
  return zoom;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& version) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kSummary));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
  const QCommandLineOption zoom(
      QStringLiteral("zoom"),
      QStringLiteral("Show the windows as on a screen scaled by FACTOR, a number from 1 to 4 "
                     "(e.g. 1.5 or 2)."),
      QStringLiteral("FACTOR"));
  parser.addOption(help);
  parser.addOption(versionOption);
  parser.addOption(zoom);

  const QString program =
      arguments.isEmpty() ? QStringLiteral("tastolix") : arguments.first().section('/', -1);
  CommandLine line;
  const auto fail = [&](const QString& why) {
    line.action = CommandLine::Action::Error;
    line.text = QStringLiteral("%1: %2 (see %1 --help)").arg(program, why);
    return line;
  };
  if (!parser.parse(arguments)) return fail(parser.errorText().remove(QRegularExpression("\\.$")));
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
  if (parser.isSet(help)) {
    line.action = CommandLine::Action::Help;
    line.text = usageText(parser, program);
    return line;
  }
  if (parser.isSet(versionOption)) {
    line.action = CommandLine::Action::Version;
    line.text = QStringLiteral("Tastolix %1\n").arg(version);
    return line;
  }
  if (parser.isSet(zoom)) {
    // Given twice, the last one counts, as with most programs.
    const QString value = parser.values(zoom).constLast();
    line.zoom = readZoom(value);
    if (!line.zoom)
      return fail(QStringLiteral("--zoom needs a number from 1 to 4 with a full stop as "
                                 "decimal point, not '%1'")
                      .arg(value));
  }
  return line;
}

QByteArray scaleFactorFor(double zoom, const QByteArray& current) {
  bool ok = false;
  const double given = current.trimmed().toDouble(&ok);
  const double factor = ok && given > 0 ? given * zoom : zoom;
  return QByteArray::number(factor, 'g', 6);
}

void applyZoom(const CommandLine& line) {
  if (!line.zoom) return;
  qputenv("QT_SCALE_FACTOR", scaleFactorFor(*line.zoom, qgetenv("QT_SCALE_FACTOR")));
}

}  // namespace tastolix::app
