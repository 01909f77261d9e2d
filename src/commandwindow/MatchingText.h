#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace corvantis {

// A text as the ranking compares it: lower-cased (root locale), canonically composed and cut into
// user-perceived characters, each held as one number. Two characters get the same number exactly when
// their composed forms are equal, so comparing numbers compares characters up to canonical
// equivalence, and lengths count characters rather than UTF-16 units.
class MatchingText {
public:
    MatchingText() = default;
    explicit MatchingText(const QString& text);

    [[nodiscard]] qsizetype length() const { return qsizetype(m_characters.size()); }
    [[nodiscard]] bool isEmpty() const { return m_characters.empty(); }
    [[nodiscard]] char32_t at(qsizetype index) const { return m_characters[std::size_t(index)]; }

    [[nodiscard]] bool startsWith(const MatchingText& prefix) const;
    // An empty text is contained nowhere.
    [[nodiscard]] bool contains(const MatchingText& part) const;

    friend bool operator==(const MatchingText&, const MatchingText&) = default;

private:
    std::vector<char32_t> m_characters;
};

// The number of user-perceived characters of the text as it stands.
[[nodiscard]] qsizetype characterCount(const QString& text);

// True when `left` sorts before `right` in code-point order (not UTF-16 order).
[[nodiscard]] bool codePointLess(const QString& left, const QString& right);

} // namespace corvantis
