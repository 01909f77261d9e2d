#include "actions/modern/TagCountTable.h"

#include <yaml-cpp/yaml.h>

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <string_view>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

bool isPlainKeyStart(char c)
{
    // Characters that open something else in YAML, and blanks.
    return std::string_view("-?:,[]{}#&*!|>'\"%@` \t").find(c) == std::string_view::npos;
}

// A plain scalar that the YAML reader takes for no value, whose text it then gives as empty.
bool isNullText(std::string_view text)
{
    return text == "~" || text == "null" || text == "Null" || text == "NULL";
}

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// One line `key: { tag: count, tag: count }` with a plain or simply quoted key, plain tags and decimal
// counts; NO for anything else, which the YAML reader then reads.
bool parseLine(std::string_view line, std::string& key, TagCounts& counts)
{
    counts.clear();
    size_t at = 0;
    if (line.empty())
        return false;
    if (line[0] == '"') {
        const size_t close = line.find('"', 1);
        if (close == std::string_view::npos)
            return false;
        key.assign(line.substr(1, close - 1));
        // Escapes are left to the YAML reader.
        if (key.find('\\') != std::string::npos)
            return false;
        at = close + 1;
        if (line.substr(at, 2) != ": ")
            return false;
    } else {
        if (!isPlainKeyStart(line[0]))
            return false;
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos)
            return false;
        key.assign(line.substr(0, colon));
        if (key.back() == ' ' || key.back() == '\t' || key.find(" #") != std::string::npos ||
            key.find('\t') != std::string::npos)
            return false;
        if (isNullText(key))
            key.clear();
        at = colon;
    }
    at += 2;
    if (line.substr(at, 2) != "{ ")
        return false;
    at += 2;
    for (;;) {
        const size_t colon = line.find(": ", at);
        if (colon == std::string_view::npos || colon == at)
            return false;
        const std::string_view tag = line.substr(at, colon - at);
        for (const char c : tag) {
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
                  c == '_'))
                return false;
        }
        at = colon + 2;
        size_t end = at;
        while (end < line.size() && isNumberCharacter(line[end]))
            ++end;
        if (end == at || line[at] < '0' || line[at] > '9')
            return false;
        const std::string number(line.substr(at, end - at));
        char* parsedEnd = nullptr;
        const double value = std::strtod(number.c_str(), &parsedEnd);
        if (parsedEnd != number.c_str() + number.size())
            return false;
        counts.emplace_back(isNullText(tag) ? std::string() : std::string(tag), value);
        at = end;
        if (line.substr(at, 2) == ", ") {
            at += 2;
            continue;
        }
        // Blanks after the mapping are nothing.
        return line.substr(at, 2) == " }" && line.find_first_not_of(" \t", at + 2) == std::string_view::npos;
    }
}

} // namespace

Result<bool> readTagCountTable(const QString& path,
                               const std::function<void(const QString&, const TagCounts&)>& onEntry)
{
    QFile file(path);
    if (!QFileInfo(path).isReadable() || !file.open(QIODevice::ReadOnly))
        return Error{ErrorCode::NotFound, u"The English word-class data is missing"_s, path};
    const QByteArray bytes = file.readAll();
    file.close();

    // The lines are looked over once before any entry is handed on, so that a file the YAML reader
    // has to read whole gives its entries once.
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    std::string key;
    TagCounts counts;
    const auto forEachLine = [&](const auto& onLine) {
        bool opening = true;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // The document marker with its comment ("--- #YAML:1.0") opens the file.
            if (opening && (line == "---" || line.starts_with("--- #")))
                continue;
            if (line.empty() || line.starts_with("#"))
                continue;
            opening = false;
            if (!onLine(line))
                return false;
        }
        return true;
    };
    if (forEachLine([&](std::string_view line) { return parseLine(line, key, counts); })) {
        (void)forEachLine([&](std::string_view line) {
            (void)parseLine(line, key, counts);
            onEntry(QString::fromStdString(key), counts);
            return true;
        });
        return true;
    }

    struct Entry {
        QString key;
        TagCounts counts;
    };
    std::vector<Entry> entries;
    try {
        const YAML::Node document = YAML::Load(bytes.toStdString());
        for (auto it = document.begin(); it != document.end(); ++it) {
            counts.clear();
            for (auto count = it->second.begin(); count != it->second.end(); ++count)
                counts.emplace_back(count->first.Scalar(), count->second.as<double>(0.0));
            entries.push_back({QString::fromStdString(it->first.Scalar()), counts});
        }
    } catch (const YAML::Exception& error) {
        return Error{ErrorCode::InvalidData,
                     u"The English word-class data cannot be read ("_s +
                         QString::fromStdString(error.what()) + u")"_s,
                     path};
    }
    for (const Entry& entry : entries)
        onEntry(entry.key, entry.counts);
    return false;
}

} // namespace corvantis
