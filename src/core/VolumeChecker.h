#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <optional>

namespace corvantis {

// Tells whether a path lies on a read-only volume (a mounted image, a locked card, a read-only share),
// so that such items can be kept out of the list. Each answer asks the system about the volume the
// path itself lies on, so nested mounts and volumes mounted after launch are judged correctly. The
// start-up volume (the one mounted at "/") never counts as read-only.
class VolumeChecker {
public:
    // What a check needs to know about the volume of one existing path.
    struct VolumeInfo {
        // Tells mounts apart: the mount id where the kernel gives one, else the device number.
        quint64 volume = 0;
        bool readOnly = false;
    };
    // Returns none when the path cannot be examined (for example, it does not exist).
    using VolumeProbe = std::function<std::optional<VolumeInfo>(const QByteArray& path)>;

    VolumeChecker();

    [[nodiscard]] static VolumeChecker& sharedInstance();

    // Looks up the start-up volume again. Cheap; called when the preview is reloaded, when the
    // preferences open and when the store moves into memory.
    void resetCache();

    // A path that does not exist is judged by its nearest existing ancestor; a symbolic link by the
    // volume the link itself lies on. False when nothing along the path can be examined.
    [[nodiscard]] bool isPathOnReadOnlyVolume(const QString& path) const;

    // Test seam: answers the volume questions in place of the system. An empty probe restores it.
    // Call resetCache afterwards.
    void setVolumeProbeForTesting(VolumeProbe probe);

private:
    [[nodiscard]] std::optional<VolumeInfo> probe(const QByteArray& path) const;

    VolumeProbe m_probe;
    std::atomic<quint64> m_startupVolume{0};
    std::atomic<bool> m_startupVolumeKnown{false};
};

} // namespace corvantis
