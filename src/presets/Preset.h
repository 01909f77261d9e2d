#pragma once

#include <QString>

namespace corvantis {

// One preset file of the presets folder: its display name (the file name without ".cvts_preset") and
// its absolute path.
class Preset {
public:
    Preset(QString name, QString path)
        : m_name(std::move(name))
        , m_path(std::move(path))
    {
    }

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& path() const { return m_path; }
    // Only the side bar's rename changes a live preset.
    void setName(const QString& name) { m_name = name; }
    void setPath(const QString& path) { m_path = path; }

private:
    QString m_name;
    QString m_path;
};

} // namespace corvantis
