// quarnel-cli as a user runs it: a process over local pages and a server on 127.0.0.1, compared with the
// same runs through the window's commands.
#include "cli/clioptions.h"
#include "engine/mainstate.h"
#include "engine/modes/alllines.h"
#include "engine/modes/between.h"
#include "engine/modes/betweenstate.h"
#include "engine/modes/linefilters.h"
#include "engine/modes/linesbynumber.h"
#include "engine/modes/textset.h"
#include "fakes/fakehost.h"
#include "output/alignedtable.h"
#include "output/resumerecord.h"
#include "output/rowstream.h"
#include "output/textfilewriter.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/systemclock.h"
#include "support/localhttpserver.h"
#include "support/smalltmpfs.h"
#include "wiring/pagebrowser.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
};

const QByteArray PageA = "<html><body><p>Alpha line</p><p>Shared line</p><p>tab\there \"quoted\"</p>"
                         "<script>document.write('<p>Written alpha</p>')</script></body></html>";
const QByteArray PageB = "<html><body><p>Beta line</p><p>Shared line</p><pre>[one\ntwo]</pre></body></html>";

class Cli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new LocalHttpServer;
        ASSERT_TRUE(server->start());
        server->setPage(QStringLiteral("/b.html"), PageB);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    Cli() {
        QFile a(dir.filePath(QStringLiteral("a.html")));
        a.open(QIODevice::WriteOnly);
        a.write(PageA);
        sources = {a.fileName(), server->base() + QStringLiteral("/b.html")};
    }

    // Runs the program while this process keeps serving pages.
    CliRun cli(const QStringList& arguments, const QByteArray& input = {}, const QString& workingDir = {},
               const QString& program = QStringLiteral(QUARNEL_CLI),
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        QProcess process;
        process.setWorkingDirectory(workingDir);
        process.setProcessEnvironment(environment);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        loop.exec();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // The same run through the window's command, saved as "Save Results As Text File" saves it.
    QByteArray windowRun(const std::function<void(Host&, MainState&)>& command, bool rendered, bool keep,
                         bool source) {
        FakeHost f;
        QtEventPump pump;
        SystemClock clock;
        PagesHost wired(pump, clock, f.state, f.services());
        Host& host = wired.host;
        if (rendered)
            f.state.selectOption2();
        f.state.setCheck1(keep ? 1 : 0);
        f.state.setCheck14(source ? 1 : 0);
        for (const QString& s : sources)
            f.state.urls.append(s);
        command(host, f.state);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TextFileWriter writer(&buffer);
        writeAlignedTable(f.dialogs, pump, f.state.results, QString(), nullptr, writer);
        return buffer.data();
    }

    static LocalHttpServer* server;
    QTemporaryDir dir;
    QStringList sources;
};
LocalHttpServer* Cli::server = nullptr;

} // namespace

TEST_F(Cli, EveryModeGivesTheRowsTheWindowGives) {
    struct Case {
        QStringList arguments;
        std::function<void(Host&, MainState&)> command;
        bool rendered, keep, source;
    };
    const QList<Case> cases = {
        {{QStringLiteral("--mode"), QStringLiteral("all")}, runAllLines, false, false, false},
        {{QStringLiteral("--mode"), QStringLiteral("all"), QStringLiteral("--rendered"),
          QStringLiteral("--show-source")},
         runAllLines,
         true,
         false,
         true},
        {{QStringLiteral("--mode"), QStringLiteral("containing"), QStringLiteral("--text"),
          QStringLiteral("LINE"), QStringLiteral("--rendered"), QStringLiteral("--keep-duplicates")},
         [](Host& h, MainState& s) {
             s.setText1(QStringLiteral("LINE"));
             runLinesContaining(h, s);
         },
         true,
         true,
         false},
        {{QStringLiteral("--mode"), QStringLiteral("not-containing"), QStringLiteral("--text"),
          QStringLiteral("line"), QStringLiteral("--rendered")},
         [](Host& h, MainState& s) {
             s.setText2(QStringLiteral("line"));
             runLinesNotContaining(h, s);
         },
         true,
         false,
         false},
        {{QStringLiteral("--mode"), QStringLiteral("numbers"), QStringLiteral("--numbers"),
          QStringLiteral("2,1"), QStringLiteral("--rendered")},
         [](Host& h, MainState& s) {
             s.setText5(QStringLiteral("2,1"));
             runLinesByNumber(h, s);
         },
         true,
         false,
         false},
        {{QStringLiteral("--mode"), QStringLiteral("between"), QStringLiteral("--start"),
          QStringLiteral("<p>"), QStringLiteral("--end"), QStringLiteral("</p>"),
          QStringLiteral("--no-include-end")},
         [](Host& h, MainState& s) {
             BetweenState b;
             b.setStartWith(QStringLiteral("<p>"));
             b.setEndWith(QStringLiteral("</p>"));
             b.setCheck22(0);
             ExtractBetween::runBetween(h, s, b);
         },
         false,
         false,
         false},
        {{QStringLiteral("--mode"), QStringLiteral("text-set"), QStringLiteral("--text"),
          QStringLiteral("alpha"), QStringLiteral("--text"), QStringLiteral("shared"),
          QStringLiteral("--rendered"), QStringLiteral("--keep-duplicates")},
         [](Host& h, MainState& s) {
             TextSetState set;
             set.append(QStringLiteral("alpha"));
             set.append(QStringLiteral("shared"));
             ExtractTextSets::runTextSet(h, s, set);
         },
         true,
         true,
         false},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments + sources);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(QLatin1Char(' ')).toStdString()
                                   << run.err.toStdString();
        const QByteArray expected = windowRun(c.command, c.rendered, c.keep, c.source);
        EXPECT_EQ(run.out, expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_GT(expected.count('\n'), 1) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(Cli, AnUnreachableAddressIsReportedAndTheRestIsStillWritten) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString gone = QStringLiteral("127.0.0.1:%1/gone.html").arg(closed.serverPort());
    closed.close();
    // From standard input, with the formats that are not the default.
    const QByteArray list =
        (gone + QStringLiteral("\r\n") + sources.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    const CliRun run = cli({QStringLiteral("--input"), QStringLiteral("-"), QStringLiteral("--rendered"),
                            QStringLiteral("--format"), QStringLiteral("comma")},
                           list);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count('\n'), 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.split('\n').at(1).startsWith("quarnel-cli: 3 sources, 2 loaded, 1 failed, "))
        << run.err.toStdString();
    // One plain line: the source and the reason, no location and no trailer for a message box.
    EXPECT_TRUE(run.err.startsWith("quarnel-cli: " + gone.toUtf8() +
                                   ": the connection was refused (net::ERR_CONNECTION_REFUSED)\n"))
        << run.err.toStdString();
    const CliRun verbose = cli({QStringLiteral("--verbose"), gone});
    EXPECT_TRUE(verbose.err.contains(
        "quarnel-cli: " + gone.toUtf8() +
        ": the connection was refused (net::ERR_CONNECTION_REFUSED) (in Extract1.GetWebBrowserText at line "
        "100)\n"))
        << verbose.err.toStdString();
    // The run's own lines only: the block lists' count, the report, the summary and "Done.", none of the
    // engine's.
    EXPECT_EQ(verbose.err.count('\n'), 4) << verbose.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Alpha line,Shared line,")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith(",\r\n"));
}

TEST_F(Cli, JsonLinesRoundTripTabsQuotesAndLineBreaks) {
    const QStringList arguments{QStringLiteral("--mode"),
                                QStringLiteral("between"),
                                QStringLiteral("--start"),
                                QStringLiteral("<p>"),
                                QStringLiteral("--end"),
                                QStringLiteral("</p>"),
                                QStringLiteral("--format"),
                                QStringLiteral("jsonl"),
                                QStringLiteral("--keep-duplicates"),
                                QStringLiteral("--no-include-start"),
                                QStringLiteral("--no-include-end")};
    const CliRun run = cli(arguments + sources);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList texts, origins;
    for (const QByteArray& line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        texts << object.value(QStringLiteral("text")).toString();
        origins << object.value(QStringLiteral("source")).toString();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("tab\there \"quoted\"")));
    EXPECT_EQ(origins.first(), sources.first());
    EXPECT_EQ(origins.last(), sources.last());

    // A fragment spanning a line break comes back with its CR LF.
    const CliRun pre = cli({QStringLiteral("--mode"), QStringLiteral("between"), QStringLiteral("--start"),
                            QStringLiteral("["), QStringLiteral("--end"), QStringLiteral("]"),
                            QStringLiteral("--format"), QStringLiteral("jsonl"), sources.last()});
    EXPECT_EQ(QJsonDocument::fromJson(pre.out.trimmed()).object().value(QStringLiteral("text")).toString(),
              QStringLiteral("[one\r\ntwo]"));

    // CSV that Python's csv module reads back to the same records as the JSON lines, commas, quotes and line
    // breaks included; and three shards of a list that together give the one run's records.
    const QStringList csvArguments =
        arguments.mid(0, arguments.indexOf(QStringLiteral("--format"))) +
        QStringList{QStringLiteral("--keep-duplicates"), QStringLiteral("--no-include-start"),
                    QStringLiteral("--no-include-end")};
    const QStringList three = sources + QStringList{sources.first()};
    const auto csvRecords = [&](const QStringList& extra) {
        const CliRun csv =
            cli(csvArguments + QStringList{QStringLiteral("--format"), QStringLiteral("csv")} + extra);
        QProcess python;
        python.start(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import csv, io, json, sys\n"
                 "rows = list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode(), newline='')))\n"
                 "assert rows[0] == ['source', 'text'], rows[0]\n"
                 "print(json.dumps(rows[1:]))\n")});
        python.write(csv.out);
        python.closeWriteChannel();
        python.waitForFinished();
        QStringList records;
        for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
            records << row.toArray().at(0).toString() + QStringLiteral(" | ") +
                           row.toArray().at(1).toString();
        return records;
    };
    const QStringList whole = csvRecords(three);
    QStringList fromJson;
    for (const QByteArray& line : cli(arguments + three).out.split('\n'))
        if (!line.isEmpty())
            fromJson << QJsonDocument::fromJson(line).object().value(QStringLiteral("source")).toString() +
                            QStringLiteral(" | ") +
                            QJsonDocument::fromJson(line).object().value(QStringLiteral("text")).toString();
    EXPECT_EQ(whole, fromJson);
    EXPECT_TRUE(whole.join(QLatin1Char('\n')).contains(QStringLiteral("tab\there \"quoted\"")));
    QStringList sharded;
    for (const char* shard : {"1/3", "2/3", "3/3"})
        sharded += csvRecords(QStringList{QStringLiteral("--shard"), QLatin1String(shard)} + three);
    QStringList sortedWhole = whole;
    sortedWhole.sort();
    sharded.sort();
    EXPECT_EQ(sharded, sortedWhole);
    EXPECT_EQ(cli({QStringLiteral("--shard"), QStringLiteral("4/3"), sources.first()}).exitCode, 2);

    // A file named relative to where the command runs is that file, named by its whole path.
    const CliRun relative = cli({QStringLiteral("--format"), QStringLiteral("jsonl"),
                                 QStringLiteral("--rendered"), QStringLiteral("a.html")},
                                {}, dir.path());
    ASSERT_EQ(relative.exitCode, 0) << relative.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(relative.out.split('\n').first())
                  .object()
                  .value(QStringLiteral("source"))
                  .toString(),
              sources.first());
}

// The manual page names every option the parser knows, and none it does not.
TEST_F(Cli, TheManualPageNamesEveryOption) {
    const CliRun help = cli({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    QFile page(QStringLiteral(QUARNEL_MANUAL));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString manual =
        QString::fromUtf8(page.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const auto optionsIn = [](const QString& text, const QRegularExpression& line) {
        QSet<QString> names;
        for (const QString& row : text.split(QLatin1Char('\n')))
            for (auto m = line.globalMatch(row); m.hasNext();)
                names.insert(m.next().captured(1));
        return names;
    };
    const QSet<QString> parsed = optionsIn(QString::fromUtf8(help.out),
                                           QRegularExpression(QStringLiteral("^  (?:-\\w, )?--([a-z-]+)")));
    const QSet<QString> described =
        optionsIn(manual, QRegularExpression(QStringLiteral("^\\.B[IR]? (?:-\\w[ \",]*)?--([a-z-]+)")));
    EXPECT_GE(parsed.size(), 30);
    EXPECT_EQ(described, parsed);
}

TEST_F(Cli, UsageErrorsExitWithTwoAndOneLine) {
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--mode"), QStringLiteral("sideways"), QStringLiteral("x")},
          QStringList{QStringLiteral("--mode"), QStringLiteral("numbers"), QStringLiteral("x")},
          QStringList{QStringLiteral("--format"), QStringLiteral("xml"), QStringLiteral("x")},
          QStringList{QStringLiteral("--resume"), QStringLiteral("--format"), QStringLiteral("jsonl"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("--header"), QStringLiteral("no colon"), QStringLiteral("x")},
          QStringList{QStringLiteral("--proxy"), QStringLiteral("ftp://user:secret@host"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("--cookies"), QStringLiteral("/no/such/cookies.txt"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("--retries"), QStringLiteral("11"), QStringLiteral("x")},
          QStringList{QStringLiteral("--per-host"), QStringLiteral("0"), QStringLiteral("x")},
          QStringList{QStringLiteral("--block-list"), QStringLiteral("/no/such/list.txt"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("--block-list"), QStringLiteral(QUARNEL_MANUAL), QStringLiteral("x")},
          QStringList{QStringLiteral("--no-block"), QStringLiteral("--block-list"), QStringLiteral("f"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("--no-such-option")}, QStringList{}}) {
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.contains("secret")) << "a proxy's password is never printed";
    }
    const CliRun version = cli({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("quarnel-cli "));

    // Checked before anything loads, and without a process: every bad value is a usage error of one line.
    QDir(dir.path()).mkdir(QStringLiteral("pages"));
    const QString here = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto error = [](QStringList arguments) {
        try {
            arguments.prepend(QStringLiteral("quarnel-cli"));
            parseCliOptions(arguments, QStringLiteral("1"));
            return QString();
        } catch (const UsageError& usage) {
            return usage.message;
        }
    };
    const QString numbers = QStringLiteral(
        "--numbers takes line numbers from 1 to 32767 separated by commas, such as 1,3,4 (not '%1')");
    for (const char* bad : {"abc", "1,,2", "nan", "-5", "0", "2.5", "1e3", "40000"})
        EXPECT_EQ(error({QStringLiteral("--mode"), QStringLiteral("numbers"), QStringLiteral("--numbers"),
                         QLatin1String(bad), QStringLiteral("x")}),
                  numbers.arg(QLatin1String(bad)));
    EXPECT_EQ(error({QStringLiteral("--mode"), QStringLiteral("numbers"), QStringLiteral("--numbers"),
                     QStringLiteral(" 1, 3,4 "), QStringLiteral("x")}),
              QString());
    EXPECT_EQ(error({QStringLiteral("--shard"), QStringLiteral("3/2"), QStringLiteral("x")}),
              QStringLiteral("--shard takes K/N with 1 <= K <= N, such as 2/4"));
    EXPECT_EQ(error({QStringLiteral("--jobs"), QStringLiteral("17"), QStringLiteral("x")}),
              QStringLiteral("--jobs takes a whole number from 1 to 16"));
    for (const char* bad : {"1280", "1280x", "x720", "99x720", "1280x9000", "1280x720x1", "wide"})
        EXPECT_EQ(
            error({QStringLiteral("--view-size"), QLatin1String(bad), QStringLiteral("x")}),
            QStringLiteral("--view-size takes WIDTHxHEIGHT in pixels from 100 to 8192, such as 1280x720"))
            << bad;
    EXPECT_EQ(error({QStringLiteral("pages")}),
              QStringLiteral("pages is a folder: use --folder pages to add its HTML files"));
    EXPECT_EQ(error({QStringLiteral("pages/")}),
              QStringLiteral("pages/ is a folder: use --folder pages/ to add its HTML files"));
    const CliOptions fine = parseCliOptions(
        {QStringLiteral("quarnel-cli"), QStringLiteral("a.html"), QStringLiteral("example.com/")},
        QStringLiteral("1"));
    EXPECT_EQ(fine.sources,
              QStringList({dir.filePath(QStringLiteral("a.html")), QStringLiteral("example.com/")}));
    EXPECT_EQ(QSize(fine.viewWidth, fine.viewHeight), QSize(1280, 720));
    QDir::setCurrent(here);

    // The size every page is laid out at.
    QFile sized(dir.filePath(QStringLiteral("sized.html")));
    ASSERT_TRUE(sized.open(QIODevice::WriteOnly));
    sized.write("<body><script>document.write(innerWidth + 'x' + innerHeight)</script></body>");
    sized.close();
    EXPECT_TRUE(cli({QStringLiteral("--rendered"), sized.fileName()}).out.contains("\n1280x720"));
    EXPECT_TRUE(cli({QStringLiteral("--rendered"), QStringLiteral("--view-size"), QStringLiteral("800x600"),
                     sized.fileName()})
                    .out.contains("\n800x600"));
}

// quarnel-cli never shows anything, so a display that is gone does not stop it. An engine part that is not
// installed (here the QML module QtQml.WorkerScript, hidden by a qt.conf beside a copy of the program) is
// one line at start-up that names its package, not one failure per page.
TEST_F(Cli, NeedsNoDisplayAndNamesAMissingEnginePartOnce) {
    QProcessEnvironment staleDisplay = QProcessEnvironment::systemEnvironment();
    staleDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    staleDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":77"));
    const CliRun shown = cli({QStringLiteral("--rendered"), sources.first()}, {}, {},
                             QStringLiteral(QUARNEL_CLI), staleDisplay);
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains("Written alpha"));

    const QDir real(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    QDir shadow(dir.filePath(QStringLiteral("qml")));
    ASSERT_TRUE(shadow.mkpath(QStringLiteral("QtQml")));
    for (const QString& entry : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QStringLiteral("QtQml"))
            QFile::link(real.filePath(entry), shadow.filePath(entry));
    for (const QString& entry :
         QDir(real.filePath(QStringLiteral("QtQml"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QStringLiteral("WorkerScript"))
            QFile::link(real.filePath(QStringLiteral("QtQml/") + entry),
                        shadow.filePath(QStringLiteral("QtQml/") + entry));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    const QString program = dir.filePath(QStringLiteral("bin/quarnel-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUARNEL_CLI), program));
    QFile conf(dir.filePath(QStringLiteral("bin/qt.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    QTextStream paths(&conf);
    paths << "[Paths]\nPrefix=" << QLibraryInfo::path(QLibraryInfo::PrefixPath)
          << "\nQmlImports=" << shadow.path();
    const std::pair<const char*, QLibraryInfo::LibraryPath> kept[] = {
        {"Libraries", QLibraryInfo::LibrariesPath},
        {"LibraryExecutables", QLibraryInfo::LibraryExecutablesPath},
        {"Plugins", QLibraryInfo::PluginsPath},
        {"ArchData", QLibraryInfo::ArchDataPath},
        {"Data", QLibraryInfo::DataPath},
        {"Translations", QLibraryInfo::TranslationsPath}};
    for (const auto& [key, path] : kept)
        paths << '\n' << key << '=' << QLibraryInfo::path(path);
    paths.flush();
    conf.close();
    const CliRun missing =
        cli({QStringLiteral("--rendered"), sources.first(), sources.last()}, {}, {}, program);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(
        missing.err,
        "quarnel-cli: pages cannot be loaded: the QML module QtQml.WorkerScript is not installed (Debian "
        "package qml6-module-qtqml-workerscript)\n");
    EXPECT_TRUE(missing.out.isEmpty());
}

// An output that is not a regular file (a named pipe here; a device the same) is written directly and stays
// what it was, in every layout; a device that refuses the rows is said once, with status 1. A terminal on
// standard error gets the progress lines.
TEST_F(Cli, OutputsThatAreNotFilesStayWhatTheyAreAndProgressGoesToATerminal) {
    const QString pipe = dir.filePath(QStringLiteral("rows.pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const char* format : {"aligned", "comma", "table"}) {
        SCOPED_TRACE(format);
        QProcess reader; // the other end of the pipe, as a script would hold it
        reader.start(QStringLiteral("cat"), {pipe});
        ASSERT_TRUE(reader.waitForStarted());
        const CliRun run = cli({QStringLiteral("--format"), QLatin1String(format), QStringLiteral("--output"),
                                pipe, sources.first()});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_TRUE(reader.state() == QProcess::NotRunning || reader.waitForFinished(30000));
        EXPECT_TRUE(reader.readAllStandardOutput().contains("Alpha line"));
        EXPECT_TRUE(QFileInfo::exists(pipe) && !QFileInfo(pipe).isFile()) << "the pipe was replaced";
    }
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        for (const char* format : {"aligned", "comma", "table"}) {
            const CliRun full =
                cli({QStringLiteral("--format"), QLatin1String(format), QStringLiteral("--output"),
                     QStringLiteral("/dev/full"), QStringLiteral("--quiet"), sources.first()});
            EXPECT_EQ(full.exitCode, 1) << format;
            EXPECT_EQ(full.err.count('\n'), 1) << format << ": " << full.err.toStdString();
        }
    }

    // script(1) gives the program a terminal on standard error. (Local pages only: this process does not
    // serve while it waits here.)
    QProcess terminal;
    terminal.start(QStringLiteral("script"),
                   {QStringLiteral("-qec"),
                    QStringLiteral("%1 --format jsonl %2 %3 >/dev/null")
                        .arg(QStringLiteral(QUARNEL_CLI), sources.first(), sources.first()),
                    QStringLiteral("/dev/null")});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_TRUE(shown.contains("[1/2] Processing: ") && shown.contains("[2/2] Processing: "))
        << shown.toStdString();
}

namespace {
// The living processes below `root`, by /proc: the engine's zygotes, renderers and helpers.
QList<qint64> descendantsOf(qint64 root) {
    QMultiHash<qint64, qint64> children;
    QHash<qint64, char> states;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!entry.toLongLong() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        children.insert(fields.value(1).toLongLong(), entry.toLongLong());
        states.insert(entry.toLongLong(), fields.value(0).isEmpty() ? 0 : fields.value(0).at(0));
    }
    QList<qint64> found, pending{root};
    while (!pending.isEmpty())
        for (qint64 child : children.values(pending.takeFirst())) {
            if (states.value(child) != 'Z')
                found << child;
            pending << child;
        }
    return found;
}

bool anyAlive(const QList<qint64>& pids) {
    for (qint64 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            if (line.mid(line.lastIndexOf(')') + 2, 1) != "Z")
                return true;
        }
    }
    return false;
}
} // namespace

// SIGTERM or SIGINT mid-page stops the run as Stop does: what was found is written, the status says which
// signal it was. No engine process outlives the program, then or after a normal end.
TEST_F(Cli, ASignalStopsTheRunAndEveryEngineProcessEndsWithTheProgram) {
    LocalHttpServer::Reply hang;
    hang.delayMs = -1;
    server->setReply(QStringLiteral("/hang.html"), hang);
    for (const int signal : {0, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess process;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // The signal comes once the first page's rows are out and the second page hangs, however long the
        // machine took to get there.
        QByteArray out;
        QList<qint64> engine;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
            out += process.readAllStandardOutput();
            if (engine.isEmpty() && out.contains("Beta line")) {
                engine = descendantsOf(process.processId());
                if (signal)
                    ::kill(pid_t(process.processId()), signal);
            }
        });
        process.start(QStringLiteral(QUARNEL_CLI),
                      {QStringLiteral("--page-timeout"), QString::number(signal ? 600 : 2),
                       QStringLiteral("--format"), QStringLiteral("jsonl"), sources.last(),
                       server->base() + QStringLiteral("/hang.html")});
        loop.exec();
        EXPECT_EQ(process.exitCode(), signal ? 128 + signal : 1);
        EXPECT_TRUE(out.contains("Beta line"));
        const QList<QByteArray> messages = process.readAllStandardError().trimmed().split('\n');
        const QByteArray lastMessage = messages.value(messages.size() - 2);
        EXPECT_TRUE(signal ? lastMessage == "Stopped."
                           : lastMessage.contains("/hang.html: the page did not answer"))
            << lastMessage.toStdString();
        EXPECT_EQ(messages.last().endsWith(" s (stopped)"), signal != 0) << messages.last().toStdString();
        EXPECT_GE(engine.size(), 2); // the engine had started its processes
        QElapsedTimer waited;
        waited.start();
        while (anyAlive(engine) && waited.elapsed() < 5000)
            QThread::msleep(50);
        EXPECT_FALSE(anyAlive(engine));
    }

    // A signal during start-up, as soon as the program catches it: nothing is loaded, the run ends as a stop.
    QProcess early;
    early.start(QStringLiteral(QUARNEL_CLI), {sources.last()});
    ASSERT_TRUE(early.waitForStarted());
    const auto catches = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(early.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
        return false;
    };
    while (early.state() == QProcess::Running && !catches())
        QThread::msleep(1);
    ::kill(pid_t(early.processId()), SIGTERM);
    ASSERT_TRUE(early.waitForFinished(60000));
    EXPECT_EQ(early.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(early.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(early.readAllStandardError().contains(" 0 loaded, 0 failed, 0 rows, "));
}

// A run killed at any moment leaves whole lines. Run again with --resume it goes on after the last entry
// it recorded, loads none before it again, and ends with the very bytes of a run never interrupted (the
// duplicate tests remember what was written before). A finished file, or other arguments, change nothing;
// a full disk is an error, not a success, and leaves a file to resume.
TEST_F(Cli, AKilledRunResumesToTheBytesOfAnUninterruptedRun) {
    QStringList list;
    for (int i = 0; i < 24; ++i) {
        LocalHttpServer::Reply reply;
        reply.body =
            QStringLiteral("<pre>[Row %1, \"q\"\nnext]</pre><pre>[shared, \"x\"\ny]</pre>").arg(i).toUtf8();
        reply.delayMs = 100;
        server->setReply(QStringLiteral("/r%1.html").arg(i), reply);
        list << server->base() + QStringLiteral("/r%1.html").arg(i);
    }
    QFile listFile(dir.filePath(QStringLiteral("list.txt")));
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write(list.join(QLatin1Char('\n')).toUtf8());
    listFile.close();
    const auto readAll = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    for (const QString& format : {QStringLiteral("jsonl"), QStringLiteral("csv")}) {
        SCOPED_TRACE(format.toStdString());
        const QString output = dir.filePath(QStringLiteral("rows.") + format);
        const QStringList arguments{QStringLiteral("--mode"),   QStringLiteral("between"),
                                    QStringLiteral("--start"),  QStringLiteral("["),
                                    QStringLiteral("--end"),    QStringLiteral("]"),
                                    QStringLiteral("--format"), format,
                                    QStringLiteral("-j"),       QStringLiteral("3"),
                                    QStringLiteral("--input"),  listFile.fileName(),
                                    QStringLiteral("--output")};
        const CliRun whole = cli(arguments + QStringList{dir.filePath(QStringLiteral("whole.") + format)});
        ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();

        // Killed once the record holds some entries and before the end.
        QProcess killed;
        QEventLoop loop;
        QObject::connect(&killed, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (killed.processId() > 0 &&
                readAll(output + QStringLiteral(".quarnel-resume")).count("\ndone ") >= 8)
                ::kill(pid_t(killed.processId()), SIGKILL);
        });
        killed.start(QStringLiteral(QUARNEL_CLI), arguments + QStringList{output});
        poll.start(5);
        loop.exec();
        ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit);
        const QByteArray left = readAll(output), record = readAll(output + QStringLiteral(".quarnel-resume"));
        const qsizetype lastDone = record.lastIndexOf("\ndone ");
        const qsizetype done =
            record.mid(lastDone + 6, record.indexOf(' ', lastDone + 6) - lastDone - 6).toLongLong();
        ASSERT_GE(done, 7);
        ASSERT_LT(done, 24);
        if (format == QStringLiteral("jsonl")) {
            for (const QByteArray& line : left.split('\n').mid(0, left.count('\n')))
                EXPECT_FALSE(QJsonDocument::fromJson(line).isNull()) << line.toStdString();
        }
        EXPECT_TRUE(left.endsWith('\n'));

        QList<int> before;
        for (int i = 0; i < 24; ++i)
            before << server->requestsFor(QStringLiteral("/r%1.html").arg(i));
        const CliRun resumed = cli(arguments + QStringList{output, QStringLiteral("--resume")});
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
        EXPECT_TRUE(resumed.err.contains("resuming " + output.toUtf8() + " after " +
                                         QByteArray::number(done) + " of 24"));
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(server->requestsFor(QStringLiteral("/r%1.html").arg(i)) > before.at(i), i >= done) << i;
        const QByteArray finished = readAll(output);
        EXPECT_EQ(QString::fromUtf8(finished),
                  QString::fromUtf8(readAll(dir.filePath(QStringLiteral("whole.") + format))));
        EXPECT_EQ(finished.count("shared"), 1);

        const CliRun again = cli(arguments + QStringList{output, QStringLiteral("--resume")});
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_TRUE(again.err.contains("is complete; nothing to resume")) << again.err.toStdString();
        const CliRun other = cli(
            arguments + QStringList{output, QStringLiteral("--resume"), QStringLiteral("--keep-duplicates")});
        EXPECT_EQ(other.exitCode, 2);
        EXPECT_TRUE(other.err.contains("other arguments")) << other.err.toStdString();
        EXPECT_EQ(readAll(output), finished);
    }

    // A disk that fills up mid-run: exit status 1 with the reason, a file of whole lines that its record
    // matches, and once there is room again --resume finishes it.
    SmallTmpfs disk(8);
    if (disk.mounted()) {
        const QStringList arguments{
            QStringLiteral("--keep-duplicates"), QStringLiteral("--format"), QStringLiteral("jsonl"),
            QStringLiteral("--input"),           listFile.fileName(),        QStringLiteral("--output")};
        const QString output = disk.filePath(QStringLiteral("rows.jsonl"));
        const CliRun filled = cli(arguments + QStringList{output});
        EXPECT_EQ(filled.exitCode, 1);
        EXPECT_TRUE(filled.err.contains("No space left on device")) << filled.err.toStdString();
        const QByteArray left = readAll(output);
        EXPECT_TRUE(left.endsWith('\n'));
        EXPECT_TRUE(readAll(output + QStringLiteral(".quarnel-resume"))
                        .endsWith(' ' + QByteArray::number(left.size()) + '\n'));
        ASSERT_EQ(QProcess::execute(
                      QStringLiteral("mount"),
                      {QStringLiteral("-o"), QStringLiteral("remount,size=1m"), disk.filePath(QString())}),
                  0);
        EXPECT_EQ(cli(arguments + QStringList{output, QStringLiteral("--resume")}).exitCode, 0);
        cli(arguments + QStringList{dir.filePath(QStringLiteral("all.jsonl"))});
        EXPECT_GT(readAll(output).size(), 4096);
        EXPECT_EQ(QString::fromUtf8(readAll(output)),
                  QString::fromUtf8(readAll(dir.filePath(QStringLiteral("all.jsonl")))));
    }

    QProcess full;
    full.setStandardOutputFile(QStringLiteral("/dev/full"));
    QEventLoop loop;
    QObject::connect(&full, &QProcess::finished, &loop, &QEventLoop::quit);
    full.start(QStringLiteral(QUARNEL_CLI),
               {QStringLiteral("--format"), QStringLiteral("jsonl"), sources.last()});
    loop.exec();
    EXPECT_EQ(full.exitCode(), 1);
    EXPECT_TRUE(full.readAllStandardError().contains("cannot write standard output"));
}

// Servers that say "not now", and who asks: one run over a loopback server that answers 503 twice, 429
// once and 500 always, echoes what it was sent, and is also the proxy of a host only it knows; a script of
// another loopback address, and the pages a source redirects to or whose address its script sets there, see
// none of the source's own headers or cookies. What only a whole process
// shows is checked here: the Retry-After that the engine's network log tells reaches the scheduler (its
// other rules are tested in fake time).
TEST_F(Cli, SitesThatPushBackGetTheirTimeAndPagesAreAskedForAsTheUserSays) {
    LocalHttpServer site, other, adServer;
    ASSERT_TRUE(site.start());
    ASSERT_TRUE(other.start(QHostAddress(QStringLiteral("127.0.0.2"))));
    ASSERT_TRUE(adServer.start(QHostAddress(QStringLiteral("127.0.0.3"))));
    const auto reply = [](const QByteArray& status, const QByteArray& body, const QByteArray& headers = {},
                          int delayMs = 0) {
        LocalHttpServer::Reply r;
        r.status = status;
        r.body = "<html><body><p>" + body + "</p></body></html>";
        r.extraHeaders = headers;
        r.delayMs = delayMs;
        return r;
    };
    site.setReplies(QStringLiteral("/r503"), {reply("503 Service Unavailable", "busy", "Retry-After: 1\r\n"),
                                              reply("503 Service Unavailable", "busy", "Retry-After: 1\r\n"),
                                              reply("200 OK", "recovered 503")});
    site.setReplies(QStringLiteral("/r429"),
                    {reply("429 Too Many Requests", "slow down", "Retry-After: 2\r\n"),
                     reply("200 OK", "recovered 429")});
    site.setReply(QStringLiteral("/always500"), reply("500 Internal Server Error", "broken"));
    other.setReply(QStringLiteral("/p1"), reply("200 OK", "page one", {}, 200));
    other.setReply(QStringLiteral("/p2"), reply("200 OK", "page two", {}, 200));
    site.setReply(QStringLiteral("/via"), reply("200 OK", "through the proxy"));
    LocalHttpServer::Reply echo = reply("200 OK", "echo");
    echo.echo = true;
    echo.body += "<script src=\"http://" + other.base().toLatin1() +
                 "/s.js\"></script><script src=\"http://" + adServer.base().toLatin1() + "/ad.js\"></script>";
    site.setReply(QStringLiteral("/echo"), echo);
    adServer.setPage(QStringLiteral("/ad.js"),
                     "document.body.insertAdjacentHTML('beforeend', '<p>an advert</p>')", "text/javascript");
    const QString blockList = dir.filePath(QStringLiteral("block.txt"));
    QFile blockFile(blockList);
    ASSERT_TRUE(blockFile.open(QIODevice::WriteOnly));
    blockFile.write("! the test's own ad server\n||127.0.0.3^$script,third-party\n");
    blockFile.close();
    site.setReply(QStringLiteral("/away"),
                  reply("302 Found", "moved", "Location: http://" + other.base().toLatin1() + "/landed\r\n"));
    site.setReply(QStringLiteral("/away307"),
                  reply("307 Temporary Redirect", "moved",
                        "Location: http://" + other.base().toLatin1() + "/landed307\r\n"));
    site.setReply(QStringLiteral("/refresh"),
                  reply("200 OK", "refreshing<meta http-equiv=\"refresh\" content=\"0; url=http://" +
                                      other.base().toLatin1() + "/refreshed\">"));
    site.setReply(QStringLiteral("/leave"),
                  reply("200 OK", "leaving<script>location.href = 'http://" + other.base().toLatin1() +
                                      "/left';</script>"));
    for (const char* path : {"/landed", "/landed307", "/left", "/refreshed"}) {
        LocalHttpServer::Reply landed = reply("200 OK", path);
        landed.echo = true;
        other.setReply(QLatin1String(path), landed);
    }
    other.setPage(QStringLiteral("/s.js"),
                  "document.body.insertAdjacentHTML('beforeend', '<p>script ran</p>')", "text/javascript");
    site.setProxyLogin("Basic " + QByteArray("me:pa55").toBase64());
    const QString cookies = dir.filePath(QStringLiteral("cookies.txt"));
    QFile cookieFile(cookies);
    ASSERT_TRUE(cookieFile.open(QIODevice::WriteOnly));
    cookieFile.write("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc123\n"
                     "127.0.0.2\tFALSE\t/\tFALSE\t0\telsewhere\tno\n");
    cookieFile.close();

    const auto at = [&](const char* path) { return site.base() + QLatin1String(path); };
    // The proxy, with its password, from the environment rather than the command line.
    QProcessEnvironment proxyFromEnvironment = QProcessEnvironment::systemEnvironment();
    proxyFromEnvironment.insert(QStringLiteral("QUARNEL_PROXY"),
                                QStringLiteral("http://me:pa55@") + site.base());
    const CliRun run = cli({QStringLiteral("--rendered"),
                            QStringLiteral("-j"),
                            QStringLiteral("2"),
                            QStringLiteral("--user-agent"),
                            QStringLiteral("QuarnelTest/1.0"),
                            QStringLiteral("--header"),
                            QStringLiteral("X-Test: yes"),
                            QStringLiteral("--header"),
                            QStringLiteral("Accept-Language: de-CH"),
                            QStringLiteral("--cookies"),
                            cookies,
                            QStringLiteral("--block-list"),
                            blockList,
                            QStringLiteral("--verbose"),
                            at("/r503"),
                            other.base() + QStringLiteral("/p1"),
                            other.base() + QStringLiteral("/p2"),
                            at("/r429"),
                            at("/always500"),
                            at("/missing"),
                            at("/echo"),
                            at("/away"),
                            at("/away307"),
                            at("/leave"),
                            at("/refresh"),
                            QStringLiteral("http://only-proxy.test/via")},
                           {}, {}, QStringLiteral(QUARNEL_CLI), proxyFromEnvironment);
    const QString out = QString::fromUtf8(run.out), err = QString::fromUtf8(run.err);
    EXPECT_EQ(run.exitCode, 1) << err.toStdString();
    for (const char* row : {"recovered 503", "page one", "page two", "recovered 429",
                            "User-Agent: QuarnelTest/1.0", "X-Test: yes", "Cookie: session=abc123",
                            "Accept-Language: de-CH", "script ran", "through the proxy"})
        EXPECT_TRUE(out.contains(QLatin1String(row))) << row << '\n' << out.toStdString();
    EXPECT_TRUE(err.contains(
        QStringLiteral("/always500: the server answered HTTP 500 Internal Server Error (3 tries)")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("/missing: the server answered HTTP 404 Not Found (in ")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("pa55")));
    for (const LocalHttpServer::Seen& seen : site.seen())
        if (seen.target == QStringLiteral("/echo")) {
            EXPECT_FALSE(seen.head.contains("elsewhere")) << "a cookie goes to its own domain only";
        }
    EXPECT_EQ(site.requestsFor(QStringLiteral("/r503")), 3);
    EXPECT_EQ(site.requestsFor(QStringLiteral("/r429")), 2);
    EXPECT_EQ(site.requestsFor(QStringLiteral("/always500")), 3);
    EXPECT_EQ(site.requestsFor(QStringLiteral("/missing")), 1) << "a permanent failure is never retried";

    const auto times = [&](const QString& target, const LocalHttpServer& server) {
        QList<qint64> at;
        for (const LocalHttpServer::Seen& seen : server.seen())
            if (seen.target == target)
                at << seen.atMs;
        return at;
    };
    // The 429 asked for 2 s, more than the first back-off's 1 s: only the network log can have said so.
    const QList<qint64> r429 = times(QStringLiteral("/r429"), site);
    ASSERT_EQ(r429.size(), 2);
    EXPECT_GE(r429[1] - r429[0], 1950);
    EXPECT_LT(r429[1] - r429[0], 10000);
    // The proxy was asked, with its login, for the host only it knows; its password went nowhere else.
    const auto proxied = std::find_if(site.seen().cbegin(), site.seen().cend(), [](const auto& seen) {
        return seen.target == QStringLiteral("http://only-proxy.test/via") &&
               seen.head.contains("Proxy-Authorization: Basic ");
    });
    EXPECT_NE(proxied, site.seen().cend());
    const auto script = std::find_if(other.seen().cbegin(), other.seen().cend(),
                                     [](const auto& seen) { return seen.target == QStringLiteral("/s.js"); });
    ASSERT_NE(script, other.seen().cend());
    EXPECT_FALSE(script->head.contains("X-Test")) << script->head.toStdString();
    // The ad server's script was never asked for, and the run said so, for the page and in all.
    EXPECT_FALSE(out.contains(QStringLiteral("an advert"))) << out.toStdString();
    EXPECT_EQ(adServer.requestsFor(QStringLiteral("/ad.js")), 0);
    EXPECT_TRUE(err.contains(at("/echo") + QStringLiteral(": 1 request to ad and tracker hosts blocked\n")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral(" read at the settle limit, 1 request blocked, ")))
        << err.toStdString();
    for (const char* path : {"/landed", "/landed307", "/left", "/refreshed"}) {
        EXPECT_TRUE(out.contains(QLatin1String(path))) << path << " was not read";
        for (const LocalHttpServer::Seen& seen : other.seen())
            if (seen.target == QLatin1String(path)) {
                EXPECT_FALSE(seen.head.contains("X-Test")) << path << '\n' << seen.head.toStdString();
            }
    }
    EXPECT_FALSE(script->head.contains("abc123"));
    EXPECT_TRUE(script->head.contains("QuarnelTest/1.0"));
}

// Four shards of one list merged give the bytes one run over the whole list writes: texts repeated across
// shards and an entry repeated in the list are kept once as one run keeps them, or all with
// --keep-duplicates, in JSON lines and CSV. Shards that do not fit together are refused, each by name.
TEST_F(Cli, ShardsMergeIntoTheBytesOfOneRun) {
    QStringList list;
    for (int i = 1; i <= 9; ++i) {
        const QString path = QStringLiteral("/m%1.html").arg(i);
        server->setPage(path, "<html><body><p>shared by all</p><p>page " + QByteArray::number(i) +
                                  "</p><p>pair " + QByteArray::number(i % 3) + "</p></body></html>");
        list << server->base() + path;
    }
    list << list.at(1); // the same entry again, in another shard
    QFile listFile(dir.filePath(QStringLiteral("list.txt")));
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write(list.join(QLatin1Char('\n')).toUtf8());
    listFile.close();
    const auto file = [&](const QString& name) { return dir.filePath(name); };
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };

    for (const QString& format : {QStringLiteral("jsonl"), QStringLiteral("csv")}) {
        for (const bool keep : {false, true}) {
            QStringList shaping{QStringLiteral("--rendered"), QStringLiteral("--format"), format,
                                QStringLiteral("--input"), listFile.fileName()};
            if (keep)
                shaping << QStringLiteral("--keep-duplicates");
            const QString tag = format + (keep ? QStringLiteral("-keep") : QString());
            ASSERT_EQ(
                cli(shaping + QStringList{QStringLiteral("--output"), file(tag + QStringLiteral(".one"))})
                    .exitCode,
                0);
            QStringList shards;
            for (int k = 1; k <= 4; ++k) {
                shards << file(tag + QStringLiteral(".%1").arg(k));
                ASSERT_EQ(cli(shaping + QStringList{QStringLiteral("--shard"), QStringLiteral("%1/4").arg(k),
                                                    QStringLiteral("--output"), shards.last()})
                              .exitCode,
                          0);
            }
            const CliRun merged = cli(shaping +
                                      QStringList{QStringLiteral("--merge"), QStringLiteral("--output"),
                                                  file(tag + QStringLiteral(".merged"))} +
                                      QStringList{shards[2], shards[0], shards[3], shards[1]});
            ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
            EXPECT_EQ(bytes(file(tag + QStringLiteral(".merged"))), bytes(file(tag + QStringLiteral(".one"))))
                << tag.toStdString();
            EXPECT_EQ(bytes(ResumeRecord::pathOf(file(tag + QStringLiteral(".merged")))),
                      bytes(ResumeRecord::pathOf(file(tag + QStringLiteral(".one")))));
            if (format != QStringLiteral("jsonl") || keep)
                continue;
            // The refusals, once each: exit status 2, one line that names what is wrong.
            const auto refused = [&](const QStringList& extra, const QStringList& files, const char* says) {
                const CliRun run = cli(shaping + extra +
                                       QStringList{QStringLiteral("--merge"), QStringLiteral("--output"),
                                                   file(QStringLiteral("refused"))} +
                                       files);
                EXPECT_EQ(run.exitCode, 2) << says;
                EXPECT_EQ(run.err.count('\n'), 1);
                EXPECT_TRUE(run.err.contains(says)) << run.err.toStdString();
            };
            refused({}, {shards[0], shards[1], shards[3]}, "shard 3/4 is missing");
            refused({}, {shards[0], shards[0], shards[1], shards[2], shards[3]}, "are both shard 1/4");
            refused({QStringLiteral("--show-source")}, shards,
                    "was written with other arguments or another list");
            refused({}, {file(tag + QStringLiteral(".one"))}, "is not the output of a shard");
            QFile record(ResumeRecord::pathOf(shards[2]));
            ASSERT_TRUE(record.open(QIODevice::ReadWrite));
            const QByteArray whole = record.readAll();
            record.resize(0);
            record.write(QByteArray(whole).replace("complete\n", ""));
            record.close();
            refused({}, shards, "is not complete: run its command again with --resume");
        }
    }
}
