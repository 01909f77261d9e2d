// Opens the news item window on a loopback page and the other-products window, and saves both as PNGs
// in the folder given, light or dark (--dark).
#include "news/ui/NewsItemWindow.h"
#include "news/ui/OtherProductsWindow.h"

#include "LoopbackPageServer.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

using namespace corvantis;

namespace {

// Sets only the roles these windows use, and other roles keep QPalette's defaults. Its Window
// colour has a lightness of about 44, below 128, which makes OtherProductsWindow add the tiles'
// dark class.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    return p;
}

void grabWhole(QWidget* window, const QString& path)
{
    // The widget grab is saved first as a fallback, and the screen grab overwrites the same file
    // only when it is not null.
    window->grab().save(path);
    // The web content is drawn by the engine; the screen grab shows what the user sees.
    if (QScreen* screen = window->screen()) {
        const QPixmap shot = screen->grabWindow(window->winId());
        if (!shot.isNull())
            shot.save(path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The engine's sandbox refuses to run as root, so it is switched off before the application
    // starts the engine.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs this attribute set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool dark = args.contains(QStringLiteral("--dark"));
    // The folder is the first argument unless that argument is a flag. So "--dark" alone saves
    // into the current folder, and "out --dark" saves into out.
    const QString folder = args.size() > 1 && !args.at(1).startsWith(u'-') ? args.at(1) : QStringLiteral(".");
    const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (dark)
        app.setPalette(darkPalette());

    // The page's colours are set inline to match the chosen palette. --link is a CSS custom
    // property that the link's style reads.
    const QString colors = dark ? QStringLiteral("background:#1e1e20;color:#e6e6e6;--link:#8fb4ff") : QStringLiteral("background:#fff;color:#222;--link:#2456b8");
    test::LoopbackPageServer server;
    server.html = (QStringLiteral("<html><head><meta name='color-scheme' content='light dark'></head><body style='font-family:sans-serif;%1;margin:32px'>"
                                  "<h1>Corvantis 12.1 is here</h1><p>Rename by shooting date in one step, and preview a hundred thousand files without waiting.</p>"
                                  "<p><a style='color:var(--link)' href='https://www.corvantis.net/news'>Read what changed</a></p></body></html>")
                       .arg(colors))
                      .toUtf8();

    JsonNewsItem first;
    first.id = QStringLiteral("release-12-1");
    first.title = QStringLiteral("What's new in Corvantis 12.1");
    first.url = server.url().toString();
    first.channel = {NewsChannel::direct};
    // Copying keeps the channel; only the id, title and address change.
    JsonNewsItem second = first;
    second.id = QStringLiteral("tips");
    second.title = QStringLiteral("Tips");
    // An address the window never shows: the second picture is its message.
    second.url = QStringLiteral("file:///etc/hostname");

    NewsWindowPresenter::ItemsRequest request;
    request.items = {first, second};
    auto* window = new NewsItemWindow(request);
    window->presentation()->start();

    // Three seconds gives the loopback page time to load before the first grab.
    QTimer::singleShot(3000, &app, [&] {
        grabWhole(window, QDir(folder).filePath(QStringLiteral("news-item-%1.png").arg(suffix)));
        window->presentation()->navigateForward();
        // Serves the pending events so that the second item's message is drawn before it is
        // grabbed.
        QCoreApplication::processEvents();
        grabWhole(window, QDir(folder).filePath(QStringLiteral("news-item-unavailable-%1.png").arg(suffix)));
        window->close();
        // Excluding "Corvantis" leaves the other products' tiles. If none remain, currentWindow is
        // null and no third picture is saved.
        OtherProductsWindow::show(QStringLiteral("Corvantis"), NewsChannel::direct);
        QTimer::singleShot(3000, &app, [&] {
            if (OtherProductsWindow* products = OtherProductsWindow::currentWindow())
                grabWhole(products, QDir(folder).filePath(QStringLiteral("other-products-%1.png").arg(suffix)));
            // Quitting ends app.exec, so main returns its result.
            app.quit();
        });
    });
    return app.exec();
}
