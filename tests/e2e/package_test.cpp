// The game as installed: by cmake --install into a scratch root and into a
// player's own folder, and from its Debian package unpacked into another.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "e2e/desktop.h"

namespace plindor::e2e {
namespace {

QString runIn(const QStringList& command, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
              int* exitCode = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    p.waitForFinished(300000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

// Starts the installed game by its launcher and checks that it finds its
// folders: the Open dialog's folder is its Puzzles, and a background tune
// sounds.
void startsAndFindsItsFiles(const QString& launcher, const QString& puzzles) {
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    GameWindow game(desktop, launcher);
    ASSERT_TRUE(game.mapped()) << "the installed game shows its window";
    const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(game.process().processId())).canonicalFilePath();
    EXPECT_EQ(cwd, QDir(puzzles).canonicalPath());
    int peak = 0;
    for (int i = 0; i < 60 && peak < 1000; ++i) {
        QThread::msleep(100);
        for (short s : game.music()) peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_GE(peak, 1000) << "a background tune from its BGSound folder";
}

QString keyOf(const QString& desktopEntry, const QString& key) {
    QFile f(desktopEntry);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
    return {};
}

// A file as `gzip -9n` writes it: gzip's magic and deflate, no name and no
// time stamp in the header, and the flag of the slowest, best compression.
void expectGzip9n(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray header = f.read(10);
    ASSERT_EQ(header.size(), 10) << path.toStdString();
    EXPECT_EQ(header.left(3), QByteArray("\x1f\x8b\x08", 3)) << path.toStdString();
    EXPECT_EQ(header[3], 0) << path.toStdString() << ": no name or other field";
    EXPECT_EQ(header.mid(4, 4), QByteArray(4, 0)) << path.toStdString() << ": no time stamp";
    EXPECT_EQ(header[8], 2) << path.toStdString() << ": best compression";
}

// The files of an installation under `prefix` (seen at `root` + prefix):
// Debian's places for a game, with the game's folders beside the program.
void expectLaidOut(const QString& root, const QString& prefix) {
    const QString at = root + prefix;
    const QString program = at + "/lib/games/plindor/plindor";
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(QFileInfo(at + "/games/plindor").symLinkTarget(), QFileInfo(program).canonicalFilePath());
    // The folders beside the program lead to the pictures and tunes.
    EXPECT_EQ(QDir(at + "/lib/games/plindor/BGSound").canonicalPath(), QDir(at + "/share/games/plindor/BGSound").canonicalPath());
    EXPECT_EQ(QDir(at + "/lib/games/plindor/Puzzles").canonicalPath(), QDir(at + "/share/games/plindor/Puzzles").canonicalPath());
    EXPECT_EQ(QDir(at + "/lib/games/plindor/BGSound").entryList(QDir::Files).size(), 16);
    EXPECT_GE(QDir(at + "/lib/games/plindor/Puzzles").entryList(QDir::Files).size(), 7);
    for (const char* size : {"16x16", "32x32", "48x48", "128x128", "256x256"})
        EXPECT_TRUE(QFileInfo::exists(at + "/share/icons/hicolor/" + size + "/apps/plindor.png")) << size;
    EXPECT_TRUE(QFileInfo::exists(at + "/share/icons/hicolor/scalable/apps/plindor.svg"));
    EXPECT_TRUE(QFileInfo::exists(at + "/share/doc/plindor/copyright"));
    expectGzip9n(at + "/share/man/man6/plindor.6.gz");
    expectGzip9n(at + "/share/doc/plindor/changelog.gz");

    // The manual page names the folders where they are.
    const QString page = runIn({"gzip", "-dc", at + "/share/man/man6/plindor.6.gz"});
    EXPECT_TRUE(page.contains(".I " + prefix + "/share/games/plindor/Puzzles\n")) << page.toStdString();
    EXPECT_TRUE(page.contains(".I " + prefix + "/share/games/plindor/BGSound\n")) << page.toStdString();

    int code = 0;
    const QString entry = at + "/share/applications/org.plindor.Plindor.desktop";
    const QString valid = runIn({"desktop-file-validate", entry}, QProcessEnvironment::systemEnvironment(), &code);
    EXPECT_EQ(code, 0) << "desktop entry: " << valid.toStdString();
    const QString check = runIn({"appstreamcli", "validate", "--no-net", at + "/share/metainfo/org.plindor.Plindor.metainfo.xml"},
                                QProcessEnvironment::systemEnvironment(), &code);
    EXPECT_EQ(code, 0) << check.toStdString();
}

TEST(Installed, LaysOutTheGameAsDebianDoesWithItsFoldersAndDesktopFiles) {
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESTDIR", root.path());
    int code = 0;
    const QString out = runIn({CMAKE_COMMAND, "--install", PLINDOR_BUILD_DIR, "--prefix", "/usr"}, env, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    expectLaidOut(root.path(), "/usr");
    EXPECT_EQ(keyOf(root.path() + "/usr/share/applications/org.plindor.Plindor.desktop", "Exec"), "/usr/games/plindor");
    startsAndFindsItsFiles(root.path() + "/usr/games/plindor", root.path() + "/usr/share/games/plindor/Puzzles");
}

// As README has a player install it, under a home folder, here one whose name
// has a space: the desktop entry quotes the launcher's path.
TEST(Installed, InAUsersOwnFolder) {
    QTemporaryDir home;
    const QString prefix = home.path() + "/Jo Doe/.local";
    int code = 0;
    const QString out = runIn({CMAKE_COMMAND, "--install", PLINDOR_BUILD_DIR, "--prefix", prefix},
                              QProcessEnvironment::systemEnvironment(), &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    expectLaidOut("", prefix);
    EXPECT_EQ(keyOf(prefix + "/share/applications/org.plindor.Plindor.desktop", "Exec"), "\"" + prefix + "/games/plindor\"");
    startsAndFindsItsFiles(prefix + "/games/plindor", prefix + "/share/games/plindor/Puzzles");
}

// The Debian package, made as README says, in a folder of its own.
QString makePackage(const QTemporaryDir& work) {
    int code = 0;
    const QString out = runIn({CPACK_COMMAND, "-G", "DEB", "--config", PLINDOR_BUILD_DIR "/CPackConfig.cmake", "-B", work.path()},
                              QProcessEnvironment::systemEnvironment(), &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    const QStringList debs = QDir(work.path()).entryList({"plindor_*.deb"}, QDir::Files);
    EXPECT_EQ(debs.size(), 1);
    return debs.size() == 1 ? work.filePath(debs.first()) : QString();
}

TEST(Installed, TheDebianPackageNamesItsDependenciesAndStarts) {
    QTemporaryDir work;
    const QString deb = makePackage(work);
    ASSERT_FALSE(deb.isEmpty());

    const QString depends = runIn({"dpkg-deb", "-f", deb, "Depends"});
    for (const char* needed : {"libqt6widgets6", "libqt6gui6", "libsdl2-mixer-2.0-0", "libfluidsynth3", "timgm6mb-soundfont", "qt6-wayland"})
        EXPECT_TRUE(depends.contains(needed)) << needed << " in " << depends.toStdString();

    QTemporaryDir root;
    int code = 0;
    runIn({"dpkg-deb", "-x", deb, root.path()}, QProcessEnvironment::systemEnvironment(), &code);
    ASSERT_EQ(code, 0);
    expectLaidOut(root.path(), "/usr");
    // Stripped: no symbol table, no debugging sections.
    const QString sections = runIn({"readelf", "--section-headers", "--wide", root.path() + "/usr/lib/games/plindor/plindor"});
    ASSERT_TRUE(sections.contains(" .text ")) << sections.toStdString();
    EXPECT_FALSE(sections.contains(" .symtab ")) << sections.toStdString();
    EXPECT_FALSE(sections.contains(" .debug_")) << sections.toStdString();
    EXPECT_FALSE(sections.contains(" .comment ")) << sections.toStdString();
    startsAndFindsItsFiles(root.path() + "/usr/games/plindor", root.path() + "/usr/share/games/plindor/Puzzles");
}

// lintian, Debian's own check of a package, finds no error and no warning.
TEST(Installed, TheDebianPackageIsLintianClean) {
    if (QStandardPaths::findExecutable("lintian").isEmpty())
        GTEST_SKIP() << "lintian is not installed (apt-get install lintian): the package is not checked";
    QTemporaryDir work;
    const QString deb = makePackage(work);
    ASSERT_FALSE(deb.isEmpty());
    int code = 0;
    const QString out = runIn({"lintian", "--fail-on", "error,warning", deb}, QProcessEnvironment::systemEnvironment(), &code);
    QStringList found;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith("E: ") || line.startsWith("W: ")) found << line;
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace plindor::e2e
