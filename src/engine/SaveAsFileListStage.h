#pragma once

#include "engine/ProcessingStage.h"

#include <QString>

namespace corvantis {

// Writes the selected files with their final names into a text file instead of renaming them, one
// line a file in the order of `smartName`:
//   format 0  current name, tab, final name
//   format 1  final name
//   format 2  full path, tab, final name
// Any other format writes no lines. Names and paths are composed (NFC); the text is UTF-8 without a
// byte-order mark. The file is replaced atomically: the old file stays until the new one is
// complete, and a failed write is reported as a processing error and ends the run with NO.
class SaveAsFileListStage : public ProcessingStage {
public:
    static constexpr int kBatchSize = 1000;

    [[nodiscard]] const QString& path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    [[nodiscard]] bool shouldIncludeOnlyAffectedFiles() const { return m_shouldIncludeOnlyAffectedFiles; }
    void setShouldIncludeOnlyAffectedFiles(bool only) { m_shouldIncludeOnlyAffectedFiles = only; }
    [[nodiscard]] int format() const { return m_format; }
    void setFormat(int format) { m_format = format; }

    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override { return QStringLiteral("SaveAsFileListStage"); }
    // YES when the list was written.
    [[nodiscard]] bool process() override;

    // The line of one file in the format; empty for a format without lines.
    [[nodiscard]] static QString lineFor(int format, const QString& name, const QString& finalName,
                                         const QString& fullPath);

private:
    void reportFailure(const QString& message);

    QString m_path;
    bool m_shouldIncludeOnlyAffectedFiles = false;
    int m_format = 0;
};

} // namespace corvantis
