#include "engine/modes/alllines.h"
#include "fakes/fakehost.h"
#include "shell/cmdoutput.h"
#include "shell/proxysecret.h"
#include "shell/settingskeys.h"
#include "shell/startup.h"
#include "shell/windowshell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class FakeWindow : public WindowShell {
public:
    QString folder;
    QStringList calls;
    bool rejectSkin = false;

    QString applicationFolder() override { return folder; }
    void applyFaceColor() override { calls << QStringLiteral("face"); }
    void applySkin(const QString& path) override {
        if (rejectSkin)
            throw Failure(QStringLiteral("Skin rejected"));
        calls << QStringLiteral("skin ") + QDir(folder).relativeFilePath(path);
    }
    void loadHoverPointer(const QString&) override { throw Failure(QStringLiteral("Invalid picture")); }
    void setCaption(const QString& caption) override { calls << QStringLiteral("caption ") + caption; }
    void setApplicationIcon() override {}
    void setUrlColumn(const QString& header, int width) override {
        calls << header + QLatin1Char(' ') + QString::number(width);
    }
};

// A keyring in memory, or one that never answers.
class FakeKeyring : public SecretStore {
public:
    QHash<QString, QString> kept;
    bool answers = true;
    std::optional<QString> read(const QString& key) override {
        check();
        return kept.contains(key) ? std::optional(kept.value(key)) : std::nullopt;
    }
    void write(const QString& key, const QString& secret) override {
        check();
        kept.insert(key, secret);
    }
    void remove(const QString& key) override {
        check();
        kept.remove(key);
    }

private:
    void check() const {
        if (!answers)
            throw Failure(QStringLiteral("no keyring answered (no Secret Service)"));
    }
};

class Shell : public ::testing::Test {
protected:
    FakeHost f;
    FakeWindow window;
    QTemporaryDir dir;
    Shell() {
        window.folder = dir.path();
        Settings::persistChanges(f.state, f.settings);
    }
    void load() { loadMainWindow(f.host, f.state, window); }
};
} // namespace

TEST_F(Shell, FirstStartWithAnEmptyStoreGivesEveryDefault) {
    load();
    EXPECT_EQ(f.state.check1(), 0);
    EXPECT_EQ(f.state.check14(), 0);
    EXPECT_TRUE(f.state.option1());
    EXPECT_FALSE(f.state.option2());
    EXPECT_TRUE(f.state.text1().isEmpty());
    EXPECT_TRUE(f.state.urls.isEmpty());
    EXPECT_FALSE(f.state.appClosing());
    const auto between = Settings::readBetween(f.settings);
    EXPECT_EQ(between.check21, 1);
    EXPECT_EQ(between.check22, 1);
    EXPECT_TRUE(between.startWith.isEmpty());
    EXPECT_EQ(Settings::readExtension(f.settings), QStringLiteral("htm"));
    EXPECT_TRUE(f.dialogs.messages.isEmpty()); // online, no skin, no pointer file: nothing to say
    EXPECT_EQ(window.calls, QStringList({QStringLiteral("caption Quarnel"), QStringLiteral("URL(s) 7000")}));
    EXPECT_EQ(f.processes.runs.first(),
              QStringList({QStringLiteral("ping"), QStringLiteral("-c"), QStringLiteral("1"),
                           QStringLiteral("-W"), QStringLiteral("2"), QStringLiteral("www.wikipedia.org")}));
}

TEST_F(Shell, StoredValuesComeBackAndABadOneCostsOneReport) {
    f.settings.set(QStringLiteral("Text1"), QStringLiteral(" find me "));
    f.settings.set(QStringLiteral("Check1"), QStringLiteral("1"));
    f.settings.set(QStringLiteral("Check14"), QStringLiteral("yes"));
    f.settings.set(QStringLiteral("Option1"), QStringLiteral("false"));
    f.settings.set(QStringLiteral("Option2"), QStringLiteral("TRUE"));
    f.settings.set(QStringLiteral("ListView1"),
                   QStringLiteral("||Separator||a||Separator||||Separator||b c||Separator||"));
    load();
    EXPECT_EQ(f.state.text1(), QStringLiteral(" find me "));
    EXPECT_TRUE(f.state.keepDuplicates());
    EXPECT_FALSE(f.state.showSourceFilename());
    EXPECT_FALSE(f.state.option1());
    EXPECT_TRUE(f.state.option2());
    EXPECT_EQ(f.state.urls.entries(), QStringList({QStringLiteral("a"), QStringLiteral("b c")}));
    const auto reports = f.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].text.startsWith(
        QStringLiteral("Type mismatch\r\nin Vantrel2021/08/31.Form1.Form_Load at line 130")));
    // A stored "nan" or "inf" is no number.
    EXPECT_THROW(Settings::toWholeNumber(QStringLiteral("nan")), Failure);
    EXPECT_THROW(Settings::toTruthValue(QStringLiteral("-inf")), Failure);
    // Write-back on restore leaves the options consistent.
    EXPECT_EQ(f.settings.value(QStringLiteral("Option1")), QStringLiteral("False"));
    EXPECT_EQ(f.settings.value(QStringLiteral("Option2")), QStringLiteral("True"));
}

TEST_F(Shell, ChangesAreWrittenAtOnceAndTheListAtClose) {
    load();
    f.state.setText2(QStringLiteral("a"));
    EXPECT_EQ(f.settings.value(QStringLiteral("Text2")), QStringLiteral("a"));
    f.state.setText2(QStringLiteral("ab"));
    EXPECT_EQ(f.settings.value(QStringLiteral("Text2")), QStringLiteral("ab"));
    f.state.selectOption2();
    EXPECT_EQ(f.settings.value(QStringLiteral("Option1")), QStringLiteral("False"));
    EXPECT_EQ(f.settings.value(QStringLiteral("Option2")), QStringLiteral("True"));
    f.state.setCheck14(1);
    EXPECT_EQ(f.settings.value(QStringLiteral("Check14")), QStringLiteral("1"));
    f.state.setPageTimeout(15);
    EXPECT_EQ(f.settings.value(QStringLiteral("PageTimeout")), QStringLiteral("15"));
    NetworkOptions network;
    network.blockAds = false;
    f.state.setNetwork(network);
    EXPECT_EQ(f.settings.value(QStringLiteral("BlockAds")), QStringLiteral("0"));
    EXPECT_FALSE(f.settings.values.contains(FakeSettings::keyOf(QStringLiteral("ListView1"))));

    f.addUrls({QStringLiteral("a"), QStringLiteral("x||Separator||y"), QStringLiteral("c")});
    f.pump.calls = 0;
    closeMainWindow(f.host, f.state);
    EXPECT_EQ(f.settings.value(QStringLiteral("ListView1")),
              QStringLiteral("a||Separator||x||Separator||y||Separator||c"));
    EXPECT_TRUE(f.state.appClosing());
    EXPECT_EQ(f.pump.calls, 3);

    FakeHost next; // the next start: the entry holding the separator comes back as two
    next.settings.values = f.settings.values;
    loadMainWindow(next.host, next.state, window);
    EXPECT_EQ(next.state.urls.count(), 4);
    EXPECT_EQ(next.state.pageTimeout(), 15);
    EXPECT_FALSE(next.state.network().blockAds);
    EXPECT_TRUE(MainState().network().blockAds) << "blocking is on until it is turned off";

    next.state.urls.clear();
    closeMainWindow(next.host, next.state);
    EXPECT_EQ(next.settings.value(QStringLiteral("ListView1")), QString());
    EXPECT_TRUE(next.settings.values.contains(FakeSettings::keyOf(QStringLiteral("ListView1"))));
}

TEST_F(Shell, ClosingDuringARunStopsItWhereItIsAndSavesTheList) {
    f.addUrls({QStringLiteral("slow"), QStringLiteral("never reached")});
    f.browser.pages[QStringLiteral("slow")] = {QStringLiteral("x"), {}, 10};
    f.pump.shouldUnwind = [&] { return f.state.shouldUnwind(); };
    f.pump.actions[3] = [&] { closeMainWindow(f.host, f.state); };
    EXPECT_THROW(runAllLines(f.host, f.state), AppClosingUnwind);
    EXPECT_EQ(f.browser.navigations, QStringList({QStringLiteral("slow")}));
    EXPECT_FALSE(f.dialogs.texts().contains(QStringLiteral("Done.")));
    EXPECT_EQ(f.settings.value(QStringLiteral("ListView1")),
              QStringLiteral("slow||Separator||never reached"));
}

TEST_F(Shell, SkinAndPointerFilesAreOptionalAndAFaultyOneCostsOneReport) {
    QDir(dir.path()).mkpath(QStringLiteral("x"));
    QFile(dir.filePath(QStringLiteral("x/o.cjs"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("HAND-M.CUR"))).open(QIODevice::WriteOnly);
    load();
    EXPECT_EQ(window.calls.mid(0, 2), QStringList({QStringLiteral("face"), QStringLiteral("skin x/o.cjs")}));
    ASSERT_EQ(f.dialogs.errorReports().size(), 1); // the pointer image cannot be loaded
    EXPECT_TRUE(f.dialogs.messages[0].text.contains(QStringLiteral("Form1.Form_Load at line 114")));

    window.calls.clear();
    window.rejectSkin = true;
    load();
    EXPECT_EQ(f.dialogs.errorReports().size(), 3);
    EXPECT_TRUE(f.dialogs.messages[1].text.startsWith(
        QStringLiteral("Skin rejected\r\nin Vantrel2021/08/31.Form1.Form_Load at line 108")));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("caption Quarnel"))); // the load carried on
}

TEST_F(Shell, CaptureJoinsChunksExactlyAndReportsWhatCannotRun) {
    f.processes.chunks = {QByteArray("first "), QByteArray("half\nsecond"), QByteArray(" part")};
    EXPECT_EQ(CaptureCommandOutput(f.processes, f.pump, QStringLiteral("cmd  -x"), false, true, false),
              QStringLiteral("first half\nsecond part"));
    EXPECT_EQ(f.processes.runs.last(), QStringList({QStringLiteral("cmd"), QStringLiteral("-x")}));
    EXPECT_GE(f.pump.calls, 3); // events between reads
    f.processes.outcome = ProcessRunner::Outcome::StartFailed;
    EXPECT_EQ(CaptureCommandOutput(f.processes, f.pump, QStringLiteral("nope"), true, false, true),
              QStringLiteral("Failed to create process, check the path of the command line."));
    f.processes.outcome = ProcessRunner::Outcome::PipeFailed;
    EXPECT_EQ(CaptureCommandOutput(f.processes, f.pump, QStringLiteral("x"), true, false, true), QString());
    const auto runs = f.processes.runs.size();
    EXPECT_THROW(CaptureCommandOutput(f.processes, f.pump, QStringLiteral("x"), false, false, true), Failure);
    EXPECT_EQ(f.processes.runs.size(), runs); // nothing started
}

TEST_F(Shell, ConnectivityNeedsAReplyLine) {
    const auto check = [&](QVector<QByteArray> chunks, ProcessRunner::Outcome outcome) {
        f.dialogs.messages.clear();
        f.processes.chunks = std::move(chunks);
        f.processes.outcome = outcome;
        ConnectivityCheck(f.host);
        return f.dialogs.texts();
    };
    const QStringList offline{QStringLiteral("You must be online to use this software accurately.")};
    EXPECT_TRUE(
        check({"REPLY FROM 192.0.2.1: BYTES=32 TIME=5MS"}, ProcessRunner::Outcome::Finished).isEmpty());
    EXPECT_EQ(
        check({"1 packets transmitted, 0 received, 100% packet loss"}, ProcessRunner::Outcome::Finished),
        offline);
    EXPECT_EQ(check({}, ProcessRunner::Outcome::StartFailed), offline);
    EXPECT_EQ(check({}, ProcessRunner::Outcome::Finished), offline); // silent: the check still ends
}

TEST_F(Shell, HelpHasItsSixParagraphs) {
    showMainHelp(f.host);
    const QString text = f.dialogs.messages.first().text;
    const QStringList paragraphs = text.split(QStringLiteral("\r\r"));
    ASSERT_EQ(paragraphs.size(), 6);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_TRUE(paragraphs[2].startsWith(
        QStringLiteral("For example, it may be neccessary to disable \"Active Scripting\" in")));
    EXPECT_TRUE(
        paragraphs[5].startsWith(QStringLiteral("Questions? Please contact Team Marrowick at https://")));
    EXPECT_EQ(f.dialogs.messages.first().title, QStringLiteral("Quarnel"));
}

// The proxy's password never stays in the settings file: one an earlier version stored there moves to the
// keyring at the next start, the file keeps the address alone, and the next start has it back; where no
// keyring answers, the file is left as it was and the start says why.
TEST_F(Shell, TheProxyPasswordLivesInTheKeyringNotInTheSettingsFile) {
    const QString full = QStringLiteral("http://me:pa55@proxy.example:3128");
    const QString address = QStringLiteral("http://me@proxy.example:3128");
    FakeKeyring keyring;
    f.settings.values.insert(FakeSettings::keyOf(QStringLiteral("Proxy")), full);
    QString note;
    EXPECT_EQ(ProxySecret::atStart(f.settings, keyring, &note), full);
    EXPECT_EQ(f.settings.value(QStringLiteral("Proxy")), address);
    EXPECT_EQ(keyring.kept.value(QStringLiteral("proxy ") + address), QStringLiteral("pa55"));
    EXPECT_EQ(ProxySecret::atStart(f.settings, keyring, &note), full) << "the next start";
    EXPECT_TRUE(note.isEmpty());

    // What the window stores of the options it was given never holds the password.
    NetworkOptions network;
    network.proxy = QStringLiteral("socks5://you:s3cret@other.example:1080");
    f.state.setNetwork(network);
    ProxySecret::keep(keyring, network.proxy);
    EXPECT_EQ(f.settings.value(QStringLiteral("Proxy")), QStringLiteral("socks5://you@other.example:1080"));
    EXPECT_EQ(ProxySecret::atStart(f.settings, keyring, &note), network.proxy);
    ProxySecret::keep(keyring, QStringLiteral("socks5://you@other.example:1080")); // the password taken out
    EXPECT_FALSE(keyring.kept.contains(QStringLiteral("proxy socks5://you@other.example:1080")));

    FakeKeyring none;
    none.answers = false;
    f.settings.values.insert(FakeSettings::keyOf(QStringLiteral("Proxy")), full);
    EXPECT_EQ(ProxySecret::atStart(f.settings, none, &note), full);
    EXPECT_EQ(f.settings.value(QStringLiteral("Proxy")), full) << "nowhere to move it to: kept as it was";
    EXPECT_TRUE(note.contains(QStringLiteral("no keyring answered"))) << note.toStdString();
    EXPECT_THROW(ProxySecret::keep(none, full), Failure);
    EXPECT_NO_THROW(ProxySecret::keep(none, address)) << "no password, nothing to keep";
}
