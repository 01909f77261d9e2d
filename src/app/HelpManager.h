#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QAction;

namespace corvantis {

// Opens help pages in the desktop's browser. The pages ship with the program as local HTML; a web
// folder of pages named after their anchors can take their place through the user default
// "helpBookPath". The maker's own web pages (what is new, the video tutorials, the mailing list) come
// from settings, with the product's addresses as defaults.
class HelpManager {
public:
    using UrlOpener = std::function<bool(const QUrl&)>;
    enum class WebPage { WhatsNew, VideoTutorials, MailingList };

    // The help base address, ending in "/": the user default "helpBookPath" when it holds an address,
    // else the folder of the shipped pages.
    [[nodiscard]] static QUrl helpBookPath();
    // The page for the anchor (the start page for none). Under a web base that is base + anchor +
    // ".html"; the shipped pages gather several anchors each, so there it is the page that holds the
    // anchor, scrolled to it.
    [[nodiscard]] static QUrl urlForAnchor(const std::optional<QString>& anchor);
    // Each answers whether a browser took the page; when none did, the failure handler is told.
    static bool showAnchor(const std::optional<QString>& anchor);
    static bool show() { return showAnchor(std::nullopt); }
    static bool showWebPage(WebPage page);
    static bool openPage(const QUrl& url);

    // The address of the page: the user default named after it ("whatsNewPageURL",
    // "videoTutorialsPageURL", "mailingListPageURL") when it holds a web address, else the product's.
    [[nodiscard]] static QUrl webPageUrl(WebPage page);

    // Tests replace the browser; an empty opener restores it.
    static void setUrlOpener(UrlOpener opener);
    // Told the page that no browser could show, so that the user can open it by hand.
    static void setOpenFailureHandler(std::function<void(const QUrl& page)> handler);
};

// Puts the current product name in place of older ones in interface texts.
class ApplicationNameSubstitutionStringFormatter {
public:
    [[nodiscard]] static std::optional<QString> stringForObjectValue(const std::optional<QString>& value);
};

class ApplicationNameSubstitutionManager {
public:
    [[nodiscard]] static ApplicationNameSubstitutionManager& sharedInstance();
    void substituteApplicationNameInMenuItem(QAction* item) const;
};

} // namespace corvantis
