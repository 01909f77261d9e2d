#pragma once

// What the benchmarks over a file tree share: the trees of make_tree.sh (1,000 folders of 100 files, or
// the one-folder tree) and the one-step action list.

#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdio>

namespace corvantis::bench {

// The sizes make_tree.sh takes for the one-folder tree: 100,000 files in one folder, as a camera or a
// download folder holds them.
inline const QStringList kOneFolderTree{QStringLiteral("1"), QStringLiteral("100000")};

#ifdef MAKE_TREE_SCRIPT
// The tree given as `given`, or one that make_tree.sh makes at `made` (with `size`, its folder and file
// counts, when not empty), as a clean absolute path; empty when the script fails.
inline QString benchTree(const QString& given, const QString& made, const QStringList& size = {})
{
    QString tree = given;
    if (tree.isEmpty()) {
        tree = made;
        std::printf("making the tree with %s ...\n", MAKE_TREE_SCRIPT);
        if (QProcess::execute(QStringLiteral(MAKE_TREE_SCRIPT), QStringList{tree} + size) != 0) {
            std::fprintf(stderr, "make_tree.sh failed\n");
            return {};
        }
    }
    return QDir::cleanPath(QFileInfo(tree).absoluteFilePath());
}
#endif

// The first argument, if any, as a tree to use instead of making one.
inline QString givenTree(int argc, char** argv)
{
    return argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
}

// Writes to `path` an action list of `steps` "Add to end" steps, each adding "_x".
inline void writeAddToEndList(const QString& path, int steps = 1)
{
    using namespace Qt::StringLiterals;
    const QVariantMap step{{u"action name"_s, u"Add to end"_s},
                           {u"action parameter list"_s, QVariantMap{{u"string"_s, u"_x"_s}}}};
    (void)plist::writeFile(path, QVariantMap{{u"currentActionIndex"_s, qint64(0)},
                                             {u"composite actions array"_s, QVariantList(steps, step)}});
}

} // namespace corvantis::bench
