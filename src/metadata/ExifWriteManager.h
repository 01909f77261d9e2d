#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <optional>

namespace corvantis {

// Writes a date or tag values into a file's metadata by running the writer scripts "set.pl" and
// "set_tag.pl", and afterwards puts the file's dates back, so writing metadata does not disturb them.
// On Linux only the modification and access times can be put back: a file's creation time and the
// type and creator codes cannot be set here, so they are left alone without counting as failures.
// Every operation waits for its script on the calling thread and reports failure by its answer; the
// details go to the log.
class ExifWriteManager {
public:
    // Which date fields `writeDate` sets; they decide the mode word passed to the script.
    struct DateFlags {
        bool setOriginal = false;
        bool setDigitized = false;
        bool setContentCreation = false;
        bool setMediaCreate = false;
        bool setQTCreateDate = false;
        bool setQTCreationDate = false;
        bool quickTimeBruteForce = false;
    };

    // The file times kept across a write.
    struct SavedAttributes {
        struct timespec accessTime {};
        struct timespec modificationTime {};
    };

    // `scriptsFolder` holds the two scripts; empty means the program's resources.
    explicit ExifWriteManager(QString scriptsFolder = {});

    // The date of an EXIF-style text ("2021:03:04 05:06:07", local time); the distant past for no text
    // or one that reads as no date.
    [[nodiscard]] QDateTime dateFromString(const std::optional<QString>& text) const;

    // The date's parts in the current time zone, written as by `writeDateComponents`.
    [[nodiscard]] bool writeDate(const QString& path, const QDateTime& date, const DateFlags& flags);
    // True when the script wrote the date and the file's times were put back.
    [[nodiscard]] bool writeDateComponents(const QString& path, int year, int month, int day, int hour,
                                           int minute, int second, const DateFlags& flags);
    // `keysAndValues` holds keys and values alternately. True when the script wrote them and the file's
    // times were put back. A folder, an odd list or an unacceptable key writes nothing.
    [[nodiscard]] bool writeTags(const QString& path, const QStringList& keysAndValues);

    // Puts the saved times back; false when that failed.
    [[nodiscard]] static bool restoreAttributes(const SavedAttributes& saved, const QString& path);
    [[nodiscard]] static bool restoreAttributesOrStop(const SavedAttributes& saved, const QString& path);

    // The arguments of the two scripts, or none for arguments that must not reach them.
    [[nodiscard]] static std::optional<QStringList> dateArguments(const QString& path, int year, int month,
                                                                  int day, int hour, int minute, int second,
                                                                  const DateFlags& flags);
    [[nodiscard]] static std::optional<QStringList> tagArguments(const QString& path,
                                                                 const QStringList& keysAndValues);
    // Letters, digits, ":", "_" and "-", not starting with "-": a key can never read as an option.
    [[nodiscard]] static bool isAcceptableTagKey(const QString& key);

private:
    enum class Output { Discard, Collect };
    [[nodiscard]] std::optional<int> runScript(const QString& name, const QStringList& arguments,
                                               Output output);
    [[nodiscard]] QString scriptPath(const QString& name) const;

    QString m_scriptsFolder;
};

} // namespace corvantis
