/*
 * Builds help and web addresses and opens them. helpBookPath picks a base from the user default or
 * the shipped folder, and urlForAnchor turns an anchor into a page under that base. showAnchor,
 * show and showWebPage all end in openPage. openPage copies the replaceable opener and failure
 * handler under one mutex and calls them after releasing it, so a handler that replaces them
 * itself cannot block on that lock. The two substituters rewrite older product names in texts and
 * menu titles to the current one.
 */
#include "app/HelpManager.h"

#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/ui/DesktopWorkspace.h"

#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Every older product name in a text or menu title is replaced by this one.
const QString kCurrentProductName = u"Corvantis 12"_s;

// Guards the two globals below; both setters and openPage take it only long enough to write or
// copy them.
QMutex g_openerMutex;
// An empty opener means the desktop workspace opens the page.
HelpManager::UrlOpener g_opener;
std::function<void(const QUrl&)> g_failureHandler;

// The shipped page that explains each anchor the program opens.
const QHash<QString, QString>& localPageForAnchor()
{
    // A function-local static, built once on first call. An anchor missing from the table opens
    // the shipped index page in urlForAnchor.
    static const QHash<QString, QString> pages{
        {u"UseAsStandaloneApplication"_s, u"adding-files"_s},
        {u"ActivatingServiceMenu"_s, u"adding-files"_s},
        {u"MultiStepRename"_s, u"steps"_s},
        {u"TagBasedRenaming"_s, u"steps"_s},
        {u"RenameFromFileList"_s, u"steps"_s},
        {u"MusicTags"_s, u"steps"_s},
        {u"LexicalCaseConversionAction"_s, u"steps"_s},
        {u"AutoIncrementCounters"_s, u"steps"_s},
        {u"ReArrangeUsingRegularExpressions"_s, u"steps"_s},
        {u"ReplaceRegularExpressionAction"_s, u"steps"_s},
        {u"FilterActions"_s, u"steps"_s},
        {u"AutomaticFileNameResolution"_s, u"preview"_s},
        {u"FilePairing"_s, u"preview"_s},
        {u"CustomShootingDatePriorityOrder"_s, u"preview"_s},
        {u"RenameMechanisms"_s, u"renaming"_s},
        {u"SavingFileLists"_s, u"renaming"_s},
        {u"AboutPresets"_s, u"presets"_s},
        {u"PresetsPopUp"_s, u"presets"_s},
        {u"SilentDroplets"_s, u"presets"_s},
        {u"EditingDroplets"_s, u"presets"_s},
        {u"CreatingDroplets"_s, u"presets"_s},
        {u"DropletsInSequoia"_s, u"presets"_s},
    };
    return pages;
}

QUrl localHelpFolder()
{
    const QString index = resourcePath(u"help/index.html"_s);
    if (index.isEmpty())
        return {};
    return QUrl::fromLocalFile(QFileInfo(index).absolutePath() + u'/');
}

} // namespace

QUrl HelpManager::helpBookPath()
{
    if (const std::optional<QString> base = UserDefaults::standard().string(u"helpBookPath"_s);
        base && !base->trimmed().isEmpty()) {
        // A value without a trailing slash gets one, so that base + anchor + ".html" lands inside
        // the folder rather than beside it.
        QString text = base->trimmed();
        if (!text.endsWith(u'/'))
            text += u'/';
        // Help is a page to read: a setting that names anything but a web or local page is ignored.
        const QUrl url(text, QUrl::StrictMode);
        // StrictMode makes malformed text invalid instead of repairing it, so a bad setting falls
        // back to the shipped folder.
        if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http" || url.scheme() == u"file"))
            return url;
    }
    // Reached for an unset, blank or refused setting.
    return localHelpFolder();
}

QUrl HelpManager::urlForAnchor(const std::optional<QString>& anchor)
{
    const QUrl base = helpBookPath();
    // No usable base: the anchor is not checked, and nothing opens.
    if (!base.isValid() || base.isEmpty())
        return {};
    // Equality with the shipped folder selects the anchor-to-page table. Any other base, including
    // another local folder, uses one page per anchor.
    const bool shipped = base == localHelpFolder();
    if (!anchor) {
        // A folder would open a file manager rather than the start page.
        return shipped ? base.resolved(QUrl(u"index.html"_s)) : base;
    }
    // An anchor is a plain word; anything that could walk out of the help folder opens nothing.
    for (const QChar c : *anchor) {
        // Only letters, digits, '-' and '_' pass. An anchor containing '/', '.', '%', '#' or '?'
        // gives an empty URL.
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            return {};
    }
    // Checked after the loop because an empty string passes it; an empty anchor gives no page
    // rather than the bare base.
    if (anchor->isEmpty())
        return {};
    if (!shipped)
        return QUrl(base.toString() + *anchor + u".html", QUrl::StrictMode);
    // Example: FilePairing maps to preview, so the result is preview.html#FilePairing in the
    // shipped folder. An unmapped anchor gives index.html scrolled to that anchor.
    QUrl page = base.resolved(QUrl(localPageForAnchor().value(*anchor, u"index"_s) + u".html"));
    page.setFragment(*anchor);
    return page;
}

bool HelpManager::showAnchor(const std::optional<QString>& anchor)
{
    const QUrl url = urlForAnchor(anchor);
    // A refused anchor makes this false without calling the opener or the failure handler.
    if (!url.isValid() || url.isEmpty())
        return false;
    return openPage(url);
}

bool HelpManager::showWebPage(WebPage page)
{
    // webPageUrl always answers an address, so this always reaches the opener.
    return openPage(webPageUrl(page));
}

bool HelpManager::openPage(const QUrl& url)
{
    // Local copies, so the opener and handler run without the mutex held.
    UrlOpener opener;
    std::function<void(const QUrl&)> failed;
    {
        QMutexLocker locker(&g_openerMutex);
        opener = g_opener;
        failed = g_failureHandler;
    }
    // A set opener replaces the desktop entirely, and its answer counts as the browser's.
    const bool opened = opener ? opener(url) : DesktopWorkspace::openUrl(url);
    // Only failures reach the handler, and only when one is set.
    if (!opened && failed)
        failed(url);
    return opened;
}

QUrl HelpManager::webPageUrl(WebPage page)
{
    struct Page {
        QString key;
        QString address;
    };
    const Page known = [page]() -> Page {
        switch (page) {
        case WebPage::WhatsNew:
            return {u"whatsNewPageURL"_s, u"https://www.corvantis.net/whats-new/"_s};
        case WebPage::VideoTutorials:
            return {u"videoTutorialsPageURL"_s, u"https://www.corvantis.net/videos/"_s};
        case WebPage::MailingList:
            return {u"mailingListPageURL"_s, u"https://www.corvantis.net/newsletter/"_s};
        }
        // Only for a value outside the enumeration; it gives an empty key and address.
        return {};
    }();
    // Unlike helpBookPath, a file URL is refused here, and no trailing slash is added.
    if (const std::optional<QString> setting = UserDefaults::standard().string(known.key);
        setting && !setting->trimmed().isEmpty()) {
        // Only a web page is opened from the menu, never a program or a local file.
        const QUrl url(setting->trimmed(), QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http"))
            return url;
    }
    // The built-in address is used when the setting is unset, blank, invalid or not http(s).
    return QUrl(known.address);
}

void HelpManager::setUrlOpener(UrlOpener opener)
{
    QMutexLocker locker(&g_openerMutex);
    // An openPage already running keeps the copy it took.
    g_opener = std::move(opener);
}

void HelpManager::setOpenFailureHandler(std::function<void(const QUrl&)> handler)
{
    QMutexLocker locker(&g_openerMutex);
    g_failureHandler = std::move(handler);
}

std::optional<QString>
ApplicationNameSubstitutionStringFormatter::stringForObjectValue(const std::optional<QString>& value)
{
    // No value in, no value out.
    if (!value)
        return std::nullopt;
    // A replacement never forms a new occurrence, so one pass per old name replaces them all.
    QString text = *value;
    text.replace(u"Corvantis 8"_s, kCurrentProductName);
    text.replace(u"Corvantis 9"_s, kCurrentProductName);
    return text;
}

ApplicationNameSubstitutionManager& ApplicationNameSubstitutionManager::sharedInstance()
{
    // Made on first call, it lives until exit and holds no state.
    static ApplicationNameSubstitutionManager shared;
    return shared;
}

void ApplicationNameSubstitutionManager::substituteApplicationNameInMenuItem(QAction* item) const
{
    // A null action is ignored.
    if (!item)
        return;
    QString title = item->text();
    // Menu titles replace one more older name than stringForObjectValue does. The title is written
    // back even when nothing changed.
    title.replace(u"Corvantis 8"_s, kCurrentProductName);
    title.replace(u"Corvantis 9"_s, kCurrentProductName);
    title.replace(u"Corvantis 10"_s, kCurrentProductName);
    item->setText(title);
}

} // namespace corvantis
