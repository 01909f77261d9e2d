#pragma once

#include <QHashFunctions>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace corvantis {

// The device and inode of an item on disk: what tells that a path still names the item that was
// read, whatever happened to its name or its folder since. An unknown identity (inode 0) is not
// checked.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    [[nodiscard]] bool isKnown() const { return inode != 0; }
    [[nodiscard]] bool matches(const struct ::stat& status) const
    {
        return !isKnown() || (status.st_dev == device && status.st_ino == inode);
    }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    [[nodiscard]] static FileIdentity of(const struct ::stat& status) { return {status.st_dev, status.st_ino}; }

    // The stored form, "device:inode"; "" for an unknown identity.
    [[nodiscard]] QString toText() const
    {
        if (!isKnown())
            return QString();
        // Written out by hand: every item read gets one.
        char16_t text[48];
        char16_t* const end = text + sizeof text / sizeof *text;
        char16_t* first = end;
        const auto prepend = [&first](unsigned long long number) {
            do {
                *--first = char16_t(u'0' + number % 10);
                number /= 10;
            } while (number != 0);
        };
        prepend(static_cast<unsigned long long>(inode));
        *--first = u':';
        prepend(static_cast<unsigned long long>(device));
        return QString(reinterpret_cast<const QChar*>(first), end - first);
    }
    [[nodiscard]] static FileIdentity fromText(const QString& text)
    {
        const qsizetype colon = text.indexOf(u':');
        if (colon <= 0)
            return {};
        bool deviceOk = false;
        bool inodeOk = false;
        const quint64 device = text.left(colon).toULongLong(&deviceOk);
        const quint64 inode = text.mid(colon + 1).toULongLong(&inodeOk);
        if (!deviceOk || !inodeOk)
            return {};
        return {dev_t(device), ino_t(inode)};
    }
};

inline size_t qHash(const FileIdentity& identity, size_t seed = 0)
{
    return qHashMulti(seed, quint64(identity.device), quint64(identity.inode));
}

} // namespace corvantis
