#pragma once

#include "store/FileDateValues.h"
#include "store/Node.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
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
    // The filter script. While no Filter step marked anything in it, it only names the steps as the
    // source script does: it is then kept as `namesOnlyFilterScript()` and worked out when read.
    [[nodiscard]] QByteArray filterChangeScript();
    void setFilterChangeScript(const QByteArray& json) { setDataAt(NodeAttr::filterChangeScript, json); }
    [[nodiscard]] static const QByteArray& namesOnlyFilterScript();
    // The filter script that only names the steps of `sourceScript`: [[{"name": n}], ...] for its
    // [[{"name": n}, marks...], ...]. Null when the source script is not of that form.
    [[nodiscard]] static QByteArray filterScriptNamingSteps(const QByteArray& sourceScript);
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
    // The best shooting date the metadata cache holds for the path, asked afresh on every call; with
    // metadata reading on, the file's metadata is read first (once). It does not read `exif`.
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

    // --- Metadata values (each loads the file's tags once, then reads the preferred cached value;
    // none when the file lacks it). Defined in FileMOMetadata.cpp.

    // Image.
    [[nodiscard]] std::optional<QString> imageWidth();
    [[nodiscard]] std::optional<QString> imageHeight();
    [[nodiscard]] std::optional<QString> exifImageWidth();
    [[nodiscard]] std::optional<QString> exifImageHeight();
    [[nodiscard]] std::optional<QString> sourceImageWidth();
    [[nodiscard]] std::optional<QString> sourceImageHeight();
    [[nodiscard]] std::optional<QString> dpi();
    // The "@2x"-style scale; "" when only a resolution is known.
    [[nodiscard]] std::optional<QString> retinaScale();
    [[nodiscard]] std::optional<QString> bitDepth();
    [[nodiscard]] std::optional<QString> colorMode();
    [[nodiscard]] std::optional<QString> colorComponents();
    [[nodiscard]] std::optional<QString> colorSpace();
    // Camera and exposure.
    [[nodiscard]] std::optional<QString> cameraMake();
    [[nodiscard]] std::optional<QString> cameraModel();
    [[nodiscard]] std::optional<QString> cameraSerialNumber();
    [[nodiscard]] std::optional<QString> lens();
    [[nodiscard]] std::optional<QString> lensMake();
    [[nodiscard]] std::optional<QString> lensModel();
    [[nodiscard]] std::optional<QString> focalLength();
    [[nodiscard]] std::optional<QString> focalLength35mm();
    [[nodiscard]] std::optional<QString> aperture();
    [[nodiscard]] std::optional<QString> exposureTime();
    [[nodiscard]] std::optional<QString> exposureCompensation();
    [[nodiscard]] std::optional<QString> shutterSpeed();
    [[nodiscard]] std::optional<QString> shutterCount();
    [[nodiscard]] std::optional<QString> iso();
    [[nodiscard]] std::optional<QString> focusMode();
    [[nodiscard]] std::optional<QString> autoFocus();
    // GPS.
    [[nodiscard]] std::optional<QString> gpsLatitude();
    [[nodiscard]] std::optional<QString> gpsLatitudeRef();
    [[nodiscard]] std::optional<QString> gpsLongitude();
    [[nodiscard]] std::optional<QString> gpsLongitudeRef();
    [[nodiscard]] std::optional<QString> gpsAltitude();
    [[nodiscard]] std::optional<QString> gpsAltitudeRef();
    [[nodiscard]] std::optional<QString> gpsImgDirection();
    [[nodiscard]] std::optional<QString> gpsImgDirectionRef();
    [[nodiscard]] std::optional<QString> gpsPosition();
    // IPTC and comments.
    [[nodiscard]] std::optional<QString> iptcTitle();
    [[nodiscard]] std::optional<QString> caption();
    [[nodiscard]] std::optional<QString> keywords();
    [[nodiscard]] std::optional<QString> iptcSublocation();
    [[nodiscard]] std::optional<QString> iptcCity();
    [[nodiscard]] std::optional<QString> iptcProvinceState();
    [[nodiscard]] std::optional<QString> iptcCountry();
    [[nodiscard]] std::optional<QString> imageUserComment();
    // Video.
    [[nodiscard]] std::optional<QString> videoFrameRate();
    [[nodiscard]] std::optional<QString> compressorName();
    [[nodiscard]] std::optional<QString> compressorID();
    // Whole seconds, and "MM_SS" / "HH_MM_SS" of them.
    [[nodiscard]] std::optional<QString> durationInSeconds();
    [[nodiscard]] std::optional<QString> duration_MM_SS();
    [[nodiscard]] std::optional<QString> duration_HH_MM_SS();
    [[nodiscard]] std::optional<QString> studio();
    [[nodiscard]] std::optional<QString> tvNetwork();
    [[nodiscard]] std::optional<QString> tvShow();
    [[nodiscard]] std::optional<QString> tvSeason();
    [[nodiscard]] std::optional<QString> tv0Season();
    [[nodiscard]] std::optional<QString> tvEpisode();
    [[nodiscard]] std::optional<QString> tv0Episode();
    // Music. The zero-padded forms put a "0" before a one-character value.
    [[nodiscard]] std::optional<QString> artistName();
    [[nodiscard]] std::optional<QString> albumArtistName();
    [[nodiscard]] std::optional<QString> albumName();
    [[nodiscard]] std::optional<QString> songName();
    [[nodiscard]] std::optional<QString> genreName();
    [[nodiscard]] std::optional<QString> trackNum();
    [[nodiscard]] std::optional<QString> trackNumZeroPadded();
    [[nodiscard]] std::optional<QString> numTracks();
    [[nodiscard]] std::optional<QString> numTracksZeroPadded();
    [[nodiscard]] std::optional<QString> cdNum();
    [[nodiscard]] std::optional<QString> cdNumZeroPadded();
    [[nodiscard]] std::optional<QString> numCds();
    [[nodiscard]] std::optional<QString> numCdsZeroPadded();
    // "Year", else the first four characters of a "ContentCreateDate" of five or more.
    [[nodiscard]] std::optional<QString> recordYear();
    [[nodiscard]] std::optional<QString> beatsPerMinute();
    // Audio.
    [[nodiscard]] std::optional<QString> audioBitRate();
    [[nodiscard]] std::optional<QString> averageBitRate();
    [[nodiscard]] std::optional<QString> audioSampleRate();
    [[nodiscard]] std::optional<QString> audioBitDepth();
    [[nodiscard]] std::optional<QString> audioChannels();
    [[nodiscard]] std::optional<QString> audioFormat();
    // Broadcast-wave production values and timecode.
    [[nodiscard]] std::optional<QString> scene();
    [[nodiscard]] std::optional<QString> take();
    [[nodiscard]] std::optional<QString> tape();
    [[nodiscard]] std::optional<QString> note();
    [[nodiscard]] std::optional<QString> project();
    [[nodiscard]] std::optional<QString> circled();
    [[nodiscard]] std::optional<QString> originator();
    [[nodiscard]] std::optional<QString> bwfOriginalFilename();
    [[nodiscard]] std::optional<QString> bwfOriginalFilenameNoExtension();
    // The track names joined by ", ".
    [[nodiscard]] std::optional<QString> trackNames();
    // The rate as a number ("29.97"), none unless above 0.
    [[nodiscard]] std::optional<QString> timecodeRate();
    [[nodiscard]] std::optional<QString> timecodeFlag();
    // The start timecode from the time reference, sample rate, timecode rate and drop-frame flag.
    [[nodiscard]] std::optional<QString> startTimecodeWithSeparator(const QString& separator);
    [[nodiscard]] std::optional<QString> startTimecode();
    [[nodiscard]] std::optional<QString> startTimecode_HH_MM_SS_FF();
    [[nodiscard]] std::optional<QString> startTimecode_HHMMSSFF();
    // File values, and slices of the stored `random` identifier (these read no metadata).
    [[nodiscard]] std::optional<QString> fileSize();
    [[nodiscard]] std::optional<QString> fileSizeInBytes();
    [[nodiscard]] std::optional<QString> uuid30();
    [[nodiscard]] std::optional<QString> uuid8();
    [[nodiscard]] std::optional<QString> uuid16();
    [[nodiscard]] std::optional<QString> uuid24();

    // The metadata getter of that name ("imageWidth", "uuid8"), or none for a name that is none.
    [[nodiscard]] std::optional<QString> metadataValueForKey(QStringView getterName);
    [[nodiscard]] static bool isMetadataGetterName(QStringView getterName);
    // Every metadata getter name, in the order declared above.
    [[nodiscard]] static QStringList metadataGetterNames();

    // The transient marks.
    [[nodiscard]] bool exifToolsDataRetrieved() const { return m_exifToolsDataRetrieved; }
    [[nodiscard]] bool spotlightDataRetrieved() const { return m_spotlightDataRetrieved; }

protected:
    friend class StoreContext;
    using Node::Node;

private:
    // The first value present among the keys, in order.
    [[nodiscard]] std::optional<QString> firstPreferredValue(std::initializer_list<QStringView> keys);
    [[nodiscard]] std::optional<QString> identifierPrefix(qsizetype length);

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
