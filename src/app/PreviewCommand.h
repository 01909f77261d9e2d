#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

namespace corvantis::app {

// `corvantis preview [options] --actions FILE PATH...`: reads the paths into the store, runs the
// preview pipeline with the action list of FILE and prints every selected item's path beside its
// new name. Exit status 0 when all went well, 1 when the run found a problem, 2 for bad usage or an
// action-list file that cannot be used.
class PreviewCommand {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kProblem = 1;
    static constexpr int kBadUsage = 2;

    // The arguments after "preview", as the bytes the program was given.
    explicit PreviewCommand(QList<QByteArray> arguments, std::FILE* out = stdout, std::FILE* err = stderr);

    [[nodiscard]] int run();

    [[nodiscard]] static QString helpText();
    // Writes tabs, line feeds and backslashes as \t, \n and \\, so every item stays on one line.
    [[nodiscard]] static QString escaped(const QString& text);

private:
    struct Options;

    [[nodiscard]] int parse(Options& options);
    [[nodiscard]] int runWith(const Options& options);
    void error(const QString& message);
    void write(std::FILE* stream, const QString& text);

    QList<QByteArray> m_arguments;
    std::FILE* m_out;
    std::FILE* m_err;
};

} // namespace corvantis::app
