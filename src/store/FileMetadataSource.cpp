/*
 * Gives process-wide access to the file metadata source. `shared` and `install` go through the
 * same slot, so an installed source is what `shared` then returns.
 */
#include "store/FileMetadataSource.h"

#include "store/ServiceSlot.h"

namespace corvantis {

std::shared_ptr<FileMetadataSource> FileMetadataSource::shared()
{
    return serviceSlot<FileMetadataSource, SilentFileMetadataSource>().get();
}

void FileMetadataSource::install(std::shared_ptr<FileMetadataSource> source)
{
    serviceSlot<FileMetadataSource, SilentFileMetadataSource>().set(std::move(source));
}

} // namespace corvantis
