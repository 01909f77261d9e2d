#include "metadata/MetadataStorage.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

TEST(MetadataStorageTest, Placeholder) {
    MetadataStorage storage;
    storage.storeWithFullPathString(u"/a"_s, MetadataSource::exif, u"Make"_s, u"Canon"_s);
    EXPECT_EQ(storage.getStringValueWithFullPath(u"/a"_s, u"Make"_s, MetadataSource::exif), u"Canon"_s);
}

} // namespace
} // namespace corvantis
