// The add-item button: the hover tint read back from the painted button,
// repainting at once on enter and leave, the events raised to the owner;
// and a shot of the sidebar as the main window lays it out.
#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include "base/Images.h"
#include "playlist/AddPlaylistItemButton.h"

namespace {
// A bound for a loaded machine, not an expectation.
constexpr int kBound = 20000;

// A button that counts its paints.
class CountingButton : public AddPlaylistItemButton
{
public:
    using AddPlaylistItemButton::AddPlaylistItemButton;
    // Counts every paint so a test can compare it before and after a synthetic enter or leave, and
    // tell that the button repainted while the event was being handled rather than on a later turn
    // of the event loop.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        AddPlaylistItemButton::paintEvent(event);
    }
};

// A window that paints a flat colour, or a picture stretched over itself.
class Backdrop : public QWidget
{
public:
    QColor colour = Qt::white;
    QPixmap picture;

protected:
    // When picture is null the colour fills the whole rectangle; otherwise the picture is
    // stretched over it, so grabs of uncovered areas show a known backdrop.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (picture.isNull())
            p.fillRect(rect(), colour);
        else
            p.drawPixmap(rect(), picture);
    }
};

// A button of the sidebar's size at (0, top) in the window.
AddPlaylistItemButton *addButton(QWidget *window, int top)
{
    // The window owns the button and deletes it; 264 x 40 is the size these tests take for a
    // sidebar button.
    auto *button = new AddPlaylistItemButton(window);
    button->setGeometry(0, top, 264, 40);
    return button;
}

void enter(QWidget *w)
{
    // The local point (5, 5) is mapped to window and global coordinates, so the event is
    // consistent. sendEvent delivers it synchronously without moving the real cursor, so hover()
    // has changed by the time enter() returns.
    QEnterEvent event(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &event);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

// Source-over composition of a translucent colour on an opaque one. For example, white under the
// tint (166, 153, 193, 50) gives a = 50/255 ≈ 0.196 and about (238, 235, 243). The result is
// opaque, because QColor's alpha defaults to 255.
QColor blended(QColor under, QColor over)
{
    const double a = over.alpha() / 255.0;
    return QColor(qRound(under.red() * (1 - a) + over.red() * a), qRound(under.green() * (1 - a) + over.green() * a),
                  qRound(under.blue() * (1 - a) + over.blue() * a));
}

bool near(QColor a, QColor b)
{
    // One step per channel absorbs rounding differences between blended() and the painter. Alpha
    // is not compared.
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
}
} // namespace

class TestAddButton : public QObject
{
    Q_OBJECT

private slots:
    void hoverTintReadBack_data()
    {
        QTest::addColumn<QColor>("under");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("black") << QColor(Qt::black);
        QTest::newRow("deep blue") << QColor(0x12, 0x33, 0x70);
    }

    void hoverTintReadBack()
    {
        QFETCH(QColor, under);
        Backdrop window;
        window.colour = under;
        window.resize(300, 60);
        auto *button = new CountingButton(&window);
        button->setGeometry(0, 10, 264, 40);
        // A picture smaller than the button: a green 20 x 20 square.
        QPixmap icon(20, 20);
        // The icon is much smaller than the button, so most of the button area shows whether the
        // tint is present.
        icon.fill(Qt::green);
        button->setIcon(icon);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));

        // Each call grabs the whole window again, so it reads the current paint. The coordinates
        // are the window's, and the button spans x 0..263 and y 10..49.
        auto pixel = [&window](int x, int y) { return window.grab().toImage().pixelColor(x, y); };
        QCOMPARE(AddPlaylistItemButton::hoverTint(), QColor(166, 153, 193, 50));
        QVERIFY(!button->hover());
        // The point (100, 30) lies inside the button. An unhovered button paints nothing there.
        QVERIFY(near(pixel(100, 30), under)); // the window shows through
        // The point (5, 15) is the button's own (5, 5), where the test expects the icon.
        QVERIFY(near(pixel(5, 15), Qt::green));

        const int before = button->paints;
        enter(button);
        QVERIFY(button->hover());
        QVERIFY(button->paints > before); // painted at once, not later
        const QColor tinted = blended(under, AddPlaylistItemButton::hoverTint());
        QVERIFY2(near(pixel(100, 30), tinted), qPrintable(pixel(100, 30).name()));
        // (263, 49) is the bottom-right corner of the button's geometry (0, 10, 264, 40).
        QVERIFY(near(pixel(263, 49), tinted)); // the whole button, to its last pixel
        // (100, 5) is above the button and (270, 30) is right of it, so neither may be tinted.
        QVERIFY(near(pixel(100, 5), under));   // nothing outside it
        QVERIFY(near(pixel(270, 30), under));
        QVERIFY(near(pixel(5, 15), Qt::green)); // the picture lies over the tint

        const int hovered = button->paints;
        leave(button);
        QVERIFY(!button->hover());
        QVERIFY(button->paints > hovered);
        QVERIFY(near(pixel(100, 30), under));
    }

    void eventsRaisedToTheOwner()
    {
        Backdrop window;
        window.resize(300, 60);
        auto *button = addButton(&window, 10);
        QSignalSpy opened(button, &AddPlaylistItemButton::Open);
        QSignalSpy pressed(button, &AddPlaylistItemButton::MouseDown);
        // The owner reacts to Open by setting an icon. The later check shows that the reaction has
        // taken effect by the time the window is exposed.
        connect(button, &AddPlaylistItemButton::Open, button, [button] { button->setIcon(Images::AddGreetings()); });
        QCOMPARE(opened.count(), 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(button->icon().cacheKey(), Images::AddGreetings().cacheKey());
        window.hide();
        window.show();
        // Hiding and showing again must not raise Open a second time.
        QCOMPARE(opened.count(), 1); // once only

        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
        QCOMPARE(pressed.count(), 1); // on the press, before any release
        // MouseDown carries the press position as its first argument.
        QCOMPARE(pressed.first().first().toPoint(), QPoint(30, 12));
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
        QCOMPARE(pressed.count(), 1);
        // Only the left button raises MouseDown.
        QTest::mousePress(button, Qt::RightButton, Qt::NoModifier, QPoint(30, 12));
        QCOMPARE(pressed.count(), 1);

        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->hasFocus());
        QVERIFY(!button->mDown);
    }

    void realPointerOnAndOff()
    {
        Backdrop window;
        window.resize(300, 120);
        window.move(100, 100);
        auto *top = addButton(&window, 10);
        // The buttons sit at y 10..49 and 50..89, so the pointer passes straight from one to the
        // other without crossing a gap.
        auto *below = addButton(&window, 50);
        // The real cursor starts well away from the window, so neither button is hovered by chance
        // when the window shows.
        QCursor::setPos(20, 20); // away from the window
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));
        QVERIFY(!top->hover() && !below->hover());

        QCursor::setPos(top->mapToGlobal(QPoint(100, 20)));
        // Real cursor moves arrive as asynchronous window-system events, hence the wait instead of
        // an immediate check.
        QVERIFY(QTest::qWaitFor([top] { return top->hover(); }, kBound));
        QVERIFY(!below->hover());
        // Straight onto the next button: the first loses its tint.
        QCursor::setPos(below->mapToGlobal(QPoint(100, 20)));
        QVERIFY(QTest::qWaitFor([below] { return below->hover(); }, kBound));
        QVERIFY(!top->hover());
        QCursor::setPos(20, 20);
        QVERIFY(QTest::qWaitFor([below] { return !below->hover(); }, kBound));
        QVERIFY(!top->hover());
    }

    void untintedWhileAModalWindowTheButtonOpenedIsUp()
    {
        Backdrop window;
        window.resize(300, 60);
        window.move(100, 300);
        auto *button = addButton(&window, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));
        QCursor::setPos(button->mapToGlobal(QPoint(100, 20)));
        QVERIFY(QTest::qWaitFor([button] { return button->hover(); }, kBound));

        // It starts as true, so the check fails if the timer inside the dialog never runs.
        bool hoverWhileModal = true;
        // The handler runs during mousePress and blocks in exec(). The zero timer then fires
        // inside the dialog's own event loop, moves the cursor onto the picker, records the hover
        // state, and accepts, which lets exec() and then mousePress return.
        connect(button, &AddPlaylistItemButton::MouseDown, button, [&] {
            QDialog picker(&window);
            picker.setGeometry(600, 300, 200, 100);
            QTimer::singleShot(0, &picker, [&] {
                QCursor::setPos(700, 350); // the user moves over to the picker
                (void)QTest::qWaitFor([button] { return !button->hover(); }, kBound);
                hoverWhileModal = button->hover();
                picker.accept();
            });
            picker.exec();
        });
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
        QVERIFY(!hoverWhileModal);
        QVERIFY(!button->hover());
        // The cursor is parked away so that a later test does not start hovered.
        QCursor::setPos(20, 20);
    }

    void neverLeftTintedWhenHidden()
    {
        Backdrop window;
        window.resize(300, 60);
        auto *button = addButton(&window, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));
        enter(button);
        QVERIFY(button->hover());
        // Hiding sends no Leave event to the button, yet the hover tint must clear.
        window.hide();
        QVERIFY(!button->hover());
    }

    // The sidebar as the main window lays it out, the greeting button hovered.
    void renderSidebar()
    {
        Backdrop window;
        window.picture = Images::bluebg();
        window.resize(1200, 600);
        auto addPicture = [&window](const QPixmap &p, int x, int y) {
            auto *label = new QLabel(&window);
            label->setPixmap(p);
            // Each label takes its pixmap's device-independent size, so high-DPI pictures keep
            // their logical size.
            label->setGeometry(QRect(QPoint(x, y), p.deviceIndependentSize().toSize()));
        };
        addPicture(Images::KestrovaLogo(), 23, 20);
        addPicture(Images::CreateYourOwn(), 26, 89);
        addPicture(Images::yourplaylist(), 267, 2);
        addPicture(Images::previewvideo(), 728, 2);
        addPicture(Images::helpcenter(), 1038, 2);
        addPicture(Images::warningImage(), 16, 488);
        auto *list = new QWidget(&window);
        // Auto-fill paints the palette background over the blue picture, within the list's area.
        list->setAutoFillBackground(true);
        list->setGeometry(267, 34, 451, 546);
        const QList<QPixmap> rows = {Images::listFileSmall(), Images::listEduSmall(), Images::listYouTubeSmall(),
                                     Images::listMarketingSmall()};
        for (int i = 0; i < rows.size(); ++i) {
            auto *row = new QLabel(list);
            row->setPixmap(rows.at(i));
            row->setGeometry(24, i * 48, 48, 48);
        }
        // The preview gets its parent afterwards. Its black colour shows around the stretched
        // screen picture.
        auto *preview = new Backdrop;
        preview->setParent(&window);
        preview->colour = Qt::black;
        preview->setGeometry(728, 34, 451, 266);
        auto *tv = new QLabel(preview);
        tv->setScaledContents(true);
        tv->setPixmap(Images::TVScreen());
        tv->setGeometry(20, 20, 411, 226);
        auto *dot = new QLabel(preview);
        dot->setPixmap(Images::reddot());
        // 451/2 - 29 = 196, so the 58-pixel dot is centred horizontally; 266 - 25 = 241 puts it
        // near the bottom.
        dot->setGeometry(451 / 2 - 29, 266 - 25, 58, 10);
        auto *play = new QLabel(&window);
        play->setPixmap(Images::PlayButton());
        play->setGeometry(921, 135, 64, 64);
        auto *green = new QLabel(&window);
        green->setPixmap(Images::playButtonGreen());
        green->setGeometry(1148, 548, 32, 32);

        // The buttons are 40 apart, equal to their height, so they stack without gaps from 152 to
        // 351.
        const QList<QPair<QPixmap, int>> buttons = {{Images::AddGreetings(), 152},
                                                     {Images::AddPatientEducation(), 192},
                                                     {Images::AddPromotion(), 232},
                                                     {Images::AddYouTubeVideo(), 272},
                                                     {Images::AddYourOwnVideos(), 312}};
        AddPlaylistItemButton *first = nullptr;
        for (const auto &b : buttons) {
            auto *button = addButton(&window, b.second);
            button->setIcon(b.first);
            if (!first)
                first = button;
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kBound));
        // The first button, Greetings at 152, is hovered before the grab, so the shot shows the
        // tint.
        enter(first);
        // KTV_BINARY_DIR is a compile-time path, and the folder is created if it is missing.
        const QString folder = QStringLiteral(KTV_BINARY_DIR "/shots");
        QVERIFY(QDir().mkpath(folder));
        const QImage shot = window.grab().toImage();
        QVERIFY(shot.save(folder + QStringLiteral("/sidebar.png")));
        // The white label text of each button is on the picture.
        for (const auto &b : buttons) {
            bool white = false;
            // The search covers x 60..199 and rows 10..29 below each button's top; for Greetings
            // that is y 162..181. Both loops stop at the first pixel lighter than 240.
            for (int x = 60; x < 200 && !white; ++x)
                for (int y = b.second + 10; y < b.second + 30 && !white; ++y)
                    white = shot.pixelColor(x, y).lightness() > 240;
            QVERIFY(white);
        }
    }
};

// QTEST_MAIN makes the application object and runs each private slot in order.
QTEST_MAIN(TestAddButton)
#include "tst_addbutton.moc"
