/*
 * Tests the global hot-key layer against a fake backend. A HotKey registers with the static
 * HotKeysController when it is constructed: the controller gives it a number and asks the backend
 * to grab its combination, and events carrying the controller's signature and that number are sent
 * to the key-down or key-up handler. SetUp installs a fresh FakeBackend for each test, and
 * TearDown removes it and checks that no registration is left, so every HotKey must be destroyed
 * inside its own test. The last tests cover the named shortcuts of KeyboardShortcutsManager and
 * the combination lists of KeyCombosInUse.
 */
#include "presets/HotKeys.h"
#include "presets/KeyCombosInUse.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace corvantis;

namespace {

// Grabs everything but the combinations it is told to refuse, and remembers what is grabbed.
class FakeBackend : public HotKeyBackend {
public:
    // When false, isAvailable reports the backend as unusable; the test below shows that the
    // controller then grabs nothing.
    bool available = true;
    // Grabs are refused by key code alone, so the combination is refused whatever its modifiers
    // are.
    std::set<quint32> refusedKeyCodes;
    // Live grabs keyed by the controller's number; being a std::map, numberOf walks them from the
    // lowest number up.
    std::map<quint32, KeyCombo> grabs;
    int ungrabCount = 0;

    [[nodiscard]] bool isAvailable() const override { return available; }
    // A refused code returns false and records nothing; otherwise the combination is stored under
    // its number, and emplace keeps any existing entry for that number.
    bool grab(quint32 number, const KeyCombo& keyCombo) override
    {
        if (refusedKeyCodes.contains(keyCombo.carbonKeyCode())) {
            return false;
        }
        grabs.emplace(number, keyCombo);
        return true;
    }
    // Counts every call, including calls for numbers that are not grabbed, where erase does
    // nothing.
    void ungrab(quint32 number) override
    {
        ++ungrabCount;
        grabs.erase(number);
    }

    // The number under which the combination is grabbed, as the system would report it.
    [[nodiscard]] quint32 numberOf(const KeyCombo& keyCombo) const
    {
        // A linear search, so if one combination were grabbed twice the lowest number would win; 0
        // means "not grabbed", which is why the tests assert a nonzero result.
        for (const auto& [number, grabbed] : grabs) {
            if (grabbed == keyCombo) {
                return number;
            }
        }
        return 0;
    }
};

class HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new backend for each test, so refused codes and grabs never carry over; the static
        // controller holds it through the shared_ptr.
        backend = std::make_shared<FakeBackend>();
        HotKeysController::setBackend(backend);
    }
    void TearDown() override
    {
        // The backend is detached first and the count checked after; a HotKey still alive here
        // would leak controller state into the next test.
        HotKeysController::setBackend(nullptr);
        EXPECT_EQ(HotKeysController::registeredCount(), 0U);
    }

    // Builds the event the way the system delivers it, with the controller's signature, the
    // hot-key number and the kind as a raw number, so tests can also send kinds the enum does not
    // name.
    HotKeysController::EventStatus press(quint32 number,
                                         HotKeyBackend::EventKind kind = HotKeyBackend::EventKind::pressed)
    {
        return HotKeysController::handleEvent(
            {HotKeysController::kSignature, number, static_cast<quint32>(kind)});
    }

    std::shared_ptr<FakeBackend> backend;
    const KeyCombo cmdK{Key::k, modifiers::command};
};

TEST_F(HotKeysTest, PressAndReleaseRunTheirHandlersAndPausingStopsThem)
{
    int downs = 0;
    int ups = 0;
    HotKey hotKey(
        cmdK, [&] { ++downs; }, [&] { ++ups; });
    // The backend saw the grab under the same number that the controller reports for the key.
    const quint32 first = backend->numberOf(cmdK);
    ASSERT_NE(first, 0U);
    EXPECT_EQ(HotKeysController::numberOf(hotKey), first);

    EXPECT_EQ(press(first), HotKeysController::EventStatus::handled);
    EXPECT_EQ(press(first, HotKeyBackend::EventKind::released), HotKeysController::EventStatus::handled);
    // A kind value that is neither pressed nor released is not handled and runs neither handler.
    EXPECT_EQ(press(first, static_cast<HotKeyBackend::EventKind>(7)),
              HotKeysController::EventStatus::notHandled);
    EXPECT_EQ(std::pair(downs, ups), std::pair(1, 1));

    // Pausing ungrabs, and an event for the old number stops reaching the handler.
    hotKey.setPaused(true);
    EXPECT_TRUE(backend->grabs.empty());
    EXPECT_EQ(press(first), HotKeysController::EventStatus::notHandled);
    EXPECT_EQ(downs, 1);

    hotKey.setPaused(false);
    const quint32 second = backend->numberOf(cmdK);
    // Resuming registers the key again under a fresh number greater than the first.
    EXPECT_GT(second, first) << "resuming registers under a new number";
    EXPECT_EQ(press(second), HotKeysController::EventStatus::handled);
    EXPECT_EQ(downs, 2);

    // The handler stored at the moment of the event is the one that runs.
    hotKey.keyDownHandler = [&] { downs += 10; };
    // downs goes from 2 to 12, so the handler is read when the event arrives, not when the key was
    // registered.
    press(second);
    EXPECT_EQ(downs, 12);
}

TEST_F(HotKeysTest, RegisteringTwiceKeepsOneRegistrationAndDestructionUnregisters)
{
    // Captured inside the scope so that a stale event can be sent after the key is destroyed.
    quint32 number = 0;
    {
        HotKey hotKey(cmdK, [] {});
        // Registering a key that is already registered still leaves one registration and one grab.
        HotKeysController::registerHotKey(hotKey);
        EXPECT_EQ(HotKeysController::registeredCount(), 1U);
        EXPECT_EQ(backend->grabs.size(), 1U);
        number = *HotKeysController::numberOf(hotKey);
    }
    // Leaving the scope destroyed the key, which unregistered it and ungrabbed its combination.
    EXPECT_EQ(HotKeysController::registeredCount(), 0U);
    EXPECT_TRUE(backend->grabs.empty());
    // An event that still arrives for the gone hot key is not handled and leaves nothing behind.
    EXPECT_EQ(press(number), HotKeysController::EventStatus::notHandled);
    EXPECT_FALSE(HotKeysController::isRegistered(number));
}

TEST_F(HotKeysTest, EventsOfOtherSignaturesOrWithoutHandlerAreNotHandled)
{
    int downs = 0;
    HotKey hotKey(cmdK, [&] { ++downs; });
    const quint32 number = *HotKeysController::numberOf(hotKey);
    // A foreign signature is ignored even when the number belongs to a registered key.
    EXPECT_EQ(HotKeysController::handleEvent({0x41424344, number, 5}),
              HotKeysController::EventStatus::notHandled);
    // The key was built with no key-up handler, so a release is not handled.
    EXPECT_EQ(press(number, HotKeyBackend::EventKind::released), HotKeysController::EventStatus::notHandled);
    // A number with no registration behind it.
    EXPECT_EQ(press(number + 1000), HotKeysController::EventStatus::notHandled);
    EXPECT_EQ(downs, 0);
}

TEST_F(HotKeysTest, ARefusedOrUnavailableGrabStaysRegisteredWithoutRunning)
{
    // Refuse the K key so that the cmdK grab fails.
    backend->refusedKeyCodes.insert(keys::carbonKeyCode(Key::k));
    int downs = 0;
    HotKey refused(cmdK, [&] { ++downs; });
    const quint32 number = *HotKeysController::numberOf(refused);
    // A refused grab still registers the key; it is only not grabbed.
    EXPECT_TRUE(HotKeysController::isRegistered(number));
    EXPECT_FALSE(HotKeysController::isGrabbed(number));

    // With the backend unavailable, a new key registers but is not grabbed, and the earlier
    // refused grab is still absent.
    backend->available = false;
    EXPECT_FALSE(HotKeysController::isAvailable());
    HotKey unavailable(KeyCombo(Key::j, modifiers::command), [&] { ++downs; });
    EXPECT_FALSE(HotKeysController::isGrabbed(*HotKeysController::numberOf(unavailable)));
    EXPECT_EQ(backend->grabs.size(), 0U);
    EXPECT_EQ(downs, 0);
}

TEST_F(HotKeysTest, TheNumberCounterWrapsToOneSkippingNumbersInUse)
{
    // From a counter of 0, the next number handed out is 1.
    HotKeysController::setNumberCounterForTesting(0);
    HotKey one(cmdK);
    EXPECT_EQ(HotKeysController::numberOf(one), 1U);
    // From 0xFFFFFFFE the next number is 0xFFFFFFFF; the one after that wraps past 0 to 1, which
    // "one" still holds, so 2 is used.
    HotKeysController::setNumberCounterForTesting(0xFFFFFFFE);
    HotKey last(KeyCombo(Key::j, modifiers::command));
    HotKey wrapped(KeyCombo(Key::l, modifiers::command));
    EXPECT_EQ(HotKeysController::numberOf(last), 0xFFFFFFFFU);
    EXPECT_EQ(HotKeysController::numberOf(wrapped), 2U);
}

TEST_F(HotKeysTest, NamedShortcuts)
{
    KeyboardShortcutsManager manager;
    int first = 0;
    int second = 0;
    const KeyCombo shiftCmdK(Key::k, modifiers::shift | modifiers::command);
    // A second registration under an existing name is ignored, and the names come back in name
    // order, not in registration order.
    manager.registerShortcut(QStringLiteral("b"), shiftCmdK, [&] { ++first; });
    manager.registerShortcut(QStringLiteral("b"), cmdK, [&] { ++second; });
    manager.registerShortcut(QStringLiteral("a"), cmdK, [] {});
    EXPECT_EQ(manager.allNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Two names give two registrations, because the ignored second "b" added none.
    EXPECT_EQ(HotKeysController::registeredCount(), 2U);

    // The second registration under "b" changed nothing.
    EXPECT_EQ(manager.keyComboDescription(QStringLiteral("b")), QStringLiteral("⇧⌘K"));
    // An unknown name describes as the empty string.
    EXPECT_EQ(manager.keyComboDescription(QStringLiteral("never")), QString());
    // Only the handler of the first "b" registration runs.
    press(backend->numberOf(shiftCmdK));
    EXPECT_EQ(std::pair(first, second), std::pair(1, 0));

    // pauseAll drops both the grabs and the registrations; resumeAll brings both back with their
    // handlers intact.
    manager.pauseAll();
    EXPECT_TRUE(backend->grabs.empty());
    EXPECT_EQ(HotKeysController::registeredCount(), 0U);
    manager.resumeAll();
    EXPECT_EQ(backend->grabs.size(), 2U);
    press(backend->numberOf(shiftCmdK));
    EXPECT_EQ(first, 2);

    // Unregistering a name that was never registered does nothing.
    manager.unregisterShortcut(QStringLiteral("missing"));
    manager.unregisterAll();
    EXPECT_TRUE(manager.allNames().isEmpty());
    EXPECT_TRUE(backend->grabs.empty());
}

TEST(KeyCombosInUse, MenuItemsAreWalkedDepthFirst)
{
    using namespace modifiers;
    // Each item comes before its submenu items; an empty key equivalent and an unknown name such
    // as "no such key" add no combination.
    const std::vector<MenuKeyEquivalent> menu{
        {QStringLiteral(","), command, {}},
        {QString(), 0, {{QStringLiteral("q"), command, {}}, {QStringLiteral("no such key"), command, {}}}},
        {QStringLiteral("s"), shift | command, {{QStringLiteral("t"), option, {}}}},
    };
    EXPECT_EQ(keyCombos(menu),
              (QList<KeyCombo>{KeyCombo(Key::comma, command), KeyCombo(Key::q, command),
                               KeyCombo(Key::s, shift | command), KeyCombo(Key::t, option)}));
    // The system list is empty in this environment.
    EXPECT_TRUE(systemKeyCombos().isEmpty());
}

TEST(KeyCombosInUse, StandardShortcuts)
{
    // A fixed list in a fixed order; the checks pin its size, both ends and two entries in the
    // middle.
    const QList<KeyCombo> list = standardKeyCombos();
    ASSERT_EQ(list.size(), 46);
    EXPECT_EQ(list.front(), KeyCombo(Key::comma, modifiers::command));
    EXPECT_EQ(list[17].description(), QStringLiteral("⌥⇧⌘V"));
    EXPECT_EQ(list[39].description(), QStringLiteral("⌃⌘C"));
    EXPECT_EQ(list.back().description(), QStringLiteral("⇧⌘/"));
}

} // namespace
