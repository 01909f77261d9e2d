#pragma once

#include <QString>

#include <functional>

namespace corvantis {

// The ranking's diagnostic lines. By default each goes to standard output as a quoted string on a line
// of its own, but only while the logging category "corvantis.commandwindow.ranking" has its debug
// messages on; nothing reads them back. A program or test may send them elsewhere, or switch them off
// with an empty sink, which also spares formatting them.
namespace rankingtrace {

using Sink = std::function<void(const QString& line)>;

void setSink(Sink sink);
[[nodiscard]] bool isEnabled();
void write(const QString& line);

// The line as written to standard output: in double quotation marks, with quotes, backslashes and
// control characters escaped.
[[nodiscard]] QString quoted(const QString& line);
// The shortest decimal form that reads back as the same number, with ".0" for whole numbers ("46.35",
// "4.0").
[[nodiscard]] QString shortestDecimal(double value);

} // namespace rankingtrace

} // namespace corvantis
