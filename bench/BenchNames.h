#pragma once

// What the in-memory action benchmarks share: a wall-clock timer and one set of mixed file names.

#include <QString>

#include <chrono>
#include <vector>

namespace corvantis::bench {

template <typename F> double secondsFor(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Numbered names of five stems and five extensions, one without any.
inline std::vector<QString> makeNames(int count)
{
    using namespace Qt::StringLiterals;
    static const QString stems[] = {u"IMG_"_s, u"holiday photo "_s, u"Café_menu_"_s, u"scan-"_s, u"DSC"_s};
    static const QString extensions[] = {u".jpg"_s, u".JPG"_s, u".pdf"_s, u".tar.gz"_s, QString()};
    std::vector<QString> names;
    names.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        names.push_back(stems[i % 5] + QString::number(i).rightJustified(5, u'0') + extensions[(i / 5) % 5]);
    return names;
}

} // namespace corvantis::bench
