/*
 * Installs the application's tag lists on the shared helper and lets SpotlightHelper add its tags,
 * once per process.
 */
#include "metadata/MetadataStartup.h"

#include "metadata/ExifToolHelper.h"
#include "metadata/SpotlightHelper.h"

#include <mutex>

namespace corvantis {

void initializeExifTool()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ExifToolHelper& helper = ExifToolHelper::sharedInstance();
        helper.setWhiteList(applicationTagWhiteList());
        helper.setRawWhiteList(applicationRawTagWhiteList());
        SpotlightHelper::addExtractionTags(helper);
    });
}

} // namespace corvantis
