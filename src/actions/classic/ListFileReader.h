#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace corvantis {

// Reads the text of a list file that the user picked or that a stored parameter list names. Only a
// regular file is opened, without blocking, and what was opened is checked again, so a FIFO or a device
// named in a preset can neither hang the program nor fill its memory, not even when it is swapped in
// between.
class ListFileReader {
public:
    static constexpr qint64 kMaximumSize = 64 * 1024 * 1024;
    // The most a list read for a droplet may hold: hundreds of thousands of ordinary names.
    static constexpr qint64 kMaximumOutsideInputSize = 8 * 1024 * 1024;

    // How this process reads list files. A list path stored in a droplet is outside input: a droplet
    // run (`outsideInput`) reads only a regular text file of at most `kMaximumOutsideInputSize` bytes,
    // owned by the user, that someone else may read too, with a single link, neither hidden nor in a
    // hidden folder nor in a folder of the system (and, for the superuser, one that everyone may
    // read), so a crafted droplet cannot copy a private key, the mail or a system file into file names.
    // `reading` hears of every list file before it is read (the headless runs print them).
    struct Rules {
        bool outsideInput = false;
        std::function<void(const QString& path)> reading;
    };
    static void setRules(Rules rules);
    // Whether the error is a refusal under the outside-input rules.
    [[nodiscard]] static bool isRefusedAsOutsideInput(const Error& error);

    // The file's text, decoded as UTF-8 (a leading byte-order mark is dropped). Errors: `NotFound` when
    // nothing is at the path, `Unsupported` for something other than a regular file, `PermissionDenied`
    // or `Io` when it cannot be read, `TooLarge` above `kMaximumSize`, `InvalidData` when it is not
    // valid UTF-8; under the outside-input rules `PermissionDenied` for a refused file.
    [[nodiscard]] static Result<QString> readText(const QString& path);
};

// Walks the text of a list file the way both list formats read it: white space and line breaks before a
// field are skipped, a field runs up to a tab or a line break, and a line ends with LF, CR or CR LF.
class ListLineScanner {
public:
    explicit ListLineScanner(QStringView text)
        : m_text(text)
    {
    }

    // Skips white space (every Unicode space character and tab) and line breaks; false at the end.
    bool skipWhiteSpace();
    // The text up to the next tab or the end; empty at the end.
    [[nodiscard]] QStringView scanUpToTab();
    // The text up to the next LF or CR or the end; empty at the end.
    [[nodiscard]] QStringView scanUpToLineBreak();
    // Steps over one LF when it is next.
    void skipLineFeed();

    // The field without its enclosing double quotes, when it has at least two characters and both.
    [[nodiscard]] static QStringView strippingQuotes(QStringView field);
    [[nodiscard]] static bool containsLineBreak(QStringView field);

private:
    QStringView m_text;
    qsizetype m_position = 0;
};

} // namespace corvantis
