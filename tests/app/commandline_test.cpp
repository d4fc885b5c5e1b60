// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line as parsed before any application object exists: options, zoom values,
// the messages for wrong arguments, and the scale factor handed to Qt.

#include <QtTest>

#include "commandline.h"

using tastolix::app::CommandLine;
using tastolix::app::parseCommandLine;
using tastolix::app::scaleFactorFor;
using Action = CommandLine::Action;

Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void runsWithGoodZoom_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("zoom");  // 0: no zoom given
    QTest::newRow("nothing") << QStringList{} << 0.0;
    QTest::newRow("lowest") << QStringList{"--zoom", "1"} << 1.0;
    QTest::newRow("one and a half") << QStringList{"--zoom", "1.5"} << 1.5;
    QTest::newRow("with equals sign") << QStringList{"--zoom=2"} << 2.0;
    QTest::newRow("three") << QStringList{"--zoom", "3"} << 3.0;
    QTest::newRow("two decimals") << QStringList{"--zoom", "1.25"} << 1.25;
    QTest::newRow("highest") << QStringList{"--zoom", "4"} << 4.0;
    QTest::newRow("highest with decimals") << QStringList{"--zoom", "4.000"} << 4.0;
    QTest::newRow("the last of two counts") << QStringList{"--zoom", "3", "--zoom", "2"} << 2.0;
  }
  void runsWithGoodZoom() {
    QFETCH(QStringList, args);
    QFETCH(double, zoom);
    const CommandLine line = parseCommandLine(QStringList{"/usr/bin/tastolix"} + args, "1.2.3");
    QCOMPARE(line.action, Action::Run);
    QCOMPARE(line.zoom.has_value(), zoom != 0.0);
    if (zoom != 0.0) QCOMPARE(*line.zoom, zoom);
  }

  void refusesWrongArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");  // must appear in the message
    for (const char* value : {"0.5", "0.99", "4.01", "5", "10", "0", "-1", "1,5", "1.", ".5", "+2",
                              "2e0", "0x2", "nan", "inf", "zwei", "", " 2"}) {
      QTest::addRow("zoom '%s'", value)
          << QStringList{"--zoom", value} << QStringLiteral("'%1'").arg(value);
    }
    QTest::newRow("zoom without value") << QStringList{"--zoom"} << "--zoom";
    QTest::newRow("unknown long option") << QStringList{"--fullscreen"} << "fullscreen";
    QTest::newRow("unknown short option") << QStringList{"-x"} << "x";
    QTest::newRow("a file name") << QStringList{"sums.txt"} << "sums.txt";
    QTest::newRow("value after a good zoom") << QStringList{"--zoom", "2", "3"} << "'3'";
  }
  void refusesWrongArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    const CommandLine line = parseCommandLine(QStringList{"/usr/bin/tastolix"} + args, "1.2.3");
    QCOMPARE(line.action, Action::Error);
    QVERIFY2(line.text.startsWith("tastolix: "), qPrintable(line.text));
    QVERIFY2(line.text.contains(named), qPrintable(line.text));
    QVERIFY2(line.text.endsWith("(see tastolix --help)"), qPrintable(line.text));
    QVERIFY2(!line.text.contains('\n'), qPrintable(line.text));
    QVERIFY(!line.zoom.has_value());
  }

  void answersHelpAndVersion_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help;
    QTest::newRow("-h") << QStringList{"-h"} << Action::Help;
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version;
    QTest::newRow("-v") << QStringList{"-v"} << Action::Version;
    QTest::newRow("help wins over a zoom") << QStringList{"--zoom", "2", "--help"} << Action::Help;
  }
  void answersHelpAndVersion() {
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    const CommandLine line = parseCommandLine(QStringList{"/usr/bin/tastolix"} + args, "1.2.3");
    QCOMPARE(line.action, action);
    if (action == Action::Version) {
      QCOMPARE(line.text, QStringLiteral("Tastolix 1.2.3\n"));
    } else {
      QVERIFY2(line.text.startsWith("Usage: tastolix [options]\n"), qPrintable(line.text));
      for (const char* option : {"--help", "--version", "--zoom <FACTOR>"})
        QVERIFY2(line.text.contains(option), option);
    }
  }

  void multipliesTheScaleFactorAlreadySet_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none set") << 2.0 << QByteArray() << QByteArray("2");
    QTest::newRow("fraction, none set") << 1.5 << QByteArray() << QByteArray("1.5");
    QTest::newRow("set to 2") << 1.5 << QByteArray("2") << QByteArray("3");
    QTest::newRow("set to 1.25") << 2.0 << QByteArray("1.25") << QByteArray("2.5");
    QTest::newRow("set with blanks") << 2.0 << QByteArray(" 1.5 ") << QByteArray("3");
    QTest::newRow("set to rubbish") << 2.0 << QByteArray("big") << QByteArray("2");
    QTest::newRow("set to zero") << 2.0 << QByteArray("0") << QByteArray("2");
    QTest::newRow("set below zero") << 2.0 << QByteArray("-1") << QByteArray("2");
  }
  void multipliesTheScaleFactorAlreadySet() {
    QFETCH(double, zoom);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, expected);
    QCOMPARE(scaleFactorFor(zoom, current), expected);
  }

  void setsTheScaleFactorOnlyWhenZoomed() {
    qputenv("QT_SCALE_FACTOR", "1.5");
    tastolix::app::applyZoom(parseCommandLine({"tastolix"}, "1"));
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.5"));
    tastolix::app::applyZoom(parseCommandLine({"tastolix", "--zoom", "2"}, "1"));
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("3"));
    qunsetenv("QT_SCALE_FACTOR");
    tastolix::app::applyZoom(parseCommandLine({"tastolix", "--zoom", "2"}, "1"));
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
  }
};

// No application object: the parser must work before one exists, as in main().
QTEST_APPLESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
