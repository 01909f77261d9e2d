#pragma once

#include <QString>

namespace corvantis::test {

// Makes an existing folder one this user cannot write in while the object lives: mode 0555, and where
// the user may write there all the same (root), the immutable attribute, which binds root too. Where
// neither holds (no right to set the attribute, a file system without it), `isUnwritable` is false and
// a test skips. The folder is made writable again when the object goes away.
class UnwritableFolder {
public:
    explicit UnwritableFolder(QString path);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    [[nodiscard]] bool isUnwritable() const { return m_unwritable; }
    // "mode 0555" or "immutable": how it was made so.
    [[nodiscard]] const char* how() const { return m_immutable ? "immutable" : "mode 0555"; }

private:
    QString m_path;
    int m_fd = -1;
    int m_flags = 0;
    bool m_immutable = false;
    bool m_unwritable = false;
};

} // namespace corvantis::test
