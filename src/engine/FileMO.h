#pragma once

#include "engine/FileDateValues.h"
#include "engine/Node.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace corvantis {

// The record class of `File`: one file, package or folder of the list. Besides the stored
// attributes it answers the name without extension, the extension, the three dates and their parts.
// Metadata comes from the process-wide `FileMetadataSource`, shooting dates and the caching counter
// from `ShootingDateServices`.
//
// The object also keeps transient state that is never stored: the cached dates and two marks that
// metadata was already requested through it. They live as long as the object, so a context reset
// (which forgets the object) clears them and turning the record into a placeholder does not.
class FileMO : public Node {
public:
    // The shooting date of a file without one: the distant past, in seconds since 2001-01-01.
    static constexpr double kDistantPast = -63114076800.0;

    // --- Stored attributes
    [[nodiscard]] quint64 manualOrder() { return unsignedAt(NodeAttr::manualOrder); }
    void setManualOrder(quint64 order) { setIntegerAt(NodeAttr::manualOrder, qint64(order)); }
    // Seconds since 2001-01-01 00:00:00 UTC, or none when not set.
    [[nodiscard]] std::optional<double> modDate() { return doubleAt(NodeAttr::modDate); }
    void setModDate(double seconds) { setDoubleAt(NodeAttr::modDate, seconds); }
    [[nodiscard]] std::optional<double> crDate() { return doubleAt(NodeAttr::crDate); }
    void setCrDate(double seconds) { setDoubleAt(NodeAttr::crDate, seconds); }
    [[nodiscard]] std::optional<double> exif() { return doubleAt(NodeAttr::exif); }
    void setExif(double seconds) { setDoubleAt(NodeAttr::exif, seconds); }
    // Sixteen digits with leading zeros, so text order is size order.
    [[nodiscard]] QString size() { return stringAt(NodeAttr::size); }
    void setSize(const QString& size) { setStringAt(NodeAttr::size, size); }
    [[nodiscard]] QString smartName() { return stringAt(NodeAttr::smartName); }
    void setSmartName(const QString& name) { setStringAt(NodeAttr::smartName, name); }
    [[nodiscard]] QString random() { return stringAt(NodeAttr::random); }
    void setRandom(const QString& random) { setStringAt(NodeAttr::random, random); }
    [[nodiscard]] bool sortingInformationLoaded() { return boolAt(NodeAttr::sortingInformationLoaded); }
    void setSortingInformationLoaded(bool loaded) { setBoolAt(NodeAttr::sortingInformationLoaded, loaded); }
    [[nodiscard]] bool slaved() { return boolAt(NodeAttr::slaved); }
    void setSlaved(bool slaved) { setBoolAt(NodeAttr::slaved, slaved); }
    [[nodiscard]] bool passedFilter() { return boolAt(NodeAttr::passedFilter); }
    void setPassedFilter(bool passed) { setBoolAt(NodeAttr::passedFilter, passed); }
    // Change scripts as UTF-8 JSON; null when absent. Setting a null array removes the value.
    [[nodiscard]] QByteArray sourceNameChangeScript() { return dataAt(NodeAttr::sourceNameChangeScript); }
    void setSourceNameChangeScript(const QByteArray& json)
    {
        setDataAt(NodeAttr::sourceNameChangeScript, json);
    }
    [[nodiscard]] QByteArray resultNameChangeScript() { return dataAt(NodeAttr::resultNameChangeScript); }
    void setResultNameChangeScript(const QByteArray& json)
    {
        setDataAt(NodeAttr::resultNameChangeScript, json);
    }
    [[nodiscard]] QByteArray filterChangeScript() { return dataAt(NodeAttr::filterChangeScript); }
    void setFilterChangeScript(const QByteArray& json) { setDataAt(NodeAttr::filterChangeScript, json); }
    [[nodiscard]] QByteArray changeScriptSequence() { return dataAt(NodeAttr::changeScriptSequence); }
    void setChangeScriptSequence(const QByteArray& json) { setDataAt(NodeAttr::changeScriptSequence, json); }
    // The capture columns 1 to 6.
    [[nodiscard]] QString regex(int column) { return stringAt(NodeAttr::regex1 + column - 1); }
    void setRegex(int column, const QString& text) { setStringAt(NodeAttr::regex1 + column - 1, text); }

    // --- Name and extension

    // The last path component without its extension.
    [[nodiscard]] QString fileNameAsString();
    // The part after the last "." of the last path component; none when there is none or it is
    // empty. A leading dot (".profile") starts no extension.
    [[nodiscard]] std::optional<QString> fileExtensionAsStringOrNil();

    // --- Dates

    // `modDate` as a date (an unset one is 2001-01-01 00:00:00 UTC), cached in this object: later
    // changes of the stored value are not seen by it.
    [[nodiscard]] QDateTime modificationDate();
    [[nodiscard]] QDateTime creationDate();
    // The best shooting date the metadata cache holds for the path, asked afresh on every call; it
    // requests no extraction and does not read `exif`.
    [[nodiscard]] std::optional<QDateTime> exifDate();
    // `obtainShootingDate`, then `exifDate` in the time zone of the process-wide calendar.
    [[nodiscard]] std::optional<QDateTime> exifCalendarDate();

    // One date part ("modDate0Hour12" is ModDate with ZeroHour12); none when the base date is none.
    [[nodiscard]] std::optional<QString> dateValue(FileDateBase base, FileDatePart part);
    // The date getter of that name, or none for a name that is no date getter.
    [[nodiscard]] std::optional<QString> dateValueForKey(QStringView getterName);
    [[nodiscard]] std::optional<QString> exifDateSubSecond();
    [[nodiscard]] std::optional<QString> exifDate0SubSecond();

    // --- Metadata

    // Works out the shooting date into `exif` once per pipeline run (by the caching counter), when
    // metadata is read at all.
    void obtainShootingDate();
    void loadAllTagsIfNecessary();
    void obtainTagsFromExifTools();
    void obtainTagsFromSpotlight();
    void loadSpotlightTagDictionary() { obtainTagsFromSpotlight(); }
    [[nodiscard]] std::optional<QString> spotlightItemStringForKey(const QString& key);
    // The value of the first source in the preferred order, after loading the tags once: the basis
    // of every metadata getter.
    [[nodiscard]] std::optional<QString> preferredMetadataString(const QString& key);

    // The transient marks.
    [[nodiscard]] bool exifToolsDataRetrieved() const { return m_exifToolsDataRetrieved; }
    [[nodiscard]] bool spotlightDataRetrieved() const { return m_spotlightDataRetrieved; }

protected:
    friend class StoreContext;
    using Node::Node;

private:
    [[nodiscard]] double modificationSeconds();
    [[nodiscard]] double creationSeconds();
    [[nodiscard]] std::optional<double> exifSeconds();
    [[nodiscard]] std::optional<QString> subSecond(int digits);

    std::optional<double> m_modificationDate;
    std::optional<double> m_creationDate;
    bool m_exifToolsDataRetrieved = false;
    bool m_spotlightDataRetrieved = false;
};

} // namespace corvantis
