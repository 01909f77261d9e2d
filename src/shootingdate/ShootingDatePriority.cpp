/*
 * Maps each shooting-date source to its texts and its metadata source through one table indexed by
 * the enum's raw value. The metadata source is read straight from that table. The tag and key
 * texts come from QString copies that are built once, on first use, and then handed out by
 * reference for the life of the process.
 */
#include "shootingdate/ShootingDatePriority.h"

#include <array>

namespace corvantis {

namespace {

// One table row. Null companion tags mean the source has no sub-second or offset field, as in
// every non-EXIF row.
struct SourceInfo {
    const char16_t* displayTag;
    const char16_t* metadataKey;
    const char16_t* subSecondTag;
    const char16_t* offsetTimeTag;
    MetadataSource source;
};

using S = MetadataSource;

// By raw value. The odd ones are deliberate: the EXIF digitizing date is filed under "CreateDate",
// the broadcast-wave date shows as "[BWF] OriginationDate", and QuickTime's modify date as
// "ModificationDate".
constexpr std::array<SourceInfo, kShootingDatePriorityCount> kSources{{
    {u"[Composite] DateTimeOriginal", u"SubSecDateTimeOriginal#", nullptr, nullptr, S::composite},
    {u"[Composite] DateTimeCreated", u"SubSecCreateDate#", nullptr, nullptr, S::composite},
    {u"[Composite] DigitalCreationDateTime", u"SubSecDigitalCreationDateTime#", nullptr, nullptr,
     S::composite},
    {u"[EXIF] DateTimeOriginal", u"DateTimeOriginal", u"SubSecTimeOriginal", u"OffsetTimeOriginal", S::exif},
    {u"[EXIF] DateTimeDigitized", u"CreateDate", u"SubSecTimeDigitized", u"OffsetTimeDigitized", S::exif},
    {u"[EXIF] DateTime", u"DateTime", u"SubSecTime", u"OffsetTime", S::exif},
    {u"[QuickTime] CreationDate", u"CreationDate", nullptr, nullptr, S::quickTime},
    {u"[QuickTime] CreateDate", u"CreateDate", nullptr, nullptr, S::quickTime},
    {u"[QuickTime] ModificationDate", u"ModifyDate", nullptr, nullptr, S::quickTime},
    {u"[QuickTime] ContentCreateDate", u"ContentCreateDate", nullptr, nullptr, S::quickTime},
    {u"[QuickTime] MediaCreateDate", u"MediaCreateDate", nullptr, nullptr, S::quickTime},
    {u"[QuickTime] DateTimeOriginal", u"DateTimeOriginal", nullptr, nullptr, S::quickTime},
    {u"[QuickTime] MediaModifyDate", u"MediaModifyDate", nullptr, nullptr, S::quickTime},
    {u"[PDF] CreationDate", u"CreateDate", nullptr, nullptr, S::pdf},
    {u"[PDF] ModifyDate", u"ModifyDate", nullptr, nullptr, S::pdf},
    {u"[ID3] Date", u"Date", nullptr, nullptr, S::id3},
    {u"[XMP] DateTimeOriginal", u"DateTimeOriginal", nullptr, nullptr, S::xmp},
    {u"[XMP] DateTimeDigitized", u"DateTimeDigitized", nullptr, nullptr, S::xmp},
    {u"[BWF] OriginationDate", u"DateTimeOriginal", nullptr, nullptr, S::riff},
}};

// The texts as strings, made once: the shooting-date walk reads them for every file.
struct SourceTexts {
    QString displayTag;
    QString metadataKey;
    std::optional<QString> subSecondTag;
    std::optional<QString> offsetTimeTag;
};

// A null pointer becomes none, so callers test the optional instead of a pointer.
std::optional<QString> optionalText(const char16_t* text)
{
    return text ? std::optional<QString>(QString::fromUtf16(text)) : std::nullopt;
}

const SourceTexts& textsOf(ShootingDatePriority priority)
{
    // Built once, on the first call from any thread, because function-local statics are
    // initialized only once. The row at index i must describe the priority whose raw value is i;
    // for example, index 4 is EXIFDateTimeDigitized with the key CreateDate.
    static const std::array<SourceTexts, kShootingDatePriorityCount> texts = [] {
        std::array<SourceTexts, kShootingDatePriorityCount> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i] = {QString::fromUtf16(kSources[i].displayTag),
                       QString::fromUtf16(kSources[i].metadataKey), optionalText(kSources[i].subSecondTag),
                       optionalText(kSources[i].offsetTimeTag)};
        }
        return made;
    }();
    return texts[std::size_t(rawValue(priority))];
}

} // namespace

const QString& displayTag(ShootingDatePriority priority)
{
    return textsOf(priority).displayTag;
}

// Several sources return the same key, such as CreateDate for EXIF digitizing, QuickTime creation
// and PDF creation, so callers pair the key with metadataSource.
const QString& metadataKey(ShootingDatePriority priority)
{
    return textsOf(priority).metadataKey;
}

const std::optional<QString>& subSecondTag(ShootingDatePriority priority)
{
    return textsOf(priority).subSecondTag;
}

const std::optional<QString>& offsetTimeTag(ShootingDatePriority priority)
{
    return textsOf(priority).offsetTimeTag;
}

MetadataSource metadataSource(ShootingDatePriority priority)
{
    // Reads the constexpr table directly, since the enum value needs no string copy.
    return kSources[std::size_t(rawValue(priority))].source;
}

} // namespace corvantis
