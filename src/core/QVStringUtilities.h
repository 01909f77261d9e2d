#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace corvantis {

// Text operations shared by the engine, the actions, the tag library and the preview. Stateless.
class QVStringUtilities {
public:
    // Compact UTF-8 JSON of an array or dictionary of texts, numbers, Booleans and further containers;
    // none for anything else (a date, data, a non-finite number, a bare scalar at the top).
    [[nodiscard]] static std::optional<QByteArray> encodeJSON(const QVariant& object);
    // The array (QVariantList) or dictionary (QVariantMap) the bytes hold; none when they are not
    // valid JSON of that form. Integers come back as qint64, other numbers as double.
    [[nodiscard]] static std::optional<QVariant> decodeJSON(const QByteArray& data);

    // Spaces, tabs, line ends and the other control and format characters (categories Cc, Cf) drawn
    // as visible symbols, for the preview.
    [[nodiscard]] static QString makeInvisiblesVisible(const QString& text);

    // One entry per UTF-16 code unit, so a character outside the Basic Multilingual Plane gives two.
    [[nodiscard]] static QStringList characterArrayFrom(const QString& text);

    [[nodiscard]] static QString replaceNilWithEmptyString(const std::optional<QString>& text);

    // First code unit upper-cased, the rest lower-cased, independent of the user's locale. A null or
    // empty text comes back as it is.
    [[nodiscard]] static QString sentenceCase(const QString& text);

    // The natural-sort key: every run of the digits 0-9 written as 32 digits with leading zeros
    // (its value capped at 2147483647), everything else copied unchanged.
    [[nodiscard]] static QString expandNumberBlocks(QStringView text);
    [[nodiscard]] static QString expandNumberBlocks(const QString& text) { return expandNumberBlocks(QStringView(text)); }

    // File-system name to the form the store keeps ("/" for ":") and back.
    [[nodiscard]] static QString replaceColonWithForwardSlash(const QString& text);
    [[nodiscard]] static QString replaceForwardSlashWithColon(const QString& text);
};

// Finds property-list tables shipped with the program.
class QVBundleHelper {
public:
    // The full path of "<name>.plist" among the program's resources; none when there is no such file.
    [[nodiscard]] static std::optional<QString> findPListInBundles(const QString& name);
};

} // namespace corvantis
