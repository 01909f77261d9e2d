#pragma once

#include "actions/ActionContext.h"
#include "actions/classic/RenameActionStrategy.h"

#include <QString>

#include <optional>

namespace corvantis {

// Works out what text a content-based action puts into the name. Its action refreshes it
// (`prepareParameters`) whenever the action's own parameters changed.
class ContentStrategy : public RenameActionStrategy {
public:
    // The text to insert, or none when nothing shall be inserted (the base).
    [[nodiscard]] virtual std::optional<QString> processName(const QString& name, const QString& path,
                                                             InputContext& input, OutputContext& output);
};

// Cuts the first occurrence of "text" out of the name (ignoring case unless "ignoreCase" is 0) and
// hands it on in the input context: "textAsFound" is the text as it stood in the name, "nameMinusText"
// the name without it. A transposition adapter then puts it back elsewhere.
class MoveTextContentStrategy : public ContentStrategy {
public:
    [[nodiscard]] QVariantMap defaultParameters() const override;
    void prepareParameters() override;
    [[nodiscard]] std::optional<QString> processName(const QString& name, const QString& path,
                                                     InputContext& input, OutputContext& output) override;

private:
    QString m_paramText;
    bool m_paramIgnoreCase = true;
};

// The path-component text of the folder actions as a content strategy: "levels" folders beyond the
// parent, joined by "pathSeparator" between "prefix" and "suffix"; none where that text is none.
class PathComponentsContentStrategy : public ContentStrategy {
public:
    [[nodiscard]] QVariantMap defaultParameters() const override;
    void prepareParameters() override;
    [[nodiscard]] std::optional<QString> processName(const QString& name, const QString& path,
                                                     InputContext& input, OutputContext& output) override;

private:
    QString m_paramPathSeparator;
    QString m_paramPrefix;
    QString m_paramSuffix;
    qint64 m_paramExceptionMode = 0;
    qint64 m_paramLevels = 0;
};

} // namespace corvantis
