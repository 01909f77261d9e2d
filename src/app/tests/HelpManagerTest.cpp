/*
 * Checks how HelpManager finds and opens help pages, and how product names are rewritten in
 * formatted strings and menu titles. Each fixture test points UserDefaults at a plist in a fresh
 * temporary folder. It also replaces the URL opener with a lambda that records each URL and
 * reports success, so no browser starts and the tests read what was opened from m_opened. TearDown
 * puts both back.
 */
#include "app/HelpManager.h"

#include "platform/UserDefaults.h"

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class HelpManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder cannot be made, the fatal assertion stops SetUp, so the test
        // body never runs against defaults with no valid file behind them.
        ASSERT_TRUE(m_folder.isValid());
        UserDefaults::installStandard(new UserDefaults(m_folder.filePath(u"d.plist"_s)));
        // Because this opener always returns true, HelpManager treats every open as successful;
        // the failure path is tested by installing an opener that returns false.
        HelpManager::setUrlOpener([this](const QUrl& url) {
            m_opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // m_folder is deleted with the fixture, so the installed defaults and the recorder that
        // captures this fixture must both be removed before the next test starts.
        HelpManager::setUrlOpener({});
        UserDefaults::installStandard(nullptr);
    }

    QTemporaryDir m_folder;
    QList<QUrl> m_opened;
};

TEST_F(HelpManagerTest, ShippedPagesHoldEveryAnchorTheProgramOpens)
{
    // Each anchor must resolve to a shipped local file that contains an element with that id, with
    // the anchor kept as the URL fragment; for example, FilePairing needs id="FilePairing"
    // somewhere in its page.
    const QStringList anchors{
        u"TagBasedRenaming"_s, u"RenameFromFileList"_s, u"MusicTags"_s, u"ActivatingServiceMenu"_s,
        u"MultiStepRename"_s, u"SilentDroplets"_s, u"RenameMechanisms"_s, u"FilterActions"_s,
        u"PresetsPopUp"_s, u"AboutPresets"_s, u"EditingDroplets"_s, u"CreatingDroplets"_s,
        u"DropletsInSequoia"_s, u"SavingFileLists"_s, u"UseAsStandaloneApplication"_s,
        u"LexicalCaseConversionAction"_s, u"AutoIncrementCounters"_s, u"AutomaticFileNameResolution"_s,
        u"FilePairing"_s, u"CustomShootingDatePriorityOrder"_s, u"ReArrangeUsingRegularExpressions"_s,
        u"ReplaceRegularExpressionAction"_s};
    for (const QString& anchor : anchors) {
        const QUrl url = HelpManager::urlForAnchor(anchor);
        ASSERT_TRUE(url.isLocalFile()) << anchor.toStdString();
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toString().toStdString();
        // The raw page bytes are searched, so the id must appear with double quotes exactly as
        // id="Anchor".
        EXPECT_TRUE(page.readAll().contains(u"id=\"%1\""_s.arg(anchor).toUtf8())) << anchor.toStdString();
        EXPECT_EQ(url.fragment(), anchor);
    }
    // With no anchor, show() opens the index page, and that file must exist on disk.
    HelpManager::show();
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(QFileInfo(m_opened.first().toLocalFile()).fileName(), u"index.html"_s);
    EXPECT_TRUE(QFileInfo::exists(m_opened.first().toLocalFile()));
}

TEST_F(HelpManagerTest, AWebBaseTakesAnchorPagesByName)
{
    UserDefaults::standard().setObject(u"helpBookPath"_s, u"https://help.example.org/v12"_s);
    // The base gains a trailing slash, so page names are added under v12 instead of replacing that
    // last path segment.
    EXPECT_EQ(HelpManager::helpBookPath(), QUrl(u"https://help.example.org/v12/"_s));
    // On a web base the anchor becomes a page name rather than a fragment: FilePairing becomes
    // .../v12/FilePairing.html.
    HelpManager::showAnchor(u"FilePairing"_s);
    HelpManager::show();
    // An anchor that is not a plain word opens nothing.
    HelpManager::showAnchor(u"../../etc/passwd"_s);
    HelpManager::showAnchor(u""_s);
    // Only two URLs are expected, because the two rejected anchors never reach the opener.
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl(u"https://help.example.org/v12/FilePairing.html"_s),
                                     QUrl(u"https://help.example.org/v12/"_s)}));

    // A base that would run something rather than show a page leaves the shipped pages in place.
    UserDefaults::standard().setObject(u"helpBookPath"_s, u"javascript:alert(1)"_s);
    // A javascript: base is rejected, and the help book falls back to a local file.
    EXPECT_TRUE(HelpManager::helpBookPath().isLocalFile());
}

TEST_F(HelpManagerTest, WebPagesComeFromSettingsAndAPageNoBrowserTookIsHandedOn)
{
    using Page = HelpManager::WebPage;
    UserDefaults::standard().setObject(u"mailingListPageURL"_s, u"https://lists.example.org/join"_s);
    // Only a web address is taken from a setting.
    UserDefaults::standard().setObject(u"whatsNewPageURL"_s, u"file:///etc/passwd"_s);
    EXPECT_EQ(HelpManager::webPageUrl(Page::MailingList), QUrl(u"https://lists.example.org/join"_s));
    EXPECT_EQ(HelpManager::webPageUrl(Page::WhatsNew), QUrl(u"https://www.corvantis.net/whats-new/"_s));

    QList<QUrl> notShown;
    // The handler is handed each page that the opener refused.
    HelpManager::setOpenFailureHandler([&](const QUrl& page) { notShown.append(page); });
    // The recording opener is still installed here, so this succeeds and the handler sees nothing.
    EXPECT_TRUE(HelpManager::showWebPage(Page::VideoTutorials));
    HelpManager::setUrlOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(HelpManager::showAnchor(u"FilePairing"_s));
    EXPECT_FALSE(HelpManager::showWebPage(Page::MailingList));
    // An anchor that names no page asks no browser and reports nothing.
    EXPECT_FALSE(HelpManager::showAnchor(u"../x"_s));
    HelpManager::setOpenFailureHandler({});
    // Exactly the two pages the refusing opener turned down, in call order; the VideoTutorials
    // page opened earlier does not appear.
    EXPECT_EQ(notShown, (QList<QUrl>{HelpManager::urlForAnchor(u"FilePairing"_s),
                                     QUrl(u"https://lists.example.org/join"_s)}));
}

// The formatter and the menu path differ: "Corvantis 10 Help" is left alone by the formatter but
// becomes "Corvantis 12 Help" in a menu item, while "Corvantis 8" and "Corvantis 9" change in
// both.
TEST(ApplicationNameSubstitution, OlderProductNamesBecomeTheCurrentOne)
{
    const struct {
        QString in;
        QString formatted;
        QString menuTitle;
    } cases[] = {
        {u"About Corvantis 9"_s, u"About Corvantis 12"_s, u"About Corvantis 12"_s},
        {u"Corvantis 8 and Corvantis 8"_s, u"Corvantis 12 and Corvantis 12"_s, u"Corvantis 12 and Corvantis 12"_s},
        {u"Quit Corvantis 12"_s, u"Quit Corvantis 12"_s, u"Quit Corvantis 12"_s},
        {u"Corvantis 10 Help"_s, u"Corvantis 10 Help"_s, u"Corvantis 12 Help"_s},
        {u"Preferences"_s, u"Preferences"_s, u"Preferences"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationNameSubstitutionStringFormatter::stringForObjectValue(c.in), c.formatted);
        QAction item(c.in);
        ApplicationNameSubstitutionManager::sharedInstance().substituteApplicationNameInMenuItem(&item);
        EXPECT_EQ(item.text(), c.menuTitle);
    }
    // An empty optional passes through the formatter as an empty optional.
    EXPECT_EQ(ApplicationNameSubstitutionStringFormatter::stringForObjectValue(std::nullopt), std::nullopt);
}

} // namespace
} // namespace corvantis
