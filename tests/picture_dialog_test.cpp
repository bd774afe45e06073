// Opening pictures for real: Qt's image readers behind the checks for bad
// files, and the real file dialog and message box, driven as a player would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "qt/form_view.h"
#include "qt/qt_world.h"
#include "support/game_on_qt.h"
#include "support/headless.h"
#include "support/modal.h"
#include "support/picture_fixtures.h"
#include "support/scan_bomb.h"

namespace plindor {
namespace {

const QString samples = QStringLiteral(PLINDOR_SOURCE_DIR "/resources/Puzzles/");

// Encodes in memory, so that a test can damage or rearrange the bytes before writing them to a
// file. The buffer writes through to the local array, which is then returned.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray asBytes(const test::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

using test::scanBomb;

class PictureFiles : public ::testing::Test {
protected:
    // Puts the bytes under the name in the temporary folder and returns the full path for
    // loadPicture. An earlier file of that name is replaced. The local QFile closes as the method
    // returns, so the bytes are written out before the path is used.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    QtWorld world{false};
};

TEST_F(PictureFiles, TheSamplePuzzlesLoadWithTheirSizes) {
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"Sunset at Sea.jpg", 200, 200}, {"Mountain Pines.jpg", 200, 200}, {"Rose Window.bmp", 200, 200},
        {"Tulip Field.bmp", 200, 200},   {"Balloons.gif", 200, 200},       {"Night City.gif", 200, 200},
        {"Postcard (too wide).jpg", 240, 160},
    };
    // The postcard is 240 × 160 and still loads: loadPicture reports the size and leaves it to the
    // form to turn down what is not 200 × 200.
    for (const auto& c : cases) {
        const Picture p = world.loadPicture((samples + c.name).toStdString());
        EXPECT_EQ(p.width(), c.width) << c.name;
        EXPECT_EQ(p.height(), c.height) << c.name;
    }
}

TEST_F(PictureFiles, BadFilesAreRefusedQuicklyAndQuietly) {
    const QByteArray jpeg = fileBytes(samples + "Sunset at Sea.jpg");
    const QByteArray gif = fileBytes(samples + "Balloons.gif");
    const QByteArray bmp = fileBytes(samples + "Rose Window.bmp");
    QByteArray hugeBmp = bmp;  // a header claiming 100000 × 100000 pixels
    // Offsets 18 and 22 are the width and height in a BMP header, four bytes each with the lowest
    // first: a0 86 01 00 reads as 0x000186a0, which is 100000.
    for (int at : {18, 22}) {
        hugeBmp[at] = char(0xa0); hugeBmp[at + 1] = char(0x86); hugeBmp[at + 2] = 0x01; hugeBmp[at + 3] = 0;
    }
    QImage png(200, 200, QImage::Format_RGB32);
    png.fill(Qt::red);
    QDir(dir.path()).mkdir("folder.jpg");
    // The files are written as the table is built. Some names disagree with the content, so the
    // refusal has to rest on the bytes. The RLE8 file cut at 14 + 40 + 1024 keeps the two headers
    // and 256 palette entries of 4 bytes, 1078 bytes in all, and not one pixel. /dev/zero never
    // comes to an end, so it has to be turned down without reading it through.
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"an empty file", write("empty.jpg", {})},
        {"text", write("notes.bmp", "These are not the pixels you are looking for.")},
        {"a JPEG cut in half", write("half.jpg", jpeg.left(jpeg.size() / 2))},
        {"a JPEG without its last bytes", write("short.jpg", jpeg.left(jpeg.size() - 2))},
        {"a GIF cut short", write("short.gif", gif.left(gif.size() - 40))},
        {"a BMP without its last rows", write("short.bmp", bmp.left(bmp.size() - 1000))},
        {"a BMP header claiming an enormous picture", write("huge.bmp", hugeBmp)},
        {"a scan bomb: a progressive JPEG of 200 × 200 with 10,000 scans", write("bomb.jpg", scanBomb(200, 10000))},
        {"a JPEG cut short with an end marker put back", write("mended.jpg", jpeg.left(jpeg.size() * 2 / 3) + "\xff\xd9")},
        {"an RLE8 BMP without its pixels", write("rle.bmp", asBytes(test::cut(test::Rle8{}.build(), 14 + 40 + 1024)))},
        {"an OS/2 BMP cut short", write("os2.bmp", asBytes(test::cut(test::bmpOs2(200, 200), 20000)))},
        {"a GIF with too little coded data", write("lzw.gif", asBytes(test::gif(200, 200, 30000)))},
        {"a PNG, which is no puzzle format", write("picture.jpg", encoded(png, "PNG"))},
        {"a folder", dir.filePath("folder.jpg")},
        {"a missing file", dir.filePath("missing.bmp")},
        {"a device", QStringLiteral("/dev/zero")},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        // Refusal means a WorldError, not an empty picture. The clock covers the whole call, so a
        // file that is refused after a second of decoding fails as well.
        EXPECT_THROW(world.loadPicture(c.path.toStdString()), WorldError) << c.what;
        EXPECT_LT(clock.elapsed(), 1000) << c.what;
    }
}

TEST_F(PictureFiles, EveryPixelComesFromTheFile) {
    const Picture rle = world.loadPicture(write("rle.bmp", asBytes(test::Rle8{}.build())).toStdString());
    const Picture os2 = world.loadPicture(write("os2.bmp", asBytes(test::bmpOs2(200, 200))).toStdString());
    const Picture gif = world.loadPicture(write("white.gif", asBytes(test::gif(200, 200, 200 * 200))).toStdString());
    ASSERT_EQ(rle.width(), 200);
    ASSERT_EQ(os2.width(), 200);
    ASSERT_EQ(gif.width(), 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // The grey is the number of the stored row: the top line, y = 0, is row 199 and the
            // bottom line is row 0, so a picture read upside down fails at once.
            const int grey = (199 - y) % 256;  // rows are stored bottom up
            // The mask drops the alpha byte, which the expected colour does not carry. ASSERT
            // stops at the first wrong pixel instead of reporting up to 40,000 of them.
            ASSERT_EQ(rle.image().pixel(x, y) & 0xffffff, Rgb(rgb(grey, grey, grey))) << x << "," << y;
            ASSERT_EQ(os2.image().pixel(x, y) & 0xffffff, Rgb(rgb(x, y, 128))) << x << "," << y;
            ASSERT_EQ(gif.image().pixel(x, y) & 0xffffff, 0xffffffu) << x << "," << y;
        }
}

TEST_F(PictureFiles, ATopDownBmpPlaysAsItLooks) {
    // Qt writes its BMPs bottom up; the same rows top down, with the height negated.
    QImage pattern(200, 200, QImage::Format_RGB888);
    // The colour depends on both x and y, so swapped rows, mirrored lines or exchanged channels
    // show up in the comparison.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) pattern.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    const QByteArray bottomUp = encoded(pattern, "BMP");
    // The offset of the pixel data is stored from byte 10, lowest byte first. Two of its four
    // bytes are enough while the offset stays below 65536.
    const int offset = int(std::uint8_t(bottomUp[10])) | int(std::uint8_t(bottomUp[11])) << 8;
    // 200 pixels of 3 bytes make 600, already a multiple of 4, so the rows have no padding.
    const int stride = 600;
    QByteArray topDown = bottomUp.left(offset);
    // Row 199 comes last in the bottom-up file but is the top line of the picture, so it is copied
    // first, straight after the headers.
    for (int row = 199; row >= 0; --row) topDown += bottomUp.mid(offset + row * stride, stride);
    const std::int32_t height = -200;
    // A negative height at offset 22 is what marks the rows as top down; without it the file would
    // show the pattern upside down. memcpy writes the number whatever the alignment.
    std::memcpy(topDown.data() + 22, &height, 4);

    const Picture p = world.loadPicture(write("topdown.bmp", topDown).toStdString());
    ASSERT_EQ(p.width(), 200);
    ASSERT_EQ(p.height(), 200);
    EXPECT_EQ(asQImage(p.image()).copy(), pattern.convertToFormat(QImage::Format_RGB32));
}

// A picture too large to play is not an error here: loadPicture returns its width and height with
// a null image. The 1024 × 1024 scan bomb therefore passes quickly, while the 200 × 200 one above,
// which has a playable size and would need decoding, is refused.
TEST_F(PictureFiles, PicturesTooLargeToPlayAreKnownByTheirSizeAlone) {
    const struct {
        const char* what;
        QByteArray bytes;
        int width, height;
    } cases[] = {
        {"a camera's JPEG", asBytes(test::jpegSkeleton(6000, 4000, 1)), 6000, 4000},
        {"a banner GIF", asBytes(test::gif(9000, 120, 9000L * 120)), 9000, 120},
        {"a phone's photo, decodable but too large", encoded(QImage(2016, 1512, QImage::Format_RGB32), "JPEG"), 2016, 1512},
        {"a scan bomb of 1024 × 1024: only its header is read", scanBomb(1024, 10000), 1024, 1024},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        // The cases share one name without an extension, each overwriting the last, so the format
        // has to be found from the content.
        const Picture p = world.loadPicture(write("large", c.bytes).toStdString());
        EXPECT_LT(clock.elapsed(), 1000) << c.what << ": not decoded";
        EXPECT_EQ(p.width(), c.width) << c.what;
        EXPECT_EQ(p.height(), c.height) << c.what;
        EXPECT_TRUE(p.image().isNull()) << c.what;
    }
}

using test::whenModal;

// The names the file dialog lists in its folder.
QStringList listed(QFileDialog* dialog) {
    // The view is found by the object name inside Qt's own dialog, which a native dialog would not
    // have. The names are sorted so that the comparison does not depend on the order the view
    // shows.
    QStringList names;
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r) names << model->index(r, 0, root).data().toString();
    names.sort();
    return names;
}

TEST(RealDialogs, OpenThroughTheFileDialogAndAWarningForTheWrongSize) {
    QTemporaryDir folder;
    for (const char* name : {"Rose Window.bmp", "Postcard (too wide).jpg"})
        QFile::copy(samples + name, folder.filePath(name));
    QFile::copy(samples + "Sunset at Sea.jpg", folder.filePath("TREE.JPG"));
    QFile(folder.filePath("readme.txt")).open(QIODevice::WriteOnly);
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());

    std::vector<std::string> log;
    QtWorld world(false);
    test::RecordingWaves waves(log);
    Sound sound(world, waves);
    test::RecordingPlayer bg("MMControl1", log), win("MMControl2", log);
    Form15 form(world, world, sound, bg, win);
    form.load();  // the current directory stays: there is no Puzzles folder beside the test
    QDir::setCurrent(folder.path());
    Form15View view(form);
    world.setDialogOwner(&view);
    view.show();

    // First: a name that does not exist is refused, then a 200 × 200 picture is chosen.
    bool checked = false;
    // The callback has to be set up before the menu click, because menuClick does not return until
    // the dialog has closed; the callback runs while the dialog is up. An ASSERT in it leaves the
    // lambda and not the test, which is why checked is tested after the click.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->windowTitle().isEmpty()) << "the toolkit's own title";
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
        auto* filters = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(filters);
        EXPECT_EQ(filters->count(), 1);
        EXPECT_EQ(filters->currentText(), "Images - 200x200 pixels (*.bmp,*.jpg,*.gif)");
        const QStringList pictures{"Postcard (too wide).jpg", "Rose Window.bmp", "TREE.JPG"};
        test::waitFor([&] { return listed(dialog) == pictures; });  // the folder is read in the background
        EXPECT_EQ(listed(dialog), pictures) << "pictures of any letter case, nothing else";
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setText("nothere.bmp");
        // Set up before Return is pressed, since the complaint is modal too and would hold up the
        // key press. dialog and name are captured by value, as they are locals of the outer
        // callback; checked belongs to the test and lives long enough for a reference.
        whenModal([&, dialog, name](QWidget* complaint) {
            EXPECT_NE(complaint, dialog) << "the dialog refuses the name";
            complaint->close();
            // The short wait lets the complaint's event loop end, so that the second name goes to
            // the file dialog and not to a box still closing.
            QTimer::singleShot(50, [&, dialog, name] {
                EXPECT_TRUE(dialog->isVisible());
                name->setText("Rose Window.bmp");
                QTest::keyClick(name, Qt::Key_Return);
                checked = true;
            });
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    form.menuClick(form.op);
    ASSERT_TRUE(checked);
    EXPECT_TRUE(form.rfr.enabled());
    const QImage rose(samples + "Rose Window.bmp");
    EXPECT_EQ(asQImage(form.Image(35).drawnImage()).copy(), rose.convertToFormat(QImage::Format_RGB32));

    // Then: a picture of another size brings the warning.
    const Picture pieceBefore = form.Image(18).picture();
    bool warned = false;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        // The warning comes after the dialog has accepted the file, still within the same
        // menuClick, so its callback is set before the name is entered.
        whenModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_TRUE(message);
            EXPECT_EQ(message->windowTitle(), "Warning!!!");
            EXPECT_EQ(message->icon(), QMessageBox::Critical);
            EXPECT_EQ(message->text(), "Image size must be: 200 x 200 pixels.  \nIMAGE NOT LOADED!");
            EXPECT_EQ(message->standardButtons(), QMessageBox::Ok);
            warned = true;
            message->button(QMessageBox::Ok)->click();
        });
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setText("Postcard (too wide).jpg");
        QTest::keyClick(name, Qt::Key_Return);
    });
    form.menuClick(form.op);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(sameTile(form.Image(18).picture(), pieceBefore)) << "the puzzle stays as it was";

    // And cancelling ends quietly. (The dialog comes up as new each time:
    // in the folder, with no name in its box.)
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        // The last use chose the postcard, so a dialog that kept its name would fail here.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QString());
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
        dialog->reject();
    });
    form.menuClick(form.op);
    EXPECT_TRUE(sameTile(form.Image(18).picture(), pieceBefore));
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace plindor

namespace plindor {
namespace {

// The real picture readers, with the dialog answered at once.
struct QuickWorld : QtWorld {
    // Overriding showOpen gives the form a file name without any window or event loop; loadPicture
    // still comes from QtWorld, so the real readers do the work.
    QuickWorld() : QtWorld(false) {}
    std::string next;
    void showOpen(CommonDialog& d) override { d.FileName = next; }
};

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    // The second number in statm is the resident set, counted in pages. With pages of 4096 bytes
    // each counts 4 KiB, so 500 pages give 2000 KiB.
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(OpenAndClose, AThousandCyclesKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature) && __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back; its leak check stands in for this one";
#endif
    std::vector<std::string> log;
    QuickWorld world;
    test::RecordingWaves waves(log);
    Sound sound(world, waves);
    test::RecordingPlayer bg("MMControl1", log), win("MMControl2", log);
    Form15 form(world, world, sound, bg, win);
    form.load();
    const std::string pictures[] = {(samples + "Rose Window.bmp").toStdString(),
                                    (samples + "Sunset at Sea.jpg").toStdString(),
                                    (samples + "Balloons.gif").toStdString()};
    // One cycle opens a picture and closes it again, and rfr being enabled and then disabled shows
    // that both took effect. i % 3 goes round BMP, JPEG and GIF, so each reader has its share of
    // the cycles.
    auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.next = pictures[i % 3];
            form.menuClick(form.op);
            ASSERT_TRUE(form.rfr.enabled());
            form.menuClick(form.rfr);
            ASSERT_FALSE(form.rfr.enabled());
            // Without this the recorded entries would pile up and count as growth.
            log.clear();
        }
    };
    cycles(100);  // warm up the readers and the allocator
    const long before = residentKiB();
    cycles(1000);
    const long after = residentKiB();
    // The limit allows about 2 KiB a cycle. A single 200 × 200 picture at 4 bytes a pixel is about
    // 156 KiB, so losing one in each of the 1000 cycles would overshoot it many times over.
    EXPECT_LT(after - before, 2048) << "KiB: from " << before << " to " << after;
}

// A GIF whose upper half is transparent plays with the holder's colour in
// its place: in the pieces, the preview and on the board.
TEST(OpenAndClose, ATransparentGifShowsTheHoldersColour) {
    QTemporaryDir folder;
    const QString path = folder.filePath("half.gif");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(asBytes(test::gif(200, 200, 200 * 200, 200 * 100, true)));  // black above, transparent below
    }
    std::vector<std::string> log;
    QuickWorld world;
    test::RecordingWaves waves(log);
    Sound sound(world, waves);
    test::RecordingPlayer bg("MMControl1", log), win("MMControl2", log);
    Form15 form(world, world, sound, bg, win);
    form.load();
    world.next = path.toStdString();
    form.menuClick(form.op);
    ASSERT_TRUE(form.rfr.enabled());
    // The colour is taken from the form instead of being written into the test. 0xff000000 is
    // joined to it below, since the pixels compared have to be opaque.
    const Rgb holder = form.Image(34).backColor();
    const Image preview = form.Image(35).picture().image();
    ASSERT_EQ(preview.width(), 200);
    EXPECT_EQ(preview.pixel(10, 10), 0xff000000u) << "the black upper half";
    EXPECT_EQ(preview.pixel(10, 150), 0xff000000u | holder) << "the transparent lower half";
    // The piece cut from the bottom right corner, wherever it lies now.
    const Image corner = form.Image(33).picture().image();
    EXPECT_EQ(corner.pixel(25, 25), 0xff000000u | holder);
    int transparentCells = 0;
    // The middle of each square is sampled from what is drawn, and the comparison adds 1 or 0. The
    // count does not depend on where the pieces lie, so the test need not know how they were
    // shuffled.
    for (int k = 1; k <= 16; ++k) {
        const Image cell = form.Image(k).drawnImage();
        transparentCells += cell.pixel(25, 25) == (0xff000000u | holder);
    }
    EXPECT_EQ(transparentCells, 7) << "the lower eight squares but the last, which the gap takes";
}

// The real file dialog, used again and again: a picture chosen and closed,
// then the dialog cancelled.
TEST(RealDialogs, TwoHundredUsesKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature) && __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back; its leak check stands in for this one";
#endif
    QTemporaryDir folder;
    QFile::copy(samples + "Rose Window.bmp", folder.filePath("Rose Window.bmp"));
    const QString before = QDir::currentPath();
    std::vector<std::string> log;
    QtWorld world(false);
    test::RecordingWaves waves(log);
    Sound sound(world, waves);
    test::RecordingPlayer bg("MMControl1", log), win("MMControl2", log);
    Form15 form(world, world, sound, bg, win);
    form.load();
    QDir::setCurrent(folder.path());
    Form15View view(form);
    world.setDialogOwner(&view);
    view.show();
    auto uses = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Each pass uses the dialog twice, once to choose and once to cancel, so 100 passes
            // are the 200 uses reckoned with below. Each callback is set before the click that
            // brings its dialog up.
            whenModal([](QWidget* modal) {
                auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
                name->setText("Rose Window.bmp");
                QTest::keyClick(name, Qt::Key_Return);
            });
            form.menuClick(form.op);
            ASSERT_TRUE(form.rfr.enabled());
            form.menuClick(form.rfr);
            whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
            form.menuClick(form.op);
            ASSERT_FALSE(form.rfr.enabled());
            log.clear();
            // What the dialog left to be deleted later goes when the game's
            // own event loop runs again, as it does between two menu clicks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    uses(20);  // warm up the dialog's caches and the allocator
    const long first = residentKiB();
    uses(100);
    const long after = residentKiB();
    QDir::setCurrent(before);
    RecordProperty("kib_per_use", int((after - first) / 200));
    EXPECT_LT(after - first, 1024) << "KiB over 200 uses: from " << first << " to " << after;
}

}  // namespace
}  // namespace plindor

namespace plindor {
namespace {

// ---- The Open dialog, used again and again -------------------------------
//
// The dialog is made once and shown again at each use. Every use must
// behave as the first, whatever the use before it did, and every way of
// choosing a picture must work at every use. Keys go in through the
// dialog's window, as the platform delivers them: to the completion list
// when it is up, to the focused widget otherwise.

QAbstractItemView* detailView(QFileDialog* dialog) { return dialog->findChild<QAbstractItemView*>("treeView"); }

// Walks the rows of the folder shown and compares names exactly, letter case included. A name that
// is not listed gives an invalid index, which a test below uses to show that a file is left out.
QModelIndex rowOf(QFileDialog* dialog, const QString& name) {
    QAbstractItemView* view = detailView(dialog);
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        if (view->model()->index(r, 0, root).data().toString() == name) return view->model()->index(r, 0, root);
    return {};
}

int rowsListed(QFileDialog* dialog) { return detailView(dialog)->model()->rowCount(detailView(dialog)->rootIndex()); }

QPushButton* openButton(QFileDialog* dialog) {
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
}

// Sends one key per character, so the text must be Latin-1: toLatin1 turns other characters into
// 0.
void type(QFileDialog* dialog, const QString& text) {
    for (const QChar c : text) {
        QTest::keyClick(dialog->windowHandle(), char(c.toLatin1()));
        QCoreApplication::processEvents();  // the completions come up as a player types
    }
}

// The middle of a file's row, in the dialog's window, where a player clicks.
QPoint onRow(QFileDialog* dialog, const QString& name) {
    QAbstractItemView* view = detailView(dialog);
    // visualRect counts from the viewport's corner, while the click is sent to the dialog's
    // window, so the point has to be mapped across. The row must be listed, or there is no
    // rectangle to click in.
    return view->viewport()->mapTo(dialog, view->visualRect(rowOf(dialog, name)).center());
}

void press(QFileDialog* dialog, Qt::Key key) { QTest::keyClick(dialog->windowHandle(), key); }

// What a player finds on showing the dialog.
struct Look {
    QString name, filter, folder;
    int filters = 0;
    bool openEnabled = false, completionsShown = false;
    QStringList selected;
    // The defaulted == compares every field, so a leftover name, a selected row or an open
    // completion list from an earlier use makes two looks differ.
    bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Look& l) {
    return os << "name \"" << l.name.toStdString() << "\", filter \"" << l.filter.toStdString() << "\" of " << l.filters
              << ", in " << l.folder.toStdString() << ", Open " << (l.openEnabled ? "enabled" : "disabled")
              << ", completions " << (l.completionsShown ? "shown" : "hidden") << ", selected \""
              << l.selected.join(',').toStdString() << "\"";
}

Look lookOf(QFileDialog* dialog) {
    Look l;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    l.name = name->text();
    const auto* filters = dialog->findChild<QComboBox*>("fileTypeCombo");
    l.filter = filters->currentText();
    l.filters = filters->count();
    l.folder = QDir(dialog->directory().absolutePath()).canonicalPath();
    l.openEnabled = openButton(dialog)->isEnabled();
    l.completionsShown = name->completer() && name->completer()->popup() && name->completer()->popup()->isVisible();
    for (const QModelIndex& i : detailView(dialog)->selectionModel()->selectedRows()) l.selected << i.data().toString();
    return l;
}

class OpenDialog : public ::testing::Test, protected test::GameOnQt {
protected:
    // The folder is filled before the dialog first reads it. load runs before the change of
    // directory, so that whatever it does to the current directory is overridden and the dialog
    // comes up in the temporary folder.
    OpenDialog() {
        for (const char* name : {"Rose Window.bmp", "Balloons.gif", "Sunset at Sea.jpg", "Postcard (too wide).jpg"})
            QFile::copy(samples + name, folder.filePath(name));
        QFile::copy(samples + "Tulip Field.bmp", folder.filePath("TULIP.BMP"));
        QFile::copy(samples + "Mountain Pines.jpg", folder.filePath("Pines on a mountain side.jpg"));
        QFile notes(folder.filePath("notes.jpg"));  // no picture, whatever its name says
        notes.open(QIODevice::WriteOnly);
        notes.write("These are not the pixels you are looking for.");
        notes.close();
        before = QDir::currentPath();
        form.load();
        QDir::setCurrent(folder.path());
        world.setDialogOwner(&view);
        view.show();
    }
    ~OpenDialog() override { QDir::setCurrent(before); }

    // Four files under their own names, TULIP.BMP, the mountain picture and notes.jpg make 7. use
    // waits for exactly this count, so a test that adds listed files has to raise it first.
    int pictureFiles = 7;  // the rows the dialog lists

    // A dialog the toolkit makes afresh, set up as the game sets up its own.
    Look newDialogsLook() {
        QFileDialog fresh(&view);
        fresh.setOption(QFileDialog::HideNameFilterDetails);
        fresh.setFileMode(QFileDialog::ExistingFile);
        fresh.setDirectory(folder.path());
        // The first brackets are part of the label and the last hold the patterns.
        // HideNameFilterDetails hides the patterns, which leaves "Images - 200x200 pixels
        // (*.bmp,*.jpg,*.gif)" to be seen.
        fresh.setNameFilter(QStringLiteral("Images - 200x200 pixels (*.bmp,*.jpg,*.gif) (*.bmp *.jpg *.gif)"));
        fresh.show();
        test::waitFor([&] { return rowsListed(&fresh) > 0; });
        return lookOf(&fresh);
    }

    // One use of the dialog: `act` runs once it is up and its folder is
    // read; a message box it brings is answered. What it looked like on
    // coming up.
    Look use(const std::function<void(QFileDialog*)>& act, bool* warned = nullptr) {
        Look seen;
        bool shown = false;
        // Timers set during this use act only during it: the same dialog
        // comes up again at the next.
        auto during = std::make_shared<bool>(true);
        // The look is taken before act changes anything. during is a shared pointer captured by
        // value, because the one-second timer can fire after this method has returned, when a
        // reference to a local would dangle.
        test::whenModal([&, during](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(dialog);
            test::waitFor([&] { return rowsListed(dialog) == pictureFiles; });
            seen = lookOf(dialog);
            shown = true;
            act(dialog);
            // Still up a second later: what `act` did was not taken as a choice.
            QTimer::singleShot(1000, dialog, [dialog, during] {
                if (*during && dialog->isVisible()) dialog->reject();
            });
        });
        auto warnings = std::make_shared<int>(0);
        // The function sets itself up again every 20 ms for as long as this use lasts. It holds
        // itself weakly, since a strong pointer would make a cycle that is never freed. When use
        // returns, answer goes, lock gives null and the polling ends.
        auto answer = std::make_shared<std::function<void()>>();
        *answer = [during, warnings, next = std::weak_ptr(answer)] {
            if (!*during) return;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++*warnings;
                box->button(QMessageBox::Ok)->click();
            }
            if (auto again = next.lock()) QTimer::singleShot(20, *again);
        };
        QTimer::singleShot(20, *answer);
        form.menuClick(form.op);
        *during = false;
        EXPECT_TRUE(shown);
        // A caller that passes no pointer expects no message box, and one that does is told
        // whether there was one.
        if (warned) *warned = *warnings > 0;
        else EXPECT_EQ(*warnings, 0);
        return seen;
    }
    bool showsInPreview(const QString& file) {
        const QImage picture(folder.filePath(file));
        return asQImage(form.Image(35).drawnImage()).copy() == picture.convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir folder;
    QString before;
};

using Choice = std::function<void(QFileDialog*, const QString& path, const QString& name)>;

// Each way is given both the path and the name and uses what it needs. The order matters: the
// double click is taken as waysToChoose[2] further down.
const struct {
    const char* what;
    Choice choose;
} waysToChoose[] = {
    {"its full path typed, then Return",
     [](QFileDialog* d, const QString& path, const QString&) {
         type(d, path);
         press(d, Qt::Key_Return);
     }},
    {"its name typed, then Return",
     [](QFileDialog* d, const QString&, const QString& name) {
         type(d, name);
         press(d, Qt::Key_Return);
     }},
    {"a double click on its row",
     [](QFileDialog* d, const QString&, const QString& name) {
         QTest::mouseDClick(d->windowHandle(), Qt::LeftButton, {}, onRow(d, name));
     }},
    {"its row clicked, then Open",
     [](QFileDialog* d, const QString&, const QString& name) {
         QTest::mouseClick(d->windowHandle(), Qt::LeftButton, {}, onRow(d, name));
         QTest::mouseClick(openButton(d), Qt::LeftButton);
     }},
};

// Names, sizes, types and dates show whole, headings too, and the dialog
// fits on the screen.
TEST_F(OpenDialog, ItsColumnsShowWhole) {
    QStringList cut;
    QRect frame, screen;
    use([&](QFileDialog* d) {
        auto* tree = qobject_cast<QTreeView*>(detailView(d));
        ASSERT_TRUE(tree);
        ASSERT_TRUE(tree->isVisible()) << "the detail view";
        QCoreApplication::processEvents();
        const QHeaderView* header = tree->header();
        for (int c = 0; c < header->count(); ++c) {
            const QString heading = tree->model()->headerData(c, Qt::Horizontal).toString();
            if (header->isSectionHidden(c)) continue;
            if (header->sectionSizeHint(c) > header->sectionSize(c)) cut << heading;
            // The call goes through the base class because QTreeView declares sizeHintForColumn as
            // protected.
            if (static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c) > header->sectionSize(c)) cut << heading + " entries";
        }
        // Copied out and checked after use has returned, when the dialog is closed. The frame
        // includes the window's borders, and the available area leaves out taskbars and the like.
        frame = d->frameGeometry();
        screen = d->screen()->availableGeometry();
        press(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(cut.isEmpty()) << "cut short: " << cut.join(", ").toStdString();
    EXPECT_TRUE(screen.contains(frame)) << frame.width() << "x" << frame.height();
}

// Pictures are listed whatever the letter case of their extensions, as on
// Windows, and open; other files are not listed.
TEST_F(OpenDialog, PicturesOfAnyLetterCaseAreListedAndOpen) {
    const struct {
        const char* name;
        bool listed;
    } cases[] = {
        {"SHOUT.BMP", true}, {"Mixed.Gif", true}, {"CAMERA.JPG", true}, {"LONG.JPEG", true}, {"small.jpeg", true},
        {"other.PNG", false}, {"notes.TXT", false}, {"noextension", false},
    };
    int listedCases = 0;
    for (const auto& c : cases) {
        // The copies hold the same BMP, whatever their extension, so the listing goes by the name
        // and the opening by the content: LONG.JPEG opens although it is no JPEG.
        QFile::copy(samples + "Rose Window.bmp", folder.filePath(c.name));
        listedCases += c.listed;
    }
    pictureFiles += listedCases;
    QStringList names;
    use([&](QFileDialog* d) {
        for (const auto& c : cases) EXPECT_EQ(rowOf(d, c.name).isValid(), c.listed) << c.name;
        type(d, "LONG.JPEG");
        press(d, Qt::Key_Return);
    });
    EXPECT_TRUE(showsInPreview("LONG.JPEG"));
    for (const char* name : {"SHOUT.BMP", "Mixed.Gif"}) {
        use([&](QFileDialog* d) { QTest::mouseDClick(d->windowHandle(), Qt::LeftButton, {}, onRow(d, name)); });
        EXPECT_TRUE(form.rfr.enabled()) << name;
        EXPECT_TRUE(showsInPreview(name)) << name;
    }
}

TEST_F(OpenDialog, EveryUseLooksAndWorksAsTheFirstWhateverCameBefore) {
    const Look fresh = newDialogsLook();
    ASSERT_EQ(fresh.filter, "Images - 200x200 pixels (*.bmp,*.jpg,*.gif)");
    ASSERT_EQ(fresh.name, QString());
    // Each choice opens another picture than the one in play.
    const QStringList pictures{"Rose Window.bmp", "TULIP.BMP"};
    // Runs on across all the rounds, so picks alternate between the two pictures and each round
    // has to change the preview to pass.
    int next = 0;
    // What the use before did: nothing, a cancel, a file that is no picture,
    // one of the wrong size, and each way of choosing.
    const struct {
        const char* what;
        std::function<void()> act;
    } befores[] = {
        {"nothing", [] {}},
        {"a cancel", [&] { use([](QFileDialog* d) { press(d, Qt::Key_Escape); }); }},
        {"a file refused", [&] {
             // notes.jpg has a listed name but no picture in it. No pointer is passed to use, so
             // the refusal must also come without a message box.
             use([&](QFileDialog* d) {
                 type(d, "notes.jpg");
                 press(d, Qt::Key_Return);
             });
         }},
        {"a warning", [&] {
             bool warned = false;
             use([&](QFileDialog* d) {
                 type(d, "Postcard (too wide).jpg");
                 press(d, Qt::Key_Return);
             }, &warned);
             EXPECT_TRUE(warned);
         }},
        {"a typed path", [&] {
             use([&](QFileDialog* d) {
                 type(d, folder.filePath("Balloons.gif"));
                 press(d, Qt::Key_Return);
             });
         }},
        {"a double click", [&] { use([&](QFileDialog* d) { waysToChoose[2].choose(d, {}, "Sunset at Sea.jpg"); }); }},
    };
    for (const auto& b : befores) {
        for (const auto& way : waysToChoose) {
            // The earlier use is repeated ahead of each way, so six befores and four ways make 24
            // pairs.
            b.act();
            const QString name = pictures[next++ % pictures.size()];
            const Look seen = use([&](QFileDialog* d) { way.choose(d, folder.filePath(name), name); });
            // The look was taken as the dialog came up, so it shows what the earlier use left
            // behind, and not what this choice did.
            EXPECT_EQ(seen, fresh) << "after " << b.what << ", before " << way.what;
            EXPECT_TRUE(showsInPreview(name)) << name.toStdString() << " by " << way.what << ", after " << b.what;
            EXPECT_TRUE(form.rfr.enabled());
        }
    }
}

}  // namespace
}  // namespace plindor
