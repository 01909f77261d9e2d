/*
 * Registers two transformers for the interface. One maps a boolean value to black or mid-grey. The
 * other maps a path string to a pixmap of that file's system icon.
 */
#include "processing/ui/InterfaceValueTransformers.h"

#include "processing/ValueTransformers.h"

#include <QColor>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>

using namespace Qt::StringLiterals;

namespace corvantis {

void registerInterfaceValueTransformers(ValueTransformerRegistry& registry)
{
    registry.setValueTransformer(u"BoolToColorTransformer"_s,
                                 {[](const QVariant& value) -> QVariant {
                                      const QColor black = QColor::fromRgbF(0, 0, 0, 1);
                                      const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1);
                                      // Nothing counts as on: only an explicit NO greys out.
                                      if (!value.isValid() || value.isNull())
                                          return black;
                                      // true gives black and false gives grey; a variant holding 0
                                      // converts to false and so greys out.
                                      return value.toBool() ? black : grey;
                                  },
                                  {}});
    registry.setValueTransformer(u"FileIconTransformer"_s,
                                 {[](const QVariant& value) -> QVariant {
                                      // Anything but a string yields an empty variant, so no icon
                                      // is produced.
                                      if (value.typeId() != QMetaType::QString)
                                          return {};
                                      // Built once on first use and shared by every later call.
                                      static const QFileIconProvider provider;
                                      const QIcon icon = provider.icon(QFileInfo(value.toString()));
                                      // The pixmap is at most 128 by 128; a smaller one comes back
                                      // if the icon has no larger size.
                                      return icon.pixmap(128, 128);
                                  },
                                  {}});
}

} // namespace corvantis
