/*
 * Decides which files have their embedded metadata extracted, and passes them to the shared
 * extraction object together with the tag white lists it keeps. A path is skipped when the storage
 * already holds a true "retrieved" bookkeeping mark for it, or when its upper-cased extension is
 * not in the supported set. Otherwise the path is marked and sent. obtainMetaDataForPath can widen
 * a single request into a batch through the innermost ReadAhead scope of the current thread; each
 * scope's constructor and destructor link and unlink it through a thread-local pointer. One mutex
 * guards both white lists, and they are copied into the extraction only while the extraction's own
 * white list is empty.
 */
#include "metadata/ExifToolHelper.h"

#include "metadata/MetadataStorage.h"
#include "metadata/ModernExifExtraction.h"
#include "toolkit/commons/StringHelpers.h"

#include <QMutexLocker>
#include <QSet>

#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The bookkeeping key whose true value means a path has already been queued for extraction.
// Sharing one instance keeps every lookup and every store on exactly the same text.
const QString kRetrievedKey = u"retrieved"_s;

// The innermost live ReadAhead of this thread, or null. Each thread has its own chain, so a scope
// opened on one thread never widens requests made on another.
thread_local ExifToolHelper::ReadAhead* t_readAhead = nullptr;

} // namespace

// Pushes the scope: it remembers the previous innermost scope in m_outer and becomes the innermost
// itself. Scopes on a thread must end in the reverse order of their creation, as automatic objects
// do, for the destructor's restore to give back the right outer scope.
ExifToolHelper::ReadAhead::ReadAhead(std::function<QStringList()> upcoming)
    : m_upcoming(std::move(upcoming))
    , m_outer(t_readAhead)
{
    t_readAhead = this;
}

// Pops the scope by making its outer scope the innermost again. A scope whose upcoming list was
// already used still unlinks the same way.
ExifToolHelper::ReadAhead::~ReadAhead()
{
    t_readAhead = m_outer;
}

// Returns a new list on each call; initializeExifTool installs it with setWhiteList in place of
// defaultWhiteList. Some names carry a group prefix and some do not, and they reach the extraction
// exactly as written here.
QStringList applicationTagWhiteList()
{
    // Duplicates are kept as listed; "Totaltracks" is the fallback for the number of tracks.
    return {
        u"Composite:SubSecDateTimeOriginal"_s,
        u"Composite:SubSecCreateDate"_s,
        u"Composite:SubSecDigitalCreationDateTime"_s,
        u"EXIF:DateTimeOriginal"_s,
        u"EXIF:SubSecTimeOriginal"_s,
        u"EXIF:OffsetTimeOriginal"_s,
        u"EXIF:CreateDate"_s,
        u"EXIF:SubSecTimeDigitized"_s,
        u"EXIF:OffsetTimeDigitized"_s,
        u"EXIF:SubSecTime"_s,
        u"EXIF:OffsetTime"_s,
        u"EXIF:DateTime"_s,
        u"QuickTime:CreationDate"_s,
        u"QuickTime:CreateDate"_s,
        u"QuickTime:ModifyDate"_s,
        u"QuickTime:ContentCreateDate"_s,
        u"QuickTime:MediaCreateDate"_s,
        u"QuickTime:DateTimeOriginal"_s,
        u"QuickTime:MediaModifyDate"_s,
        u"QuickTime:CreateDate"_s,
        u"QuickTime:ModifyDate"_s,
        u"ID3:Date"_s,
        u"XMP:DateTimeOriginal"_s,
        u"XMP:DateTimeDigitized"_s,
        u"Caption-Abstract"_s,
        u"Keywords"_s,
        u"Sub-location"_s,
        u"ObjectName"_s,
        u"City"_s,
        u"Province-State"_s,
        u"Country"_s,
        u"GPSImgDirection"_s,
        u"GPSImgDirectionRef"_s,
        u"GPSAltitude"_s,
        u"GPSAltitudeRef"_s,
        u"GPSLongitude"_s,
        u"GPSLongitudeRef"_s,
        u"GPSLatitude"_s,
        u"GPSLatitudeRef"_s,
        u"Composite:GPSPosition"_s,
        u"VideoFrameRate"_s,
        u"Duration"_s,
        u"AudioSampleRate"_s,
        u"SampleRate"_s,
        u"AudioBitrate"_s,
        u"AvgBitrate"_s,
        u"Disktotal"_s,
        u"CompressorName"_s,
        u"CompressorID"_s,
        u"Aperture"_s,
        u"AutoFocus"_s,
        u"ColorComponents"_s,
        u"ColorSpace"_s,
        u"SerialNumber"_s,
        u"ExifImageHeight"_s,
        u"ExifImageWidth"_s,
        u"ExposureTime"_s,
        u"ExposureCompensation"_s,
        u"FocusMode"_s,
        u"ISO"_s,
        u"Lens"_s,
        u"LensModel"_s,
        u"LensMake"_s,
        u"FocalLength"_s,
        u"FocalLengthIn35mmFormat"_s,
        u"Make"_s,
        u"Model"_s,
        u"ShutterCount"_s,
        u"ShutterSpeed"_s,
        u"Artist"_s,
        u"Albumartist"_s,
        u"Studio"_s,
        u"TVNetworkName"_s,
        u"TVShow"_s,
        u"TVSeason"_s,
        u"TVEpisode"_s,
        u"AlbumArtist"_s,
        u"Album"_s,
        u"Title"_s,
        u"Genre"_s,
        u"Year"_s,
        u"ContentCreateDate"_s,
        u"BeatsPerMinute"_s,
        u"Bpm"_s,
        u"ImageWidth"_s,
        u"ImageWidth"_s,
        u"ExifImageWidth"_s,
        u"ImageHeight"_s,
        u"ExifImageHeight"_s,
        u"SourceImageWidth"_s,
        u"SourceImageHeight"_s,
        u"BitDepth"_s,
        u"ColorMode"_s,
        u"FileSize"_s,
        u"TrackNumber"_s,
        u"Track"_s,
        u"DiskNumber"_s,
        u"Discnumber"_s,
        u"PartOfSet"_s,
        u"Disctotal"_s,
        u"UserComment"_s,
        u"BwfxmlScene"_s,
        u"BwfxmlNote"_s,
        u"BwfxmlTape"_s,
        u"BwfxmlProject"_s,
        u"BwfxmlOriginator"_s,
        u"BwfxmlTake"_s,
        u"RIFF:DateTimeOriginal"_s,
        u"RIFF:Originator"_s,
        u"BwfxmlCircled"_s,
        u"BwfxmlHistoryOriginalFilename"_s,
        u"BWFTrackNames"_s,
        u"RIFF:TimeReference"_s,
        u"BwfxmlSpeedTimecodeRate"_s,
        u"BwfxmlSpeedTimecodeFlag"_s,
        u"BitsPerSample"_s,
        u"AudioBitsPerSample"_s,
        u"NumChannels"_s,
        u"AudioChannels"_s,
        u"Encoding"_s,
        u"AudioFormat"_s,
        u"Totaltracks"_s,
    };
}

// Raw tag names, each written with a trailing "#". At startup this list replaces
// defaultRawWhiteList, and like the full list it reaches the extraction only while the extraction
// has no white list yet.
QStringList applicationRawTagWhiteList()
{
    return {
        u"Duration#"_s,
        u"AudioBitrate#"_s,
        u"ISO#"_s,
        u"FocalLength#"_s,
        u"FocalLengthIn35mmFormat#"_s,
        u"Make#"_s,
        u"Model#"_s,
        u"Artist#"_s,
        u"Album#"_s,
        u"Title#"_s,
        u"Bpm#"_s,
        u"ImageWidth#"_s,
        u"ImageHeight#"_s,
        u"SourceImageWidth#"_s,
        u"SourceImageHeight#"_s,
        u"FileSize#"_s,
    };
}

// Holds references to the extraction and the storage, which must outlive the helper. Both lists
// start as the defaults until the setters replace them.
ExifToolHelper::ExifToolHelper(ModernExifExtraction& extraction, MetadataStorage& storage)
    : m_extraction(extraction)
    , m_storage(storage)
    , m_rawWhiteList(defaultRawWhiteList())
    , m_whiteList(defaultWhiteList())
{
}

ExifToolHelper& ExifToolHelper::sharedInstance()
{
    // A function-local static: it is built on the first call, its construction is thread-safe
    // under C++ static initialisation, and it is bound to the shared extraction and storage
    // instances.
    static ExifToolHelper instance(ModernExifExtraction::shared(), MetadataStorage::shared());
    return instance;
}

// The fallback list, used until the application installs its own. It has none of the duration,
// audio, track or disc tags of applicationTagWhiteList.
QStringList ExifToolHelper::defaultWhiteList()
{
    return {
        u"Composite:SubSecDateTimeOriginal"_s,
        u"Composite:SubSecCreateDate"_s,
        u"Composite:SubSecDigitalCreationDateTime"_s,
        u"DateTimeOriginal"_s,
        u"DateTimeDigitized"_s,
        u"ImageWidth"_s,
        u"ImageHeight"_s,
        u"ModifyDate"_s,
        u"Copyright"_s,
        u"ExposureTime"_s,
        u"ExposureCompensation"_s,
        u"FNumber"_s,
        u"ISOSpeed"_s,
        u"ExifVersion"_s,
        u"CreateDate"_s,
        u"OffsetTime"_s,
        u"OffsetTimeOriginal"_s,
        u"OffsetTimeDigitized"_s,
        u"ShutterSpeedValue"_s,
        u"ApertureValue"_s,
        u"SubSecTime"_s,
        u"SubSecTimeOriginal"_s,
        u"SubSecTimeDigitized"_s,
        u"ExifImageWidth"_s,
        u"ExifImageHeight"_s,
        u"SerialNumber"_s,
        u"LensMake"_s,
        u"LensModel"_s,
        u"LensSerialNumber"_s,
        u"ImageEditor"_s,
        u"Exposure"_s,
        u"Make"_s,
        u"Model"_s,
        u"Encoder"_s,
        u"GPSLatitude"_s,
        u"GPSLatitudeRef"_s,
        u"GPSLongitude"_s,
        u"GPSLongitudeRef"_s,
        u"GPSAltitude"_s,
        u"GPSAltitudeRef"_s,
        u"City"_s,
        u"Province-State"_s,
        u"Sub-location"_s,
        u"Country"_s,
    };
}

QStringList ExifToolHelper::defaultRawWhiteList()
{
    // By default only the three GPS coordinates are asked for in raw form.
    return {u"GPSLatitude#"_s, u"GPSLongitude#"_s, u"GPSAltitude#"_s};
}

QStringList ExifToolHelper::rawWhiteList() const
{
    // The getters return copies taken under m_lock, so a caller never sees a list that a
    // concurrent setter has half replaced.
    QMutexLocker locker(&m_lock);
    return m_rawWhiteList;
}

void ExifToolHelper::setRawWhiteList(const QStringList& list)
{
    // This changes only the helper's list. The extraction keeps what it was given, unless its own
    // list is still empty at the next request.
    QMutexLocker locker(&m_lock);
    m_rawWhiteList = list;
}

QStringList ExifToolHelper::whiteList() const
{
    QMutexLocker locker(&m_lock);
    return m_whiteList;
}

void ExifToolHelper::setWhiteList(const QStringList& list)
{
    QMutexLocker locker(&m_lock);
    m_whiteList = list;
}

bool ExifToolHelper::fileFormatSupportedWithFileExtension(const QString& extension)
{
    // Built once on the first call from fixed upper-case names. Static initialisation makes
    // concurrent first calls build it only once.
    static const QSet<QString> supportedFileFormats = [] {
        QSet<QString> formats;
        for (const char* name : {
                 "3FR",   "3G2",  "3GP",   "3GP2", "3GPP",   "A",           "AA",       "AAE",      "AAX",
                 "ACFM",  "ACR",  "AFM",   "AI",   "AIF",    "AIFC",        "AIFF",     "AIT",      "AMFM",
                 "APE",   "APNG", "ARQ",   "ARW",  "ASF",    "AVI",         "AZW",      "AZW3",     "BMP",
                 "BPG",   "BTF",  "CHM",   "CIFF", "COS",    "CR2",         "CR3",      "CRM",      "CRW",
                 "CS1",   "DC3",  "DCM",   "DCP",  "DCR",    "DFONT",       "DIB",      "DIC",      "DICM",
                 "DIVX",  "DJV",  "DJVU",  "DLL",  "DNG",    "DOC",         "DOCM",     "DOCX",     "DOT",
                 "DOTM",  "DOTX", "DPX",   "DR4",  "DS2",    "DSS",         "DV",       "DVB",      "DVR-MS",
                 "DYLIB", "EIP",  "EPS",   "EPS2", "EPS3",   "EPSF",        "EPUB",     "ERF",      "EXE",
                 "EXIF",  "EXR",  "EXV",   "F4A",  "F4B",    "F4P",         "F4V",      "FFF",      "FIT",
                 "FITS",  "FLA",  "FLAC",  "FLIF", "FLIR",   "FLV",         "FPF",      "FPX",      "GIF",
                 "GPR",   "HDP",  "HDR",   "HIF",  "HIFF",   "HEIC",        "HEIF",     "HTM",      "HTML",
                 "ICAL",  "ICC",  "ICM",   "ICS",  "IDML",   "IIQ",         "IND",      "INDD",     "INDT",
                 "INSV",  "INX",  "ISO",   "ITC",  "J2C",    "J2K",         "JNG",      "JP2",      "JPC",
                 "JPE",   "JPEG", "JPF",   "JPG",  "JPM",    "JPX",         "JSON",     "JXR",      "K25",
                 "KDC",   "KEY",  "KTH",   "LA",   "LFP",    "LFR",         "LNK",      "LRV",      "M2T",
                 "M2TS",  "M2V",  "M4A",   "M4B",  "M4P",    "M4V",         "MAX",      "MEF",      "MIE",
                 "MIF",   "MIFF", "MKA",   "MKS",  "MKV",    "MNG",         "MOBI",     "MODD",     "MOI",
                 "MOS",   "MOV",  "MP3",   "MP4",  "MPC",    "MPEG",        "MPG",      "MPO",      "MQV",
                 "MRW",   "MTS",  "MXF",   "NEF",  "NEWER",  "NMBTEMPLATE", "NRW",      "NUMBERS",  "O",
                 "ODB",   "ODC",  "ODF",   "ODG",  "ODI",    "ODP",         "ODS",      "ODT",      "OFR",
                 "OGG",   "OGV",  "OPUS",  "ORF",  "OTF",    "PAC",         "PAGES",    "PBM",      "PCD",
                 "PCT",   "PCX",  "PDB",   "PDF",  "PEF",    "PFA",         "PFB",      "PFM",      "PGF",
                 "PGM",   "PICT", "PLIST", "PMP",  "PNG",    "POT",         "POTM",     "POTX",     "PPM",
                 "PPS",   "PPSM", "PPSX",  "PPT",  "PPTM",   "PPTX",        "PRC",      "PS",       "PS2",
                 "PS3",   "PSB",  "PSD",   "PSDT", "PSP",    "PSPFRAME",    "PSPIMAGE", "PSPSHAPE", "PSPTUBE",
                 "QIF",   "QT",   "QTI",   "QTIF", "R3D",    "RA",          "RAF",      "RAM",      "RAR",
                 "RAW",   "RIF",  "RIFF",  "RM",   "RMVB",   "RPM",         "RSRC",     "RTF",      "RV",
                 "RW2",   "RWL",  "RWZ",   "SEQ",  "SKETCH", "SO",          "SR2",      "SRF",      "SRW",
                 "SVG",   "SWF",  "THM",   "THMX", "TIF",    "TIFF",        "TORRENT",  "TS",       "TTC",
                 "TTF",   "TUB",  "VCARD", "VCF",  "VOB",    "VRD",         "VSD",      "WAV",      "WDP",
                 "WEBM",  "WEBP", "WMA",   "WMV",  "WTV",    "WV",          "X3F",      "XCF",      "XHTML",
                 "XLA",   "XLAM", "XLS",   "XLSB", "XLSM",   "XLSX",        "XLT",      "XLTM",     "XLTX",
                 "XMP",
             })
            formats.insert(QString::fromLatin1(name));
        return formats;
    }();
    // Upper-casing makes the test case-insensitive: "jpg", "Jpg" and "JPG" all match. An empty
    // extension matches nothing, because no entry is empty.
    return supportedFileFormats.contains(extension.toUpper());
}

namespace {

// The text after the last dot of the name that lastPathComponent returns. The test dot > 0 means a
// leading dot marks no extension: "photo.JPG" gives "JPG", ".profile" and "README" give empty, and
// "a.tar.gz" gives "gz".
QString extensionOf(const QString& fullPath)
{
    const QString name = lastPathComponent(fullPath);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

void ExifToolHelper::obtainMetaDataForPath(const QString& fullPath, bool geolocation)
{
    // Only the innermost scope of this thread is consulted; outer scopes are not used while it
    // lives.
    ReadAhead* readAhead = t_readAhead;
    // The scope's list is asked for only when this path would really be sent. A path that is
    // already retrieved or unsupported falls through to the single-path call, which skips it and
    // leaves the scope's list untouched for a later file on this thread.
    if (readAhead && readAhead->m_upcoming &&
        !m_storage.boolValueExistsAndIsTrueWithFullPath(fullPath, kRetrievedKey, MetadataSource::bookkeeping) &&
        fileFormatSupportedWithFileExtension(extensionOf(fullPath))) {
        // std::exchange empties the scope's function before calling it, so each scope produces its
        // list at most once. A later or re-entrant call on this thread finds it empty and sends
        // only its own path.
        const auto upcoming = std::exchange(readAhead->m_upcoming, {});
        QStringList paths = upcoming();
        // Any copies of the requested path are removed and the path is put at the front, so it
        // heads the batch once. For example, upcoming A, B, C with fullPath B gives B, A, C.
        paths.removeAll(fullPath);
        paths.prepend(fullPath);
        // The batch passes through the same filter, so listed paths that are already retrieved or
        // unsupported are dropped there.
        obtainMetaDataForPaths(paths, geolocation);
        return;
    }
    // Without a usable scope, the path alone is filtered and sent.
    obtainMetaDataForPaths({fullPath}, geolocation);
}

void ExifToolHelper::obtainMetaDataForPaths(const QStringList& fullPaths, bool geolocation)
{
    QStringList wanted;
    for (const QString& fullPath : fullPaths) {
        // Because each path is marked before the next one is checked, a path listed twice in
        // fullPaths is sent only once: the second copy finds the mark left by the first.
        if (m_storage.boolValueExistsAndIsTrueWithFullPath(fullPath, kRetrievedKey, MetadataSource::bookkeeping))
            continue;
        // A type the extraction does not read is never sent, so it needs no mark and gets no cache entry.
        if (!fileFormatSupportedWithFileExtension(extensionOf(fullPath)))
            continue;
        // Marked before the request: a file that fails is not sent again in this session.
        m_storage.storeWithFullPathBoolValue(fullPath, MetadataSource::bookkeeping, kRetrievedKey, true);
        wanted.append(fullPath);
    }
    // When nothing is left to send, no call reaches the extraction, not even the one that installs
    // the lists.
    if (wanted.isEmpty())
        return;
    // The lists are handed over only while the extraction has none, so the first request that
    // sends anything fixes them. Once the extraction holds a non-empty list, later setters on this
    // helper no longer reach it.
    if (m_extraction.whiteList().isEmpty()) {
        m_extraction.setWhiteList(whiteList());
        m_extraction.setRawWhiteList(rawWhiteList());
    }
    // A single path uses the per-path call; two or more paths use the batch call.
    if (wanted.size() == 1)
        m_extraction.storeTagsForPath(wanted.front(), geolocation);
    else
        m_extraction.storeTagsForPaths(wanted, geolocation);
}

} // namespace corvantis
