// Renders the preview table, light and dark, into PNGs: twenty rows of varied changes with one step,
// the intermediate column of a two-step list, a filter step, 100,000 rows and the empty table.
// Usage: preview-table-gallery FOLDER
#include "window/ui/InfoPane.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableColumnLayout.h"
#include "window/ui/PreviewTableView.h"
#include "store/FileMO.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QJsonDocument>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Compact JSON text of a variant, the form the change scripts are stored in.
QByteArray json(const QVariant& value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

// A map with a single key, the shape every entry of a change script takes.
QVariantMap entry(const QString& key, const QVariant& value)
{
    return QVariantMap{{key, value}};
}

// A two-element list of location and length.
QVariantList range(qint64 location, qint64 length)
{
    return {location, length};
}

// One preview row's data. The mark lists are appended after the name entry of the source and
// result scripts. A sample is a root by default, not slaved, and has zero-length distinguisher and
// exclusion ranges.
struct Sample {
    QString name;
    QString finalName;
    QVariantList source; // marks over the current name
    QVariantList result; // marks over the new name
    bool root = true;
    bool slaved = false;
    qint64 distinguisherLocation = 0;
    qint64 distinguisherLength = 0;
    qint64 exclusionLocation = 0;
    qint64 exclusionLength = 0;
};

// Twenty rows built by aggregate initialisation in field order: name, new name, source marks,
// result marks, root, slaved, distinguisher location and length, exclusion location and length.
std::vector<Sample> samples()
{
    std::vector<Sample> s;
    s.push_back({u"IMG_0001.JPG"_s, u"Holiday 0001.JPG"_s, {entry(u"deletionRange"_s, range(0, 3))},
                 {entry(u"range"_s, range(0, 7))}});
    s.push_back({u"IMG_0002.JPG"_s, u"Holiday 0002.JPG"_s, {entry(u"deletionRange"_s, range(0, 3))},
                 {entry(u"range"_s, range(0, 7))}});
    s.push_back({u"report final.docx"_s, u"report final.docx"_s, {}, {}});
    // Distinguisher at location 4 with length 4.
    s.push_back({u"scan.pdf"_s, u"scan (2).pdf"_s, {}, {}, true, false, 4, 4});
    // The same name as the row before, but not a root.
    s.push_back({u"scan.pdf"_s, u"scan (3).pdf"_s, {}, {}, false, false, 4, 4});
    s.push_back({u"notes.txt"_s, u"notes-2024.txt"_s, {entry(u"position"_s, 5)}, {entry(u"range"_s, range(5, 5))}});
    s.push_back({u"Track 01.mp3"_s, u"01 Intro.mp3"_s, {entry(u"range"_s, range(0, 8))},
                 {entry(u"range"_s, range(0, 8))}});
    // Unchanged name, not a root, slaved.
    s.push_back({u"DSC00417.ARW"_s, u"DSC00417.ARW"_s, {}, {}, false, true});
    s.push_back({u"DSC00417.JPG"_s, u"2024-06-01 DSC00417.JPG"_s, {entry(u"position"_s, 0)},
                 {entry(u"range"_s, range(0, 11))}});
    s.push_back({u"Résumé – Anna.pdf"_s, u"resume – anna.pdf"_s, {entry(u"range"_s, range(0, 6)),
                 entry(u"range"_s, range(9, 4))}, {entry(u"range"_s, range(0, 6)), entry(u"range"_s, range(9, 4))}});
    s.push_back({u"draft  copy.txt"_s, u"draft copy.txt"_s, {entry(u"deletionRange"_s, range(5, 1))}, {}});
    s.push_back({u"photo.jpeg"_s, u"photo.jpg"_s, {entry(u"deletionRange"_s, range(8, 1))}, {}});
    s.push_back({u"budget_2023_v4_FINAL_really.xlsx"_s, u"budget 2023 v4 FINAL really.xlsx"_s,
                 {entry(u"range"_s, range(6, 1)), entry(u"range"_s, range(11, 1)), entry(u"range"_s, range(14, 1))},
                 {entry(u"range"_s, range(6, 1)), entry(u"range"_s, range(11, 1)), entry(u"range"_s, range(14, 1))}});
    // Only the root flag is given; the sample is not a root.
    s.push_back({u"a.txt"_s, u"a.txt"_s, {}, {}, false});
    s.push_back({u"Screenshot 2024-05-02 at 10.11.12.png"_s, u"Screenshot 2024-05-02.png"_s,
                 {entry(u"deletionRange"_s, range(21, 12))}, {}});
    s.push_back({u"README"_s, u"README.md"_s, {entry(u"position"_s, 6)}, {entry(u"range"_s, range(6, 3))}});
    // No distinguisher; an exclusion range at 0 with length 5.
    s.push_back({u"index.html"_s, u"index.html"_s, {}, {}, true, false, 0, 0, 0, 5});
    s.push_back({u"movie.mkv"_s, u"Movie.mkv"_s, {entry(u"range"_s, range(0, 1))}, {entry(u"range"_s, range(0, 1))}});
    s.push_back({u"Folder"_s, u"Folder 1"_s, {entry(u"position"_s, 6)}, {entry(u"range"_s, range(6, 2))}});
    s.push_back({u"zz_last.log"_s, u"last.log"_s, {entry(u"deletionRange"_s, range(0, 3))}, {}});
    return s;
}

// Stores each sample as a file record under one shared folder. A record is marked as changed when
// its two names differ, and the manual order follows the sample order. Each script is a JSON list
// holding one list whose first entry is the name and whose remaining entries are the sample's
// marks.
void addSamples(StoreContext& context, bool withFilter)
{
    quint64 order = 0;
    for (const Sample& sample : samples()) {
        auto file = context.insertFile();
        file->setFullPath(u"/home/anna/Pictures/"_s + sample.name);
        file->setName(sample.name);
        file->setFinalName(sample.finalName);
        file->setDiff(sample.name != sample.finalName);
        file->setRoot(sample.root);
        file->setSlaved(sample.slaved);
        file->setManualOrder(order++);
        file->setValueAt(NodeAttr::distinguisherRangeLocation, sample.distinguisherLocation);
        file->setValueAt(NodeAttr::distinguisherRangeLength, sample.distinguisherLength);
        file->setValueAt(NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly, sample.exclusionLocation);
        file->setValueAt(NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly, sample.exclusionLength);
        QVariantList source{entry(u"name"_s, sample.name)};
        source.append(sample.source);
        QVariantList result{entry(u"name"_s, sample.finalName)};
        result.append(sample.result);
        file->setSourceNameChangeScript(json(QVariantList{QVariant(source)}));
        file->setResultNameChangeScript(json(QVariantList{QVariant(result)}));
        if (withFilter) {
            // A sample passes when it ends in ".JPG" or ".pdf". The first filter line passes for
            // names containing "JPG", the second for the other passing names. For example,
            // "IMG_0001.JPG" passes line one only, and "scan.pdf" passes line two only. Line one's
            // range covers the last three characters, which is 9 with length 3 for a 12-character
            // name.
            const bool passed = sample.name.endsWith(u".JPG"_s) || sample.name.endsWith(u".pdf"_s);
            const bool jpg = sample.name.contains(u"JPG"_s);
            QVariantList lines{QVariant(QVariantList{entry(u"filterPassed"_s, jpg),
                                                     entry(u"range"_s, range(sample.name.size() - 3, 3))}),
                               QVariant(QVariantList{entry(u"filterPassed"_s, passed && !jpg)})};
            QVariantList filter{entry(u"name"_s, sample.name), entry(u"lines"_s, lines),
                                entry(u"globalFilterPassed"_s, passed),
                                entry(u"filterFailedBecauseNotFolder"_s, sample.name == u"Folder"_s)};
            file->setFilterChangeScript(json(QVariantList{QVariant(filter)}));
        }
        // Every record gets the same sequence text.
        file->setChangeScriptSequence("[0]");
    }
}

// Builds count records with six-digit, zero-padded numbers, where the new name counts from one.
// For example, i = 41 gives "IMG_000041.JPG" renamed to "Trip 000042.JPG". Every record deletes
// the first four characters of its current name and marks the first four of its new one.
void addMany(StoreContext& context, int count)
{
    // Built once and reused for every record.
    const QByteArray sequence = "[0]";
    for (int i = 0; i < count; ++i) {
        auto file = context.insertFile();
        const QString name = u"IMG_%1.JPG"_s.arg(i, 6, 10, QChar(u'0'));
        const QString finalName = u"Trip %1.JPG"_s.arg(i + 1, 6, 10, QChar(u'0'));
        file->setFullPath(u"/data/camera/"_s + name);
        file->setName(name);
        file->setFinalName(finalName);
        file->setDiff(true);
        file->setRoot(true);
        file->setManualOrder(quint64(i));
        file->setSourceNameChangeScript(
            json(QVariantList{QVariant(QVariantList{entry(u"name"_s, name), entry(u"deletionRange"_s, range(0, 4))})}));
        file->setResultNameChangeScript(json(
            QVariantList{QVariant(QVariantList{entry(u"name"_s, finalName), entry(u"range"_s, range(0, 4))})}));
        file->setChangeScriptSequence(sequence);
    }
}

// Renders the light version and then the dark one. A fresh table is built after each palette
// change, so it takes that palette. The table is shown before set runs. processEvents lets pending
// layout and paint work run before the grab.
bool shoot(const QString& folder, const QString& name, const std::function<void(PreviewTableView&)>& set, QSize size)
{
    bool ok = true;
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        PreviewTableView table;
        table.resize(size);
        table.setAlternatingRowColors(true);
        table.show();
        set(table);
        QApplication::processEvents();
        const QString path = folder + u'/' + name + (dark ? u"-dark.png"_s : u"-light.png"_s);
        // The save comes before "&& ok", so both images are written even after an earlier failure;
        // ok stays false once any save fails.
        ok = table.grab().save(path) && ok;
        std::printf("%s\n", qPrintable(path));
    }
    return ok;
}

} // namespace
} // namespace corvantis

// Takes the output folder from the first argument, or the current folder when none is given. The
// stores live in a temporary folder that QTemporaryDir removes when main returns. Any store
// failure returns 1.
int main(int argc, char** argv)
{
    using namespace corvantis;
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s;
    QTemporaryDir storeFolder;
    auto opened = StoreStack::open({storeFolder.path() + u"/support"_s, storeFolder.path() + u"/runtime"_s, true});
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().describe()));
        return 1;
    }
    auto stack = std::move(opened).value();
    StoreContext& context = stack->managedObjectContext();
    addSamples(context, true);
    if (!context.save())
        return 1;
    // Rows are fetched in manual order, which matches the sample order; the same request serves
    // both stores.
    const FetchRequest rows(Entity::File, Predicate(), {SortDescriptor::by(u"manualOrder"_s)});

    bool ok = shoot(folder, u"preview-table"_s, [&](PreviewTableView& table) {
        table.rows().refresh(context, rows);
        table.setStepState(PreviewStepState{}, true, 0);
        // Called after setStepState, so the layout shares the width among the columns that call
        // left visible.
        table.columnLayout().updateWithRegExColumnCount(0);
        // The fourth sample, the first of the two "scan.pdf" rows.
        table.selectRow(3);
    }, {760, 440});
    ok = shoot(folder, u"preview-table-two-steps"_s, [&](PreviewTableView& table) {
        table.rows().refresh(context, rows);
        PreviewStepState state;
        state.stepCount = 2;
        table.setStepState(state, true, 0);
        table.columnLayout().updateWithRegExColumnCount(0);
        table.selectRow(1);
    }, {760, 440}) && ok;
    ok = shoot(folder, u"preview-table-filter"_s, [&](PreviewTableView& table) {
        table.rows().refresh(context, rows);
        PreviewStepState state;
        state.stepCount = 2;
        state.currentActionIsFilter = true;
        state.filterOperationLabel = u"AND"_s;
        // Two filter conditions, matching the two lines of each record's filter script.
        table.setStepState(state, true, 2);
        table.columnLayout().updateWithRegExColumnCount(0);
    }, {760, 440}) && ok;
    ok = shoot(folder, u"preview-table-captures"_s, [&](PreviewTableView& table) {
        table.rows().refresh(context, rows);
        table.setStepState(PreviewStepState{}, true, 0);
        // Three capture columns in a shorter table.
        table.columnLayout().updateWithRegExColumnCount(3);
    }, {760, 300}) && ok;
    // No rows are loaded, so the table shows its drop hint.
    ok = shoot(folder, u"preview-table-empty"_s, [&](PreviewTableView& table) {
        table.setEmptyHint(PreviewTableView::EmptyHint::DragHere);
        table.columnLayout().updateWithRegExColumnCount(0);
    }, {760, 300}) && ok;

    // The info pane with a picture selected, and with nothing selected.
    const QString picture = storeFolder.path() + u"/sunset.png"_s;
    {
        // A painted picture in a temporary file gives the info pane something to show as a
        // thumbnail.
        QImage image(640, 420, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 420);
        sky.setColorAt(0, QColor(250, 170, 80));
        sky.setColorAt(1, QColor(60, 40, 110));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(255, 230, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(320, 300), 70, 70);
        painter.end();
        image.save(picture);
    }
    // With a selection, the loop waits for the thumbnail or gives up after five seconds. With
    // nothing selected there is no thumbnail to wait for, so the loop is not run.
    for (bool selected : {true, false}) {
        for (bool dark : {false, true}) {
            QApplication::setPalette(dark ? darkPalette() : lightPalette());
            InfoPane pane;
            pane.resize(760, 150);
            pane.show();
            QEventLoop loop;
            QObject::connect(&pane.picture(), &FilePreviewView::thumbnailArrived, &loop, &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            pane.showSelection(selected ? QStringList{picture} : QStringList{}, nullptr);
            if (selected)
                loop.exec();
            QApplication::processEvents();
            const QString path = folder + (selected ? u"/info-pane"_s : u"/info-pane-none"_s)
                                 + (dark ? u"-dark.png"_s : u"-light.png"_s);
            ok = pane.grab().save(path) && ok;
            std::printf("%s\n", qPrintable(path));
        }
    }

    // A second store with its own folders keeps the 100,000 records apart from the samples.
    StoreStack::Options manyOptions{storeFolder.path() + u"/support2"_s, storeFolder.path() + u"/runtime2"_s, true};
    auto many = StoreStack::open(manyOptions);
    if (!many)
        return 1;
    StoreContext& manyContext = many.value()->managedObjectContext();
    addMany(manyContext, 100000);
    if (!manyContext.save())
        return 1;
    ok = shoot(folder, u"preview-table-100000"_s, [&](PreviewTableView& table) {
        table.rows().refresh(manyContext, rows);
        table.setStepState(PreviewStepState{}, true, 0);
        table.columnLayout().updateWithRegExColumnCount(0);
        // Scrolls deep into the list, with row 54321 at the top, and selects a row two below it,
        // so the picture shows rows far from the start.
        table.scrollTo(table.model()->index(54321, 0), QAbstractItemView::PositionAtTop);
        table.selectRow(54323);
    }, {760, 440}) && ok;
    // Returns 0 only when every image was saved.
    return ok ? 0 : 1;
}
